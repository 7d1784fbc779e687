#include "SampleVoice.h"

void SampleVoice::mixInto (juce::AudioBuffer<float>& destination, int numSamples, float gain)
{
    // Presses since the last block restart the voice once; a sounding voice
    // starts over rather than overlapping itself.
    if (trigger.exchange (false))
    {
        position = 0;
        playing.store (true);
    }

    if (! playing.load() || ! loaded.load() || buffer == nullptr)
        return;

    const auto& sample = *buffer;
    const auto length = sample.getNumSamples();
    const auto n = juce::jmin (length - position, numSamples);
    const auto lastSourceChannel = sample.getNumChannels() - 1;

    for (int ch = 0; ch < destination.getNumChannels(); ++ch)
        destination.addFrom (ch, 0, sample, juce::jmin (ch, lastSourceChannel), position, n, gain);

    // Advance even without channels to play into, so the voice keeps time.
    position += n;

    if (position >= length)
    {
        playing.store (false);
        position = 0;
    }
}
