/*
 * Checks the engine's logging path: how a message becomes console text, how mode bits become a log
 * type, and how a registered callback and preprocessor take part. A test usually redirects the
 * console into a capture, installs handlers, logs, and compares the exact text and the recorded
 * callback calls. The preprocessor runs first and may supply stack traces and a new location; the
 * callback gets the message, stripped trace and type; the console gets the full trace. Handlers
 * and records outlive a single test, so the fixture clears the records before and releases the
 * handlers after. Some tests compare line numbers, so the spacing of their statements matters.
 */
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Support/ConsoleCapture.h"

#include <gmock/gmock.h> // after LogAssert.h on purpose: its Assert must not break GoogleMock
#include <gtest/gtest.h>

#include <vector>

namespace
{
struct CallbackRecord
{
    std::string message;
    std::string strippedStackTrace;
    LogType type;
};
// Shared by the callbacks and the tests. A test that logs from another thread reads it only after
// waiting for that thread to finish.
std::vector<CallbackRecord> g_Records;

void RecordingCallback(const std::string& message, const std::string& stripped, LogType type)
{
    g_Records.push_back({message, stripped, type});
}

// Records first and then logs, so a nested message that was not dropped would show up as a second
// record, by way of a further call to this function.
void ReentrantCallback(const std::string& message, const std::string& stripped, LogType type)
{
    RecordingCallback(message, stripped, type);
    DebugStringToFile("raised inside the callback", 0, "Inner", 1, kLogModeError);
}

// Removes whatever a test installed.
class LogAssertTest : public ::testing::Test
{
protected:
    void SetUp() override { g_Records.clear(); }
    // Handlers are registered for the whole process; one left behind would also receive the
    // messages of the next test.
    void TearDown() override { ReleaseLogHandlers(); }
};

struct ModeCase
{
    int mode;
    LogType expected;
};
} // namespace

TEST_F(LogAssertTest, OneLineMessageTakesTheFourLineForm)
{
    ConsoleCapture console;
    // The four lines are the message, a line holding one space, the location and an empty line.
    DebugStringToFile("Tag not defined", 0, "Runtime/BaseClasses/Tags", 7, kLogModeError);
    EXPECT_EQ(console.Text(), "Tag not defined\n \n(Filename: Runtime/BaseClasses/Tags Line: 7)\n\n");
}

TEST_F(LogAssertTest, ErrorNumberIsPrintedBeforeTheFileName)
{
    ConsoleCapture console;
    // A non-zero error number adds "Error: 5 " inside the brackets; the test above passes 0 and
    // gets no such part.
    DebugStringToFile(std::string("Tag not defined"), 5, "Runtime/BaseClasses/Tags", 7, kLogModeLog);
    EXPECT_EQ(console.Text(),
              "Tag not defined\n \n(Error: 5 Filename: Runtime/BaseClasses/Tags Line: 7)\n\n");
}

TEST_F(LogAssertTest, CoreUsesTheShortFormOnlyForTextWithoutStackTraceOrNewline)
{
    ConsoleCapture console;
    // Null traces and text without a newline give the one-line form, with or without an error
    // number. The newline inside "two\nlines" is enough to bring back the longer form. In the last
    // call the full trace is printed, not the stripped one, which here is only "at A".
    DebugStringToFilePostprocessedStacktrace("short", nullptr, nullptr, 0, "F", 3, kLogModeError);
    DebugStringToFilePostprocessedStacktrace("short", nullptr, nullptr, 9, "F", 3, kLogModeError);
    DebugStringToFilePostprocessedStacktrace("two\nlines", nullptr, nullptr, 0, "F", 3, kLogModeError);
    DebugStringToFilePostprocessedStacktrace("thrown", "at A", "at A\nat B", 0, "F", 4,
                                             kLogModeScriptException);
    EXPECT_EQ(console.Text(), "short (Filename: F Line: 3)\n"
                              "short (Error: 9 Filename: F Line: 3)\n"
                              "two\nlines \n(Filename: F Line: 3)\n\n"
                              "thrown\nat A\nat B \n(Filename: F Line: 4)\n\n");
}

