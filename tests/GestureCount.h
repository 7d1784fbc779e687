#pragma once

// The change gestures a processor reports for one of its parameters, counted
// as they arrive from whichever thread: what a host sees of them. For the
// plug-in's own processor that is what reaches the wrappers; for a hosted
// instance, what the plug-in told the host (JUCE's VST3 host turns the
// component handler's beginEdit and endEdit into these).

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// A processor's parameter by the name a host lists it under; null when none has it.
inline juce::AudioProcessorParameter* parameterNamed (juce::AudioProcessor& processor, const juce::String& name)
{
    for (auto* parameter : processor.getParameters())
        if (parameter->getName (100) == name)
            return parameter;

    return nullptr;
}

class GestureCount final : private juce::AudioProcessorListener
{
public:
    GestureCount (juce::AudioProcessor& p, const juce::AudioProcessorParameter& parameter)
        : processor (p), index (parameter.getParameterIndex())
    {
        processor.addListener (this);
    }

    ~GestureCount() override { processor.removeListener (this); }

    std::atomic<int> begins { 0 }, ends { 0 };

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int i) override
    {
        if (i == index)
            ++begins;
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int i) override
    {
        if (i == index)
            ++ends;
    }

    juce::AudioProcessor& processor;
    const int index;

    JUCE_DECLARE_NON_COPYABLE (GestureCount)
};
