#include "LevelParameter.h"

#include <juce_core/juce_core.h>

float levelFrom0To1 (float, float, float x)
{
    if (x <= 0.0f)
        return -100.0f;

    if (x <= 0.5f)
        return juce::jmap (x, 0.0f, 0.5f, -100.0f, 0.0f);

    return juce::jmap (x, 0.5f, 1.0f, 0.0f, 6.0f);
}

float levelTo0To1 (float, float, float v)
{
    if (v <= -100.0f)
        return 0.0f;

    if (v <= 0.0f)
        return juce::jmap (v, -100.0f, 0.0f, 0.0f, 0.5f);

    return juce::jmap (v, 0.0f, 6.0f, 0.5f, 1.0f);
}
