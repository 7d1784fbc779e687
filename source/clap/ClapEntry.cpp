// The module's one exported symbol, clap_entry, and its plug-in factory.

#include "ClapCallGuard.h"
#include "ClapDescriptor.h"
#include "ClapPlugin.h"

#include <clap/entry.h>
#include <clap/plugin-factory.h>

#include <cstring>

namespace
{
// The factory holds exactly one plug-in, so hosts ask for index 0 only.
uint32_t factoryPluginCount (const clap_plugin_factory_t*) { return 1; }

const clap_plugin_descriptor_t* factoryDescriptor (const clap_plugin_factory_t*, uint32_t index)
{
    // Any index other than 0 gets nullptr, which keeps this answer consistent with the count of 1.
    return index == 0 ? &ClapDescriptor::get() : nullptr;
}

const clap_plugin_t* factoryCreatePlugin (const clap_plugin_factory_t*, const clap_host_t* host, const char* pluginId)
{
    // The host, the plug-in id and the CLAP version are checked before anything is built; a null
    // host or id, a foreign id or an incompatible version gets nullptr, meaning no instance.
    if (host == nullptr || pluginId == nullptr || std::strcmp (pluginId, ClapDescriptor::pluginId) != 0
        || ! clap_version_is_compatible (host->clap_version))
        return nullptr;

    // Owned by the host from here on; its destroy() call deletes it.
    return ClapCallGuard::refusingOnException<const clap_plugin_t*> (nullptr, [&]
    {
        // A ClapPlugin constructor that throws ends in the guard's nullptr rather than reaching
        // the host.
        return std::make_unique<ClapPlugin> (*host).release()->getClapPlugin();
    });
}

const clap_plugin_factory_t factory { factoryPluginCount, factoryDescriptor, factoryCreatePlugin };

bool entryInit (const char*) { return true; }

void entryDeinit() {}

const void* entryGetFactory (const char* factoryId)
{
    // Only the plug-in factory is offered; a null or any other factory id gets nullptr.
    return factoryId != nullptr && std::strcmp (factoryId, CLAP_PLUGIN_FACTORY_ID) == 0 ? &factory : nullptr;
}
} // namespace

extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry {
    ClapDescriptor::version,
    entryInit,
    entryDeinit,
    entryGetFactory,
};
