// Loads the built Verdicto.clap and drives it as a CLAP host does: entry and
// factory, instance lifecycle, audio, the "level" parameter, saved state,
// several instances at once. Each test reads as the host's side of the
// conversation.

#include "AllocationCounter.h"
#include "ClapHostTestSupport.h"
#include "ClapModule.h"

#include <cmath>
#include <cstring>
#include <thread>

using namespace ClapHostTestSupport;

namespace
{
class ClapHost : public ::testing::Test
{
protected:
    // Every test depends on the module having loaded; if it did not, the module's own error text
    // is printed and the test stops before touching the factory.
    void SetUp() override { ASSERT_TRUE (ClapModule::underTest().isLoaded()) << ClapModule::underTest().error(); }

    // The one plug-in factory that all instances in these tests come from;
    // EntryDeclaresClap127AndOffersOnlyThePluginFactory checks that the entry hands out this
    // factory and no other.
    static const clap_plugin_factory_t& factory() { return ClapModule::underTest().factory(); }

    // Creates and initialises an instance, as a host does when the user adds the plug-in.
    static const clap_plugin_t& create (ClapTestHost& host)
    {
        // The test records a null instance as a failure, and the reference returned below points
        // at whatever the host created.
        const auto* plugin = host.createPlugin (factory(), pluginId);
        EXPECT_NE (plugin, nullptr);
        return *plugin;
    }

    static const clap_plugin_params_t& params (const ClapTestHost& host)
    {
        // Dereferenced without a check, so the tests that call it take the params extension as
        // present; LevelIsOneNormalisedAutomatableParameter then checks its contents.
        return *host.extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);
    }

    static const clap_plugin_state_t& state (const ClapTestHost& host)
    {
        // Like params, this returns a reference, so the state extension is taken as present; save
        // and load below both go through it.
        return *host.extension<clap_plugin_state_t> (CLAP_EXT_STATE);
    }

    static double levelOf (const ClapTestHost& host)
    {
        // Starts at -1, outside the 0..1 range of the level, so a get_value that reports success
        // without writing would still show up in the comparison.
        auto value = -1.0;
        EXPECT_TRUE (params (host).get_value (host.plugin(), levelId, &value));
        return value;
    }

    // Sets "level" while the plug-in is inactive, through the params flush.
    static void setLevel (const ClapTestHost& host, double value)
    {
        InputEvents in;
        OutputEvents out;
        in.addParamValue (levelId, value);
        // The flush is the path a host takes when no audio is running;
        // LevelFollowsTheHostByFlushAndByProcessEvents uses process events once the instance is
        // active.
        params (host).flush (host.plugin(), in.get(), out.get());
        // The plug-in must not echo a change the host made back as an output event, or the host
        // could treat its own automation as a user edit.
        EXPECT_TRUE (out.received.empty()) << "a host's own change came back to it";
    }

    static std::string save (const ClapTestHost& host, size_t maxPerCall = 1u << 20)
    {
        // maxPerCall goes to the stream; the default 1u << 20 is 1 MiB, and
        // SavedStateLoadsIntoAnotherInstanceByteForByte passes 7 so the plug-in has to cope with a
        // stream that takes the state in small pieces.
        MemoryOutStream stream (maxPerCall);
        EXPECT_TRUE (state (host).save (host.plugin(), stream.get()));
        return stream.bytes;
    }

    static bool load (const ClapTestHost& host, const std::string& bytes, size_t maxPerCall = 1u << 20, bool failAtEnd = false)
    {
        // failAtEnd is passed through so a test can hand the plug-in a stream that fails partway;
        // RejectsStateItCannotUseAndChangesNothing uses it with an otherwise good state, and the
        // load must then be refused.
        MemoryInStream stream (bytes, maxPerCall, failAtEnd);
        return state (host).load (host.plugin(), stream.get());
    }

    // JUCE's state block around the given XML text.
    static std::string stateBlock (const std::string& xml)
    {
        std::string block = "VC2!";
        // The length counts only the XML text, not the terminator added after it.
        const auto length = (uint32_t) xml.size();
        // Writes the length as four bytes, least significant first: a 300-byte text gives 0x2C,
        // 0x01, 0x00, 0x00.
        for (int shift = 0; shift < 32; shift += 8)
            block += (char) ((length >> shift) & 0xff);
        // The block is the four-byte tag, the four length bytes, the text and a trailing NUL, so a
        // text of n bytes gives n + 9 bytes in all.
        return block + xml + '\0';
    }
};
} // namespace

