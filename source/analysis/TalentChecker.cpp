#include "analysis/TalentChecker.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace
{
constexpr float floorDb = -96.0f;
constexpr float lufsOffsetDb = 0.7f;
constexpr float crestRmsThreshold = 0.0001f;
constexpr float fallbackSampleRate = 44100.0f;

// Each call loads afresh: the audio thread keeps writing while the report is shown.
float loadOr (const std::atomic<float>* source, float fallback)
{
    return source != nullptr ? source->load() : fallback;
}

// (int) of a float beyond int's range, or of a NaN, is undefined; every value
// within that range converts as the cast does, the rest are held at its ends.
int toInt (double value)
{
    if (std::isnan (value))
        return 0;

    return (int) juce::jlimit ((double) std::numeric_limits<int>::min(), (double) std::numeric_limits<int>::max(), value);
}

float decibelsOf (const std::atomic<float>* source)
{
    return juce::Decibels::gainToDecibels (loadOr (source, 0.0f), floorDb);
}

juce::String bpmLine (const std::atomic<float>* bpmSource)
{
    // A tempo of 0 means the host never reported one.
    const auto bpm = loadOr (bpmSource, 0.0f);

    if (bpm > 0.0f)
        return "> BPM : " + juce::String (toInt (std::round ((double) bpm)));

    return "> BPM : N/A";
}

float crestFactor (const std::atomic<float>* peakSource, const std::atomic<float>* rmsSource)
{
    const auto rms = loadOr (rmsSource, 0.0f);

    if (! (rms > crestRmsThreshold))
        return 0.0f;

    return 20.0f * std::log10 (loadOr (peakSource, 0.0f) / rms);
}
} // namespace

TalentChecker::TalentChecker()
{
    reshuffle();
}

TalentChecker::~TalentChecker()
{
    stopTimer();
}

void TalentChecker::startAnalysis (const std::atomic<float>* peak,
                                   const std::atomic<float>* rms,
                                   const std::atomic<float>* bpm,
                                   const std::atomic<float>* sampleRate)
{
    if (state == State::analysing)
        return;

    // A NaN fails this test on purpose: only a measured quiet input is silence.
    if (rms->load() < noSignalThreshold)
    {
        state = State::noSignal;
        resultText = noSignalMessage;
        notifyStateChange();
        return;
    }

    rmsSource = rms;
    peakSource = peak;
    bpmSource = bpm;
    sampleRateSource = sampleRate;
    state = State::analysing;
    resultText = {};
    stage = 0;
    ticks = 0;
    notifyStateChange();
    startTimer (timerIntervalMs);
}

void TalentChecker::reset()
{
    stopTimer();
    state = State::idle;
    stage = 0;
    ticks = 0;
    peakSource = nullptr;
    rmsSource = nullptr;
    bpmSource = nullptr;
    sampleRateSource = nullptr;
    notifyStateChange();
}

void TalentChecker::timerCallback()
{
    ++ticks;

    const auto reached = std::min (ticks / ticksPerStage, finalStage);

    if (reached != stage)
    {
        stage = reached;
        notifyStateChange();
    }

    // The verdict waits a little after the last stage so the full report can be read.
    if (stage < finalStage)
        return;

    if (ticks - finalStage * ticksPerStage < verdictDelayTicks)
        return;

    stopTimer();

    if (deckPosition >= (int) deck.size())
        reshuffle();

    resultText = getVerdictPhrases()[deck[(size_t) deckPosition]];
    ++deckPosition;
    state = State::verdictShown;
    notifyStateChange();
}

void TalentChecker::reshuffle()
{
    const auto n = getVerdictPhrases().size();

    deck.resize ((size_t) n);

    for (int k = 0; k < n; ++k)
        deck[(size_t) k] = k;

    for (int i = n - 1; i >= 1; --i)
    {
        const auto j = random.nextInt (i + 1);
        std::swap (deck[(size_t) i], deck[(size_t) j]);
    }

    deckPosition = 0;
}

void TalentChecker::notifyStateChange()
{
    if (onStateChange)
        onStateChange();
}

juce::StringArray TalentChecker::getReportLines() const
{
    juce::StringArray lines;

    lines.add ("> Analyse en cours...");

    if (stage >= 1)
        lines.add ("> Scan du signal...");

    if (stage >= 2)
        lines.add ("> Peak : " + juce::String (decibelsOf (peakSource), 1) + " dB");

    // Labelled LUFS for the show: it is the RMS level, neither weighted nor integrated.
    if (stage >= 3)
        lines.add ("> LUFS : " + juce::String (decibelsOf (rmsSource) - lufsOffsetDb, 1));

    if (stage >= 4)
        lines.add (bpmLine (bpmSource));

    if (stage >= 5)
        lines.add ("> Sample Rate : " + juce::String (toInt (loadOr (sampleRateSource, fallbackSampleRate))) + " Hz");

    if (stage >= 6)
        lines.add ("> Crest Factor : " + juce::String (crestFactor (peakSource, rmsSource), 1) + " dB");

    if (stage >= 7)
        lines.add ("> Evaluation du talent...");

    return lines;
}
