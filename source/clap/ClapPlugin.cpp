#include "ClapPlugin.h"

#include "ClapCallGuard.h"
#include "ClapDescriptor.h"
#include "ClapExtensions.h"
#include "ClapState.h"
#include "processor/SampleRateLimits.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
using ClapCallGuard::ignoringExceptions;
using ClapCallGuard::refusingOnException;

bool pluginInit (const clap_plugin_t* p)
{
    return refusingOnException (false, [&] { return ClapPlugin::from (p).init(); });
}

void pluginDestroy (const clap_plugin_t* p)
{
    // The host hands back the instance that create_plugin gave it.
    ignoringExceptions ([&] { std::unique_ptr<ClapPlugin> owned (&ClapPlugin::from (p)); });
}

bool pluginActivate (const clap_plugin_t* p, double rate, uint32_t, uint32_t maxFrames)
{
    return refusingOnException (false, [&] { return ClapPlugin::from (p).activate (rate, maxFrames); });
}

void pluginDeactivate (const clap_plugin_t* p)
{
    ignoringExceptions ([&] { ClapPlugin::from (p).deactivate(); });
}

bool pluginStartProcessing (const clap_plugin_t* p)
{
    return refusingOnException (false, [&] { return ClapPlugin::from (p).startProcessing(); });
}

void pluginStopProcessing (const clap_plugin_t* p)
{
    ignoringExceptions ([&] { ClapPlugin::from (p).stopProcessing(); });
}

void pluginReset (const clap_plugin_t* p)
{
    ignoringExceptions ([&] { ClapPlugin::from (p).reset(); });
}

clap_process_status pluginProcess (const clap_plugin_t* p, const clap_process_t* process)
{
    return refusingOnException<clap_process_status> (CLAP_PROCESS_ERROR, [&]
    {
        return process != nullptr ? ClapPlugin::from (p).process (*process) : CLAP_PROCESS_ERROR;
    });
}

const void* pluginGetExtension (const clap_plugin_t*, const char* id) { return ClapExtensions::find (id); }

void pluginOnMainThread (const clap_plugin_t* p)
{
    ignoringExceptions ([&]
    {
        if (auto* parameters = ClapPlugin::from (p).getParameters())
            parameters->onMainThread();
    });
}
} // namespace

ClapPlugin::ClapPlugin (const clap_host_t& h) : host (h)
{
    plugin.desc = &ClapDescriptor::get();
    plugin.plugin_data = this;
    plugin.init = pluginInit;
    plugin.destroy = pluginDestroy;
    plugin.activate = pluginActivate;
    plugin.deactivate = pluginDeactivate;
    plugin.start_processing = pluginStartProcessing;
    plugin.stop_processing = pluginStopProcessing;
    plugin.reset = pluginReset;
    plugin.process = pluginProcess;
    plugin.get_extension = pluginGetExtension;
    plugin.on_main_thread = pluginOnMainThread;
}

ClapPlugin::~ClapPlugin()
{
    jassert (host.isMainThread());

    if (active)
        deactivate();

    releaseProcessor();
}

void ClapPlugin::releaseProcessor()
{
    // Where the processor was made: its parameter state's timer runs there.
    if (messageLoop != nullptr)
        messageLoop->callOnMessageThread ([this]
        {
            gui.reset();
            parameters.reset();
            processor.reset();
        });
}

ClapPlugin& ClapPlugin::from (const clap_plugin_t* p) noexcept
{
    return *static_cast<ClapPlugin*> (p->plugin_data);
}

bool ClapPlugin::init()
{
    jassert (host.isMainThread());

    if (processor != nullptr)
        return false;

    host.queryExtensions();

    try
    {
        // JUCE must be running before the processor is made: its parameter state
        // starts a timer, whose callbacks come on JUCE's message thread. In a host
        // that does not run JUCE's loop that is JUCE's own thread, not this one.
        if (messageLoop == nullptr)
            messageLoop = std::make_unique<ClapMessageLoop> (host);

        messageLoop->callOnMessageThread ([this] { processor.reset (createPluginFilter()); });

        if (processor == nullptr)
            return false;

        // Both ports are stereo; the processor starts with that layout.
        if (processor->getMainBusNumInputChannels() != numChannels || processor->getMainBusNumOutputChannels() != numChannels)
            return false;

        processor->setPlayHead (&playHead);
        parameters = std::make_unique<ClapParameters> (*processor, host);
        gui = std::make_unique<ClapGui> (*processor, host, *messageLoop);
        return true;
    }
    catch (...)
    {
        // Whatever was made goes again: an instance without all its parts
        // refuses everything but destroy().
        releaseProcessor();
        throw;
    }
}

bool ClapPlugin::activate (double rate, uint32_t maxFrames)
{
    jassert (host.isMainThread());

    if (processor == nullptr || active || ! isUsableSampleRate (rate) || maxFrames == 0)
        return false;

    sampleRate = rate;
    maxBlockSize = (int) juce::jmin (maxFrames, (uint32_t) std::numeric_limits<int>::max());

    processor->setProcessingPrecision (juce::AudioProcessor::singlePrecision);
    processor->setNonRealtime (false);
    processor->setRateAndBufferSizeDetails (sampleRate, maxBlockSize);
    processor->prepareToPlay (sampleRate, maxBlockSize);

    midi.ensureSize (256);
    active = true;
    return true;
}

void ClapPlugin::deactivate()
{
    jassert (host.isMainThread());

    if (! active)
        return;

    active = false;
    processor->releaseResources();
}

