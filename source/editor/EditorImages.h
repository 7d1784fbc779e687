#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <functional>
#include <memory>

// Every picture and the typeface the editor draws with, decoded from the
// embedded assets. Read-only once made, so one set serves every open editor
// of the process: a window only adds what depends on its own size.
class EditorImages
{
public:
    static constexpr int numPads = 9;

    // Finds a resource by name: its data, with its size in bytes stored into
    // the second argument, or null when there is no such resource.
    using ResourceLookup = std::function<const char* (const char* resourceName, int& dataSizeInBytes)>;

    // The module's own assets: decoded by the first editor of the process,
    // shared by every later one while any of them lives. Message thread.
    static std::shared_ptr<const EditorImages> embedded();

    // A set of its own, decoded through the given lookup. A resource that is
    // absent, empty or not decodable leaves its image null (or the typeface).
    explicit EditorImages (const ResourceLookup& findResource);

    juce::Image background;
    juce::Image resultNaked;
    juce::Image resultWait;
    juce::Image logo;
    juce::Image knob;
    std::array<juce::Image, numPads> padNormal;
    std::array<juce::Image, numPads> padPressed;
    juce::Image analyseNormal;
    juce::Image analysePressed;
    juce::Typeface::Ptr typeface;

private:
    JUCE_DECLARE_NON_COPYABLE (EditorImages)
};
