/*
 * Turns a message into one console write, plus a callback call when one is installed and allowed
 * on this thread. DebugStringToFile gathers the texts and lets the preprocessor fill them, then
 * DebugStringToFilePostprocessedStacktrace calls the callback and prints. Handlers and the output
 * file are process-wide atomics, while the work strings and the recursion flag belong to each
 * thread.
 */
#include "Runtime/Utilities/LogAssert.h"

#include "Runtime/Threads/Thread.h"

#include <atomic>

namespace
{
std::atomic<LogEntryHandler> s_LogCallback{nullptr};
std::atomic<bool> s_LogCallbackIsThreadSafe{false};
std::atomic<LogPreprocessor> s_LogPreprocessor{nullptr};
// Null means standard output.
std::atomic<FILE*> s_ConsoleFile{nullptr};

// Set while this thread is inside the core, so that a message raised by the log callback (or by
// the console writer itself) is dropped instead of recursing.
thread_local bool t_IsLogging = false;

// The texts a log line is put together in, kept per thread: a line logged again and again (a contact
// logged by a script) reuses their storage instead of allocating each time.
struct LogLineStorage
{
    std::string strippedStackTrace;
    std::string stackTrace;
    std::string fileName;
    std::string messageCopy;
    bool inUse = false; // a line logged while this one is put together uses fresh strings
};
// These are separate from LogLineStorage because the core can also be called directly. t_IsLogging
// keeps a nested line from overwriting them.
thread_local LogLineStorage t_LogLineStorage;
thread_local std::string t_CallbackMessage;
thread_local std::string t_CallbackStackTrace;
thread_local std::string t_ConsoleText;

typedef void (*ConsoleWriter)(const char* format, ...);

FILE* ConsoleFile()
{
    // Read again for each write, so a redirect applies from the next message on.
    FILE* file = s_ConsoleFile.load(std::memory_order_acquire);
    return file ? file : stdout;
}
} // namespace

LogType LogModeToLogType(int mode)
{
    // The order decides when groups overlap: 0x20104 holds 0x100, an error bit, but also 0x20000,
    // so it is an exception. 0x804 matches through 0x800 and is an error.
    if (mode & kLogModeExceptionBits)
        return LogType_Exception;
    if (mode & kLogModeErrorBits)
        return LogType_Error;
    if (mode & kLogModeAssertBits)
        return LogType_Assert;
    if (mode & kLogModeWarningBits)
        return LogType_Warning;
    return LogType_Log;
}

void printf_consolev(LogType, const char* format, va_list args)
{
    FILE* file = ConsoleFile();
    // The log type is unused here, so every writer produces the same output for the same text.
    vfprintf(file, format, args);
    fflush(file);
}

void printf_console(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    printf_consolev(LogType_Debug, format, args);
    va_end(args);
}

#define DEFINE_CONSOLE_WRITER(name, type)                                                                    \
    void name(const char* format, ...)                                                                       \
    {                                                                                                        \
        va_list args;                                                                                        \
        va_start(args, format);                                                                              \
        printf_consolev(type, format, args);                                                                 \
        va_end(args);                                                                                        \
    }

DEFINE_CONSOLE_WRITER(InternalErrorConsole, LogType_Error)
DEFINE_CONSOLE_WRITER(InternalAssertConsole, LogType_Assert)
DEFINE_CONSOLE_WRITER(InternalWarningConsole, LogType_Warning)
DEFINE_CONSOLE_WRITER(InternalLogConsole, LogType_Log)

#undef DEFINE_CONSOLE_WRITER

