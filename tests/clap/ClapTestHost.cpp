/*
 * Acts as a minimal CLAP host for tests. It owns the clap_host_t handed to the plug-in, counts the
 * callbacks the plug-in makes, and offers thread-check, params, state and gui support, plus timer
 * and fd support when built with a main loop. pump() stands in for a main loop: it polls the
 * registered descriptors and fires due timers into the plug-in's own extensions. onAudioThread()
 * runs a call on a new thread flagged as audio. InputEvents, OutputEvents and the memory streams
 * adapt vectors and strings to CLAP's event and stream interfaces; each sets ctx to itself so the
 * captureless callbacks can find it.
 */
#include "ClapTestHost.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include <poll.h>

namespace
{
// The thread the host was made on is its main thread; audio calls run on
// threads that onAudioThread() marks.
thread_local bool isAudioThread = false;
// Each constructor overwrites this, so with several hosts alive, the thread of the most recently
// constructed one counts as main.
std::thread::id mainThreadId;
} // namespace

//==============================================================================
ClapTestHost::ClapTestHost (bool mainLoop) : offersMainLoop (mainLoop)
{
    mainThreadId = std::this_thread::get_id();

    host.clap_version = CLAP_VERSION;
    // The plug-in keeps &host, so this object must outlive the instance and stay at the same
    // address.
    host.host_data = this;
    host.name = "Verdicto test host";
    host.vendor = "Zembo";
    host.url = "";
    host.version = "1.0";
    host.get_extension = getExtension;
    host.request_restart = [] (const clap_host_t*) {};
    host.request_process = [] (const clap_host_t*) {};
    // Only counts the request; nothing here calls on_main_thread in reply.
    host.request_callback = [] (const clap_host_t* self) { ++from (self).callbackRequests; };
}

ClapTestHost::ClapTestHost (Bare) : ClapTestHost (false)
{
    // A Bare host returns null for every extension id, so the plug-in sees no host extensions at
    // all.
    offersExtensions = false;
}

ClapTestHost::~ClapTestHost()
{
    destroyPlugin();
}

const clap_plugin_t* ClapTestHost::createPlugin (const clap_plugin_factory_t& factory, const char* pluginId)
{
    instance = factory.create_plugin (&factory, &host, pluginId);

    // A failed init() destroys the instance at once, so the caller gets nullptr for an unknown id
    // and for a failed init alike.
    if (instance != nullptr && ! instance->init (instance))
        destroyPlugin();

    return instance;
}

void ClapTestHost::destroyPlugin()
{
    if (instance != nullptr)
        instance->destroy (instance);

    // Resetting the pointer lets destroyPlugin() run again, as the destructor does, without a
    // second destroy.
    instance = nullptr;
}

