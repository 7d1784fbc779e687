#pragma once

#include "analysis/TalentChecker.h"
#include "editor/EditorImages.h"
#include "editor/NeedleVUMeter.h"
#include "editor/RotaryKnob.h"
#include "editor/SoundpadButton.h"
#include "editor/VUMeter.h"
#include "processor/VerdictoAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

// The plug-in's window: the background, nine pads, the analyse button, the
// level knob and two meters, laid out in a 750 x 500 design space scaled to
// the window's width. While an analysis runs or its verdict is shown, an
// invisible overlay takes every click and the report is painted over the
// controls; only the report's "OK" area, once the verdict is in, ends it.
class VerdictoAudioProcessorEditor : public juce::AudioProcessorEditor,
                                     private juce::Timer
{
public:
    // Finds an embedded resource by name: its data, with its size in bytes
    // stored into the second argument, or null when there is no such resource.
    using ResourceLookup = EditorImages::ResourceLookup;

    // Draws with the module's own assets, decoded once for all its windows.
    explicit VerdictoAudioProcessorEditor (VerdictoAudioProcessor&);

    // Takes its images and typeface through the given lookup in place of the
    // module's embedded assets, so that a missing resource can be tried out.
    VerdictoAudioProcessorEditor (VerdictoAudioProcessor&, const ResourceLookup& findResource);

    ~VerdictoAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    // The host's scale for the window (JUCE's VST3 client hands on the view's
    // content scale as the host sent it): held within EditorScale's range.
    void setScaleFactor (float newScale) override;

    // Lights the pads that sound and refreshes the report; public so that the
    // editor can be stepped without waiting for the message loop.
    void timerCallback() override;

    // Covers the whole window while an analysis runs or its verdict is shown:
    // takes every click and accepts one only inside the scaled clickArea, and
    // only while clickable. Draws nothing.
    struct OverlayBlocker : public juce::Component
    {
        OverlayBlocker() = default;
        ~OverlayBlocker() override = default;

        void mouseDown (const juce::MouseEvent&) override;
        bool hitTest (int x, int y) override;

        std::function<void()> onClick;
        juce::Rectangle<int> clickArea;   // in design units
        bool clickable = false;
        float scale = 1.0f;               // pixels per design unit

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OverlayBlocker)
    };

    // Where the report draws "OK" and the overlay accepts its click, in design units.
    inline static const juce::Rectangle<int> okButtonArea { 325, 460, 100, 30 };

    static constexpr float designWidth = 750.0f;
    static constexpr float designHeight = 500.0f;

    // The children, for hosts' and tests' inspection.
    SoundpadButton& getPadButton (int index) const { return *padButtons[(size_t) index]; }
    SoundpadButton& getAnalyseButton() const noexcept { return *analyseButton; }
    RotaryKnob& getLevelKnob() const noexcept { return *levelKnob; }
    VUMeter& getVUMeter() const noexcept { return *vuMeter; }
    NeedleVUMeter& getNeedleMeter() const noexcept { return *needleMeter; }
    OverlayBlocker& getOverlay() const noexcept { return *overlay; }
    TalentChecker& getTalentChecker() noexcept { return talentChecker; }
    bool hasCustomTypeface() const noexcept { return customTypeface != nullptr; }

private:
    VerdictoAudioProcessorEditor (VerdictoAudioProcessor&, std::shared_ptr<const EditorImages>);

    void paintReportPanel (juce::Graphics&);
    void paintResultBubble (juce::Graphics&);

    void padClicked (int padIndex);
    void analyseClicked();
    void overlayClicked();
    void analysisStateChanged();

    void returnToAllowedSizeIfForcedOff();

    // Report row i's box in design units, and every window pixel its text touches.
    static juce::Rectangle<int> reportRowArea (int row) noexcept { return { 68, 200 + 18 * row, 290, 18 }; }
    juce::Rectangle<int> reportRowInWindow (int row) const;

    float designScale() const noexcept { return (float) getWidth() / designWidth; }

    // An image as drawn into a design area at one window size and one device
    // pixel scale, in device pixels, and where.
    struct ScaledCopy
    {
        juce::Image pixels;
        juce::Point<int> position;   // in device pixels
        float designScale = 0.0f;
        float pixelScale = 0.0f;
    };

    void drawFromScaledCopy (juce::Graphics&, const juce::Image& source, ScaledCopy&,
                             juce::Rectangle<float> designArea, juce::RectanglePlacement);

    VerdictoAudioProcessor& audioProcessor;
    // Keeps the set alive, so that the next editor of the process shares it.
    const std::shared_ptr<const EditorImages> images;
    juce::Image backgroundImage;
    std::array<std::unique_ptr<SoundpadButton>, SoundpadEngine::numPads> padButtons;
    std::unique_ptr<SoundpadButton> analyseButton;
    std::unique_ptr<RotaryKnob> levelKnob;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> levelAttachment;
    std::unique_ptr<VUMeter> vuMeter;
    std::unique_ptr<NeedleVUMeter> needleMeter;
    juce::Image resultNakedImage;
    juce::Image resultWaitImage;
    juce::Image logoImage;
    juce::Typeface::Ptr customTypeface;
    TalentChecker talentChecker;
    std::unique_ptr<OverlayBlocker> overlay;
    juce::ComponentBoundsConstrainer boundsConstrainer;

    // The images drawn once per window size and pixel scale (see drawFromScaledCopy).
    ScaledCopy scaledBackground, scaledLogo, scaledResultWait, scaledResultNaked;

    // The report's lines as the timer last saw them, so that a tick repaints
    // only the rows whose live values changed.
    juce::StringArray reportLinesAtLastTick;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VerdictoAudioProcessorEditor)
};
