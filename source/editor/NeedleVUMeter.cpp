#include "editor/NeedleVUMeter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <limits>

NeedleVUMeter::NeedleVUMeter (const std::atomic<float>* levelToWatch)
    : levelSource (levelToWatch),
      frames (this, [this] (double seconds) { frameAt (seconds); })
{
    setInterceptsMouseClicks (false, false);
    startTimer (stepMs);
}

NeedleVUMeter::~NeedleVUMeter()
{
    stopTimer();
    frames = {};
}

void NeedleVUMeter::timerCallback()
{
    const auto angleBefore = angleForDb (displayDb);
    step();
    repaintFrom (angleBefore);
}

void NeedleVUMeter::frameAt (double seconds)
{
    if (! std::isfinite (seconds))
        return;

    if (steppedTo < 0.0)
    {
        // The timer has taken every step up to now.
        stopTimer();
        steppedTo = seconds;
        return;
    }

    const auto period = stepMs / 1000.0;

    if (! (seconds - steppedTo >= period))
        return;

    // After a long pause (a window that was not drawn) a second of steps has
    // long since settled the needle on the level it reads now.
    constexpr int settled = 1000 / stepMs;
    const auto periods = std::floor ((seconds - steppedTo) / period);
    const auto steps = periods > settled ? settled : (int) periods;
    steppedTo = periods > settled ? seconds : steppedTo + steps * period;

    const auto angleBefore = angleForDb (displayDb);

    for (int i = 0; i < steps; ++i)
        step();

    repaintFrom (angleBefore);
}

void NeedleVUMeter::step()
{
    // An overflowing input block (an infinite RMS) would make the smoothed
    // value NaN for good and the needle would never come back: read it as the
    // loudest finite level. NaN stays silence, as in the decibel conversion.
    const auto level = juce::jmin (levelSource->load(), std::numeric_limits<float>::max());
    const auto target = juce::Decibels::gainToDecibels (level, -60.0f);
    displayDb += (target - displayDb) * 0.12f;
}

void NeedleVUMeter::repaintFrom (float angleBefore)
{
    // Only the pixels the needle leaves and the ones it covers change: the
    // box of each drawing. A needle resting at a stop costs nothing.
    if (const auto angleNow = angleForDb (displayDb); ! juce::exactlyEqual (angleNow, angleBefore))
        repaint (needleBox (angleBefore).getUnion (needleBox (angleNow)));
}

juce::Rectangle<int> NeedleVUMeter::needleBox (float angle) const
{
    const auto [inner, outer] = needleEnds (angle);

    // The shadow sits half a pixel lower right and is 1.4 thick; the rest of
    // the margin covers the anti-aliased edges, also at a fractional scale.
    return juce::Rectangle<float> (inner, outer)
        .withTrimmedRight (-0.5f)
        .withTrimmedBottom (-0.5f)
        .expanded (2.0f)
        .getSmallestIntegerContainer();
}

std::pair<juce::Point<float>, juce::Point<float>> NeedleVUMeter::needleEnds (float angle) const
{
    const juce::Point<float> p (pivot.x - (float) getX(), pivot.y - (float) getY());
    const juce::Point<float> direction (std::sin (angle), -std::cos (angle));
    return { p + direction * innerRadius, p + direction * outerRadius };
}

float NeedleVUMeter::angleForDb (float db) noexcept
{
    const auto d = juce::jlimit (-30.0f, 0.0f, db);
    return ((d + 30.0f) / 30.0f) * 1.5708f - 0.7854f;
}

void NeedleVUMeter::paint (juce::Graphics& g)
{
    const auto [inner, outer] = needleEnds (angleForDb (displayDb));

    g.setColour (juce::Colour (0x25000000));
    g.drawLine (inner.x + 0.5f, inner.y + 0.5f, outer.x + 0.5f, outer.y + 0.5f, 1.4f);

    g.setColour (juce::Colour (0xff1a1a1a));
    g.drawLine (inner.x, inner.y, outer.x, outer.y, 0.9f);
}
