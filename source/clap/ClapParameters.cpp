#include "ClapParameters.h"

#include "processor/NumberText.h"
#include "processor/Utf8.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

ClapParameters::ClapParameters (juce::AudioProcessor& p, const ClapHost& h) : processor (p), host (h)
{
    for (auto* parameter : processor.getParameters())
    {
        const auto id = idOf (*parameter);
        jassert (find (id) == nullptr); // two parameter ids with the same hash
        entries.push_back ({ parameter, id });
    }

    gestures.resize (entries.size(), Gesture::none);

    processor.addListener (this);
}

ClapParameters::~ClapParameters()
{
    stopTimer();
    processor.removeListener (this);
}

clap_id ClapParameters::idOf (const juce::AudioProcessorParameter& parameter)
{
    // JUCE's VST3 client derives a parameter's id from the hash of its string
    // id, kept positive for hosts that read it as signed.
    if (const auto* withId = dynamic_cast<const juce::HostedAudioProcessorParameter*> (&parameter))
        return (clap_id) withId->getParameterID().hashCode() & 0x7fffffffu;

    return (clap_id) parameter.getParameterIndex();
}

uint32_t ClapParameters::count() const noexcept
{
    return (uint32_t) entries.size();
}

juce::AudioProcessorParameter* ClapParameters::find (clap_id id) const noexcept
{
    for (const auto& entry : entries)
        if (entry.id == id)
            return entry.parameter;

    return nullptr;
}

bool ClapParameters::getInfo (uint32_t index, clap_param_info_t& info) const
{
    if (index >= entries.size())
        return false;

    const auto& [parameter, id] = entries[index];

    info = {};
    info.id = id;
    info.flags = 0;

    if (parameter->isAutomatable())
        info.flags |= CLAP_PARAM_IS_AUTOMATABLE;

    if (parameter == processor.getBypassParameter())
        info.flags |= CLAP_PARAM_IS_BYPASS;

    info.cookie = nullptr;
    parameter->getName (CLAP_NAME_SIZE - 1).copyToUTF8 (info.name, CLAP_NAME_SIZE);
    info.min_value = 0.0;
    info.max_value = 1.0;
    info.default_value = parameter->getDefaultValue();
    return true;
}

bool ClapParameters::getValue (clap_id id, double& value) const
{
    if (auto* parameter = find (id))
    {
        value = parameter->getValue();
        return true;
    }

    return false;
}

bool ClapParameters::valueToText (clap_id id, double value, char* display, uint32_t size) const
{
    auto* parameter = find (id);

    // A NaN names no value; JUCE's range would assert on it.
    if (parameter == nullptr || display == nullptr || size == 0 || std::isnan (value))
        return false;

    // Limited before it becomes a float, which cannot hold every double.
    const auto normalised = (float) juce::jlimit (0.0, 1.0, value);
    parameter->getText (normalised, (int) size - 1).copyToUTF8 (display, size);
    return true;
}

bool ClapParameters::textToValue (clap_id id, const char* display, double& value) const
{
    auto* parameter = find (id);

    if (parameter == nullptr || display == nullptr)
        return false;

    // Text that is not UTF-8 is no text of a value (and JUCE asserts on it).
    if (! isValidUtf8 (display, std::strlen (display)))
        return false;

    const auto text = juce::String::fromUTF8 (display);

    // A continuous value is a number: a text that holds none is refused
    // rather than read as 0.
    if (! parameter->isDiscrete() && ! parameter->isBoolean() && ! readsAsNumber (text, parameter->getLabel()))
        return false;

    auto normalised = parameter->getValueForText (text);

    if (! std::isfinite (normalised))
        return false;

    // The host may read back the text of the value it gets here and expect
    // the same text. A float normalised value is coarser than the seven
    // decimals a text carries in places, so the value read from a text can
    // land a step or two beside the value that text was made from. When the
    // text is one the parameter gave, take the nearest value that gives it.
    constexpr int maxLength = 1024;

    if (parameter->getText (normalised, maxLength) != text)
    {
        constexpr int maxSteps = 16;
        auto above = normalised, below = normalised;

        for (int step = 0; step < maxSteps; ++step)
        {
            above = juce::jmin (1.0f, std::nextafter (above, 2.0f));
            below = juce::jmax (0.0f, std::nextafter (below, -1.0f));

            if (parameter->getText (above, maxLength) == text)
            {
                normalised = above;
                break;
            }

            if (parameter->getText (below, maxLength) == text)
            {
                normalised = below;
                break;
            }
        }
    }

    value = normalised;
    return true;
}

std::vector<float> ClapParameters::currentValues() const
{
    std::vector<float> values;
    values.reserve (entries.size());

    for (const auto& entry : entries)
        values.push_back (entry.parameter->getValue());

    return values;
}

void ClapParameters::exchangeEvents (const clap_input_events_t* in, const clap_output_events_t* out)
{
    if (in != nullptr && in->size != nullptr && in->get != nullptr)
    {
        const auto numEvents = in->size (in);

        for (uint32_t i = 0; i < numEvents; ++i)
            if (const auto* header = in->get (in, i))
                applyEvent (*header);
    }

    if (out != nullptr && out->try_push != nullptr)
        writeOutputEvents (*out);
}

