// What a host may hand the CLAP module that it must survive: hostile saved
// states, streams that misreport, values and texts that are no numbers,
// absurd sample rates. And what the module must not make a host do for
// nothing: re-read values that did not move, or show a text that changes
// on the way back.

#include "../HostileStates.h"
#include "ClapHostTestSupport.h"
#include "ClapModule.h"

#include <cmath>
#include <cstring>
#include <limits>

using namespace ClapHostTestSupport;

namespace
{
class ClapHostRobustness : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (ClapModule::underTest().isLoaded()) << ClapModule::underTest().error();
        ASSERT_NE (host.createPlugin (ClapModule::underTest().factory(), pluginId), nullptr);
    }

    const clap_plugin_t& plugin() const { return *host.plugin(); }
    const clap_plugin_params_t& params() const { return *host.extension<clap_plugin_params_t> (CLAP_EXT_PARAMS); }
    const clap_plugin_state_t& state() const { return *host.extension<clap_plugin_state_t> (CLAP_EXT_STATE); }

    double level() const
    {
        auto value = -1.0;
        EXPECT_TRUE (params().get_value (&plugin(), levelId, &value));
        return value;
    }

    void flushLevel (double value) const
    {
        InputEvents in;
        OutputEvents out;
        in.addParamValue (levelId, value);
        params().flush (&plugin(), in.get(), out.get());
    }

    std::string save() const
    {
        MemoryOutStream stream;
        EXPECT_TRUE (state().save (&plugin(), stream.get()));
        return stream.bytes;
    }

    bool load (const std::string& bytes, size_t maxPerCall = 1u << 20) const
    {
        MemoryInStream stream (bytes, maxPerCall);
        return state().load (&plugin(), stream.get());
    }

    static std::string stateBlock (const std::string& text)
    {
        std::string block = "VC2!";
        for (int shift = 0; shift < 32; shift += 8)
            block += (char) ((text.size() >> shift) & 0xff);
        return block + text + '\0';
    }

    ClapTestHost host;
};
} // namespace

TEST_F (ClapHostRobustness, HostileStatesAreRefusedAndChangeNothing)
{
    flushLevel (0.75);
    const auto before = save();

    for (const auto& hostile : hostileStateTexts())
    {
        EXPECT_FALSE (load (stateBlock (hostile.text), 5)) << hostile.what;
        EXPECT_DOUBLE_EQ (level(), 0.75) << hostile.what;
        EXPECT_EQ (save(), before) << hostile.what;
    }

    EXPECT_EQ (host.valueRescans, 0);
}

TEST_F (ClapHostRobustness, AStreamThatClaimsMoreThanItWasAskedForIsRefused)
{
    flushLevel (0.75);
    const auto before = save();

    struct Liar
    {
        std::string bytes;
        size_t position = 0;
    } liar { stateBlock (R"(<?xml version="1.0" encoding="UTF-8"?> <Parameters><PARAM id="level" value="-50.0"/></Parameters>)") };

    clap_istream_t stream {};
    stream.ctx = &liar;
    stream.read = [] (const clap_istream_t* s, void* buffer, uint64_t size) -> int64_t
    {
        auto& self = *static_cast<Liar*> (s->ctx);

        if (self.position >= self.bytes.size())
            return 0;

        // Fills what it was asked for and claims a little more.
        const auto n = std::min<uint64_t> (size, self.bytes.size() - self.position);
        std::memcpy (buffer, self.bytes.data() + self.position, (size_t) n);
        self.position += (size_t) n;
        return (int64_t) size + 16;
    };

    EXPECT_FALSE (state().load (&plugin(), &stream));
    EXPECT_DOUBLE_EQ (level(), 0.75);
    EXPECT_EQ (save(), before);
}

// As the processor itself reads it: a root tag spelt in another case is
// still this plug-in's state.
TEST_F (ClapHostRobustness, TheRootTagIsMatchedWithoutRegardToCase)
{
    flushLevel (0.75);
    EXPECT_TRUE (load (stateBlock (R"(<parameters><PARAM id="level" value="0.0"/></parameters>)")));
    EXPECT_DOUBLE_EQ (level(), 0.5);
}

// Reopening a project: the host loads what it saved. A value that moved is
// reported once, from the host's main-thread callback; nothing else is asked.
TEST_F (ClapHostRobustness, LoadingReportsMovedValuesFromTheMainThreadCallback)
{
    flushLevel (0.25);
    const auto saved = save();
    const auto flushes = host.flushRequests.load();

    EXPECT_TRUE (load (saved));
    EXPECT_EQ (host.callbackRequests, 0) << "nothing moved";

    flushLevel (0.75);
    EXPECT_TRUE (load (saved));
    EXPECT_DOUBLE_EQ (level(), 0.25);
    EXPECT_EQ (host.valueRescans, 0);
    EXPECT_EQ (host.callbackRequests, 1);

    plugin().on_main_thread (&plugin());
    plugin().on_main_thread (&plugin());
    EXPECT_EQ (host.valueRescans, 1);
    EXPECT_EQ (host.dirtyMarks, 0);
    EXPECT_EQ (host.flushRequests, flushes);
}

