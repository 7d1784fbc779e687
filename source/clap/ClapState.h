#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <clap/stream.h>

#include <optional>

// The processor's saved state through the host's CLAP streams. The stream
// carries the processor's own block, byte for byte, with no framing of ours.
namespace ClapState
{
    // Streams may move fewer bytes per call than asked; both loop until done.
    bool writeAll (const clap_ostream_t& stream, const juce::MemoryBlock& block);
    std::optional<juce::MemoryBlock> readAll (const clap_istream_t& stream);

    // Whether the processor would take this block: JUCE's XML state with the
    // same root element as the processor's own state. Anything else would be
    // silently ignored by the processor, so the host is told it failed.
    bool isAcceptable (juce::AudioProcessor& processor, const juce::MemoryBlock& block);
}
