#pragma once

#include <clap/plugin.h>

// What the module tells hosts about the one plug-in it holds. The id is stored
// in hosts' projects: it must never change from one version to the next.
namespace ClapDescriptor
{
    // CLAP 1.x is ABI-compatible, so the module declares the version it was
    // checked against rather than that of the packaged headers.
    inline constexpr clap_version_t version { 1, 2, 7 };

    inline constexpr const char* pluginId = "com.zembo.verdicto";

    const clap_plugin_descriptor_t& get();
}