//==============================================================================
const void* ClapTestHost::getExtension (const clap_host_t* h, const char* id)
{
    // These tables are shared by every host; each callback reaches its own host through its
    // clap_host_t argument.
    static const clap_host_thread_check_t threadCheck {
        [] (const clap_host_t*) { return std::this_thread::get_id() == mainThreadId; },
        [] (const clap_host_t*) { return isAudioThread; },
    };

    static const clap_host_params_t params {
        [] (const clap_host_t* self, clap_param_rescan_flags flags)
        {
            // Only value rescans are counted; rescans that lack that flag pass without a trace.
            if ((flags & CLAP_PARAM_RESCAN_VALUES) != 0)
                ++from (self).valueRescans;
        },
        [] (const clap_host_t*, clap_id, clap_param_clear_flags) {},
        [] (const clap_host_t* self) { ++from (self).flushRequests; },
    };

    static const clap_host_state_t state {
        [] (const clap_host_t* self) { ++from (self).dirtyMarks; },
    };

    // Resize requests are recorded and answered with acceptResize; requests to show or hide are
    // refused.
    static const clap_host_gui_t gui {
        [] (const clap_host_t*) {},
        [] (const clap_host_t* self, uint32_t width, uint32_t height)
        {
            from (self).resizeRequests.emplace_back (width, height);
            return from (self).acceptResize;
        },
        [] (const clap_host_t*) { return false; },
        [] (const clap_host_t*) { return false; },
        [] (const clap_host_t*, bool) {},
    };

    static const clap_host_timer_support_t timerSupport {
        [] (const clap_host_t* self, uint32_t periodMs, clap_id* timerId)
        {
            auto& me = from (self);
            *timerId = me.nextTimerId++;
            me.timers[*timerId] = periodMs;
            me.timerDue[*timerId] = std::chrono::steady_clock::now() + std::chrono::milliseconds (periodMs);
            return true;
        },
        [] (const clap_host_t* self, clap_id timerId)
        {
            from (self).timerDue.erase (timerId);
            // Returns false for an id that was never registered or is already removed.
            return from (self).timers.erase (timerId) == 1;
        },
    };

    // Registering the same fd twice fails and keeps the first flags.
    static const clap_host_posix_fd_support_t fdSupport {
        [] (const clap_host_t* self, int fd, clap_posix_fd_flags_t flags) { return from (self).fds.emplace (fd, flags).second; },
        [] (const clap_host_t* self, int fd, clap_posix_fd_flags_t flags)
        {
            auto& fds = from (self).fds;
            // An unknown fd fails instead of being added; the comma expression stores the flags
            // and yields true only after the count check passes.
            return fds.count (fd) == 1 && (fds[fd] = flags, true);
        },
        [] (const clap_host_t* self, int fd) { return from (self).fds.erase (fd) == 1; },
    };

    const auto& me = from (h);
    const auto is = [id] (const char* name) { return std::strcmp (id, name) == 0; };

    // This is checked first, so a Bare host withholds even the unconditional extensions.
    if (! me.offersExtensions)
        return nullptr;

    if (is (CLAP_EXT_THREAD_CHECK)) return &threadCheck;
    if (is (CLAP_EXT_PARAMS)) return &params;
    if (is (CLAP_EXT_STATE)) return &state;
    if (is (CLAP_EXT_GUI)) return &gui;
    // Only a host built with mainLoop set offers these two.
    if (me.offersMainLoop && is (CLAP_EXT_TIMER_SUPPORT)) return &timerSupport;
    if (me.offersMainLoop && is (CLAP_EXT_POSIX_FD_SUPPORT)) return &fdSupport;
    return nullptr;
}

//==============================================================================
void ClapTestHost::pump (std::chrono::milliseconds duration)
{
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + duration;

    // If the plug-in lacks either extension, ready descriptors and due timers are still handled
    // below, but nothing is delivered.
    const auto* fdExtension = extension<clap_plugin_posix_fd_support_t> (CLAP_EXT_POSIX_FD_SUPPORT);
    const auto* timerExtension = extension<clap_plugin_timer_support_t> (CLAP_EXT_TIMER_SUPPORT);

    for (auto now = Clock::now(); now < end; now = Clock::now())
    {
        // Sleep until a descriptor is readable or the next timer is due.
        auto wakeUp = end;
        // Sleep no longer than the earliest timer or the end of the pump.
        for (const auto& [id, due] : timerDue)
            wakeUp = std::min (wakeUp, due);

        std::vector<pollfd> polled;
        for (const auto& [fd, flags] : fds)
            polled.push_back ({ fd, (short) ((flags & CLAP_POSIX_FD_READ) ? POLLIN : 0), 0 });

        const auto timeoutMs = std::chrono::duration_cast<std::chrono::milliseconds> (wakeUp - now).count();
        ::poll (polled.data(), polled.size(), (int) std::max<long long> (0, timeoutMs));

        for (const auto& p : polled)
            if (p.revents != 0 && fdExtension != nullptr)
                fdExtension->on_fd (instance, p.fd, (p.revents & POLLIN) ? CLAP_POSIX_FD_READ : CLAP_POSIX_FD_ERROR);

        // The plug-in may (un)register timers from on_timer: work on a copy.
        const auto dueNow = timerDue;
        for (const auto& [id, due] : dueNow)
        {
            // Skip timers that are not yet due, and those that an earlier on_timer in this pass
            // unregistered.
            if (due > Clock::now() || timerDue.count (id) == 0)
                continue;

            // The next deadline counts from now, not from the old due time, so a late pump fires
            // once instead of in a burst: a 10 ms timer served 25 ms late fires once and is next
            // due 10 ms later. Rescheduling before on_timer lets the callback unregister the timer
            // for good.
            timerDue[id] = Clock::now() + std::chrono::milliseconds (timers[id]);

            if (timerExtension != nullptr)
                timerExtension->on_timer (instance, id);
        }
    }
}

