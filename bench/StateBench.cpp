// Reading large saved states and parameter texts of hostile shapes, beside
// JUCE's own parser on the same text. Run:
//   verdicto_bench --benchmark_filter='State|Text' --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// and compare BM_LoadState and BM_ReadStateXml with BM_JuceParseXml of the same shape.
#include "processor/StateXmlReader.h"
#include "processor/VerdictoAudioProcessor.h"

#include "HostileStates.h"

#include <benchmark/benchmark.h>

namespace
{
const std::vector<LargeState>& shapes()
{
    static const auto all = largeStateTexts();
    return all;
}

const LargeState& shapeOf (benchmark::State& state)
{
    const auto& shape = shapes()[(size_t) state.range (0)];
    state.SetLabel (shape.what);
    return shape;
}

// The whole load: the reader, the tree and the parameter state.
void BM_LoadState (benchmark::State& state)
{
    const auto& shape = shapeOf (state);
    juce::MemoryOutputStream block;
    block.write ("VC2!", 4);
    block.writeInt ((int) shape.text.size());
    block.write (shape.text.data(), shape.text.size());
    block.writeByte (0);
    VerdictoAudioProcessor processor;

    for (auto _ : state)
        processor.setStateInformation (block.getData(), (int) block.getDataSize());

    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) shape.text.size());
}

void BM_ReadStateXml (benchmark::State& state)
{
    const auto& shape = shapeOf (state);

    for (auto _ : state)
        benchmark::DoNotOptimize (StateXmlReader::parse (shape.text.data(), shape.text.size()));

    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) shape.text.size());
}

// The yardstick: JUCE's parser, given the text as JUCE's state reader would.
void BM_JuceParseXml (benchmark::State& state)
{
    const auto& shape = shapeOf (state);
    const auto text = juce::String::fromUTF8 (shape.text.data(), (int) shape.text.size());

    for (auto _ : state)
        benchmark::DoNotOptimize (juce::parseXML (text));

    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) shape.text.size());
}

// A host's text for "level": a number followed by a megabyte of exponent signs.
void BM_LevelText (benchmark::State& state)
{
    VerdictoAudioProcessor processor;
    auto& level = *processor.parameters.getParameter ("level");
    const auto text = "-6 " + juce::String::repeatedString ("e", 1 << 20);

    for (auto _ : state)
        benchmark::DoNotOptimize (level.getValueForText (text));

    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) text.getNumBytesAsUTF8());
}
} // namespace

BENCHMARK (BM_LoadState)->DenseRange (0, (int) shapes().size() - 1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ReadStateXml)->DenseRange (0, (int) shapes().size() - 1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_JuceParseXml)->DenseRange (0, (int) shapes().size() - 1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_LevelText)->Unit (benchmark::kMillisecond);
