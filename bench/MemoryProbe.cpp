// Resident memory that plug-in instances add to a host's process.
//
//   verdicto_memory_probe                      both rates, 8 instances and 8 further
//   verdicto_memory_probe RATE COUNT FURTHER   one measurement, in this process
//
// Without arguments every measurement runs in a process of its own, so each
// starts from the same footing; memory is counted from the top of main().
#include "processor/VerdictoAudioProcessor.h"

#include <juce_events/juce_events.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <vector>

namespace
{
double residentMiB()
{
    std::ifstream statm ("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return (double) resident * (double) sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0);
}

void addPrepared (std::vector<std::unique_ptr<VerdictoAudioProcessor>>& instances, int count, double rate)
{
    for (int i = 0; i < count; ++i)
    {
        auto processor = std::make_unique<VerdictoAudioProcessor>();
        processor->setPlayConfigDetails (2, 2, rate, 512);
        processor->prepareToPlay (rate, 512);
        instances.push_back (std::move (processor));
    }
}

int measure (double rate, int count, int further, double atStart)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto afterJuce = residentMiB();

    std::vector<std::unique_ptr<VerdictoAudioProcessor>> instances;
    addPrepared (instances, count, rate);
    const auto withCount = residentMiB();

    addPrepared (instances, further, rate);
    const auto withFurther = residentMiB();

    std::printf ("%8.0f Hz: %d instances %7.2f MiB above start (JUCE itself %5.2f); each further instance %6.3f MiB\n",
                 rate, count, withCount - atStart, afterJuce - atStart,
                 further > 0 ? (withFurther - withCount) / further : 0.0);
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const auto atStart = residentMiB();

    if (argc == 4)
        return measure (std::atof (argv[1]), std::atoi (argv[2]), std::atoi (argv[3]), atStart);

    if (argc != 1)
    {
        std::fprintf (stderr, "usage: %s [RATE COUNT FURTHER]\n", argv[0]);
        return 2;
    }

    for (const auto* rate : { "48000", "44100" })
    {
        const auto command = std::string ("'") + argv[0] + "' " + rate + " 8 8";

        if (std::system (command.c_str()) != 0)
            return 1;
    }

    return 0;
}
