// Run: verdicto_bench --benchmark_filter=Editor --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
// Paint cost of the whole window, drawn with the software renderer into an
// image of the window's size: idle, and with the report panel of a finished
// analysis over the controls (argument 1: 0 idle, 1 report), at 1050 x 700
// and 1500 x 1000 (argument 0). And what each of the needle meter's 125
// repaints a second costs the window: the editor painted clipped to the
// meter's box, background, bubble and needle, as JUCE paints a child's
// repaint region.
#include "editor/VerdictoAudioProcessorEditor.h"

#include <benchmark/benchmark.h>

namespace
{
struct Size { int w, h; };
const Size windowSizes[] = { { 1050, 700 }, { 1500, 1000 } };

void showVerdict (VerdictoAudioProcessor& processor, VerdictoAudioProcessorEditor& editor)
{
    processor.inputRms = 0.1f;
    processor.inputPeak = 0.5f;
    editor.setVisible (true);

    auto& button = editor.getAnalyseButton();
    button.onClick ? button.onClick() : void();

    auto& checker = editor.getTalentChecker();

    while (checker.state == TalentChecker::State::analysing)
        checker.timerCallback();
}

void paintRepeatedly (benchmark::State& state, juce::Component& component, juce::Rectangle<int> clip)
{
    juce::Image target (juce::Image::ARGB, component.getWidth(), component.getHeight(), true,
                        juce::SoftwareImageType());

    for (auto _ : state)
    {
        juce::Graphics g (target);
        g.reduceClipRegion (clip);
        component.paintEntireComponent (g, true);
        benchmark::ClobberMemory();
    }

    state.SetLabel (std::to_string (component.getWidth()) + "x" + std::to_string (component.getHeight())
                    + " clip " + std::to_string (clip.getWidth()) + "x" + std::to_string (clip.getHeight()));
}

void BM_EditorFullRepaint (benchmark::State& state)
{
    VerdictoAudioProcessor processor;
    VerdictoAudioProcessorEditor editor (processor);
    const auto size = windowSizes[state.range (0)];
    editor.setSize (size.w, size.h);

    if (state.range (1) != 0)
        showVerdict (processor, editor);

    paintRepeatedly (state, editor, editor.getLocalBounds());
}
BENCHMARK (BM_EditorFullRepaint)->Args ({ 0, 0 })->Args ({ 0, 1 })->Args ({ 1, 0 })->Args ({ 1, 1 })->Unit (benchmark::kMillisecond);

void BM_EditorNeedleRegion (benchmark::State& state)
{
    VerdictoAudioProcessor processor;
    VerdictoAudioProcessorEditor editor (processor);
    const auto size = windowSizes[state.range (0)];
    editor.setSize (size.w, size.h);
    processor.inputRms = 0.05f;

    for (int i = 0; i < 50; ++i)
        editor.getNeedleMeter().timerCallback();

    paintRepeatedly (state, editor, editor.getNeedleMeter().getBounds());
}
BENCHMARK (BM_EditorNeedleRegion)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
} // namespace
