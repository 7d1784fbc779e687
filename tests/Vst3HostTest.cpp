// Loads the built Verdicto.vst3 through JUCE's VST3 hosting and checks what a
// host sees: identity, buses, audio, the "level" parameter and saved state.
#include <juce_audio_processors/juce_audio_processors.h>

#include "BitIdentical.h"
#include "GestureCount.h"
#include "HostileStates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>

namespace
{
// Returns the bundle named by the environment variable when that variable is set and non-empty;
// otherwise it returns the path fixed at build time. An empty variable therefore falls back to the
// build-time path.
juce::File bundle()
{
    const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable ("VERDICTO_VST3", {});
    return juce::File (fromEnvironment.isNotEmpty() ? fromEnvironment : juce::String (VERDICTO_VST3_BUNDLE));
}

// Each test gets a new fixture, so every test has its own format and scan results. SetUp must
// succeed before any test body can use `types[0]`.
class Vst3Host : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // If the bundle is missing, this ASSERT ends the test before the scan. The failure message
        // prints the path that was tried.
        ASSERT_TRUE (bundle().isDirectory()) << bundle().getFullPathName();
        format.findAllTypesForFile (types, bundle().getFullPathName());
        // The scan must find exactly one description, so `types[0]` is valid in every test below.
        ASSERT_EQ (types.size(), 1);
    }

    // Each call makes a new, independent instance at the given rate and block size. EXPECT is used
    // here because gtest's ASSERT macros only work in functions that return void. A failed
    // creation is recorded with the host's error text and returns null, so callers ASSERT_NE on
    // the result themselves.
    std::unique_ptr<juce::AudioPluginInstance> create (double rate = 44100.0, int block = 512)
    {
        juce::String error;
        auto instance = format.createInstanceFromDescription (*types[0], rate, block, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    // Finds the parameter by its display name, not by its id. Callers assert the result is
    // non-null before using it.
    static juce::AudioProcessorParameter* levelOf (juce::AudioPluginInstance& instance)
    {
        return parameterNamed (instance, "Level");
    }

    // Lets the plug-in finish what it posted to the message thread before it goes.
    static void settle() { juce::MessageManager::getInstance()->runDispatchLoopUntil (50); }

    // `format` scans the bundle and creates the instances. `types` owns the descriptions the scan
    // found.
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
};
// A stereo block of full-scale noise, as a host's input might be.
juce::AudioBuffer<float> noiseBlock (juce::Random& random, int size)
{
    // `nextFloat()` lies in [0, 1), so each sample lies in [-1, 1).
    juce::AudioBuffer<float> buffer (2, size);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < size; ++i)
            buffer.setSample (ch, i, 2.0f * random.nextFloat() - 1.0f);
    return buffer;
}
} // namespace

// These checks use only the scanned description; no instance is created.
TEST_F (Vst3Host, DescriptionNamesThePlugin)
{
    const auto& d = *types[0];
    EXPECT_EQ (d.name, "Verdicto");
    EXPECT_EQ (d.manufacturerName, "Zembo");
    EXPECT_EQ (d.version, "1.0.0");
    EXPECT_EQ (d.pluginFormatName, "VST3");
    EXPECT_FALSE (d.isInstrument);
    EXPECT_TRUE (d.category.contains ("Fx"));
}

