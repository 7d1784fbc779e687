#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <utility>

// A lone needle over the dial that the editor's background already shows.
// Smooths the watched level in decibels on an 8 ms timer and lets every click
// through to the editor beneath.
class NeedleVUMeter : public juce::Component,
                      private juce::Timer
{
public:
    // The level must outlive the meter (it is a member of the processor).
    explicit NeedleVUMeter (const std::atomic<float>* levelToWatch);
    ~NeedleVUMeter() override;

    void paint (juce::Graphics&) override;

    // One smoothing step, and a repaint of the needle's old and new places
    // when its angle moved; public so the meter can be stepped
    // without waiting for the message loop.
    void timerCallback() override;

    float getDisplayDb() const noexcept { return displayDb; }

    // The needle's angle from vertical, clockwise, for a level in dB.
    static float angleForDb (float db) noexcept;

private:
    // The ends of the needle at an angle, in the meter's own coordinates.
    std::pair<juce::Point<float>, juce::Point<float>> needleEnds (float angle) const;
    // Every pixel that the needle and its shadow touch at an angle.
    juce::Rectangle<int> needleBox (float angle) const;

    const std::atomic<float>* levelSource;
    float displayDb = -60.0f;

public:
    // Written by the editor's layout. The pivot is in the parent's coordinates,
    // so the needle can swing about a point outside the meter's own box.
    juce::Point<float> pivot;
    float outerRadius = 63.0f;
    float innerRadius = 17.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NeedleVUMeter)
};
