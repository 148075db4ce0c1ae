// Shared helpers of the file-layer and stream tests: a temporary directory that cleans up after itself,
// a capture of logged messages, and a small file writer.
#pragma once
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Support/LogCapture.h"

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
