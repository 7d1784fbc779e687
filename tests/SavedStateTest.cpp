#include "processor/VerdictoAudioProcessor.h"

#include "HostileStates.h"
#include "processor/StateXmlReader.h"

#include <gtest/gtest.h>

namespace
{
constexpr const char* defaultText =
    R"(<?xml version="1.0" encoding="UTF-8"?> <Parameters><PARAM id="level" value="0.0"/></Parameters>)";

// A state block as the processor writes it: magic, length, text, zero byte.
juce::MemoryBlock makeBlock (const juce::String& text, juce::uint32 magic = 0x21324356u, juce::int64 lengthOverride = -1)
{
    juce::MemoryOutputStream out;
    out.writeInt ((int) magic);
    out.writeInt (lengthOverride >= 0 ? (int) lengthOverride : (int) text.getNumBytesAsUTF8());
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    return out.getMemoryBlock();
}

juce::String stateText (const juce::String& rootAndChildren)
{
    return R"(<?xml version="1.0" encoding="UTF-8"?> )" + rootAndChildren;
}

// Counts the notifications the host would receive for "level".
struct HostListener : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    int changes = 0;
};

class SavedStateTest : public ::testing::Test
{
protected:
    SavedStateTest() { processor.addListener (&host); }
    ~SavedStateTest() override { processor.removeListener (&host); }

    float levelDb() { return processor.parameters.getRawParameterValue ("level")->load(); }

    void setLevelDb (float db)
    {
        auto* param = processor.parameters.getParameter ("level");
        param->setValueNotifyingHost (param->convertTo0to1 (db));
        host.changes = 0;
    }

    void load (const juce::MemoryBlock& block) { processor.setStateInformation (block.getData(), (int) block.getSize()); }

    juce::MemoryBlock save()
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    static juce::String textOf (const juce::MemoryBlock& block)
    {
        return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
    }

    VerdictoAudioProcessor processor;
    HostListener host;
};
} // namespace

TEST_F (SavedStateTest, NewInstanceSavesThe104ByteBlock)
{
    juce::MemoryBlock block;
    block.setSize (4096, true); // whatever the host's block held before is replaced
    processor.getStateInformation (block);

    EXPECT_EQ (block.getSize(), 104u);
    EXPECT_EQ (block, makeBlock (defaultText));
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (block.getData(), 4)), 95u);
    EXPECT_EQ (std::memcmp (block.getData(), "VC2!", 4), 0);

    // Loading it into another instance changes nothing and tells the host nothing.
    load (block);
    EXPECT_EQ (levelDb(), 0.0f);
    EXPECT_EQ (host.changes, 0);
}

TEST_F (SavedStateTest, RestoresASavedLevelAndTellsTheHost)
{
    setLevelDb (-50.0f);
    const auto saved = save();
    EXPECT_NE (textOf (saved).indexOf (R"(value="-50.0")"), -1) << textOf (saved);

    setLevelDb (3.0f);
    load (saved);

    EXPECT_EQ (levelDb(), -50.0f);
    EXPECT_GE (host.changes, 1);
}

TEST_F (SavedStateTest, ValuesAreWrittenAsPlainDecibels)
{
    setLevelDb (-3.5f);
    EXPECT_NE (textOf (save()).indexOf (R"(value="-3.5")"), -1);
    // Other values carry every digit of the float, widened to double.
    setLevelDb (-12.3f);
    const auto stored = levelDb();
    EXPECT_NEAR (stored, -12.3f, 1.0e-5f);
    EXPECT_NE (textOf (save()).indexOf ("value=\"" + juce::var ((double) stored).toString() + "\""), -1) << textOf (save());
    EXPECT_EQ (juce::var ((double) -12.3f).toString(), "-12.30000019073486");
    setLevelDb (6.0f);
    EXPECT_NE (textOf (save()).indexOf (R"(value="6.0")"), -1);
}