void ClapTestHost::onAudioThread (const std::function<void()>& call)
{
    // The reference capture relies on the join() below: call outlives the thread.
    std::thread audio ([&call]
    {
        // The flag is thread_local, so only this thread reports being on the audio thread.
        isAudioThread = true;
        call();
    });

    audio.join();
}

//==============================================================================
InputEvents::InputEvents()
{
    list.ctx = this;
    list.size = [] (const clap_input_events_t* l)
    {
        return (uint32_t) static_cast<const InputEvents*> (l->ctx)->events.size();
    };
    list.get = [] (const clap_input_events_t* l, uint32_t index) -> const clap_event_header_t*
    {
        const auto& events = static_cast<const InputEvents*> (l->ctx)->events;
        // An out-of-range index gives nullptr instead of reading past the vector.
        return index < events.size() ? &events[index].header : nullptr;
    };
}

void InputEvents::addParamValue (clap_id id, double value, uint32_t time, uint16_t spaceId)
{
    clap_event_param_value_t event {};
    // time is the sample offset within the block; the -1 fields below are CLAP wildcards, so the
    // value applies to every note, port, channel and key.
    event.header = { sizeof (event), time, spaceId, CLAP_EVENT_PARAM_VALUE, 0 };
    event.param_id = id;
    event.note_id = -1;
    event.port_index = -1;
    event.channel = -1;
    event.key = -1;
    event.value = value;
    // Events stay in the order they were added; nothing sorts them by time.
    events.push_back (event);
}

OutputEvents::OutputEvents (size_t maxEvents) : capacity (maxEvents)
{
    list.ctx = this;
    list.try_push = [] (const clap_output_events_t* l, const clap_event_header_t* header)
    {
        auto& self = *static_cast<OutputEvents*> (l->ctx);
        auto& received = self.received;

        // Once capacity events are held, further pushes return false, so a small capacity stands
        // in for a full output queue.
        if (received.size() >= self.capacity)
            return false;

        if (header->type == CLAP_EVENT_PARAM_VALUE)
        {
            const auto& e = *reinterpret_cast<const clap_event_param_value_t*> (header);
            received.push_back ({ header->type, e.param_id, e.value });
        }
        else if (header->type == CLAP_EVENT_PARAM_GESTURE_BEGIN || header->type == CLAP_EVENT_PARAM_GESTURE_END)
        {
            const auto& e = *reinterpret_cast<const clap_event_param_gesture_t*> (header);
            received.push_back ({ header->type, e.param_id, 0.0 });
        }
        else
        {
            // Other event types keep only their type.
            received.push_back ({ header->type, CLAP_INVALID_ID, 0.0 });
        }

        return true;
    };
}

//==============================================================================
MemoryOutStream::MemoryOutStream (size_t limit) : maxPerCall (limit)
{
    stream.ctx = this;
    stream.write = [] (const clap_ostream_t* s, const void* buffer, uint64_t size) -> int64_t
    {
        auto& self = *static_cast<MemoryOutStream*> (s->ctx);
        // Takes at most maxPerCall bytes per write and returns that count, so the plug-in must
        // loop over short writes; a limit of 0 makes every write report 0 bytes.
        const auto n = std::min<uint64_t> (size, self.maxPerCall);
        self.bytes.append (static_cast<const char*> (buffer), (size_t) n);
        return (int64_t) n;
    };
}

MemoryInStream::MemoryInStream (std::string data, size_t limit, bool fail)
    : bytes (std::move (data)), maxPerCall (limit), failAtEnd (fail)
{
    stream.ctx = this;
    stream.read = [] (const clap_istream_t* s, void* buffer, uint64_t size) -> int64_t
    {
        auto& self = *static_cast<MemoryInStream*> (s->ctx);

        // At the end, reads return 0 for end of stream, or -1 when failAtEnd is set.
        if (self.position == self.bytes.size())
            return self.failAtEnd ? -1 : 0;

        // The smallest of the request, the per-call limit and what remains: with 10 bytes,
        // position 8, a request of 64 and a limit of 4, n is 2.
        const auto n = std::min<uint64_t> ({ size, (uint64_t) self.maxPerCall, (uint64_t) (self.bytes.size() - self.position) });
        std::memcpy (buffer, self.bytes.data() + self.position, (size_t) n);
        self.position += (size_t) n;
        return (int64_t) n;
    };
}
