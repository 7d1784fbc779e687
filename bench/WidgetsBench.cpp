// Run: verdicto_bench --benchmark_filter=Paint --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
// Paint cost of each widget alone, at the sizes the editor gives it in a
// 1050 x 700 window (argument 0) and a 1500 x 1000 window (argument 1), drawn
// with the software renderer into an image of the widget's size. The needle
// meter repaints at most once a frame of the display (and at most every 8 ms).
#include "BinaryData.h"
#include "editor/NeedleVUMeter.h"
#include "editor/RotaryKnob.h"
#include "editor/SoundpadButton.h"
#include "editor/VUMeter.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>

namespace
{
juce::Image embeddedImage (const char* resource)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource (resource, size);
    return data != nullptr ? juce::ImageFileFormat::loadFrom (data, (size_t) size) : juce::Image();
}

void paintRepeatedly (benchmark::State& state, juce::Component& component)
{
    juce::Image target (juce::Image::ARGB, component.getWidth(), component.getHeight(), true,
                        juce::SoftwareImageType());

    for (auto _ : state)
    {
        juce::Graphics g (target);
        component.paintEntireComponent (g, true);
        benchmark::ClobberMemory();
    }

    state.SetLabel (juce::String (component.getWidth()).toStdString() + "x"
                    + juce::String (component.getHeight()).toStdString());
}

struct Size { int w, h; };

void BM_PaintPadButton (benchmark::State& state)
{
    const Size sizes[] = { { 132, 118 }, { 189, 169 } };
    const auto size = sizes[state.range (0)];
    SoundpadButton button (embeddedImage ("btn_normal_1_png"), embeddedImage ("btn_pressed_1_png"));
    button.setBounds (0, 0, size.w, size.h);
    paintRepeatedly (state, button);
}
BENCHMARK (BM_PaintPadButton)->Arg (0)->Arg (1);

void BM_PaintAnalyseButton (benchmark::State& state)
{
    const Size sizes[] = { { 185, 61 }, { 264, 87 } };
    const auto size = sizes[state.range (0)];
    SoundpadButton button (embeddedImage ("btn_analyse_normal_png"), embeddedImage ("btn_analyse_pressed_png"));
    button.setBounds (0, 0, size.w, size.h);
    paintRepeatedly (state, button);
}
BENCHMARK (BM_PaintAnalyseButton)->Arg (0)->Arg (1);

// Second argument: the knob's proportion in percent (50 is 0 dB, upright).
void BM_PaintKnob (benchmark::State& state)
{
    const int sizes[] = { 24, 34 };
    const auto size = sizes[state.range (0)];
    RotaryKnob knob (embeddedImage ("knob_png"));
    knob.setRange (0.0, 1.0);
    knob.setValue ((double) state.range (1) / 100.0);
    knob.setBounds (0, 0, size, size);
    paintRepeatedly (state, knob);
}
BENCHMARK (BM_PaintKnob)->Args ({ 0, 50 })->Args ({ 0, 80 })->Args ({ 1, 50 })->Args ({ 1, 80 });

// Bar at 0 dB: 60/66 of the width, the gradient over most of it.
void BM_PaintBarMeter (benchmark::State& state)
{
    const Size sizes[] = { { 328, 11 }, { 468, 16 } };
    const auto size = sizes[state.range (0)];
    std::atomic<float> level { 1.0f };
    VUMeter meter (&level);
    meter.setBounds (0, 0, size.w, size.h);
    meter.timerCallback();
    paintRepeatedly (state, meter);
}
BENCHMARK (BM_PaintBarMeter)->Arg (0)->Arg (1);

// Second argument: the steady input level in dB (-15 stands vertical, -7 leans
// right).
void BM_PaintNeedleMeter (benchmark::State& state)
{
    struct Layout { juce::Rectangle<int> bounds; juce::Point<float> pivot; float outer, inner; };
    const Layout layouts[] = {
        { { 578, 300, 190, 190 }, { 673.26f, 395.612f }, 88.2f, 23.8f },
        { { 826, 429, 272, 272 }, { 961.8f, 565.16f }, 126.0f, 34.0f },
    };
    const auto& layout = layouts[state.range (0)];

    std::atomic<float> level { std::pow (10.0f, (float) state.range (1) / 20.0f) };
    juce::Component editor;
    editor.setBounds (0, 0, state.range (0) == 0 ? 1050 : 1500, state.range (0) == 0 ? 700 : 1000);
    NeedleVUMeter meter (&level);
    editor.addAndMakeVisible (meter);
    meter.setBounds (layout.bounds);
    meter.pivot = layout.pivot;
    meter.outerRadius = layout.outer;
    meter.innerRadius = layout.inner;

    for (int tick = 0; tick < 400; ++tick)
        meter.timerCallback();

    paintRepeatedly (state, meter);
}
BENCHMARK (BM_PaintNeedleMeter)->Args ({ 0, -15 })->Args ({ 0, -7 })->Args ({ 1, -15 })->Args ({ 1, -7 });
} // namespace
