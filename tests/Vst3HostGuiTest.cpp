// The editor of the built Verdicto.vst3 in a real window, as a user meets it
// in a JUCE-based host: the host embeds the plug-in's view in its own window
// on the X server, resizes it, and the user clicks it. What the window shows
// is read back from the X server; clicks go through the X server (XTest).
// Needs a display (CTest runs it under Xvfb).
#include <juce_audio_processors/juce_audio_processors.h>

// The VST3 interfaces themselves, for a host that drives the plug-in's view directly.
#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>
#undef JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY

#include "GestureCount.h"
#include "gui/HostWindow.h"
#include "gui/ProcessUsage.h"
#include "gui/XDisplay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <iostream>
#include <memory>
#include <thread>

#include <poll.h>
#include <time.h>

namespace
{
juce::File bundle()
{
    const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable ("VERDICTO_VST3", {});
    return juce::File (fromEnvironment.isNotEmpty() ? fromEnvironment : juce::String (VERDICTO_VST3_BUNDLE));
}

// Where a point of the 750 x 500 design space lands in a window of this width.
juce::Point<int> inWindow (float designX, float designY, int windowWidth)
{
    const auto scale = (float) windowWidth / 750.0f;
    return { juce::roundToInt (designX * scale), juce::roundToInt (designY * scale) };
}

// The plug-in's audio callback driven as a host's audio thread drives it:
// one block per block's duration, a slowly swelling tone or silence in, and
// whatever the plug-in adds to its input watched.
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
    std::atomic<float> addedPeak { 0.0f }; // loudest sample added to the input since reset
    std::atomic<long> blocks { 0 };
    std::atomic<double> cpuSeconds { 0.0 }; // this thread's CPU time

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, blockSize), input (2, blockSize);
        juce::MidiBuffer midi;
        double phase = 0.0, swell = 0.0;
        auto next = std::chrono::steady_clock::now();

        while (running)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                // 220 Hz, its level swinging between -30 and -6 dB twice a second: the meters move.
                const auto level = signal ? std::pow (10.0, (-18.0 + 12.0 * std::sin (swell)) / 20.0) : 0.0;
                const auto s = (float) (level * std::sin (phase));
                phase += juce::MathConstants<double>::twoPi * 220.0 / sampleRate;
                swell += juce::MathConstants<double>::twoPi * 2.0 / sampleRate;
                input.setSample (0, i, s);
                input.setSample (1, i, s);
            }

            buffer.makeCopyOf (input, true);
            plugin.processBlock (buffer, midi);

            auto peak = addedPeak.load();
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    peak = std::max (peak, std::abs (buffer.getSample (ch, i) - input.getSample (ch, i)));

            addedPeak = peak;
            ++blocks;

            timespec t {};
            clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
            cpuSeconds = (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;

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

class Vst3HostGui : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (x.isOpen()) << "no X display: run under Xvfb";
        ASSERT_TRUE (bundle().isDirectory()) << bundle().getFullPathName();

        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, bundle().getFullPathName());
        ASSERT_EQ (types.size(), 1);

        juce::String error;
        plugin = format.createInstanceFromDescription (*types[0], 44100.0, 512, error);
        ASSERT_NE (plugin, nullptr) << error;
        plugin->prepareToPlay (44100.0, 512);

        background = XDisplay::Picture::loadPng (VERDICTO_SOURCE_DIR "/resources/background.png");
        ASSERT_FALSE (background.isEmpty());
    }

    void TearDown() override
    {
        closeWindow();
        audio.reset();

        if (plugin != nullptr)
            plugin->releaseResources();

        pump();
        plugin.reset();
    }

    static void pump (int milliseconds = 5) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

    static double threadCpuSeconds()
    {
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
    }

    // Runs the host's message loop until done() holds, looking every
    // pollMs. The CPU time that done() itself takes (screenshots) is the
    // test's, not the plug-in's, and is kept apart in testCpuSeconds.
    bool waitUntil (const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds (20), int pollMs = 5)
    {
        const auto measuredDone = [&]
        {
            const auto before = threadCpuSeconds();
            const auto result = done();
            testCpuSeconds += threadCpuSeconds() - before;
            return result;
        };

        return XDisplay::waitUntil (measuredDone, [pollMs] { pump (pollMs); }, timeout);
    }

    // The process's CPU use since start(), less the audio thread's and the
    // test's own: what the host's and the plug-in's message thread spent.
    struct CpuMeter
    {
        explicit CpuMeter (Vst3HostGui& t) : test (t) {}

        void start()
        {
            began = std::chrono::steady_clock::now();
            process = ProcessUsage::cpuSeconds();
            audio = test.audio->cpuSeconds;
            own = test.testCpuSeconds;
        }

        void report (const char* what) const
        {
            const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - began).count();
            const auto total = ProcessUsage::cpuSeconds() - process;
            const auto audioThread = test.audio->cpuSeconds - audio;
            const auto testOwn = test.testCpuSeconds - own;
            std::cout << "[ cpu      ] " << what << " at 1050 x 700 for " << seconds << " s: process "
                      << 100.0 * total / seconds << " % of one core; audio thread " << 100.0 * audioThread / seconds
                      << " %, test's screenshots " << 100.0 * testOwn / seconds << " %, editor and host window "
                      << 100.0 * (total - audioThread - testOwn) / seconds << " %" << std::endl;
        }

        Vst3HostGui& test;
        std::chrono::steady_clock::time_point began;
        double process = 0.0, audio = 0.0, own = 0.0;
    };

    void openWindow()
    {
        window = std::make_unique<HostWindow> (plugin->createEditorIfNeeded());
    }

    void closeWindow()
    {
        HostWindow::close (window);
        pump();
    }

    // The plug-in's own X window, inside the host's, once it is shown.
    XDisplay::Window pluginWindow() const
    {
        const auto host = window != nullptr ? window->nativeWindow() : 0;

        if (host == 0 || ! x.isViewable (host))
            return 0;

        const auto inner = x.innermostChild (host);
        return inner != host ? inner : 0;
    }

    // Waits until the plug-in's window has this size and shows the
    // background at that size; returns the screenshot.
    XDisplay::Picture waitForWindowDrawnAt (int width, int height)
    {
        XDisplay::Picture shot;
        const auto drawn = waitUntil ([&]
        {
            const auto w = pluginWindow();

            if (w == 0 || x.sizeOf (w) != std::make_pair (width, height))
                return false;

            shot = x.grab (w);
            return XDisplay::meanCellDifference (shot, background, 0, 0, 750, 150) < 12.0;
        }, std::chrono::seconds (20), 50);

        EXPECT_TRUE (drawn) << "no window of " << width << " x " << height << " showing the background";
        return shot;
    }

    void clickAt (float designX, float designY)
    {
        const auto w = pluginWindow();
        ASSERT_NE (w, 0u);
        const auto p = inWindow (designX, designY, x.sizeOf (w).first);
        x.click (w, p.x, p.y);
    }

    void save (const XDisplay::Picture& shot, const char* name) const
    {
        const auto folder = juce::SystemStats::getEnvironmentVariable ("VERDICTO_SCREENSHOTS", {});

        if (folder.isNotEmpty())
        {
            EXPECT_TRUE (shot.savePng (juce::File (folder).getChildFile (name).getFullPathName().toStdString())) << name;
        }
    }

    XDisplay::Connection x;
    juce::VST3PluginFormat format;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<AudioThread> audio;
    std::unique_ptr<HostWindow> window;
    XDisplay::Picture background;
    double testCpuSeconds = 0.0;
};