//==============================================================================
TEST_F (ClapHost, EntryDeclaresClap127AndOffersOnlyThePluginFactory)
{
    const auto& entry = ClapModule::underTest().getEntry();
    // Both the entry and the descriptor must declare CLAP 1.2.7.
    EXPECT_EQ (entry.clap_version.major, 1u);
    EXPECT_EQ (entry.clap_version.minor, 2u);
    EXPECT_EQ (entry.clap_version.revision, 7u);

    EXPECT_NE (entry.get_factory (CLAP_PLUGIN_FACTORY_ID), nullptr);

    // Two other factory ids, a longer id, a shorter one and the empty string must all come back
    // null, so the lookup matches the whole id exactly.
    for (const auto* other : { "clap.preset-discovery-factory/2", "clap.plugin-invalidation-factory/1",
                               "clap.plugin-factory.extra", "clap.plugin-factor", "" })
        EXPECT_EQ (entry.get_factory (other), nullptr) << other;

    EXPECT_EQ (factory().get_plugin_count (&factory()), 1u);
    // With a count of one, index 1 is already past the end and must give null rather than read
    // beyond the list.
    EXPECT_EQ (factory().get_plugin_descriptor (&factory(), 1), nullptr);
}

TEST_F (ClapHost, DescriptorNamesThePlugin)
{
    const auto* d = factory().get_plugin_descriptor (&factory(), 0);
    ASSERT_NE (d, nullptr);

    EXPECT_EQ (d->clap_version.major, 1u);
    EXPECT_EQ (d->clap_version.minor, 2u);
    EXPECT_EQ (d->clap_version.revision, 7u);
    EXPECT_STREQ (d->id, "com.zembo.verdicto");
    EXPECT_STREQ (d->name, "Verdicto");
    EXPECT_STREQ (d->vendor, "Zembo");
    EXPECT_STREQ (d->url, "");
    EXPECT_STREQ (d->manual_url, "");
    EXPECT_STREQ (d->support_url, "");
    EXPECT_STREQ (d->version, "1.0.0");
    EXPECT_STREQ (d->description, "Verdicto");

    // The feature list is null-terminated: two entries, then nullptr at index 2.
    ASSERT_NE (d->features, nullptr);
    EXPECT_STREQ (d->features[0], "audio-effect");
    EXPECT_STREQ (d->features[1], "utility");
    EXPECT_EQ (d->features[2], nullptr);
}

TEST_F (ClapHost, CreatesAnInstanceOnlyForItsExactId)
{
    // A suffix, a trailing space, a missing last letter, another case and the empty string: only
    // the exact id may create an instance.
    const struct { const char* id; bool creates; } cases[] = {
        { "com.zembo.verdicto", true },
        { "com.zembo.verdicto2", false },
        { "com.zembo.verdicto ", false },
        { "com.zembo.verdict", false },
        { "COM.ZEMBO.VERDICTO", false },
        { "", false },
    };

    for (const auto& c : cases)
    {
        // A fresh host for each case, so an instance created in one case is not what the next case
        // checks.
        ClapTestHost host;
        EXPECT_EQ (host.createPlugin (factory(), c.id) != nullptr, c.creates) << '"' << c.id << '"';
    }
}

