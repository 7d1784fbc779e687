/*
 * Checks the processor's outward contract: which bus layouts it accepts, its fixed identity
 * answers, and that processBlock passes audio through unchanged while publishing measurements of
 * the last block in atomics (input RMS and peak, host sample rate, host tempo, pad mix RMS). Each
 * test gets a fresh processor from the fixture and feeds it blocks with an empty MIDI buffer. The
 * helpers build one-in/one-out layouts, seeded noise, and a play head whose reported position the
 * test swaps between blocks. prepareToPlay, and where a rate matters setPlayConfigDetails, come
 * before any block is processed.
 */
#include "processor/VerdictoAudioProcessor.h"

#include "BitIdentical.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using Set = juce::AudioChannelSet;

// One input and one output bus, matching the processor's single main bus on each side.
juce::AudioProcessor::BusesLayout makeLayout (const Set& in, const Set& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}

// Whatever position holds is what the processor sees: an empty Optional stands for a play head
// with no position, and a default PositionInfo for one with no tempo.
struct FakePlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override { return position; }
    juce::Optional<PositionInfo> position;
};

// The seed makes each run reproducible. nextFloat in [0, 1) is mapped to [-amplitude, amplitude),
// so amplitude 1.5 gives samples beyond full scale.
juce::AudioBuffer<float> noise (int channels, int samples, float amplitude, juce::int64 seed)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (channels, samples);

    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (ch, i, amplitude * (2.0f * random.nextFloat() - 1.0f));

    return buffer;
}

class ProcessorTest : public ::testing::Test
{
protected:
    // A fresh empty MidiBuffer on each call, since the processor neither accepts nor produces
    // MIDI.
    void process (juce::AudioBuffer<float>& buffer)
    {
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    }

    VerdictoAudioProcessor processor;
};
} // namespace