// Pixels of the report's colours inside a design rectangle of a screenshot.
int countColour (const XDisplay::Picture& shot, juce::Rectangle<float> design, uint32_t colour)
{
    const auto scale = shot.width / 750.0f;
    const auto area = (design * scale).toNearestInt();
    int count = 0;

    for (auto y = area.getY(); y < area.getBottom(); ++y)
    {
        for (auto px = area.getX(); px < area.getRight(); ++px)
        {
            const auto p = shot.at (px, y);
            const auto near = [] (uint32_t a, uint32_t b) { return std::abs ((int) (a & 0xff) - (int) (b & 0xff)) < 40; };

            if (near (p >> 16, colour >> 16) && near (p >> 8, colour >> 8) && near (p, colour))
                ++count;
        }
    }

    return count;
}

constexpr uint32_t reportGold = 0xddaa44, reportGreen = 0x88cc66;

juce::Rectangle<float> reportRow (int index) { return { 68.0f, 200.0f + 18.0f * (float) index, 290.0f, 18.0f }; }
} // namespace

TEST_F (Vst3HostGui, OpensResizesAndKeepsTheAspectRatio)
{
    openWindow();
    waitForWindowDrawnAt (1050, 700);
    EXPECT_EQ (window->getEditor().getWidth(), 1050);
    EXPECT_EQ (window->getEditor().getHeight(), 700);

    for (const auto& [width, height] : { std::pair { 1500, 1000 }, std::pair { 375, 250 }, std::pair { 1050, 700 } })
    {
        window->getEditor().setSize (width, height);
        waitForWindowDrawnAt (width, height);
        EXPECT_EQ (window->getEditor().getWidth(), width);
        EXPECT_EQ (window->getEditor().getHeight(), height);
    }

    // A size off the 3:2 ratio: the plug-in answers with one on it, and the
    // host's view and the plug-in's window take that answer.
    for (const auto& [width, height] : { std::pair { 1200, 700 }, std::pair { 900, 900 }, std::pair { 3000, 100 } })
    {
        window->getEditor().setSize (width, height);
        const auto& e = window->getEditor();
        EXPECT_NEAR ((double) e.getWidth() / e.getHeight(), 1.5, 0.01) << width << " x " << height << " gave " << e.getWidth() << " x " << e.getHeight();
        EXPECT_GE (e.getWidth(), 375);
        EXPECT_LE (e.getWidth(), 1500);
        waitForWindowDrawnAt (e.getWidth(), e.getHeight());
    }
}

