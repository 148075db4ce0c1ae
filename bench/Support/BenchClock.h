// bench/Support/BenchClock.h
// The clocks the benchmarks time with, in seconds: the calling thread's CPU time (what a frame's own
// work costs on a loaded machine) and the monotonic wall clock.
#pragma once
#include <ctime>

inline double ThreadSeconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

inline double WallSeconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}
