// Runtime/Utilities/LogAssert.h
// The engine's one reporting path. `DebugStringToFile` classifies a message by its mode bits, hands
// it to the scripts' log callback when one is installed, and writes it with its source location to
// the console (standard output, flushed per message). Logging never fails outwards: a message raised
// while the same thread is already logging (for example from inside the log callback) is dropped.
//
// Console line forms (message, error number, file, line):
//   "%s \n(Filename: %s Line: %li)\n\n"             text that holds a newline (always the case for
//   "%s \n(Error: %li Filename: %s Line: %li)\n\n"  DebugStringToFile, which appends the stack trace)
//   "%s (Filename: %s Line: %li)\n"                 text without a newline
//   "%s (Error: %li Filename: %s Line: %li)\n"
#pragma once
#include <cstdarg>
#include <cstdio>
#include <string>

// What the log callback and the console writers are told about a message.
enum LogType
{
    LogType_Error = 0,
    LogType_Assert = 1,
    LogType_Warning = 2,
    LogType_Log = 3,
    LogType_Exception = 4,
    LogType_Debug = 5 // plain console output from printf_console
};

// Mode bits of DebugStringToFile. Any bit of a group selects its log type (see LogModeToLogType).
enum LogMode
{
    kLogModeError = 0x1,
    kLogModeAssert = 0x2,
    kLogModeLog = 0x4,
    kLogModeScriptingWarning = 0x200,
    kLogModeWarning = 0x1000,
    kLogModeException = 0x20000,

    kLogModeExceptionBits = 0x20000,
    kLogModeErrorBits = 0x2951, // 0x1, 0x10, 0x40, 0x100, 0x800, 0x2000
    kLogModeAssertBits = 0x2,
    kLogModeWarningBits = 0x1280, // 0x80, 0x200, 0x1000

    // Values the engine passes.
    kLogModeScriptMethodProblem = 0x804,    // an error, reported with the script's instance ID
    kLogModeDuplicateRegistration = 0x8011, // also out-of-bounds reads; an error
    kLogModeAssemblyLoadFailure = 0x44,     // an error
    kLogModeScriptException = 0x20104       // an exception thrown by script code
};

// Receives (message, stripped stack trace, log type). Installed by the scripting API.
typedef void (*LogEntryHandler)(const std::string& message, const std::string& strippedStackTrace,
                                LogType type);

// May fill the two stack traces and change the file name and line before a message is logged. The
// message it receives is a copy: the logged text is always the one passed in.
typedef void (*LogPreprocessor)(std::string& message, std::string& strippedStackTrace,
                                std::string& stackTrace, int errorNumber, std::string& file, int* line,
                                int mode, int objectInstanceID);

// Logs `message` (error number 0 for none; object instance ID and identifier 0 for none; neither
// is printed). Runs the preprocessor when installed, then the core below. Answers 0.
int DebugStringToFile(const char* message, int errorNumber, const char* file, int line, int mode,
                      int objectInstanceID = 0, int identifier = 0);
int DebugStringToFile(const std::string& message, int errorNumber, const char* file, int line, int mode,
                      int objectInstanceID = 0, int identifier = 0);

// The core. `stackTrace` null means "no stack trace"; any string, even empty, is appended to the
// console text after a newline.
void DebugStringToFilePostprocessedStacktrace(const char* message, const char* strippedStackTrace,
                                              const char* stackTrace, int errorNumber, const char* file,
                                              int line, int mode, int objectInstanceID = 0,
                                              int identifier = 0);

// 0x20000 -> exception (checked first); 0x2951 -> error; 0x2 -> assert; 0x1280 -> warning; else log.
LogType LogModeToLogType(int mode);

// Plain console output (log type 5).
void printf_console(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The underlying writer: formats and writes to the console, then flushes.
void printf_consolev(LogType logType, const char* format, va_list args) __attribute__((format(printf, 2, 0)));
void InternalErrorConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));
void InternalAssertConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));
void InternalWarningConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));
void InternalLogConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Installs (or with null removes) the scripts' log callback. A callback not marked thread-safe is
// only called for messages logged on the main thread.
void RegisterLogCallback(LogEntryHandler callback, bool threadSafe);
// Installs (or with null removes) the log preprocessor.
void RegisterLogPreprocessor(LogPreprocessor preprocessor);
// The player keeps no message list, so there is nothing to remove.
void RemoveErrorWithIdentifierFromConsole(int identifier);
// Drops the installed callback and preprocessor at process end.
void ReleaseLogHandlers();

// Redirects console output to `file` (null restores standard output); answers the previous target.
// Tests use it to capture lines; the player never calls it.
FILE* SetConsoleFile(FILE* file);

// The one way engine code logs: `message` with the mode bits `mode`, naming `source` and the line the
// macro is written on, so every message points at its reporting code rather than at a helper. `source`
// is the reporting file's fixed name where it has one (for example "Runtime/BaseClasses/Tags"), else
// __FILE__. Optional trailing arguments: the object instance ID, then the identifier.
#define QUELT_LOG(message, source, mode, ...)                                                                \
    DebugStringToFile(message, 0, source, __LINE__, mode __VA_OPT__(, ) __VA_ARGS__)

// Convenience forms that name the reporting code's file.
#define ErrorString(message) QUELT_LOG(message, __FILE__, kLogModeError)
#define ErrorStringObject(message, objectInstanceID)                                                         \
    QUELT_LOG(message, __FILE__, kLogModeError, objectInstanceID)
#define WarningString(message) QUELT_LOG(message, __FILE__, kLogModeScriptingWarning)
#define WarningStringObject(message, objectInstanceID)                                                       \
    QUELT_LOG(message, __FILE__, kLogModeScriptingWarning, objectInstanceID)
#define LogString(message) QUELT_LOG(message, __FILE__, kLogModeLog)
#define LogStringObject(message, objectInstanceID) QUELT_LOG(message, __FILE__, kLogModeLog, objectInstanceID)
// Logs an error naming the condition when `condition` holds.
#define ErrorIf(condition)                                                                                   \
    do                                                                                                       \
    {                                                                                                        \
        if (condition)                                                                                       \
            QUELT_LOG("Error: " #condition, __FILE__, kLogModeError);                                        \
    } while (0)
// Logs an assertion naming the expression when `condition` holds (AssertIf) or fails (Assert).
#define AssertIf(condition)                                                                                  \
    do                                                                                                       \
    {                                                                                                        \
        if (condition)                                                                                       \
            QUELT_LOG("Assertion failed on expression: '" #condition "'", __FILE__, kLogModeAssert);         \
    } while (0)
// Assert(condition) logs when the condition fails. With three or four arguments the name is left to
// functions of that name (GoogleMock declares some), so this header may come before theirs.
#define Assert(...)                                                                                          \
    QUELT_ASSERT_SELECT(__VA_ARGS__, QUELT_ASSERT_FUNCTION, QUELT_ASSERT_FUNCTION, QUELT_ASSERT_FUNCTION,    \
                        QUELT_ASSERT_CONDITION)                                                              \
    (__VA_ARGS__)
#define QUELT_ASSERT_SELECT(first, second, third, fourth, chosen, ...) chosen
#define QUELT_ASSERT_FUNCTION(...) (Assert)(__VA_ARGS__)
#define QUELT_ASSERT_CONDITION(condition)                                                                    \
    do                                                                                                       \
    {                                                                                                        \
        if (!(condition))                                                                                    \
            QUELT_LOG("Assertion failed on expression: '" #condition "'", __FILE__, kLogModeAssert);         \
    } while (0)
