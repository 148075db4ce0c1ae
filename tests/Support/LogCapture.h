// Collects every message logged while an instance lives, from any thread; console output goes to
// /dev/null meanwhile. All instances share one list: creating one clears it, so a nested capture sees
// only what was logged after it began. The callback stays installed until the outermost one ends.
//
// Given a preprocessor, a capture also records each message's file, line, mode and object instance ID
// (Entries, Find): it installs its own preprocessor, which runs the given one first (the scripting
// host's fills in script traces and locations), and installs the given one again when it ends.
#pragma once
#include "Runtime/Utilities/LogAssert.h"

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

// One message as the preprocessor saw it.
struct LoggedMessage
{
    std::string text;
    std::string file;
    int line = 0;
    int mode = 0;
    int instanceID = 0;
};

// One message as the log callback saw it.
struct ReceivedMessage
{
    std::string text;
    std::string trace; // the processed stack trace
    LogType type = LogType_Log;
};

class LogCapture
{
public:
    LogCapture();
    explicit LogCapture(LogPreprocessor next);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The captured texts, oldest first. Read it only while no other thread is logging.
    const std::vector<std::string>& Messages() const;
    // How many captured messages contain `text`.
    int Count(const std::string& text) const;
    // Whether any captured message contains `text`.
    bool Contains(const std::string& text) const;
    // Whether some captured message is exactly `text`.
    bool ContainsExactly(const std::string& text) const;
    // The captured messages with their trace and type, oldest first.
    std::vector<ReceivedMessage> Received() const;
    // The captured messages of `type` (errors, warnings, ...), oldest first.
    std::vector<std::string> MessagesOf(LogType type) const;
    // How many captured messages of `type` are exactly `text`.
    int CountExactly(const std::string& text, LogType type) const;
    size_t Size() const;
    void Clear();
    // Answers the captured messages and empties the list.
    std::vector<std::string> Take();

    // With a preprocessor only: the captured messages with what came with them, oldest first.
    const std::vector<LoggedMessage>& Entries() const;
    // The oldest entry whose text contains `text`; null when none does.
    const LoggedMessage* Find(const std::string& text) const;

private:
    FILE* m_Null = nullptr;
    FILE* m_PreviousConsole = nullptr;
    bool m_RecordsEntries = false;
    LogPreprocessor m_Next = nullptr;
};
