// What the editor's timers ask the window to repaint. Each tick names only
// the pixels that change; the window keeps everything else from the frame
// before. The frames are composed the way JUCE's Linux window composes them
// (each damaged rectangle cleared, then the editor painted clipped to the
// damage) and compared with the editor painted whole, frame after frame.

#include "editor/VerdictoAudioProcessorEditor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace
{
using Editor = VerdictoAudioProcessorEditor;
using State = TalentChecker::State;

// Stands in for the window: collects every area that reaches it, as the
// window's peer would receive them, until the next frame takes them.
struct DamageRecorder final : juce::CachedComponentImage
{
    juce::RectangleList<int> damage;

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { damage.add ({ 0, 0, 1 << 16, 1 << 16 }); return false; }
    bool invalidate (const juce::Rectangle<int>& area) override { damage.add (area); return false; }
    void releaseResources() override {}
};

juce::Image paintWhole (juce::Component& editor)
{
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    editor.paintEntireComponent (g, true);
    return image;
}

int differingPixels (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    int count = 0;

    for (int y = 0; y < a.getHeight(); ++y)
    {
        const auto* rowA = reinterpret_cast<const juce::uint32*> (da.getLinePointer (y));
        const auto* rowB = reinterpret_cast<const juce::uint32*> (db.getLinePointer (y));

        if (std::memcmp (rowA, rowB, (size_t) a.getWidth() * sizeof (juce::uint32)) != 0)
            for (int x = 0; x < a.getWidth(); ++x)
                count += rowA[x] != rowB[x] ? 1 : 0;
    }

    return count;
}

class RepaintRegionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor.prepareToPlay (48000.0, 512);
        editor = std::make_unique<Editor> (processor);
        editor->setVisible (true);
        window.setVisible (true);
        window.addChildComponent (*editor);
        auto recorder = std::make_unique<DamageRecorder>();
        damage = &recorder->damage;
        window.setCachedComponentImage (recorder.release());   // the window owns it
    }

    void TearDown() override
    {
        window.removeChildComponent (editor.get());
        editor.reset();
    }

    void openAt (int width)
    {
        const auto height = width * 2 / 3;
        window.setSize (width, height);
        editor->setSize (width, height);
        frame = paintWhole (*editor);
        damage->clear();
    }

    // One frame of the window: what was damaged since the last one is cleared
    // and painted over, clipped to the damage; the rest stays as it was.
    void composeFrame()
    {
        const auto area = damage->getBounds().getIntersection (frame.getBounds());

        if (! area.isEmpty())
        {
            for (const auto& r : *damage)
                frame.clear (r.getIntersection (frame.getBounds()));

            juce::Graphics g (frame);
            g.reduceClipRegion (*damage);
            editor->paintEntireComponent (g, true);
        }

        damagedPixels += area.getWidth() * area.getHeight();
        damage->clear();
    }

    void tickAll (int times = 1)
    {
        for (int i = 0; i < times; ++i)
        {
            editor->getNeedleMeter().timerCallback();
            editor->getVUMeter().timerCallback();
            editor->timerCallback();
        }
    }

    VerdictoAudioProcessor processor;
    juce::Component window;
    std::unique_ptr<Editor> editor;
    juce::RectangleList<int>* damage = nullptr;
    juce::Image frame;
    long long damagedPixels = 0;
};
} // namespace

