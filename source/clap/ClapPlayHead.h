#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <clap/events.h>

// The host's transport, as the processor reads it through its play head.
// Valid only during the block it was set for; a block without transport
// information reports no position at all.
class ClapPlayHead : public juce::AudioPlayHead
{
public:
    // Audio thread, before each block.
    void setTransport (const clap_event_transport_t* transport, double sampleRate) noexcept;

    juce::Optional<PositionInfo> getPosition() const override;

private:
    const clap_event_transport_t* current = nullptr;
    double rate = 44100.0;
};
