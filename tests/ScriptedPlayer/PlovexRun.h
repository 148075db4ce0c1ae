// Playing a test bundle with the real plovex, headless, and reading back what its scripts logged.
#pragma once
#include "tests/Support/ProcessRun.h"

#include <string>
#include <vector>

// Plays `bundle` for `frames` frames of fixed length.
ProcessResult RunPlovex(const std::string& bundle, int frames);
// The same with more options for plovex and NAME=VALUE settings for its environment.
ProcessResult RunPlovex(const std::string& bundle, int frames, const std::vector<std::string>& options,
                        const std::vector<std::string>& environment);

// For a check that judges what the player prints and never its pixels: the same run in a frame a
// quarter of the size on each side (`options` hold the "--size WxH" the run was made for, and no
// "--screenshot"), with the touches of its "--input" file scaled alike, so that every touch lands on
// the same place of the view. The GL driver's drawing of full-size frames was most of what the
// game's checks cost; what the scripts see of the view is its proportions and the touches in it.
ProcessResult RunPlovexInSmallFrame(const std::string& bundle, int frames,
                                    const std::vector<std::string>& options,
                                    const std::vector<std::string>& environment);
