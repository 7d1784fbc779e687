// JUCE's plug-in message thread refers to its X11 window system, which is
// declared only with the X headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "ClapMessageLoop.h"

#include <exception>

#include <juce_gui_basics/juce_gui_basics.h>

#include <juce_audio_plugin_client/detail/juce_LinuxMessageThread.h>
#include <juce_events/native/juce_EventLoopInternal_linux.h>

#include <atomic>
#include <optional>

namespace
{
// Fallback pace for hosts without clap.posix-fd-support, and a safety net for
// window events that X11 has already queued without waking the reactor.
constexpr uint32_t timerPeriodMs = 16;
} // namespace

class ClapMessageLoop::Impl : private juce::LinuxEventLoopInternal::Listener
{
public:
    explicit Impl (const ClapHost& h) : host (h)
    {
        ++liveLoops;

        if (! host.canDriveMessageLoop())
            return;

        // Stops JUCE's own message thread and makes this thread, the host's
        // main thread, JUCE's message thread for as long as any instance holds it.
        hostLoop.emplace();

        if (! host.registerTimer (timerPeriodMs, timerId))
        {
            hostLoop.reset();
            return;
        }

        registerFds();
        juce::LinuxEventLoopInternal::registerLinuxEventLoopListener (*this);
    }

    ~Impl() override
    {
        if (hostLoop.has_value())
        {
            juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener (*this);
            unregisterFds();
            host.unregisterTimer (timerId);

            // Hands the message loop back to JUCE's own thread, unless another
            // instance's host still runs it.
            hostLoop.reset();
        }

        // The last instance shuts JUCE down (juceInitialiser, below), which
        // must happen on JUCE's message thread: this one, once JUCE's own
        // thread has stopped for good.
        if (--liveLoops == 0)
        {
            messageThread->stop();
            juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        }
    }

    bool isDrivenByHost() const noexcept { return hostLoop.has_value(); }

    void onTimer (clap_id id)
    {
        if (id == timerId)
            dispatch();
    }

    void onFd() { dispatch(); }

private:
    void dispatch()
    {
        if (! hostLoop.has_value())
            return;

        (*hostLoop)->processPendingEvents();

        // What the messages asked of the X server (a window shown or hidden)
        // would otherwise wait in Xlib's buffer for the next incoming event.
        if (auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating())
            if (auto* display = windowSystem->getDisplay())
                juce::X11Symbols::getInstance()->xFlush (display);
    }

    // JUCE adds a descriptor when it connects to the display for the first
    // window. That happens on the message thread, the host's main thread here,
    // where the host accepts registrations.
    void fdCallbacksChanged() override
    {
        if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
            return;

        unregisterFds();
        registerFds();
    }

    void registerFds()
    {
        for (const auto fd : juce::LinuxEventLoopInternal::getRegisteredFds())
            if (host.registerFd (fd))
                registeredFds.push_back (fd);
    }

    void unregisterFds()
    {
        for (const auto fd : registeredFds)
            host.unregisterFd (fd);

        registeredFds.clear();
    }

    const ClapHost& host;

    // Declared so that JUCE goes last: after its message thread, and after the
    // host's loop, which gives that thread back.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    juce::SharedResourcePointer<juce::detail::MessageThread> messageThread;
    std::optional<juce::SharedResourcePointer<juce::detail::HostDrivenEventLoop>> hostLoop;
    clap_id timerId = CLAP_INVALID_ID;
    std::vector<int> registeredFds;

    // Every instance's loop in the module, whether its host drives it or not.
    static inline std::atomic<int> liveLoops { 0 };
};

ClapMessageLoop::ClapMessageLoop (const ClapHost& host) : impl (std::make_unique<Impl> (host)) {}

ClapMessageLoop::~ClapMessageLoop() = default;

bool ClapMessageLoop::isDrivenByHost() const noexcept { return impl->isDrivenByHost(); }

void ClapMessageLoop::callOnMessageThread (const std::function<void()>& call) const
{
    struct Job
    {
        const std::function<void()>& call;
        std::exception_ptr failure;
    } job { call, {} };

    // Calls at once when this is the message thread already. What the call
    // throws on JUCE's own thread is thrown again here, to the caller, rather
    // than ending JUCE's thread.
    juce::MessageManager::getInstance()->callFunctionOnMessageThread ([] (void* data) -> void*
    {
        auto& j = *static_cast<Job*> (data);

        try
        {
            j.call();
        }
        catch (...)
        {
            j.failure = std::current_exception();
        }

        return nullptr;
    }, &job);

    if (job.failure != nullptr)
        std::rethrow_exception (job.failure);
}

void ClapMessageLoop::onTimer (clap_id timerId) { impl->onTimer (timerId); }

void ClapMessageLoop::onFd (int) { impl->onFd(); }
