/*
 * Wraps the host's function table: queryExtensions caches one pointer per host extension, and
 * every other method reads only those cached pointers, so before queryExtensions runs they all act
 * as if nothing is offered. Each call checks its extension and function pointer first; a missing
 * one makes it do nothing or return false, while the thread checks return true instead.
 */
#include "ClapHost.h"

ClapHost::ClapHost (const clap_host_t& h) : host (h) {}

template <typename Extension>
const Extension* ClapHost::find (const char* id) const
{
    // A host whose table has no get_extension offers no extension at all, so every lookup yields
    // null.
    return host.get_extension != nullptr ? static_cast<const Extension*> (host.get_extension (&host, id)) : nullptr;
}

void ClapHost::queryExtensions()
{
    threadCheck = find<clap_host_thread_check_t> (CLAP_EXT_THREAD_CHECK);
    params = find<clap_host_params_t> (CLAP_EXT_PARAMS);
    state = find<clap_host_state_t> (CLAP_EXT_STATE);
    gui = find<clap_host_gui_t> (CLAP_EXT_GUI);

    // Only a host that offers the complete interface can run the message loop.
    timers = find<clap_host_timer_support_t> (CLAP_EXT_TIMER_SUPPORT);
    // Nulling an incomplete table here lets registerTimer and unregisterTimer call through without
    // checking each function pointer.
    if (timers != nullptr && (timers->register_timer == nullptr || timers->unregister_timer == nullptr))
        timers = nullptr;

    fds = find<clap_host_posix_fd_support_t> (CLAP_EXT_POSIX_FD_SUPPORT);
    if (fds != nullptr && (fds->register_fd == nullptr || fds->unregister_fd == nullptr))
        fds = nullptr;
}

bool ClapHost::isMainThread() const
{
    // Without thread-check the question cannot be asked, so the caller is taken to be on the right
    // thread; isAudioThread answers the same way.
    return threadCheck == nullptr || threadCheck->is_main_thread == nullptr || threadCheck->is_main_thread (&host);
}

bool ClapHost::isAudioThread() const
{
    return threadCheck == nullptr || threadCheck->is_audio_thread == nullptr || threadCheck->is_audio_thread (&host);
}

bool ClapHost::registerTimer (uint32_t periodMs, clap_id& timerId) const
{
    return timers != nullptr && timers->register_timer (&host, periodMs, &timerId);
}

void ClapHost::unregisterTimer (clap_id timerId) const
{
    if (timers != nullptr)
        timers->unregister_timer (&host, timerId);
}

bool ClapHost::registerFd (int fd) const
{
    // Each descriptor is registered for reading only.
    return fds != nullptr && fds->register_fd (&host, fd, CLAP_POSIX_FD_READ);
}

void ClapHost::unregisterFd (int fd) const
{
    if (fds != nullptr)
        fds->unregister_fd (&host, fd);
}

void ClapHost::requestParameterFlush() const
{
    if (params != nullptr && params->request_flush != nullptr)
        params->request_flush (&host);
}

void ClapHost::rescanParameterValues() const
{
    if (params != nullptr && params->rescan != nullptr)
        params->rescan (&host, CLAP_PARAM_RESCAN_VALUES);
}

void ClapHost::markStateDirty() const
{
    if (state != nullptr && state->mark_dirty != nullptr)
        state->mark_dirty (&host);
}

void ClapHost::requestMainThreadCallback() const
{
    if (host.request_callback != nullptr)
        host.request_callback (&host);
}

bool ClapHost::requestResize (uint32_t width, uint32_t height) const
{
    // False when the host lacks clap.gui or request_resize, just as when it refuses the size.
    return gui != nullptr && gui->request_resize != nullptr && gui->request_resize (&host, width, height);
}
