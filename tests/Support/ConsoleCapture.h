// Collects everything the engine writes to its console while in scope (the console goes to a
// temporary file meanwhile; the previous console comes back at the end).
#pragma once
#include "Runtime/Utilities/LogAssert.h"

#include <cstdio>
#include <string>

class ConsoleCapture
{
public:
    ConsoleCapture() : m_File(std::tmpfile()) { m_Previous = SetConsoleFile(m_File); }
    ~ConsoleCapture()
    {
        SetConsoleFile(m_Previous);
        if (m_File != nullptr)
            std::fclose(m_File);
    }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    // Everything written so far; later writes append after it.
    std::string Text() const
    {
        std::string text;
        if (m_File == nullptr)
            return text;
        std::fflush(m_File);
        std::rewind(m_File);
        char buffer[512];
        size_t read = 0;
        while ((read = std::fread(buffer, 1, sizeof(buffer), m_File)) > 0)
            text.append(buffer, read);
        std::fseek(m_File, 0, SEEK_END);
        return text;
    }

private:
    FILE* m_File = nullptr;
    FILE* m_Previous = nullptr;
};
