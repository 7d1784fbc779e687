#pragma once

#include "ClapExtras.h"

#include <clap/ext/gui.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/thread-check.h>
#include <clap/ext/timer-support.h>

// The host that created a plug-in instance, with the host extensions the
// module uses. Extensions are looked up once, in the plug-in's init; any of
// them may be missing, and every call below then does nothing.
class ClapHost
{
public:
    explicit ClapHost (const clap_host_t& host);

    void queryExtensions();

    const clap_host_t& get() const noexcept { return host; }

    bool isMainThread() const;
    bool isAudioThread() const;

    bool canDriveMessageLoop() const noexcept { return timers != nullptr; }
    bool registerTimer (uint32_t periodMs, clap_id& timerId) const;
    void unregisterTimer (clap_id timerId) const;
    bool registerFd (int fd) const;
    void unregisterFd (int fd) const;

    void requestParameterFlush() const;
    void rescanParameterValues() const;
    void markStateDirty() const;
    void requestMainThreadCallback() const;
    bool requestResize (uint32_t width, uint32_t height) const;

private:
    template <typename Extension>
    const Extension* find (const char* id) const;

    const clap_host_t& host;
    const clap_host_thread_check_t* threadCheck = nullptr;
    const clap_host_timer_support_t* timers = nullptr;
    const clap_host_posix_fd_support_t* fds = nullptr;
    const clap_host_params_t* params = nullptr;
    const clap_host_state_t* state = nullptr;
    const clap_host_gui_t* gui = nullptr;
};

