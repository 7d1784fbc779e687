#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The "level" parameter travels over the host's 0..1 scale in two straight
// pieces: the lower half covers -100 dB to 0 dB, the upper half 0 dB to +6 dB,
// so 0 dB sits at mid travel. Both functions ignore the range arguments and
// hold no state; juce::NormalisableRange limits what goes in and comes out,
// but lets a NaN through, so the functions take it to the bottom of the range.
float levelFrom0To1 (float rangeStart, float rangeEnd, float normalised);
float levelTo0To1 (float rangeStart, float rangeEnd, float decibels);

// "level" itself: JUCE's continuous float parameter over that mapping, whose
// value stays a number on every route. A text that holds no number ("abc",
// "", "nan") leaves the value where it is rather than handing the host 0 dB
// or a NaN.
class LevelParameter : public juce::AudioParameterFloat
{
public:
    LevelParameter();

    float getValueForText (const juce::String& text) const override;
};