TEST_F (SavedStateTest, RejectsBadBlocksWithoutAnyChange)
{
    const auto good = makeBlock (stateText (R"(<Parameters><PARAM id="level" value="3.0"/></Parameters>)"));
    auto cut = good;
    cut.setSize (good.getSize() - 20); // a document cut short does not parse

    const struct { const char* what; juce::MemoryBlock block; } cases[] = {
        { "empty", {} },
        { "8 bytes", juce::MemoryBlock (good.getData(), 8) },
        { "wrong magic", makeBlock (stateText (R"(<Parameters><PARAM id="level" value="3.0"/></Parameters>)"), 0x21324357u) },
        { "zero length", makeBlock (stateText (R"(<Parameters><PARAM id="level" value="3.0"/></Parameters>)"), 0x21324356u, 0) },
        { "negative length", makeBlock (stateText (R"(<Parameters><PARAM id="level" value="3.0"/></Parameters>)"), 0x21324356u, 0x80000010ll) },
        { "cut document", cut },
        { "not XML", makeBlock ("this is not a state") },
        { "other root", makeBlock (stateText (R"(<Params><PARAM id="level" value="3.0"/></Params>)")) },
        { "garbage", juce::MemoryBlock ("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c", 12) },
    };

    for (const auto& c : cases)
    {
        setLevelDb (-20.0f);
        load (c.block);
        EXPECT_EQ (levelDb(), -20.0f) << c.what;
        EXPECT_EQ (host.changes, 0) << c.what;
    }

    processor.setStateInformation (nullptr, 0);
    EXPECT_EQ (levelDb(), -20.0f);
}

TEST_F (SavedStateTest, TextLengthBeyondTheDataReadsWhatIsThere)
{
    load (makeBlock (stateText (R"(<Parameters><PARAM id="level" value="-7.0"/></Parameters>)"), 0x21324356u, 100000));
    EXPECT_EQ (levelDb(), -7.0f);
}

TEST_F (SavedStateTest, RootTagIsMatchedWithoutRegardToCase)
{
    load (makeBlock (stateText (R"(<parameters><PARAM id="level" value="-9.0"/></parameters>)")));
    EXPECT_EQ (levelDb(), -9.0f);
    EXPECT_TRUE (textOf (save()).startsWith (stateText ("<parameters>")));
}

TEST_F (SavedStateTest, ChildValuesAreLimitedOrDefaulted)
{
    const struct { const char* child; float expectedDb; } cases[] = {
        { R"(<PARAM id="level" value="50"/>)", 6.0f },
        { R"(<PARAM id="level" value="-1000"/>)", -100.0f },
        { R"(<PARAM id="level"/>)", 0.0f },
        { R"(<PARAM id="level" value="-42.25"/>)", -42.25f },
        // What does not read as a number counts as 0, whatever the spelling.
        { R"(<PARAM id="level" value="abc"/>)", 0.0f },
        { R"(<PARAM id="level" value="nan"/>)", 0.0f },
        { R"(<PARAM id="level" value="-NaN"/>)", 0.0f },
        { R"(<PARAM id="level" value="inf"/>)", 6.0f },
        { R"(<PARAM id="level" value="-inf"/>)", -100.0f },
        // Exponents beyond an int, which JUCE's number reader cannot hold.
        { R"(<PARAM id="level" value="-12E3000001906"/>)", -100.0f },
        { R"(<PARAM id="level" value="1e+00000000000000000000000000005"/>)", 6.0f },
        { R"(<PARAM id="level" value="7e-99999999999"/>)", 0.0f },
        // Zero is zero, however large its exponent.
        { R"(<PARAM id="level" value="0e400"/>)", 0.0f },
        { R"(<PARAM id="level" value="-0.000e400"/>)", 0.0f },
        { R"(<PARAM id="level" value="0e99999999999999999999"/>)", 0.0f },
    };

    for (const auto& c : cases)
    {
        setLevelDb (-20.0f);
        load (makeBlock (stateText (juce::String ("<Parameters>") + c.child + "</Parameters>")));
        EXPECT_EQ (levelDb(), c.expectedDb) << c.child;

        // A child naming the level again reads as it would alone, whatever
        // came before it, and the host hears of the one value it sets.
        for (const auto* before : { R"(<PARAM id="level" value="-30"/>)", R"(<PARAM id="level" value="nan"/><PARAM id="level" value="1e3000000000"/>)" })
        {
            setLevelDb (-20.0f);
            load (makeBlock (stateText (juce::String ("<Parameters>") + before + "<OTHER/>" + c.child + "</Parameters>")));
            EXPECT_EQ (levelDb(), c.expectedDb) << before << c.child;
            EXPECT_EQ (host.changes, c.expectedDb != -20.0f ? 1 : 0) << before << c.child;
            EXPECT_EQ (textOf (save()).indexOf ("-30"), -1) << "only the child that counts is kept";
        }
    }
}

