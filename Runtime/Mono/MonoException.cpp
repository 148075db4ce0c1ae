/*
 * Builds managed exceptions from printf-style text and turns exceptions thrown by scripts into log
 * entries. An exception is either raised at once, or kept in a slot and raised after the native
 * objects around it are gone. On the logging side, LogException has managed code extract message
 * and trace, post-processes the trace, and searches it for the source location to report. The log
 * preprocessor uses the same location search, but on a trace it walks natively.
 */
#include "Runtime/Mono/MonoException.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptStackTrace.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr size_t kRaiseBufferSize = 5120;

// The 0 in the format attribute says that the arguments arrive as a va_list, so the compiler
// checks only the format string. The attribute sits on a separate declaration because GCC does not
// accept it in this position on a definition.
MonoException* BuildDotNetException(const char* nameSpace, const char* className, const char* format,
                                    va_list args) __attribute__((format(printf, 3, 0)));
MonoException* BuildDotNetException(const char* nameSpace, const char* className, const char* format,
                                    va_list args)
{
    char buffer[kRaiseBufferSize];
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    return mono_exception_from_name_msg(mono_get_corlib(), nameSpace, className, buffer);
}

// QueltException, or System.Exception while no engine assembly is loaded.
MonoException* BuildEngineException(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
MonoException* BuildEngineException(const char* format, va_list args)
{
    char buffer[kRaiseBufferSize];
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    // Both a missing manager and a manager without an engine image lead to the corlib exception,
    // so this can be used before the engine assembly is loaded.
    MonoManager* manager = GetMonoManagerPtr();
    MonoImage* engine = manager ? manager->GetEngineImage() : nullptr;
    if (engine == nullptr)
        return mono_exception_from_name_msg(mono_get_corlib(), "System", "Exception", buffer);
    return mono_exception_from_name_msg(engine, kEngineNameSpace, "QueltException", buffer);
}

[[noreturn]] void Raise(MonoException* exception)
{
    mono_raise_exception(exception);
    std::abort(); // mono_raise_exception does not return
}
} // namespace

void RaiseDotNetExceptionImpl(const char* nameSpace, const char* className, const char* format, va_list args)
{
    Raise(BuildDotNetException(nameSpace, className, format, args));
}

void RaiseSystemExceptionImpl(const char* className, const char* format, va_list args)
{
    RaiseDotNetExceptionImpl("System", className, format, args);
}

// The argument is ignored: the same exception results whether the managed reference itself was
// null or its engine object could not be found.
void RaiseNullExceptionObject(MonoObject*)
{
    Raise(mono_exception_from_name_msg(mono_get_corlib(), "System", "NullReferenceException", ""));
}

void RaiseNullException(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RaiseSystemExceptionImpl("NullReferenceException", format, args);
}

void RaiseOutOfRangeException(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RaiseSystemExceptionImpl("IndexOutOfRangeException", format, args);
}

void RaiseSecurityException(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RaiseDotNetExceptionImpl("System.Security", "SecurityException", format, args);
}

void RaiseMonoException(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The exception is complete before va_end and raised after it, since nothing behind Raise
    // runs.
    MonoException* exception = BuildEngineException(format, args);
    va_end(args);
    Raise(exception);
}

// ---- ScriptingExceptionSlot ----

void ScriptingExceptionSlot::Keep(MonoException* exception)
{
    // The first failure wins. If a body reports OutOfRange and later Null, the second exception is
    // still built but dropped, and the caller sees the IndexOutOfRangeException.
    if (m_Exception == nullptr)
        m_Exception = exception;
}

// Unlike the Raise functions, the slot's builders return normally, so the body continues after the
// call and must itself avoid using the bad input and still produce a result.
void ScriptingExceptionSlot::Mono(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Keep(BuildEngineException(format, args));
    va_end(args);
}

void ScriptingExceptionSlot::Null(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Keep(BuildDotNetException("System", "NullReferenceException", format, args));
    va_end(args);
}

void ScriptingExceptionSlot::OutOfRange(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Keep(BuildDotNetException("System", "IndexOutOfRangeException", format, args));
    va_end(args);
}

void ScriptingExceptionSlot::Security(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Keep(BuildDotNetException("System.Security", "SecurityException", format, args));
    va_end(args);
}

void ScriptingExceptionSlot::RaiseIfSet() const
{
    if (m_Exception != nullptr)
        Raise(m_Exception);
}

bool IsScriptAssetPath(const std::string& path)
{
    if (!IsAbsoluteFilePath(path))
        return true;
    return File::IsInCurrentDirectory(path);
}

// Finds the next "(at path:line)" from `position` on. For "F () (at A.cs:7)" the marker is at 5,
// the path starts at 9 and the colon is at 13, giving "A.cs", 7 and position 13. When nothing is
// found, the output arguments keep their values, which callers rely on.
bool ExtractLineAndPath(const std::string& stackTrace, size_t& position, int& line, std::string& path)
{
    const size_t at = stackTrace.find("(at ", position);
    if (at == std::string::npos)
        return false;
    const size_t begin = at + 4;
    const size_t colon = stackTrace.find(':', begin);
    if (colon == std::string::npos)
        return false;
    path.assign(stackTrace, begin, colon - begin);
    // atoi stops at the closing parenthesis, and yields 0 if no digits follow the colon.
    line = std::atoi(stackTrace.c_str() + colon + 1);
    // Leaving the position on the colon lets the next call continue with the following frame
    // instead of finding the same one again.
    position = colon;
    return true;
}

