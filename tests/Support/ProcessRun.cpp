/*
 * Runs a command line through the shell, gathers its output as it arrives and picks marked lines
 * out of such text. RunRuntimeHost adds a setting and goes through RunProgram, which blocks its
 * caller until the output ends and calls onLine on that same thread.
 */
#include "tests/Support/ProcessRun.h"

#include <cerrno>
#include <cstdio>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
std::string Quote(const std::string& text)
{
    // A single quote cannot stand inside single quotes, so it closes them, adds an escaped one and
    // opens them again: it's becomes 'it'\''s'. An empty text becomes '' and so stays an argument.
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}
} // namespace

ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment, const OutputLineHandler& onLine)
{
    std::string command = "env";
    for (const std::string& setting : environment)
        command += " " + Quote(setting);
    command += " " + Quote(program);
    for (const std::string& argument : arguments)
        command += " " + Quote(argument);
    command += " 2>&1";
    ProcessResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return result;
    // read(), not fread(): fread waits for a whole buffer, and a line must reach onLine as it is printed.
    char buffer[4096];
    // If "ab" and then "c\nd" arrive, the first read hands on nothing, and the second hands on
    // "abc" and moves this to 4; "d" waits for its newline or the end of the output.
    size_t handed = 0; // the output before this has gone to onLine
    for (;;)
    {
        const ssize_t got = ::read(fileno(pipe), buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        result.output.append(buffer, size_t(got));
        for (size_t end; onLine && (end = result.output.find('\n', handed)) != std::string::npos;
             handed = end + 1)
            onLine(result.output.substr(handed, end - handed));
    }
    if (onLine && handed < result.output.size())
        onLine(result.output.substr(handed));
    const int status = pclose(pipe);
    if (status != -1 && WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    return result;
}

ProcessResult RunRuntimeHost(const std::string& program, const std::vector<std::string>& arguments,
                             const std::vector<std::string>& environment, const OutputLineHandler& onLine)
{
    // Comes first because env applies settings in order: a caller's own ASAN_OPTIONS replaces this
    // one whole.
    std::vector<std::string> settings{"ASAN_OPTIONS=detect_stack_use_after_return=0:detect_leaks=0"};
    settings.insert(settings.end(), environment.begin(), environment.end());
    return RunProgram(program, arguments, settings, onLine);
}

std::vector<std::string> MarkedLines(const std::string& output, const std::string& mark)
{
    std::vector<std::string> lines;
    std::istringstream stream(output);
    std::string line;
    while (std::getline(stream, line))
    {
        if (line.rfind(mark, 0) != 0)
            continue;
        // A line that is just the mark is kept, as an empty string.
        line = line.substr(mark.size());
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r'))
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}
