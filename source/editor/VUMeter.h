#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

// Horizontal bar meter of a linear level written by the audio thread: rises
// at once, falls by 0.95 a tick. Polls the level on its own 33 ms timer.
class VUMeter : public juce::Component,
                private juce::Timer
{
public:
    // The level must outlive the meter (it is a member of the processor).
    explicit VUMeter (const std::atomic<float>* levelToWatch);
    ~VUMeter() override;

    void paint (juce::Graphics&) override;

    // One ballistics step, and a repaint when the bar's length changed; public so the meter can be stepped
    // without waiting for the message loop.
    void timerCallback() override;

    float getDisplayLevel() const noexcept { return displayLevel; }

    // Share of the inner width that the bar covers: -60 dB is empty, +6 dB full.
    static float barFraction (float level) noexcept;

private:
    const std::atomic<float>* levelSource;
    float displayLevel = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VUMeter)
};
