// Runtime/Mono/MonoException.h
// Raising managed exceptions from bindings, and logging exceptions that script code threw.
//
// The raise functions never return: the runtime unwinds straight to the nearest managed handler and
// no native frame in between finishes, so a binding raises before it acquires anything. Messages are
// formatted into a 5,120-byte buffer (longer texts are cut at 5,119 characters).
//
// LogException logs a script exception with its message, post-processed stack trace, the first
// script file and line of that trace, kLogModeScriptException and the context instance ID; without the script
// manager (or its StackTraceUtility) the message is empty and there is no trace.
#pragma once
#include "Runtime/Mono/MonoIncludes.h"
#include <cstdarg>
#include <string>

[[noreturn]] void RaiseNullExceptionObject(MonoObject* object);
[[noreturn]] void RaiseNullException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseOutOfRangeException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseSecurityException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseMonoException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseSystemExceptionImpl(const char* className, const char* format, va_list args)
    __attribute__((format(printf, 2, 0)));
[[noreturn]] void RaiseDotNetExceptionImpl(const char* nameSpace, const char* className, const char* format,
                                           va_list args) __attribute__((format(printf, 3, 0)));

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

// The log preprocessor: fills the stack traces, file and line of messages that scripts log through
// Debug (main thread, with a script manager). Installed by the script manager, removed by it and by
// CleanupMono.
void ScriptingLogPreprocessor(std::string& message, std::string& strippedStackTrace, std::string& stackTrace,
                              int errorNumber, std::string& file, int* line, int mode, int objectInstanceID);