TEST_F (Vst3Host, ClassIdsComeFromTheManufacturerAndPluginCodes)
{
    // Reads the module info that the bundle carries. The checks below depend on the order in which
    // the classes appear there.
    const auto info = bundle().getChildFile ("Contents/Resources/moduleinfo.json").loadFileAsString().toStdString();
    ASSERT_FALSE (info.empty());

    std::vector<std::pair<std::string, std::string>> classes;
    // Matches only a 32-digit uppercase hex CID followed directly by its Category. An entry with
    // the fields swapped or in lowercase hex would not be collected.
    const std::regex entry (R"re("CID"\s*:\s*"([0-9A-F]{32})"\s*,\s*"Category"\s*:\s*"([^"]*)")re");

    for (std::sregex_iterator it (info.begin(), info.end(), entry), end; it != end; ++it)
        classes.emplace_back ((*it)[1], (*it)[2]);

    // "Zmbo" is 5A 6D 62 6F and "Vrdc" 56 72 64 63.
    ASSERT_GE (classes.size(), 2u);
    EXPECT_EQ (classes[0].first, "ABCDEF019182FAEB5A6D626F56726463");
    EXPECT_EQ (classes[0].second, "Audio Module Class");
    EXPECT_EQ (classes[1].first, "ABCDEF011234ABCD5A6D626F56726463");
    EXPECT_EQ (classes[1].second, "Component Controller Class");
}

TEST_F (Vst3Host, AcceptsStereoOrNoInputAndRefusesMono)
{
    auto instance = create();
    ASSERT_NE (instance, nullptr);

    EXPECT_EQ (instance->getName(), "Verdicto");
    EXPECT_EQ (instance->getTotalNumInputChannels(), 2);
    EXPECT_EQ (instance->getTotalNumOutputChannels(), 2);
    EXPECT_FALSE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
    EXPECT_TRUE (instance->hasEditor());
    EXPECT_EQ (instance->getTailLengthSeconds(), 0.0);

    using Set = juce::AudioChannelSet;
    // Only stereo in, or no input at all, with stereo out is accepted. Any layout that contains a
    // mono bus must be refused.
    const struct { Set in, out; bool accepted; } cases[] = {
        { Set::stereo(), Set::stereo(), true },
        { Set::disabled(), Set::stereo(), true },
        { Set::mono(), Set::mono(), false },
        { Set::mono(), Set::stereo(), false },
    };

    for (const auto& c : cases)
    {
        // Each layout has exactly one input bus and one output bus.
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (instance->checkBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST_F (Vst3Host, PassesAudioThroughBitForBitWhileNoPadIsTriggered)
{
    // Rates from 44.1 to 192 kHz are paired with block sizes from 32 to 1024. Each pair gets a
    // fresh instance.
    const std::pair<double, int> setups[] = { { 44100.0, 512 }, { 48000.0, 64 }, { 88200.0, 32 }, { 96000.0, 1024 }, { 192000.0, 256 } };

    for (const auto& [rate, block] : setups)
    {
        auto instance = create (rate, block);
        ASSERT_NE (instance, nullptr);
        instance->prepareToPlay (rate, block);

        // At the loudest "level" any stray pad signal would show all the more.
        auto* level = levelOf (*instance);
        ASSERT_NE (level, nullptr);
        level->setValueNotifyingHost (1.0f);

        // A fixed seed makes a failing block reproducible.
        juce::Random random (7);
        juce::MidiBuffer midi;

        // Hosts may send shorter blocks than they announced.
        for (const auto size : { block, block, 1, block / 2, 17, block })
        {
            auto buffer = noiseBlock (random, size);

            // The copy is taken before processing, so the comparison sees the untouched input. The
            // sizes include 1 sample, an odd 17 and half the announced block (for example, 32 of
            // 64).
            const auto input = buffer;
            instance->processBlock (buffer, midi);
            EXPECT_TRUE (bitIdentical (buffer, input)) << rate << " Hz, " << size << " of " << block << " samples";
        }

        // Resources are released and posted work is settled before the instance is destroyed at
        // the end of the iteration.
        instance->releaseResources();
        settle();
    }
}

// A VST3 host may announce blocks of up to 2^31 - 1 samples. The plug-in
// prepares for very long ones and passes such a block through whole.
TEST_F (Vst3Host, PassesVeryLongBlocksThroughWhole)
{
    // 1 << 20 is 1,048,576 samples. The later sizes, 100000 and 8193, are shorter than announced
    // and not powers of two.
    constexpr int announced = 1 << 20;
    auto instance = create (48000.0, announced);
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (48000.0, announced);

    juce::Random random (9);
    juce::MidiBuffer midi;

    for (const auto size : { announced, 100000, 8193 })
    {
        auto buffer = noiseBlock (random, size);

        const auto input = buffer;
        instance->processBlock (buffer, midi);
        EXPECT_TRUE (bitIdentical (buffer, input)) << size;
    }

    instance->releaseResources();
    settle();
}

TEST_F (Vst3Host, ExposesTheLevelParameter)
{
    auto instance = create();
    ASSERT_NE (instance, nullptr);
    auto* level = levelOf (*instance);
    ASSERT_NE (level, nullptr);

    EXPECT_EQ (level->getLabel(), "dB");
    EXPECT_FLOAT_EQ (level->getDefaultValue(), 0.5f);
    EXPECT_FLOAT_EQ (level->getValue(), 0.5f);
    EXPECT_TRUE (level->isAutomatable());
    // Text is asked for with up to 1024 characters and comes back with seven decimals. By the
    // mapping traced further down, 0.485 gives (-3 + 100) / 200.
    EXPECT_EQ (level->getText (0.485f, 1024), "-3.0000000");
    EXPECT_EQ (level->getText (0.25f, 1024), "-50.0000000");
    EXPECT_NEAR (level->getValueForText ("-3"), 0.485f, 1.0e-6f);
    // By that mapping, +20 dB would be 0.5 + 20/12, about 2.17. The test expects the top of the
    // range, 1.0.
    EXPECT_NEAR (level->getValueForText ("20"), 1.0f, 1.0e-6f);
}

TEST_F (Vst3Host, SavesAndRestoresStateThroughTheHost)
{
    juce::MemoryBlock saved;
    {
        // The first instance lives in this inner scope, so it is settled and destroyed before the
        // second one exists.
        auto first = create();
        ASSERT_NE (first, nullptr);
        auto* level = levelOf (*first);
        ASSERT_NE (level, nullptr);
        level->setValueNotifyingHost (0.25f); // -50 dB
        first->getStateInformation (saved);
        settle();
    }
    ASSERT_GT (saved.getSize(), 0u);

    auto second = create();
    ASSERT_NE (second, nullptr);
    auto* level = levelOf (*second);
    ASSERT_NE (level, nullptr);
    // The fresh instance starts at the default. This proves the restored value below comes from
    // the saved block and not from shared state.
    EXPECT_FLOAT_EQ (level->getValue(), 0.5f);

    second->setStateInformation (saved.getData(), (int) saved.getSize());
    settle();
    EXPECT_FLOAT_EQ (level->getValue(), 0.25f);
    EXPECT_EQ (level->getText (level->getValue(), 1024), "-50.0000000");

    // Garbage from the host leaves the instance as it was.
    const char garbage[] = "definitely not a state";
    // `sizeof` counts the terminating null, so the plug-in receives 23 bytes.
    second->setStateInformation (garbage, (int) sizeof (garbage));
    settle();
    EXPECT_FLOAT_EQ (level->getValue(), 0.25f);
}

// JUCE's host keeps a VST3 plug-in's state inside framing of its own; the
// plug-in's block travels as the component's state within it.
static juce::MemoryBlock asHostState (const std::string& text)
{
    // The plug-in's block is a four-character marker, then the text's length as four bytes with
    // the low byte first, then the text. For example, a 300-byte text gives 0x2C, 0x01, 0, 0.
    std::string pluginBlock = "VC2!";
    for (int shift = 0; shift < 32; shift += 8)
        pluginBlock += (char) ((text.size() >> shift) & 0xff);
    pluginBlock += text;

    juce::XmlElement state ("VST3PluginState");
    // The plug-in's block is Base64-encoded inside the component element. JUCE's binary XML
    // framing then wraps the whole element.
    state.createNewChildElement ("IComponent")->addTextElement (juce::MemoryBlock (pluginBlock.data(), pluginBlock.size()).toBase64Encoding());
    juce::MemoryBlock framed;
    juce::AudioProcessor::copyXmlToBinary (state, framed);
    return framed;
}

TEST_F (Vst3Host, HostileStatesChangeNothing)
{
    auto instance = create();
    ASSERT_NE (instance, nullptr);
    auto* level = levelOf (*instance);
    ASSERT_NE (level, nullptr);
    // 0.75 is +3 dB (0.5 + 3/12). Any hostile text that were applied would move the value away
    // from it.
    level->setValueNotifyingHost (0.75f);
    settle();

    for (const auto& hostile : hostileStateTexts())
    {
        const auto framed = asHostState (hostile.text);
        instance->setStateInformation (framed.getData(), (int) framed.getSize());
        settle();
        EXPECT_FLOAT_EQ (level->getValue(), 0.75f) << hostile.what;
    }

    // A level that is no number counts as unreadable: 0 dB, a number.
    const auto nanState = asHostState (R"(<?xml version="1.0" encoding="UTF-8"?> <Parameters><PARAM id="level" value="nan"/></Parameters>)");
    instance->setStateInformation (nanState.getData(), (int) nanState.getSize());
    settle();
    EXPECT_FLOAT_EQ (level->getValue(), 0.5f);
}

// However many children name the level, it reads as the last would alone.
TEST_F (Vst3Host, ALevelNamedTwiceReadsAsItWouldAlone)
{
    auto instance = create();
    ASSERT_NE (instance, nullptr);
    auto* level = levelOf (*instance);
    ASSERT_NE (level, nullptr);

    // A huge positive exponent saturates to 1.0 and a huge negative one to 0.0. NaN and any zero
    // give 0.5. -6 dB gives (-6 + 100) / 200 = 0.47.
    const struct { const char* value; float normalised; } cases[] = {
        { "1e3000000000", 1.0f }, { "-1e3000000000", 0.0f }, { "nan", 0.5f }, { "-6", 0.47f }, { "0e400", 0.5f }, { "-0e400", 0.5f },
    };

    for (const auto& c : cases)
    {
        // Each case is preceded by a first PARAM with a different value. That value must have no
        // effect on the result.
        for (const auto* before : { "-20", "1e3000000000", "nan" })
        {
            // The value is reset each round, so a state that was ignored would show up as 0.75
            // instead of the expected value.
            level->setValueNotifyingHost (0.75f);
            settle();
            const auto framed = asHostState (std::string (R"(<?xml version="1.0" encoding="UTF-8"?> <Parameters><PARAM id="level" value=")")
                                             + before + R"("/><PARAM id="level" value=")" + c.value + R"("/></Parameters>)");
            instance->setStateInformation (framed.getData(), (int) framed.getSize());
            settle();
            EXPECT_NEAR (level->getValue(), c.normalised, 1.0e-6f) << before << ", " << c.value;
        }
    }
}

TEST_F (Vst3Host, LargeStatesAreReadOrRefusedInTimeInProportionToTheirLength)
{
    auto instance = create();
    ASSERT_NE (instance, nullptr);
    auto* level = levelOf (*instance);
    ASSERT_NE (level, nullptr);
    // Mirrors the level mapping. At or below 0 dB: -100 dB gives 0 and -50 dB gives 0.25. Above 0
    // dB: +6 dB gives 0.5 + 6/12 = 1.
    const auto normalised = [] (float db) { return db <= 0.0f ? (db + 100.0f) / 200.0f : 0.5f + db / 12.0f; };

    for (const auto& large : largeStateTexts())
    {
        level->setValueNotifyingHost (0.75f);
        settle();
        const auto framed = asHostState (large.text);
        // Only the `setStateInformation` call is timed; the settle afterwards is not counted.
        const auto start = juce::Time::getMillisecondCounterHiRes();
        instance->setStateInformation (framed.getData(), (int) framed.getSize());
        // Generous for a loaded machine.
        EXPECT_LT ((juce::Time::getMillisecondCounterHiRes() - start) / 1000.0, 10.0) << large.what;
        settle();
        // A text with a level is expected to be read to that level. A text without one is expected
        // to be refused, leaving 0.75.
        EXPECT_NEAR (level->getValue(), large.levelDb ? normalised (*large.levelDb) : 0.75f, 1.0e-6f) << large.what;
    }
}

TEST_F (Vst3Host, LevelStaysANumberOnTextAndRefusesAbsurdRates)
{
    auto instance = create (48000.0, 64);
    ASSERT_NE (instance, nullptr);
    auto* level = levelOf (*instance);
    ASSERT_NE (level, nullptr);
    level->setValueNotifyingHost (0.25f);
    settle();

    // "nan" is expected to leave the current value unchanged. "-nan" only has to give some number,
    // not NaN.
    EXPECT_FLOAT_EQ (level->getValueForText ("nan"), 0.25f);
    EXPECT_FALSE (std::isnan (level->getValueForText ("-nan")));

    // A text that holds no number leaves the value where it is, rather than
    // making it 0 dB; what the plug-in writes, or a user types, still reads.
    for (const auto* text : { "abc", "", "   ", "0x10", "dB", "--5", "inf", "1,5" })
        EXPECT_FLOAT_EQ (level->getValueForText (text), 0.25f) << text;

    for (const auto* text : { "-6", "-6 dB", "-6.0000000", " -6dB" })
        EXPECT_NEAR (level->getValueForText (text), 0.47f, 1.0e-6f) << text;

    // Zero is 0 dB whatever its exponent.
    for (const auto* text : { "0e400", "-0e400", "0e12345678901234567890" })
        EXPECT_FLOAT_EQ (level->getValueForText (text), 0.5f) << text;

    // A lone surrogate reaches the plug-in in its UTF-16 text, which is then
    // no Unicode text at all: the value stays where it is.
    for (const auto* text : { "-6 \xed\xa0\x80" "dB", "-6\xed\xb0\x80" })
        EXPECT_FLOAT_EQ (level->getValueForText (juce::String (juce::CharPointer_UTF8 (text))), 0.25f) << text;

    // Preparing at a sane rate first gives the plug-in a rate to keep when the absurd ones arrive.
    instance->prepareToPlay (48000.0, 64);

    // The plug-in keeps working at the rate it had.
    for (const auto rate : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1.0e9 })
    {
        // Each absurd rate follows a release, as a host would do it. The same seed gives every
        // iteration the same input block.
        instance->releaseResources();
        instance->prepareToPlay (rate, 64);

        juce::Random random (3);
        auto buffer = noiseBlock (random, 64);

        const auto input = buffer;
        juce::MidiBuffer midi;
        instance->processBlock (buffer, midi);
        EXPECT_TRUE (bitIdentical (buffer, input)) << rate;
    }

    instance->releaseResources();
    settle();
}
