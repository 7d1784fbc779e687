/*
 * Tests TalentChecker by calling its timerCallback by hand instead of waiting on a real timer, and
 * records a snapshot of the checker each time onStateChange fires. The fixture binds the checker
 * to four atomics for peak, rms, bpm and sample rate. startAnalysis either reports silence at once
 * or starts a 66 ms timer, and 150 ticks lead to a verdict phrase. The tests cover the order of
 * callbacks, ignored restarts, the silence threshold, reset, and how phrases are dealt from a
 * shuffled deck.
 */
#include "analysis/TalentChecker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <vector>

namespace
{
using State = TalentChecker::State;

// A stage arrives every 15 ticks, so stage 8 comes at tick 120 and the verdict at tick 150; this
// many calls finish one analysis.
constexpr int verdictTick = 150;

// What the owner sees each time the checker calls back.
struct Call
{
    State state;
    int stage;
    int ticks;
    bool timerRunning;
    // Only emptiness is recorded, because the verdict phrase is dealt at random and cannot be
    // predicted.
    bool resultEmpty;
};

class TalentCheckerTest : public ::testing::Test
{
protected:
    TalentCheckerTest()
    {
        // The snapshot is taken inside the callback, so each Call shows the state and timer as the
        // checker left them at that moment, not after the call returned.
        checker.onStateChange = [this]
        {
            calls.push_back ({ checker.state, checker.getStage(), checker.getTicks(),
                               checker.isTimerRunning(), checker.resultText.isEmpty() });
        };
    }

    // Addresses are passed, not values, so writes such as rms = 0.0f made later in a test are what
    // the next start reads.
    void start() { checker.startAnalysis (&peak, &rms, &bpm, &sampleRate); }

    // This bypasses JUCE's timer; isTimerRunning still reflects whether the checker started or
    // stopped its timer.
    void tick (int count)
    {
        for (int i = 0; i < count; ++i)
            checker.timerCallback();
    }

    // One full analysis driven tick by tick; returns the dealt phrase.
    juce::String dealOne()
    {
        // These are EXPECTs rather than ASSERTs, because a helper that returns a value cannot use
        // ASSERT.
        start();
        EXPECT_EQ (checker.state, State::analysing);
        tick (verdictTick);
        EXPECT_EQ (checker.state, State::verdictShown);
        return checker.resultText;
    }

    std::atomic<float> peak { 0.8f };
    std::atomic<float> rms { 0.25f };
    std::atomic<float> bpm { 120.0f };
    std::atomic<float> sampleRate { 48000.0f };

