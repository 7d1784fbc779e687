#pragma once

// A small CLAP host of our own: what a DAW does with a CLAP plug-in, minus
// the DAW. It gives one plug-in instance its clap_host_t, answers the host
// extensions the plug-in asks for, runs the main thread's loop (file
// descriptors and timers) and runs audio calls on a separate audio thread.

#include <clap/entry.h>
#include <clap/ext/audio-ports.h>
#include <clap/ext/gui.h>
#include <clap/ext/latency.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/thread-check.h>
#include <clap/ext/timer-support.h>
#include <clap/plugin-factory.h>

#include <clap/ClapExtras.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

class ClapTestHost
{
public:
    // A host without a main-thread loop offers neither clap.timer-support nor
    // clap.posix-fd-support.
    explicit ClapTestHost (bool offersMainLoop = true);

    // A bare host offers no extension at all, as hosts do that make a
    // throw-away instance to ask what the plug-in type supports.
    struct Bare {};
    explicit ClapTestHost (Bare);
    ~ClapTestHost();

    const clap_host_t* get() const noexcept { return &host; }

    // Creates the plug-in through the factory, then calls init(). Returns
    // nullptr (and destroys what was created) when either fails.
    const clap_plugin_t* createPlugin (const clap_plugin_factory_t& factory, const char* pluginId);
    void destroyPlugin();
    const clap_plugin_t* plugin() const noexcept { return instance; }

    template <typename Extension>
    const Extension* extension (const char* id) const
    {
        return static_cast<const Extension*> (instance->get_extension (instance, id));
    }

    // Runs the main thread's loop for a while: readable descriptors and due
    // timers are handed to the plug-in, as a DAW's event loop would.
    void pump (std::chrono::milliseconds duration);

    // Runs a call on an audio thread of the host's and waits for it.
    void onAudioThread (const std::function<void()>& call);

    // What the plug-in asked of the host.
    std::atomic<int> flushRequests { 0 };
    std::atomic<int> valueRescans { 0 };
    std::atomic<int> dirtyMarks { 0 };        // clap.state's mark_dirty
    std::atomic<int> callbackRequests { 0 };  // request_callback
    std::vector<std::pair<uint32_t, uint32_t>> resizeRequests;
    bool acceptResize = true;
    std::map<clap_id, uint32_t> timers;      // id -> period in ms
    std::map<int, clap_posix_fd_flags_t> fds; // descriptor -> flags

private:
    static ClapTestHost& from (const clap_host_t* h) { return *static_cast<ClapTestHost*> (h->host_data); }
    static const void* getExtension (const clap_host_t* h, const char* id);

    clap_host_t host {};
    const clap_plugin_t* instance = nullptr;
    bool offersMainLoop;
    bool offersExtensions = true;
    clap_id nextTimerId = 1;
    std::map<clap_id, std::chrono::steady_clock::time_point> timerDue;
};

// Host-side event lists for process() and the params flush().
class InputEvents
{
public:
    InputEvents();

    void addParamValue (clap_id id, double value, uint32_t time = 0, uint16_t spaceId = CLAP_CORE_EVENT_SPACE_ID);
    void clear() { events.clear(); }

    const clap_input_events_t* get() const noexcept { return &list; }

private:
    std::vector<clap_event_param_value_t> events;
    clap_input_events_t list {};
};

class OutputEvents
{
public:
    struct Event
    {
        uint16_t type;
        clap_id paramId;
        double value; // 0 for gestures

        bool operator== (const Event& other) const
        {
            return type == other.type && paramId == other.paramId && value == other.value;
        }
    };

    // Takes at most capacity events, as a host's list of a fixed size does.
    explicit OutputEvents (size_t capacity = std::numeric_limits<size_t>::max());

    const clap_output_events_t* get() const noexcept { return &list; }

    std::vector<Event> received;

private:
    size_t capacity;
    clap_output_events_t list {};
};

// Streams for the state extension that move at most maxPerCall bytes per
// call, as a host's file or network stream may.
class MemoryOutStream
{
public:
    explicit MemoryOutStream (size_t maxPerCall = 1u << 20);
    const clap_ostream_t* get() const noexcept { return &stream; }

    std::string bytes;

private:
    size_t maxPerCall;
    clap_ostream_t stream {};
};

class MemoryInStream
{
public:
    explicit MemoryInStream (std::string bytes, size_t maxPerCall = 1u << 20, bool failAtEnd = false);
    const clap_istream_t* get() const noexcept { return &stream; }

private:
    std::string bytes;
    size_t position = 0;
    size_t maxPerCall;
    bool failAtEnd;
    clap_istream_t stream {};
};
