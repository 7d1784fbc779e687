#pragma once

// The "level" parameter travels over the host's 0..1 scale in two straight
// pieces: the lower half covers -100 dB to 0 dB, the upper half 0 dB to +6 dB,
// so 0 dB sits at mid travel. Both functions ignore the range arguments and
// hold no state; juce::NormalisableRange limits what goes in and comes out.
float levelFrom0To1 (float rangeStart, float rangeEnd, float normalised);
float levelTo0To1 (float rangeStart, float rangeEnd, float decibels);
