/*
 * Builds the player's command line for a headless, fixed-step run and hands it to RunRuntimeHost;
 * the short overload forwards to the long one.
 */
#include "PlovexRun.h"

ProcessResult RunPlovex(const std::string& bundle, int frames)
{
    // Four arguments select the longer overload, whose onLine defaults to an empty handler.
    return RunPlovex(bundle, frames, {}, {});
}

ProcessResult RunPlovex(const std::string& bundle, int frames, const std::vector<std::string>& options,
                        const std::vector<std::string>& environment, const OutputLineHandler& onLine)
{
    std::vector<std::string> arguments = {"--headless", "--frames", std::to_string(frames),
                                          "--fixed-dt", "--bundle", bundle};
    // Caller options go last, so the bundle path stays directly behind "--bundle".
    arguments.insert(arguments.end(), options.begin(), options.end());
    return RunRuntimeHost(QUELT_PLOVEX, arguments, environment, onLine);
}