TEST_F(LogAssertTest, ModeBitsChooseTheLogType)
{
    // The combined rows fix the precedence: exception, then error, then assert, then warning. For
    // example 0x1 | 0x2 | 0x200 holds an error, an assert and a warning bit and gives an error,
    // while 0x2 | 0x1000 gives an assert. A mode with none of those bits, 0 included, is a plain
    // log.
    const ModeCase cases[] = {
        {0x20000 | 0x1, LogType_Exception}, // exception is checked first
        {kLogModeScriptException, LogType_Exception},
        {0x1, LogType_Error},
        {0x10, LogType_Error},
        {0x40, LogType_Error},
        {0x100, LogType_Error},
        {0x800, LogType_Error},
        {0x2000, LogType_Error},
        {0x1 | 0x2 | 0x200, LogType_Error}, // error wins over assert and warning
        {kLogModeScriptMethodProblem, LogType_Error},
        {kLogModeDuplicateRegistration, LogType_Error},
        {kLogModeAssemblyLoadFailure, LogType_Error},
        {0x2, LogType_Assert},
        {0x2 | 0x1000, LogType_Assert},
        {0x80, LogType_Warning},
        {0x200, LogType_Warning},
        {0x1000, LogType_Warning},
        {0, LogType_Log},
        {0x4, LogType_Log},
        {0x400, LogType_Log},
        {0x8000, LogType_Log},
    };
    for (const ModeCase& c : cases)
        EXPECT_EQ(LogModeToLogType(c.mode), c.expected) << std::hex << c.mode;
}

TEST_F(LogAssertTest, CallbackReceivesMessageStrippedTraceAndType)
{
    ConsoleCapture console;
    // The second argument says whether the callback may be called off the main thread; false is
    // enough here because the test logs from the main thread.
    RegisterLogCallback(RecordingCallback, false);
    DebugStringToFilePostprocessedStacktrace("boom", "stripped", "full", 0, "F", 1, kLogModeScriptException);
    DebugStringToFile("careful", 0, "F", 2, kLogModeScriptingWarning);
    // A fatal check, because the lines below index the first two records.
    ASSERT_EQ(g_Records.size(), 2u);
    EXPECT_EQ(g_Records[0].message, "boom");
    EXPECT_EQ(g_Records[0].strippedStackTrace, "stripped");
    EXPECT_EQ(g_Records[0].type, LogType_Exception);
    EXPECT_EQ(g_Records[1].message, "careful");
    // DebugStringToFile takes no stack trace, so without a preprocessor the callback gets an empty
    // string for it.
    EXPECT_EQ(g_Records[1].strippedStackTrace, "");
    EXPECT_EQ(g_Records[1].type, LogType_Warning);

    // A null callback removes the current one. The record count then stays at 2 while the console
    // still gets the line.
    RegisterLogCallback(nullptr, false);
    DebugStringToFile("after removal", 0, "F", 3, kLogModeError);
    EXPECT_EQ(g_Records.size(), 2u);
    EXPECT_NE(console.Text().find("after removal"), std::string::npos);
}

TEST_F(LogAssertTest, MessageLoggedFromInsideTheCallbackIsDroppedAndTheOuterOneWritten)
{
    ConsoleCapture console;
    RegisterLogCallback(ReentrantCallback, false);
    // The outer message reaches the callback, which records it and logs again. That inner message
    // gets neither a console line nor a record, so the callback is not entered a second time.
    DebugStringToFile("outer", 0, "Outer", 9, kLogModeError);
    EXPECT_EQ(console.Text(), "outer\n \n(Filename: Outer Line: 9)\n\n");
    ASSERT_EQ(g_Records.size(), 1u);
    EXPECT_EQ(g_Records[0].message, "outer");

    // The thread may log again once the outer message is done.
    RegisterLogCallback(nullptr, false);
    // Checks that the state which blocks nested messages is reset afterwards; if it stayed set,
    // this line would be lost too.
    DebugStringToFile("next", 0, "Outer", 10, kLogModeError);
    EXPECT_NE(console.Text().find("next"), std::string::npos);
}