TEST_F (ProcessorTest, AcceptsStereoOutWithStereoOrNoInput)
{
    // Only a stereo output is accepted, fed either by a stereo input or by a disabled one; mono,
    // surround, quad and a missing output are all refused.
    const struct { Set in, out; bool accepted; } cases[] = {
        { Set::stereo(), Set::stereo(), true },
        { Set::disabled(), Set::stereo(), true },
        { Set::mono(), Set::mono(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::disabled(), false },
        { Set::create5point1(), Set::create5point1(), false },
        { Set::stereo(), Set::quadraphonic(), false },
        { Set::quadraphonic(), Set::stereo(), false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (processor.checkBusesLayoutSupported (makeLayout (c.in, c.out)), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();

    // A layout with no input bus at all, not merely a disabled one, is accepted too.
    juce::AudioProcessor::BusesLayout noInputBus;
    noInputBus.outputBuses.add (Set::stereo());
    EXPECT_TRUE (processor.isBusesLayoutSupported (noInputBus));
}

TEST_F (ProcessorTest, IdentityAndConstantAnswers)
{
    EXPECT_EQ (processor.getName(), "Verdicto");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getBusCount (true), 1);
    EXPECT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (processor.getMainBusNumOutputChannels(), 2);

    // A single unnamed program; every program request is accepted and ignored.
    EXPECT_EQ (processor.getNumPrograms(), 1);
    // An out-of-range program index and a rename are both taken without effect, as the next four
    // checks show.
    processor.setCurrentProgram (5);
    processor.changeProgramName (0, "Renamed");
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "");
    EXPECT_EQ (processor.getProgramName (5), "");
}

TEST_F (ProcessorTest, MeasurementsStartAtTheirDefaultsWhateverThePreparedRate)
{
    // Preparing twice at 96 kHz with a release in between still leaves hostSampleRate at 44100, so
    // the prepared rate is not published here; only a processed block publishes it.
    processor.prepareToPlay (96000.0, 64);
    processor.releaseResources();
    processor.prepareToPlay (96000.0, 64);

    EXPECT_EQ (processor.hostSampleRate.load(), 44100.0f);
    EXPECT_EQ (processor.inputRms.load(), 0.0f);
    EXPECT_EQ (processor.inputPeak.load(), 0.0f);
    EXPECT_EQ (processor.hostBpm.load(), 0.0f);
    EXPECT_EQ (processor.padMixRms.load(), 0.0f);
}

TEST_F (ProcessorTest, PassesAudioThroughBitForBitAndMeasuresIt)
{
    processor.setPlayConfigDetails (2, 2, 48000.0, 256);
    processor.prepareToPlay (48000.0, 256);

    auto buffer = noise (2, 256, 1.5f, 42); // beyond full scale passes unchanged too
    // Noise of amplitude 1.5 stays below 1.5 in magnitude, so this sample alone sets the peak,
    // which is read as its magnitude, 1.75.
    buffer.setSample (1, 17, -1.75f);
    const auto input = buffer;

    process (buffer);

    EXPECT_TRUE (bitIdentical (buffer, input));

    // Compared exactly, so the processor's RMS must equal this plain mean of the two channels' RMS
    // levels.
    const auto expectedRms = (input.getRMSLevel (0, 0, 256) + input.getRMSLevel (1, 0, 256)) / 2.0f;
    EXPECT_EQ (processor.inputRms.load(), expectedRms);
    EXPECT_EQ (processor.inputPeak.load(), 1.75f);
    EXPECT_EQ (processor.hostSampleRate.load(), 48000.0f);

    // The measurements describe the last block only.
    juce::AudioBuffer<float> silence (2, 256);
    // A new AudioBuffer's contents are undefined, so it is cleared to give true silence.
    silence.clear();
    process (silence);
    EXPECT_EQ (processor.inputRms.load(), 0.0f);
    EXPECT_EQ (processor.inputPeak.load(), 0.0f);
}

TEST_F (ProcessorTest, EmptyBlocksMeasureAsSilence)
{
    processor.prepareToPlay (44100.0, 128);

    // Channels without samples, samples without channels, and neither: each must read as 0 rather
    // than a NaN from dividing by zero.
    for (const auto& shape : { std::pair { 2, 0 }, std::pair { 0, 128 }, std::pair { 0, 0 } })
    {
        juce::AudioBuffer<float> buffer (shape.first, shape.second);
        process (buffer);
        EXPECT_EQ (processor.inputRms.load(), 0.0f) << shape.first << "x" << shape.second;
        EXPECT_EQ (processor.inputPeak.load(), 0.0f);
        EXPECT_TRUE (std::isfinite (processor.inputRms.load()));
    }
}

TEST_F (ProcessorTest, HostTempoIsKeptUntilTheHostReportsAnother)
{
    FakePlayHead playHead;
    processor.prepareToPlay (44100.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();

    // Tempo is updated only when the host actually reports a bpm; every missing link below leaves
    // the last value in place.
    process (buffer); // no play head at all
    EXPECT_EQ (processor.hostBpm.load(), 0.0f);

    processor.setPlayHead (&playHead);
    process (buffer); // a play head without a position
    EXPECT_EQ (processor.hostBpm.load(), 0.0f);

    juce::AudioPlayHead::PositionInfo info;
    playHead.position = info;
    process (buffer); // a position without a tempo
    EXPECT_EQ (processor.hostBpm.load(), 0.0f);

    info.setBpm (128.5);
    playHead.position = info;
    process (buffer);
    EXPECT_EQ (processor.hostBpm.load(), 128.5f);

    info.setBpm ({});
    playHead.position = info;
    process (buffer);
    EXPECT_EQ (processor.hostBpm.load(), 128.5f);

    processor.setPlayHead (nullptr);
    process (buffer);
    EXPECT_EQ (processor.hostBpm.load(), 128.5f);
}

TEST_F (ProcessorTest, RefusesRatesNoHostRunsAtAndKeepsItsOwn)
{
    processor.setPlayConfigDetails (2, 2, 48000.0, 256);
    processor.prepareToPlay (48000.0, 256);
    // The pad's length at 48 kHz is the reference that every refused rate must leave unchanged.
    const auto padLength = processor.soundpad.voices[0].buffer->getNumSamples();
    ASSERT_TRUE (processor.soundpad.voices[0].loaded);

    // NaN, infinity, a huge rate, one just above 1536000, a negative rate and zero: each must
    // leave the pad loaded at its old length and audio passing bit for bit.
    for (const auto rate : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             1.0e9, 1536000.0001, -48000.0, 0.0 })
    {
        processor.setRateAndBufferSizeDetails (rate, 128);
        processor.prepareToPlay (rate, 128);

        EXPECT_TRUE (processor.soundpad.voices[0].loaded) << rate;
        EXPECT_EQ (processor.soundpad.voices[0].buffer->getNumSamples(), padLength) << rate;

        // Still working, at the rate it had.
        auto buffer = noise (2, 128, 0.5f, 7);
        const auto input = buffer;
        process (buffer);
        EXPECT_TRUE (bitIdentical (buffer, input)) << rate;
        // For a zero rate the test makes no claim about the published sample rate.
        if (rate != 0.0)
        {
            EXPECT_EQ (processor.hostSampleRate.load(), 48000.0f) << rate;
        }
    }

    // The highest rate a host may use is taken.
    processor.setRateAndBufferSizeDetails (1536000.0, 128);
    processor.prepareToPlay (1536000.0, 128);
    // 1536000 / 48000 = 32, so the pad reloaded at this rate is checked against more than 30 times
    // its 48 kHz length.
    EXPECT_GT (processor.soundpad.voices[0].buffer->getNumSamples(), padLength * 30);
}
