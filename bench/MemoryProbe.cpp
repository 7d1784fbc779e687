// Resident memory that plug-in instances add to a host's process.
//
//   verdicto_memory_probe                      both rates, 8 instances and 8 further
//   verdicto_memory_probe RATE COUNT FURTHER   one measurement, in this process
//   verdicto_memory_probe editors [COUNT FURTHER [unshared]]
//       editors at 1050 x 700 on one instance (8 and 8 further by default):
//       what they add, what closing them all leaves (before and after asking
//       the allocator to give its free memory back), and how long the first
//       and a second editor take to construct. With "unshared" each editor
//       decodes its own images, for comparison.
//
// Without arguments every measurement runs in a process of its own, so each
// starts from the same footing; memory is counted from the top of main().
#include "BinaryData.h"
#include "editor/VerdictoAudioProcessorEditor.h"
#include "processor/VerdictoAudioProcessor.h"

#include <juce_events/juce_events.h>

#include <malloc.h>
#include <unistd.h>

#include <chrono>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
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
// Opens an editor and paints it once, as its window's first frame would, so
// that it holds what a shown editor holds.
bool unshared = false;

std::unique_ptr<VerdictoAudioProcessorEditor> openEditor (VerdictoAudioProcessor& processor, double& milliseconds)
{
    const auto began = std::chrono::steady_clock::now();
    auto editor = unshared ? std::make_unique<VerdictoAudioProcessorEditor> (processor, BinaryData::getNamedResource)
                           : std::make_unique<VerdictoAudioProcessorEditor> (processor);
    milliseconds = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - began).count();

    editor->setVisible (true);
    juce::Image frame (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (frame);
    editor->paintEntireComponent (g, true);
    return editor;
}

int measureEditors (int count, int further, double atStart)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    VerdictoAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);

    // One editor opened and closed first: JUCE's and the system's one-off
    // set-up (fonts, glyph caches) is not the editors' own.
    double firstMs = 0.0, secondMs = 0.0, ms = 0.0;
    openEditor (processor, firstMs).reset();
    const auto before = residentMiB();

    std::vector<std::unique_ptr<VerdictoAudioProcessorEditor>> editors;

    for (int i = 0; i < count; ++i)
    {
        editors.push_back (openEditor (processor, ms));

        if (i == 1)
            secondMs = ms;
    }

    const auto withCount = residentMiB();

    for (int i = 0; i < further; ++i)
        editors.push_back (openEditor (processor, ms));

    const auto withFurther = residentMiB();
    editors.clear();
    const auto closed = residentMiB();
    malloc_trim (0);
    const auto trimmed = residentMiB();

    std::printf ("editors at 1050 x 700 (process at %.2f MiB before them, %.2f MiB at start):\n"
                 "  %d editors add %7.2f MiB; each further editor %6.2f MiB\n"
                 "  all closed: %7.2f MiB above before; after malloc_trim %7.2f MiB\n"
                 "  construction: first editor of the process %.1f ms, a second while the first is open %.1f ms\n",
                 before, atStart, count, withCount - before, further > 0 ? (withFurther - withCount) / further : 0.0,
                 closed - before, trimmed - before, firstMs, secondMs);
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const auto atStart = residentMiB();

    if (argc >= 2 && std::string (argv[1]) == "editors")
    {
        unshared = argc >= 5 && std::string (argv[4]) == "unshared";
        return measureEditors (argc >= 3 ? std::atoi (argv[2]) : 8, argc >= 4 ? std::atoi (argv[3]) : 8, atStart);
    }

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
