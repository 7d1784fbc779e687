// The editor as a CLAP host on X11 embeds it: the host opens its own window,
// asks for the editor, gives it that window as parent, shows it, resizes it
// and closes it, running its main-thread loop in between. Needs a display
// (CTest runs it under Xvfb).

#include "ClapHostTestSupport.h"
#include "ClapModule.h"
#include "gui/ProcessUsage.h"
#include "gui/XDisplay.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <limits>
#include <string>

using namespace ClapHostTestSupport;
using namespace std::chrono_literals;

namespace
{
// The host's own top-level window, into which the plug-in embeds its editor;
// large enough for the editor's largest size.
class HostWindow
{
public:
    HostWindow()
    {
        if (x.isOpen())
            window = x.createWindow (1500, 1000);
    }

    ~HostWindow()
    {
        if (x.isOpen())
            x.destroyWindow (window);
    }

    bool isOpen() const { return x.isOpen(); }

    // Ours, as the parent a CLAP host hands to the plug-in's editor.
    clap_window_t asParent() const
    {
        clap_window_t parent {};
        parent.api = CLAP_WINDOW_API_X11;
        parent.x11 = window;
        return parent;
    }

    // The plug-in's windows directly inside ours.
    std::vector<Window> children() const { return x.childrenOf (window); }
    bool isViewable (Window child) const { return x.isViewable (child); }
    std::pair<int, int> sizeOf (Window child) const { return x.sizeOf (child); }

private:
    XDisplay::Connection x;
    Window window = 0;
};

class ClapHostGui : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (ClapModule::underTest().isLoaded()) << ClapModule::underTest().error();
        ASSERT_TRUE (parent.isOpen()) << "no X display: run under Xvfb";

        plugin = host.createPlugin (ClapModule::underTest().factory(), pluginId);
        ASSERT_NE (plugin, nullptr);
        gui = host.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
        ASSERT_NE (gui, nullptr);
    }

    HostWindow parent;
    ClapTestHost host;
    const clap_plugin_t* plugin = nullptr;
    const clap_plugin_gui_t* gui = nullptr;
};
} // namespace

