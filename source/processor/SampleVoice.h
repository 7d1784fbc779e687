#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

// One pad (or the bell) at the host's rate. The message thread only sets
// `trigger` and reads `playing`; everything else belongs to the audio thread
// while blocks are processed, and to SoundpadEngine::prepare in between.
class SampleVoice
{
public:
    // Takes a pending trigger, then adds the next numSamples of the sample
    // (or what is left of it) times gain to the start of every channel of
    // destination: channel 0 gets the voice's first channel, every other
    // channel its second. Ends the voice in the block that plays its last sample.
    void mixInto (juce::AudioBuffer<float>& destination, int numSamples, float gain);

    juce::AudioBuffer<float> buffer;
    std::atomic<bool> trigger { false };
    std::atomic<bool> playing { false };
    int position = 0;
    bool loaded = false;
};
