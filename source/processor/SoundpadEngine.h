#pragma once

#include "SampleSource.h"
#include "SampleVoice.h"
#include "SharedSamples.h"

#include <array>
#include <memory>

// The nine pads and the bell of one instance. The decoded samples and the
// buffers at each host rate are shared with every other instance of the
// process (SharedSamples); each instance has its own voices, so what one
// plays, and when, is its own. The audio callback plays `voices` and
// `bellVoice` directly, the editor only triggers them and asks whether a pad
// sounds.
class SoundpadEngine
{
public:
    static constexpr int numPads = SharedSamples::numPads;

    // Plays the embedded samples, decoding them first when no other engine
    // of the process holds them.
    SoundpadEngine();
    explicit SoundpadEngine (std::shared_ptr<SharedSamples> samplesToPlay);
    ~SoundpadEngine();

    // Called from prepareToPlay, never while a block is processed. Stops every
    // voice unless the rate is unchanged; pending triggers are kept, and a
    // voice that stays loaded accepts presses throughout.
    void prepare (double newSampleRate);

    // Plays other samples from the next prepare() on; until then every voice
    // is unloaded. Not while a block is processed.
    void useSamples (std::shared_ptr<SharedSamples> samplesToPlay);

    const SharedSamples& getSamples() const { return *samples; }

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

    std::array<SampleVoice, numPads> voices;
    SampleVoice bellVoice;
    double sampleRate = 44100.0;

private:
    std::shared_ptr<SharedSamples> samples;
    // What the voices point into; held until they point elsewhere.
    std::shared_ptr<const SharedSamples::AtRate> buffers;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SoundpadEngine)
};
