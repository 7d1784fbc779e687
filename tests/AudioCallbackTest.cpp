/*
 * Exercises the processor's audio callback with synthetic stereo pads and bell at the host rate,
 * so each output sample can be predicted exactly. Rig collects sources with setPad and setBell,
 * then prepare hands them all to the sound pad engine and prepares the processor; sources set
 * after prepare never reach it. Each test triggers voices directly on the engine, runs one or more
 * blocks through processBlock and compares every sample, the meters and the voice positions with
 * values worked out by hand. The expected output is the dry input, plus the pad mix scaled by
 * level and makeup and clipped, plus the bell at a fixed gain.
 */
#include "TestSamples.h"
#include "processor/VerdictoAudioProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr double rate = 48000.0;
// 10^(9/20) ≈ 2.818, so a pad at 0.1 adds about 0.282 at 0 dB level.
constexpr float makeup = 2.8183830f; // +9 dB
// The bell always gets this gain whatever the level: a bell sample of 0.5 adds about 0.158.
constexpr float bellGain = 0.31622776f; // -10 dB

// The processor with synthetic pads at the host rate, so that each voice is
// an exact copy of its source and every output sample can be predicted.
struct Rig
{
    void setPad (int index, juce::AudioBuffer<float> content)
    {
        sources.pads[(size_t) index] = testsamples::source (std::move (content), rate);
    }

    void setBell (juce::AudioBuffer<float> content)
    {
        sources.bell = testsamples::source (std::move (content), rate);
    }

    void prepare (int blockSize)
    {
        // useSamples is only called here, so every pad and the bell must be set before prepare.
        processor.soundpad.useSamples (std::make_shared<SharedSamples> (std::move (sources)));
        // Declares a stereo in and out layout at the test rate before prepareToPlay, which
        // receives the same block size.
        processor.setPlayConfigDetails (2, 2, rate, blockSize);
        processor.prepareToPlay (rate, blockSize);
    }

    void setLevel (float decibels)
    {
        auto* level = processor.parameters.getParameter ("level");
        level->setValueNotifyingHost (level->convertTo0to1 (decibels));
        // The exact round trip lets the cases' expected values use the decibels as written.
        EXPECT_EQ (processor.parameters.getRawParameterValue ("level")->load(), decibels);
    }

    juce::AudioBuffer<float> process (juce::AudioBuffer<float> block)
    {
        juce::MidiBuffer midi;
        // The MIDI buffer stays empty: voices start from the engine's triggerPad and triggerBell
        // calls, not from MIDI.
        processor.processBlock (block, midi);
        return block;
    }

    SharedSamples::Sources sources; // none loaded until set
    VerdictoAudioProcessor processor;
};

// Two channels: +value on the first, -value on the second.
juce::AudioBuffer<float> plusMinus (int length, float value)
{
    return testsamples::make (2, length, [value] (int ch, int) { return ch == 0 ? value : -value; });
}

// ASSERT_EQ compares floats exactly and, on the first mismatch, leaves only this helper, not the
// calling test.
void expectEveryChannel (const juce::AudioBuffer<float>& block, std::function<float (int ch, int i)> expected, const char* what)
{
    for (int ch = 0; ch < block.getNumChannels(); ++ch)
        for (int i = 0; i < block.getNumSamples(); ++i)
            ASSERT_EQ (block.getSample (ch, i), expected (ch, i)) << what << ", channel " << ch << ", sample " << i;
}
} // namespace

