#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

// The top-level component that the host embeds: it holds the processor's
// editor at the host's scale and keeps itself the editor's size. Sizes here
// are the host's pixels; the editor works in its own units, scaled.
class ClapEditorWindow : public juce::Component
{
public:
    explicit ClapEditorWindow (std::unique_ptr<juce::AudioProcessorEditor> editor);
    ~ClapEditorWindow() override;

    juce::AudioProcessorEditor& getEditor() noexcept { return *editor; }

    void setScale (double newScale);

    bool isResizable() const;

    // The editor's fixed aspect ratio as whole numbers (3:2 for 1.5), or
    // nothing when its constrainer fixes none.
    std::optional<std::pair<uint32_t, uint32_t>> getAspectRatio() const;

    // The nearest size to the proposed one that the editor's constrainer allows.
    juce::Rectangle<int> constrain (int width, int height) const;

    // Resizes the editor to the nearest allowed size, without asking the host.
    void setSizeFromHost (int width, int height);

    // Called when the editor resizes itself (its corner, its own code) with the
    // new size; returning false puts the editor back at its previous size.
    std::function<bool (int width, int height)> onEditorResized;

    void paint (juce::Graphics& g) override;

private:
    void childBoundsChanged (juce::Component* child) override;
    juce::Rectangle<int> editorSizeInWindow() const;

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    double scale = 1.0;
    bool resizingQuietly = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClapEditorWindow)
};
