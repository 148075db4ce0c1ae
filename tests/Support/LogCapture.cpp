/*
 * Turns the log system's callback and preprocessor into lists a test can query. Receive fills
 * s_Messages and s_Received; RecordEntry fills s_Entries once a capture was given a preprocessor.
 * The lists are shared by the whole file, so an instance holds just what it must put back or close
 * when it ends. s_Mutex guards the lists, except that Messages and Entries hand out references
 * without it.
 */
#include "tests/Support/LogCapture.h"

#include <algorithm>
#include <mutex>

namespace
{
std::mutex s_Mutex;
std::vector<std::string> s_Messages;
std::vector<ReceivedMessage> s_Received; // s_Messages with their trace and type
std::vector<LoggedMessage> s_Entries;
LogPreprocessor s_Next = nullptr;
// Captures alive now; the one that brings it back to 0 removes the callback.
int s_Depth = 0;

void Receive(const std::string& message, const std::string& trace, LogType type)
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    s_Messages.push_back(message);
    s_Received.push_back({message, trace, type});
}

void RecordEntry(std::string& message, std::string& stripped, std::string& trace, int errorNumber,
                 std::string& file, int* line, int mode, int instanceID)
{
    // The pointer is copied under the lock but called outside it: a preprocessor that logs could
    // otherwise come back here or to Receive and block on the non-recursive mutex. It runs before
    // the entry is stored, so what it changes in the strings and the line is recorded.
    LogPreprocessor next = nullptr;
    {
        std::lock_guard<std::mutex> lock(s_Mutex);
        next = s_Next;
    }
    if (next != nullptr)
        next(message, stripped, trace, errorNumber, file, line, mode, instanceID);
    std::lock_guard<std::mutex> lock(s_Mutex);
    s_Entries.push_back({message, file, *line, mode, instanceID});
}
} // namespace

LogCapture::LogCapture()
{
    {
        std::lock_guard<std::mutex> lock(s_Mutex);
        s_Messages.clear();
        s_Received.clear();
        s_Entries.clear();
        ++s_Depth;
    }
    m_Null = fopen("/dev/null", "w");
    m_PreviousConsole = SetConsoleFile(m_Null);
    RegisterLogCallback(&Receive, true);
}

LogCapture::LogCapture(LogPreprocessor next) : LogCapture()
{
    m_RecordsEntries = true;
    m_Next = next;
    {
        // Set before RecordEntry is registered, so its first call already finds the preprocessor
        // to run.
        std::lock_guard<std::mutex> lock(s_Mutex);
        s_Next = next;
    }
    RegisterLogPreprocessor(&RecordEntry);
}

LogCapture::~LogCapture()
{
    bool last = false;
    {
        std::lock_guard<std::mutex> lock(s_Mutex);
        last = --s_Depth == 0;
    }
    if (m_RecordsEntries)
        RegisterLogPreprocessor(m_Next);
    if (last)
        RegisterLogCallback(nullptr, false);
    // The console goes back before the null file is closed, so no output is sent to a closed file.
    SetConsoleFile(m_PreviousConsole);
    if (m_Null != nullptr)
        fclose(m_Null);
}

const std::vector<std::string>& LogCapture::Messages() const
{
    return s_Messages;
}

int LogCapture::Count(const std::string& text) const
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    // Counts messages, not occurrences: "ab ab" adds 1 for "ab", and an empty text matches every
    // message.
    return static_cast<int>(std::count_if(s_Messages.begin(), s_Messages.end(),
                                          [&](const std::string& message)
                                          { return message.find(text) != std::string::npos; }));
}

bool LogCapture::Contains(const std::string& text) const
{
    // Takes no lock itself: Count does, and one thread cannot lock the mutex twice.
    return Count(text) > 0;
}

bool LogCapture::ContainsExactly(const std::string& text) const
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    return std::find(s_Messages.begin(), s_Messages.end(), text) != s_Messages.end();
}

std::vector<ReceivedMessage> LogCapture::Received() const
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    return s_Received;
}

std::vector<std::string> LogCapture::MessagesOf(LogType type) const
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    std::vector<std::string> messages;
    for (const ReceivedMessage& received : s_Received)
        if (received.type == type)
            messages.push_back(received.text);
    return messages;
}

int LogCapture::CountExactly(const std::string& text, LogType type) const
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    int count = 0;
    for (const ReceivedMessage& received : s_Received)
        count += received.type == type && received.text == text ? 1 : 0;
    return count;
}

size_t LogCapture::Size() const
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    return s_Messages.size();
}

void LogCapture::Clear()
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    s_Messages.clear();
    s_Received.clear();
    s_Entries.clear();
}

std::vector<std::string> LogCapture::Take()
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    std::vector<std::string> taken;
    // Swapping under the lock hands the texts over without copying them, and a message logged
    // meanwhile lands in this result or in the next.
    taken.swap(s_Messages);
    s_Received.clear();
    s_Entries.clear();
    return taken;
}

const std::vector<LoggedMessage>& LogCapture::Entries() const
{
    return s_Entries;
}

// The pointer leads into s_Entries, so use it only until another message is recorded or the lists
// are cleared.
const LoggedMessage* LogCapture::Find(const std::string& text) const
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    for (const LoggedMessage& entry : s_Entries)
        if (entry.text.find(text) != std::string::npos)
            return &entry;
    return nullptr;
}
