// Shared helpers of the file-layer and stream tests: a temporary directory that cleans up after itself,
// a capture of logged messages, and a small file writer.
#pragma once
#include "Runtime/Utilities/LogAssert.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

// A fresh directory under /tmp, removed with everything in it at destruction.
class TempDirectory
{
public:
    TempDirectory()
    {
        char pattern[] = "/tmp/quelt-files-XXXXXX";
        const char* made = mkdtemp(pattern);
        m_Path = made ? made : "";
    }
    ~TempDirectory()
    {
        std::error_code ignored;
        if (!m_Path.empty())
            std::filesystem::remove_all(m_Path, ignored);
    }
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::string& Path() const { return m_Path; }
    std::string operator/(const std::string& name) const { return m_Path + "/" + name; }

private:
    std::string m_Path;
};

// Collects every message logged while it exists (console output goes to /dev/null meanwhile).
class LogCapture
{
public:
    LogCapture()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        Messages().clear();
        m_Null = fopen("/dev/null", "w");
        m_PreviousConsole = SetConsoleFile(m_Null);
        RegisterLogCallback(&LogCapture::Receive, true);
    }
    ~LogCapture()
    {
        RegisterLogCallback(nullptr, false);
        SetConsoleFile(m_PreviousConsole);
        if (m_Null)
            fclose(m_Null);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> Take()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        std::vector<std::string> taken;
        taken.swap(Messages());
        return taken;
    }
    // How many captured messages contain `text` (the captured list is kept).
    int Count(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(Mutex());
        int count = 0;
        for (const std::string& message : Messages())
            count += message.find(text) != std::string::npos ? 1 : 0;
        return count;
    }
    size_t Size()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        return Messages().size();
    }

private:
    static void Receive(const std::string& message, const std::string&, LogType)
    {
        std::lock_guard<std::mutex> lock(Mutex());
        Messages().push_back(message);
    }
    static std::mutex& Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static std::vector<std::string>& Messages()
    {
        static std::vector<std::string> messages;
        return messages;
    }

    FILE* m_Null = nullptr;
    FILE* m_PreviousConsole = nullptr;
};

inline void WriteTestFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr)
        return;
    if (!bytes.empty())
        fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
}

inline void WriteTestFile(const std::string& path, const std::string& text)
{
    WriteTestFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// Bytes 0, 1, 2, ... (mod 251, so that block-sized periods never line up by accident).
inline std::vector<uint8_t> PatternBytes(size_t count, size_t start = 0)
{
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>((start + i) % 251);
    return bytes;
}
