// Collects everything the engine writes to its console while in scope.
#pragma once
#include "Runtime/Utilities/LogAssert.h"

#include <cstdio>
#include <string>

class ConsoleCapture
{
public:
    ConsoleCapture() : m_File(tmpfile()) { m_Previous = SetConsoleFile(m_File); }
    ~ConsoleCapture()
    {
        // The console is switched back before the close, so that later logging does not go to a
        // closed file.
        SetConsoleFile(m_Previous);
        fclose(m_File);
    }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    std::string Text()
    {
        fflush(m_File);
        std::string text;
        // Writes go at the end, so after the flush the position equals the length.
        long end = ftell(m_File);
        rewind(m_File);
        text.resize(static_cast<size_t>(end));
        size_t got = fread(text.data(), 1, text.size(), m_File);
        text.resize(got);
        // Back to the end, so that console writes after this call append again.
        fseek(m_File, 0, SEEK_END);
        return text;
    }

private:
    FILE* m_File;
    FILE* m_Previous;
};
