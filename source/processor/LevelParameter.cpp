#include "LevelParameter.h"

#include "NumberText.h"
#include "Utf8.h"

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
    // A text that holds no number leaves the value where it is: this answer
    // cannot say "unreadable", and JUCE's reading would make it 0 dB. So does
    // one that is not UTF-8 (a VST3 host's lone surrogate arrives as such).
    if (! isValidUtf8 (text.toRawUTF8(), text.getNumBytesAsUTF8()) || ! readsAsNumber (text, getLabel()))
        return convertTo0to1 (get());

    // JUCE's own reading of the text, as for any float parameter, once an
    // exponent beyond any double can no longer overflow it.
    return convertTo0to1 (withBoundedExponents (text).getFloatValue());
}