TEST_F (SavedStateTest, AParameterTheBlockLeavesOutKeepsItsValue)
{
    for (const auto* text : { "<Parameters/>", R"(<Parameters><OTHER id="tempo" value="1"/></Parameters>)" })
    {
        setLevelDb (-50.0f);
        load (makeBlock (stateText (text)));
        EXPECT_EQ (levelDb(), -50.0f) << text;
        EXPECT_EQ (host.changes, 0) << text;

        // The tree gains a child for it, written by the next save.
        EXPECT_NE (textOf (save()).indexOf (R"(<PARAM id="level" value="-50.0"/>)"), -1) << text;
    }

    // Unknown elements stay in the tree and come back with the next save.
    EXPECT_NE (textOf (save()).indexOf (R"(<OTHER id="tempo" value="1"/>)"), -1);
}

TEST_F (SavedStateTest, HostileTextsChangeNothing)
{
    for (const auto& hostile : hostileStateTexts())
    {
        setLevelDb (-20.0f);
        const auto before = save();
        // Built byte by byte: the text may not be valid UTF-8.
        juce::MemoryOutputStream raw;
        raw.write ("VC2!", 4);
        raw.writeInt ((int) hostile.text.size());
        raw.write (hostile.text.data(), hostile.text.size());
        load (raw.getMemoryBlock());

        EXPECT_EQ (levelDb(), -20.0f) << hostile.what;
        EXPECT_EQ (host.changes, 0) << hostile.what;
        EXPECT_EQ (save(), before) << hostile.what;
    }
}

TEST_F (SavedStateTest, ANonNumberLevelIsSavedAsANumber)
{
    load (makeBlock (stateText (R"(<Parameters><PARAM id="level" value="nan"/></Parameters>)")));
    EXPECT_EQ (textOf (save()), stateText (R"(<Parameters><PARAM id="level" value="0.0"/></Parameters>)"));
}

// Each large shape is read, or refused, in a time in proportion to its
// length: milliseconds, where a reader with a growing step takes minutes.
TEST_F (SavedStateTest, LargeStatesAreReadInTimeInProportionToTheirLength)
{
    for (const auto& large : largeStateTexts())
    {
        setLevelDb (-20.0f);
        const auto start = juce::Time::getMillisecondCounterHiRes();
        load (makeBlock (juce::String::fromUTF8 (large.text.data(), (int) large.text.size())));
        const auto seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;

        // Generous for a loaded machine and a sanitizer's build.
        EXPECT_LT (seconds, 10.0) << large.what;
        EXPECT_EQ (levelDb(), large.levelDb.value_or (-20.0f)) << large.what;

        // And saved again in proportion too.
        const auto saveStart = juce::Time::getMillisecondCounterHiRes();
        save();
        EXPECT_LT ((juce::Time::getMillisecondCounterHiRes() - saveStart) / 1000.0, 10.0) << large.what;
    }

    // Sixteen times that is refused at once.
    juce::String huge ("<Parameters>");
    huge += juce::String::repeatedString ("<a/>", 4 << 20) + "</Parameters>";
    setLevelDb (-20.0f);
    const auto start = juce::Time::getMillisecondCounterHiRes();
    load (makeBlock (stateText (huge)));
    EXPECT_LT ((juce::Time::getMillisecondCounterHiRes() - start) / 1000.0, 10.0);
    EXPECT_EQ (levelDb(), -20.0f);
}