void ClapParameters::applyEvent (const clap_event_header_t& header)
{
    if (header.space_id != CLAP_CORE_EVENT_SPACE_ID || header.type != CLAP_EVENT_PARAM_VALUE
        || header.size < sizeof (clap_event_param_value_t))
        return;

    const auto& event = reinterpret_cast<const clap_event_param_value_t&> (header);
    auto* parameter = find (event.param_id);

    if (parameter == nullptr)
        return;

    // A NaN would pass the limit below and reach the parameter.
    if (std::isnan (event.value))
        return;

    const auto value = (float) juce::jlimit (0.0, 1.0, event.value);

    if (juce::exactlyEqual (parameter->getValue(), value))
        return;

    // On the message thread (a flush while the plug-in is inactive) the change
    // must be told apart from the editor's; on the audio thread it already is.
    if (juce::MessageManager::existsAndIsCurrentThread())
        applyFromHost ([&] { parameter->setValueNotifyingHost (value); });
    else
        parameter->setValueNotifyingHost (value);
}

namespace
{
bool pushToHost (const clap_output_events_t& out, uint16_t type, clap_id id, double value)
{
    if (type == CLAP_EVENT_PARAM_VALUE)
    {
        clap_event_param_value_t event {};
        event.header = { sizeof (event), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
        event.param_id = id;
        event.note_id = -1;
        event.port_index = -1;
        event.channel = -1;
        event.key = -1;
        event.value = value;
        return out.try_push (&out, &event.header);
    }

    clap_event_param_gesture_t event {};
    event.header = { sizeof (event), 0, CLAP_CORE_EVENT_SPACE_ID, type, 0 };
    event.param_id = id;
    return out.try_push (&out, &event.header);
}
} // namespace

void ClapParameters::writeOutputEvents (const clap_output_events_t& out)
{
    int start1, size1, start2, size2;
    queue.prepareToRead (queue.getNumReady(), start1, size1, start2, size2);

    auto sent = 0;

    for (const auto& [start, size] : { std::pair { start1, size1 }, std::pair { start2, size2 } })
    {
        for (auto i = start; i < start + size; ++i)
        {
            const auto& event = queued[(size_t) i];

            // What the host does not take now stays queued for the next call.
            if (! pushToHost (out, event.type, event.id, event.value))
            {
                queue.finishedRead (sent);
                return;
            }

            ++sent;
        }
    }

    queue.finishedRead (sent);
}

bool ClapParameters::isChangeFromEditor() const noexcept
{
    // The host's own changes arrive on the audio thread, or on the message
    // thread flagged by applyFromHost.
    return juce::MessageManager::existsAndIsCurrentThread() && ! applyingHostChange;
}

void ClapParameters::queueForHost (uint16_t type, int index, float value)
{
    if (! juce::isPositiveAndBelow (index, (int) entries.size()))
        return;

    if (type == CLAP_EVENT_PARAM_VALUE)
    {
        editorChangedValues = true;

        if (! isTimerRunning())
            startTimer (collectionWaitMs);
    }

    if (! makeRoomFor (type, gestures[(size_t) index]))
        return;

    {
        const auto scope = queue.write (1);
        jassert (scope.blockSize1 == 1); // makeRoomFor kept the slot
        queued[(size_t) scope.startIndex1] = { type, entries[(size_t) index].id, (double) value };
    }

    host.requestParameterFlush();
}

bool ClapParameters::makeRoomFor (uint16_t type, Gesture& gesture)
{
    // The host hears the end of every gesture it heard begin, and no end of
    // one it did not: each open gesture keeps a slot for its end.
    if (type == CLAP_EVENT_PARAM_GESTURE_END)
        return std::exchange (gesture, Gesture::none) == Gesture::queued;

    // A full queue means the host has stopped collecting; a dropped value is
    // still current and the host reads it back when it rescans.
    const auto isBegin = type == CLAP_EVENT_PARAM_GESTURE_BEGIN;
    const auto fits = queue.getFreeSpace() - openGestures() >= (isBegin ? 2 : 1);

    if (isBegin)
        gesture = fits ? Gesture::queued : Gesture::dropped;

    return fits;
}

int ClapParameters::openGestures() const noexcept
{
    return (int) std::count (gestures.begin(), gestures.end(), Gesture::queued);
}

void ClapParameters::timerCallback()
{
    stopTimer();

    if (! std::exchange (editorChangedValues, false))
        return;

    // JUCE's message thread is the host's main thread only in a host that
    // drives JUCE's loop; elsewhere the host calls back on its own.
    if (host.isMainThread())
    {
        tellHostOfEditorChanges();
    }
    else
    {
        hostNoticePending = true;
        host.requestMainThreadCallback();
    }
}

void ClapParameters::onMainThread()
{
    if (rescanPending.exchange (false))
        host.rescanParameterValues();

    if (hostNoticePending.exchange (false))
        tellHostOfEditorChanges();
}

void ClapParameters::rescanValuesFromMainThreadCallback()
{
    rescanPending = true;
    host.requestMainThreadCallback();
}

void ClapParameters::tellHostOfEditorChanges()
{
    host.markStateDirty();

    // Changes still queued mean the host has neither processed nor flushed
    // since: its own controls would go on showing the old values. A value
    // rescan is what it answers whether or not it processes; the queued
    // events still follow with its next block and carry the same values.
    if (queue.getNumReady() > 0)
        host.rescanParameterValues();
}

void ClapParameters::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue)
{
    if (isChangeFromEditor())
        queueForHost (CLAP_EVENT_PARAM_VALUE, index, newValue);
}

void ClapParameters::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    if (isChangeFromEditor())
        queueForHost (CLAP_EVENT_PARAM_GESTURE_BEGIN, index, 0.0f);
}

void ClapParameters::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    if (isChangeFromEditor())
        queueForHost (CLAP_EVENT_PARAM_GESTURE_END, index, 0.0f);
}
