#include "SampleSource.h"

#include <cmath>
#include <limits>

void SampleSource::loadFrom (juce::AudioFormatReader& reader)
{
    // The embedded samples never report such values, but a corrupt header
    // could: a length past int would wrap when sized, and a rate of 0 or less
    // would turn the resampling ratio into 0 or a negative number.
    if (reader.lengthInSamples < 0 || reader.lengthInSamples > std::numeric_limits<int>::max())
        return;

    if (! (std::isfinite (reader.sampleRate) && reader.sampleRate > 0.0))
        return;

    const auto channels = juce::jmin ((int) reader.numChannels, 2);
    const auto length = (int) reader.lengthInSamples;

    buffer.setSize (2, length);

    // A read that succeeds writes every sample, so the fresh memory needs no
    // clearing first. A failed read is not an error here, but may leave parts
    // unwritten: read again into silence, so that whatever was not delivered
    // stays silent.
    if (! reader.read (&buffer, 0, length, 0, true, channels > 1))
    {
        buffer.clear();
        reader.read (&buffer, 0, length, 0, true, channels > 1);
    }

    if (channels == 1 && length > 0)
        buffer.copyFrom (1, 0, buffer, 0, 0, length);

    sampleRate = reader.sampleRate;
    loaded = true;
}
