using System;
using System.Diagnostics;
using System.Reflection;
using System.Text;

namespace QueltEngine
{
// Turns exceptions and call stacks into the engine's log text. A frame reads
// "Namespace.Type:Method(ParamType, ParamType) (at path:line)"; the engine's log code finds the
// script file and line by searching "(at " and the colon after it.
public class StackTraceUtility
{
    static string projectFolder = "";

    // Namespaces of the engine's managed libraries and of the platform and script-language libraries.
    static readonly string[] kSystemPrefixes = {
        "QueltEngine.", "QueltEditor.", "System.", "Mono.", "Boo.Lang.", "QueltScript.Lang."
    };

    // The runtime's own trace text (Mono 6.8: "  at Type.Method () [0x0000c] in /path/File.cs:12").
    const string kRuntimeFramePrefix = "at ";
    const string kAnnotationOpener = "[0x";
    const string kAnnotationCloser = "]";
    const string kNoLocation = " in <filename unknown>:0";
    // What is left between the method and its file once the IL-offset annotation is removed.
    const string kRuntimeLocationSeparator = "  in ";
    const string kLocationOpener = " (at ";
    const string kLocationStart = " [0x";

    // Marker lines: dropped (M1), end of the script part (M2), runtime wrapper frames (M4 to M6).
    const string kDroppedMarker = "--- End of inner exception stack trace ---";
    const string kEndMarker = "--- End of stack trace from previous location where exception was thrown ---";
    static readonly string[] kWrapperMarkers = {
        "(wrapper managed-to-native)", "(wrapper runtime-invoke)", "(wrapper delegate-invoke)"
    };

    const string kTypeMessageSeparator = ": ";
    const string kRethrownAs = "Rethrow as ";

    internal static void SetProjectFolder(string folder)
    {
        projectFolder = folder ?? "";
    }

    public static string ExtractStackTrace()
    {
        return ExtractFormattedStackTrace(new StackTrace(1, true));
    }

    static bool IsSystemStacktraceType(object name)
    {
        string text = (string)name;
        if (text.StartsWith(kRuntimeFramePrefix))
            text = text.Substring(kRuntimeFramePrefix.Length);
        foreach (string prefix in kSystemPrefixes)
        {
            if (text.StartsWith(prefix))
                return true;
        }
        return false;
    }

    public static string ExtractStringFromException(object exception)
    {
        string message, stackTrace;
        ExtractStringFromExceptionInternal(exception, out message, out stackTrace);
        return message + "\n" + stackTrace;
    }

    internal static void ExtractStringFromExceptionInternal(object exceptiono, out string message, out string stackTrace)
    {
        if (exceptiono == null)
            throw new ArgumentException("ExtractStringFromExceptionInternal called with null exception");
        Exception exception = exceptiono as Exception;
        if (exception == null)
            throw new ArgumentException("ExtractStringFromExceptionInternal called with an exception that was not of type System.Exception");

        StringBuilder builder = new StringBuilder(exception.StackTrace == null ? 512 : exception.StackTrace.Length * 2);
        message = "";
        string trace = "";
        while (exception != null)
        {
            if (trace.Length == 0)
                trace = ScriptCallDispatcher.WithoutDispatchFrame(exception.StackTrace);
            else
                trace = exception.StackTrace + "\n" + trace;

            string text = exception.GetType().Name;
            if (exception.Message != null && exception.Message.Trim().Length != 0)
                text = text + kTypeMessageSeparator + exception.Message;
            message = text;

            if (exception.InnerException != null)
                trace = kRethrownAs + text + "\n" + trace;
            exception = exception.InnerException;
        }
        builder.Append(trace + "\n");
        builder.Append(ExtractFormattedStackTrace(new StackTrace(1, true)));
        stackTrace = builder.ToString();
    }

    internal static string PostprocessStacktrace(string oldString, bool stripEngineInternalInformation)
    {
        if (oldString == null)
            return String.Empty;
        string[] lines = oldString.Split('\n');
        StringBuilder builder = new StringBuilder(oldString.Length);
        for (int i = 0; i < lines.Length; i++)
            lines[i] = lines[i].Trim();

        for (int i = 0; i < lines.Length; i++)
        {
            string line = lines[i];
            if (line.Length == 0 || line[0] == '\n')
                continue;
            if (line.StartsWith(kDroppedMarker))
                continue;
            if (stripEngineInternalInformation && line.StartsWith(kEndMarker))
                break;
            if (stripEngineInternalInformation && i < lines.Length - 1 && IsSystemStacktraceType(line))
            {
                if (IsSystemStacktraceType(lines[i + 1]))
                    continue;
                int location = line.IndexOf(kLocationStart);
                if (location != -1)
                    line = line.Substring(0, location);
            }
            bool wrapper = false;
            foreach (string marker in kWrapperMarkers)
            {
                if (line.IndexOf(marker) != -1)
                    wrapper = true;
            }
            if (wrapper)
                continue;
            if (stripEngineInternalInformation && line.StartsWith("[") && line.EndsWith("]"))
                continue;
            if (line.StartsWith(kRuntimeFramePrefix))
                line = line.Remove(0, kRuntimeFramePrefix.Length);

            int open = line.IndexOf(kAnnotationOpener);
            int close = -1;
            if (open != -1)
                close = line.IndexOf(kAnnotationCloser, open);
            if (open != -1 && close > open)
                line = line.Remove(open, close - open + 1);

            line = line.Replace(kNoLocation, "");
            if (projectFolder.Length != 0)
                line = line.Replace(projectFolder, "");
            line = line.Replace('\\', '/');

            int separator = line.LastIndexOf(kRuntimeLocationSeparator);
            if (separator != -1)
            {
                line = line.Remove(separator, kRuntimeLocationSeparator.Length);
                line = line.Insert(separator, kLocationOpener);
                line = line + ")";
            }
            builder.Append(line);
            builder.Append('\n');
        }
        return builder.ToString();
    }

    public static string ExtractFormattedStackTrace(StackTrace stackTrace)
    {
        StringBuilder builder = new StringBuilder(255);
        for (int i = 0; i < stackTrace.FrameCount; i++)
        {
            StackFrame frame = stackTrace.GetFrame(i);
            MethodBase method = frame.GetMethod();
            if (method == null)
                continue;
            Type type = method.DeclaringType;
            if (type == null)
                continue;
            // The engine's per-frame dispatcher called the script: nothing of script code lies beyond.
            if (type == typeof(ScriptCallDispatcher))
                break;

            string nameSpace = type.Namespace;
            if (nameSpace != null && nameSpace.Length != 0)
            {
                builder.Append(nameSpace);
                builder.Append(".");
            }
            builder.Append(type.Name);
            builder.Append(":");
            builder.Append(method.Name);
            builder.Append("(");
            ParameterInfo[] parameters = method.GetParameters();
            for (int p = 0; p < parameters.Length; p++)
            {
                if (p != 0)
                    builder.Append(", ");
                builder.Append(parameters[p].ParameterType.Name);
            }
            builder.Append(")");

            string file = frame.GetFileName();
            if (file != null && !(type.Name == "Debug" && type.Namespace == "QueltEngine"))
            {
                builder.Append(" (at ");
                if (projectFolder.Length != 0 && file.StartsWith(projectFolder))
                    file = file.Substring(projectFolder.Length);
                builder.Append(file);
                builder.Append(":");
                builder.Append(frame.GetFileLineNumber().ToString());
                builder.Append(")");
            }
            builder.Append("\n");
        }
        return builder.ToString();
    }
}
}
