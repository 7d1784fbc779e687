#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A two-image push button that fires as the mouse goes down, so a pad sounds
// with no release latency. Shows its pressed image while held or while its
// owner lights it (the editor does so while the pad's sample plays).
class SoundpadButton : public juce::Component
{
public:
    SoundpadButton (juce::Image normal, juce::Image pressed);
    ~SoundpadButton() override;

    // Repaints only when the value changes: the editor calls this for every
    // pad on every refresh tick.
    void setLit (bool shouldBeLit);
    bool isLit() const noexcept { return lit; }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    std::function<void()> onClick;

private:
    juce::Image normalImage;
    juce::Image pressedImage;
    bool isDown = false;
    bool lit = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SoundpadButton)
};
