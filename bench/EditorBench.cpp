// Run: verdicto_bench --benchmark_filter=Editor --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
// Paint cost of the whole window, drawn with the software renderer into an
// image of the window's size: idle, and with the report panel of a finished
// analysis over the controls (argument 1: 0 idle, 1 report), at 1050 x 700
// and 1500 x 1000 (argument 0). And what each of the needle meter's repaints
// (up to one a frame of the display) costs the window: the editor painted clipped to the
// meter's box, background and needle, as JUCE paints a child's repaint
// region; beside it, the background alone resampled into that box from the
// full-size image, which is what each of those repaints cost before the
// editor kept a copy stretched to the window.
#include "BinaryData.h"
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

    if (auto& analyse = editor.getAnalyseButton(); analyse.onClick)
        analyse.onClick();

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

// For comparison with the region above: the background alone, resampled from
// the full-size image into the needle's box on every repaint, as a direct
// stretched draw does, instead of copied from the editor's scaled copy.
void BM_EditorNeedleRegionDirectBackground (benchmark::State& state)
{
    VerdictoAudioProcessor processor;
    VerdictoAudioProcessorEditor editor (processor);
    const auto size = windowSizes[state.range (0)];
    editor.setSize (size.w, size.h);

    int bytes = 0;
    const auto* data = BinaryData::getNamedResource ("background_png", bytes);
    const auto background = juce::ImageFileFormat::loadFrom (data, (size_t) bytes);
    const auto clip = editor.getNeedleMeter().getBounds();
    juce::Image target (juce::Image::ARGB, size.w, size.h, true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        juce::Graphics g (target);
        g.reduceClipRegion (clip);
        g.addTransform (juce::AffineTransform::scale ((float) size.w / 750.0f));
        g.drawImage (background, { 0.0f, 0.0f, 750.0f, 500.0f }, juce::RectanglePlacement::stretchToFit);
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BM_EditorNeedleRegionDirectBackground)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
} // namespace

namespace
{
// A further window of an instance that already shows one: the decoded images
// are shared, so this is the widgets, the layout and the window-size copies.
void BM_EditorConstructWhileAnotherIsOpen (benchmark::State& state)
{
    VerdictoAudioProcessor processor;
    const VerdictoAudioProcessorEditor first (processor);

    for (auto _ : state)
    {
        VerdictoAudioProcessorEditor editor (processor);
        benchmark::DoNotOptimize (&editor);
    }
}
BENCHMARK (BM_EditorConstructWhileAnotherIsOpen)->Unit (benchmark::kMillisecond);

// The first window of the process, which decodes every image.
void BM_EditorConstructAlone (benchmark::State& state)
{
    VerdictoAudioProcessor processor;

    for (auto _ : state)
    {
        VerdictoAudioProcessorEditor editor (processor);
        benchmark::DoNotOptimize (&editor);
    }
}
BENCHMARK (BM_EditorConstructAlone)->Unit (benchmark::kMillisecond);
} // namespace
