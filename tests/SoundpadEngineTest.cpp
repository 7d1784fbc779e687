/*
 * Tests how samples are loaded into SampleSource, how SoundpadEngine::resample sizes and fills
 * buffers, and how an engine prepares and triggers its voices. FakeReader gives loadFrom a reader
 * of any shape with predictable sample values. floatWav builds real WAV files in memory for
 * loadSample. syntheticSources and the fixture give the engine small constant pads and a bell in
 * place of the embedded ones. The engine tests follow the order the engine needs: samples chosen
 * (useSamples) before the first prepare, prepare before any trigger takes effect, then play to
 * advance a voice. The last test checks the embedded samples themselves.
 */
#include "TestSamples.h"
#include "processor/SoundpadEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace
{
// Stands in for a decoder: reports whatever shape it is given and delivers
// channel ch, sample i as (ch + 1) * 1000 + i.
struct FakeReader : juce::AudioFormatReader
{
    // The base gets no stream because readSamples never reads one. Any length or rate is accepted,
    // including impossible ones, so loadFrom's checks can be tested.
    FakeReader (unsigned int channels, juce::int64 length, double rate)
        : juce::AudioFormatReader (nullptr, "Fake")
    {
        numChannels = channels;
        lengthInSamples = length;
        sampleRate = rate;
        bitsPerSample = 32;
        // With 32-bit float data, JUCE hands readSamples float buffers behind int pointers, hence
        // the reinterpret_cast below.
        usesFloatingPointData = true;
    }

    // Writes (ch + 1) × 1000 + start + i, so channel 1, sample 7 reads 2007. Destination channels
    // past numDest or numChannels, and null ones, are skipped.
    bool readSamples (int* const* dest, int numDest, int offset, juce::int64 start, int num) override
    {
        for (int ch = 0; ch < juce::jmin (numDest, (int) numChannels); ++ch)
            if (dest[ch] != nullptr)
                for (int i = 0; i < num; ++i)
                    reinterpret_cast<float*> (dest[ch])[offset + i] = (float) ((ch + 1) * 1000 + start + i);

        return true;
    }
};

// The value FakeReader gives at channel ch, sample i: fakeSample (1, 7) is 2007.
float fakeSample (int ch, int i) { return (float) ((ch + 1) * 1000 + i); }

juce::MemoryBlock floatWav (const juce::AudioBuffer<float>& content, double rate)
{
    juce::MemoryBlock block;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::MemoryOutputStream (block, false), rate, (unsigned int) content.getNumChannels(), 32, {}, 0));
    writer->writeFromAudioSampleBuffer (content, 0, content.getNumSamples());
    // Destroying the writer finishes the WAV header, so block holds a whole file only after this
    // line.
    writer.reset();
    return block;
}

// Small synthetic samples in place of the embedded ones, so each test knows
// exactly what every pad holds.
SharedSamples::Sources syntheticSources (double rate, int length)
{
    SharedSamples::Sources sources;

    // Pad i holds the constant 0.01 × (i + 1), so pad 0 is 0.01 and pad 8 is 0.09. The bell is
    // 0.5.
    for (int i = 0; i < SoundpadEngine::numPads; ++i)
        sources.pads[(size_t) i] = testsamples::source (testsamples::constant (2, length, 0.01f * (float) (i + 1)), rate);

    sources.bell = testsamples::source (testsamples::constant (2, length, 0.5f), rate);
    return sources;
}

std::shared_ptr<SharedSamples> share (SharedSamples::Sources sources)
{
    return std::make_shared<SharedSamples> (std::move (sources));
}

// Mixes numSamples of the voice into a silent stereo block, advancing the voice as the audio
// thread would.
juce::AudioBuffer<float> play (SampleVoice& voice, int numSamples)
{
    juce::AudioBuffer<float> block (2, numSamples);
    block.clear();
    voice.mixInto (block, numSamples, 1.0f);
    return block;
}
} // namespace

