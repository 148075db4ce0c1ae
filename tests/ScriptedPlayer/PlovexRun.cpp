#include "PlovexRun.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace
{
constexpr int kSmallFrameDivisor = 2;

// A copy of a recorded input with the touches' view coordinates divided by kSmallFrameDivisor; every
// other record is kept as it is.
bool WriteScaledInput(const std::string& from, const std::string& to)
{
    std::ifstream in(from);
    if (!in.is_open())
        return false;
    std::ofstream out(to);
    std::string line;
    while (in && std::getline(in, line))
    {
        std::istringstream words(line);
        std::string keyword, phase, finger;
        float x = 0, y = 0;
        if (words >> keyword && keyword == "touch" && words >> phase >> finger >> x >> y)
        {
            std::ostringstream scaled;
            scaled << "touch " << phase << ' ' << finger << ' ' << x / kSmallFrameDivisor << ' '
                   << y / kSmallFrameDivisor;
            line = scaled.str();
        }
        out << line << '\n';
    }
    return !in.bad() && static_cast<bool>(out);
}
} // namespace

ProcessResult RunPlovex(const std::string& bundle, int frames)
{
    return RunPlovex(bundle, frames, {}, {});
}

ProcessResult RunPlovex(const std::string& bundle, int frames, const std::vector<std::string>& options,
                        const std::vector<std::string>& environment)
{
    std::vector<std::string> arguments = {"--headless", "--frames", std::to_string(frames),
                                          "--fixed-dt", "--bundle", bundle};
    arguments.insert(arguments.end(), options.begin(), options.end());
    return RunRuntimeHost(QUELT_PLOVEX, arguments, environment);
}

ProcessResult RunPlovexInSmallFrame(const std::string& bundle, int frames,
                                    const std::vector<std::string>& options,
                                    const std::vector<std::string>& environment)
{
    static std::atomic<int> s_Copies{0};
    std::vector<std::string> small = options;
    std::string scaledInput;
    ProcessResult refused;
    for (size_t i = 0; i < small.size(); ++i)
    {
        const bool hasValue = i + 1 < small.size();
        if (small[i] == "--screenshot")
        {
            refused.output = "RunPlovexInSmallFrame: a run whose pixels are judged keeps its size";
            return refused;
        }
        if (small[i] == "--size" && hasValue)
        {
            int width = 0, height = 0;
            if (std::sscanf(small[i + 1].c_str(), "%dx%d", &width, &height) != 2 ||
                width % kSmallFrameDivisor != 0 || height % kSmallFrameDivisor != 0)
            {
                refused.output = "RunPlovexInSmallFrame: " + small[i + 1] + " does not divide by " +
                                 std::to_string(kSmallFrameDivisor);
                return refused;
            }
            small[++i] = std::to_string(width / kSmallFrameDivisor) + "x" +
                         std::to_string(height / kSmallFrameDivisor);
        }
        else if (small[i] == "--input" && hasValue)
        {
            scaledInput =
                (std::filesystem::temp_directory_path() / ("plovex-small-input-" + std::to_string(getpid()) +
                                                           "-" + std::to_string(s_Copies++) + ".txt"))
                    .string();
            if (!WriteScaledInput(small[i + 1], scaledInput))
            {
                refused.output = "RunPlovexInSmallFrame: cannot write " + scaledInput;
                return refused;
            }
            small[++i] = scaledInput;
        }
    }
    const ProcessResult run = RunPlovex(bundle, frames, small, environment);
    if (!scaledInput.empty())
        std::filesystem::remove(scaledInput);
    return run;
}
