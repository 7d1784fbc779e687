/*
 * Decodes the embedded pad samples and bell once per process, and builds per-rate sets of buffers
 * for the voices to play. embedded() hands out one SharedSamples through ProcessWide, which runs
 * decodeEmbedded on first use. atRate, under a mutex, drops expired entries and reuses a live set
 * at exactly the same rate; otherwise it makes a new AtRate, which resamples each loaded source or
 * points straight at it.
 */
#include "SharedSamples.h"

#include "BinaryData.h"
#include "ProcessWide.h"
#include "SoundpadEngine.h"

#include <algorithm>
#include <cmath>

SharedSamples::AtRate::AtRate (std::shared_ptr<const SharedSamples> ownerToKeep, double rate)
    : owner (std::move (ownerToKeep))
{
    const auto& sources = owner->sources();

    for (size_t i = 0; i < buffers.size(); ++i)
    {
        // Slots 0 to 8 are the pads, slot 9 the bell.
        const auto& source = i < (size_t) numPads ? sources.pads[i] : sources.bell;

        // A source that did not load keeps its null pointer.
        if (! source.loaded)
            continue;

        // At the source's own rate a resample would only copy it.
        if (std::abs (source.sampleRate - rate) < 0.01)
        {
            buffers[i] = &source.buffer;
            continue;
        }

        resampled[i] = SoundpadEngine::resample (source.buffer, source.sampleRate, rate);
        buffers[i] = &resampled[i];
    }
}

SharedSamples::SharedSamples (Sources sourcesToShare)
    : decoded (std::move (sourcesToShare))
{
}

std::shared_ptr<SharedSamples> SharedSamples::embedded()
{
    static ProcessWide<SharedSamples> samples ([] { return std::make_shared<SharedSamples> (decodeEmbedded()); });
    return samples.get();
}

SharedSamples::Sources SharedSamples::decodeEmbedded()
{
    Sources sources;

    for (int n = 1; n <= numPads; ++n)
    {
        const auto name = "sample_" + juce::String (n) + "_mp3";

        // A pad whose resource is not in the list stays unloaded.
        for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        {
            if (name != BinaryData::namedResourceList[i])
                continue;

            int size = 0;

            if (const auto* data = BinaryData::getNamedResource (BinaryData::namedResourceList[i], size); data != nullptr && size > 0)
                SoundpadEngine::loadSample (sources.pads[(size_t) (n - 1)], data, size);

            break;
        }
    }

    int size = 0;

    if (const auto* data = BinaryData::getNamedResource ("ringbell_mp3", size); data != nullptr && size > 0)
        SoundpadEngine::loadSample (sources.bell, data, size);

    return sources;
}

std::shared_ptr<const SharedSamples::AtRate> SharedSamples::atRate (double rate)
{
    const std::lock_guard<std::mutex> lock (ratesMutex);

    // Pruning expired entries keeps the list to the rates still held.
    rates.erase (std::remove_if (rates.begin(), rates.end(), [] (const auto& entry) { return entry.second.expired(); }),
                 rates.end());

    // Exactly the same rate only: a rate a little off resamples to other values.
    for (const auto& [r, buffers] : rates)
        if (juce::exactlyEqual (r, rate))
            if (auto held = buffers.lock())
                return held;

    // The lock is still held here, so a resample makes every other caller wait, whatever its rate.
    auto made = std::make_shared<const AtRate> (shared_from_this(), rate);
    rates.emplace_back (rate, made);
    return made;
}
