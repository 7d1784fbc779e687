/*
 * Loads a CLAP module with dlopen, resolves and initializes its clap_entry, and records why
 * loading failed if any step does. Destruction undoes init and then the load. underTest() picks
 * the path once, from the environment or the build.
 */
#include "ClapModule.h"

#include <cstdlib>

#include <dlfcn.h>

const ClapModule& ClapModule::underTest()
{
    static const ClapModule loaded ([]
    {
        const char* fromEnvironment = std::getenv ("VERDICTO_CLAP");
        // An unset or empty VERDICTO_CLAP falls back to the compiled-in path.
        return std::string (fromEnvironment != nullptr && *fromEnvironment != 0 ? fromEnvironment : VERDICTO_CLAP_MODULE);
    }());

    return loaded;
}

ClapModule::ClapModule (const std::string& path)
{
    handle = ::dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);

    if (handle == nullptr)
    {
        loadError = ::dlerror();
        return;
    }

    const auto* found = static_cast<const clap_plugin_entry_t*> (::dlsym (handle, "clap_entry"));

    // entry stays null on every failure, so isLoaded() is false and the destructor skips deinit().
    if (found == nullptr)
        loadError = "no clap_entry in " + path;
    else if (! found->init (path.c_str()))
        loadError = "clap_entry.init failed";
    else
        entry = found;
}

ClapModule::~ClapModule()
{
    if (entry != nullptr)
        entry->deinit();

    if (handle != nullptr)
        ::dlclose (handle);
}

const clap_plugin_factory_t& ClapModule::factory() const
{
    // Requires isLoaded(), since entry is dereferenced directly.
    return *static_cast<const clap_plugin_factory_t*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID));
}