TEST_F (ClapHost, HasOneStereoInputAndOutputThatCanShareBuffers)
{
    ClapTestHost host;
    const auto& plugin = create (host);
    const auto* ports = host.extension<clap_plugin_audio_ports_t> (CLAP_EXT_AUDIO_PORTS);
    ASSERT_NE (ports, nullptr);

    for (const auto isInput : { true, false })
    {
        ASSERT_EQ (ports->count (&plugin, isInput), 1u);

        clap_audio_port_info_t info {};
        ASSERT_TRUE (ports->get (&plugin, 0, isInput, &info));
        EXPECT_STREQ (info.name, isInput ? "Input" : "Output");
        EXPECT_EQ (info.channel_count, 2u);
        EXPECT_STREQ (info.port_type, CLAP_PORT_STEREO);
        EXPECT_NE (info.flags & CLAP_AUDIO_PORT_IS_MAIN, 0u);
        EXPECT_FALSE (ports->get (&plugin, 1, isInput, &info));
    }

    clap_audio_port_info_t in {}, out {};
    ports->get (&plugin, 0, true, &in);
    ports->get (&plugin, 0, false, &out);
    // Each port names the other as its in-place pair, which tells a host it may pass one buffer as
    // both input and output.
    EXPECT_EQ (in.in_place_pair, out.id);
    EXPECT_EQ (out.in_place_pair, in.id);

    EXPECT_EQ (host.extension<clap_plugin_latency_t> (CLAP_EXT_LATENCY)->get (&plugin), 0u);
    EXPECT_EQ (host.extension<clap_plugin_tail_t> (CLAP_EXT_TAIL)->get (&plugin), 0u);
    EXPECT_EQ (host.extension<void> ("clap.note-ports"), nullptr) << "no MIDI in or out";
}

TEST_F (ClapHost, PassesAudioThroughBitForBitWhileNoPadIsTriggered)
{
    // Three rates times four block sizes gives twelve fresh instances, each activated, run and
    // deactivated on its own.
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const auto maxFrames : { 1u, 64u, 512u, 4096u })
        {
            ClapTestHost host;
            const auto& plugin = create (host);
            setLevel (host, 1.0); // +6 dB: a stray pad signal would show all the more
            ASSERT_TRUE (plugin.activate (&plugin, rate, 1, maxFrames));

            host.onAudioThread ([&]
            {
                ASSERT_TRUE (plugin.start_processing (&plugin));

                // Full blocks and a short one, in place and out of place.
                for (const auto frames : { maxFrames, maxFrames, (maxFrames + 1) / 2 })
                {
                    for (const auto inPlace : { false, true })
                    {
                        // The last block is half a full one, rounded up: (64 + 1) / 2 = 32, and
                        // for a maximum of 1 it stays at 1.
                        StereoBlock audio (frames, inPlace, frames);
                        EXPECT_EQ (process (plugin, { audio }), CLAP_PROCESS_CONTINUE);
                        EXPECT_TRUE (audio.outputMatchesInput())
                            << rate << " Hz, " << frames << " of " << maxFrames << (inPlace ? ", in place" : ", out of place");
                    }
                }

                plugin.stop_processing (&plugin);
            });

            plugin.deactivate (&plugin);
        }
    }
}

TEST_F (ClapHost, AHostThatConnectsNoInputGetsSilence)
{
    ClapTestHost host;
    const auto& plugin = create (host);
    ASSERT_TRUE (plugin.activate (&plugin, 48000.0, 1, 256));

    host.onAudioThread ([&]
    {
        plugin.start_processing (&plugin);
        StereoBlock audio (256, false, 3);
        // Only the first output channel is filled with 0.5, and that is enough: silence after
        // processing proves the plug-in wrote zeros there rather than leaving the host's memory as
        // it was.
        std::fill (audio.output[0].begin(), audio.output[0].end(), 0.5f); // stale host memory
        EXPECT_EQ (process (plugin, { audio, false }), CLAP_PROCESS_CONTINUE);
        EXPECT_TRUE (audio.outputIsSilent());
        plugin.stop_processing (&plugin);
    });

    plugin.deactivate (&plugin);
}

