#include "processor/LevelParameter.h"
#include "processor/VerdictoAudioProcessor.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
juce::RangedAudioParameter& level (VerdictoAudioProcessor& p)
{
    auto* param = p.parameters.getParameter ("level");
    EXPECT_NE (param, nullptr);
    return *param;
}
} // namespace

TEST (LevelMapping, ExactPairsBothWays)
{
    const struct { float normalised, decibels; } pairs[] = {
        { 0.0f, -100.0f }, { 0.25f, -50.0f }, { 0.5f, 0.0f }, { 0.75f, 3.0f }, { 1.0f, 6.0f },
    };

    for (const auto& pair : pairs)
    {
        EXPECT_EQ (levelFrom0To1 (-100.0f, 6.0f, pair.normalised), pair.decibels) << pair.normalised;
        EXPECT_EQ (levelTo0To1 (-100.0f, 6.0f, pair.decibels), pair.normalised) << pair.decibels;
    }
}

TEST (LevelMapping, PiecesAndFloors)
{
    // One dB is 0.005 of the travel below 0 dB and 1/12 above it.
    EXPECT_FLOAT_EQ (levelTo0To1 (0, 0, -1.0f), 0.495f);
    EXPECT_FLOAT_EQ (levelTo0To1 (0, 0, 1.0f), 0.5f + 1.0f / 12.0f);
    EXPECT_EQ (levelFrom0To1 (0, 0, -0.5f), -100.0f);
    EXPECT_EQ (levelTo0To1 (0, 0, -300.0f), 0.0f);
    // The functions themselves do not limit above the top; the range does.
    EXPECT_FLOAT_EQ (levelFrom0To1 (0, 0, 1.5f), 12.0f);
    EXPECT_FLOAT_EQ (levelTo0To1 (0, 0, 12.0f), 1.5f);
}

TEST (LevelParameter, DescribesItselfToTheHost)
{
    VerdictoAudioProcessor processor;
    auto& param = level (processor);

    EXPECT_EQ (processor.getParameters().size(), 1);
    EXPECT_EQ (param.paramID, "level");
    EXPECT_EQ (param.getVersionHint(), 1);
    EXPECT_EQ (param.getName (100), "Level");
    EXPECT_EQ (param.getLabel(), "dB");
    EXPECT_EQ (param.getDefaultValue(), 0.5f);
    EXPECT_EQ (param.getValue(), 0.5f);
    EXPECT_TRUE (param.isAutomatable());
    EXPECT_FALSE (param.isMetaParameter());
    EXPECT_EQ (param.getCategory(), juce::AudioProcessorParameter::genericParameter);
    EXPECT_EQ (processor.parameters.getRawParameterValue ("level")->load(), 0.0f);
    EXPECT_EQ (processor.getBypassParameter(), nullptr);
}

TEST (LevelParameter, HostValuesAreLimited)
{
    VerdictoAudioProcessor processor;
    auto& param = level (processor);
    auto* raw = processor.parameters.getRawParameterValue ("level");

    const struct { float plainIn, plainOut, normalisedOut; } cases[] = {
        { 12.0f, 6.0f, 1.0f },
        { -200.0f, -100.0f, 0.0f },
        { -50.0f, -50.0f, 0.25f },
    };

    for (const auto& c : cases)
    {
        param.setValueNotifyingHost (param.convertTo0to1 (c.plainIn));
        EXPECT_EQ (raw->load(), c.plainOut) << c.plainIn;
        EXPECT_EQ (param.getValue(), c.normalisedOut) << c.plainIn;
    }

    EXPECT_EQ (param.convertFrom0to1 (-0.5f), -100.0f);
    EXPECT_EQ (param.convertFrom0to1 (1.5f), 6.0f);
}

TEST (LevelParameter, TextBothWays)
{
    VerdictoAudioProcessor processor;
    auto& param = level (processor);

    EXPECT_EQ (param.getText (param.convertTo0to1 (-3.0f), 1024), "-3.0000000");
    EXPECT_EQ (param.getText (0.5f, 1024), "0.0000000");
    EXPECT_EQ (param.getText (1.0f, 4), "6.00");
    EXPECT_FLOAT_EQ (param.getValueForText ("-3"), 0.485f);
    EXPECT_EQ (param.getValueForText ("20"), 1.0f);
    EXPECT_EQ (param.getValueForText ("-300"), 0.0f);
}

TEST (LevelParameter, StaysANumberOnEveryRoute)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ (levelFrom0To1 (0, 0, nan), -100.0f);
    EXPECT_EQ (levelTo0To1 (0, 0, nan), 0.0f);

    VerdictoAudioProcessor processor;
    auto& param = level (processor);

    // A host's NaN value lands at the bottom of the range. JUCE's range
    // asserts on it before clamping, which the fatal-assertion build turns
    // into an abort; the value itself is the same in every build.
   #if ! VERDICTO_FATAL_ASSERTIONS
    const auto db = [&] { return processor.parameters.getRawParameterValue ("level")->load(); };
    param.setValueNotifyingHost (nan);
    EXPECT_EQ (db(), -100.0f);
    EXPECT_EQ (param.getValue(), 0.0f);
    EXPECT_EQ (param.getText (nan, 100), "-100.0000000");
   #endif
    EXPECT_EQ (param.convertTo0to1 (nan), 0.0f);

    // A text that holds no number leaves the value where it is.
    param.setValueNotifyingHost (0.25f);
    for (const auto* text : { "nan", "NaN", "-nan", "abc", "", "0x10", "dB", "--5" })
        EXPECT_EQ (param.getValueForText (text), 0.25f) << text;

    // A number reads as before, with or without the unit.
    EXPECT_NEAR (param.getValueForText ("-3"), 0.485f, 1.0e-6f);
    EXPECT_NEAR (param.getValueForText ("-3 dB"), 0.485f, 1.0e-6f);
}
