#include "editor/VUMeter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <limits>

VUMeter::VUMeter (const std::atomic<float>* levelToWatch)
    : levelSource (levelToWatch)
{
    startTimer (33);
}

VUMeter::~VUMeter()
{
    stopTimer();
}

void VUMeter::timerCallback()
{
    // An infinite level would be shown for good, since infinity times 0.95
    // stays infinite: read it as the loudest finite level, which decays.
    const auto level = juce::jmin (levelSource->load(), std::numeric_limits<float>::max());
    const auto fractionBefore = barFraction (displayLevel);

    // Not a peak hold: a level just below the shown one still decays it, and
    // the next tick jumps back up. NaN never compares larger, so it decays too.
    if (level > displayLevel)
        displayLevel = level;
    else
        displayLevel *= 0.95f;

    // The bar is drawn from its fraction alone: once it has decayed below
    // -60 dB a silent input costs no paint at all.
    if (! juce::exactlyEqual (barFraction (displayLevel), fractionBefore))
        repaint();
}

float VUMeter::barFraction (float level) noexcept
{
    const auto db = juce::Decibels::gainToDecibels (level, -60.0f);
    return juce::jlimit (0.0f, 1.0f, (db + 60.0f) / 66.0f);
}

void VUMeter::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.setColour (juce::Colour (0xff3d2b1a));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 0.3f * h);

    const auto fraction = barFraction (displayLevel);

    if (fraction <= 0.0f)
        return;

    const auto innerW = juce::jmax (w - 4.0f, 0.0f);
    const auto innerH = juce::jmax (h - 4.0f, 0.0f);

    // The gradient spans the whole inner width whatever the level, so a point
    // of the bar keeps its colour as the bar grows.
    juce::ColourGradient gradient (juce::Colour (0xffd4a017), 2.0f, 0.0f,
                                   juce::Colour (0xffcc3300), 2.0f + innerW, 0.0f,
                                   false);
    gradient.addColour (0.7, juce::Colour (0xffe8a020));
    g.setGradientFill (gradient);
    g.fillRoundedRectangle (2.0f, 2.0f, innerW * fraction, innerH, 0.3f * h - 1.0f);
}
