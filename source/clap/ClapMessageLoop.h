#pragma once

#include "ClapHost.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <vector>

// JUCE's message loop for one plug-in instance.
//
// JUCE starts with a message thread of its own, shared by every instance in
// the module. A host that offers clap.timer-support gets the loop on its main
// thread instead, as JUCE's VST3 client does with a host's run loop: the host's
// timer, and the host's reactor through clap.posix-fd-support where offered,
// then dispatch JUCE's messages, timers and window events. Only then can the
// editor live on the host's main thread.
class ClapMessageLoop
{
public:
    // On the host's main thread, before anything else of JUCE is made.
    explicit ClapMessageLoop (const ClapHost& host);
    ~ClapMessageLoop();

    bool isDrivenByHost() const noexcept;

    // Runs the call on JUCE's message thread and waits for it; at once when
    // called there. What owns a JUCE timer is made and deleted this way, so
    // that it never races the timer's callbacks.
    void callOnMessageThread (const std::function<void()>& call) const;

    void onTimer (clap_id timerId);
    void onFd (int fd);

private:
    class Impl;
    std::unique_ptr<Impl> impl;

    JUCE_DECLARE_NON_COPYABLE (ClapMessageLoop)
};
