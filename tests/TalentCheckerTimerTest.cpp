#include "analysis/TalentChecker.h"

#include <gtest/gtest.h>

// Runs the checker on JUCE's real timer through the message loop. Ending that
// loop leaves the message manager unable to post again, which is why this test
// lives in a binary of its own.
TEST (TalentCheckerTimerTest, FirstStageComesAfterFifteenTicksOf66Ms)
{
    std::atomic<float> peak { 0.5f }, rms { 0.1f }, bpm { 120.0f }, sampleRate { 48000.0f };
    TalentChecker checker;
    auto* messageManager = juce::MessageManager::getInstance();

    const auto startMs = juce::Time::getMillisecondCounterHiRes();
    double firstStageMs = -1.0;

    checker.onStateChange = [&]
    {
        if (checker.getStage() == 1)
        {
            firstStageMs = juce::Time::getMillisecondCounterHiRes() - startMs;
            messageManager->stopDispatchLoop();
        }
    };

    // Never hang, whatever happens to the checker's timer.
    juce::Timer::callAfterDelay (5000, [messageManager] { messageManager->stopDispatchLoop(); });

    checker.startAnalysis (&peak, &rms, &bpm, &sampleRate);
    messageManager->runDispatchLoop();

    ASSERT_GE (firstStageMs, 0.0) << "no stage within 5 s";
    EXPECT_EQ (checker.getTicks(), 15);
    // 15 x 66 ms = 990 ms; generous above for a busy machine.
    EXPECT_GT (firstStageMs, 900.0);
    EXPECT_LT (firstStageMs, 2500.0);
}
