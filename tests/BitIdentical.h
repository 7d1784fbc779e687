/*
 * Compares two float buffers for an identical shape and, with memcmp, identical sample bits per
 * channel, so -0.0 and 0.0 differ.
 */
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstring>

// Pass-through means the same bits, not merely close values.
inline bool bitIdentical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;

    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;

    return true;
}