TEST (AudioCallback, PadMixIsScaledByLevelAndMakeupThenClipped)
{
    // Worked values: -100 dB adds nothing; 0 dB gives 0.1 × 2.818 ≈ 0.282; +6 dB multiplies by a
    // further 1.995, giving about 0.562; 1.0 × 2.818 and 0.2 × 5.62 ≈ 1.12 both clip to 1.0.
    const struct { float levelDb, pad, expectedAdded; } cases[] = {
        { -100.0f, 0.1f, 0.0f },
        { 0.0f, 0.1f, 0.1f * makeup },
        { 6.0f, 0.1f, 0.1f * (1.9952624f * makeup) },
        { 0.0f, 1.0f, 1.0f }, // full scale times +9 dB is clipped
        { 6.0f, 0.2f, 1.0f },
    };

    for (const auto& c : cases)
    {
        // A fresh rig for each case, since sources are handed over at prepare and voice positions
        // carry over between blocks.
        Rig rig;
        auto& processor = rig.processor;
        rig.setPad (0, plusMinus (1000, c.pad));
        rig.prepare (64);
        rig.setLevel (c.levelDb);

        processor.soundpad.triggerPad (0);
        // The dry 0.05 is added after the clip, so the clipped cases expect 1.05 on the first
        // channel.
        const auto out = rig.process (testsamples::constant (2, 64, 0.05f));

        const auto label = juce::String (c.levelDb) + " dB, pad " + juce::String (c.pad);
        expectEveryChannel (out, [&] (int ch, int) { return 0.05f + (ch == 0 ? c.expectedAdded : -c.expectedAdded); }, label.toRawUTF8());
        // For a constant ±v on both channels the RMS is v itself, so the meter equals the added
        // value.
        EXPECT_FLOAT_EQ (processor.padMixRms.load(), c.expectedAdded) << label;

        // A silenced pad still plays through and lights its button.
        EXPECT_TRUE (processor.soundpad.isPadPlaying (0)) << label;
        // The voice advances by the whole block even at -100 dB.
        EXPECT_EQ (processor.soundpad.voices[0].position, 64);
    }
}

TEST (AudioCallback, TheClipAppliesToTheSumOfThePads)
{
    Rig rig;
    auto& processor = rig.processor;
    // Each pad stays below 1.0 alone, but together they reach about 1.409, so only a clip of their
    // sum can give exactly ±1.0.
    rig.setPad (0, plusMinus (64, 0.3f)); // 0.845 after +9 dB
    rig.setPad (1, plusMinus (64, 0.2f)); // 0.564
    rig.prepare (64);

    processor.soundpad.triggerPad (0);
    processor.soundpad.triggerPad (1);
    const auto out = rig.process (testsamples::constant (2, 64, 0.0f));

    expectEveryChannel (out, [] (int ch, int) { return ch == 0 ? 1.0f : -1.0f; }, "two pads");
    EXPECT_FLOAT_EQ (processor.padMixRms.load(), 1.0f);
}

TEST (AudioCallback, DrySignalPassesUnchangedAndIsMeasuredBeforeAnythingIsAdded)
{
    Rig rig;
    auto& processor = rig.processor;
    rig.setPad (0, plusMinus (1000, 0.3f));
    // 2.0 × 0.316 adds about 0.632 to every sample.
    rig.setBell (testsamples::constant (2, 1000, 2.0f)); // beyond full scale: the bell is not clipped
    rig.prepare (128);

    juce::Random random (3);
    // nextFloat lies in [0, 1), so the input spans [-1.5, 1.5): past full scale, which shows the
    // dry path is not clipped.
    auto input = testsamples::make (2, 128, [&] (int, int) { return 3.0f * random.nextFloat() - 1.5f; });
    // Its magnitude is above every random value, so it alone sets the peak.
    input.setSample (1, 40, -1.75f);

    processor.soundpad.triggerPad (0);
    processor.soundpad.triggerBell();
    const auto out = rig.process (input);

    const auto pad = 0.3f * makeup;
    expectEveryChannel (out, [&] (int ch, int i) { return input.getSample (ch, i) + (ch == 0 ? pad : -pad) + bellGain * 2.0f; }, "dry + pad + bell");

    // The input meter is the mean of the two channels' RMS of the dry block, taken before pad and
    // bell are added.
    EXPECT_EQ (processor.inputRms.load(), (input.getRMSLevel (0, 0, 128) + input.getRMSLevel (1, 0, 128)) / 2.0f);
    EXPECT_EQ (processor.inputPeak.load(), 1.75f);
    EXPECT_FLOAT_EQ (processor.padMixRms.load(), pad); // neither the input nor the bell
}