void DebugStringToFilePostprocessedStacktrace(const char* message, const char* strippedStackTrace,
                                              const char* stackTrace, int errorNumber, const char* file,
                                              int line, int mode, int, int)
{
    if (t_IsLogging)
        return;
    if (message == nullptr)
        message = "";
    if (file == nullptr)
        file = "";

    const LogType logType = LogModeToLogType(mode);
    // Stays set through the callback and the console write. Each path from here must reach the
    // reset at the end, or this thread would drop all its later messages.
    t_IsLogging = true;

    LogEntryHandler callback = s_LogCallback.load(std::memory_order_acquire);
    if (callback != nullptr &&
        (s_LogCallbackIsThreadSafe.load(std::memory_order_acquire) || Thread::CurrentThreadIsMainThread()))
    {
        // Not reentered: t_IsLogging holds off any line the callback logs.
        t_CallbackMessage.assign(message);
        // The callback gets the stripped trace, while the console text below gets the full one.
        t_CallbackStackTrace.assign(strippedStackTrace ? strippedStackTrace : "");
        callback(t_CallbackMessage, t_CallbackStackTrace, logType);
    }

    std::string& consoleText = t_ConsoleText;
    consoleText.assign(message);
    if (stackTrace != nullptr)
    {
        consoleText += '\n';
        consoleText += stackTrace;
    }

    // Chosen from the raw mode bits, not from logType: 0x804 is LogType_Error, yet it picks
    // InternalLogConsole because 0x4 is tested first.
    ConsoleWriter writer;
    if (mode & 0x404)
        writer = InternalLogConsole;
    else if (mode & 0x280)
        writer = InternalWarningConsole;
    else if (mode & 0x2)
        writer = InternalAssertConsole;
    else
        writer = InternalErrorConsole;

    // Tests the joined text, so a newline in the message counts as well as the one put before the
    // trace. Message "a" with an empty trace becomes "a\n" and takes the multi-line form.
    const bool multiLine = consoleText.find('\n') != std::string::npos;
    if (errorNumber != 0)
    {
        // The text is passed as an argument, never as the format, so percent signs in a message
        // print unchanged. The casts to long match %li.
        writer(multiLine ? "%s \n(Error: %li Filename: %s Line: %li)\n\n"
                         : "%s (Error: %li Filename: %s Line: %li)\n",
               consoleText.c_str(), static_cast<long>(errorNumber), file, static_cast<long>(line));
    }
    else
    {
        writer(multiLine ? "%s \n(Filename: %s Line: %li)\n\n" : "%s (Filename: %s Line: %li)\n",
               consoleText.c_str(), file, static_cast<long>(line));
    }

    t_IsLogging = false;
}

int DebugStringToFile(const char* message, int errorNumber, const char* file, int line, int mode,
                      int objectInstanceID, int identifier)
{
    if (message == nullptr)
        message = "";
    // The preprocessor runs before t_IsLogging is set, so a line it logs comes back in here while
    // the outer call's strings are still referenced. That nested call works on these local strings
    // instead.
    LogLineStorage fresh;
    const bool reuse = !t_LogLineStorage.inUse;
    LogLineStorage& texts = reuse ? t_LogLineStorage : fresh;
    texts.inUse = true;
    // Reused strings still hold the previous line's traces, which would be printed again if no
    // preprocessor replaced them.
    texts.strippedStackTrace.clear();
    texts.stackTrace.clear();
    texts.fileName.assign(file ? file : "");

    LogPreprocessor preprocessor = s_LogPreprocessor.load(std::memory_order_acquire);
    if (preprocessor != nullptr)
    {
        // The preprocessor may rewrite its copy of the text; the text logged is the one passed in.
        texts.messageCopy.assign(message);
        // The file name and line are passed on as the preprocessor leaves them, so it can redirect
        // the reported location.
        preprocessor(texts.messageCopy, texts.strippedStackTrace, texts.stackTrace, errorNumber,
                     texts.fileName, &line, mode, objectInstanceID);
    }

    // c_str() is never null, so the core appends a newline even when the trace is empty.
    DebugStringToFilePostprocessedStacktrace(message, texts.strippedStackTrace.c_str(),
                                             texts.stackTrace.c_str(), errorNumber, texts.fileName.c_str(),
                                             line, mode, objectInstanceID, identifier);
    // Only the call that claimed the thread's storage releases it. If a nested call did so, the
    // next nested line would overwrite texts the outer call still uses.
    if (reuse)
        t_LogLineStorage.inUse = false;
    return 0;
}

// Text after an embedded null character is lost, because the message continues as a C string.
int DebugStringToFile(const std::string& message, int errorNumber, const char* file, int line, int mode,
                      int objectInstanceID, int identifier)
{
    return DebugStringToFile(message.c_str(), errorNumber, file, line, mode, objectInstanceID, identifier);
}

void RegisterLogCallback(LogEntryHandler callback, bool threadSafe)
{
    // The flag is stored before the pointer: a thread that loads the new callback with acquire
    // order then also sees the flag that came with it.
    s_LogCallbackIsThreadSafe.store(threadSafe, std::memory_order_release);
    s_LogCallback.store(callback, std::memory_order_release);
}

void RegisterLogPreprocessor(LogPreprocessor preprocessor)
{
    s_LogPreprocessor.store(preprocessor, std::memory_order_release);
}

void RemoveErrorWithIdentifierFromConsole(int) {}

// Later messages still reach the console, and a redirected console file stays in place.
void ReleaseLogHandlers()
{
    s_LogCallback.store(nullptr, std::memory_order_release);
    s_LogCallbackIsThreadSafe.store(false, std::memory_order_release);
    s_LogPreprocessor.store(nullptr, std::memory_order_release);
}

FILE* SetConsoleFile(FILE* file)
{
    // The old target is neither flushed nor closed and remains the caller's. Passing the returned
    // value back in restores it, since stdout and null lead to the same stream.
    FILE* previous = s_ConsoleFile.exchange(file, std::memory_order_acq_rel);
    return previous ? previous : stdout;
}