// A scripted session: the input swells and falls, a pad plays and lights,
// an analysis runs to its verdict while the measurements move, the verdict is
// dismissed and an analysis without signal follows. The timers run at their
// own rates on a clock of 1 ms steps with a frame every 16 ms, except the
// analysis, which is stepped at every frame to keep the run short, and the
// needle, which the frames drive.
TEST_F (RepaintRegionTest, FramesFromTheDamageAloneEqualWholeRepaintsAtEveryWidth)
{
    for (const auto width : { 375, 750, 1050, 1500 })
    {
        SCOPED_TRACE (width);
        openAt (width);
        damagedPixels = 0;

        auto& checker = editor->getTalentChecker();
        int frames = 0, badFrames = 0, firstBadFrame = -1, worst = 0;

        for (int ms = 0; ms < 14000; ++ms)
        {
            const auto t = (float) ms / 1000.0f;

            // The measurements move between the editor's ticks, which is when
            // the report reads them; the whole repaints below read them at
            // the frame, so they change only just before a tick here. A shown
            // verdict's report is not refreshed by the ticks, so they hold
            // still while it is shown.
            if (ms % 33 == 0 && checker.state != State::verdictShown)
            {
                // A level that sweeps the needle across its scale, rests, and
                // comes back; silence from 12.2 s, for an analysis without signal.
                processor.inputRms = (ms < 9000 || ms > 11000) && ms < 12200 ? 0.03f + 0.3f * std::abs (std::sin (t * 1.7f)) : 0.0f;
                processor.inputPeak = 0.5f + 0.2f * std::sin (t * 3.1f);
                processor.hostBpm = ms % 2000 < 1000 ? 120.0f : 98.5f;
                processor.padMixRms = ms >= 300 && ms < 600 ? 0.4f : 0.0f;
                processor.soundpad.voices[2].playing = ms >= 300 && ms < 700;
                processor.soundpad.voices[6].playing = ms >= 4000 && ms < 4500;   // under the report

                editor->getVUMeter().timerCallback();
                editor->timerCallback();
            }

            if (ms == 1000 || ms == 12500)
                editor->getAnalyseButton().onClick();

            if (ms == 12000)
                editor->getOverlay().onClick();

            if (ms % 16 != 0)
                continue;

            if (checker.state == State::analysing)
                checker.timerCallback();

            // The needle steps at the window's frames, as it does on screen.
            editor->getNeedleMeter().frameAt (ms / 1000.0);
            composeFrame();
            ++frames;

            if (const auto differing = differingPixels (frame, paintWhole (*editor)); differing > 0)
            {
                ++badFrames;
                worst = juce::jmax (worst, differing);

                if (firstBadFrame < 0)
                    firstBadFrame = ms;
            }
        }

        EXPECT_EQ (checker.state, State::noSignal) << "the script reached its end";
        EXPECT_EQ (badFrames, 0) << "first at " << firstBadFrame << " ms, worst " << worst << " pixels";

        // And the damage is a small part of the window: whole repaints while
        // analysing alone would be well over a third of all frames' pixels.
        EXPECT_LT ((double) damagedPixels, 0.2 * frames * width * (width * 2 / 3));
    }
}

// Ticks in which nothing moves name no pixel at all: a resting needle and bar,
// the pads' lights as they were, and an analysis whose values hold still.
TEST_F (RepaintRegionTest, TicksThatChangeNothingDamageNothing)
{
    openAt (1050);
    processor.inputRms = 0.0f;
    tickAll (300);   // the needle settles on its stop, the bar is empty
    damage->clear();

    tickAll (20);
    EXPECT_TRUE (damage->isEmpty()) << "idle in silence: " << damage->getBounds().toString();

    // A steady signal: the needle settles, then stays put.
    processor.inputRms = 0.1f;
    processor.inputPeak = 0.3f;
    tickAll (20);   // the needle leaves its stop once past -30 dB
    EXPECT_FALSE (damage->isEmpty()) << "the needle starts to move";
    EXPECT_TRUE (editor->getNeedleMeter().getBounds().contains (damage->getBounds()))
        << "only the needle's own pixels: " << damage->getBounds().toString();
    tickAll (600);
    damage->clear();
    tickAll (20);
    EXPECT_TRUE (damage->isEmpty()) << "steady signal: " << damage->getBounds().toString();

    editor->getAnalyseButton().onClick();
    ASSERT_EQ (editor->getTalentChecker().state, State::analysing);
    damage->clear();

    tickAll (20);
    EXPECT_TRUE (damage->isEmpty()) << "analysing, measurements unchanged: " << damage->getBounds().toString();

    // A new peak changes one row: only that row is named.
    for (int i = 0; i < 2 * TalentChecker::ticksPerStage; ++i)
        editor->getTalentChecker().timerCallback();

    damage->clear();
    processor.inputPeak = 0.9f;
    editor->timerCallback();
    const auto rows = damage->getBounds();
    EXPECT_FALSE (rows.isEmpty());
    EXPECT_LT (rows.getHeight(), 18 * 1.4f + 6) << rows.toString();
}