TEST (AudioCallback, TheBellIgnoresLevelAndTheMeter)
{
    Rig rig;
    auto& processor = rig.processor;
    rig.setPad (0, plusMinus (1000, 0.5f));
    rig.setBell (plusMinus (1000, 0.5f));
    rig.prepare (32);
    // Level at -100 dB silences the pad, leaving only the bell in the output.
    rig.setLevel (-100.0f);

    processor.soundpad.triggerPad (0);
    processor.soundpad.triggerBell();
    const auto out = rig.process (testsamples::constant (2, 32, 0.0f));

    expectEveryChannel (out, [] (int ch, int) { return (ch == 0 ? 0.5f : -0.5f) * bellGain; }, "bell alone");
    EXPECT_EQ (processor.padMixRms.load(), 0.0f);
}

TEST (AudioCallback, FurtherChannelsGetEveryVoicesSecondChannel)
{
    Rig rig;
    auto& processor = rig.processor;
    rig.setPad (0, plusMinus (1000, 0.1f));
    // Different values per channel show which channel of the bell reaches the extra outputs.
    rig.setBell (testsamples::make (2, 1000, [] (int ch, int) { return ch == 0 ? 0.5f : 0.25f; }));
    rig.prepare (64);

    processor.soundpad.triggerPad (0);
    processor.soundpad.triggerBell();
    // Channels 2 and 3 receive each voice's second channel, the same as channel 1.
    const auto out = rig.process (testsamples::constant (4, 64, 0.0f));

    expectEveryChannel (out, [] (int ch, int) { return ch == 0 ? 0.1f * makeup + 0.5f * bellGain : -0.1f * makeup + 0.25f * bellGain; }, "four channels");
}

TEST (AudioCallback, AMissingPadIsSilentWhileTheOtherEightPlay)
{
    Rig rig;
    auto& processor = rig.processor;
    for (int i = 0; i < SoundpadEngine::numPads; ++i)
        if (i != 4)
            rig.setPad (i, plusMinus (1000, 0.001f * (float) (i + 1)));

    rig.prepare (64);

    for (int i = 0; i < SoundpadEngine::numPads; ++i)
        processor.soundpad.triggerPad (i);

    const auto out = rig.process (testsamples::constant (2, 64, 0.0f));

    auto sum = 0.0f; // in the order the voices are mixed

    for (int i = 0; i < SoundpadEngine::numPads; ++i)
        if (i != 4)
            sum += 0.001f * (float) (i + 1);

    // The eight pads sum to 0.040, about 0.113 after makeup, well below the clip.
    expectEveryChannel (out, [&] (int ch, int) { return (ch == 0 ? sum : -sum) * makeup; }, "eight pads");

    for (int i = 0; i < SoundpadEngine::numPads; ++i)
        EXPECT_EQ (processor.soundpad.isPadPlaying (i), i != 4) << i;
}

