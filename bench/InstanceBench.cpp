// What another instance of the plug-in costs a host: building one (the first
// of the process, or one while another exists) and preparing one at a rate
// that another instance already plays at. Only the processor's public face is
// used, so the same file measures any version of the sound-pad engine.
#include "processor/VerdictoAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
constexpr int blockSize = 512;

// Nothing else alive: every iteration builds the process's first instance.
void BM_FirstInstance (benchmark::State& state)
{
    for (auto _ : state)
    {
        VerdictoAudioProcessor processor;
        benchmark::DoNotOptimize (&processor.soundpad);
    }
}

void BM_InstanceWhileAnotherExists (benchmark::State& state)
{
    VerdictoAudioProcessor existing;
    existing.prepareToPlay (48000.0, blockSize);

    for (auto _ : state)
    {
        VerdictoAudioProcessor processor;
        benchmark::DoNotOptimize (&processor.soundpad);
    }
}

// A fresh instance (built outside the timing) prepared at the rate of one
// that is already playing.
void BM_PrepareAtARateInUse (benchmark::State& state)
{
    const auto rate = (double) state.range (0);
    VerdictoAudioProcessor existing;
    existing.prepareToPlay (rate, blockSize);

    for (auto _ : state)
    {
        state.PauseTiming();
        auto processor = std::make_unique<VerdictoAudioProcessor>();
        state.ResumeTiming();

        processor->prepareToPlay (rate, blockSize);
        benchmark::DoNotOptimize (&processor->soundpad);

        state.PauseTiming();
        processor.reset();
        state.ResumeTiming();
    }
}
} // namespace

BENCHMARK (BM_FirstInstance)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_InstanceWhileAnotherExists)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_PrepareAtARateInUse)->Arg (44100)->Arg (48000)->Unit (benchmark::kMillisecond)->Iterations (20);