TEST_F(LogAssertTest, CallbackNotMarkedThreadSafeIsSkippedOffTheMainThread)
{
    ConsoleCapture console;
    // Logs one message from a new thread and waits for it, so the checks after a call see the
    // finished result and cannot race with the callback. The inner lambda captures nothing, which
    // lets it be passed as a plain function.
    auto logFromAnotherThread = []
    {
        Thread thread;
        thread.Run(
            [](void*) -> void*
            {
                DebugStringToFile("from loader", 0, "Loader", 1, kLogModeError);
                return nullptr;
            },
            nullptr);
        thread.WaitForExit(false);
    };

    // Only the callback is skipped on the other thread; the console line is still written in full.
    RegisterLogCallback(RecordingCallback, false);
    logFromAnotherThread();
    EXPECT_TRUE(g_Records.empty());
    EXPECT_EQ(console.Text(), "from loader\n \n(Filename: Loader Line: 1)\n\n");

    // The same callback, now marked thread safe, is called from the other thread.
    RegisterLogCallback(RecordingCallback, true);
    logFromAnotherThread();
    ASSERT_EQ(g_Records.size(), 1u);
    EXPECT_EQ(g_Records[0].message, "from loader");
}

TEST_F(LogAssertTest, PreprocessorFillsTracesAndMovesTheLocationButNotTheText)
{
    ConsoleCapture console;
    RegisterLogCallback(RecordingCallback, false);
    // Gets the texts by reference and the line by pointer, so it can replace them in place. The
    // traces and location it sets are used, but "rewritten" appears nowhere: console and callback
    // both get "original". The callback is given the stripped trace, the console the full one.
    RegisterLogPreprocessor(
        [](std::string& message, std::string& stripped, std::string& full, int, std::string& file, int* line,
           int, int objectInstanceID)
        {
            // The id is the last argument of DebugStringToFile, passed through unchanged.
            EXPECT_EQ(objectInstanceID, 42);
            message = "rewritten";
            stripped = "at Script";
            full = "at Script\nat Engine";
            file = "Assets/Script.cs";
            *line = 99;
        });
    DebugStringToFile("original", 0, "Runtime/X", 1, kLogModeError, 42);
    EXPECT_EQ(console.Text(), "original\nat Script\nat Engine \n(Filename: Assets/Script.cs Line: 99)\n\n");
    ASSERT_EQ(g_Records.size(), 1u);
    EXPECT_EQ(g_Records[0].message, "original");
    EXPECT_EQ(g_Records[0].strippedStackTrace, "at Script");

    // With the preprocessor gone, the location passed by the caller is printed again and no trace
    // is added.
    RegisterLogPreprocessor(nullptr);
    DebugStringToFile("plain", 0, "Runtime/X", 2, kLogModeError);
    EXPECT_NE(console.Text().find("plain\n \n(Filename: Runtime/X Line: 2)\n\n"), std::string::npos);
}

// The texts of a line are kept for the next one on the thread; a line the preprocessor logs while the
// outer one is put together must not write over the outer one's.
TEST_F(LogAssertTest, ALineLoggedByThePreprocessorLeavesTheOuterLinesTextsWhole)
{
    ConsoleCapture console;
    RegisterLogPreprocessor(
        [](std::string& message, std::string&, std::string& full, int, std::string& file, int*, int, int)
        {
            // The inner call runs this preprocessor too, and depth keeps it from logging yet
            // another line. full is set before the nested call and file after it, so the test
            // covers a text that must survive that call and one built from message afterwards.
            // Reusing one set of buffers would put "inner" texts in the outer line. The inner line
            // comes out first, since the outer one is written only after its preprocessor returns.
            static int depth = 0;
            full = message + " trace";
            if (depth++ == 0)
                DebugStringToFile("inner", 0, "Inner", 2, kLogModeError);
            --depth;
            file = message + ".cs";
        });
    DebugStringToFile("outer", 0, "Outer", 1, kLogModeError);
    EXPECT_EQ(console.Text(), "inner\ninner trace \n(Filename: inner.cs Line: 2)\n\n"
                              "outer\nouter trace \n(Filename: outer.cs Line: 1)\n\n");
}

TEST_F(LogAssertTest, ReleaseLogHandlersRemovesCallbackAndPreprocessor)
{
    ConsoleCapture console;
    RegisterLogCallback(RecordingCallback, true);
    // Had this survived the release, the location below would read "changed" instead of "kept".
    RegisterLogPreprocessor([](std::string&, std::string&, std::string&, int, std::string& file, int*, int,
                               int) { file = "changed"; });
    ReleaseLogHandlers();
    DebugStringToFile("msg", 0, "kept", 1, kLogModeError);
    EXPECT_TRUE(g_Records.empty());
    EXPECT_EQ(console.Text(), "msg\n \n(Filename: kept Line: 1)\n\n");
}

