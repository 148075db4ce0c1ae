// Playing a test bundle with the real plovex, headless, and reading back what its scripts logged.
#pragma once
#include "tests/Support/ProcessRun.h"

#include <string>

// Plays `bundle` for `frames` frames of fixed length.
ProcessResult RunPlovex(const std::string& bundle, int frames);
