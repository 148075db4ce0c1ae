using System;
using System.Collections;
using System.Globalization;
using System.Text;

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

    public static bool isPlayer
    {
        get { return !isEditor; }
    }

    public static string absoluteUrl
    {
        get { return absoluteURL; }
    }

    public static float GetStreamProgressForLevel(string levelName)
    {
        return GetStreamProgressForLevelByName(levelName);
    }

    public static bool CanStreamedLevelBeLoaded(string levelName)
    {
        return CanStreamedLevelBeLoadedByName(levelName);
    }

    // Calls a function of the hosting web page with the arguments as JavaScript values. No page hosts
    // this player: the engine writes the call to the log.
    public static void ExternalCall(string functionName, params object[] args)
    {
        Internal_ExternalCall(BuildInvocationForArguments(functionName, args));
    }

    // Evaluates a script in the hosting web page (see ExternalCall); a missing final ';' is added.
    public static void ExternalEval(string script)
    {
        if (script.Length > 0 && script[script.Length - 1] != ';')
            script += ';';
        Internal_ExternalCall(script);
    }

    private static string BuildInvocationForArguments(string functionName, object[] args)
    {
        StringBuilder text = new StringBuilder();
        text.Append(functionName);
        text.Append('(');
        int count = args.Length;
        for (int i = 0; i < count; ++i)
        {
            if (i != 0)
                text.Append(',');
            text.Append(ObjectToJSString(args[i]));
        }
        text.Append(')');
        text.Append(';');
        return text.ToString();
    }

    private static string ObjectToJSString(object value)
    {
        if (value == null)
            return "null";
        if (value is string)
        {
            string text = ((string)value).Replace("\"", "\\\"").Replace("\n", "\\n").Replace("\r", "\\r");
            return '"' + text + '"';
        }
        if (value is int || value is short || value is uint || value is ushort || value is byte)
            return value.ToString();
        if (value is float)
            return ((float)value).ToString(NumberFormatInfo.InvariantInfo);
        if (value is double)
            return ((double)value).ToString(NumberFormatInfo.InvariantInfo);
        if (value is char)
        {
            if ((char)value == '"')
                return "\"\\\"\"";
            return '"' + value.ToString() + '"';
        }
        if (value is IList)
        {
            IList list = (IList)value;
            StringBuilder text = new StringBuilder();
            text.Append("new Array(");
            int count = list.Count;
            for (int i = 0; i < count; ++i)
            {
                if (i != 0)
                    text.Append(',');
                text.Append(ObjectToJSString(list[i]));
            }
            text.Append(')');
            return text.ToString();
        }
        return ObjectToJSString(value.ToString());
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