    TalentChecker checker;
    std::vector<Call> calls;
};

bool isPhrase (const juce::String& text)
{
    return TalentChecker::getVerdictPhrases().contains (text);
}

TEST_F (TalentCheckerTest, CompleteAnalysisCallsBackAtStartEachStageAndVerdict)
{
    EXPECT_EQ (checker.state, State::idle);
    EXPECT_FALSE (checker.isTimerRunning());

    start();
    EXPECT_TRUE (checker.isTimerRunning());
    // The 66 ms interval combines with 15 ticks per stage, so one stage takes about 990 ms.
    EXPECT_EQ (checker.getTimerInterval(), 66);

    tick (verdictTick - 1);
    EXPECT_EQ (checker.state, State::analysing);
    EXPECT_TRUE (checker.isTimerRunning());

    tick (1);
    EXPECT_FALSE (checker.isTimerRunning());
    EXPECT_TRUE (isPhrase (checker.resultText));

    // The first call comes before the timer starts; the verdict call is the
    // first to see verdictShown, with the stage and tick count left as they were.
    std::vector<Call> expected { { State::analysing, 0, 0, false, true } };
    // Stage s is reported at tick 15 × s; for example, stage 3 comes at tick 45 while the timer is
    // still running.
    for (int stage = 1; stage <= 8; ++stage)
        expected.push_back ({ State::analysing, stage, stage * 15, true, true });
    expected.push_back ({ State::verdictShown, 8, 150, false, false });

    ASSERT_EQ (calls.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (calls[i].state, expected[i].state);
        EXPECT_EQ (calls[i].stage, expected[i].stage);
        EXPECT_EQ (calls[i].ticks, expected[i].ticks);
        EXPECT_EQ (calls[i].timerRunning, expected[i].timerRunning);
        EXPECT_EQ (calls[i].resultEmpty, expected[i].resultEmpty);
    }
}

TEST_F (TalentCheckerTest, StartWhileAnalysingChangesNothing)
{
    start();
    // After 40 ticks the checker is at stage 2, because 40 / 15 rounds down to 2.
    tick (40);
    calls.clear();

    rms = 0.0f; // would be silence if the start were not ignored
    start();

    EXPECT_EQ (checker.state, State::analysing);
    EXPECT_EQ (checker.getStage(), 2);
    EXPECT_EQ (checker.getTicks(), 40);
    EXPECT_TRUE (checker.resultText.isEmpty());
    EXPECT_TRUE (checker.isTimerRunning());
    EXPECT_TRUE (calls.empty());
}

TEST_F (TalentCheckerTest, InputRmsBelowThresholdIsSilence)
{
    const struct
    {
        float rms;
        State expected;
    } cases[] {
        { 0.0f, State::noSignal },
        { 0.000999f, State::noSignal },
        { 0.001f, State::analysing },
        { std::numeric_limits<float>::quiet_NaN(), State::analysing },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rms);
        TalentChecker fresh;
        int callCount = 0;
        fresh.onStateChange = [&] { ++callCount; };
        rms = c.rms;

        fresh.startAnalysis (&peak, &rms, &bpm, &sampleRate);

        EXPECT_EQ (fresh.state, c.expected);
        EXPECT_EQ (callCount, 1);
        EXPECT_EQ (fresh.isTimerRunning(), c.expected == State::analysing);
        // Only a silent start fills resultText; a start that begins analysing leaves it empty
        // until the verdict.
        EXPECT_EQ (fresh.resultText, c.expected == State::noSignal ? juce::String ("Aucun signal detecte.\nJouez de la musique !")
                                                                     : juce::String());
    }
}

TEST_F (TalentCheckerTest, NoSignalTwiceCallsBackTwice)
{
    rms = 0.0f;
    start();
    start();

    EXPECT_EQ (checker.state, State::noSignal);
    EXPECT_EQ (checker.resultText, TalentChecker::noSignalMessage);
    // Unlike a start during analysis, each silent start calls back, even when the state does not
    // change.
    EXPECT_EQ (calls.size(), 2u);
    EXPECT_EQ (checker.getStage(), 0);
    EXPECT_EQ (checker.getTicks(), 0);
}

TEST_F (TalentCheckerTest, ResetMidAnalysisStopsAndRestartsFromZero)
{
    start();
    tick (50);
    calls.clear();

    checker.reset();

    EXPECT_EQ (checker.state, State::idle);
    EXPECT_FALSE (checker.isTimerRunning());
    EXPECT_EQ (checker.getStage(), 0);
    EXPECT_EQ (checker.getTicks(), 0);
    ASSERT_EQ (calls.size(), 1u);
    EXPECT_EQ (calls[0].state, State::idle);

    start();
    EXPECT_EQ (checker.getStage(), 0);
    EXPECT_EQ (checker.getTicks(), 0);
    // 14 ticks leave the checker at stage 0 and the 15th reaches stage 1, which shows the tick
    // count restarted from zero.
    tick (14);
    EXPECT_EQ (checker.getStage(), 0);
    tick (1);
    EXPECT_EQ (checker.getStage(), 1);
}

