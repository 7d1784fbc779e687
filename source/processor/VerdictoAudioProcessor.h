#pragma once

#include "SoundpadEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <vector>

class VerdictoAudioProcessor : public juce::AudioProcessor
{
public:
    VerdictoAudioProcessor();
    ~VerdictoAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Written by the audio thread once per block, read by the editor.
    std::atomic<float> padMixRms { 0.0f };
    std::atomic<float> inputRms { 0.0f };
    std::atomic<float> hostBpm { 0.0f };
    std::atomic<float> inputPeak { 0.0f };
    std::atomic<float> hostSampleRate { 44100.0f };

    juce::AudioProcessorValueTreeState parameters;
    SoundpadEngine soundpad;

private:
    juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    // The pads are mixed in stretches of at most this many samples. A host may
    // announce blocks of up to 2^31 - 1 samples; the pad mix's memory stays
    // bounded whatever it announces or sends.
    static constexpr int maxPadMixSamples = 8192;

    // The pads are mixed here before gain and clip; sized in prepareToPlay so
    // that blocks up to the announced size need no memory on the audio thread.
    juce::AudioBuffer<float> padMixBuffer;

    // Per channel, the sum of the squared pad mix over the block so far, for
    // a block mixed in more than one stretch; sized with padMixBuffer.
    std::vector<double> padMixEnergy;

    // The rate the pads were last prepared for; absurd rates never get here.
    double preparedSampleRate = 44100.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VerdictoAudioProcessor)
};
