/*
 * Checks SampleVoice::mixInto, which adds a voice's sample into a block. A voice borrows a buffer
 * pointer, plays only when flagged loaded, and keeps an atomic trigger, an atomic playing flag and
 * a position. Each call consumes a pending trigger by restarting at the first sample, adds samples
 * from the position scaled by the gain, advances, and stops at the sample's end. CountingVoice's
 * data makes every added value name its source sample.
 */
#include "TestSamples.h"
#include "processor/SampleVoice.h"

#include <gtest/gtest.h>

namespace
{
// A voice over a sample whose sample i is i + 1 on its first channel and
// -(i + 1) on its second, so every added value names the sample it came from.
struct CountingVoice
{
    // Values start at 1, so no played sample can be mistaken for silence, and the second channel
    // is the negation of the first.
    explicit CountingVoice (int length)
        : sample (testsamples::make (2, length, [] (int ch, int i) { return ch == 0 ? (float) (i + 1) : -(float) (i + 1); }))
    {
        // The voice borrows the buffer. sample is declared before voice, so it outlives it.
        voice.buffer = &sample;
        voice.loaded = true;
    }

    juce::AudioBuffer<float> sample;
    SampleVoice voice;
};

juce::AudioBuffer<float> silence (int channels, int samples)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    buffer.clear();
    return buffer;
}
} // namespace

TEST (SampleVoice, PlaysOnceAcrossBlocksAndEndsInTheBlockOfItsLastSample)
{
    CountingVoice counting (1000);
    auto& voice = counting.voice;
    voice.trigger = true;

    // 1000 samples in blocks of 256: three full blocks reach 768, the fourth adds the last 232 and
    // stops with the position reset to 0, and a fifth adds nothing.
    const struct { int firstSample, added; bool playingAfter; int positionAfter; } blocks[] = {
        { 0, 256, true, 256 },
        { 256, 256, true, 512 },
        { 512, 256, true, 768 },
        { 768, 232, false, 0 },
        { 0, 0, false, 0 }, // ended: nothing more until the next trigger
    };

    for (const auto& b : blocks)
    {
        auto block = silence (2, 256);
        voice.mixInto (block, 256, 1.0f);

        for (int i = 0; i < 256; ++i)
        {
            // Block from 768, sample 0 expects 769; samples past the added count stay at silence.
            const auto expected = i < b.added ? (float) (b.firstSample + i + 1) : 0.0f;
            ASSERT_EQ (block.getSample (0, i), expected) << "block from " << b.firstSample << ", sample " << i;
            ASSERT_EQ (block.getSample (1, i), -expected);
        }

        EXPECT_EQ (voice.playing.load(), b.playingAfter);
        EXPECT_EQ (voice.position, b.positionAfter);
        EXPECT_FALSE (voice.trigger.load());
    }
}

TEST (SampleVoice, ATriggerWhilePlayingRestartsFromTheFirstSample)
{
    CountingVoice counting (1000);
    auto& voice = counting.voice;
    voice.trigger = true;

    auto block = silence (2, 100);
    voice.mixInto (block, 100, 1.0f);
    voice.mixInto (block, 100, 1.0f);
    ASSERT_EQ (voice.position, 200);

    // Two presses before the next block restart it once, with no tail of the old playback.
    voice.trigger = true;
    // trigger is a flag, not a count, so two presses before one block restart the voice once.
    voice.trigger = true;
    block = silence (2, 100);
    voice.mixInto (block, 100, 1.0f);

    // Restarted at position 0, so the block holds samples 1 to 100 with nothing of the old
    // playback at position 200.
    EXPECT_EQ (block.getSample (0, 0), 1.0f);
    EXPECT_EQ (block.getSample (0, 99), 100.0f);
    EXPECT_EQ (voice.position, 100);
    EXPECT_TRUE (voice.playing.load());
}

TEST (SampleVoice, AnEmptyBlockTakesTheTriggerButDoesNotAdvance)
{
    CountingVoice counting (1000);
    auto& voice = counting.voice;
    voice.position = 300;
    voice.trigger = true;

    auto empty = silence (2, 0);
    // A zero-length block still takes the trigger, sets playing and resets the position, but plays
    // nothing, so the next block starts at sample 1.
    voice.mixInto (empty, 0, 1.0f);
    EXPECT_FALSE (voice.trigger.load());
    EXPECT_TRUE (voice.playing.load());
    EXPECT_EQ (voice.position, 0);

    auto block = silence (2, 8);
    voice.mixInto (block, 8, 1.0f);
    EXPECT_EQ (block.getSample (0, 0), 1.0f);
}

TEST (SampleVoice, FirstChannelGoesToChannelZeroAndTheSecondToEveryOther)
{
    CountingVoice counting (16);
    auto& voice = counting.voice;
    voice.trigger = true;

    // Five channels at 0.25 with gain 0.5: channel 0 gains 0.5·(i + 1), and channels 1 to 4 each
    // gain the second channel, -0.5·(i + 1).
    auto block = testsamples::constant (5, 16, 0.25f);
    voice.mixInto (block, 16, 0.5f);

    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ (block.getSample (0, i), 0.25f + 0.5f * (float) (i + 1));

        for (int ch = 1; ch < 5; ++ch)
            EXPECT_EQ (block.getSample (ch, i), 0.25f - 0.5f * (float) (i + 1)) << "channel " << ch;
    }
}

TEST (SampleVoice, KeepsTimeWithoutChannelsToPlayInto)
{
    CountingVoice counting (300);
    auto& voice = counting.voice;
    voice.trigger = true;

    auto noChannels = silence (0, 256);
    // With no channels the position still advances by the block size. 256 + 256 passes the
    // 300-sample end, so the second call stops the voice.
    voice.mixInto (noChannels, 256, 1.0f);
    EXPECT_TRUE (voice.playing.load());
    EXPECT_EQ (voice.position, 256);

    voice.mixInto (noChannels, 256, 1.0f);
    EXPECT_FALSE (voice.playing.load());
    EXPECT_EQ (voice.position, 0);
}

TEST (SampleVoice, UnloadedOrEmptyVoicesAddNothing)
{
    const auto stale = testsamples::constant (2, 64, 1.0f); // memory of an earlier rate
    SampleVoice unloaded;
    unloaded.buffer = &stale;
    // A buffer with loaded left false adds nothing and leaves the position at 0.
    unloaded.trigger = true;

    auto block = silence (2, 64);
    unloaded.mixInto (block, 64, 1.0f);
    EXPECT_EQ (block.getMagnitude (0, 64), 0.0f);
    EXPECT_EQ (unloaded.position, 0);

    const juce::AudioBuffer<float> noSamples (2, 0); // a file that decoded to no samples
    SampleVoice empty;
    empty.buffer = &noSamples;
    empty.loaded = true;
    // A loaded sample of zero length never starts, even when triggered.
    empty.trigger = true;
    empty.mixInto (block, 64, 1.0f);
    EXPECT_EQ (block.getMagnitude (0, 64), 0.0f);
    EXPECT_FALSE (empty.playing.load());
    EXPECT_EQ (empty.position, 0);
}
