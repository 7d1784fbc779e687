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

    // The image's rotation in radians for a proportion of the range (0..1).
    static float angleForProportion (double proportion) noexcept;

private:
    juce::Image knobImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RotaryKnob)
};
