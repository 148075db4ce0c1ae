using System;

namespace QueltEngine
{
// Writing to the engine's log from scripts: plain messages, warnings and errors, each optionally tied
// to an engine object. Kinds passed to the engine: 0 log, 1 warning, 2 error.
public sealed partial class Debug
{
    public static void Log(object message)
    {
        Internal_Log(0, message != null ? message.ToString() : "Null", null);
    }

    public static void Log(object message, Object context)
    {
        Internal_Log(0, message != null ? message.ToString() : "Null", context);
    }

    public static void LogWarning(object message)
    {
        Internal_Log(1, message.ToString(), null);
    }

    public static void LogWarning(object message, Object context)
    {
        Internal_Log(1, message.ToString(), context);
    }

    public static void LogError(object message)
    {
        Internal_Log(2, message.ToString(), null);
    }

    public static void LogError(object message, Object context)
    {
        Internal_Log(2, message.ToString(), context);
    }
}
}