TEST_F (ClapHostRobustness, LevelStaysANumber)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    flushLevel (0.25);

    // A NaN event is ignored, from the flush and from process().
    flushLevel (nan);
    EXPECT_DOUBLE_EQ (level(), 0.25);

    ASSERT_TRUE (plugin().activate (&plugin(), 48000.0, 1, 64));
    host.onAudioThread ([&]
    {
        plugin().start_processing (&plugin());
        InputEvents in;
        in.addParamValue (levelId, nan, 3);
        StereoBlock audio (64, false, 5);
        process (plugin(), { audio, true, &in });
        EXPECT_TRUE (audio.outputMatchesInput());
        plugin().stop_processing (&plugin());
    });
    plugin().deactivate (&plugin());
    EXPECT_DOUBLE_EQ (level(), 0.25);

    // A text that reads as no number is refused.
    for (const auto* text : { "nan", "NaN", "-nan" })
    {
        auto value = -1.0;
        EXPECT_FALSE (params().text_to_value (&plugin(), levelId, text, &value)) << text;
    }

    // A state that holds one counts it as unreadable, like any other text.
    EXPECT_TRUE (load (stateBlock (R"(<?xml version="1.0" encoding="UTF-8"?> <Parameters><PARAM id="level" value="nan"/></Parameters>)")));
    EXPECT_DOUBLE_EQ (level(), 0.5);
    EXPECT_NE (save().find (R"(value="0.0")"), std::string::npos);
}

TEST_F (ClapHostRobustness, RefusesRatesNoHostRunsAtAndKeepsWorking)
{
    ASSERT_TRUE (plugin().activate (&plugin(), 48000.0, 1, 64));
    plugin().deactivate (&plugin());

    for (const auto rate : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(), 1.0e9, 1536000.5, 0.0, -44100.0 })
        EXPECT_FALSE (plugin().activate (&plugin(), rate, 1, 64)) << rate;

    ASSERT_TRUE (plugin().activate (&plugin(), 48000.0, 1, 64));
    host.onAudioThread ([&]
    {
        plugin().start_processing (&plugin());
        StereoBlock audio (64, true, 3);
        process (plugin(), { audio });
        EXPECT_TRUE (audio.outputMatchesInput());
        plugin().stop_processing (&plugin());
    });
    plugin().deactivate (&plugin());
}

// value -> text -> value -> text gives the same text twice, for every value
// a host can send; the text itself is the processor's.
TEST_F (ClapHostRobustness, TextsSurviveTheRoundTrip)
{
    const auto textOf = [&] (double value)
    {
        char text[256] {};
        EXPECT_TRUE (params().value_to_text (&plugin(), levelId, value, text, sizeof (text)));
        return std::string (text);
    };

    EXPECT_EQ (textOf (0.485), "-3.0000000");
    EXPECT_EQ (textOf (0.8383838383838383), "4.0606060");

    constexpr int steps = 200000;
    int mismatches = 0;

    for (int i = 0; i <= steps; ++i)
    {
        const auto value = (double) i / steps;
        const auto first = textOf (value);
        auto back = -1.0;
        ASSERT_TRUE (params().text_to_value (&plugin(), levelId, first.c_str(), &back)) << first;
        ASSERT_GE (back, 0.0);
        ASSERT_LE (back, 1.0);

        if (textOf (back) != first && ++mismatches <= 5)
            ADD_FAILURE() << value << ": '" << first << "' -> " << back << " -> '" << textOf (back) << "'";
    }

    EXPECT_EQ (mismatches, 0);
}

// A host's text field: a text that holds no number is refused rather than
// read as 0 dB; what the plug-in writes, or a user types, still reads. A value
// that is no number has no text.
TEST_F (ClapHostRobustness, TextsWithoutANumberAndValuesThatAreNoneAreRefused)
{
    flushLevel (0.25);

    for (const auto* text : { "abc", "", "   ", "0x10", "dB", "--5", "+-5", "- 5", ".", "e5", "inf", "6abc", "1,5",
                              "\xff", "-6\xc3", "\xc0\xaf", "\xe2\x82" })
    {
        auto value = -1.0;
        EXPECT_FALSE (params().text_to_value (&plugin(), levelId, text, &value)) << text;
    }

    const struct { const char* text; double value; } readable[] = {
        { "-6", 0.47 }, { "-6 dB", 0.47 }, { "-6.0000000", 0.47 }, { "  -6db", 0.47 }, { "+3", 0.75 },
        { "3dB", 0.75 }, { "-5e1", 0.25 }, { "-50.", 0.25 }, { "0", 0.5 }, { "20", 1.0 }, { "-300", 0.0 },
    };

    for (const auto& [text, expected] : readable)
    {
        auto value = -1.0;
        ASSERT_TRUE (params().text_to_value (&plugin(), levelId, text, &value)) << text;
        EXPECT_NEAR (value, expected, 1.0e-6) << text;
    }

    char text[64] {};
    EXPECT_FALSE (params().value_to_text (&plugin(), levelId, std::numeric_limits<double>::quiet_NaN(), text, sizeof (text)));

    const struct { double value; const char* text; } outside[] = {
        { 1.0e300, "6.0000000" }, { std::numeric_limits<double>::infinity(), "6.0000000" },
        { -1.0e300, "-100.0000000" }, { -std::numeric_limits<double>::infinity(), "-100.0000000" },
    };

    for (const auto& [value, expected] : outside)
    {
        ASSERT_TRUE (params().value_to_text (&plugin(), levelId, value, text, sizeof (text))) << value;
        EXPECT_STREQ (text, expected) << value;
    }

    EXPECT_DOUBLE_EQ (level(), 0.25);
}
