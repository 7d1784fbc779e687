#include "editor/NeedleVUMeter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <limits>

NeedleVUMeter::NeedleVUMeter (const std::atomic<float>* levelToWatch)
    : levelSource (levelToWatch)
{
    setInterceptsMouseClicks (false, false);
    startTimer (8);
}

NeedleVUMeter::~NeedleVUMeter()
{
    stopTimer();
}

void NeedleVUMeter::timerCallback()
{
    // An overflowing input block (an infinite RMS) would make the smoothed
    // value NaN for good and the needle would never come back: read it as the
    // loudest finite level. NaN stays silence, as in the decibel conversion.
    const auto level = juce::jmin (levelSource->load(), std::numeric_limits<float>::max());
    const auto target = juce::Decibels::gainToDecibels (level, -60.0f);
    displayDb += (target - displayDb) * 0.12f;
    repaint();
}

float NeedleVUMeter::angleForDb (float db) noexcept
{
    const auto d = juce::jlimit (-30.0f, 0.0f, db);
    return ((d + 30.0f) / 30.0f) * 1.5708f - 0.7854f;
}

void NeedleVUMeter::paint (juce::Graphics& g)
{
    const auto angle = angleForDb (displayDb);
    const juce::Point<float> p (pivot.x - (float) getX(), pivot.y - (float) getY());
    const juce::Point<float> direction (std::sin (angle), -std::cos (angle));
    const auto inner = p + direction * innerRadius;
    const auto outer = p + direction * outerRadius;

    g.setColour (juce::Colour (0x25000000));
    g.drawLine (inner.x + 0.5f, inner.y + 0.5f, outer.x + 0.5f, outer.y + 0.5f, 1.4f);

    g.setColour (juce::Colour (0xff1a1a1a));
    g.drawLine (inner.x, inner.y, outer.x, outer.y, 0.9f);
}