TEST (SampleSourceLoading, ReaderChannelsBecomeTwo)
{
    // secondFrom names the reader channel that lands in buffer channel 1: 0 for a mono file, 1 for
    // a wider one.
    const struct { unsigned int channels; int secondFrom; } cases[] = {
        { 1, 0 }, // mono is doubled
        { 2, 1 },
        { 3, 1 }, // only the first two of a wider file
        { 6, 1 },
    };

    for (const auto& c : cases)
    {
        FakeReader reader (c.channels, 50, 22050.0);
        SampleSource source;
        source.loadFrom (reader);

        ASSERT_TRUE (source.loaded) << c.channels;
        EXPECT_EQ (source.sampleRate, 22050.0);
        ASSERT_EQ (source.buffer.getNumChannels(), 2);
        ASSERT_EQ (source.buffer.getNumSamples(), 50);

        for (int i = 0; i < 50; ++i)
        {
            EXPECT_EQ (source.buffer.getSample (0, i), fakeSample (0, i));
            EXPECT_EQ (source.buffer.getSample (1, i), fakeSample (c.secondFrom, i)) << c.channels << " channels, sample " << i;
        }
    }
}

TEST (SampleSourceLoading, ImpossibleLengthsAndRatesLeaveTheSourceUnloaded)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();
    // One past the largest int, a length an AudioBuffer's int sample count cannot hold.
    const auto pastInt = (juce::int64) std::numeric_limits<int>::max() + 1;

    const struct { juce::int64 length; double rate; } cases[] = {
        { pastInt, 48000.0 },
        { (juce::int64) 1 << 40, 48000.0 },
        { -1, 48000.0 },
        { 100, 0.0 },
        { 100, -48000.0 },
        { 100, nan },
        { 100, inf },
    };

    for (const auto& c : cases)
    {
        FakeReader reader (2, c.length, c.rate);
        SampleSource source;
        source.loadFrom (reader);

        EXPECT_FALSE (source.loaded) << c.length << " samples at " << c.rate << " Hz";
        // A rejected reader leaves no partial state: no channels and no rate.
        EXPECT_EQ (source.buffer.getNumChannels(), 0);
        EXPECT_EQ (source.sampleRate, 0.0);
    }

    // An empty file is a sample, just a silent one.
    FakeReader empty (2, 0, 48000.0);
    SampleSource source;
    source.loadFrom (empty);
    EXPECT_TRUE (source.loaded);
    EXPECT_EQ (source.buffer.getNumChannels(), 2);
    EXPECT_EQ (source.buffer.getNumSamples(), 0);
}

TEST (SampleSourceLoading, DecodesAFileHeldInMemory)
{
    // Each sample differs by channel and index, so any offset or swapped channel would show.
    const auto content = testsamples::make (2, 300, [] (int ch, int i) { return (ch == 0 ? 0.001f : -0.002f) * (float) i; });
    const auto wav = floatWav (content, 32000.0);

    SampleSource source;
    SoundpadEngine::loadSample (source, wav.getData(), (int) wav.getSize());

    ASSERT_TRUE (source.loaded);
    EXPECT_EQ (source.sampleRate, 32000.0);
    ASSERT_EQ (source.buffer.getNumSamples(), 300);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 300; ++i)
            ASSERT_EQ (source.buffer.getSample (ch, i), content.getSample (ch, i));

    const auto mono = floatWav (testsamples::make (1, 10, [] (int, int i) { return 0.1f * (float) i; }), 44100.0);
    SampleSource monoSource;
    SoundpadEngine::loadSample (monoSource, mono.getData(), (int) mono.getSize());
    ASSERT_TRUE (monoSource.loaded);
    // The mono file's second channel repeats the first: sample 7 is 0.7.
    EXPECT_EQ (monoSource.buffer.getSample (1, 7), 0.1f * 7.0f);
}

