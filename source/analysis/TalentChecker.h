#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <vector>

// Stages the talent analysis: once started it ticks for about ten seconds,
// growing the report one stage per second, then deals a verdict phrase from a
// shuffled deck. The verdict never depends on the audio; only the start looks
// at the input, to tell silence from a signal. Message thread only.
class TalentChecker : public juce::Timer
{
public:
    enum class State : int
    {
        idle = 0,
        analysing = 1,
        verdictShown = 2,
        noSignal = 3
    };

    static constexpr int ticksPerStage = 15;
    static constexpr int finalStage = 8;
    static constexpr int verdictDelayTicks = 30;
    static constexpr int timerIntervalMs = 66;
    static constexpr float noSignalThreshold = 0.001f;
    static constexpr const char* noSignalMessage = "Aucun signal detecte.\nJouez de la musique !";

    TalentChecker();
    ~TalentChecker() override;

    // Ignored while an analysis runs. Only rms is read here; the four pointers
    // must outlive the analysis and its verdict (they point into the processor).
    void startAnalysis (const std::atomic<float>* peak,
                        const std::atomic<float>* rms,
                        const std::atomic<float>* bpm,
                        const std::atomic<float>* sampleRate);

    // Back to idle from any state; the last verdict text and the deck stay.
    void reset();

    void timerCallback() override;

    // The report lines reached so far, with the measurements as they are now.
    juce::StringArray getReportLines() const;

    static const juce::StringArray& getVerdictPhrases();

    int getStage() const noexcept { return stage; }
    int getTicks() const noexcept { return ticks; }
    int getDeckPosition() const noexcept { return deckPosition; }

    std::function<void()> onStateChange;
    State state = State::idle;
    juce::String resultText;

private:
    void reshuffle();
    void notifyStateChange();

    int stage = 0;
    int ticks = 0;
    juce::Random random;
    std::vector<int> deck;
    int deckPosition = 0;

    const std::atomic<float>* peakSource = nullptr;
    const std::atomic<float>* rmsSource = nullptr;
    const std::atomic<float>* bpmSource = nullptr;
    const std::atomic<float>* sampleRateSource = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TalentChecker)
};
