#include "LevelParameter.h"

#include <cmath>

float levelFrom0To1 (float, float, float x)
{
    if (! (x > 0.0f))
        return -100.0f;

    if (x <= 0.5f)
        return juce::jmap (x, 0.0f, 0.5f, -100.0f, 0.0f);

    return juce::jmap (x, 0.5f, 1.0f, 0.0f, 6.0f);
}

float levelTo0To1 (float, float, float v)
{
    if (! (v > -100.0f))
        return 0.0f;

    if (v <= 0.0f)
        return juce::jmap (v, -100.0f, 0.0f, 0.0f, 0.5f);

    return juce::jmap (v, 0.0f, 6.0f, 0.5f, 1.0f);
}

LevelParameter::LevelParameter()
    : juce::AudioParameterFloat (juce::ParameterID { "level", 1 },
                                 "Level",
                                 juce::NormalisableRange<float> (-100.0f, 6.0f, levelFrom0To1, levelTo0To1),
                                 0.0f,
                                 juce::AudioParameterFloatAttributes().withLabel ("dB"))
{
}

float LevelParameter::getValueForText (const juce::String& text) const
{
    // JUCE's own reading of the text, as for any float parameter.
    const auto decibels = text.getFloatValue();

    if (std::isnan (decibels))
        return convertTo0to1 (get());

    return convertTo0to1 (decibels);
}
