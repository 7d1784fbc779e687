// What a host may hand the CLAP module that it must survive: hostile saved
// states, streams that misreport, values and texts that are no numbers,
// absurd sample rates. And what the module must not make a host do for
// nothing: re-read values that did not move, or show a text that changes
// on the way back.

#include "../HostileStates.h"
#include "ClapHostTestSupport.h"
#include "ClapModule.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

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

TEST_F (ClapHostRobustness, LevelTextsReadAsTheirNumberOrAreRefused)
{
    const auto read = [&] (const std::string& text) -> std::optional<double>
    {
        auto value = -1.0;
        if (! params().text_to_value (&plugin(), levelId, text.c_str(), &value))
            return std::nullopt;
        return value;
    };

    // Zero is 0 dB, whatever its exponent.
    for (const auto* text : { "0e400", "-0e400", "0e12345678901234567890", "-0.000E+999 dB" })
        EXPECT_EQ (read (text), 0.5) << text;

    // A text that is not UTF-8 anywhere in it is refused: cut sequences,
    // stray continuation bytes, overlong forms, surrogates, beyond U+10FFFF.
    const std::string good = "-6.25 dB";
    ASSERT_NE (read (good), std::nullopt);

    for (const auto* broken : { "\xc3", "\xe2\x82", "\xf0\x9f\x8e", "\x80", "\xff", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80" })
        for (size_t at = 0; at <= good.size(); ++at)
            EXPECT_EQ (read (good.substr (0, at) + broken + good.substr (at)), std::nullopt) << at << ": " << broken;

    // Long texts are read in a time in proportion to their length, on the
    // host's main thread: milliseconds, where a growing step takes seconds.
    const struct { std::string text; double value; } longTexts[] = {
        { "1 " + std::string (1u << 20, 'e'), 0.5 + 1.0 / 12.0 },
        { "-6 " + std::string (1u << 20, 'E'), 0.47 },
        { "-6 " + std::string (16u << 20, 'e'), 0.47 },
    };

    for (const auto& t : longTexts)
    {
        const auto start = std::chrono::steady_clock::now();
        const auto value = read (t.text);
        const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        ASSERT_NE (value, std::nullopt) << t.text.substr (0, 4);
        EXPECT_NEAR (*value, t.value, 1.0e-6) << t.text.substr (0, 4);
        // Generous for a loaded machine and a sanitizer's build.
        EXPECT_LT (seconds, 5.0) << t.text.substr (0, 4);
    }
}

// However many children name the level, it reads as the last would alone,
// and only that one is kept.
TEST_F (ClapHostRobustness, ALevelNamedTwiceReadsAsItWouldAlone)
{
    const struct { const char* value; double normalised; } cases[] = {
        { "1e3000000000", 1.0 }, { "-1e3000000000", 0.0 }, { "nan", 0.5 }, { "-6", 0.47 }, { "0e400", 0.5 }, { "-0e400", 0.5 },
    };

    for (const auto& c : cases)
    {
        for (const auto* before : { "-20", "1e3000000000", "nan" })
        {
            flushLevel (0.75);
            const auto text = std::string (R"(<?xml version="1.0" encoding="UTF-8"?> <Parameters><PARAM id="level" value=")") + before
                            + R"("/><PARAM id="level" value=")" + c.value + R"("/></Parameters>)";
            EXPECT_TRUE (load (stateBlock (text))) << before << ", " << c.value;
            EXPECT_NEAR (level(), c.normalised, 1.0e-6) << before << ", " << c.value;
            EXPECT_EQ (save().find (std::string ("\"") + before + "\""), std::string::npos) << before << ", " << c.value;
        }
    }
}

TEST_F (ClapHostRobustness, LargeStatesAreReadOrRefusedInTimeInProportionToTheirLength)
{
    const auto normalised = [] (float db) { return db <= 0.0f ? (db + 100.0) / 200.0 : 0.5 + db / 12.0; };

    for (const auto& large : largeStateTexts())
    {
        flushLevel (0.75);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ (load (stateBlock (large.text)), large.levelDb.has_value()) << large.what;
        const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();

        // Generous for a loaded machine and a sanitizer's build.
        EXPECT_LT (seconds, 10.0) << large.what;
        EXPECT_NEAR (level(), large.levelDb ? normalised (*large.levelDb) : 0.75, 1.0e-6) << large.what;
    }

    // Sixteen times as much is refused at once.
    std::string huge = R"(<?xml version="1.0" encoding="UTF-8"?> <Parameters>)";
    for (int i = 0; i < (4 << 20); ++i)
        huge += "<a/>";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE (load (stateBlock (huge + "</Parameters>")));
    EXPECT_LT (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count(), 10.0);
}
