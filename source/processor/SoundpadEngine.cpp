#include "SoundpadEngine.h"

#include "BinaryData.h"

#include <cmath>
#include <limits>

namespace
{
void prepareVoice (SampleVoice& voice, const SampleSource& source, double rate)
{
    voice.playing.store (false);
    voice.position = 0;
    voice.loaded = false;

    if (source.loaded)
    {
        voice.buffer = SoundpadEngine::resample (source.buffer, source.sampleRate, rate);
        voice.loaded = true;
    }
}
} // namespace

SoundpadEngine::SoundpadEngine()
{
    loadPadSamples();

    int size = 0;

    if (const auto* data = BinaryData::getNamedResource ("ringbell_mp3", size); data != nullptr && size > 0)
        loadSample (bellSource, data, size);
}

SoundpadEngine::~SoundpadEngine() = default;

void SoundpadEngine::loadPadSamples()
{
    for (int n = 1; n <= numPads; ++n)
    {
        const auto name = "sample_" + juce::String (n) + "_mp3";

        for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        {
            if (name != BinaryData::namedResourceList[i])
                continue;

            int size = 0;

            if (const auto* data = BinaryData::getNamedResource (BinaryData::namedResourceList[i], size); data != nullptr && size > 0)
                loadSample (sources[(size_t) (n - 1)], data, size);

            break;
        }
    }
}

void SoundpadEngine::loadSample (SampleSource& target, const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    // The reader takes the stream over; without a reader the manager has already deleted it.
    const std::unique_ptr<juce::AudioFormatReader> reader (
        formats.createReaderFor (std::make_unique<juce::MemoryInputStream> (data, (size_t) sizeInBytes, false)));

    if (reader != nullptr)
        target.loadFrom (*reader);
}

juce::AudioBuffer<float> SoundpadEngine::resample (const juce::AudioBuffer<float>& source,
                                                   double sourceRate,
                                                   double targetRate)
{
    const auto numChannels = source.getNumChannels();
    const auto length = source.getNumSamples();

    if (std::abs (sourceRate - targetRate) < 0.01)
    {
        juce::AudioBuffer<float> copy (numChannels, length);

        for (int ch = 0; ch < numChannels; ++ch)
            copy.copyFrom (ch, 0, source, ch, 0, length);

        return copy;
    }

    const auto ratio = sourceRate / targetRate;
    const auto newLength = std::ceil ((double) length / ratio);

    // A rate of 0 or less, or one that is not a number, gives no usable length;
    // such a voice sounds nothing rather than sizing a buffer from garbage.
    if (! (newLength >= 0.0 && newLength <= (double) std::numeric_limits<int>::max()))
        return juce::AudioBuffer<float> (numChannels, 0);

    juce::AudioBuffer<float> result (numChannels, (int) newLength);
    result.clear();

    for (int ch = 0; ch < numChannels; ++ch)
    {
        // The running position may round up far enough near the end to want
        // one sample past the source; told how many there are, the
        // interpolator feeds silence there instead of reading beyond them.
        juce::LagrangeInterpolator interpolator;
        interpolator.process (ratio, source.getReadPointer (ch), result.getWritePointer (ch),
                              (int) newLength, length, 0);
    }

    return result;
}

void SoundpadEngine::prepare (double newSampleRate)
{
    if (! (std::abs (newSampleRate - sampleRate) > 0.01) && voices[0].loaded)
        return;

    // Kept as the prepared rate, a NaN would make every later rate compare
    // as unchanged and leave the voices as they are for good.
    if (std::isnan (newSampleRate))
        return;

    sampleRate = newSampleRate;

    for (size_t i = 0; i < (size_t) numPads; ++i)
        prepareVoice (voices[i], sources[i], newSampleRate);

    prepareVoice (bellVoice, bellSource, newSampleRate);
}

void SoundpadEngine::triggerPad (int padIndex)
{
    if (juce::isPositiveAndBelow (padIndex, numPads) && voices[(size_t) padIndex].loaded)
        voices[(size_t) padIndex].trigger.store (true);
}

void SoundpadEngine::triggerBell()
{
    if (bellVoice.loaded)
        bellVoice.trigger.store (true);
}

bool SoundpadEngine::isPadPlaying (int padIndex) const
{
    return juce::isPositiveAndBelow (padIndex, numPads) && voices[(size_t) padIndex].playing.load();
}
