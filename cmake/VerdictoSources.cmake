# The plug-in's own sources: compiled once into the shared code library that
# every module and the tests link.
set(VERDICTO_SOURCES
    source/analysis/TalentChecker.cpp
    source/analysis/TalentChecker.h
    source/analysis/VerdictPhrases.cpp
    source/editor/EditorImages.cpp
    source/editor/EditorImages.h
    source/editor/EditorScale.h
    source/editor/MappedImageType.cpp
    source/editor/MappedImageType.h
    source/editor/NeedleVUMeter.cpp
    source/editor/NeedleVUMeter.h
    source/editor/RotaryKnob.cpp
    source/editor/RotaryKnob.h
    source/editor/SoundpadButton.cpp
    source/editor/SoundpadButton.h
    source/editor/VUMeter.cpp
    source/editor/VUMeter.h
    source/editor/VerdictoAudioProcessorEditor.cpp
    source/editor/VerdictoAudioProcessorEditor.h
    source/processor/LevelParameter.cpp
    source/processor/LevelParameter.h
    source/processor/NumberText.h
    source/processor/ProcessWide.h
    source/processor/SampleRateLimits.h
    source/processor/SampleSource.cpp
    source/processor/SampleSource.h
    source/processor/SampleVoice.cpp
    source/processor/SampleVoice.h
    source/processor/SharedSamples.cpp
    source/processor/SharedSamples.h
    source/processor/SoundpadEngine.cpp
    source/processor/SoundpadEngine.h
    source/processor/StateXmlReader.cpp
    source/processor/StateXmlReader.h
    source/processor/VerdictoAudioProcessor.cpp
    source/processor/VerdictoAudioProcessor.h
)

# Warnings are errors in our code only, not in JUCE's.
set(VERDICTO_WARNINGS -Wall -Wextra -Werror)

