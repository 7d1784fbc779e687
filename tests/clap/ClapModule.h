#pragma once

#include <clap/entry.h>
#include <clap/plugin-factory.h>

#include <string>

// The built Verdicto.clap, loaded the way a host loads any CLAP module:
// dlopen(), look up clap_entry, init() with the module's path, and the
// reverse when done.
class ClapModule
{
public:
    explicit ClapModule (const std::string& path);

    // The built module ($VERDICTO_CLAP, or the build's own), loaded once for
    // the whole program and unloaded at exit.
    static const ClapModule& underTest();
    ~ClapModule();

    bool isLoaded() const noexcept { return entry != nullptr; }
    const std::string& error() const noexcept { return loadError; }

    const clap_plugin_entry_t& getEntry() const { return *entry; }
    const clap_plugin_factory_t& factory() const;

    ClapModule (const ClapModule&) = delete;
    ClapModule& operator= (const ClapModule&) = delete;

private:
    void* handle = nullptr;
    const clap_plugin_entry_t* entry = nullptr;
    std::string loadError;
};
