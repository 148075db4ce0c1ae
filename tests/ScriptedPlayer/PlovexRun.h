// Playing a test bundle with the real plovex, headless, and reading back what its scripts logged.
#pragma once
#include "tests/Support/ProcessRun.h"

#include <string>
#include <vector>

// Plays `bundle` for `frames` frames of fixed length.
ProcessResult RunPlovex(const std::string& bundle, int frames);
// The same with more options for plovex and NAME=VALUE settings for its environment; `onLine` hears
// each line plovex prints as it prints it.
ProcessResult RunPlovex(const std::string& bundle, int frames, const std::vector<std::string>& options,
                        const std::vector<std::string>& environment, const OutputLineHandler& onLine = {});
