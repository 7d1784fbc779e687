/*
 * Checks the text lines TalentChecker builds while an analysis runs. startAnalysis binds it to
 * four atomic sources (peak, RMS, tempo, sample rate), and each timerCallback moves it along,
 * revealing one more line per stage up to eight. Values are written to the atomics after the
 * stages are reached and read back through getReportLines, so the lines reflect the sources at the
 * time they are asked for. The cases pin down rounding, clamping and fallbacks for zero, negative,
 * NaN, infinite and unbound inputs.
 */
#include "analysis/TalentChecker.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();
// Ticks per stage: a new line appears every 15 timer ticks.
constexpr int ticksPerStage = 15;

class ReportLinesTest : public ::testing::Test
{
protected:
    // Stage 7 shows every line; values are set afterwards, as the audio thread would.
    void startWithAllSources()
    {
        // The checker keeps these pointers. The atomics are declared before the checker, so they
        // are destroyed after it.
        checker.startAnalysis (&peak, &rms, &bpm, &sampleRate);
        advanceToStage (7);
    }

    void advanceToStage (int stage)
    {
        while (checker.getStage() < stage)
            checker.timerCallback();
    }

    std::atomic<float> peak { 0.5f };
    std::atomic<float> rms { 0.1f };
    std::atomic<float> bpm { 120.0f };
    std::atomic<float> sampleRate { 48000.0f };

    // Declared last, so it is destroyed before the atomics it reads.
    TalentChecker checker;
};

TEST_F (ReportLinesTest, OneMoreLinePerStageUpToEight)
{
    checker.startAnalysis (&peak, &rms, &bpm, &sampleRate);
    EXPECT_EQ (checker.getReportLines(), juce::StringArray ("> Analyse en cours..."));

    for (int tick = 1; tick <= 150; ++tick)
    {
        checker.timerCallback();
        SCOPED_TRACE (tick);
        // tick / 15 + 1, capped at 8: tick 14 gives 1 line, tick 15 gives 2, and tick 105 onwards
        // gives 8.
        EXPECT_EQ (checker.getReportLines().size(), juce::jmin (tick / ticksPerStage + 1, 8));
    }

    // After the verdict the whole report stays.
    const juce::StringArray expected { "> Analyse en cours...",
                                       "> Scan du signal...",
                                       "> Peak : -6.0 dB",
                                       "> LUFS : -20.7",
                                       "> BPM : 120",
                                       "> Sample Rate : 48000 Hz",
                                       "> Crest Factor : 14.0 dB",
                                       "> Evaluation du talent..." };
    EXPECT_EQ (checker.state, TalentChecker::State::verdictShown);
    EXPECT_EQ (checker.getReportLines(), expected);
}

TEST_F (ReportLinesTest, FormatsEachMeasurement)
{
    enum Line { peakLine = 2, lufsLine, bpmLine, sampleRateLine, crestLine };

    const struct
    {
        float peak, rms, bpm, sampleRate;
        Line line;
        const char* expected;
    } cases[] {
        { 0.5f, 0.1f, 0.0f, 0.0f, peakLine, "> Peak : -6.0 dB" },
        { 1.0f, 0.1f, 0.0f, 0.0f, peakLine, "> Peak : 0.0 dB" },
        { 2.0f, 0.1f, 0.0f, 0.0f, peakLine, "> Peak : 6.0 dB" },
        { 0.0f, 0.1f, 0.0f, 0.0f, peakLine, "> Peak : -96.0 dB" },
        { -0.5f, 0.1f, 0.0f, 0.0f, peakLine, "> Peak : -96.0 dB" },
        { nan, 0.1f, 0.0f, 0.0f, peakLine, "> Peak : -96.0 dB" },
        { 1e-6f, 0.1f, 0.0f, 0.0f, peakLine, "> Peak : -96.0 dB" },

        { 0.5f, 0.1f, 0.0f, 0.0f, lufsLine, "> LUFS : -20.7" },
        { 0.5f, 0.0f, 0.0f, 0.0f, lufsLine, "> LUFS : -96.7" },

        { 0.5f, 0.1f, 120.0f, 0.0f, bpmLine, "> BPM : 120" },
        { 0.5f, 0.1f, 127.5f, 0.0f, bpmLine, "> BPM : 128" },
        { 0.5f, 0.1f, 126.5f, 0.0f, bpmLine, "> BPM : 127" },
        { 0.5f, 0.1f, 0.4f, 0.0f, bpmLine, "> BPM : 0" },
        { 0.5f, 0.1f, 0.0f, 0.0f, bpmLine, "> BPM : N/A" },
        { 0.5f, 0.1f, -90.0f, 0.0f, bpmLine, "> BPM : N/A" },
        { 0.5f, 0.1f, nan, 0.0f, bpmLine, "> BPM : N/A" },
        // Beyond int's range: held at its end, not an undefined cast.
        { 0.5f, 0.1f, 1.0e30f, 0.0f, bpmLine, "> BPM : 2147483647" },
        { 0.5f, 0.1f, inf, 0.0f, bpmLine, "> BPM : 2147483647" },

        { 0.5f, 0.1f, 0.0f, 48000.0f, sampleRateLine, "> Sample Rate : 48000 Hz" },
        { 0.5f, 0.1f, 0.0f, 44100.9f, sampleRateLine, "> Sample Rate : 44100 Hz" },
        { 0.5f, 0.1f, 0.0f, 1.0e10f, sampleRateLine, "> Sample Rate : 2147483647 Hz" },
        { 0.5f, 0.1f, 0.0f, -inf, sampleRateLine, "> Sample Rate : -2147483648 Hz" },
        { 0.5f, 0.1f, 0.0f, nan, sampleRateLine, "> Sample Rate : 0 Hz" },

        { 1.0f, 0.5f, 0.0f, 0.0f, crestLine, "> Crest Factor : 6.0 dB" },
        { 1.0f, 0.707f, 0.0f, 0.0f, crestLine, "> Crest Factor : 3.0 dB" },
        { 0.25f, 0.5f, 0.0f, 0.0f, crestLine, "> Crest Factor : -6.0 dB" },
        { 0.0002f, 0.000101f, 0.0f, 0.0f, crestLine, "> Crest Factor : 5.9 dB" },
        { 0.0002f, 0.0001f, 0.0f, 0.0f, crestLine, "> Crest Factor : 0.0 dB" },
        { 0.5f, 0.0f, 0.0f, 0.0f, crestLine, "> Crest Factor : 0.0 dB" },
    };

    startWithAllSources();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expected);
        peak = c.peak;
        rms = c.rms;
        bpm = c.bpm;
        sampleRate = c.sampleRate;

        const auto lines = checker.getReportLines();
        ASSERT_EQ (lines.size(), 8);
        EXPECT_EQ (lines[c.line], c.expected);
    }
}

TEST_F (ReportLinesTest, UnboundSourcesFallBack)
{
    // Unbound peak, tempo and sample rate fall back to the -96 dB floor, N/A and 44100 Hz; the RMS
    // stays bound.
    checker.startAnalysis (nullptr, &rms, nullptr, nullptr);
    advanceToStage (7);

    const auto lines = checker.getReportLines();
    ASSERT_EQ (lines.size(), 8);
    EXPECT_EQ (lines[2], "> Peak : -96.0 dB");
    EXPECT_EQ (lines[4], "> BPM : N/A");
    EXPECT_EQ (lines[5], "> Sample Rate : 44100 Hz");
}
} // namespace