TEST_F (ClapHostGui, EmbedsShowsHidesAndClosesTheEditor)
{
    EXPECT_TRUE (gui->is_api_supported (plugin, CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE (gui->is_api_supported (plugin, CLAP_WINDOW_API_X11, true)) << "no floating window";
    EXPECT_FALSE (gui->is_api_supported (plugin, CLAP_WINDOW_API_WAYLAND, false));

    const char* api = nullptr;
    auto floating = true;
    ASSERT_TRUE (gui->get_preferred_api (plugin, &api, &floating));
    EXPECT_STREQ (api, CLAP_WINDOW_API_X11);
    EXPECT_FALSE (floating);

    EXPECT_FALSE (gui->create (plugin, CLAP_WINDOW_API_X11, true));
    ASSERT_TRUE (gui->create (plugin, CLAP_WINDOW_API_X11, false));
    EXPECT_TRUE (gui->set_scale (plugin, 1.0));

    uint32_t width = 0, height = 0;
    ASSERT_TRUE (gui->get_size (plugin, &width, &height));
    EXPECT_GT (width, 0u);
    EXPECT_GT (height, 0u);

    const auto window = parent.asParent();
    ASSERT_TRUE (gui->set_parent (plugin, &window));
    ASSERT_TRUE (gui->show (plugin));
    host.pump (300ms);

    // The editor's window now lives inside the host's, at the size it reported.
    const auto children = parent.children();
    ASSERT_EQ (children.size(), 1u);
    EXPECT_TRUE (parent.isViewable (children[0]));
    EXPECT_EQ (parent.sizeOf (children[0]), std::make_pair ((int) width, (int) height));
    EXPECT_FALSE (host.fds.empty()) << "JUCE's descriptors go to the host's reactor";

    ASSERT_TRUE (gui->hide (plugin));
    host.pump (100ms);
    EXPECT_FALSE (parent.isViewable (children[0]));

    ASSERT_TRUE (gui->show (plugin));
    host.pump (100ms);
    EXPECT_TRUE (parent.isViewable (children[0]));

    gui->destroy (plugin);
    host.pump (100ms);
    EXPECT_TRUE (parent.children().empty());

    // And once more, as when the user reopens the window.
    ASSERT_TRUE (gui->create (plugin, CLAP_WINDOW_API_X11, false));
    ASSERT_TRUE (gui->set_parent (plugin, &window));
    ASSERT_TRUE (gui->show (plugin));
    host.pump (100ms);
    EXPECT_EQ (parent.children().size(), 1u);
    gui->destroy (plugin);
}

TEST_F (ClapHostGui, ResizesOnlyToSizesTheEditorAllows)
{
    ASSERT_TRUE (gui->create (plugin, CLAP_WINDOW_API_X11, false));

    const auto window = parent.asParent();
    ASSERT_TRUE (gui->set_parent (plugin, &window));
    ASSERT_TRUE (gui->show (plugin));
    host.pump (100ms);

    if (! gui->can_resize (plugin))
    {
        uint32_t w = 500, h = 500;
        EXPECT_FALSE (gui->adjust_size (plugin, &w, &h));
        gui->destroy (plugin);
        return;
    }

    clap_gui_resize_hints_t hints {};
    ASSERT_TRUE (gui->get_resize_hints (plugin, &hints));
    EXPECT_TRUE (hints.can_resize_horizontally);
    EXPECT_TRUE (hints.can_resize_vertically);

    for (const auto& [proposedWidth, proposedHeight] : { std::pair { 900u, 600u }, std::pair { 1000u, 400u }, std::pair { 5000u, 5000u } })
    {
        auto width = proposedWidth, height = proposedHeight;
        ASSERT_TRUE (gui->adjust_size (plugin, &width, &height));

        if (hints.preserve_aspect_ratio)
        {
            EXPECT_NEAR ((double) width / height, (double) hints.aspect_ratio_width / hints.aspect_ratio_height, 0.01)
                << width << " x " << height;
        }

        // Asking again gives the same size: it is already allowed.
        auto againWidth = width, againHeight = height;
        ASSERT_TRUE (gui->adjust_size (plugin, &againWidth, &againHeight));
        EXPECT_EQ (againWidth, width);
        EXPECT_EQ (againHeight, height);

        ASSERT_TRUE (gui->set_size (plugin, width, height));
        host.pump (100ms);

        uint32_t actualWidth = 0, actualHeight = 0;
        ASSERT_TRUE (gui->get_size (plugin, &actualWidth, &actualHeight));
        EXPECT_EQ (actualWidth, width);
        EXPECT_EQ (actualHeight, height);

        const auto children = parent.children();
        ASSERT_EQ (children.size(), 1u);
        EXPECT_EQ (parent.sizeOf (children[0]), std::make_pair ((int) width, (int) height));
    }

    EXPECT_TRUE (host.resizeRequests.empty()) << "sizes the host set are not asked back of it";
    gui->destroy (plugin);
}

// A host may offer any scale. The editor takes those it can draw at (half to
// four times) and refuses the rest, and every size it answers stays within
// its own limits times the scale it took.
TEST_F (ClapHostGui, TakesOnlyScalesItCanDrawAndKeepsEverySizeWithinThem)
{
    ASSERT_TRUE (gui->create (plugin, CLAP_WINDOW_API_X11, false));

    const auto sizesStayWithin = [&] (double scale)
    {
        const auto within = [&] (uint32_t width, uint32_t height)
        {
            return width >= 375.0 * scale - 1.0 && width <= 1500.0 * scale + 1.0
                && height >= 250.0 * scale - 1.0 && height <= 1000.0 * scale + 1.0;
        };

        uint32_t width = 0, height = 0;
        ASSERT_TRUE (gui->get_size (plugin, &width, &height));
        EXPECT_TRUE (within (width, height)) << "at " << scale << ": " << width << " x " << height;
        EXPECT_NEAR (width, 1050.0 * scale, 1.0) << scale;

        for (const auto& [w, h] : { std::pair { 0u, 0u }, std::pair { 1u, 1u }, std::pair { 1050u, 700u },
                                    std::pair { 100000u, 100000u }, std::pair { UINT32_MAX, UINT32_MAX } })
        {
            width = w;
            height = h;
            ASSERT_TRUE (gui->adjust_size (plugin, &width, &height));
            EXPECT_TRUE (within (width, height)) << "at " << scale << ", " << w << " x " << h << " gave " << width << " x " << height;
        }
    };

    for (const auto scale : { 0.5, 1.0, 2.5, 4.0, 1.5 })
    {
        EXPECT_TRUE (gui->set_scale (plugin, scale)) << scale;
        sizesStayWithin (scale);
    }

    for (const auto scale : { 0.0, -1.0, 0.49, 4.01, 8.0, 26.0, 28.0, 1.0e300, 1.0e-300,
                              std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        EXPECT_FALSE (gui->set_scale (plugin, scale)) << scale;
        sizesStayWithin (1.5);
    }

    // The editor opens at the scale it took.
    gui->destroy (plugin);
    ASSERT_TRUE (gui->create (plugin, CLAP_WINDOW_API_X11, false));
    sizesStayWithin (1.5);
    gui->destroy (plugin);
}

//==============================================================================
// The editor as a user meets it: what the X server shows, clicks sent through it.
namespace
{
class ClapHostWindow : public ClapHostGui
{
protected:
    void SetUp() override
    {
        ClapHostGui::SetUp();
        if (HasFatalFailure())
            return;

        ASSERT_TRUE (x.isOpen());
        background = XDisplay::Picture::loadPng (VERDICTO_SOURCE_DIR "/resources/background.png");
        ASSERT_FALSE (background.isEmpty());
    }

    bool waitUntil (const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds (20))
    {
        return XDisplay::waitUntil (done, [this] { host.pump (5ms); }, timeout);
    }

    bool open()
    {
        const auto window = parent.asParent();
        return gui->create (plugin, CLAP_WINDOW_API_X11, false) && gui->set_parent (plugin, &window) && gui->show (plugin);
    }

    // The editor's window inside the host's, once it is shown.
    Window editorWindow() const
    {
        for (auto child : parent.children())
            if (parent.isViewable (child))
                return child;

        return 0;
    }

    // Waits until the editor's window has this size and shows the background
    // at that size; returns the screenshot.
    XDisplay::Picture waitForWindowDrawnAt (uint32_t width, uint32_t height)
    {
        XDisplay::Picture shot;
        const auto drawn = waitUntil ([&]
        {
            const auto w = editorWindow();

            if (w == 0 || x.sizeOf (w) != std::make_pair ((int) width, (int) height))
                return false;

            shot = x.grab (w);
            return XDisplay::meanCellDifference (shot, background, 0, 0, 750, 150) < 12.0;
        });

        EXPECT_TRUE (drawn) << "no window of " << width << " x " << height << " showing the background";
        return shot;
    }

    XDisplay::Connection x;
    XDisplay::Picture background;
};
} // namespace

TEST_F (ClapHostWindow, OpensAt1050x700AndTakesTheHostsSizesOnTheRatio)
{
    ASSERT_TRUE (open());
    uint32_t width = 0, height = 0;
    ASSERT_TRUE (gui->get_size (plugin, &width, &height));
    EXPECT_EQ (width, 1050u);
    EXPECT_EQ (height, 700u);
    waitForWindowDrawnAt (1050, 700);

    for (const auto& [w, h] : { std::pair { 1500u, 1000u }, std::pair { 375u, 250u }, std::pair { 1050u, 700u } })
    {
        auto adjustedWidth = w, adjustedHeight = h;
        ASSERT_TRUE (gui->adjust_size (plugin, &adjustedWidth, &adjustedHeight));
        EXPECT_EQ (std::make_pair (adjustedWidth, adjustedHeight), std::make_pair (w, h));
        ASSERT_TRUE (gui->set_size (plugin, w, h));
        waitForWindowDrawnAt (w, h);
    }

    // Sizes off the 3:2 ratio: the answer keeps it, and the window takes it.
    for (const auto& [w, h] : { std::pair { 1200u, 700u }, std::pair { 900u, 900u }, std::pair { 3000u, 100u } })
    {
        auto adjustedWidth = w, adjustedHeight = h;
        ASSERT_TRUE (gui->adjust_size (plugin, &adjustedWidth, &adjustedHeight));
        EXPECT_NEAR ((double) adjustedWidth / adjustedHeight, 1.5, 0.01) << w << " x " << h;
        EXPECT_GE (adjustedWidth, 375u);
        EXPECT_LE (adjustedWidth, 1500u);
        ASSERT_TRUE (gui->set_size (plugin, adjustedWidth, adjustedHeight));
        waitForWindowDrawnAt (adjustedWidth, adjustedHeight);
    }

    EXPECT_TRUE (host.resizeRequests.empty());
    gui->destroy (plugin);
}

// A host that scales its plug-in windows (a HiDPI screen): the window grows
// by the factor and shows, pixel for pixel within rounding, what the editor
// paints without a screen into a context of that scale, not a blown-up
// picture of the unscaled window.
TEST_F (ClapHostWindow, AtAHostScaleShowsTheEditorPaintedAtThatScale)
{
    const auto dir = std::filesystem::temp_directory_path() / ("verdicto-scale-" + std::to_string (::getpid()));
    std::filesystem::create_directories (dir);
    const auto referencePath = (dir / "headless.png").string();
    const auto command = std::string ("\"") + VERDICTO_RENDER_EDITOR + "\" 750 500 1.5 \"" + referencePath + "\"";
    ASSERT_EQ (std::system (command.c_str()), 0) << command;
    const auto reference = XDisplay::Picture::loadPng (referencePath);
    ASSERT_EQ (std::make_pair (reference.width, reference.height), std::make_pair (1125, 750));

    ASSERT_TRUE (gui->create (plugin, CLAP_WINDOW_API_X11, false));
    ASSERT_TRUE (gui->set_scale (plugin, 1.5));
    const auto window = parent.asParent();
    ASSERT_TRUE (gui->set_parent (plugin, &window));
    ASSERT_TRUE (gui->show (plugin));

    // The editor at 750 x 500 of its own units: 1125 x 750 of the host's pixels.
    ASSERT_TRUE (gui->set_size (plugin, 1125, 750));
    uint32_t width = 0, height = 0;
    ASSERT_TRUE (gui->get_size (plugin, &width, &height));
    EXPECT_EQ (std::make_pair (width, height), std::make_pair (1125u, 750u));
    waitForWindowDrawnAt (1125, 750);

    // The resampled background fades out over its last column and row, where
    // the window shows its own fill beneath and the headless render nothing.
    const auto largestDifference = [&reference] (const XDisplay::Picture& shot)
    {
        int largest = 0;

        for (int y = 0; y < reference.height - 1; ++y)
            for (int x = 0; x < reference.width - 1; ++x)
                for (int shift : { 0, 8, 16 })
                    largest = std::max (largest, std::abs ((int) ((shot.at (x, y) >> shift) & 0xff)
                                                           - (int) ((reference.at (x, y) >> shift) & 0xff)));

        return largest;
    };

    XDisplay::Picture shot;
    int largest = 256;
    waitUntil ([&]
    {
        const auto w = editorWindow();
        shot = w != 0 ? x.grab (w) : XDisplay::Picture();
        largest = shot.width == reference.width && shot.height == reference.height ? largestDifference (shot) : 256;
        return largest <= 2;
    }, 10s);

    EXPECT_LE (largest, 2) << "largest channel difference from the headless render; both pictures are kept in " << dir;

    if (largest <= 2)
        std::filesystem::remove_all (dir);
    else
        shot.savePng ((dir / "window.png").string());

    gui->destroy (plugin);
}

TEST_F (ClapHostWindow, AClickOnTheFirstPadIsHeardInTheNextBlocks)
{
    ASSERT_TRUE (plugin->activate (plugin, 44100.0, 1, 512));
    host.onAudioThread ([&] { plugin->start_processing (plugin); });

    StereoBlock audio (512, false, 1);
    for (auto& channel : audio.input)
        std::fill (channel.begin(), channel.end(), 0.0f);

    const auto loudestOfBlock = [&]
    {
        float peak = 0.0f;
        host.onAudioThread ([&]
        {
            process (*plugin, { audio });
            for (const auto* channel : audio.outputChannels)
                for (uint32_t i = 0; i < audio.numFrames; ++i)
                    peak = std::max (peak, std::abs (channel[i]));
        });
        return peak;
    };

    ASSERT_TRUE (open());
    waitForWindowDrawnAt (1050, 700);

    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (loudestOfBlock(), 0.0f) << "sound before any click";

    // The centre of the pad showing "1", at 1050 x 700 (1.4 pixels per design unit).
    const auto w = editorWindow();
    ASSERT_NE (w, 0u);
    x.click (w, (int) std::lround (110.14 * 1.4), (int) std::lround (234.68 * 1.4));

    EXPECT_TRUE (waitUntil ([&] { return loudestOfBlock() > 0.01f; }, 10s)) << "no pad sound after the click";

    gui->destroy (plugin);
    host.onAudioThread ([&] { plugin->stop_processing (plugin); });
    plugin->deactivate (plugin);
}

// Hosts close the window while the user holds the knob: the gesture's end
// reaches the host, once and after the gesture's last value, through the
// flush the plug-in asks for (a host that is not processing flushes then).
TEST_F (ClapHostWindow, ClosingTheWindowWhileTheKnobIsHeldEndsItsGesture)
{
    const auto* params = host.extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);
    ASSERT_NE (params, nullptr);

    const InputEvents noInput;
    OutputEvents out;
    int flushesAnswered = 0;
    const auto flushIfAsked = [&]
    {
        if (host.flushRequests > flushesAnswered)
        {
            flushesAnswered = host.flushRequests;
            params->flush (plugin, noInput.get(), out.get());
        }
    };

    const auto received = [&] (uint16_t type)
    {
        flushIfAsked();
        return std::count_if (out.received.begin(), out.received.end(),
                              [type] (const OutputEvents::Event& e) { return e.type == type && e.paramId == levelId; });
    };

    ASSERT_TRUE (open());
    waitForWindowDrawnAt (1050, 700);
    const auto w = editorWindow();
    ASSERT_NE (w, 0u);
    // The knob's centre, at 1050 x 700 (1.4 pixels per design unit).
    const auto knobX = (int) std::lround (103.41 * 1.4), knobY = (int) std::lround (469.82 * 1.4);

    // Held, and dragged down: values follow the gesture's begin.
    x.press (w, knobX, knobY);
    EXPECT_TRUE (waitUntil ([&] { return received (CLAP_EVENT_PARAM_GESTURE_BEGIN) > 0; }, 10s)) << "no gesture began";
    x.moveTo (w, knobX, knobY + 40);
    EXPECT_TRUE (waitUntil ([&] { return received (CLAP_EVENT_PARAM_VALUE) > 0; }, 10s)) << "the knob did not turn";

    gui->destroy (plugin);
    x.release();
    host.pump (100ms);

    EXPECT_EQ (received (CLAP_EVENT_PARAM_GESTURE_BEGIN), 1);
    EXPECT_EQ (received (CLAP_EVENT_PARAM_GESTURE_END), 1);
    ASSERT_FALSE (out.received.empty());
    EXPECT_EQ (out.received.front().type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
    EXPECT_EQ (out.received.back().type, CLAP_EVENT_PARAM_GESTURE_END);
}

TEST_F (ClapHostWindow, OpensAndCloses200TimesWithoutGrowing)
{
    const auto cycle = [this]
    {
        const auto shown = open() && waitUntil ([&] { return editorWindow() != 0; });
        gui->destroy (plugin);
        return shown && waitUntil ([&] { return parent.children().empty(); });
    };

    const auto run = ProcessUsage::residentGrowthOver (20, 200, cycle);
    ASSERT_EQ (run.failedCycle, -1) << "cycle " << run.failedCycle << " of 20 warm-up and 200 measured";
    const auto growth = run.bytes;
    std::cout << "[ memory   ] 200 editors opened and closed: resident size grew by " << growth / 1024 << " KiB" << std::endl;
    // An editor decodes megabytes of images; even 25 KiB kept per window would show.
    // Under a sanitizer the resident size also holds the runtime's shadow
    // memory, its quarantine of freed blocks and its race histories, so it
    // says nothing there; AddressSanitizer's leak check covers leaks instead.
   #if ! VERDICTO_SANITIZED
    EXPECT_LT (growth, 4L << 20);
   #endif
}

// Hosts such as Qtractor ask once per plug-in type, through a throw-away
// instance whose host offers no extension at all, and offer the editor of
// every later instance only if that answer was yes.
TEST (ClapHostGuiProbe, ABareHostsProbeFindsTheEditorThatAFullHostOpens)
{
    ASSERT_TRUE (ClapModule::underTest().isLoaded()) << ClapModule::underTest().error();
    HostWindow parent;
    ASSERT_TRUE (parent.isOpen()) << "no X display: run under Xvfb";
    const auto& factory = ClapModule::underTest().factory();

    {
        ClapTestHost probe { ClapTestHost::Bare {} };
        const auto* plugin = probe.createPlugin (factory, pluginId);
        ASSERT_NE (plugin, nullptr);
        const auto* gui = probe.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
        ASSERT_NE (gui, nullptr);

        EXPECT_TRUE (gui->is_api_supported (plugin, CLAP_WINDOW_API_X11, false));
        EXPECT_FALSE (gui->is_api_supported (plugin, CLAP_WINDOW_API_X11, true));

        // This host cannot run the editor's loop, so this instance shows none.
        EXPECT_FALSE (gui->create (plugin, CLAP_WINDOW_API_X11, false));
    }

    ClapTestHost host;
    const auto* plugin = host.createPlugin (factory, pluginId);
    ASSERT_NE (plugin, nullptr);
    const auto* gui = host.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
    ASSERT_TRUE (gui->is_api_supported (plugin, CLAP_WINDOW_API_X11, false));
    ASSERT_TRUE (gui->create (plugin, CLAP_WINDOW_API_X11, false));

    const auto window = parent.asParent();
    ASSERT_TRUE (gui->set_parent (plugin, &window));
    ASSERT_TRUE (gui->show (plugin));
    host.pump (300ms);

    const auto children = parent.children();
    ASSERT_EQ (children.size(), 1u);
    EXPECT_TRUE (parent.isViewable (children[0]));

    gui->destroy (plugin);
    host.pump (100ms);
    EXPECT_TRUE (parent.children().empty());
}
