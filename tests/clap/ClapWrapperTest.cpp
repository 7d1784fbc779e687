// The CLAP wrapper in this process, reached through the same clap_entry the
// module exports, for what a host cannot make happen from outside: the editor
// moving "level", and the processor seeing the host's transport.

#include "ClapHostTestSupport.h"

#include "clap/ClapPlugin.h"
#include "processor/VerdictoAudioProcessor.h"

using namespace ClapHostTestSupport;

namespace
{
class ClapWrapper : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto& factory = *static_cast<const clap_plugin_factory_t*> (clap_entry.get_factory (CLAP_PLUGIN_FACTORY_ID));
        plugin = host.createPlugin (factory, pluginId);
        ASSERT_NE (plugin, nullptr);

        processor = dynamic_cast<VerdictoAudioProcessor*> (ClapPlugin::from (plugin).getProcessor());
        ASSERT_NE (processor, nullptr);
        level = processor->parameters.getParameter ("level");
        ASSERT_NE (level, nullptr);
        params = host.extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);
    }

    // What a host collects from the params flush while the plug-in is inactive.
    std::vector<OutputEvents::Event> flush (const InputEvents& in = {})
    {
        OutputEvents out;
        params->flush (plugin, in.get(), out.get());
        return out.received;
    }

    ClapTestHost host;
    const clap_plugin_t* plugin = nullptr;
    VerdictoAudioProcessor* processor = nullptr;
    juce::RangedAudioParameter* level = nullptr;
    const clap_plugin_params_t* params = nullptr;
};
} // namespace

TEST_F (ClapWrapper, EditorChangesReachTheHostAsAGesture)
{
    // The host runs JUCE's message loop, so its main thread is where the editor works.
    ASSERT_TRUE (juce::MessageManager::existsAndIsCurrentThread());

    level->beginChangeGesture();
    level->setValueNotifyingHost (0.25f);
    level->setValueNotifyingHost (0.3f);
    level->endChangeGesture();

    EXPECT_GT (host.flushRequests, 0) << "the host is asked to collect the changes";

    using E = OutputEvents::Event;
    const std::vector<E> expected {
        { CLAP_EVENT_PARAM_GESTURE_BEGIN, levelId, 0.0 },
        { CLAP_EVENT_PARAM_VALUE, levelId, (double) 0.25f },
        { CLAP_EVENT_PARAM_VALUE, levelId, (double) 0.3f },
        { CLAP_EVENT_PARAM_GESTURE_END, levelId, 0.0 },
    };
    EXPECT_EQ (flush(), expected);
    EXPECT_TRUE (flush().empty()) << "each change is sent once";
}

TEST_F (ClapWrapper, EditorChangesLeaveWithTheNextBlock)
{
    ASSERT_TRUE (plugin->activate (plugin, 48000.0, 1, 64));

    level->beginChangeGesture();
    level->setValueNotifyingHost (0.75f);
    level->endChangeGesture();

    OutputEvents out;
    host.onAudioThread ([&]
    {
        plugin->start_processing (plugin);
        StereoBlock audio (64, true, 1);
        process (*plugin, { audio, true, nullptr, &out });
        plugin->stop_processing (plugin);
    });

    ASSERT_EQ (out.received.size(), 3u);
    EXPECT_EQ (out.received[1], (OutputEvents::Event { CLAP_EVENT_PARAM_VALUE, levelId, 0.75 }));
    plugin->deactivate (plugin);
}

TEST_F (ClapWrapper, HostChangesAreNotSentBack)
{
    InputEvents in;
    in.addParamValue (levelId, 0.25);
    EXPECT_TRUE (flush (in).empty());
    EXPECT_FLOAT_EQ (level->getValue(), 0.25f);

    // Nor are the values of a state the host loads.
    juce::MemoryBlock state;
    processor->getStateInformation (state);
    level->setValueNotifyingHost (0.9f);
    flush();

    const auto* stateExtension = host.extension<clap_plugin_state_t> (CLAP_EXT_STATE);
    MemoryInStream stream (std::string (static_cast<const char*> (state.getData()), state.getSize()));
    ASSERT_TRUE (stateExtension->load (plugin, stream.get()));
    EXPECT_FLOAT_EQ (level->getValue(), 0.25f);
    EXPECT_TRUE (flush().empty());
    EXPECT_EQ (host.flushRequests, 1) << "only the editor-like change above asked for a flush";
}

TEST_F (ClapWrapper, TheProcessorReadsTheHostTempo)
{
    ASSERT_TRUE (plugin->activate (plugin, 44100.0, 1, 32));

    const auto processWith = [&] (const clap_event_transport_t* transport)
    {
        host.onAudioThread ([&]
        {
            plugin->start_processing (plugin);
            StereoBlock audio (32, true, 2);
            process (*plugin, { audio, true, nullptr, nullptr, transport });
            plugin->stop_processing (plugin);
        });
    };

    clap_event_transport_t transport {};
    transport.header = { sizeof (transport), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0 };
    transport.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_IS_PLAYING;
    transport.tempo = 128.0;

    processWith (&transport);
    EXPECT_FLOAT_EQ (processor->hostBpm.load(), 128.0f);
    EXPECT_FLOAT_EQ (processor->hostSampleRate.load(), 44100.0f);

    // Without a tempo the last one stays.
    transport.flags = CLAP_TRANSPORT_IS_PLAYING;
    processWith (&transport);
    processWith (nullptr);
    EXPECT_FLOAT_EQ (processor->hostBpm.load(), 128.0f);

    plugin->deactivate (plugin);
}