// The host's scale reaches the plug-in's view as its content scale. The
// editor draws at half to four times its size, and no further whatever the
// host sends: the plug-in's window, and the host's view of it, follow.
TEST_F (Vst3HostGui, DrawsAtTheHostsScaleOnlyWithinTheScalesItCan)
{
    openWindow();
    waitForWindowDrawnAt (1050, 700);

    const struct { float sent, drawn; } cases[] = { { 2.0f, 2.0f }, { 1.0e6f, 4.0f }, { 1.0e-6f, 0.5f }, { 0.75f, 0.75f } };

    for (const auto& [sent, drawn] : cases)
    {
        window->getEditor().setScaleFactor (sent);
        const auto width = juce::roundToInt (1050.0f * drawn), height = juce::roundToInt (700.0f * drawn);
        EXPECT_NEAR (window->getEditor().getWidth(), width, 1) << sent;
        EXPECT_NEAR (window->getEditor().getHeight(), height, 1) << sent;

        const auto shown = waitUntil ([&]
        {
            const auto w = pluginWindow();
            return w != 0 && std::abs (x.sizeOf (w).first - width) <= 1 && std::abs (x.sizeOf (w).second - height) <= 1;
        });
        EXPECT_TRUE (shown) << "no window of " << width << " x " << height << " for the scale " << sent;
    }
}

TEST_F (Vst3HostGui, AClickOnTheFirstPadIsHeardInTheNextBlocks)
{
    audio = std::make_unique<AudioThread> (*plugin, 44100.0, 512);
    openWindow();
    waitForWindowDrawnAt (1050, 700);

    // Silence in, and nothing added while nobody clicks.
    const auto before = audio->blocks.load();
    ASSERT_TRUE (waitUntil ([&] { return audio->blocks > before + 10; }));
    EXPECT_EQ (audio->addedPeak.load(), 0.0f);

    // The centre of the pad showing "1".
    clickAt (110.14f, 234.68f);
    EXPECT_TRUE (waitUntil ([&] { return audio->addedPeak > 0.01f; }, std::chrono::seconds (10)))
        << "no pad sound after the click";
}