TEST (SampleSourceLoading, DataNoFormatOpensLeavesTheSourceAsItWas)
{
    const char garbage[] = "this is not an audio file at all, not even close";

    SampleSource source;
    // Unreadable bytes, a null pointer and a zero size each leave the source unloaded.
    SoundpadEngine::loadSample (source, garbage, (int) sizeof (garbage));
    SoundpadEngine::loadSample (source, nullptr, 100);
    SoundpadEngine::loadSample (source, garbage, 0);

    EXPECT_FALSE (source.loaded);
    EXPECT_EQ (source.buffer.getNumChannels(), 0);
    EXPECT_EQ (source.sampleRate, 0.0);
}

TEST (Resample, LengthIsRoundedUp)
{
    // 1000 × 44100 / 48000 = 918.75 → 919; 1000 × 48000 / 44100 ≈ 1088.43 → 1089; an empty input
    // stays empty.
    const struct { int length; double from, to; int expected; } cases[] = {
        { 1000, 48000.0, 44100.0, 919 }, // 918.75
        { 100, 48000.0, 96000.0, 200 },
        { 1000, 44100.0, 48000.0, 1089 }, // 1088.43
        { 0, 48000.0, 44100.0, 0 },
    };

    for (const auto& c : cases)
    {
        const auto result = SoundpadEngine::resample (testsamples::constant (2, c.length, 0.5f), c.from, c.to);
        EXPECT_EQ (result.getNumSamples(), c.expected) << c.length << " at " << c.from << " -> " << c.to;
        EXPECT_EQ (result.getNumChannels(), 2);
    }

    // The channel count follows the input, here mono.
    EXPECT_EQ (SoundpadEngine::resample (testsamples::constant (1, 10, 0.5f), 48000.0, 96000.0).getNumChannels(), 1);
}

TEST (Resample, RatesCloserThanAHundredthOfAHertzCopyExactly)
{
    const auto source = testsamples::make (2, 777, [] (int ch, int i) { return std::sin (0.37f * (float) i + (float) ch); });

    for (const auto to : { 48000.0, 48000.009, 47999.991 })
    {
        const auto copy = SoundpadEngine::resample (source, 48000.0, to);
        ASSERT_EQ (copy.getNumSamples(), 777) << to;

        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (std::memcmp (copy.getReadPointer (ch), source.getReadPointer (ch), 777 * sizeof (float)), 0) << to;
    }

    // 48000.02 is more than a hundredth of a hertz away: 777 × 48000.02 / 48000 ≈ 777.0003,
    // rounded up to 778.
    EXPECT_EQ (SoundpadEngine::resample (source, 48000.0, 48000.02).getNumSamples(), 778);

    juce::AudioBuffer<float> flaggedClear (2, 50);
    flaggedClear.clear();
    // A buffer JUCE has marked as cleared still comes back as 50 real samples of zero.
    const auto copy = SoundpadEngine::resample (flaggedClear, 48000.0, 48000.0);
    EXPECT_EQ (copy.getNumSamples(), 50);
    EXPECT_EQ (copy.getMagnitude (0, 50), 0.0f);
}

TEST (Resample, FollowsTheWaveform)
{
    // A slow sine stays a sine at the new rate, delayed by the interpolator's two samples.
    const double from = 48000.0, to = 44100.0, hz = 440.0;
    const auto source = testsamples::make (1, 4800, [&] (int, int i) { return (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / from); });
    const auto result = SoundpadEngine::resample (source, from, to);

    // The first five and last three outputs are skipped, where the interpolator has too little
    // history or input for the comparison.
    for (int i = 5; i < result.getNumSamples() - 3; ++i)
    {
        // Output i lies at source position i × 48000 / 44100, minus the two-sample delay. For i =
        // 100 that is about 106.84.
        const auto sourcePosition = i * (from / to) - 2.0;
        ASSERT_NEAR (result.getSample (0, i), std::sin (juce::MathConstants<double>::twoPi * hz * sourcePosition / from), 1.0e-4) << i;
    }
}