TEST_F(LogAssertTest, PrintfConsoleWritesFromProcessStart)
{
    ConsoleCapture console;
    printf_console("Mono path[%d] = '%s'\n", 0, "Data/Managed");
    InternalWarningConsole("%s", "w;");
    InternalLogConsole("%d", 3);
    // Direct console output is written as formatted, with no newline or location added, so "w;"
    // and "3" run together.
    EXPECT_EQ(console.Text(), "Mono path[0] = 'Data/Managed'\nw;3");
}

TEST_F(LogAssertTest, ConsoleIsStandardOutputByDefault)
{
    // No ConsoleCapture here, since it would redirect the very output under test. Both kinds of
    // logging must arrive on the same stream, in order.
    testing::internal::CaptureStdout();
    printf_console("to stdout %d\n", 1);
    DebugStringToFile("logged", 0, "F", 5, kLogModeError);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "to stdout 1\nlogged\n \n(Filename: F Line: 5)\n\n");
}

TEST_F(LogAssertTest, MacrosNameTheirFileAndLineAndChooseTheirMode)
{
    ConsoleCapture console;
    RegisterLogCallback(RecordingCallback, false);
    // Must stay directly above the ErrorStringObject call: a line or comment put between them
    // makes the expected number wrong.
    const int line = __LINE__ + 1;
    ErrorStringObject("object error", 17);
    WarningString("a warning");
    LogString(std::string("a log line"));
    // AssertIf logs when its condition is true, the reverse of Assert. With the failing Assert
    // below, that makes five records from six calls.
    AssertIf(1 + 1 == 2);
    Assert(1 + 1 == 2); // holds: nothing logged
    Assert(false);

    ASSERT_EQ(g_Records.size(), 5u);
    EXPECT_EQ(g_Records[0].type, LogType_Error);
    EXPECT_EQ(g_Records[1].type, LogType_Warning);
    EXPECT_EQ(g_Records[2].type, LogType_Log);
    EXPECT_EQ(g_Records[3].type, LogType_Assert);
    EXPECT_EQ(g_Records[3].message, "Assertion failed on expression: '1 + 1 == 2'");
    EXPECT_EQ(g_Records[4].message, "Assertion failed on expression: 'false'");
    // The string macros report the source file and line where they are used.
    EXPECT_NE(console.Text().find(std::string("object error\n \n(Filename: ") + __FILE__ +
                                  " Line: " + std::to_string(line) + ")\n\n"),
              std::string::npos);
}

namespace
{
// Starts at -1, so that neither the id 42 nor the 0 of a message without an object can match
// before a preprocessor has run.
int g_PreprocessedInstanceID = -1;

void InstanceIDPreprocessor(std::string&, std::string&, std::string&, int, std::string&, int*, int,
                            int objectInstanceID)
{
    g_PreprocessedInstanceID = objectInstanceID;
}
} // namespace

TEST_F(LogAssertTest, LogMacroNamesTheGivenSourceAndTheCallersLine)
{
    ConsoleCapture console;
    RegisterLogPreprocessor(InstanceIDPreprocessor);
    // The first QUELT_LOG must be on the next line and the second exactly two lines after it,
    // because the expected text uses line and line + 2. Adding a line or comment among these
    // statements breaks the test.
    const int line = __LINE__ + 1;
    QUELT_LOG("Texture is not accessible.", "Runtime/Graphics/Texture2D", kLogModeError, 42);
    EXPECT_EQ(g_PreprocessedInstanceID, 42);
    QUELT_LOG(std::string("no object"), "Runtime/Graphics/Texture2D", kLogModeLog);
    EXPECT_EQ(g_PreprocessedInstanceID, 0);

    EXPECT_EQ(console.Text(), "Texture is not accessible.\n \n(Filename: Runtime/Graphics/Texture2D Line: " +
                                  std::to_string(line) +
                                  ")\n\nno object\n \n(Filename: Runtime/Graphics/Texture2D Line: " +
                                  std::to_string(line + 2) + ")\n\n");
}