// Hosts close the window while the user holds the knob: the host hears the
// end of the gesture it heard begin (the component handler's endEdit after
// its beginEdit), once, whether or not the button is let go later.
TEST_F (Vst3HostGui, ClosingTheWindowWhileTheKnobIsHeldEndsItsGesture)
{
    auto* level = parameterNamed (*plugin, "Level");
    ASSERT_NE (level, nullptr);
    const auto before = level->getValue();
    GestureCount gestures (*plugin, *level);

    openWindow();
    waitForWindowDrawnAt (1050, 700);
    const auto w = pluginWindow();
    ASSERT_NE (w, 0u);
    const auto knob = inWindow (103.41f, 469.82f, x.sizeOf (w).first); // its centre

    // Held, and dragged down: the knob turns the level down.
    x.press (w, knob.x, knob.y);
    EXPECT_TRUE (waitUntil ([&] { return gestures.begins > 0; })) << "no gesture began";
    x.moveTo (w, knob.x, knob.y + 40);
    EXPECT_TRUE (waitUntil ([&] { return level->getValue() < before; })) << "the knob did not turn";

    closeWindow();
    EXPECT_TRUE (waitUntil ([&] { return gestures.ends > 0; }, std::chrono::seconds (5))) << "the gesture never ended";
    x.release();
    pump (100);

    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
}

TEST_F (Vst3HostGui, GoesThroughEveryStateOfTheAnalysis)
{
    audio = std::make_unique<AudioThread> (*plugin, 44100.0, 512);
    openWindow();
    const auto idle = waitForWindowDrawnAt (1050, 700);
    save (idle, "window-idle.png");

    const auto analyse = std::pair { 417.0f + 66.0f, 423.98f + 21.75f };
    const auto bubble = juce::Rectangle<float> (392.0f, 354.8f, 180.0f, 56.5f);
    const auto bubbleOf = [&] (const XDisplay::Picture& shot)
    {
        const auto a = (bubble * (shot.width / 750.0f)).toNearestInt();
        return shot.meanColour (a.getX(), a.getY(), a.getWidth(), a.getHeight());
    };
    const auto idleBubble = bubbleOf (idle);
    const auto grab = [&] { return x.grab (pluginWindow()); };
    using namespace std::chrono_literals;
    const auto veiled = [&] (const XDisplay::Picture& shot)
    {
        const auto top = shot.meanColour (0, 0, shot.width, shot.height / 4);
        return top[0] + top[1] + top[2] < 3 * 40.0;
    };

    // Silence: the no-signal message, no veil.
    clickAt (analyse.first, analyse.second);
    XDisplay::Picture shot;
    ASSERT_TRUE (waitUntil ([&]
    {
        shot = grab();
        const auto now = bubbleOf (shot);
        return std::abs (now[0] - idleBubble[0]) + std::abs (now[1] - idleBubble[1]) + std::abs (now[2] - idleBubble[2]) > 3.0;
    }, 20s, 50)) << "the bubble did not change";
    EXPECT_FALSE (veiled (shot));
    save (shot, "window-no-signal.png");

    // A signal: the analysis runs under its veil, a report row a second.
    audio->signal = true;
    const auto before = audio->blocks.load();
    ASSERT_TRUE (waitUntil ([&] { return audio->blocks > before + 10; }));
    audio->addedPeak = 0.0f;

    CpuMeter cpu (*this);
    clickAt (analyse.first, analyse.second);
    ASSERT_TRUE (waitUntil ([&] { return veiled (grab()); }, 20s, 50)) << "no report over the window";
    cpu.start();

    ASSERT_TRUE (waitUntil ([&] { shot = grab(); return countColour (shot, reportRow (3), reportGreen) > 20; }, 20s, 50))
        << "the fourth report row never appeared";
    EXPECT_GT (countColour (shot, reportRow (0), reportGold), 20) << "the first row is gold";
    save (shot, "window-analysing.png");

    // The verdict: "OK" in gold at the bottom centre, and the bell.
    const auto ok = juce::Rectangle<float> (325.0f, 460.0f, 100.0f, 30.0f);
    ASSERT_TRUE (waitUntil ([&] { shot = grab(); return countColour (shot, ok, reportGold) > 20; }, 30s, 50))
        << "no verdict";
    cpu.report ("analysing");

    EXPECT_GT (countColour (shot, reportRow (7), reportGreen), 20) << "eight report rows";
    EXPECT_GT (countColour (shot, { 68.0f, 348.0f, 290.0f, 18.0f }, reportGold), 20) << "the result row";
    EXPECT_TRUE (waitUntil ([&] { return audio->addedPeak > 0.001f; }, std::chrono::seconds (5))) << "no bell";
    save (shot, "window-verdict.png");

    // Clicks beside "OK" do nothing; "OK" ends the verdict.
    clickAt (analyse.first, analyse.second);
    clickAt (110.14f, 234.68f);
    for (int i = 0; i < 20; ++i)
        pump();
    EXPECT_TRUE (veiled (grab()));

    clickAt (375.0f, 475.0f);
    ASSERT_TRUE (waitUntil ([&] { shot = grab(); return ! veiled (shot); }, 20s, 50)) << "the report stayed";
    const auto after = bubbleOf (shot);
    EXPECT_GT (std::abs (after[0] - idleBubble[0]) + std::abs (after[1] - idleBubble[1]) + std::abs (after[2] - idleBubble[2]), 3.0)
        << "the bubble keeps the verdict";
    save (shot, "window-idle-after-verdict.png");
}