// A state at the reader's limits, once read, is saved as one it reads back:
// the names and the value the plug-in adds do not take it past them.
TEST_F (SavedStateTest, WhatItSavesAfterAStateAtTheLimitsReadsBack)
{
    const auto names = [] (size_t count)
    {
        juce::String children;
        for (size_t i = 0; i < count; ++i)
            children << "<n" << (int) i << "/>";
        return children;
    };
    const auto attributes = [] (int count)
    {
        juce::String list;
        for (int i = 0; i < count; ++i)
            list << " a" << i << "=\"\"";
        return list;
    };

    const struct { juce::String children; bool read; float levelDb; } cases[] = {
        // "Parameters" and the plug-in's own three names leave room for these.
        { names (StateXmlReader::maxDistinctNames - 4), true, -20.0f },
        { R"(<PARAM id="level")" + attributes (StateXmlReader::maxAttributes - 2) + "/>", true, 0.0f },
        // JUCE would add a value, one more than the reader takes.
        { R"(<PARAM id="level")" + attributes (StateXmlReader::maxAttributes - 1) + "/>", false, -20.0f },
        { R"(<PARAM id="level" value="-6")" + attributes (StateXmlReader::maxAttributes - 2) + "/>", true, -6.0f },
    };

    for (const auto& c : cases)
    {
        const auto what = c.children.substring (0, 40);
        load (makeBlock (defaultText));
        setLevelDb (-20.0f);
        load (makeBlock (stateText ("<Parameters>" + c.children + "</Parameters>")));
        EXPECT_EQ (levelDb(), c.levelDb) << what;

        const auto saved = save();
        EXPECT_NE (StateXmlReader::fromBinary (saved.getData(), (int) saved.getSize()), nullptr) << what;
        EXPECT_EQ (textOf (saved).contains ("a1=") || textOf (saved).contains ("<n1/>"), c.read) << what;

        load (saved);
        EXPECT_EQ (save(), saved) << what;
    }
}

// What the plug-in did not write comes back with the next save as it came,
// and a state saved after any other loads back to the same bytes, its level
// as the parameter holds it: attributes the plug-in has no use for, even ones
// named as base64 data (JUCE would decode those into a block of whatever size
// their text names, gigabytes from a few bytes), and a level's text.
TEST_F (SavedStateTest, WhatItDidNotWriteIsSavedBackAsItCame)
{
    const struct { const char* child; float levelDb; const char* kept; } cases[] = {
        { R"(<PARAM id="level" value="90e-5e99;9y9"/>)", 0.0009f, "" },
        { R"(<PARAM id="level" value="-6" base64:x="5555555555.zz" base64:value="99999999999.AAAA"/>)", -6.0f,
          R"( base64:x="5555555555.zz" base64:value="99999999999.AAAA"/>)" },
        { R"(<PARAM id="level" value="-6"/><OTHER base64:id="-7.AAAA"/>)", -6.0f, R"(<OTHER base64:id="-7.AAAA"/>)" },
    };

    for (const auto& c : cases)
    {
        load (makeBlock (stateText (juce::String ("<Parameters>") + c.child + "</Parameters>")));
        EXPECT_NEAR (levelDb(), c.levelDb, 1.0e-5f) << c.child;

        const auto saved = save();
        EXPECT_TRUE (textOf (saved).contains (c.kept)) << textOf (saved);
        load (saved);
        EXPECT_EQ (save(), saved) << c.child;
    }
}
