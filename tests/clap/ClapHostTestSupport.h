#pragma once

// What the CLAP host tests share: a stereo block of audio as a host lays it
// out, and a process() call built from it.

#include "ClapTestHost.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace ClapHostTestSupport
{
// The plug-in's id, as hosts store it in their projects.
inline constexpr const char* pluginId = "com.zembo.verdicto";

// "level"'s CLAP id: fixed, since host automation refers to it.
inline constexpr clap_id levelId = 102865796;

// Two channels in and two out, each a separate buffer (out of place) or the
// input buffers reused for the output (in place, as hosts may do).
class StereoBlock
{
public:
    StereoBlock (uint32_t numFrames, bool inPlace, unsigned seed);

    uint32_t numFrames;
    std::array<std::vector<float>, 2> input, output, original;
    std::array<float*, 2> inputChannels {}, outputChannels {};
    clap_audio_buffer_t inputBuffer {}, outputBuffer {};

    bool outputMatchesInput() const;
    bool outputIsSilent() const;
};

struct ProcessCall
{
    StereoBlock& audio;
    bool inputConnected = true;
    const InputEvents* in = nullptr;
    OutputEvents* out = nullptr;
    const clap_event_transport_t* transport = nullptr;
};

// Builds the clap_process_t a host passes for this block and calls process().
clap_process_status process (const clap_plugin_t& plugin, const ProcessCall& call);
} // namespace ClapHostTestSupport