TEST_F (Vst3HostGui, MeasuresTheEditorsCpuUseWhileTheMetersMove)
{
    // Not a timed test: it prints the figures and checks only that the window was live.
    audio = std::make_unique<AudioThread> (*plugin, 44100.0, 512);
    audio->signal = true;
    openWindow();
    const auto first = waitForWindowDrawnAt (1050, 700);

    const auto needle = (juce::Rectangle<float> (412.9f, 214.58f, 136.0f, 136.0f) * 1.4f).toNearestInt();
    const auto needleOf = [&] (const XDisplay::Picture& shot)
    {
        return shot.meanColour (needle.getX(), needle.getY(), needle.getWidth(), needle.getHeight());
    };
    int needleChanges = 0;
    auto lastNeedle = needleOf (first);

    CpuMeter cpu (*this);
    cpu.start();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (10);

    // A look at the needle every 0.7 s, out of step with the tone's 2 Hz
    // swell: looks a whole number of swells apart find the needle where it
    // was, and on a loaded machine the looks drift into that step. The
    // message loop runs in between.
    while (std::chrono::steady_clock::now() < end)
    {
        pump (700);

        const auto before = threadCpuSeconds();
        const auto now = needleOf (x.grab (pluginWindow()));
        needleChanges += (now != lastNeedle) ? 1 : 0;
        lastNeedle = now;
        testCpuSeconds += threadCpuSeconds() - before;
    }

    cpu.report ("signal playing");
    EXPECT_GT (needleChanges, 3) << "the needle meter did not move";
}

TEST_F (Vst3HostGui, OpensAndCloses200TimesWithoutGrowing)
{
    const auto cycle = [this]
    {
        openWindow();
        const auto shown = waitUntil ([&] { return pluginWindow() != 0; });
        closeWindow();
        return shown;
    };

    const auto run = ProcessUsage::residentGrowthOver (20, 200, cycle);
    ASSERT_EQ (run.failedCycle, -1) << "cycle " << run.failedCycle << " of 20 warm-up and 200 measured";
    const auto growth = run.bytes;
    std::cout << "[ memory   ] 200 editors opened and closed: resident size grew by " << growth / 1024 << " KiB" << std::endl;
    // An editor decodes megabytes of images; even 25 KiB kept per window would show.
    EXPECT_LT (growth, 4L << 20);
}

