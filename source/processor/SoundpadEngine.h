#pragma once

#include "SampleSource.h"
#include "SampleVoice.h"

#include <array>

// The nine pads and the bell. The samples are decoded from the embedded assets
// when the engine is built and resampled to the host's rate in prepare(); the
// audio callback plays `voices` and `bellVoice` directly, the editor only
// triggers them and asks whether a pad sounds.
class SoundpadEngine
{
public:
    static constexpr int numPads = 9;

    SoundpadEngine();
    ~SoundpadEngine();

    // Called from prepareToPlay, never while a block is processed. Stops every
    // voice unless the rate is unchanged; pending triggers are kept.
    void prepare (double newSampleRate);

    void triggerPad (int padIndex);
    void triggerBell();
    bool isPadPlaying (int padIndex) const;

    // Decodes an in-memory audio file into target with JUCE's basic formats;
    // data the formats do not recognise leaves target untouched.
    static void loadSample (SampleSource& target, const void* data, int sizeInBytes);

    // The source at targetRate, with the source's channel count. Rates closer
    // than 0.01 Hz give an exact copy.
    static juce::AudioBuffer<float> resample (const juce::AudioBuffer<float>& source,
                                              double sourceRate,
                                              double targetRate);

    std::array<SampleSource, numPads> sources;
    std::array<SampleVoice, numPads> voices;
    SampleSource bellSource;
    SampleVoice bellVoice;
    double sampleRate = 44100.0;

private:
    void loadPadSamples();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SoundpadEngine)
};
