#pragma once

#include "processor/SampleSource.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>

// Small synthetic samples for the sound-pad tests: exact values, so that what
// a voice plays can be told apart sample by sample.
namespace testsamples
{
inline juce::AudioBuffer<float> make (int channels, int length, std::function<float (int ch, int i)> value)
{
    juce::AudioBuffer<float> buffer (channels, length);

    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            buffer.setSample (ch, i, value (ch, i));

    return buffer;
}

inline juce::AudioBuffer<float> constant (int channels, int length, float value)
{
    return make (channels, length, [value] (int, int) { return value; });
}

inline SampleSource source (juce::AudioBuffer<float> buffer, double rate)
{
    SampleSource s;
    s.buffer = std::move (buffer);
    s.sampleRate = rate;
    s.loaded = true;
    return s;
}
} // namespace testsamples
