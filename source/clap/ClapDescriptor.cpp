#include "ClapDescriptor.h"

// Name, vendor, version and description come from the build configuration
// (JucePlugin_*), which the VST3 module shares.
namespace ClapDescriptor
{
const clap_plugin_descriptor_t& get()
{
    static const char* features[] = { CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, CLAP_PLUGIN_FEATURE_UTILITY, nullptr };

    static const clap_plugin_descriptor_t descriptor {
        version,
        pluginId,
        JucePlugin_Name,
        JucePlugin_Manufacturer,
        JucePlugin_ManufacturerWebsite,
        "",
        "",
        JucePlugin_VersionString,
        JucePlugin_Desc,
        features,
    };

    return descriptor;
}
} // namespace ClapDescriptor
