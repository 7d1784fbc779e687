#pragma once

// The plug-in extensions the module offers: clap.audio-ports, clap.params,
// clap.state, clap.latency, clap.tail, clap.gui, clap.timer-support and
// clap.posix-fd-support. Each forwards to the ClapPlugin behind the
// clap_plugin_t it is called with.
namespace ClapExtensions
{
    // The extension's function table, or nullptr for an id the module does not offer.
    const void* find (const char* id);
}
