#include "SoundpadEngine.h"

#include <cmath>
#include <limits>

namespace
{
void pointVoiceAt (SampleVoice& voice, const juce::AudioBuffer<float>* buffer)
{
    voice.playing.store (false);
    voice.position = 0;
    voice.buffer = buffer;
    voice.loaded.store (buffer != nullptr);
}
} // namespace

SoundpadEngine::SoundpadEngine()
    : SoundpadEngine (SharedSamples::embedded())
{
}

SoundpadEngine::SoundpadEngine (std::shared_ptr<SharedSamples> samplesToPlay)
    : samples (std::move (samplesToPlay))
{
    jassert (samples != nullptr);
}

SoundpadEngine::~SoundpadEngine() = default;

void SoundpadEngine::useSamples (std::shared_ptr<SharedSamples> samplesToPlay)
{
    jassert (samplesToPlay != nullptr);

    for (auto& voice : voices)
        pointVoiceAt (voice, nullptr);

    pointVoiceAt (bellVoice, nullptr);

    buffers.reset();
    samples = std::move (samplesToPlay);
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

    // No clear first: the interpolator writes every output sample.
    juce::AudioBuffer<float> result (numChannels, (int) newLength);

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
    if (! (std::abs (newSampleRate - sampleRate) > 0.01) && voices[0].loaded.load())
        return;

    // Kept as the prepared rate, a NaN would make every later rate compare
    // as unchanged and leave the voices as they are for good.
    if (std::isnan (newSampleRate))
        return;

    // The slow part (a resample, unless another instance already made this
    // rate) comes first: until the voices are pointed at the result they
    // stay loaded, so a press meanwhile is kept.
    auto next = samples->atRate (newSampleRate);

    sampleRate = newSampleRate;

    for (size_t i = 0; i < (size_t) numPads; ++i)
        pointVoiceAt (voices[i], next->pad ((int) i));

    pointVoiceAt (bellVoice, next->bell());

    // Frees the buffers at the previous rate unless another instance plays them.
    buffers = std::move (next);
}

void SoundpadEngine::triggerPad (int padIndex)
{
    if (juce::isPositiveAndBelow (padIndex, numPads) && voices[(size_t) padIndex].loaded.load())
        voices[(size_t) padIndex].trigger.store (true);
}

void SoundpadEngine::triggerBell()
{
    if (bellVoice.loaded.load())
        bellVoice.trigger.store (true);
}

bool SoundpadEngine::isPadPlaying (int padIndex) const
{
    return juce::isPositiveAndBelow (padIndex, numPads) && voices[(size_t) padIndex].playing.load();
}