TEST_F (ClapHost, ProcessingAllocatesNothing)
{
    ClapTestHost host;
    const auto& plugin = create (host);
    ASSERT_TRUE (plugin.activate (&plugin, 48000.0, 1, 512));

    clap_event_transport_t transport {};
    transport.header = { sizeof (transport), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0 };
    transport.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_IS_PLAYING | CLAP_TRANSPORT_HAS_BEATS_TIMELINE;
    transport.tempo = 128.0;

    StereoBlock audio (512, true, 5);
    InputEvents in;
    OutputEvents out;
    auto allocations = -1;
    auto probed = 0;

    host.onAudioThread ([&]
    {
        {
            // The counter does see this thread's allocations (kept through a
            // volatile pointer, so that the compiler cannot leave this one out).
            const AllocationCounter probe;
            // A vector of 16 floats makes at least one allocation, so the probe count must be
            // above zero for the count taken later to mean anything.
            std::vector<float>* volatile scratch = new std::vector<float> (16);
            probed = probe.count();
            delete scratch;
        }

        plugin.start_processing (&plugin);

        const auto run = [&] (int blocks)
        {
            for (int i = 0; i < blocks; ++i)
            {
                in.clear();
                // Cycles the level through 0.0, 0.1, … 0.9, so every one of the 32 blocks carries
                // a parameter change for the plug-in to apply without allocating.
                in.addParamValue (levelId, (i % 10) / 10.0);
                process (plugin, { audio, true, &in, &out, &transport });
            }
        };

        // The host's own lists get their memory first; the plug-in's blocks,
        // from the very first one, must take none.
        in.addParamValue (levelId, 0.0);
        // The event list and the output list grow here, before the counter starts, so any
        // allocation the counter sees comes from the plug-in.
        out.received.reserve (64);

        const AllocationCounter counter;
        run (32);
        allocations = counter.count();

        plugin.stop_processing (&plugin);
    });

    // Without a positive probe, zero allocations could just mean the counter missed this thread.
    EXPECT_GT (probed, 0);
    EXPECT_EQ (allocations, 0);
    plugin.deactivate (&plugin);
}

// A host may allow blocks of up to 2^31 - 1 frames. The instance prepares
// without asking for memory in proportion (under an address-space limit such
// a request fails), and a block far longer than any the pads are mixed in at
// once passes through whole.
TEST_F (ClapHost, ActivatesForTheLongestBlocksAHostMayAllow)
{
    ClapTestHost host;
    const auto& plugin = create (host);

    {
        // 64 MiB, while a stereo float buffer for INT32_MAX frames would need about 16 GiB, so any
        // buffer sized to the maximum block fails under this limit.
        const AllocationCounter::Limit limit (64u << 20);
        ASSERT_TRUE (plugin.activate (&plugin, 48000.0, 1, INT32_MAX));
    }

    host.onAudioThread ([&]
    {
        plugin.start_processing (&plugin);

        for (const auto frames : { 100000u, 1u, 8193u })
        {
            StereoBlock audio (frames, false, frames);
            // Three block lengths are each checked for the CONTINUE status and for output that
            // matches the input bit for bit.
            EXPECT_EQ (process (plugin, { audio }), CLAP_PROCESS_CONTINUE) << frames;
            EXPECT_TRUE (audio.outputMatchesInput()) << frames;
        }

        plugin.stop_processing (&plugin);
    });

    plugin.deactivate (&plugin);

    // The skip is issued only after the run, so processing is still checked where the limit cannot
    // be enforced; the test is then marked skipped because the activation under the limit proved
    // nothing.
    if (! AllocationCounter::Limit::isEnforced())
        GTEST_SKIP() << "the sanitizer's allocator cannot be limited: activation was not checked under the limit";
}

// A host under an address-space limit: a call that cannot get its memory is
// refused, and the host and the instance go on as before.
TEST_F (ClapHost, ACallThatRunsOutOfMemoryIsRefused)
{
    if (! AllocationCounter::Limit::isEnforced())
        GTEST_SKIP() << "the sanitizer's allocator cannot be limited";

    ClapTestHost host;
    const auto& plugin = create (host);
    setLevel (host, 0.75);

    // Well within what the plug-in reads from a host's stream, but more than
    // this host lets one allocation have.
    MemoryInStream large (stateBlock (R"(<Parameters><PARAM id="level" value="0.0"/>)" + std::string (4u << 20, ' ') + "</Parameters>"));

    {
        const AllocationCounter::Limit limit (1u << 20);
        EXPECT_FALSE (state (host).load (&plugin, large.get()));
    }

    // The failed load left the earlier value in place, and a normal load still works afterwards:
    // -50 dB reads as (−50 + 100) / 200 = 0.25.
    EXPECT_DOUBLE_EQ (levelOf (host), 0.75);
    EXPECT_TRUE (load (host, stateBlock (R"(<Parameters><PARAM id="level" value="-50.0"/></Parameters>)")));
    EXPECT_DOUBLE_EQ (levelOf (host), 0.25);

    ASSERT_TRUE (plugin.activate (&plugin, 44100.0, 1, 256));
    host.onAudioThread ([&]
    {
        plugin.start_processing (&plugin);
        StereoBlock audio (256, true, 4);
        EXPECT_EQ (process (plugin, { audio }), CLAP_PROCESS_CONTINUE);
        EXPECT_TRUE (audio.outputMatchesInput());
        plugin.stop_processing (&plugin);
    });
    plugin.deactivate (&plugin);
}

