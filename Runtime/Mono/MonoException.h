// Runtime/Mono/MonoException.h
// Raising managed exceptions from bindings, and logging exceptions that script code threw.
//
// The raise functions never return: the runtime unwinds straight to the nearest managed handler and
// no native frame in between finishes, so no destructor of a C++ object alive in those frames runs.
// A binding therefore raises before it acquires anything, or, when the exception depends on objects
// that own memory (a std::string, a std::vector, ...), builds it in a ScriptingExceptionSlot inside
// RaiseAfterScope, which raises once those objects are gone (below). Messages are formatted into a
// 5,120-byte buffer (longer texts are cut at 5,119 characters).
//
// LogException logs a script exception with its message, post-processed stack trace, the first
// script file and line of that trace, kLogModeScriptException and the context instance ID; without the script
// manager (or its StackTraceUtility) the message is empty and there is no trace.
#pragma once
#include "Runtime/Mono/MonoIncludes.h"
#include <cstdarg>
#include <string>
#include <type_traits>

[[noreturn]] void RaiseNullExceptionObject(MonoObject* object);
[[noreturn]] void RaiseNullException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseOutOfRangeException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseSecurityException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseMonoException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseSystemExceptionImpl(const char* className, const char* format, va_list args)
    __attribute__((format(printf, 2, 0)));
[[noreturn]] void RaiseDotNetExceptionImpl(const char* nameSpace, const char* className, const char* format,
                                           va_list args) __attribute__((format(printf, 3, 0)));

// An exception built while a binding's own objects are alive, raised after they were destroyed:
//
//     int KeyOf(MonoString* name)
//     {
//         return RaiseAfterScope([&](ScriptingExceptionSlot& raise) {
//             const std::string text = MonoStringToCpp(name);
//             const int key = StringToKey(text);
//             if (key == 0)
//                 raise.Mono("Input Key named: %s is unknown", text.c_str());
//             return key;
//         });
//     }
//
// Each builder makes the exception its Raise function above raises; only the first one built is kept.
// The slot lives on the native stack, which the collector scans, so the exception stays alive there.
class ScriptingExceptionSlot
{
public:
    void Mono(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Null(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void OutOfRange(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Security(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool IsSet() const { return m_Exception != nullptr; }
    // Raises the exception built (and does not return); nothing when none was.
    void RaiseIfSet() const;

private:
    void Keep(MonoException* exception);
    MonoException* m_Exception = nullptr;
};

// Runs `body` with a slot and answers its result; raises what the body built once it has returned.
// The result must not own anything (it would be lost by the raise).
template <class Body> auto RaiseAfterScope(Body&& body)
{
    ScriptingExceptionSlot slot;
    using Result = decltype(body(slot));
    if constexpr (std::is_void_v<Result>)
    {
        body(slot);
        slot.RaiseIfSet();
    }
    else
    {
        static_assert(std::is_trivially_destructible_v<Result>, "a raise would leak the result");
        const Result result = body(slot);
        slot.RaiseIfSet();
        return result;
    }
}

void LogException(MonoException* exception, int instanceID, const std::string& prefix = std::string());
inline void LogException(MonoObject* exception, int instanceID, const std::string& prefix = std::string())
{
    LogException(reinterpret_cast<MonoException*>(exception), instanceID, prefix);
}
// Through StackTraceUtility.PostprocessStacktrace (strip on); `result` unchanged when unavailable.
void PostprocessStacktrace(const char* stackTrace, std::string& result);
// Picks the script file and line of a processed trace (see the source for the rule).
bool ExceptionToLineAndPath(const std::string& stackTrace, int& line, std::string& path);
bool ExtractLineAndPath(const std::string& stackTrace, size_t& position, int& line, std::string& path);
// Relative, or below the current directory.
bool IsScriptAssetPath(const std::string& path);

// A log preprocessor that fills the stack traces, file and line of messages that scripts log through
// Debug (main thread, with a script manager). The player installs none: the engine's logging writes a
// script's line as it is passed in, without a stack trace under it (the script manager and CleanupMono
// still remove any installed one); tests install it to read a line's trace and source.
void ScriptingLogPreprocessor(std::string& message, std::string& strippedStackTrace, std::string& stackTrace,
                              int errorNumber, std::string& file, int* line, int mode, int objectInstanceID);
