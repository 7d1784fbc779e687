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
    std::vector<OutputEvents::Event> flush (const InputEvents& in = {},
                                           size_t hostTakes = std::numeric_limits<size_t>::max())
    {
        OutputEvents out (hostTakes);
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

// A host that is not processing may leave the flush it was asked for until
// it rolls again (Qtractor does): a while after the editor moved a value,
// the host is told that the project changed and, if the change is still
// waiting, to read the values afresh, so its own controls follow the knob.
TEST_F (ClapWrapper, EditorChangesTheHostLeavesWaitingAreAnnouncedByARescan)
{
    auto& parameters = *ClapPlugin::from (plugin).getParameters();

    level->beginChangeGesture();
    level->setValueNotifyingHost (0.25f);
    level->endChangeGesture();
    EXPECT_GT (host.flushRequests, 0);
    EXPECT_EQ (host.dirtyMarks, 0) << "told before the host had its chance to collect";
    EXPECT_EQ (host.valueRescans, 0);

    parameters.timerCallback(); // collectionWaitMs later
    EXPECT_EQ (host.dirtyMarks, 1);
    EXPECT_EQ (host.valueRescans, 1);

    auto value = 0.0;
    ASSERT_TRUE (params->get_value (plugin, levelId, &value));
    EXPECT_DOUBLE_EQ (value, (double) 0.25f) << "what the rescan reads";

    // The events still reach a host that collects them later, in order.
    using E = OutputEvents::Event;
    const std::vector<E> expected {
        { CLAP_EVENT_PARAM_GESTURE_BEGIN, levelId, 0.0 },
        { CLAP_EVENT_PARAM_VALUE, levelId, (double) 0.25f },
        { CLAP_EVENT_PARAM_GESTURE_END, levelId, 0.0 },
    };
    EXPECT_EQ (flush(), expected);

    // Nothing moved since: the next check tells the host nothing.
    parameters.timerCallback();
    EXPECT_EQ (host.dirtyMarks, 1);
    EXPECT_EQ (host.valueRescans, 1);
}

// A host that leaves the editor's changes waiting while the knob goes on
// moving fills the queue they wait in. Whatever it collects afterwards ends
// each gesture it heard begin once, after the gesture's values, and holds no
// end of a gesture whose begin found no room.
TEST_F (ClapWrapper, GesturesStayWholeWhenTheEditorOutrunsTheHost)
{
    constexpr int flood = 1100; // more changes than the queue holds

    struct Case
    {
        const char* what;
        int valuesBefore;         // moves outside a gesture, left waiting
        size_t takenBefore;       // of those, how many the host then collects
        int valuesInDrag;
        bool collectedInDrag;     // all waiting, after the drag's first value
        bool heardAsGesture;
        bool everyValueHeard;
    };

    const Case cases[] {
        { "a short drag", 0, 0, 2, false, true, true },
        { "a drag longer than the queue", 0, 0, flood, false, true, false },
        { "a begin with room for itself but not its end", flood, 1, 3, false, false, false },
        { "a begin into a full queue, the rest collected in the drag", flood, 0, 3, true, false, false },
    };

    using E = OutputEvents::Event;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<E> heard;
        const auto collect = [&] (size_t hostTakes)
        {
            const auto events = flush ({}, hostTakes);
            heard.insert (heard.end(), events.begin(), events.end());
        };
        const auto move = [&] (int times)
        {
            for (int i = 0; i < times; ++i)
                level->setValueNotifyingHost ((float) (i % 1000) / 1000.0f);
        };

        move (c.valuesBefore);
        collect (c.takenBefore);
        level->beginChangeGesture();
        move (1);

        if (c.collectedInDrag)
            collect (std::numeric_limits<size_t>::max());

        move (c.valuesInDrag - 1);
        level->endChangeGesture();
        collect (std::numeric_limits<size_t>::max());

        std::vector<uint16_t> gestureEvents;

        for (const auto& event : heard)
            if (event.type != CLAP_EVENT_PARAM_VALUE)
                gestureEvents.push_back (event.type);

        if (c.heardAsGesture)
        {
            EXPECT_EQ (gestureEvents, (std::vector<uint16_t> { CLAP_EVENT_PARAM_GESTURE_BEGIN, CLAP_EVENT_PARAM_GESTURE_END }));
            EXPECT_EQ (heard.back().type, CLAP_EVENT_PARAM_GESTURE_END);
        }
        else
        {
            EXPECT_TRUE (gestureEvents.empty());
        }

        if (c.everyValueHeard)
        {
            EXPECT_EQ (heard.size() - gestureEvents.size(), (size_t) (c.valuesBefore + c.valuesInDrag));
        }
    }
}

TEST_F (ClapWrapper, EditorChangesTheHostCollectsOnlyMarkTheProjectChanged)
{
    auto& parameters = *ClapPlugin::from (plugin).getParameters();

    level->setValueNotifyingHost (0.75f);
    EXPECT_EQ (flush().size(), 1u);
    parameters.timerCallback();
    EXPECT_EQ (host.dirtyMarks, 1);
    EXPECT_EQ (host.valueRescans, 0) << "the host already has the value";

    // Gestures without a value, and the host's own changes, are no change of the editor's.
    level->beginChangeGesture();
    level->endChangeGesture();
    InputEvents in;
    in.addParamValue (levelId, 0.5);
    flush (in);
    parameters.timerCallback();
    EXPECT_EQ (host.dirtyMarks, 1);
    EXPECT_EQ (host.valueRescans, 0);
}

// Where JUCE's message thread is not the host's main thread, both calls wait
// for the host's main-thread callback.
TEST (ClapWrapperWithoutAMainLoop, TellsTheHostOnItsMainThread)
{
    ClapTestHost host (false);
    const auto& factory = *static_cast<const clap_plugin_factory_t*> (clap_entry.get_factory (CLAP_PLUGIN_FACTORY_ID));
    const auto* plugin = host.createPlugin (factory, pluginId);
    ASSERT_NE (plugin, nullptr);

    auto& wrapper = ClapPlugin::from (plugin);
    auto* level = dynamic_cast<VerdictoAudioProcessor&> (*wrapper.getProcessor()).parameters.getParameter ("level");

    wrapper.getMessageLoop()->callOnMessageThread ([&]
    {
        level->setValueNotifyingHost (0.25f);
        wrapper.getParameters()->timerCallback();
    });

    EXPECT_EQ (host.callbackRequests, 1);
    EXPECT_EQ (host.dirtyMarks, 0);
    EXPECT_EQ (host.valueRescans, 0);

    plugin->on_main_thread (plugin);
    EXPECT_EQ (host.dirtyMarks, 1);
    EXPECT_EQ (host.valueRescans, 1);

    plugin->on_main_thread (plugin);
    EXPECT_EQ (host.dirtyMarks, 1) << "each notice is given once";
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
