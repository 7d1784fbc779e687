// Run: verdicto_bench --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
// and compare the medians of BM_ProcessBlock with BM_PassThroughBaseline of the same size.
#include "processor/VerdictoAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <limits>

namespace
{
constexpr double hostRate = 48000.0;

juce::AudioBuffer<float> noise (int samples)
{
    juce::Random random (5);
    juce::AudioBuffer<float> buffer (2, samples);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (ch, i, 0.5f * (2.0f * random.nextFloat() - 1.0f));

    return buffer;
}

void triggerEverything (SoundpadEngine& soundpad)
{
    for (int pad = 0; pad < SoundpadEngine::numPads; ++pad)
        soundpad.triggerPad (pad);

    soundpad.triggerBell();
}

// Both loops start by copying the host's input into the block, as a host
// fills its buffer; then one runs the plug-in and the other the least a
// measuring pass-through could do.
void BM_ProcessBlock (benchmark::State& state)
{
    const auto size = (int) state.range (0);
    VerdictoAudioProcessor processor;
    processor.setPlayConfigDetails (2, 2, hostRate, size);
    processor.prepareToPlay (hostRate, size);

    const auto input = noise (size);
    juce::AudioBuffer<float> block (2, size);
    juce::MidiBuffer midi;

    // Retrigger before the shortest sample (pad 7, about half a second) ends,
    // so all ten voices sound in every block.
    int shortest = std::numeric_limits<int>::max();

    for (const auto& voice : processor.soundpad.voices)
        shortest = juce::jmin (shortest, voice.buffer->getNumSamples());

    const auto blocksPerTrigger = juce::jmax (1, shortest / size - 1);
    int untilTrigger = 0;

    for (auto _ : state)
    {
        if (untilTrigger-- == 0)
        {
            triggerEverything (processor.soundpad);
            untilTrigger = blocksPerTrigger - 1;
        }

        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, input, ch, 0, size);

        processor.processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    auto sounding = processor.soundpad.bellVoice.playing.load();

    for (int pad = 0; pad < SoundpadEngine::numPads; ++pad)
        sounding = sounding && processor.soundpad.isPadPlaying (pad);

    if (! sounding)
        state.SkipWithError ("not every voice was sounding");

    state.SetItemsProcessed (state.iterations() * size);
}

void BM_PassThroughBaseline (benchmark::State& state)
{
    const auto size = (int) state.range (0);
    const auto input = noise (size);
    juce::AudioBuffer<float> block (2, size);

    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, input, ch, 0, size);

        auto rms = 0.0f, peak = 0.0f;

        for (int ch = 0; ch < 2; ++ch)
        {
            rms += block.getRMSLevel (ch, 0, size);
            peak = juce::jmax (peak, block.getMagnitude (ch, 0, size));
        }

        benchmark::DoNotOptimize (rms);
        benchmark::DoNotOptimize (peak);
    }

    state.SetItemsProcessed (state.iterations() * size);
}

// A rate no other instance plays at: the resample itself.
void BM_Prepare48kTo44k (benchmark::State& state)
{
    SoundpadEngine soundpad;

    for (auto _ : state)
    {
        state.PauseTiming();
        soundpad.prepare (48000.0);
        state.ResumeTiming();

        soundpad.prepare (44100.0);
        benchmark::DoNotOptimize (soundpad.voices[0].buffer->getReadPointer (0));
    }
}
} // namespace

BENCHMARK (BM_PassThroughBaseline)->Arg (32)->Arg (64)->Arg (256)->Arg (1024);
BENCHMARK (BM_ProcessBlock)->Arg (32)->Arg (64)->Arg (256)->Arg (1024);
BENCHMARK (BM_Prepare48kTo44k)->Unit (benchmark::kMillisecond);
