#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

// One pad (or the bell) of one instance at the host's rate. The sample it
// plays is shared read-only with every instance prepared at that rate; the
// voice's own state is its trigger, playing flag and position. The message
// thread only sets `trigger` and reads `playing` and `loaded`; `buffer` and
// `position` belong to the audio thread while blocks are processed, and to
// SoundpadEngine::prepare in between.
class SampleVoice
{
public:
    // Takes a pending trigger, then adds the next numSamples of the sample
    // (or what is left of it) times gain to the start of every channel of
    // destination: channel 0 gets the voice's first channel, every other
    // channel its second. Ends the voice in the block that plays its last sample.
    void mixInto (juce::AudioBuffer<float>& destination, int numSamples, float gain);

    // Owned by whoever prepared the voice (SharedSamples::AtRate); never written through.
    const juce::AudioBuffer<float>* buffer = nullptr;
    std::atomic<bool> trigger { false };
    std::atomic<bool> playing { false };
    int position = 0;
    std::atomic<bool> loaded { false };
};
