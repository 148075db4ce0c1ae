// Running a program of the build as a child process and collecting what it prints.
#pragma once
#include <functional>
#include <string>
#include <vector>

struct ProcessResult
{
    int status = -1;    // the exit status, or -1 when the process did not exit normally
    std::string output; // standard output and error together
};

// Called with each line of a running program's output (without its newline) as soon as the program
// has printed it, on the thread that runs the program: a test can answer what the program says
// while it runs.
using OutputLineHandler = std::function<void(const std::string& line)>;

// Runs the program with the arguments (each quoted for the shell); `environment` holds extra
// NAME=VALUE settings.
ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment = {},
                         const OutputLineHandler& onLine = {});

// The same for a program that hosts the scripting runtime (the player, the data builder): under the
// sanitizers its collector must see real stacks (ASan's fake stacks would hide references) and its
// allocations outlive the process by design. Without a sanitizer the setting is ignored.
ProcessResult RunRuntimeHost(const std::string& program, const std::vector<std::string>& arguments,
                             const std::vector<std::string>& environment = {},
                             const OutputLineHandler& onLine = {});

// The lines of `output` that begin with `mark`, without it and without trailing blanks, in order.
std::vector<std::string> MarkedLines(const std::string& output, const std::string& mark);
