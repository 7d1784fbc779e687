#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A rotary slider drawn as one image turned about its centre: upright at the
// middle of the range, 150 degrees either way at the ends.
class RotaryKnob : public juce::Slider
{
public:
    explicit RotaryKnob (juce::Image image);
    ~RotaryKnob() override;

    void paint (juce::Graphics&) override;

    // Ends a drag in progress as letting go of the mouse would: the knob's
    // listeners hear the drag's end once, and nothing is left to end later.
    // Does nothing while the knob is not held.
    void endDrag();

    // The image's rotation in radians for a proportion of the range (0..1).
    static float angleForProportion (double proportion) noexcept;

private:
    juce::Image knobImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RotaryKnob)
};
