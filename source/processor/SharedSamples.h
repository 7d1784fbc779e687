#pragma once

#include "SampleSource.h"

#include <array>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

// The nine pad samples and the bell, decoded once and shared read-only by
// every engine that plays them (all the plug-in instances of a process share
// the embedded ones), with the buffers their voices play at each host rate in
// use, made once per rate.
class SharedSamples : public std::enable_shared_from_this<SharedSamples>
{
public:
    static constexpr int numPads = 9;

    struct Sources
    {
        std::array<SampleSource, numPads> pads;
        SampleSource bell;
    };

    // What the voices play at one host rate, per pad and for the bell: the
    // source resampled to that rate, or the source itself where the rate is
    // within 0.01 Hz of its own; nullptr where the source did not load.
    class AtRate
    {
    public:
        AtRate (std::shared_ptr<const SharedSamples> owner, double rate);

        const juce::AudioBuffer<float>* pad (int index) const { return buffers[(size_t) index]; }
        const juce::AudioBuffer<float>* bell() const { return buffers[numPads]; }

    private:
        // Keeps the sources alive that the buffers may point into.
        const std::shared_ptr<const SharedSamples> owner;
        std::array<juce::AudioBuffer<float>, numPads + 1> resampled;
        std::array<const juce::AudioBuffer<float>*, numPads + 1> buffers {};
    };

    // Must be owned by a std::shared_ptr (atRate() hands out references to it).
    explicit SharedSamples (Sources decoded);

    // The embedded samples: decoded by the first caller in the process,
    // shared by every later one, freed with the last holder. Safe to call
    // from several threads at once; the others wait while one decodes.
    static std::shared_ptr<SharedSamples> embedded();

    // Decodes the embedded samples anew, unshared.
    static Sources decodeEmbedded();

    const Sources& sources() const { return decoded; }

    // The buffers at rate: made (resampled) by the first caller at exactly
    // that rate and shared by all callers at it until the last one lets go.
    // Called while preparing, never on the audio thread.
    std::shared_ptr<const AtRate> atRate (double rate);

private:
    const Sources decoded;

    std::mutex ratesMutex;
    std::vector<std::pair<double, std::weak_ptr<const AtRate>>> rates;
};