//==============================================================================
TEST_F (ClapHost, LevelIsOneNormalisedAutomatableParameter)
{
    ClapTestHost host;
    const auto& plugin = create (host);
    const auto& p = params (host);

    ASSERT_EQ (p.count (&plugin), 1u);

    clap_param_info_t info {};
    ASSERT_TRUE (p.get_info (&plugin, 0, &info));
    EXPECT_EQ (info.id, levelId);
    EXPECT_STREQ (info.name, "Level");
    // The range is normalised 0..1, and the default of 0.5 is 0 dB on the scale
    // LevelTextsComeFromTheParameter checks.
    EXPECT_EQ (info.min_value, 0.0);
    EXPECT_EQ (info.max_value, 1.0);
    EXPECT_DOUBLE_EQ (info.default_value, 0.5);
    EXPECT_NE (info.flags & CLAP_PARAM_IS_AUTOMATABLE, 0u);
    EXPECT_EQ (info.flags & (CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_READONLY | CLAP_PARAM_IS_HIDDEN | CLAP_PARAM_IS_BYPASS), 0u);
    EXPECT_FALSE (p.get_info (&plugin, 1, &info));

    EXPECT_DOUBLE_EQ (levelOf (host), 0.5);
    auto value = 0.0;
    // An id the plug-in does not have must be refused rather than answered with the level.
    EXPECT_FALSE (p.get_value (&plugin, levelId + 1, &value));
}

TEST_F (ClapHost, LevelTextsComeFromTheParameter)
{
    ClapTestHost host;
    const auto& plugin = create (host);
    const auto& p = params (host);

    // At or below 0.5 the text is 200·v − 100 dB (0.485 gives −3); above it, 12·(v − 0.5) dB (1.0
    // gives +6). Each text has seven decimals.
    const struct { double value; const char* text; } shown[] = {
        { 0.0, "-100.0000000" }, { 0.25, "-50.0000000" }, { 0.485, "-3.0000000" }, { 0.5, "0.0000000" }, { 1.0, "6.0000000" },
    };

    for (const auto& s : shown)
    {
        char text[64] {};
        ASSERT_TRUE (p.value_to_text (&plugin, levelId, s.value, text, sizeof (text)));
        EXPECT_STREQ (text, s.text) << s.value;

        auto back = -1.0;
        ASSERT_TRUE (p.text_to_value (&plugin, levelId, text, &back));
        // Reading the shown text back must land within 1e-6 of the value that produced it.
        EXPECT_NEAR (back, s.value, 1.0e-6) << text;
    }

    // Out-of-range numbers are clamped: +20 dB gives 1.0 and −250 dB gives 0.0, while +3 dB is 0.5
    // + 3/12 = 0.75.
    const struct { const char* text; double value; } typed[] = { { "-3", 0.485 }, { "20", 1.0 }, { "-250", 0.0 }, { "3", 0.75 } };

    for (const auto& t : typed)
    {
        auto value = -1.0;
        ASSERT_TRUE (p.text_to_value (&plugin, levelId, t.text, &value));
        EXPECT_NEAR (value, t.value, 1.0e-6) << t.text;
    }

    // The host's buffer bounds the text, terminator included.
    char small[4];
    // Filled with 'x' so a missing terminator would show: four bytes hold three characters and the
    // NUL, cutting "-50.0000000" to "-50".
    std::memset (small, 'x', sizeof (small));
    ASSERT_TRUE (p.value_to_text (&plugin, levelId, 0.25, small, sizeof (small)));
    EXPECT_STREQ (small, "-50");

    char text[64];
    auto value = 0.0;
    // An unknown id is refused in both directions.
    EXPECT_FALSE (p.value_to_text (&plugin, levelId + 1, 0.5, text, sizeof (text)));
    EXPECT_FALSE (p.text_to_value (&plugin, levelId + 1, "0", &value));
}

