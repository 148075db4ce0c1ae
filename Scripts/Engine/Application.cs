using System;

namespace QueltEngine
{
public sealed partial class Application
{
    public delegate void LogCallback(string condition, string stackTrace, LogType type);

    static LogCallback s_LogHandler;

    // Every level load goes through one internal call with (name, index, additive, must complete next
    // frame); index -1 means by name. A level that is not in the build gives null (the engine logs it).
    public static void LoadLevel(int index)
    {
        LoadLevelAsync(null, index, false, true);
    }

    public static void LoadLevel(string name)
    {
        LoadLevelAsync(name, -1, false, true);
    }

    public static AsyncOperation LoadLevelAsync(int index)
    {
        return LoadLevelAsync(null, index, false, false);
    }

    public static AsyncOperation LoadLevelAsync(string levelName)
    {
        return LoadLevelAsync(levelName, -1, false, false);
    }

    public static void LoadLevelAdditive(int index)
    {
        LoadLevelAsync(null, index, true, true);
    }

    public static void LoadLevelAdditive(string name)
    {
        LoadLevelAsync(name, -1, true, true);
    }

    public static AsyncOperation LoadLevelAdditiveAsync(int index)
    {
        return LoadLevelAsync(null, index, true, false);
    }

    public static AsyncOperation LoadLevelAdditiveAsync(string levelName)
    {
        return LoadLevelAsync(levelName, -1, true, false);
    }

    // The handler receives the messages logged on the main thread.
    public static void RegisterLogCallback(LogCallback handler)
    {
        s_LogHandler = handler;
        SetLogCallbackDefined(handler != null, false);
    }

    // The handler receives the messages of every thread, on the thread that logs: it must be thread-safe.
    public static void RegisterLogCallbackThreaded(LogCallback handler)
    {
        s_LogHandler = handler;
        SetLogCallbackDefined(handler != null, true);
    }

    // Called by the engine for each logged message while a callback is defined.
    private static void CallLogCallback(string logString, string stackTrace, LogType type)
    {
        LogCallback handler = s_LogHandler;
        if (handler != null)
            handler(logString, stackTrace, type);
    }
}
}
