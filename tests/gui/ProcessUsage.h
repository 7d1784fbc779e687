#pragma once

// What the test process itself uses: resident memory and CPU time.

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

namespace ProcessUsage
{
// Resident set size in bytes, from /proc/self/statm.
inline long residentBytes()
{
    long pages = 0, resident = 0;

    if (auto* f = std::fopen ("/proc/self/statm", "r"))
    {
        if (std::fscanf (f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;

        std::fclose (f);
    }

    return resident * sysconf (_SC_PAGESIZE);
}

// User and system CPU time of all the process's threads so far, in seconds.
inline double cpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    const auto seconds = [] (const timeval& t) { return (double) t.tv_sec + (double) t.tv_usec * 1.0e-6; };
    return seconds (usage.ru_utime) + seconds (usage.ru_stime);
}

// How much the resident size grows over `measured` runs of cycle(), after
// `warmUp` runs that fill caches and pools. failedCycle is the index (warm-up
// runs first) of the first run that returned false, or -1.
struct CycleGrowth
{
    int failedCycle = -1;
    long bytes = 0;
};

inline CycleGrowth residentGrowthOver (int warmUp, int measured, const std::function<bool()>& cycle)
{
    CycleGrowth result;
    long before = 0;

    for (int i = 0; i < warmUp + measured; ++i)
    {
        if (i == warmUp)
            before = residentBytes();

        if (! cycle())
        {
            result.failedCycle = i;
            return result;
        }
    }

    result.bytes = residentBytes() - before;
    return result;
}
} // namespace ProcessUsage