bool ClapPlugin::startProcessing()
{
    jassert (host.isAudioThread());
    return active;
}

void ClapPlugin::stopProcessing()
{
    jassert (host.isAudioThread());
}

void ClapPlugin::reset()
{
    jassert (host.isAudioThread());

    if (active)
        processor->reset();
}

clap_process_status ClapPlugin::process (const clap_process_t& p)
{
    jassert (host.isAudioThread());

    if (! active)
        return CLAP_PROCESS_ERROR;

    // Host changes land before the audio that follows them.
    parameters->exchangeEvents (p.in_events, p.out_events);

    if (p.audio_outputs_count < 1 || p.audio_outputs == nullptr)
        return CLAP_PROCESS_ERROR;

    auto& output = p.audio_outputs[0];

    if (output.data32 == nullptr || output.channel_count < (uint32_t) numChannels)
        return CLAP_PROCESS_ERROR;

    const auto* input = p.audio_inputs_count > 0 && p.audio_inputs != nullptr ? p.audio_inputs : nullptr;
    const auto inputConnected = input != nullptr && input->data32 != nullptr && input->channel_count >= (uint32_t) numChannels;

    // The processor works in place on the output. A host that connects no
    // input gives it silence, as a disabled input bus would.
    for (int ch = 0; ch < numChannels; ++ch)
    {
        if (! inputConnected)
            juce::FloatVectorOperations::clear (output.data32[ch], (int) p.frames_count);
        else if (input->data32[ch] != output.data32[ch])
            std::memmove (output.data32[ch], input->data32[ch], sizeof (float) * p.frames_count);
    }

    output.constant_mask = 0;
    return processBlock (p, output.data32, p.frames_count);
}

clap_process_status ClapPlugin::processBlock (const clap_process_t& p, float* const* outputs, uint32_t numFrames)
{
    const juce::ScopedNoDenormals noDenormals;
    playHead.setTransport (p.transport, sampleRate);

    // A host must not send more than activate() allowed; if it does, the
    // processor still never sees a longer block than it prepared for.
    for (uint32_t done = 0; done < numFrames;)
    {
        const auto numSamples = juce::jmin (numFrames - done, (uint32_t) maxBlockSize);
        std::array<float*, numChannels> channels {};

        for (int ch = 0; ch < numChannels; ++ch)
            channels[(size_t) ch] = outputs[ch] + done;

        block.setDataToReferTo (channels.data(), numChannels, (int) numSamples);

        {
            const juce::ScopedLock callbackLock (processor->getCallbackLock());

            if (processor->isSuspended())
                block.clear();
            else
                processor->processBlock (block, midi);
        }

        midi.clear();
        done += numSamples;
    }

    playHead.setTransport (nullptr, sampleRate);

    // Pads pressed in the editor sound without any input, so the host must
    // keep calling even while the input is silent.
    return CLAP_PROCESS_CONTINUE;
}

uint32_t ClapPlugin::audioPortCount (bool) const
{
    return processor != nullptr ? 1 : 0;
}

bool ClapPlugin::audioPortInfo (uint32_t index, bool isInput, clap_audio_port_info_t& info) const
{
    if (processor == nullptr || index != 0)
        return false;

    const auto* bus = processor->getBus (isInput, 0);

    if (bus == nullptr)
        return false;

    info = {};
    info.id = isInput ? 0 : 1;
    bus->getName().copyToUTF8 (info.name, CLAP_NAME_SIZE);
    info.flags = CLAP_AUDIO_PORT_IS_MAIN;
    info.channel_count = (uint32_t) numChannels;
    info.port_type = CLAP_PORT_STEREO;
    info.in_place_pair = isInput ? 1 : 0;
    return true;
}

void ClapPlugin::flushParameters (const clap_input_events_t* in, const clap_output_events_t* out)
{
    if (parameters != nullptr)
        parameters->exchangeEvents (in, out);
}

bool ClapPlugin::saveState (const clap_ostream_t& stream)
{
    if (processor == nullptr)
        return false;

    juce::MemoryBlock state;
    processor->getStateInformation (state);
    return ClapState::writeAll (stream, state);
}

bool ClapPlugin::loadState (const clap_istream_t& stream)
{
    if (processor == nullptr)
        return false;

    const auto state = ClapState::readAll (stream);

    if (! state.has_value() || ! ClapState::isAcceptable (*processor, *state))
        return false;

    const auto before = parameters->currentValues();
    parameters->applyFromHost ([&] { processor->setStateInformation (state->getData(), (int) state->getSize()); });

    // Values that moved are reported with a value rescan from the host's
    // main-thread callback, not from within the load: a host that restores
    // values of its own with the project has them by then, while one that
    // rescans at once counts every value away from a new instance's defaults
    // as a change (Qtractor opened each such project as modified).
    if (parameters->currentValues() != before)
        parameters->rescanValuesFromMainThreadCallback();

    return true;
}

uint32_t ClapPlugin::latency() const
{
    return processor != nullptr ? (uint32_t) juce::jmax (0, processor->getLatencySamples()) : 0;
}

uint32_t ClapPlugin::tail() const
{
    if (processor == nullptr)
        return 0;

    const auto samples = processor->getTailLengthSeconds() * sampleRate;
    constexpr auto endless = (double) std::numeric_limits<int32_t>::max();
    return samples >= endless || std::isinf (samples) ? (uint32_t) endless : (uint32_t) juce::jmax (0.0, samples);
}
