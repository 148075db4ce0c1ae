// The player's memory over a long headless run: plovex, the real executable on the game's data, idles on
// the main menu at 960x640 for 1,000 and then 6,000 frames of fixed length (--fixed-dt), each run a
// process of its own in a fresh data home. Headless frames must reach the driver as a window's do:
// a frame the driver never takes keeps its commands queued, and the player grew without bound (1.6 GB
// at 6,000 frames).
//
// BM_MainMenuSoak, one iteration; counters:
//   peak_rss_mb       the 6,000-frame run's peak resident size (the kernel's maximum RSS), in MB
//   peak_rss_mb_1000  the same for 1,000 frames
//   growth_mb         their difference: what the 5,000 frames between them added
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// The peak resident size of one plovex run of `frames` frames in MB, or a negative value when the run
// did not end normally.
double PeakResidentMegabytes(int frames)
{
    char home[] = "/tmp/quelt-soak-XXXXXX";
    if (mkdtemp(home) == nullptr)
        return -1;
    const std::string frameCount = std::to_string(frames);
    const pid_t child = fork();
    if (child == 0)
    {
        setenv("XDG_DATA_HOME", home, 1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execl(QUELT_PLOVEX, "plovex", "--headless", "--fixed-dt", "--size", "960x640", "--frames",
              frameCount.c_str(), "--bundle", QUELT_SOAK_BUNDLE, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    const bool waited = child > 0 && wait4(child, &status, 0, &usage) == child;
    std::filesystem::remove_all(home);
    if (!waited || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // ru_maxrss is in KiB
}

void BM_MainMenuSoak(benchmark::State& state)
{
    double shortRun = 0, longRun = 0;
    for (auto _ : state)
    {
        shortRun = PeakResidentMegabytes(1000);
        longRun = PeakResidentMegabytes(6000);
    }
    if (shortRun < 0 || longRun < 0)
    {
        state.SkipWithError("plovex did not end normally");
        return;
    }
    state.counters["peak_rss_mb"] = longRun;
    state.counters["peak_rss_mb_1000"] = shortRun;
    state.counters["growth_mb"] = longRun - shortRun;
}
BENCHMARK(BM_MainMenuSoak)->Iterations(1)->Unit(benchmark::kSecond);
} // namespace