TEST (Resample, NeverReadsPastTheLastSourceSample)
{
    // In these cases length / ratio is a whole number in exact arithmetic but
    // rounds just above it, so the output gets one sample more than the
    // source covers and the interpolator's position steps onto the sample
    // after the last. The source is followed in memory by a NaN, which spoils
    // every output sample computed from it.
    const struct { int length; double from, to; } cases[] = {
        { 57, 10260.0, 44100.0 },
        { 79, 14220.0, 44100.0 },
    };

    const auto sentinel = std::numeric_limits<float>::quiet_NaN();

    for (const auto& c : cases)
    {
        // One slot past the source holds a NaN, outside the buffer's view but where an overrun
        // would read.
        std::vector<float> memory ((size_t) c.length + 1, 0.25f);
        memory.back() = sentinel;
        float* channels[] = { memory.data() };
        // The buffer points into memory without copying it, so the sentinel sits right after its
        // last sample.
        const juce::AudioBuffer<float> source (channels, 1, c.length);

        // The fixture really is on the edge: unguarded, the interpolator reads the sentinel.
        const auto ratio = c.from / c.to;
        const auto outputLength = (int) std::ceil (c.length / ratio);
        std::vector<float> unguarded ((size_t) outputLength);
        juce::LagrangeInterpolator interpolator;
        // A plain LagrangeInterpolator consumes length + 1 inputs here, and its last output
        // carries the NaN.
        ASSERT_EQ (interpolator.process (ratio, memory.data(), unguarded.data(), outputLength), c.length + 1);
        ASSERT_TRUE (std::isnan (unguarded.back()));

        const auto result = SoundpadEngine::resample (source, c.from, c.to);
        ASSERT_EQ (result.getNumSamples(), outputLength);
        // Every output must be finite and near the source's 0.25, so no output sample drew on the
        // sentinel.
        for (int i = 0; i < outputLength; ++i)
            ASSERT_TRUE (std::isfinite (result.getSample (0, i)) && std::abs (result.getSample (0, i)) <= 0.3f)
                << c.length << " at " << c.from << ", sample " << i;
    }
}

TEST (Resample, RatesThatGiveNoLengthGiveAnEmptySample)
{
    const auto source = testsamples::constant (2, 100, 0.5f);

    // Zero, negative and NaN target rates give no length; the channel count is kept.
    for (const auto to : { 0.0, -44100.0, std::numeric_limits<double>::quiet_NaN() })
    {
        const auto result = SoundpadEngine::resample (source, 48000.0, to);
        EXPECT_EQ (result.getNumChannels(), 2);
        EXPECT_EQ (result.getNumSamples(), 0) << to;
    }
}

class SoundpadEngineTest : public ::testing::Test
{
protected:
    // Swaps one source of the fixture's set before the engine first prepares.
    void replaceSources (std::function<void (SharedSamples::Sources&)> change)
    {
        // Builds the same synthetic set as the default engine, lets the test alter it, then hands
        // it over before any prepare.
        auto sources = syntheticSources (48000.0, 1000);
        change (sources);
        engine.useSamples (share (std::move (sources)));
    }

    // Each test's engine starts with 1000-sample synthetic sources at 48000 Hz instead of the
    // embedded samples.
    SoundpadEngine engine { share (syntheticSources (48000.0, 1000)) };
};

TEST_F (SoundpadEngineTest, NothingTriggersBeforeTheFirstPrepare)
{
    for (int i = 0; i < SoundpadEngine::numPads; ++i)
    {
        engine.triggerPad (i);
        // Before the first prepare the voices have no buffers, and presses are not recorded.
        EXPECT_FALSE (engine.voices[(size_t) i].trigger.load());
        EXPECT_FALSE (engine.isPadPlaying (i));
    }

    engine.triggerBell();
    EXPECT_FALSE (engine.bellVoice.trigger.load());
}

