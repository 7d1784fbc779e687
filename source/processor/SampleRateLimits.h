#pragma once

#include <cmath>

// No host runs faster than 1536 kHz (eight times 192 kHz); beyond that a rate
// is a fault, and preparing the pads for it would ask for gigabytes. NaN,
// infinity and rates of zero or below are faults too.
inline bool isUsableSampleRate (double rate)
{
    constexpr double maxSampleRate = 1536000.0;
    return std::isfinite (rate) && rate > 0.0 && rate <= maxSampleRate;
}
