// The CPU that a VST3 plug-in's editor costs a host, measured from outside:
// the bundle is loaded as a JUCE host loads it, an audio thread of our own
// plays one block per block's duration, and the plug-in's view is embedded
// in a host window on the X server. For each state the process's CPU time,
// less the audio thread's, is sampled over a span of wall time.
//
//   verdicto_editor_cpu BUNDLE WIDTH SECONDS [verdicto]
//
// Prints one line per state: "state <name> <percent of one core>". With
// "verdicto" it also presses the analyse button (through the X server, as a
// user would) and measures the analysis and the verdict. Run by scripts/editor-cpu.
#include <juce_audio_processors/juce_audio_processors.h>

#include "gui/HostWindow.h"
#include "gui/ProcessUsage.h"
#include "gui/XDisplay.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <thread>

#include <pthread.h>
#include <time.h>

namespace
{
// A host's audio thread: a steady sine at -12 dBFS, or silence.
class AudioThread
{
public:
    AudioThread (juce::AudioPluginInstance& p, double rate, int size)
        : plugin (p), sampleRate (rate), blockSize (size), thread ([this] { run(); })
    {
    }

    ~AudioThread()
    {
        running = false;
        thread.join();
    }

    std::atomic<bool> signal { false };

    // All the CPU time the thread has taken, its sleeps' system calls too.
    double cpuSeconds()
    {
        clockid_t clock {};
        timespec t {};

        if (pthread_getcpuclockid (thread.native_handle(), &clock) != 0 || clock_gettime (clock, &t) != 0)
            return 0.0;

        return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
    }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (juce::jmax (2, plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), blockSize);
        juce::MidiBuffer midi;
        double phase = 0.0;
        const auto level = std::pow (10.0, -12.0 / 20.0);
        auto next = std::chrono::steady_clock::now();

        while (running)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const auto s = signal ? (float) (level * std::sin (phase)) : 0.0f;
                phase = std::fmod (phase + juce::MathConstants<double>::twoPi * 440.0 / sampleRate, juce::MathConstants<double>::twoPi);

                for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                    buffer.setSample (ch, i, s);
            }

            midi.clear();
            plugin.processBlock (buffer, midi);

            next += std::chrono::microseconds ((long) (1.0e6 * blockSize / sampleRate));
            std::this_thread::sleep_until (next);
        }
    }

    juce::AudioPluginInstance& plugin;
    double sampleRate;
    int blockSize;
    std::atomic<bool> running { true };
    std::thread thread;
};

} // namespace

// JUCE's own Linux message loop dispatches through this.
namespace juce::detail
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
// Runs the message loop the way a host's event loop does: asleep until the
// next event. JUCE's runDispatchLoopUntil instead looks for one every
// millisecond, and those wake-ups alone cost about as much as the editors
// measured, and vary from run to run. The host's own timer (a DAW refreshes
// its window too) ends the wait in time.
void pump (int milliseconds)
{
    struct HostRefresh final : juce::Timer
    {
        void timerCallback() override {}
    } hostRefresh;

    hostRefresh.startTimerHz (20);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);

    while (std::chrono::steady_clock::now() < end)
        juce::detail::dispatchNextMessageOnSystemQueue (false);
}

// Runs the message loop for the given time and returns the process's CPU
// use over it, less the audio thread's, in percent of one core.
double measure (AudioThread& audio, double seconds)
{
    const auto began = std::chrono::steady_clock::now();
    const auto process = ProcessUsage::cpuSeconds();
    const auto audioBefore = audio.cpuSeconds();
    pump ((int) std::lround (seconds * 1000.0));

    const auto wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - began).count();
    return 100.0 * ((ProcessUsage::cpuSeconds() - process) - (audio.cpuSeconds() - audioBefore)) / wall;
}

void print (const char* state, double percent)
{
    std::printf ("state %s %.2f\n", state, percent);
    std::fflush (stdout);
}

int run (const juce::String& bundlePath, int width, double seconds, bool isVerdicto)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundlePath);

    if (types.isEmpty())
    {
        std::fprintf (stderr, "no plug-in in %s\n", bundlePath.toRawUTF8());
        return 1;
    }

    juce::String error;
    auto plugin = format.createInstanceFromDescription (*types[0], 48000.0, 512, error);

    if (plugin == nullptr)
    {
        std::fprintf (stderr, "%s\n", error.toRawUTF8());
        return 1;
    }

    plugin->enableAllBuses();
    plugin->prepareToPlay (48000.0, 512);
    auto audioThread = std::make_unique<AudioThread> (*plugin, 48000.0, 512);
    auto& audio = *audioThread;
    XDisplay::Connection x;

    pump (500);
    print ("closed", measure (audio, seconds));

    auto window = std::make_unique<HostWindow> (plugin->createEditorIfNeeded());
    auto& editor = window->getEditor();

    // Same aspect as the plug-in asks for, at the width wanted.
    const auto height = (int) std::lround (width * (double) editor.getHeight() / (double) editor.getWidth());
    editor.setSize (width, height);
    pump (1500);
    std::fprintf (stderr, "editor %d x %d\n", editor.getWidth(), editor.getHeight());

    print ("open-no-signal", measure (audio, seconds));

    audio.signal = true;
    pump (1000);   // the meters settle on the steady tone
    print ("open-sine", measure (audio, seconds));

    if (isVerdicto)
    {
        // The analyse button's centre, in the 750-wide design space.
        const auto host = window->nativeWindow();
        const auto inner = x.innermostChild (host);
        const auto scale = (float) x.sizeOf (inner).first / 750.0f;
        x.click (inner, juce::roundToInt (483.0f * scale), juce::roundToInt (445.7f * scale));
        pump (100);

        // The analysis lasts about 9.9 s from the click.
        print ("analysing", measure (audio, juce::jmin (seconds, 9.0)));
        pump (1500);
        print ("verdict", measure (audio, seconds));
    }

    HostWindow::close (window);
    pump (200);
    audioThread.reset();
    plugin->releaseResources();
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 4)
    {
        std::fprintf (stderr, "usage: %s BUNDLE WIDTH SECONDS [verdicto]\n", argv[0]);
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    return run (argv[1], std::atoi (argv[2]), std::atof (argv[3]), argc > 4 && juce::String (argv[4]) == "verdicto");
}