TEST_F (SoundpadEngineTest, FirstPrepareResamplesEvenAtTheDefaultRate)
{
    // The engine starts at 44100 Hz, yet the first prepare at that rate still builds 919-sample
    // buffers from the 1000 at 48000.
    ASSERT_EQ (engine.sampleRate, 44100.0);
    engine.prepare (44100.0);

    for (const auto* voice : { &engine.voices[0], &engine.voices[8], &engine.bellVoice })
    {
        EXPECT_TRUE (voice->loaded);
        EXPECT_EQ (voice->buffer->getNumSamples(), 919);
        EXPECT_EQ (voice->buffer->getNumChannels(), 2);
    }
}

TEST_F (SoundpadEngineTest, PrepareKeepsVoicesUnlessTheRateMovesMoreThanAHundredthOfAHertz)
{
    engine.prepare (44100.0);

    // A NaN rate counts as keeping the voice, because a NaN prepare changes nothing.
    const struct { double rate; bool keepsSounding; } cases[] = {
        { 44100.0, true },
        { 44100.005, true },
        { 44099.995, true },
        { std::numeric_limits<double>::quiet_NaN(), true },
        { 44100.02, false },
        { 48000.0, false },
    };

    for (const auto& c : cases)
    {
        // Preparing at 44100 first resets the rate after a case that moved it away.
        engine.prepare (44100.0);
        engine.triggerPad (2);
        play (engine.voices[2], 100);
        ASSERT_TRUE (engine.isPadPlaying (2));

        engine.prepare (c.rate);
        EXPECT_EQ (engine.isPadPlaying (2), c.keepsSounding) << c.rate;
        // A kept voice stays at position 100 from the play above; a replaced one goes back to 0
        // and stops.
        EXPECT_EQ (engine.voices[2].position, c.keepsSounding ? 100 : 0) << c.rate;
        EXPECT_TRUE (engine.voices[2].loaded);
    }
}

TEST_F (SoundpadEngineTest, ARateThatIsNotANumberPreparesNothing)
{
    engine.prepare (std::numeric_limits<double>::quiet_NaN());
    EXPECT_FALSE (engine.voices[0].loaded);
    // A NaN prepare loads nothing and leaves the default rate.
    EXPECT_EQ (engine.sampleRate, 44100.0);

    engine.prepare (48000.0);
    EXPECT_TRUE (engine.voices[0].loaded);
    // At the sources' own rate the buffers keep all 1000 samples.
    EXPECT_EQ (engine.voices[0].buffer->getNumSamples(), 1000);
}

TEST_F (SoundpadEngineTest, APendingTriggerSurvivesPrepare)
{
    // Pad 2 becomes a ramp starting at 1, so sample 10 of its buffer at the new rate is nonzero
    // and can be found in the output.
    replaceSources ([] (auto& sources) { sources.pads[2].buffer = testsamples::make (2, 1000, [] (int, int i) { return (float) (i + 1); }); });
    engine.prepare (48000.0);
    engine.triggerPad (2);
    engine.triggerBell();

    // A prepare at another rate swaps the buffers but keeps pending presses. The voice then plays
    // from the start of its new buffer.
    engine.prepare (96000.0);
    EXPECT_TRUE (engine.voices[2].trigger.load());
    EXPECT_TRUE (engine.bellVoice.trigger.load());

    const auto block = play (engine.voices[2], 64);
    EXPECT_TRUE (engine.isPadPlaying (2));
    EXPECT_EQ (engine.voices[2].position, 64);
    EXPECT_EQ (block.getSample (0, 10), engine.voices[2].buffer->getSample (0, 10));
}

