#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <utility>

// A lone needle over the dial that the editor's background already shows.
// Smooths the watched level in decibels in steps of 8 ms and lets every click
// through to the editor beneath.
//
// The steps start on an 8 ms timer. Once the meter is on screen its window's
// frames take over: at each frame the meter takes as many steps as 8 ms
// periods have passed and repaints once, so the needle moves exactly as on
// the timer, without 125 wake-ups a second of its own or repaints the
// display would never show.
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

    // The frame at the given time (seconds, as JUCE's vertical blank gives
    // it): the steps for every 8 ms period since the last one, then one
    // repaint. The first frame stops the timer, which it replaces; public so
    // the frames can be given without a display.
    void frameAt (double seconds);

    float getDisplayDb() const noexcept { return displayDb; }

    // The needle's angle from vertical, clockwise, for a level in dB.
    static float angleForDb (float db) noexcept;

    static constexpr int stepMs = 8;

private:
    // One smoothing step towards the watched level.
    void step();
    // A repaint of what the needle covered at an angle and covers now.
    void repaintFrom (float angleBefore);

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
    // The time that the steps taken at frames have reached; negative until
    // the first frame.
    double steppedTo = -1.0;
    // Last, so that it goes first: no frame reaches a meter being destroyed.
    juce::VBlankAttachment frames;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NeedleVUMeter)
};
