// JUCE's example plug-in, built from the fetched JUCE tree unchanged: the
// yardstick that scripts/editor-cpu measures our editor against.
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

using namespace juce;

#include "AudioPluginDemo.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new JuceDemoPluginAudioProcessor();
}