TEST_F (ClapHost, LevelFollowsTheHostByFlushAndByProcessEvents)
{
    ClapTestHost host;
    const auto& plugin = create (host);

    // Inactive: the host flushes on its main thread.
    setLevel (host, 0.25);
    EXPECT_DOUBLE_EQ (levelOf (host), 0.25);

    // Out-of-range values are limited; events of another space or for
    // another parameter are ignored.
    setLevel (host, 7.0);
    // 7.0 is clamped to the top of the range, 1.0.
    EXPECT_DOUBLE_EQ (levelOf (host), 1.0);
    {
        InputEvents in;
        OutputEvents out;
        in.addParamValue (levelId, 0.1, 0, 1);
        in.addParamValue (levelId + 1, 0.1);
        params (host).flush (&plugin, in.get(), out.get());
        // Neither event moved the level, which is still at the 1.0 set above.
        EXPECT_DOUBLE_EQ (levelOf (host), 1.0);
    }

    // Active: events arrive with the audio, on the audio thread.
    ASSERT_TRUE (plugin.activate (&plugin, 44100.0, 1, 128));
    OutputEvents out;

    host.onAudioThread ([&]
    {
        plugin.start_processing (&plugin);
        InputEvents in;
        in.addParamValue (levelId, 0.75, 10);
        StereoBlock audio (128, true, 9);
        process (plugin, { audio, true, &in, &out });
        EXPECT_TRUE (audio.outputMatchesInput());
        plugin.stop_processing (&plugin);
    });

    // The event given with the block applied, while the audio, at +3 dB, still passed through
    // unchanged.
    EXPECT_DOUBLE_EQ (levelOf (host), 0.75);
    EXPECT_TRUE (out.received.empty()) << "a host's own change came back to it";
    // The plug-in must not have asked the host for a params flush.
    EXPECT_EQ (host.flushRequests, 0);
    plugin.deactivate (&plugin);
}

//==============================================================================
TEST_F (ClapHost, SavedStateLoadsIntoAnotherInstanceByteForByte)
{
    ClapTestHost first;
    create (first);
    setLevel (first, 0.25); // -50 dB

    // A stream that takes 7 bytes at a time.
    const auto saved = save (first, 7);
    // More than the eight header bytes, so the state holds at least one byte of content.
    ASSERT_GT (saved.size(), 9u);
    EXPECT_EQ (saved.substr (0, 4), "VC2!");
    // 0.25 is saved as the decibel text −50.0, not as the normalised value.
    EXPECT_NE (saved.find ("<PARAM id=\"level\" value=\"-50.0\"/>"), std::string::npos) << saved;

    ClapTestHost second;
    const auto& plugin = create (second);
    // The second instance starts at the default, so a level of 0.25 after the load can only have
    // come from the saved state.
    EXPECT_DOUBLE_EQ (levelOf (second), 0.5);

    // And one that gives 3 bytes at a time.
    EXPECT_TRUE (load (second, saved, 3));
    EXPECT_DOUBLE_EQ (levelOf (second), 0.25);

    // The moved value is reported from the host's main-thread callback, not
    // from within the load: Qtractor, asked at once, opened the project as
    // modified.
    EXPECT_EQ (second.valueRescans, 0);
    // Exactly one callback request, and no rescan yet: the load does not report the moved value
    // itself.
    EXPECT_EQ (second.callbackRequests, 1);
    plugin.on_main_thread (&plugin);
    EXPECT_EQ (second.valueRescans, 1) << "the host must re-read values after a load";
    EXPECT_EQ (second.flushRequests, 0);
    EXPECT_EQ (second.dirtyMarks, 0);
    // The second instance saves exactly the bytes it loaded.
    EXPECT_EQ (save (second), saved);
}

