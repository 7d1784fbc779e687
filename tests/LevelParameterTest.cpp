#include "processor/LevelParameter.h"
#include "processor/NumberText.h"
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

    // Also with an exponent that no int holds.
    EXPECT_EQ (param.getValueForText ("1e3000000000"), 1.0f);
    EXPECT_EQ (param.getValueForText ("-1E+98765432109 dB"), 0.0f);
    EXPECT_NEAR (param.getValueForText ("-3e-123456789012"), 0.5f, 1.0e-6f);

    // Zero is 0 dB whatever its exponent.
    for (const auto* text : { "0e400", "-0e400", "0e12345678901234567890", "-0.000E+999 dB" })
        EXPECT_EQ (param.getValueForText (text), 0.5f) << text;

    // A text that is not UTF-8 anywhere in it is no text of a value. JUCE's
    // strings keep such bytes as they come.
    for (const auto* text : { "-6.25 \xc3" "dB", "-6.25\xed\xa0\x80", "\x80-6.25 dB", "-6.25 dB\xf4\x90\x80\x80" })
        EXPECT_EQ (param.getValueForText (juce::String (juce::CharPointer_UTF8 (text))), 0.25f) << text;

    EXPECT_NEAR (param.getValueForText (juce::String::fromUTF8 ("-6.25 \xc3\xa9")), 0.46875f, 1.0e-6f);
}

// Texts of a megabyte and more are read in a time in proportion to their
// length: milliseconds, where a step that grows with the text takes seconds.
TEST (LevelParameter, LongTextsAreReadInTimeInProportionToTheirLength)
{
    VerdictoAudioProcessor processor;
    auto& param = level (processor);

    const struct { juce::String text; float value; } cases[] = {
        { "1 " + juce::String::repeatedString ("e", 1 << 20), 0.5f + 1.0f / 12.0f },
        { "-6 " + juce::String::repeatedString ("E", 1 << 20), 0.47f },
        { "-6 " + juce::String::repeatedString ("E1", 8 << 20), 0.47f },
        { "-50" + juce::String::repeatedString ("0", 1 << 20) + "e-1048576", 0.25f },
    };

    for (const auto& c : cases)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        EXPECT_NEAR (param.getValueForText (c.text), c.value, 1.0e-6f) << c.text.substring (0, 10);
        // Generous for a loaded machine and a sanitizer's build.
        EXPECT_LT ((juce::Time::getMillisecondCounterHiRes() - start) / 1000.0, 5.0) << c.text.substring (0, 10);
    }
}

// Only an exponent of more than nine significant digits is rewritten, to
// one that JUCE reads as the same infinity or zero.
TEST (NumberText, ExponentsBeyondAnIntAreBounded)
{
    const struct
    {
        const char* text;
        const char* bounded;
    } cases[] = {
        { "-12E3000001906", "-12E999999999" },
        { "1e+00000000000000000000000000005", "1e+00000000000000000000000000005" },
        { "1e999999999", "1e999999999" },
        { "1e1000000000", "1e999999999" },
        { "2e-12345678901 dB", "2e-999999999 dB" },
        { "e1234567890e", "e999999999e" },
        // A mantissa without a nonzero digit keeps its sign and loses its exponent.
        { "0e400", "0e0" },
        { "-0.000E+12345678901234567890 dB", "-0.000E+0 dB" },
        { "0.5e400", "0.5e400" },
        { "0e0", "0e0" },
        { "-3.5", "-3.5" },
        { "", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (withBoundedExponents (c.text), juce::String (c.bounded)) << c.text;

    // And JUCE then reads them as the infinity or zero they stand for.
    const auto inf = std::numeric_limits<double>::infinity();
    const struct
    {
        const char* text;
        double value;
    } huge[] = { { "1e1000000000", inf }, { "-1e31415926535", -inf }, { "0.5e-2718281828459", 0.0 } };

    for (const auto& h : huge)
        EXPECT_EQ (withBoundedExponents (h.text).getDoubleValue(), h.value) << h.text;
}
