// Collects every message logged while an instance lives, from any thread; console output goes to
// /dev/null meanwhile. All instances share one list: creating one clears it, so a nested capture sees
// only what was logged after it began. The callback stays installed until the outermost one ends.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

class LogCapture
{
public:
    LogCapture();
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
    size_t Size() const;
    void Clear();
    // Answers the captured messages and empties the list.
    std::vector<std::string> Take();

private:
    FILE* m_Null = nullptr;
    FILE* m_PreviousConsole = nullptr;
};
