#include "ClapState.h"

#include "processor/StateXmlReader.h"

#include <limits>

namespace ClapState
{
namespace
{
// Far beyond any state of this plug-in; stops a stream that never ends.
constexpr size_t maxStateSize = 64 * 1024 * 1024;
constexpr size_t chunkSize = 4096;
} // namespace

bool writeAll (const clap_ostream_t& stream, const juce::MemoryBlock& block)
{
    if (stream.write == nullptr)
        return false;

    const auto* bytes = static_cast<const char*> (block.getData());
    size_t written = 0;

    while (written < block.getSize())
    {
        const auto result = stream.write (&stream, bytes + written, block.getSize() - written);

        if (result <= 0)
            return false;

        written += (size_t) result;
    }

    return true;
}

std::optional<juce::MemoryBlock> readAll (const clap_istream_t& stream)
{
    if (stream.read == nullptr)
        return {};

    juce::MemoryOutputStream data;
    char chunk[chunkSize];

    for (;;)
    {
        const auto result = stream.read (&stream, chunk, sizeof (chunk));

        if (result == 0)
            return data.getMemoryBlock();

        // A host that claims more than it was asked for has written past
        // the buffer or lies about what it read; neither can be trusted.
        if (result < 0 || (uint64_t) result > sizeof (chunk) || data.getDataSize() + (size_t) result > maxStateSize)
            return {};

        data.write (chunk, (size_t) result);
    }
}

bool isAcceptable (juce::AudioProcessor& processor, const juce::MemoryBlock& block)
{
    if (block.isEmpty())
        return false;

    if (block.getSize() > (size_t) std::numeric_limits<int>::max())
        return false;

    const auto incoming = StateXmlReader::fromBinary (block.getData(), (int) block.getSize());

    if (incoming == nullptr)
        return false;

    juce::MemoryBlock own;
    processor.getStateInformation (own);
    const auto ownXml = StateXmlReader::fromBinary (own.getData(), (int) own.getSize());

    // Matched without regard to case, as the processor reads it; hasTagName()
    // would too, but asserts on a difference in case.
    return ownXml == nullptr || incoming->getTagName().equalsIgnoreCase (ownXml->getTagName());
}
} // namespace ClapState
