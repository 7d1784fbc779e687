#pragma once

#include "ClapGui.h"
#include "ClapHost.h"
#include "ClapMessageLoop.h"
#include "ClapParameters.h"
#include "ClapPlayHead.h"

#include <clap/ext/audio-ports.h>
#include <clap/stream.h>

#include <array>

// One plug-in instance as a CLAP host sees it: the juce::AudioProcessor that
// createPluginFilter makes, driven through CLAP's lifecycle.
//
// The host owns the instance through its clap_plugin_t; destroy() deletes it.
// Main-thread calls come from the host's main thread, process() and the
// processing start and stop from its audio thread.
class ClapPlugin
{
public:
    explicit ClapPlugin (const clap_host_t& host);
    ~ClapPlugin();

    static ClapPlugin& from (const clap_plugin_t* plugin) noexcept;
    const clap_plugin_t* getClapPlugin() const noexcept { return &plugin; }

    bool init();
    bool activate (double sampleRate, uint32_t maxFrames);
    void deactivate();
    bool startProcessing();
    void stopProcessing();
    void reset();
    clap_process_status process (const clap_process_t& process);

    uint32_t audioPortCount (bool isInput) const;
    bool audioPortInfo (uint32_t index, bool isInput, clap_audio_port_info_t& info) const;

    ClapParameters* getParameters() noexcept { return parameters.get(); }
    void flushParameters (const clap_input_events_t* in, const clap_output_events_t* out);

    bool saveState (const clap_ostream_t& stream);
    bool loadState (const clap_istream_t& stream);

    uint32_t latency() const;
    uint32_t tail() const;

    ClapGui* getGui() noexcept { return gui.get(); }
    ClapMessageLoop* getMessageLoop() noexcept { return messageLoop.get(); }

    // For tests inside the module's own sources.
    juce::AudioProcessor* getProcessor() noexcept { return processor.get(); }

private:
    static constexpr int numChannels = 2;

    clap_process_status processBlock (const clap_process_t& process, float* const* outputs, uint32_t numFrames);
    void releaseProcessor();

    ClapHost host;
    clap_plugin_t plugin;

    // Declared so that the editor goes before the processor, and JUCE's
    // message loop and the processor's play head after everything that uses them.
    ClapPlayHead playHead;
    std::unique_ptr<ClapMessageLoop> messageLoop;
    std::unique_ptr<juce::AudioProcessor> processor;
    std::unique_ptr<ClapParameters> parameters;
    std::unique_ptr<ClapGui> gui;

    juce::AudioBuffer<float> block;
    juce::MidiBuffer midi;
    double sampleRate = 44100.0;
    int maxBlockSize = 0;
    bool active = false;

    JUCE_DECLARE_NON_COPYABLE (ClapPlugin)
};
