// The editor as a CLAP host on X11 embeds it: the host opens its own window,
// asks for the editor, gives it that window as parent, shows it, resizes it
// and closes it, running its main-thread loop in between. Needs a display
// (CTest runs it under Xvfb).

#include "ClapHostTestSupport.h"
#include "ClapModule.h"

#include <X11/Xlib.h>

#include <chrono>

using namespace ClapHostTestSupport;
using namespace std::chrono_literals;

namespace
{
// Like any X11 application, a host installs an error handler: Xlib's own
// ends the process on the first error. JUCE, inside a plug-in, leaves error
// handling to the host and meets some on a server without a window manager.
int ignoreXErrors (Display*, XErrorEvent*) { return 0; }

// The host's own top-level window, into which the plug-in embeds its editor.
class HostWindow
{
public:
    HostWindow()
    {
        XSetErrorHandler (ignoreXErrors);
        display = XOpenDisplay (nullptr);

        if (display != nullptr)
        {
            window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1200, 800, 0, 0, 0);
            XMapWindow (display, window);
            XSync (display, False);
        }
    }

    ~HostWindow()
    {
        if (display != nullptr)
        {
            XDestroyWindow (display, window);
            XCloseDisplay (display);
        }
    }

    bool isOpen() const { return display != nullptr; }
    Window id() const { return window; }

    // The plug-in's windows directly inside ours.
    std::vector<Window> children() const
    {
        XSync (display, False);
        Window root = 0, parent = 0, *list = nullptr;
        unsigned int count = 0;
        std::vector<Window> result;

        if (XQueryTree (display, window, &root, &parent, &list, &count) != 0 && list != nullptr)
        {
            result.assign (list, list + count);
            XFree (list);
        }

        return result;
    }

    bool isViewable (Window child) const
    {
        XWindowAttributes attributes {};
        return XGetWindowAttributes (display, child, &attributes) != 0 && attributes.map_state == IsViewable;
    }

    std::pair<int, int> sizeOf (Window child) const
    {
        XWindowAttributes attributes {};
        XGetWindowAttributes (display, child, &attributes);
        return { attributes.width, attributes.height };
    }

private:
    Display* display = nullptr;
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

    clap_window_t window {};
    window.api = CLAP_WINDOW_API_X11;
    window.x11 = parent.id();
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

    clap_window_t window {};
    window.api = CLAP_WINDOW_API_X11;
    window.x11 = parent.id();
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

    clap_window_t window {};
    window.api = CLAP_WINDOW_API_X11;
    window.x11 = parent.id();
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
