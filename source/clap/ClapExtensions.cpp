/*
 * Builds one static function table per CLAP extension, and find() hands the host the table whose
 * id it asks for. Each entry is a capture-free lambda, which converts to the C function pointer
 * the table's struct expects. It refuses null out-pointers first, recovers the ClapPlugin from the
 * clap_plugin_t, and runs the work through ClapCallGuard so no exception reaches the host.
 * Parameter and gui calls go through withParameters and withGui, which give the refusal while the
 * plug-in has no such object yet. Timer and fd callbacks reach the plug-in's message loop only
 * when it has one.
 */
#include "ClapExtensions.h"

#include "ClapCallGuard.h"
#include "ClapPlugin.h"

#include <clap/ext/latency.h>

#include <cstring>

namespace
{
using ClapCallGuard::ignoringExceptions;
using ClapCallGuard::refusingOnException;

ClapPlugin& instance (const clap_plugin_t* p) { return ClapPlugin::from (p); }

// The parameters exist from init() on; a host that asks earlier gets a refusal.
template <typename Result, typename Call>
Result withParameters (const clap_plugin_t* p, Result refusal, Call&& call)
{
    // Both getParameters and the call run inside the guard, so a throw from either gives the
    // refusal.
    return refusingOnException (refusal, [&]
    {
        auto* parameters = instance (p).getParameters();
        return parameters != nullptr ? call (*parameters) : refusal;
    });
}

const clap_plugin_audio_ports_t audioPorts {
    [] (const clap_plugin_t* p, bool isInput) { return instance (p).audioPortCount (isInput); },
    [] (const clap_plugin_t* p, uint32_t index, bool isInput, clap_audio_port_info_t* info)
    {
        // The null check short-circuits, so a null info is refused without reaching the plug-in.
        return info != nullptr && refusingOnException (false, [&] { return instance (p).audioPortInfo (index, isInput, *info); });
    },
};

const clap_plugin_params_t params {
    [] (const clap_plugin_t* p)
    {
        // Before init the host is told there are zero parameters.
        return withParameters (p, 0u, [] (ClapParameters& parameters) { return parameters.count(); });
    },
    [] (const clap_plugin_t* p, uint32_t index, clap_param_info_t* info)
    {
        return info != nullptr && withParameters (p, false, [&] (ClapParameters& parameters) { return parameters.getInfo (index, *info); });
    },
    [] (const clap_plugin_t* p, clap_id id, double* value)
    {
        return value != nullptr && withParameters (p, false, [&] (ClapParameters& parameters) { return parameters.getValue (id, *value); });
    },
    [] (const clap_plugin_t* p, clap_id id, double value, char* display, uint32_t size)
    {
        return withParameters (p, false, [&] (ClapParameters& parameters) { return parameters.valueToText (id, value, display, size); });
    },
    [] (const clap_plugin_t* p, clap_id id, const char* display, double* value)
    {
        return value != nullptr && withParameters (p, false, [&] (ClapParameters& parameters) { return parameters.textToValue (id, display, *value); });
    },
    [] (const clap_plugin_t* p, const clap_input_events_t* in, const clap_output_events_t* out)
    {
        // Flush answers nothing, so a throw just leaves the flush undone.
        ignoringExceptions ([&] { instance (p).flushParameters (in, out); });
    },
};

const clap_plugin_state_t state {
    [] (const clap_plugin_t* p, const clap_ostream_t* stream)
    {
        // A null stream is refused before the plug-in is reached, for saving here and for loading
        // below.
        return stream != nullptr && refusingOnException (false, [&] { return instance (p).saveState (*stream); });
    },
    [] (const clap_plugin_t* p, const clap_istream_t* stream)
    {
        return stream != nullptr && refusingOnException (false, [&] { return instance (p).loadState (*stream); });
    },
};

// A throw while asking reports a latency of 0 samples; the tail below does the same.
const clap_plugin_latency_t latency {
    [] (const clap_plugin_t* p) { return refusingOnException (0u, [&] { return instance (p).latency(); }); },
};

const clap_plugin_tail_t tail {
    [] (const clap_plugin_t* p) { return refusingOnException (0u, [&] { return instance (p).tail(); }); },
};

// The gui exists from init() on; a host that asks earlier gets a refusal.
template <typename Result, typename Call>
Result withGui (const clap_plugin_t* p, Result refusal, Call&& call)
{
    return refusingOnException (refusal, [&]
    {
        auto* gui = instance (p).getGui();
        return gui != nullptr ? call (*gui) : refusal;
    });
}

// The lambdas fill clap_plugin_gui_t by position, so their order must match its fields; the two
// stubs further down take set_transient and suggest_title.
const clap_plugin_gui_t gui {
    [] (const clap_plugin_t* p, const char* api, bool isFloating)
    {
        return withGui (p, false, [&] (ClapGui& g) { return g.isApiSupported (api, isFloating); });
    },
    [] (const clap_plugin_t*, const char** api, bool* isFloating)
    {
        // This answer needs no gui object, so it works even before init: always X11, embedded
        // rather than floating.
        if (api == nullptr || isFloating == nullptr)
            return false;

        *api = CLAP_WINDOW_API_X11;
        *isFloating = false;
        return true;
    },
    [] (const clap_plugin_t* p, const char* api, bool isFloating)
    {
        return withGui (p, false, [&] (ClapGui& g) { return g.create (api, isFloating); });
    },
    [] (const clap_plugin_t* p)
    {
        // Destroy returns nothing; the true only gives withGui a Result type, and it is discarded.
        withGui (p, true, [] (ClapGui& g) { g.destroy(); return true; });
    },
    [] (const clap_plugin_t* p, double scale)
    {
        return withGui (p, false, [&] (ClapGui& g) { return g.setScale (scale); });
    },
    [] (const clap_plugin_t* p, uint32_t* width, uint32_t* height)
    {
        // Both out-pointers are checked before the gui is reached, here and in adjust_size.
        return width != nullptr && height != nullptr
            && withGui (p, false, [&] (ClapGui& g) { return g.getSize (*width, *height); });
    },
    [] (const clap_plugin_t* p)
    {
        return withGui (p, false, [] (ClapGui& g) { return g.canResize(); });
    },
    [] (const clap_plugin_t* p, clap_gui_resize_hints_t* hints)
    {
        return hints != nullptr && withGui (p, false, [&] (ClapGui& g) { return g.getResizeHints (*hints); });
    },
    [] (const clap_plugin_t* p, uint32_t* width, uint32_t* height)
    {
        return width != nullptr && height != nullptr
            && withGui (p, false, [&] (ClapGui& g) { return g.adjustSize (*width, *height); });
    },
    [] (const clap_plugin_t* p, uint32_t width, uint32_t height)
    {
        return withGui (p, false, [&] (ClapGui& g) { return g.setSize (width, height); });
    },
    [] (const clap_plugin_t* p, const clap_window_t* window)
    {
        return window != nullptr && withGui (p, false, [&] (ClapGui& g) { return g.setParent (*window); });
    },
    // Only floating windows have a transient parent or a title.
    [] (const clap_plugin_t*, const clap_window_t*) { return false; },
    [] (const clap_plugin_t*, const char*) {},
    [] (const clap_plugin_t* p)
    {
        return withGui (p, false, [] (ClapGui& g) { return g.show(); });
    },
    [] (const clap_plugin_t* p)
    {
        return withGui (p, false, [] (ClapGui& g) { return g.hide(); });
    },
};

const clap_plugin_timer_support_t timerSupport {
    [] (const clap_plugin_t* p, clap_id timerId)
    {
        ignoringExceptions ([&]
        {
            // A timer tick that comes before the plug-in has a message loop is dropped; fd events
            // below are handled the same way.
            if (auto* loop = instance (p).getMessageLoop())
                loop->onTimer (timerId);
        });
    },
};

const clap_plugin_posix_fd_support_t fdSupport {
    [] (const clap_plugin_t* p, int fd, clap_posix_fd_flags_t)
    {
        ignoringExceptions ([&]
        {
            if (auto* loop = instance (p).getMessageLoop())
                loop->onFd (fd);
        });
    },
};

// Pairs an extension id with the table returned for it.
struct Entry
{
    const char* id;
    const void* table;
};

// The order here is only the order find searches in; each id appears once.
const Entry offered[] {
    { CLAP_EXT_AUDIO_PORTS, &audioPorts },
    { CLAP_EXT_PARAMS, &params },
    { CLAP_EXT_STATE, &state },
    { CLAP_EXT_LATENCY, &latency },
    { CLAP_EXT_TAIL, &tail },
    { CLAP_EXT_GUI, &gui },
    { CLAP_EXT_TIMER_SUPPORT, &timerSupport },
    { CLAP_EXT_POSIX_FD_SUPPORT, &fdSupport },
};
} // namespace

namespace ClapExtensions
{
const void* find (const char* id)
{
    // A null id is refused before strcmp, which needs a valid string.
    if (id == nullptr)
        return nullptr;

    // Linear search by exact string match over the eight entries.
    for (const auto& entry : offered)
        if (std::strcmp (entry.id, id) == 0)
            return entry.table;

    // An unknown id gets nullptr, which tells the host the extension is not supported.
    return nullptr;
}
} // namespace ClapExtensions
