#include "tests/Support/ProcessRun.h"

#include <cstdio>
#include <sstream>
#include <sys/wait.h>

namespace
{
std::string Quote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}
} // namespace

ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment)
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
    char buffer[4096];
    size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        result.output.append(buffer, read);
    const int status = pclose(pipe);
    if (status != -1 && WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    return result;
}

ProcessResult RunRuntimeHost(const std::string& program, const std::vector<std::string>& arguments,
                             const std::vector<std::string>& environment)
{
    std::vector<std::string> settings{"ASAN_OPTIONS=detect_stack_use_after_return=0:detect_leaks=0"};
    settings.insert(settings.end(), environment.begin(), environment.end());
    return RunProgram(program, arguments, settings);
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
        line = line.substr(mark.size());
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r'))
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}
