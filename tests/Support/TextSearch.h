// tests/Support/TextSearch.h
// Looking for text in what a program or the console printed.
#pragma once
#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

inline bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// How often `part` stands in `text`, each occurrence after the end of the one before.
inline size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// Whether one of the lines is `line`.
inline bool HasLine(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// How many of the lines begin with `start`.
inline size_t LinesStartingWith(const std::vector<std::string>& lines, const std::string& start)
{
    return std::count_if(lines.begin(), lines.end(),
                         [&](const std::string& line) { return line.compare(0, start.size(), start) == 0; });
}

// How many of the lines hold `part`.
inline size_t LinesContaining(const std::vector<std::string>& lines, const std::string& part)
{
    return std::count_if(lines.begin(), lines.end(),
                         [&](const std::string& line) { return Contains(line, part); });
}
