#pragma once

// What the test process itself uses: resident memory and CPU time.

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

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
} // namespace ProcessUsage