TEST_F (SoundpadEngineTest, PadIndicesOutsideTheNineAreIgnored)
{
    engine.prepare (48000.0);

    // -1, 9, 100 and the smallest int are outside the pads and are ignored; no voice's trigger is
    // set.
    for (const auto index : { -1, 9, 100, std::numeric_limits<int>::min() })
    {
        engine.triggerPad (index);
        EXPECT_FALSE (engine.isPadPlaying (index));
    }

    for (const auto& voice : engine.voices)
        EXPECT_FALSE (voice.trigger.load());
}

TEST_F (SoundpadEngineTest, AnUnloadedSourceGivesASilentPadAndLeavesTheOthers)
{
    replaceSources ([] (auto& sources) { sources.pads[4] = SampleSource {}; });
    engine.prepare (48000.0);

    // Pad 4 has no source, so its voice stays unloaded and refuses presses, while every other pad
    // takes them.
    engine.triggerPad (4);
    EXPECT_FALSE (engine.voices[4].trigger.load());
    EXPECT_FALSE (engine.voices[4].loaded);

    for (int i = 0; i < SoundpadEngine::numPads; ++i)
    {
        if (i == 4)
            continue;

        engine.triggerPad (i);
        EXPECT_TRUE (engine.voices[(size_t) i].loaded);
        EXPECT_TRUE (engine.voices[(size_t) i].trigger.load()) << i;
    }
}

TEST_F (SoundpadEngineTest, WithoutPadOneEveryPrepareResamplesAgain)
{
    replaceSources ([] (auto& sources) { sources.pads[0] = SampleSource {}; });
    engine.prepare (48000.0);
    engine.triggerPad (1);
    play (engine.voices[1], 100);

    // With pad 1's source missing, a second prepare at the same 48000 Hz stops pad 2. A same-rate
    // prepare with every source loaded would keep it playing.
    engine.prepare (48000.0);
    EXPECT_FALSE (engine.isPadPlaying (1));
}

TEST (EmbeddedSamples, AllTenDecodeInStereoAt48kHzAndPlayAtTheHostRate)
{
    SoundpadEngine engine;

    // Frames of 1152 samples per channel, pad 1 to pad 9 and then the bell.
    const int frames[] = { 55, 83, 157, 60, 155, 153, 21, 28, 154, 143 };
    std::vector<const SampleSource*> sources;

    for (const auto& s : engine.getSamples().sources().pads)
        sources.push_back (&s);

    sources.push_back (&engine.getSamples().sources().bell);

    for (size_t i = 0; i < sources.size(); ++i)
    {
        const auto& s = *sources[i];
        ASSERT_TRUE (s.loaded) << "sample " << i;
        EXPECT_EQ (s.sampleRate, 48000.0);
        EXPECT_EQ (s.buffer.getNumChannels(), 2);
        // Pad 1, for example, holds 55 × 1152 = 63360 samples per channel.
        EXPECT_EQ (s.buffer.getNumSamples(), frames[i] * 1152) << "sample " << i;
        EXPECT_GT (s.buffer.getMagnitude (0, s.buffer.getNumSamples()), 0.5f);
    }

    engine.prepare (44100.0);

    for (int i = 0; i < SoundpadEngine::numPads; ++i)
    {
        // At 44100 Hz pad 1 becomes 63360 × 44100 / 48000 = 58212 samples, already whole.
        EXPECT_EQ (engine.voices[(size_t) i].buffer->getNumSamples(), (int) std::ceil (frames[i] * 1152 * 44100.0 / 48000.0));
        engine.triggerPad (i);
        play (engine.voices[(size_t) i], 512);
        EXPECT_TRUE (engine.isPadPlaying (i)) << i;
    }

    engine.triggerBell();
    // After 4096 samples the bell is still playing and clearly audible.
    const auto bell = play (engine.bellVoice, 4096);
    EXPECT_TRUE (engine.bellVoice.playing.load());
    EXPECT_GT (bell.getRMSLevel (0, 0, 4096), 0.01f);
}