TEST (AudioCallback, EmptyBlocksStoreSilenceAndVoicesStillTakeTheirTriggers)
{
    Rig rig;
    auto& processor = rig.processor;
    rig.setPad (0, plusMinus (300, 0.1f));
    // Blocks smaller than the prepared 256 are allowed.
    rig.prepare (256);

    processor.soundpad.triggerPad (0);
    rig.process (testsamples::constant (2, 16, 0.5f));
    ASSERT_GT (processor.padMixRms.load(), 0.0f);
    ASSERT_GT (processor.inputRms.load(), 0.0f);

    // No samples: the trigger is taken, but nothing plays yet.
    processor.soundpad.triggerPad (0);
    rig.process (juce::AudioBuffer<float> (2, 0));
    EXPECT_EQ (processor.inputRms.load(), 0.0f);
    EXPECT_EQ (processor.inputPeak.load(), 0.0f);
    EXPECT_EQ (processor.padMixRms.load(), 0.0f);
    EXPECT_TRUE (processor.soundpad.isPadPlaying (0));
    EXPECT_EQ (processor.soundpad.voices[0].position, 0);

    // No channels: nothing is heard or measured, but the voice keeps time.
    rig.process (testsamples::constant (2, 16, 0.5f));
    rig.process (juce::AudioBuffer<float> (0, 256));
    EXPECT_EQ (processor.inputRms.load(), 0.0f);
    EXPECT_EQ (processor.padMixRms.load(), 0.0f);
    // 16 samples from the preceding block plus 256 from the block with no channels give 272.
    EXPECT_EQ (processor.soundpad.voices[0].position, 272);

    // 272 + 256 = 528 passes the pad's 300 samples, so the voice ends.
    rig.process (juce::AudioBuffer<float> (0, 256));
    EXPECT_FALSE (processor.soundpad.isPadPlaying (0));
}

// A host may announce blocks of up to 2^31 - 1 samples, and the pads are mixed
// in shorter stretches. A long block sounds as the same audio in short blocks
// would, each pad and the bell to its last sample, and the meter covers the
// whole block.
TEST (AudioCallback, ALongBlockSoundsAsShortBlocksWould)
{
    // 50000 samples are 12 full pieces of 4096 (49152) and a last piece of 848.
    constexpr int length = 50000, piece = 4096;
    // The ramp reaches about 0.9 on pad 0, so after makeup the clip engages partway through the
    // block.
    const auto ramp = [] (int ch, int i) { return (ch == 0 ? 1.0f : -1.0f) * 0.00003f * (float) i; };

    Rig whole, pieces;

    for (auto* rig : { &whole, &pieces })
    {
        rig->setPad (0, testsamples::make (2, 30000, ramp));
        // 12345 ends inside the fourth piece (12288 to 16383), so a voice stops mid-stretch.
        rig->setPad (5, plusMinus (12345, 0.05f));
        rig->setBell (testsamples::make (2, 45000, ramp));
    }

    // The whole rig announces the largest possible block; the other rig announces exactly one
    // piece.
    whole.prepare (std::numeric_limits<int>::max());
    pieces.prepare (piece);

    juce::Random random (5);
    const auto input = testsamples::make (2, length, [&] (int, int) { return random.nextFloat() - 0.5f; });

    for (auto* rig : { &whole, &pieces })
    {
        rig->processor.soundpad.triggerPad (0);
        rig->processor.soundpad.triggerPad (5);
        rig->processor.soundpad.triggerBell();
    }

    const auto out = whole.process (input);

    juce::AudioBuffer<float> expected (2, length);
    auto energy = 0.0;

    for (int start = 0; start < length; start += piece)
    {
        const auto n = std::min (piece, length - start);
        juce::AudioBuffer<float> block (2, n);

        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, input, ch, start, n);

        block = pieces.process (block);

        for (int ch = 0; ch < 2; ++ch)
            expected.copyFrom (ch, start, block, ch, 0, n);

        const auto rms = (double) pieces.processor.padMixRms.load();
        // Summing mean square × length per piece gives the energy, so sqrt(energy / length) is the
        // RMS over the whole block.
        energy += rms * rms * n;
    }

    expectEveryChannel (out, [&] (int ch, int i) { return expected.getSample (ch, i); }, "one long block");
    EXPECT_NEAR (whole.processor.padMixRms.load(), std::sqrt (energy / length), 1.0e-5);
    // Pad 0 (30000 samples) and the bell (45000 samples) both end before sample 50000.
    EXPECT_FALSE (whole.processor.soundpad.isPadPlaying (0));
    EXPECT_FALSE (whole.processor.soundpad.bellVoice.playing.load());
}