//==============================================================================
// A host that talks to the plug-in's view through the VST3 interfaces alone,
// as a DAW without JUCE does: its own plain X window, its own frame and run
// loop. Such a host may resize its view to any size it likes and only then
// tell the view through onSize, without asking checkSizeConstraint first.
namespace
{
using namespace Steinberg;

class BareFrame final : public IPlugFrame,
                        public Linux::IRunLoop
{
public:
    BareFrame (const XDisplay::Connection& c, XDisplay::Window w) : x (c), window (w) {}

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (iid, IPlugFrame::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
            *obj = static_cast<IPlugFrame*> (this);
        else if (FUnknownPrivate::iidEqual (iid, Linux::IRunLoop::iid))
            *obj = static_cast<Linux::IRunLoop*> (this);
        else
            *obj = nullptr;

        return *obj != nullptr ? kResultOk : kNoInterface;
    }

    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    // What a DAW does when the view asks for a size: its window takes it,
    // then the view is told.
    tresult PLUGIN_API resizeView (IPlugView* view, ViewRect* size) override
    {
        if (view == nullptr || size == nullptr)
            return kInvalidArgument;

        requests.emplace_back (size->getWidth(), size->getHeight());
        x.resizeWindow (window, size->getWidth(), size->getHeight());
        ViewRect answer (0, 0, size->getWidth(), size->getHeight());
        return view->onSize (&answer);
    }

    tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        handlers.emplace_back (handler, fd);
        return kResultTrue;
    }

    tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override
    {
        handlers.erase (std::remove_if (handlers.begin(), handlers.end(), [handler] (auto& h) { return h.first == handler; }),
                        handlers.end());
        return kResultTrue;
    }

    tresult PLUGIN_API registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval ms) override
    {
        timers.push_back ({ handler, ms, std::chrono::steady_clock::now() });
        return kResultTrue;
    }

    tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler* handler) override
    {
        timers.erase (std::remove_if (timers.begin(), timers.end(), [handler] (auto& t) { return t.handler == handler; }),
                      timers.end());
        return kResultTrue;
    }

    // One turn of the host's main loop: readable descriptors and due timers.
    void pump (int milliseconds)
    {
        const auto polledHandlers = handlers;
        std::vector<pollfd> polled;

        for (const auto& h : polledHandlers)
            polled.push_back ({ h.second, POLLIN, 0 });

        ::poll (polled.data(), polled.size(), milliseconds);

        for (size_t i = 0; i < polled.size(); ++i)
            if (polled[i].revents != 0)
                polledHandlers[i].first->onFDIsSet (polled[i].fd);

        const auto now = std::chrono::steady_clock::now();
        for (auto t : std::vector<Timer> (timers))
            if (now - t.last >= std::chrono::milliseconds (t.interval))
                t.handler->onTimer();

        for (auto& t : timers)
            if (now - t.last >= std::chrono::milliseconds (t.interval))
                t.last = now;
    }

    std::vector<std::pair<int, int>> requests;

private:
    struct Timer
    {
        Linux::ITimerHandler* handler;
        Linux::TimerInterval interval;
        std::chrono::steady_clock::time_point last;
    };

    const XDisplay::Connection& x;
    XDisplay::Window window;
    std::vector<std::pair<Linux::IEventHandler*, int>> handlers;
    std::vector<Timer> timers;
};

// The bundle's component and controller, made and joined as a host does.
class BareInstance
{
public:
    BareInstance()
    {
        if (! module.open (bundle().getChildFile ("Contents/x86_64-linux/Verdicto.so").getFullPathName()))
            return;

        if (auto* entry = reinterpret_cast<bool (*) (void*)> (module.getFunction ("ModuleEntry")))
            entry (module.getNativeHandle());

        auto* getFactory = reinterpret_cast<IPluginFactory* (*)()> (module.getFunction ("GetPluginFactory"));
        factory = getFactory != nullptr ? getFactory() : nullptr;

        if (factory == nullptr)
            return;

        for (int32 i = 0; i < factory->countClasses(); ++i)
        {
            PClassInfo info;
            factory->getClassInfo (i, &info);

            if (std::strcmp (info.category, kVstAudioEffectClass) == 0)
                factory->createInstance (info.cid, Vst::IComponent::iid, reinterpret_cast<void**> (&component));
            else if (std::strcmp (info.category, kVstComponentControllerClass) == 0)
                factory->createInstance (info.cid, Vst::IEditController::iid, reinterpret_cast<void**> (&controller));
        }

        if (component == nullptr || controller == nullptr)
            return;

        component->initialize (nullptr);
        controller->initialize (nullptr);
        component->queryInterface (Vst::IConnectionPoint::iid, reinterpret_cast<void**> (&componentPoint));
        controller->queryInterface (Vst::IConnectionPoint::iid, reinterpret_cast<void**> (&controllerPoint));

        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            controllerPoint->connect (componentPoint);
            componentPoint->connect (controllerPoint);
        }
    }

    ~BareInstance()
    {
        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->disconnect (controllerPoint);
            controllerPoint->disconnect (componentPoint);
        }

        for (FUnknown* p : { (FUnknown*) componentPoint, (FUnknown*) controllerPoint })
            if (p != nullptr)
                p->release();

        if (controller != nullptr)
        {
            controller->terminate();
            controller->release();
        }

        if (component != nullptr)
        {
            component->terminate();
            component->release();
        }

        if (factory != nullptr)
            factory->release();

        if (auto* exit = reinterpret_cast<bool (*)()> (module.getFunction ("ModuleExit")))
            exit();
    }

    Vst::IEditController* getController() const noexcept { return controller; }