TEST_F (ClapHost, RejectsStateItCannotUseAndChangesNothing)
{
    ClapTestHost source;
    create (source);
    setLevel (source, 0.25);
    const auto good = save (source);

    const auto xml = std::string ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> ");
    // Each case is one way a state can be unusable: no bytes, the eight header bytes alone, half a
    // good state, foreign text, another tag, another root element, and a good state on a stream
    // that fails.
    const struct { const char* what; std::string bytes; bool failAtEnd; } cases[] = {
        { "empty", "", false },
        { "header only", good.substr (0, 8), false },
        { "truncated", good.substr (0, good.size() / 2), false },
        { "garbage", "definitely not a state of this plug-in", false },
        { "wrong magic", "VC3!" + good.substr (4), false },
        { "another root element", stateBlock (xml + "<Other><PARAM id=\"level\" value=\"-50.0\"/></Other>"), false },
        { "a stream that fails", good, true },
    };

    for (const auto& c : cases)
    {
        ClapTestHost host;
        create (host);
        // 0.75 differs from both the default and the source's 0.25, so any partial load would show
        // in the level or in the saved bytes.
        setLevel (host, 0.75);
        const auto before = save (host);

        EXPECT_FALSE (load (host, c.bytes, 1u << 20, c.failAtEnd)) << c.what;
        EXPECT_DOUBLE_EQ (levelOf (host), 0.75) << c.what;
        EXPECT_EQ (save (host), before) << c.what;
        // A refused load must not ask the host to rescan any values.
        EXPECT_EQ (host.valueRescans, 0) << c.what;
    }
}

TEST_F (ClapHost, TwoInstancesShareNothing)
{
    ClapTestHost hostA, hostB;
    const auto& a = create (hostA);
    const auto& b = create (hostB);

    setLevel (hostA, 0.25);
    EXPECT_DOUBLE_EQ (levelOf (hostB), 0.5);
    EXPECT_NE (save (hostA), save (hostB));

    // Different rates and block sizes, so any state the two instances shared would show up as
    // wrong output.
    ASSERT_TRUE (a.activate (&a, 44100.0, 1, 256));
    ASSERT_TRUE (b.activate (&b, 96000.0, 1, 64));

    // Both run at the same time, each on its own audio thread.
    std::thread other ([&] { hostB.onAudioThread ([&]
    {
        b.start_processing (&b);
        for (unsigned i = 0; i < 50; ++i)
        {
            StereoBlock audio (64, false, 100 + i);
            process (b, { audio });
            EXPECT_TRUE (audio.outputMatchesInput());
        }
        b.stop_processing (&b);
    }); });

    hostA.onAudioThread ([&]
    {
        a.start_processing (&a);
        for (unsigned i = 0; i < 50; ++i)
        {
            StereoBlock audio (256, true, 200 + i);
            process (a, { audio });
            EXPECT_TRUE (audio.outputMatchesInput());
        }
        a.stop_processing (&a);
    });

    other.join();
    a.deactivate (&a);
    b.deactivate (&b);

    // One goes, the other carries on.
    hostA.destroyPlugin();
    EXPECT_DOUBLE_EQ (levelOf (hostB), 0.5);
    setLevel (hostB, 1.0);
    EXPECT_DOUBLE_EQ (levelOf (hostB), 1.0);
}

TEST_F (ClapHost, WorksWithAHostThatOffersNoMainThreadLoop)
{
    ClapTestHost host (false);
    const auto& plugin = create (host);

    // JUCE keeps its own message thread. The plug-in type has an editor, but
    // this instance cannot make one: it must live on the host's main thread.
    const auto* gui = host.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
    ASSERT_NE (gui, nullptr);
    // The X11 window API is reported as supported, yet create must fail for this instance.
    EXPECT_TRUE (gui->is_api_supported (&plugin, CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE (gui->create (&plugin, CLAP_WINDOW_API_X11, false));
    // No timers were registered with the host.
    EXPECT_TRUE (host.timers.empty());

    setLevel (host, 0.25);
    ClapTestHost other;
    create (other);
    // State still moves between instances through this host, and audio still passes through below.
    EXPECT_TRUE (load (other, save (host)));
    EXPECT_DOUBLE_EQ (levelOf (other), 0.25);

    ASSERT_TRUE (plugin.activate (&plugin, 48000.0, 1, 32));
    host.onAudioThread ([&]
    {
        plugin.start_processing (&plugin);
        StereoBlock audio (32, false, 1);
        process (plugin, { audio });
        EXPECT_TRUE (audio.outputMatchesInput());
        plugin.stop_processing (&plugin);
    });
    plugin.deactivate (&plugin);
}
