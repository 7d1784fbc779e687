#include "VerdictoAudioProcessor.h"

#include "LevelParameter.h"
#include "NumberText.h"
#include "SampleRateLimits.h"
#include "editor/VerdictoAudioProcessorEditor.h"
#include "StateXmlReader.h"

#include <algorithm>
#include <cmath>

namespace
{
// The channels' RMS levels averaged; a block without channels measures as
// silence rather than 0/0.
float meanRms (const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples)
{
    if (numChannels <= 0)
        return 0.0f;

    auto sum = 0.0f;

    for (int ch = 0; ch < numChannels; ++ch)
        sum += buffer.getRMSLevel (ch, 0, numSamples);

    return sum / (float) numChannels;
}

// The same from each channel's sum of squares over numSamples samples.
float meanRms (const std::vector<double>& energy, int numChannels, int numSamples)
{
    if (numChannels <= 0)
        return 0.0f;

    auto sum = 0.0f;

    for (int ch = 0; ch < numChannels; ++ch)
        sum += numSamples > 0 ? (float) std::sqrt (energy[(size_t) ch] / numSamples) : 0.0f;

    return sum / (float) numChannels;
}

// The tree of a saved state: a node per element, a text property per
// attribute, as ValueTree::fromXml builds it, less the XML's text elements,
// which JUCE's parser has always handed in and a ValueTree has nothing to
// hold. Two things differ from JUCE's own build:
// - An attribute whose name starts with "base64:" stays text. JUCE would
//   decode it into a block whose size the text itself names, up to gigabytes
//   from a few bytes; the plug-in never writes one, and kept as text it is
//   written back as it came.
// - The tree is built from the root down: a subtree appended to its parent
//   tells every node in it, so JUCE's bottom-up build costs the nodes times
//   the depth.
void appendTreeFromXml (juce::ValueTree& parent, const juce::XmlElement& xml)
{
    juce::ValueTree node { juce::Identifier (xml.getTagName()) };

    for (int i = 0; i < xml.getNumAttributes(); ++i)
        node.setProperty (juce::Identifier (xml.getAttributeName (i)), xml.getAttributeValue (i), nullptr);

    if (parent.isValid())
        parent.appendChild (node, nullptr);
    else
        parent = node;

    for (auto* child : xml.getChildIterator())
        if (! child->isTextElement())
            appendTreeFromXml (node, *child);
}

// JUCE's parameter state sets a parameter from every child that names it, in
// order, and then follows the last one. Only that last child is kept, so that
// a parameter is set once, from a value that has passed the same checks as
// any other; the returned child is invalid if none names it.
juce::ValueTree keepLastChildNaming (juce::ValueTree& state, const juce::String& id)
{
    static const juce::Identifier idProperty ("id");
    std::vector<juce::ValueTree> children;
    int last = -1, naming = 0;

    for (const auto& child : state)
    {
        if (child.getProperty (idProperty).toString() == id)
        {
            last = (int) children.size();
            ++naming;
        }

        children.push_back (child);
    }

    if (naming > 1)
    {
        // Taken off from the end and put back in order: removing a child from
        // the front or middle moves every child after it.
        state.removeAllChildren (nullptr);

        for (int i = 0; i < (int) children.size(); ++i)
            if (i == last || children[(size_t) i].getProperty (idProperty).toString() != id)
                state.appendChild (children[(size_t) i], nullptr);
    }

    return last >= 0 ? children[(size_t) last] : juce::ValueTree();
}
} // namespace

VerdictoAudioProcessor::VerdictoAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, juce::Identifier ("Parameters"), createParameterLayout())
{
}

VerdictoAudioProcessor::~VerdictoAudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout VerdictoAudioProcessor::createParameterLayout()
{
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> params;

    params.push_back (std::make_unique<LevelParameter>());

    return { params.begin(), params.end() };
}

const juce::String VerdictoAudioProcessor::getName() const
{
    return "Verdicto";
}

void VerdictoAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    // A rate no host can run at is refused: the plug-in keeps working at the
    // rate it had.
    if (isUsableSampleRate (sampleRate))
    {
        preparedSampleRate = sampleRate;
        soundpad.prepare (sampleRate);
    }

    padMixBuffer.setSize (2, juce::jlimit (0, maxPadMixSamples, samplesPerBlock));
    padMixEnergy.assign (2, 0.0);
}

void VerdictoAudioProcessor::releaseResources()
{
    // Buffers keep their memory until the next prepareToPlay.
}

void VerdictoAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    // +9 dB on top of "level"; shared by every instance, computed on the first block.
    static const float padMakeupGain = juce::Decibels::decibelsToGain (9.0f);
    // -10 dB: the nearest float to 10^(-1/2).
    constexpr float bellGain = 0.31622776f;

    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();

    if (auto* hostPlayHead = getPlayHead())
        if (const auto position = hostPlayHead->getPosition())
            if (const auto bpm = position->getBpm())
                hostBpm.store ((float) *bpm);

    // A refused rate stays in the base class; the measurement shows the one in use.
    const auto rate = getSampleRate();
    hostSampleRate.store ((float) (isUsableSampleRate (rate) || juce::exactlyEqual (rate, 0.0) ? rate : preparedSampleRate));

    // The input is measured before anything is added to it.
    auto peak = 0.0f;

    for (int ch = 0; ch < numChannels; ++ch)
        peak = juce::jmax (buffer.getMagnitude (ch, 0, numSamples), peak);

    inputRms.store (meanRms (buffer, numChannels, numSamples));
    inputPeak.store (peak);

    const auto levelDb = parameters.getRawParameterValue ("level")->load();
    const auto padGain = juce::Decibels::decibelsToGain (levelDb) * padMakeupGain;

    // Only a block with more channels than prepared needs memory here.
    if (padMixEnergy.size() < (size_t) numChannels)
        padMixEnergy.resize ((size_t) numChannels);

    std::fill_n (padMixEnergy.begin(), numChannels, 0.0);

    // A block longer than the stretch is mixed one stretch after the other,
    // as if the host had sent it in pieces. Every block, even an empty one,
    // has a first stretch: the voices take their triggers there.
    for (int start = 0;;)
    {
        const auto length = juce::jmin (numSamples - start, maxPadMixSamples);

        // Reuses the prepared memory for any stretch that fits in it.
        padMixBuffer.setSize (numChannels, length, false, false, true);
        padMixBuffer.clear();

        for (auto& voice : soundpad.voices)
            voice.mixInto (padMixBuffer, length, 1.0f);

        padMixBuffer.applyGain (padGain);

        // Pads that fit full scale one by one can still add up beyond it.
        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto* samples = padMixBuffer.getWritePointer (ch);

            for (int i = 0; i < length; ++i)
                samples[i] = juce::jlimit (-1.0f, 1.0f, samples[i]);
        }

        // The dry signal is only ever added to, never scaled or clipped.
        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto rms = (double) padMixBuffer.getRMSLevel (ch, 0, length);
            padMixEnergy[(size_t) ch] += rms * rms * length;
            buffer.addFrom (ch, start, padMixBuffer, ch, 0, length);
        }

        start += length;

        if (start >= numSamples)
            break;
    }

    padMixRms.store (meanRms (padMixEnergy, numChannels, numSamples));

    // The bell stays out of "level", the clip and the pad meter.
    soundpad.bellVoice.mixInto (buffer, numSamples, bellGain);
}

double VerdictoAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool VerdictoAudioProcessor::acceptsMidi() const { return false; }
bool VerdictoAudioProcessor::producesMidi() const { return false; }

juce::AudioProcessorEditor* VerdictoAudioProcessor::createEditor()
{
    return new VerdictoAudioProcessorEditor (*this);
}

bool VerdictoAudioProcessor::hasEditor() const { return true; }

int VerdictoAudioProcessor::getNumPrograms() { return 1; }
int VerdictoAudioProcessor::getCurrentProgram() { return 0; }
void VerdictoAudioProcessor::setCurrentProgram (int) {}
const juce::String VerdictoAudioProcessor::getProgramName (int) { return {}; }
void VerdictoAudioProcessor::changeProgramName (int, const juce::String&) {}

void VerdictoAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = parameters.copyState();

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void VerdictoAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // The host's bytes come from a project file: outside input.
    const auto xml = StateXmlReader::fromBinary (data, sizeInBytes);

    // Matched without regard to case, which hasTagName() allows but asserts on.
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (parameters.state.getType().toString()))
        return;

    juce::ValueTree newState;
    appendTreeFromXml (newState, *xml);

    // JUCE resets a parameter that the incoming tree does not mention to its
    // default. A saved state that leaves a parameter out should leave it
    // where it is, so give such parameters a child holding their current value.
    for (auto* p : getParameters())
    {
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
        {
            const auto& id = ranged->paramID;
            auto child = keepLastChildNaming (newState, id);

            if (! child.isValid())
            {
                const auto current = (double) parameters.getRawParameterValue (id)->load();
                newState.appendChild (juce::ValueTree ("PARAM", { { "id", id }, { "value", current } }), nullptr);
                continue;
            }

            // JUCE gives a child without a value one, which the next save
            // writes: an element already at the reader's limit would then
            // be one it refuses.
            if (! child.hasProperty ("value") && child.getNumProperties() >= StateXmlReader::maxAttributes)
                return;

            // JUCE's number reader must never see an exponent that overflows
            // it, and must read a zero as zero; the text stays as it was
            // otherwise, so that a state saves back as it was loaded. A value
            // that reads as NaN is as unreadable as any other text that is no
            // number, and must never reach the parameter.
            if (const auto& value = child.getProperty ("value"); value.isString())
            {
                const auto bounded = withBoundedExponents (value.toString());

                if (std::isnan (bounded.getDoubleValue()))
                    child.setProperty ("value", 0.0, nullptr);
                else
                    child.setProperty ("value", bounded, nullptr);
            }
        }
    }

    parameters.replaceState (newState);
}

bool VerdictoAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (layouts.getMainOutputChannelSet() != juce::AudioChannelSet::stereo())
        return false;

    const auto input = layouts.getMainInputChannelSet();
    return input == juce::AudioChannelSet::stereo() || input == juce::AudioChannelSet::disabled();
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VerdictoAudioProcessor();
}
