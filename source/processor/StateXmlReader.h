#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// Reads a saved state handed over by a host. Those bytes come from a project
// file and are outside input, so they never reach JUCE's XmlDocument: expat,
// a parser made for untrusted input, reads them and the juce::XmlElement tree
// is built from its callbacks. For a well-formed document the tree is the one
// JUCE's own parser builds; anything else yields no tree.
class StateXmlReader
{
public:
    // Far above what the plug-in writes (two levels, about a hundred bytes),
    // low enough that no document can exhaust the stack or the memory, and
    // that its tree stays quick to take apart: when JUCE deletes a ValueTree,
    // each node hears of every one of its ancestors going, a cost of the
    // nodes times the depth.
    static constexpr int maxDepth = 32;
    static constexpr size_t maxTextBytes = 1u << 20;
    // Likewise far above the state's own two attributes and four names; they
    // keep the cost of any document in proportion to its length.
    static constexpr int maxAttributes = 64;
    static constexpr size_t maxDistinctNames = 1024;

    // JUCE's binary state block: "VC2!", the text length as a signed 32-bit
    // integer, then the text. A length beyond the data reads the bytes present.
    static std::unique_ptr<juce::XmlElement> fromBinary (const void* data, int sizeInBytes);

    // A whole XML document in UTF-8; the text ends at its first zero byte.
    // Document type declarations are refused, as is anything expat finds
    // not well-formed, any element or attribute name that JUCE's own parser
    // would not read back, an element with more than maxAttributes and a
    // document with more than maxDistinctNames names; what follows the root
    // element is ignored.
    static std::unique_ptr<juce::XmlElement> parse (const char* text, size_t numBytes);
};
