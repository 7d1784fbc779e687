#pragma once

#include "ClapHost.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <vector>

// The processor's parameters as CLAP parameters.
//
// Values travel on JUCE's normalised 0..1 scale, as they do between JUCE's
// VST3 client and a VST3 host, and each parameter's id is JUCE's VST3 id for
// it, so automation means the same in both modules. Texts come from the
// parameter's own conversions.
//
// Changes made on the message thread (the editor) are queued for the host and
// leave through the next process() or flush() as output events, bracketed by
// the gesture begin and end that the editor reports. Changes that come from
// the host are never sent back to it.
//
// A host that is not processing may leave a flush request unanswered until it
// rolls again, so a while after the editor changes a value the host is told
// on its main thread that the project changed (clap.state's mark_dirty) and,
// when the changes are still waiting, to read the values afresh.
class ClapParameters : private juce::AudioProcessorListener,
                       private juce::Timer
{
public:
    ClapParameters (juce::AudioProcessor& processor, const ClapHost& host);
    ~ClapParameters() override;

    static clap_id idOf (const juce::AudioProcessorParameter& parameter);

    uint32_t count() const noexcept;
    bool getInfo (uint32_t index, clap_param_info_t& info) const;
    bool getValue (clap_id id, double& value) const;
    bool valueToText (clap_id id, double value, char* display, uint32_t size) const;
    bool textToValue (clap_id id, const char* display, double& value) const;

    // Every parameter's normalised value, in the order of count().
    std::vector<float> currentValues() const;

    // From process() or the params flush(): applies the host's changes, then
    // hands over what the editor changed since the last call. Allocates nothing.
    void exchangeEvents (const clap_input_events_t* in, const clap_output_events_t* out);

    // How long the host has to collect the editor's changes before it is
    // asked to read the values afresh.
    static constexpr int collectionWaitMs = 200;

    // The check that runs collectionWaitMs after the editor changed a value,
    // on the message thread; public so that it can be stepped without waiting.
    // Does nothing when the editor has changed no value since the last check.
    void timerCallback() override;

    // The host's answer to request_callback, on its main thread.
    void onMainThread();

    // Asks the host for a main-thread callback, from which the values are
    // then reported as changed.
    void rescanValuesFromMainThreadCallback();

    // Runs a change that the host asked for on the main thread (loading a
    // state) without reporting it back to the host.
    template <typename Change>
    void applyFromHost (Change&& change)
    {
        applyingHostChange = true;
        const juce::ScopeGuard done { [this] { applyingHostChange = false; } };
        change();
    }

private:
    struct Entry
    {
        juce::AudioProcessorParameter* parameter;
        clap_id id;
    };

    struct PendingEvent
    {
        uint16_t type;
        clap_id id;
        double value;
    };

    // Where the editor's current gesture on a parameter stands in the queue.
    enum class Gesture : uint8_t
    {
        none,
        queued, // its begin is queued or sent, a slot is kept for its end
        dropped // its begin found no room, so its end is dropped too
    };

    juce::AudioProcessorParameter* find (clap_id id) const noexcept;
    void applyEvent (const clap_event_header_t& header);
    void writeOutputEvents (const clap_output_events_t& out);
    bool isChangeFromEditor() const noexcept;
    void queueForHost (uint16_t type, int index, float value);
    bool makeRoomFor (uint16_t type, Gesture& gesture);
    int openGestures() const noexcept;
    void tellHostOfEditorChanges();

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;

    static constexpr int queueSize = 1024;

    juce::AudioProcessor& processor;
    const ClapHost& host;
    std::vector<Entry> entries;

    // Written by the message thread only, read by whoever runs process() or flush().
    juce::AbstractFifo queue { queueSize };
    std::array<PendingEvent, (size_t) queueSize> queued {};
    std::vector<Gesture> gestures; // by parameter index, message thread only

    std::atomic<bool> applyingHostChange { false };
    std::atomic<bool> hostNoticePending { false };
    std::atomic<bool> rescanPending { false };
    bool editorChangedValues = false; // message thread only

    JUCE_DECLARE_NON_COPYABLE (ClapParameters)
};