TEST_F (TalentCheckerTest, ResetAfterVerdictKeepsTheVerdictText)
{
    const auto verdict = dealOne();

    checker.reset();

    EXPECT_EQ (checker.state, State::idle);
    EXPECT_EQ (checker.getStage(), 0);
    // reset clears the state and stage but keeps the text; only the next startAnalysis empties it.
    EXPECT_EQ (checker.resultText, verdict);

    // A new analysis clears it.
    start();
    EXPECT_TRUE (checker.resultText.isEmpty());
}

TEST_F (TalentCheckerTest, NoSignalStraightAfterVerdictKeepsStageTicksAndSources)
{
    dealOne();
    rms = 0.0f;

    start();

    EXPECT_EQ (checker.state, State::noSignal);
    EXPECT_EQ (checker.getStage(), 8);
    EXPECT_EQ (checker.getTicks(), 150);

    // Still bound: the report shows the processor's values, not the fallbacks.
    const auto lines = checker.getReportLines();
    ASSERT_EQ (lines.size(), 8);
    EXPECT_EQ (lines[4], "> BPM : 120");
    EXPECT_EQ (lines[5], "> Sample Rate : 48000 Hz");
}

TEST_F (TalentCheckerTest, DealsEveryPhraseOnceBeforeReshuffling)
{
    const auto& phrases = TalentChecker::getVerdictPhrases();
    const auto n = phrases.size();

    // One round of n deals uses up the deck; the second round checks that a reshuffle deals each
    // phrase once again.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);
        std::set<juce::String> dealt;

        for (int i = 0; i < n; ++i)
        {
            dealt.insert (dealOne());
            // The second round starts with a fresh permutation at its first card.
            EXPECT_EQ (checker.getDeckPosition(), i + 1);
        }

        EXPECT_EQ ((int) dealt.size(), n);
        EXPECT_EQ (std::set<juce::String> (phrases.begin(), phrases.end()), dealt);
    }
}

TEST_F (TalentCheckerTest, NoSignalStartsAndResetsDealNothing)
{
    dealOne();
    ASSERT_EQ (checker.getDeckPosition(), 1);

    rms = 0.0f;
    start();
    checker.reset();
    start();
    rms = 0.5f;
    start();
    // 100 ticks stop short of the verdict at tick 150, so this analysis deals no card.
    tick (100);
    checker.reset();

    EXPECT_EQ (checker.getDeckPosition(), 1);
}

TEST_F (TalentCheckerTest, CheckersShuffleDifferently)
{
    TalentChecker other;
    std::vector<juce::String> mine, theirs;

    for (int i = 0; i < 8; ++i)
    {
        mine.push_back (dealOne());
        other.startAnalysis (&peak, &rms, &bpm, &sampleRate);
        for (int t = 0; t < verdictTick; ++t)
            other.timerCallback();
        theirs.push_back (other.resultText);
    }

    // This relies on independent shuffles; equal lists would need both decks to deal the same
    // first eight phrases in order.
    EXPECT_NE (mine, theirs);
}

// onStateChange is never set here, so every path must work with an empty callback.
TEST (TalentCheckerWithoutCallback, WorksWithEmptyOnStateChange)
{
    // A bpm of 0 tests that a full analysis still reaches a verdict with that value.
    std::atomic<float> peak { 0.5f }, rms { 0.1f }, bpm { 0.0f }, sampleRate { 44100.0f };
    TalentChecker checker;

    checker.startAnalysis (&peak, &rms, &bpm, &sampleRate);
    for (int i = 0; i < verdictTick; ++i)
        checker.timerCallback();
    EXPECT_EQ (checker.state, State::verdictShown);
    EXPECT_TRUE (isPhrase (checker.resultText));

    checker.reset();
    EXPECT_EQ (checker.state, State::idle);

    rms = 0.0f;
    checker.startAnalysis (&peak, &rms, &bpm, &sampleRate);
    EXPECT_EQ (checker.state, State::noSignal);
}
} // namespace
