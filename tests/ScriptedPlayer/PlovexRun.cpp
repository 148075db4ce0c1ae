#include "PlovexRun.h"

ProcessResult RunPlovex(const std::string& bundle, int frames)
{
    return RunRuntimeHost(
        QUELT_PLOVEX, {"--headless", "--frames", std::to_string(frames), "--fixed-dt", "--bundle", bundle});
}
