#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// One embedded sample, decoded once at its own rate. Shared read-only once
// decoded (see SharedSamples).
class SampleSource
{
public:
    // Takes what the reader holds into a two-channel buffer: a mono file is
    // doubled, a file with more channels gives its first two. A reader that
    // reports a length we cannot index or a rate we cannot resample from
    // leaves the source as it was.
    void loadFrom (juce::AudioFormatReader& reader);

    juce::AudioBuffer<float> buffer;
    double sampleRate = 0.0;
    bool loaded = false;
};
