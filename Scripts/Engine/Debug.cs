using System;

namespace QueltEngine
{
// Writing to the engine's log from scripts: plain messages, warnings and errors, each optionally tied
// to an engine object; and the debugging hooks, which do nothing in the player.
public sealed partial class Debug
{
    // The kinds the engine's log call takes. Our own numbering: LogType numbers its members differently.
    private enum LogKind
    {
        Log = 0,
        Warning = 1,
        Error = 2
    }

    public static void Log(object message)
    {
        Internal_Log((int)LogKind.Log, message != null ? message.ToString() : "Null", null);
    }

    public static void Log(object message, Object context)
    {
        Internal_Log((int)LogKind.Log, message != null ? message.ToString() : "Null", context);
    }

    // A null message throws the null-reference exception (nothing is logged), as scripts expect.
    public static void LogWarning(object message)
    {
        Internal_Log((int)LogKind.Warning, message.ToString(), null);
    }

    public static void LogWarning(object message, Object context)
    {
        Internal_Log((int)LogKind.Warning, message.ToString(), context);
    }

    // A null message throws the null-reference exception (nothing is logged), as scripts expect.
    public static void LogError(object message)
    {
        Internal_Log((int)LogKind.Error, message.ToString(), null);
    }

    public static void LogError(object message, Object context)
    {
        Internal_Log((int)LogKind.Error, message.ToString(), context);
    }

    public static void DrawLine(Vector3 start, Vector3 end, Color color)
    {
        INTERNAL_CALL_DrawLine(ref start, ref end, ref color);
    }

    public static void DrawLine(Vector3 start, Vector3 end)
    {
        DrawLine(start, end, Color.white);
    }

    public static void DrawRay(Vector3 start, Vector3 dir, Color color)
    {
        DrawLine(start, start + dir, color);
    }

    public static void DrawRay(Vector3 start, Vector3 dir)
    {
        DrawRay(start, dir, Color.white);
    }
}
}
