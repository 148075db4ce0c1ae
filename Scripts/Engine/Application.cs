using System;

namespace QueltEngine
{
// The engine's log category, as the log callback receives it.
public enum LogType
{
    Error = 0,
    Assert = 1,
    Warning = 2,
    Log = 3,
    Exception = 4
}

public sealed partial class Application
{
    public delegate void LogCallback(string condition, string stackTrace, LogType type);

    static LogCallback s_LogHandler;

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
