// Playing a test bundle with the real plovex, headless, and reading back what its scripts logged.
#pragma once
#include "tests/Support/ProcessRun.h"

#include <string>
#include <vector>

// Plays `bundle` for `frames` frames of fixed length.
ProcessResult RunPlovex(const std::string& bundle, int frames);
// The same with more options for plovex and NAME=VALUE settings for its environment; `onLine` hears
// each line plovex prints as it prints it. A check that reads only the log and at most the last
// frame's pixels (a screenshot) passes "--draw-last-frame-only": the frames before the last then make
// all their draw calls into a screen of one pixel, so that the driver shades none of them (shading
// full-size frames was most of what the game's checks cost).
ProcessResult RunPlovex(const std::string& bundle, int frames, const std::vector<std::string>& options,
                        const std::vector<std::string>& environment, const OutputLineHandler& onLine = {});