bool ExceptionToLineAndPath(const std::string& stackTrace, int& line, std::string& path)
{
    size_t position = 0;
    int firstLine = -1;
    // Kept per thread: a script logging every contact would make them anew each time.
    thread_local std::string firstPath;
    thread_local std::string nextPath;
    if (!ExtractLineAndPath(stackTrace, position, firstLine, firstPath))
        return false;
    line = firstLine;
    path = firstPath;
    if (IsScriptAssetPath(firstPath))
        return false;
    int nextLine = -1;
    // Resumes behind the first location and accepts only relative paths, a narrower test than
    // IsScriptAssetPath. If none follows, the first location stays as the answer.
    while (ExtractLineAndPath(stackTrace, position, nextLine, nextPath))
    {
        if (!IsAbsoluteFilePath(nextPath))
        {
            line = nextLine;
            path = nextPath;
            break;
        }
    }
    return true;
}

void PostprocessStacktrace(const char* stackTrace, std::string& result)
{
    MonoManager* manager = GetMonoManagerPtr();
    MonoMethod* method = manager ? manager->GetCommonClasses().postprocessStacktrace : nullptr;
    if (method == nullptr)
        return;
    MonoString* text = MonoStringNew(stackTrace);
    MonoBoolean strip = 1;
    // The string is a reference and passed as it is; the boolean is a value and passed by address.
    void* args[] = {text, &strip};
    MonoObject* exception = nullptr;
    MonoObject* processed = mono_runtime_invoke(method, nullptr, args, &exception);
    // A failure here goes only to the console and leaves `result` alone. LogException then still
    // logs its message, with an empty processed trace.
    if (exception != nullptr)
    {
        printf_console("Failed to postprocess stacktrace\n");
        return;
    }
    MonoStringToCpp(reinterpret_cast<MonoString*>(processed), result);
}

void LogException(MonoException* exception, int instanceID, const std::string& prefix)
{
    MonoManager* manager = GetMonoManagerPtr();
    MonoMethod* extract = manager ? manager->GetCommonClasses().extractStringFromExceptionInternal : nullptr;
    MonoString* message = nullptr;
    MonoString* trace = nullptr;
    if (extract != nullptr)
    {
        // The addresses of `message` and `trace` are passed because the managed method fills them
        // as by-reference parameters; either may still be null afterwards.
        void* args[] = {exception, &message, &trace};
        MonoObject* thrown = nullptr;
        mono_runtime_invoke(extract, nullptr, args, &thrown);
        // If the extraction itself throws, only the class name of that second exception is logged.
        // Passing it to LogException would run the same extraction again and could repeat without
        // end.
        if (thrown != nullptr)
        {
            std::string text =
                "Couldn't extract exception string from exception (another exception of class '";
            text += mono_class_get_name(mono_object_get_class(thrown));
            text += "' was thrown while processing the stack trace)";
            QUELT_LOG(text, __FILE__, kLogModeError);
            return;
        }
    }
    std::string text = message ? MonoStringToCpp(message) : std::string();
    if (!prefix.empty())
        text = prefix + text;
    // Separates a missing trace from an empty one: the first is passed on as a null pointer, the
    // second as an empty string.
    const bool hasTrace = trace != nullptr;
    const std::string rawTrace = hasTrace ? MonoStringToCpp(trace) : std::string();
    std::string processed;
    std::string file;
    // The line stays -1 and the file empty when the trace names no location.
    int line = -1;
    if (!rawTrace.empty())
    {
        PostprocessStacktrace(rawTrace.c_str(), processed);
        ExceptionToLineAndPath(processed, line, file);
    }
    DebugStringToFilePostprocessedStacktrace(text.c_str(), processed.c_str(),
                                             hasTrace ? rawTrace.c_str() : nullptr, 0, file.c_str(), line,
                                             kLogModeScriptException, instanceID, 0);
}

void ScriptingLogPreprocessor(std::string&, std::string& strippedStackTrace, std::string& stackTrace, int,
                              std::string& file, int* line, int mode, int)
{
    // Only the messages scripts log through Debug carry the script's call stack; the trace is taken
    // on the main thread only, where the runtime is attached. It is walked natively in the text
    // StackTraceUtility gives, so that a line logged again allocates nothing managed.
    constexpr int kScriptLogBits = 0x4000;
    // The mode bit is tested first, so that other messages cost no thread or domain query.
    if ((mode & kScriptLogBits) == 0 || !Thread::CurrentThreadIsMainThread() || mono_domain_get() == nullptr)
        return;
    if (!ExtractScriptStackTrace(stackTrace))
        return;
    StripScriptStackTrace(stackTrace, strippedStackTrace);
    int foundLine = -1;
    thread_local std::string foundPath;
    // The string outlives the call, and ExceptionToLineAndPath leaves it alone when it finds
    // nothing. Without the clear, a message without a location would be given the previous
    // message's file.
    foundPath.clear();
    ExceptionToLineAndPath(strippedStackTrace, foundLine, foundPath);
    // The caller's file and line are replaced together, and only when a location was found.
    if (!foundPath.empty())
    {
        file = foundPath;
        *line = foundLine;
    }
}