private:
    juce::DynamicLibrary module;
    IPluginFactory* factory = nullptr;
    Vst::IComponent* component = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
};
} // namespace

// What Ardour does when its plug-in window is dragged to 1200 x 934: the view
// gets 1200 x 900 through onSize. The plug-in asks for the nearest size on
// its ratio, and once the host has taken it the window shows the picture to
// its last row, with nothing below it and the editor (its corner resizer
// with it) filling the host's window.
TEST (Vst3HostView, AViewForcedOffItsRatioAsksBackOntoIt)
{
    XDisplay::Connection x;
    ASSERT_TRUE (x.isOpen()) << "no X display: run under Xvfb";
    const auto background = XDisplay::Picture::loadPng (VERDICTO_SOURCE_DIR "/resources/background.png");
    ASSERT_FALSE (background.isEmpty());

    BareInstance instance;
    ASSERT_NE (instance.getController(), nullptr);

    auto* view = instance.getController()->createView (Vst::ViewType::kEditor);
    ASSERT_NE (view, nullptr);
    ASSERT_EQ (view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID), kResultTrue);
    ASSERT_EQ (view->canResize(), kResultTrue);

    const auto hostWindow = x.createWindow (1050, 700);
    BareFrame frame (x, hostWindow);
    view->setFrame (&frame);
    ASSERT_EQ (view->attached (reinterpret_cast<void*> (hostWindow), kPlatformTypeX11EmbedWindowID), kResultTrue);

    const auto pluginWindow = [&]
    {
        const auto inner = x.innermostChild (hostWindow);
        return inner != hostWindow ? inner : 0;
    };

    const auto shows = [&] (int width, int height, XDisplay::Picture& shot)
    {
        return XDisplay::waitUntil ([&]
        {
            const auto w = pluginWindow();

            if (w == 0 || x.sizeOf (w) != std::make_pair (width, height) || x.sizeOf (hostWindow) != std::make_pair (width, height))
                return false;

            shot = x.grab (hostWindow);
            return XDisplay::meanCellDifference (shot, background, 0, 0, 750, 150) < 12.0;
        }, [&] { frame.pump (10); });
    };

    XDisplay::Picture shot;
    ASSERT_TRUE (shows (1050, 700, shot));

    x.resizeWindow (hostWindow, 1200, 900);
    ViewRect forced (0, 0, 1200, 900);
    EXPECT_EQ (view->onSize (&forced), kResultTrue);

    const auto answered = shows (1200, 800, shot);
    EXPECT_TRUE (answered) << "the window is " << x.sizeOf (hostWindow).first << " x " << x.sizeOf (hostWindow).second;
    ASSERT_FALSE (frame.requests.empty()) << "the view never asked for a size on its ratio";
    EXPECT_EQ (frame.requests.back(), std::make_pair (1200, 800));

    // The window's last rows show the picture's (its bottom-right corner,
    // where the resizer sits), not a band of black.
    if (answered)
    {
        EXPECT_LT (XDisplay::meanCellDifference (shot, background, 600, 450, 150, 50), 12.0);
    }

    view->removed();
    view->setFrame (nullptr);
    view->release();
    x.destroyWindow (hostWindow);
}
