// Feeds the fuzzer's bytes to the processor as a saved state, as a VST3 host
// does through setStateInformation. Properties: nothing crashes or hangs,
// "level" stays a number within its range, a refused state changes nothing
// and tells the host nothing, and the next saved block is well formed and
// loads back to the same bytes.

#include "FuzzCheck.h"

#include "processor/StateXmlReader.h"
#include "processor/VerdictoAudioProcessor.h"

#include <cmath>
#include <cstdint>

namespace
{
struct HostListener : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    int changes = 0;
};

struct Harness
{
    Harness()
    {
        processor.addListener (&host);
        // Every input starts from the same instance state: a saved -20 dB.
        auto* level = processor.parameters.getParameter ("level");
        level->setValueNotifyingHost (level->convertTo0to1 (-20.0f));
        processor.getStateInformation (baseline);
    }

    ~Harness() { processor.removeListener (&host); }

    juce::MemoryBlock save()
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    float levelDb() { return processor.parameters.getRawParameterValue ("level")->load(); }

    juce::ScopedJuceInitialiser_GUI juce;
    VerdictoAudioProcessor processor;
    HostListener host;
    juce::MemoryBlock baseline;
};

Harness& harness()
{
    static Harness h;
    return h;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > (size_t) std::numeric_limits<int>::max())
        return 0;

    auto& h = harness();
    h.processor.setStateInformation (h.baseline.getData(), (int) h.baseline.getSize());
    const auto before = h.save();
    FUZZ_CHECK (before == h.baseline);
    h.host.changes = 0;

    h.processor.setStateInformation (data, (int) size);

    const auto db = h.levelDb();
    FUZZ_CHECK (std::isfinite (db) && db >= -100.0f && db <= 6.0f);

    const auto xml = StateXmlReader::fromBinary (data, (int) size);
    const auto accepted = xml != nullptr && xml->hasTagName (h.processor.parameters.state.getType());
    const auto after = h.save();

    if (! accepted)
    {
        FUZZ_CHECK (after == before);
        FUZZ_CHECK (h.host.changes == 0);
        FUZZ_CHECK (db == -20.0f);
    }

    // What the plug-in saves, it reads back as it was.
    const auto saved = StateXmlReader::fromBinary (after.getData(), (int) after.getSize());
    FUZZ_CHECK (saved != nullptr && saved->hasTagName (h.processor.parameters.state.getType()));
    h.processor.setStateInformation (after.getData(), (int) after.getSize());
    FUZZ_CHECK (h.save() == after);
    FUZZ_CHECK (h.levelDb() == db);
    return 0;
}
