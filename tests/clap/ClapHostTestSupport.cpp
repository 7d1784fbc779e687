/*
 * Fills a two-channel block with seeded random samples, keeps an untouched copy, and points the
 * CLAP audio buffers at the channel data a plug-in reads and writes. process() then wraps one
 * block, its events and its transport into a clap_process_t and calls the plug-in. Both checks
 * read through outputChannels, so an in-place block is checked in the buffer the plug-in
 * overwrote.
 */
#include "ClapHostTestSupport.h"

#include <cstring>
#include <random>

namespace ClapHostTestSupport
{
StereoBlock::StereoBlock (uint32_t frames, bool inPlace, unsigned seed) : numFrames (frames)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> sample (-1.0f, 1.0f);

    for (size_t ch = 0; ch < 2; ++ch)
    {
        input[ch].resize (frames);
        output[ch].assign (frames, 0.0f);

        for (auto& s : input[ch])
            s = sample (random);

        // The copy survives in-place processing, which overwrites input, so outputMatchesInput()
        // still compares against the samples from before the call.
        original[ch] = input[ch];
        inputChannels[ch] = input[ch].data();
        // In place, both pointer arrays name the same vectors, and output is left as unused zeros.
        outputChannels[ch] = inPlace ? input[ch].data() : output[ch].data();
    }

    // These buffers point into this object's own arrays, so a copy of a StereoBlock would still
    // point at the original's data.
    inputBuffer.data32 = inputChannels.data();
    inputBuffer.channel_count = 2;
    outputBuffer.data32 = outputChannels.data();
    outputBuffer.channel_count = 2;
}

bool StereoBlock::outputMatchesInput() const
{
    for (size_t ch = 0; ch < 2; ++ch)
        if (std::memcmp (outputChannels[ch], original[ch].data(), sizeof (float) * numFrames) != 0)
            return false;

    return true;
}

bool StereoBlock::outputIsSilent() const
{
    for (size_t ch = 0; ch < 2; ++ch)
        for (uint32_t i = 0; i < numFrames; ++i)
            if (outputChannels[ch][i] != 0.0f)
                return false;

    return true;
}

clap_process_status process (const clap_plugin_t& plugin, const ProcessCall& call)
{
    // A host always passes event lists, empty ones when it has nothing to say.
    static const InputEvents noInput;
    OutputEvents discarded;

    clap_process_t p {};
    // -1 tells the plug-in that no steady sample counter is available.
    p.steady_time = -1;
    p.frames_count = call.audio.numFrames;
    p.transport = call.transport;
    p.audio_inputs = call.inputConnected ? &call.audio.inputBuffer : nullptr;
    p.audio_inputs_count = call.inputConnected ? 1 : 0;
    p.audio_outputs = &call.audio.outputBuffer;
    p.audio_outputs_count = 1;
    p.in_events = (call.in != nullptr ? call.in : &noInput)->get();
    p.out_events = (call.out != nullptr ? call.out : &discarded)->get();

    return plugin.process (&plugin, &p);
}
} // namespace ClapHostTestSupport
