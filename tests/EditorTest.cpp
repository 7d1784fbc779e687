// The plug-in's window without a screen: layout at the allowed sizes, the
// overlay's click rules and the four handlers, painting in every analysis
// state, the fallbacks for missing resources, and opening and closing.
// Everything is painted into images with JUCE's software renderer, clicks are
// routed the way JUCE routes them (topmost child that takes the point), and
// timers are stepped by calling their callbacks.

#include "editor/VerdictoAudioProcessorEditor.h"

#include "BinaryData.h"
#include "GestureCount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
using Editor = VerdictoAudioProcessorEditor;
using State = TalentChecker::State;

constexpr int verdictTicks = TalentChecker::ticksPerStage * TalentChecker::finalStage + TalentChecker::verdictDelayTicks;

juce::Image render (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    return image;
}

// Each visible child in z-order at its place, painted straight into the
// context: through no copy a child might keep of itself (JUCE's
// setBufferedToImage).
void paintChildren (juce::Graphics& g, Editor& editor)
{
    for (auto* child : editor.getChildren())
    {
        if (! child->isVisible())
            continue;

        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (child->getBounds());
        g.setOrigin (child->getPosition());
        child->paintEntireComponent (g, false);
    }
}

// What the window shows with everything but paintOverChildren: the editor's
// own paint, then each visible child in z-order at its place.
juce::Image renderUnderAndChildren (Editor& editor)
{
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);

    {
        const juce::Graphics::ScopedSaveState saved (g);
        editor.paint (g);
    }

    paintChildren (g, editor);

    return image;
}

testing::AssertionResult sameImages (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return testing::AssertionFailure() << "sizes differ";

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return testing::AssertionFailure() << "first difference at (" << x << ", " << y << "): "
                                                   << a.getPixelAt (x, y).toDisplayString (true) << " against "
                                                   << b.getPixelAt (x, y).toDisplayString (true);

    return testing::AssertionSuccess();
}

bool isNear (juce::Colour actual, juce::Colour expected, int tolerance)
{
    return std::abs (actual.getAlpha() - expected.getAlpha()) <= tolerance
        && std::abs (actual.getRed() - expected.getRed()) <= tolerance
        && std::abs (actual.getGreen() - expected.getGreen()) <= tolerance
        && std::abs (actual.getBlue() - expected.getBlue()) <= tolerance;
}

juce::Rectangle<int> toPixels (juce::Rectangle<float> design, float scale)
{
    return (design * scale).getSmallestIntegerContainer();
}

// Report text: gold (more red than green) or green (more green than red),
// told from the dark veil by its brightness.
struct TextPixels
{
    int gold = 0, green = 0;
    int top = -1;   // first pixel row holding text of either colour
};

TextPixels reportTextIn (const juce::Image& image, juce::Rectangle<int> area)
{
    TextPixels found;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);

            if (c.getRed() + c.getGreen() < 220)
                continue;

            if (c.getRed() > c.getGreen())
                ++found.gold;
            else
                ++found.green;

            if (found.top < 0)
                found.top = y;
        }

    return found;
}

bool isBubbleText (juce::Colour c)
{
    return c.getPerceivedBrightness() < 0.45f;
}

// Pixels of the bubble's dark brown text over the light bubble.
int bubbleTextPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (isBubbleText (image.getPixelAt (x, y)))
                ++count;

    return count;
}

// From the first to the last pixel row holding bubble text.
int bubbleTextHeight (const juce::Image& image, juce::Rectangle<int> area)
{
    int first = -1, last = -1;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (isBubbleText (image.getPixelAt (x, y)))
            {
                first = first < 0 ? y : first;
                last = y;
                break;
            }

    return first < 0 ? 0 : last - first + 1;
}

juce::MouseEvent mouseEvent (juce::Component& target, juce::Point<int> position, juce::ModifierKeys mods)
{
    const auto now = juce::Time::getCurrentTime();
    const auto p = position.toFloat();
    return { juce::Desktop::getInstance().getMainMouseSource(), p, mods,
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY, &target, &target, now, p, now, 1, false };
}

// A left click at a point of the window, delivered as JUCE does: to the
// topmost visible child that takes the point, or to the editor itself.
juce::Component* click (Editor& editor, juce::Point<int> point)
{
    auto* target = editor.getComponentAt (point);

    if (target == nullptr)
        return nullptr;

    const auto local = target->getLocalPoint (&editor, point);
    target->mouseDown (mouseEvent (*target, local, juce::ModifierKeys::leftButtonModifier));
    target->mouseUp (mouseEvent (*target, local, {}));
    return target;
}

juce::Point<int> centreOf (const juce::Component& c)
{
    return c.getBounds().getCentre();
}

// The module's own assets, less the named ones.
Editor::ResourceLookup withoutResources (std::set<std::string> missing)
{
    return [missing] (const char* name, int& size) -> const char*
    {
        if (missing.count (name) != 0)
        {
            size = 0;
            return nullptr;
        }

        return BinaryData::getNamedResource (name, size);
    };
}

juce::Image loadImage (const char* name)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource (name, size);
    return data != nullptr ? juce::ImageFileFormat::loadFrom (data, (size_t) size) : juce::Image();
}

// The largest difference of any channel of any pixel between two images of one size.
int largestDifference (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly), pb (b, juce::Image::BitmapData::readOnly);
    int largest = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = pa.getPixelColour (x, y), q = pb.getPixelColour (x, y);
            largest = std::max ({ largest, std::abs (p.getAlpha() - q.getAlpha()), std::abs (p.getRed() - q.getRed()),
                                  std::abs (p.getGreen() - q.getGreen()), std::abs (p.getBlue() - q.getBlue()) });
        }

    return largest;
}

// The window's own painting drawn straight from its images, with no copy
// kept between paints: what the window must look like, step by step.
struct DirectPainting
{
    juce::Image background = loadImage ("background_png"), wait = loadImage ("resultat_wait_png"),
                naked = loadImage ("resultat_naked_png"), logo = loadImage ("logo_png");
    juce::Typeface::Ptr typeface = []
    {
        int size = 0;
        const auto* data = BinaryData::getNamedResource ("Inter_ExtraBoldItalic_ttf", size);
        return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
    }();

    void bubble (juce::Graphics& g, const TalentChecker& checker) const
    {
        const juce::Rectangle<float> area { 392.0f, 354.8f, 180.0f, 56.5f };

        if (checker.state == State::idle && checker.resultText.isEmpty())
        {
            g.drawImage (wait, area, juce::RectanglePlacement::stretchToFit);
            return;
        }

        g.drawImage (naked, area, juce::RectanglePlacement::stretchToFit);
        const auto text = checker.state == State::analysing ? juce::String ("Analyse de votre\nmusique en cours...")
                                                             : checker.resultText;

        if (text.isEmpty())
            return;

        g.setFont (juce::FontOptions (typeface).withPointHeight (checker.state == State::noSignal ? 9.0f : 12.0f));
        g.setColour (juce::Colour (0xff5a4a3a));
        g.drawFittedText (text, { 410, 365, 144, 36 }, juce::Justification::centred, 3, 0.0f);
    }

    void under (juce::Graphics& g, Editor& editor) const
    {
        g.addTransform (juce::AffineTransform::scale ((float) editor.getWidth() / 750.0f));
        g.drawImage (background, { 0.0f, 0.0f, 750.0f, 500.0f }, juce::RectanglePlacement::stretchToFit);
        bubble (g, editor.getTalentChecker());
    }

    void over (juce::Graphics& g, Editor& editor) const
    {
        const auto& checker = editor.getTalentChecker();

        if (checker.state != State::analysing && checker.state != State::verdictShown)
            return;

        g.addTransform (juce::AffineTransform::scale ((float) editor.getWidth() / 750.0f));
        g.setColour (juce::Colour (0xED000000));
        g.fillRect (juce::Rectangle<int> (0, 0, 750, 500));
        g.drawImage (logo, { 54.16f, 21.0f, 326.5f, 98.0f }, juce::RectanglePlacement::centred);

        const auto lines = checker.getReportLines();
        g.setFont (juce::FontOptions (juce::Font::getDefaultMonospacedFontName(), 11.0f, juce::Font::plain));
        auto y = 200.0f;

        for (int i = 0; i < lines.size(); ++i)
        {
            g.setColour (juce::Colour (i == 0 ? 0xffddaa44 : 0xff88cc66));
            g.drawText (lines[i], juce::Rectangle<int> (68, (int) y, 290, 18), juce::Justification::centredLeft, false);
            y += 18.0f;
        }

        if (checker.state == State::verdictShown)
        {
            y += 4.0f;
            g.setColour (juce::Colour (0xffddaa44));
            g.drawText ("--> Resultat :", juce::Rectangle<int> (68, (int) y, 290, 18), juce::Justification::centredLeft, false);
        }

        bubble (g, checker);

        if (checker.state == State::verdictShown)
        {
            g.setFont (juce::FontOptions (typeface).withPointHeight (18.0f));
            g.setColour (juce::Colour (0xffddaa44));
            g.drawText ("OK", juce::Rectangle<float> (325.0f, 460.0f, 100.0f, 30.0f), juce::Justification::centred, true);
        }
    }
};

// The window painted into a context scaled by the host's factor, as a HiDPI
// screen or a plug-in host's scale gives it: by the editor itself, or with
// the editor's own painting replaced by the direct one.
juce::Image renderAtHostScale (Editor& editor, float hostScale, const DirectPainting* direct = nullptr)
{
    juce::Image image (juce::Image::ARGB, (int) std::ceil ((float) editor.getWidth() * hostScale),
                       (int) std::ceil ((float) editor.getHeight() * hostScale), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (hostScale));

    if (direct == nullptr)
    {
        editor.paintEntireComponent (g, true);
        return image;
    }

    g.reduceClipRegion (editor.getLocalBounds());

    {
        const juce::Graphics::ScopedSaveState saved (g);
        direct->under (g, editor);
    }

    paintChildren (g, editor);

    const juce::Graphics::ScopedSaveState saved (g);
    direct->over (g, editor);
    return image;
}

} // namespace

// JUCE's own Linux plug-in message thread dispatches through this.
namespace juce::detail
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
// Runs JUCE's message loop (timers included) on this thread for a while,
// without ending it as stopDispatchLoop would.
void runMessageLoopFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;

    while (juce::Time::getMillisecondCounterHiRes() < end)
        if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

class EditorTest : public ::testing::Test
{
protected:
    void SetUp() override { processor.prepareToPlay (48000.0, 512); }

    std::unique_ptr<Editor> open (const Editor::ResourceLookup& lookup = BinaryData::getNamedResource)
    {
        auto editor = std::make_unique<Editor> (processor, lookup);
        editor->setVisible (true);   // lets clicks find their children
        return editor;
    }

    int triggeredPads() const
    {
        int count = 0;

        for (auto& voice : processor.soundpad.voices)
            count += voice.trigger.load() ? 1 : 0;

        return count;
    }

    void clearTriggers()
    {
        for (auto& voice : processor.soundpad.voices)
            voice.trigger = false;

        processor.soundpad.bellVoice.trigger = false;
    }

    static void tick (TalentChecker& checker, int ticks)
    {
        for (int i = 0; i < ticks; ++i)
            checker.timerCallback();
    }

    // Presses analyse with a signal at the input and runs the analysis to its verdict.
    void runToVerdict (Editor& editor)
    {
        processor.inputRms = 0.1f;
        processor.inputPeak = 0.5f;
        click (editor, centreOf (editor.getAnalyseButton()));
        tick (editor.getTalentChecker(), verdictTicks);
        ASSERT_EQ (editor.getTalentChecker().state, State::verdictShown);
    }

    VerdictoAudioProcessor processor;
};
} // namespace

//==============================================================================
// Window and layout

TEST (EditorFonts, JucesDefaultFacesAreInstalled)
{
    // The report lines and the fallback texts use them; without a font
    // package (scripts/bootstrap installs fonts-dejavu-core) nothing is drawn.
    for (const auto& name : { juce::Font::getDefaultMonospacedFontName(), juce::Font::getDefaultSansSerifFontName() })
    {
        const auto typeface = juce::Font (juce::FontOptions (name, 12.0f, juce::Font::plain)).getTypefacePtr();
        ASSERT_NE (typeface, nullptr) << name;
        EXPECT_TRUE (typeface->getName().isNotEmpty()) << name;
    }
}

TEST_F (EditorTest, OpensAt1050x700WithItsChildrenInOrderAndTheOverlayHidden)
{
    auto editor = open();

    EXPECT_EQ (editor->getWidth(), 1050);
    EXPECT_EQ (editor->getHeight(), 700);
    EXPECT_TRUE (editor->isResizable());
    EXPECT_TRUE (editor->hasCustomTypeface());

    // Bottom to top: pads 0..8, analyse, knob, bar, needle, overlay, then JUCE's corner.
    std::vector<juce::Component*> expected;

    for (int i = 0; i < 9; ++i)
        expected.push_back (&editor->getPadButton (i));

    expected.insert (expected.end(), { &editor->getAnalyseButton(), &editor->getLevelKnob(), &editor->getVUMeter(),
                                       &editor->getNeedleMeter(), &editor->getOverlay() });

    ASSERT_EQ (editor->getNumChildComponents(), 15);

    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (editor->getChildComponent ((int) i), expected[i]) << "child " << i;
        EXPECT_EQ (expected[i]->isVisible(), expected[i] != &editor->getOverlay()) << "child " << i;
    }

    auto* corner = dynamic_cast<juce::ResizableCornerComponent*> (editor->getChildComponent (14));
    ASSERT_NE (corner, nullptr);
    EXPECT_TRUE (corner->isAlwaysOnTop());

    EXPECT_EQ (editor->getTalentChecker().state, State::idle);
    EXPECT_EQ (editor->getTalentChecker().getDeckPosition(), 0);
}

TEST_F (EditorTest, ConstrainerKeepsTheRatioAndTheLimits)
{
    auto editor = open();
    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1.5);

    const struct { juce::Rectangle<int> asked, allowed; } cases[] = {
        { { 0, 0, 900, 600 }, { 0, 0, 900, 600 } },
        { { 0, 0, 5000, 5000 }, { 0, 0, 1500, 1000 } },
        { { 0, 0, 100, 100 }, { 0, 0, 375, 250 } },
        { { 0, 0, 1000, 400 }, { 0, 0, 1000, 667 } },
    };

    for (const auto& c : cases)
    {
        editor->setBoundsConstrained (c.asked);
        EXPECT_EQ (editor->getBounds(), c.allowed) << c.asked.toString();
        EXPECT_EQ (editor->getOverlay().getBounds(), c.allowed) << "the overlay follows";
    }
}

TEST_F (EditorTest, LayoutScalesTheDesignSpaceRoundingHalvesAwayFromZero)
{
    using R = juce::Rectangle<int>;
    const struct
    {
        int width;
        R pad0, pad7, analyse, knob, bar, needle;
        juce::Point<float> pivot;
        float outer, inner;
    } cases[] = {
        { 750, { 63, 192, 95, 85 }, { 164, 373, 95, 85 }, { 417, 424, 132, 44 }, { 95, 461, 17, 17 },
          { 117, 466, 234, 8 }, { 413, 215, 136, 136 }, { 480.9f, 282.58f }, 63.0f, 17.0f },
        { 1050, { 88, 269, 132, 118 }, { 229, 523, 132, 118 }, { 584, 594, 185, 61 }, { 133, 646, 24, 24 },
          { 164, 652, 328, 11 }, { 578, 300, 190, 190 }, { 673.26f, 395.612f }, 88.2f, 23.8f },
        { 375, { 31, 96, 47, 42 }, { 82, 187, 47, 42 }, { 209, 212, 66, 22 }, { 47, 231, 9, 9 },
          { 59, 233, 117, 4 }, { 206, 107, 68, 68 }, { 240.45f, 141.29f }, 31.5f, 8.5f },
        { 1500, { 126, 385, 189, 169 }, { 327, 747, 189, 169 }, { 834, 848, 264, 87 }, { 190, 923, 34, 34 },
          { 235, 931, 468, 16 }, { 826, 429, 272, 272 }, { 961.8f, 565.16f }, 126.0f, 34.0f },
    };

    auto editor = open();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        editor->setSize (c.width, c.width * 2 / 3);

        EXPECT_EQ (editor->getPadButton (0).getBounds(), c.pad0);
        EXPECT_EQ (editor->getPadButton (7).getBounds(), c.pad7);
        EXPECT_EQ (editor->getAnalyseButton().getBounds(), c.analyse);
        EXPECT_EQ (editor->getLevelKnob().getBounds(), c.knob);
        EXPECT_EQ (editor->getVUMeter().getBounds(), c.bar);
        EXPECT_EQ (editor->getNeedleMeter().getBounds(), c.needle);
        EXPECT_NEAR (editor->getNeedleMeter().pivot.x, c.pivot.x, 1.0e-3);
        EXPECT_NEAR (editor->getNeedleMeter().pivot.y, c.pivot.y, 1.0e-3);
        EXPECT_NEAR (editor->getNeedleMeter().outerRadius, c.outer, 1.0e-4);
        EXPECT_NEAR (editor->getNeedleMeter().innerRadius, c.inner, 1.0e-4);

        // The overlay covers the window at the latest scale.
        EXPECT_EQ (editor->getOverlay().getBounds(), editor->getLocalBounds());
        EXPECT_EQ (editor->getOverlay().scale, (float) c.width / 750.0f);
    }
}

TEST_F (EditorTest, BottomPadRowIsNotOnAnExactGrid)
{
    auto editor = open();
    EXPECT_EQ (editor->getPadButton (6).getY(), 522);
    EXPECT_EQ (editor->getPadButton (7).getY(), 523);
    EXPECT_EQ (editor->getPadButton (8).getY(), 522);

    // A window taller than its ratio keeps the width's scale; the overlay still covers it all.
    editor->setSize (1050, 900);
    EXPECT_EQ (editor->getPadButton (7).getBounds(), juce::Rectangle<int> (229, 523, 132, 118));
    EXPECT_EQ (editor->getOverlay().getBounds(), juce::Rectangle<int> (0, 0, 1050, 900));
}

// Every child at its design rectangle, each value scaled by width / 750 and
// rounded half away from zero by itself.
TEST_F (EditorTest, EveryChildSitsAtItsDesignRectangleAtEveryWidth)
{
    struct Design
    {
        const char* name;
        float x, y, w, h;
    };

    // Each pad is 94.5 x 84.5 about its centre.
    const juce::Point<float> padCentres[] = { { 110.14f, 234.68f }, { 210.67f, 234.15f }, { 310.44f, 234.5f },
                                              { 110.18f, 325.12f }, { 210.75f, 325.15f }, { 310.44f, 324.89f },
                                              { 109.9f, 415.22f },  { 210.75f, 415.54f }, { 310.44f, 415.28f } };
    const char* padNames[] = { "pad 0", "pad 1", "pad 2", "pad 3", "pad 4", "pad 5", "pad 6", "pad 7", "pad 8" };
    const Design others[] = { { "analyse", 417.0f, 423.98f, 132.0f, 43.5f }, { "knob", 94.91f, 461.32f, 17.0f, 17.0f },
                              { "bar meter", 117.289993f, 465.546f, 234.0f, 8.0f },
                              { "needle meter", 412.9f, 214.579987f, 136.0f, 136.0f } };

    auto editor = open();
    const auto child = [&] (int index) -> juce::Component&
    {
        if (index < 9)
            return editor->getPadButton (index);

        juce::Component* rest[] = { &editor->getAnalyseButton(), &editor->getLevelKnob(), &editor->getVUMeter(), &editor->getNeedleMeter() };
        return *rest[index - 9];
    };

    for (auto width : { 375, 750, 1050, 1500 })
    {
        editor->setSize (width, width * 2 / 3);
        const auto s = (float) width / 750.0f;
        const auto px = [s] (float v) { return (int) std::round (v * s); };

        for (int i = 0; i < 13; ++i)
        {
            const auto d = i < 9 ? Design { padNames[i], padCentres[i].x - 47.25f, padCentres[i].y - 42.25f, 94.5f, 84.5f }
                                 : others[i - 9];
            EXPECT_EQ (child (i).getBounds(), juce::Rectangle<int> (px (d.x), px (d.y), px (d.w), px (d.h)))
                << d.name << " at width " << width;
        }
    }
}

// The timers' rates: the editor and the bar meter refresh at about 30 frames
// a second, the needle steps at 125 until its window's frames take over. The
// timer is a private base of each; a C-style cast reaches it.
TEST_F (EditorTest, TimersRunAtTheirRates)
{
    auto editor = open();
    const struct
    {
        const char* name;
        juce::Timer* timer;
        int intervalMs;
    } cases[] = { { "editor", (juce::Timer*) editor.get(), 33 },
                  { "bar meter", (juce::Timer*) &editor->getVUMeter(), 33 },
                  { "needle meter", (juce::Timer*) &editor->getNeedleMeter(), 8 } };

    for (const auto& c : cases)
    {
        EXPECT_TRUE (c.timer->isTimerRunning()) << c.name;
        EXPECT_EQ (c.timer->getTimerInterval(), c.intervalMs) << c.name;
    }
}

// Pad i shows the images carrying the number i + 1, stretched over its box,
// and the analyse button its own pair.
TEST_F (EditorTest, EachButtonShowsItsOwnPairOfImages)
{
    auto editor = open();

    const auto stretched = [] (const juce::Image& image, juce::Rectangle<int> size)
    {
        juce::Image out (juce::Image::ARGB, size.getWidth(), size.getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g (out);
        g.drawImage (image, out.getBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
        return out;
    };

    for (int i = 0; i < 10; ++i)
    {
        auto& button = i < 9 ? editor->getPadButton (i) : editor->getAnalyseButton();
        const auto name = [] (const char* kind, int number)
        {
            return number > 9 ? "btn_analyse_" + std::string (kind) + "_png"
                              : "btn_" + std::string (kind) + "_" + std::to_string (number) + "_png";
        };

        for (auto lit : { false, true })
        {
            SCOPED_TRACE (std::string (i < 9 ? "pad " + std::to_string (i) : "analyse") + (lit ? ", lit" : ""));
            button.setLit (lit);
            const auto kind = lit ? "pressed" : "normal";
            const auto shown = render (button);
            EXPECT_LE (largestDifference (shown, stretched (loadImage (name (kind, i + 1).c_str()), button.getLocalBounds())), 1);

            // Not another pad's picture: the numbers differ.
            const auto other = i < 9 ? (i + 1) % 9 + 1 : 1;
            EXPECT_GT (largestDifference (shown, stretched (loadImage (name (kind, other).c_str()), button.getLocalBounds())), 40);
        }

        button.setLit (false);
    }
}

TEST_F (EditorTest, RefreshLightsThePadsThatPlayAndRepaintsOnlyWhileAnalysing)
{
    auto editor = open();

    processor.soundpad.voices[4].playing = true;
    editor->timerCallback();

    for (int i = 0; i < 9; ++i)
        EXPECT_EQ (editor->getPadButton (i).isLit(), i == 4) << "pad " << i;

    EXPECT_FALSE (editor->getAnalyseButton().isLit());

    processor.soundpad.voices[4].playing = false;
    editor->timerCallback();
    EXPECT_FALSE (editor->getPadButton (4).isLit());

    // Counts the repaint requests of the whole window, as its peer would get them.
    struct Counter final : juce::CachedComponentImage
    {
        int whole = 0;
        juce::Rectangle<int> bounds;
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override { ++whole; return true; }
        bool invalidate (const juce::Rectangle<int>& area) override { whole += area.contains (bounds) ? 1 : 0; return true; }
        void releaseResources() override {}
    };

    auto counter = std::make_unique<Counter>();
    auto& repaints = *counter;
    repaints.bounds = editor->getLocalBounds();
    editor->setCachedComponentImage (counter.release());   // the editor owns it

    const auto wholeRepaintsOverFiveTicks = [&]
    {
        repaints.whole = 0;

        for (int i = 0; i < 5; ++i)
            editor->timerCallback();

        return repaints.whole;
    };

    EXPECT_EQ (wholeRepaintsOverFiveTicks(), 0) << "idle";

    processor.inputRms = 0.1f;
    click (*editor, centreOf (editor->getAnalyseButton()));
    // The live rows repaint when their values change (RepaintRegionTest), never the whole window.
    EXPECT_EQ (wholeRepaintsOverFiveTicks(), 0) << "analysing";

    tick (editor->getTalentChecker(), verdictTicks);
    EXPECT_EQ (wholeRepaintsOverFiveTicks(), 0) << "verdict shown";

    click (*editor, { 500, 660 });
    processor.inputRms = 0.0f;
    click (*editor, centreOf (editor->getAnalyseButton()));
    ASSERT_EQ (editor->getTalentChecker().state, State::noSignal);
    EXPECT_EQ (wholeRepaintsOverFiveTicks(), 0) << "no signal";
}

//==============================================================================
// Overlay and handlers

TEST (OverlayBlocker, AcceptsOnlyInsideTheTruncatedScaledArea)
{
    const struct
    {
        float scale;
        juce::Rectangle<int> accepting;
    } cases[] = {
        { 1.4f, { 455, 644, 140, 42 } },   // x 455..594, y 644..685
        { 0.5f, { 162, 230, 50, 15 } },    // x 162..211, y 230..244: 162.5 truncates to 162
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scale);
        Editor::OverlayBlocker overlay;
        overlay.setBounds (0, 0, 1500, 1000);
        overlay.clickArea = Editor::okButtonArea;
        overlay.scale = c.scale;
        int clicks = 0;
        overlay.onClick = [&] { ++clicks; };

        const auto& a = c.accepting;
        const juce::Point<int> inside[] = { a.getTopLeft(), { a.getRight() - 1, a.getBottom() - 1 },
                                            { a.getRight() - 1, a.getY() }, { a.getX(), a.getBottom() - 1 } };
        const juce::Point<int> outside[] = { { a.getX() - 1, a.getY() }, { a.getRight(), a.getY() },
                                             { a.getX(), a.getY() - 1 }, { a.getX(), a.getBottom() },
                                             { a.getRight(), a.getBottom() } };

        for (auto p : inside)
        {
            overlay.clickable = false;
            overlay.mouseDown (mouseEvent (overlay, p, juce::ModifierKeys::leftButtonModifier));
            EXPECT_EQ (clicks, 0) << "not clickable yet: " << p.toString();

            overlay.clickable = true;
            overlay.mouseDown (mouseEvent (overlay, p, juce::ModifierKeys::leftButtonModifier));
            EXPECT_EQ (clicks, 1) << p.toString();
            clicks = 0;
        }

        for (auto p : outside)
        {
            overlay.mouseDown (mouseEvent (overlay, p, juce::ModifierKeys::leftButtonModifier));
            EXPECT_EQ (clicks, 0) << p.toString();
        }

        EXPECT_TRUE (overlay.hitTest (0, 0));
        EXPECT_TRUE (overlay.hitTest (1499, 999));

    }
}

// Without a handler the overlay ignores every click, also in its area while
// clickable, and still swallows it: nothing beneath it is reached.
TEST_F (EditorTest, OverlayWithoutAHandlerSwallowsEveryClick)
{
    auto editor = open();
    runToVerdict (*editor);
    auto& overlay = editor->getOverlay();
    ASSERT_TRUE (overlay.clickable);
    overlay.onClick = nullptr;
    clearTriggers();

    for (auto point : { juce::Point<int> { 500, 660 }, centreOf (editor->getPadButton (7)), centreOf (editor->getAnalyseButton()) })
    {
        EXPECT_EQ (click (*editor, point), &overlay) << point.toString();
        EXPECT_EQ (editor->getTalentChecker().state, State::verdictShown) << point.toString();
        EXPECT_EQ (triggeredPads(), 0) << point.toString();
    }
}

TEST_F (EditorTest, PadITriggersVoiceI)
{
    auto editor = open();

    for (int i = 0; i < 9; ++i)
    {
        SCOPED_TRACE (i);
        ASSERT_TRUE (processor.soundpad.voices[(size_t) i].loaded);
        EXPECT_EQ (click (*editor, centreOf (editor->getPadButton (i))), &editor->getPadButton (i));
        EXPECT_TRUE (processor.soundpad.voices[(size_t) i].trigger.load());
        EXPECT_EQ (triggeredPads(), 1);
        clearTriggers();
    }
}

TEST_F (EditorTest, AnalyseOnSilenceSaysNoSignalAndLeavesThePadsPlayable)
{
    auto editor = open();
    processor.inputRms = 0.0f;

    click (*editor, centreOf (editor->getAnalyseButton()));
    EXPECT_EQ (editor->getTalentChecker().state, State::noSignal);
    EXPECT_FALSE (editor->getOverlay().isVisible());
    EXPECT_FALSE (processor.soundpad.bellVoice.trigger.load());

    EXPECT_EQ (click (*editor, centreOf (editor->getPadButton (3))), &editor->getPadButton (3));
    EXPECT_TRUE (processor.soundpad.voices[3].trigger.load());

    // Pressing analyse again tests the signal again.
    processor.inputRms = 0.1f;
    click (*editor, centreOf (editor->getAnalyseButton()));
    EXPECT_EQ (editor->getTalentChecker().state, State::analysing);
}

TEST_F (EditorTest, WhileAnalysingTheOverlayTakesEveryClick)
{
    auto editor = open();
    processor.inputRms = 0.1f;
    click (*editor, centreOf (editor->getAnalyseButton()));

    ASSERT_EQ (editor->getTalentChecker().state, State::analysing);
    auto& overlay = editor->getOverlay();
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_FALSE (overlay.clickable);
    EXPECT_EQ (editor->getIndexOfChildComponent (&overlay), 13) << "in front of the controls, under the corner";

    tick (editor->getTalentChecker(), 40);
    const auto level = editor->getLevelKnob().getValue();

    const juce::Point<int> points[] = { centreOf (editor->getPadButton (0)), centreOf (editor->getPadButton (8)),
                                        centreOf (editor->getAnalyseButton()), centreOf (editor->getLevelKnob()),
                                        { 500, 660 } /* "OK" */ };

    for (auto p : points)
    {
        EXPECT_EQ (click (*editor, p), &overlay) << p.toString();
        EXPECT_EQ (triggeredPads(), 0);
        EXPECT_EQ (editor->getTalentChecker().state, State::analysing);
        EXPECT_EQ (editor->getTalentChecker().getTicks(), 40) << "analyse ignored";
        EXPECT_EQ (editor->getLevelKnob().getValue(), level);
    }

    // JUCE's corner stays above the overlay and keeps resizing.
    EXPECT_EQ (editor->getComponentAt (juce::Point<int> (1045, 695)), editor->getChildComponent (14));
}

TEST_F (EditorTest, VerdictRingsTheBellOnceAndOkResetsKeepingThePhrase)
{
    auto editor = open();
    processor.inputRms = 0.1f;
    click (*editor, centreOf (editor->getAnalyseButton()));
    tick (editor->getTalentChecker(), verdictTicks - 1);
    EXPECT_FALSE (processor.soundpad.bellVoice.trigger.load());
    EXPECT_FALSE (editor->getOverlay().clickable);

    tick (editor->getTalentChecker(), 1);
    ASSERT_EQ (editor->getTalentChecker().state, State::verdictShown);
    EXPECT_TRUE (processor.soundpad.bellVoice.trigger.load());
    processor.soundpad.bellVoice.trigger = false;

    auto& overlay = editor->getOverlay();
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_TRUE (overlay.clickable);

    // More refresh ticks and clicks beside "OK" ring nothing and end nothing.
    for (int i = 0; i < 10; ++i)
        editor->timerCallback();

    click (*editor, { 595, 644 });
    click (*editor, { 455, 686 });
    click (*editor, centreOf (editor->getPadButton (2)));
    EXPECT_EQ (editor->getTalentChecker().state, State::verdictShown);
    EXPECT_FALSE (processor.soundpad.bellVoice.trigger.load());
    EXPECT_EQ (triggeredPads(), 0);

    const auto phrase = editor->getTalentChecker().resultText;
    EXPECT_EQ (click (*editor, { 594, 685 }), &overlay);
    EXPECT_EQ (editor->getTalentChecker().state, State::idle);
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_FALSE (overlay.clickable);
    EXPECT_EQ (editor->getTalentChecker().resultText, phrase);
    EXPECT_FALSE (processor.soundpad.bellVoice.trigger.load());

    // The controls take clicks again.
    EXPECT_EQ (click (*editor, centreOf (editor->getPadButton (2))), &editor->getPadButton (2));
    EXPECT_TRUE (processor.soundpad.voices[2].trigger.load());
}

TEST_F (EditorTest, ResizeDuringAVerdictMovesTheAcceptingArea)
{
    auto editor = open();
    runToVerdict (*editor);

    editor->setSize (375, 250);
    EXPECT_EQ (editor->getOverlay().getBounds(), juce::Rectangle<int> (0, 0, 375, 250));

    for (auto p : { juce::Point<int> { 212, 244 }, { 161, 230 }, { 162, 245 }, { 162, 229 } })
        click (*editor, p);

    EXPECT_EQ (editor->getTalentChecker().state, State::verdictShown);

    click (*editor, { 162, 230 });
    EXPECT_EQ (editor->getTalentChecker().state, State::idle);

    // And up to the largest size: x 650..849, y 920..979.
    runToVerdict (*editor);
    editor->setSize (1500, 1000);
    click (*editor, { 649, 920 });
    click (*editor, { 594, 685 });   // the accepting corner at the old size
    EXPECT_EQ (editor->getTalentChecker().state, State::verdictShown);
    click (*editor, { 849, 979 });
    EXPECT_EQ (editor->getTalentChecker().state, State::idle);
}

//==============================================================================
// Painting

TEST_F (EditorTest, NothingIsPaintedOverTheChildrenOutsideAnAnalysis)
{
    auto editor = open();
    EXPECT_TRUE (sameImages (render (*editor), renderUnderAndChildren (*editor))) << "idle, no result yet";

    processor.inputRms = 0.0f;
    click (*editor, centreOf (editor->getAnalyseButton()));
    ASSERT_EQ (editor->getTalentChecker().state, State::noSignal);
    EXPECT_TRUE (sameImages (render (*editor), renderUnderAndChildren (*editor))) << "no signal";

    runToVerdict (*editor);
    EXPECT_FALSE (sameImages (render (*editor), renderUnderAndChildren (*editor))) << "the report is over them";

    click (*editor, { 500, 660 });
    ASSERT_EQ (editor->getTalentChecker().state, State::idle);
    EXPECT_TRUE (sameImages (render (*editor), renderUnderAndChildren (*editor))) << "idle after a verdict";
}

TEST_F (EditorTest, VeilDarkensThePadsBeneathTheReport)
{
    auto editor = open();
    const auto pixel = centreOf (editor->getPadButton (6));   // below the report's rows
    const auto before = render (*editor).getPixelAt (pixel.x, pixel.y);

    processor.inputRms = 0.1f;
    click (*editor, centreOf (editor->getAnalyseButton()));
    const auto after = render (*editor).getPixelAt (pixel.x, pixel.y);

    // Black at alpha 237 over the pad: 18/255 of each channel is left.
    const auto expected = before.overlaidWith (juce::Colour (0xED000000));
    EXPECT_TRUE (isNear (after, expected, 2)) << after.toDisplayString (true) << " against " << expected.toDisplayString (true);
}

TEST_F (EditorTest, ReportRowsGoldThenGreenAtTheirRowTops)
{
    auto editor = open();
    processor.inputRms = 0.1f;
    click (*editor, centreOf (editor->getAnalyseButton()));
    tick (editor->getTalentChecker(), TalentChecker::ticksPerStage * 3);   // four lines
    ASSERT_EQ (editor->getTalentChecker().getReportLines().size(), 4);

    const auto s = 1.4f;
    const auto image = render (*editor);
    const auto row = [&] (float top) { return toPixels ({ 68.0f, top, 290.0f, 18.0f }, s); };

    const auto first = reportTextIn (image, row (200.0f));
    EXPECT_GT (first.gold, 40);
    EXPECT_EQ (first.green, 0);

    for (int i = 1; i < 4; ++i)
    {
        SCOPED_TRACE (i);
        const auto top = 200.0f + 18.0f * (float) i;
        const auto next = reportTextIn (image, row (top));
        EXPECT_GT (next.green, 40);
        EXPECT_EQ (next.gold, 0);

        // Each row's text sits in its row as the first does in its own.
        EXPECT_NEAR ((float) next.top - top * s, (float) first.top - 200.0f * s, 1.5f);
    }

    // Nothing yet where the later lines will come.
    const auto later = reportTextIn (image, toPixels ({ 68.0f, 273.0f, 290.0f, 90.0f }, s));
    EXPECT_EQ (later.gold + later.green, 0);
}

TEST_F (EditorTest, VerdictShowsResultatRowAt348AndOk)
{
    auto editor = open();
    runToVerdict (*editor);

    const auto s = 1.4f;
    const auto image = render (*editor);
    const auto first = reportTextIn (image, toPixels ({ 68.0f, 200.0f, 290.0f, 18.0f }, s));
    const auto eighth = reportTextIn (image, toPixels ({ 68.0f, 326.0f, 290.0f, 18.0f }, s));
    EXPECT_GT (eighth.green, 40);

    const auto resultat = reportTextIn (image, toPixels ({ 68.0f, 346.0f, 290.0f, 20.0f }, s));
    EXPECT_GT (resultat.gold, 40);
    EXPECT_EQ (resultat.green, 0);
    EXPECT_NEAR ((float) resultat.top - 348.0f * s, (float) first.top - 200.0f * s, 1.5f);

    // "OK", gold, in its box.
    EXPECT_GT (reportTextIn (image, toPixels ({ 325.0f, 460.0f, 100.0f, 30.0f }, s)).gold, 40);
}

// Fully covered glyph pixels carry the text's own colour exactly: the rows
// gold then green, "--> Resultat :" and "OK" gold, the bubble's text brown.
TEST_F (EditorTest, TextsAreDrawnInTheirOwnColours)
{
    auto editor = open();
    runToVerdict (*editor);

    const auto s = 1.4f;
    const auto image = render (*editor);
    const auto count = [&image] (juce::Rectangle<int> area, juce::uint32 argb)
    {
        int n = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += image.getPixelAt (x, y).getARGB() == argb ? 1 : 0;

        return n;
    };

    constexpr juce::uint32 gold = 0xffddaa44, green = 0xff88cc66, brown = 0xff5a4a3a;
    const struct
    {
        const char* what;
        juce::Rectangle<float> area;
        juce::uint32 colour, notColour;
        int atLeast;
    } cases[] = {
        { "first row", { 68.0f, 200.0f, 290.0f, 18.0f }, gold, green, 20 },
        { "second row", { 68.0f, 218.0f, 290.0f, 18.0f }, green, gold, 20 },
        { "eighth row", { 68.0f, 326.0f, 290.0f, 18.0f }, green, gold, 20 },
        { "--> Resultat :", { 68.0f, 348.0f, 290.0f, 18.0f }, gold, green, 20 },
        { "OK", { 325.0f, 460.0f, 100.0f, 30.0f }, gold, green, 20 },
        { "bubble text", { 410.0f, 365.0f, 144.0f, 36.0f }, brown, gold, 10 },
    };

    for (const auto& c : cases)
    {
        const auto area = toPixels (c.area, s);
        EXPECT_GE (count (area, c.colour), c.atLeast) << c.what;
        EXPECT_EQ (count (area, c.notColour), 0) << c.what;
    }
}

// "OK" is centred in its area; at 18 its letters stand taller than the
// bubble's text at 12.
TEST_F (EditorTest, OkIsCentredInItsAreaAndTallerThanTheBubbleText)
{
    auto editor = open();
    runToVerdict (*editor);
    editor->getTalentChecker().resultText = "OK";   // the same letters in the bubble, at 12

    const auto s = 1.4f;
    const auto image = render (*editor);

    const auto inkBounds = [&image] (juce::Rectangle<int> area, auto isInk)
    {
        juce::Rectangle<int> ink;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (isInk (image.getPixelAt (x, y)))
                    ink = ink.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : ink.getUnion ({ x, y, 1, 1 });

        return ink;
    };

    const auto okArea = toPixels ({ 325.0f, 460.0f, 100.0f, 30.0f }, s);
    const auto ok = inkBounds (okArea, [] (juce::Colour c) { return c.getRed() + c.getGreen() > 220; });
    const auto bubble = inkBounds (toPixels ({ 410.0f, 365.0f, 144.0f, 36.0f }, s).expanded (0, 4), isBubbleText);
    ASSERT_FALSE (ok.isEmpty());
    ASSERT_FALSE (bubble.isEmpty());

    // Italic letters lean to the right of their advance: a pixel or two.
    EXPECT_NEAR (ok.toFloat().getCentreX(), okArea.toFloat().getCentreX(), 3.0f) << ok.toString();
    EXPECT_NEAR (ok.toFloat().getCentreY(), okArea.toFloat().getCentreY(), 2.0f) << ok.toString();
    EXPECT_NEAR ((float) ok.getHeight() / (float) bubble.getHeight(), 18.0f / 12.0f, 0.1f)
        << ok.getHeight() << " against " << bubble.getHeight();
}

TEST_F (EditorTest, BubbleShowsItsTextInsideItsBoxInEveryState)
{
    auto editor = open();
    const auto textBox = toPixels ({ 410.0f, 365.0f, 144.0f, 36.0f }, 1.4f);
    const auto bubble = toPixels ({ 392.0f, 354.8f, 180.0f, 56.5f }, 1.4f);

    // Idle before any result: the waiting bubble alone, and nothing where it is missing.
    const auto waiting = render (*editor);
    const auto withoutWaiting = render (*open (withoutResources ({ "resultat_wait_png" })));
    EXPECT_FALSE (sameImages (waiting.getClippedImage (bubble), withoutWaiting.getClippedImage (bubble)));
    EXPECT_TRUE (sameImages (waiting.getClippedImage (bubble.withY (0)), withoutWaiting.getClippedImage (bubble.withY (0))))
        << "the rest is the same";

    processor.inputRms = 0.0f;
    click (*editor, centreOf (editor->getAnalyseButton()));
    const auto noSignal = render (*editor);
    EXPECT_GT (bubbleTextPixels (noSignal, textBox), 30);

    // The no-signal message is drawn at 9, a dismissed text at 12.
    {
        auto& checker = editor->getTalentChecker();
        checker.state = State::idle;
        const auto atTwelve = bubbleTextHeight (render (*editor), textBox.expanded (0, 5));
        checker.state = State::noSignal;
        const auto atNine = bubbleTextHeight (noSignal, textBox.expanded (0, 5));
        EXPECT_GT (atNine, 10);
        EXPECT_NEAR ((float) atNine / (float) atTwelve, 9.0f / 12.0f, 0.08f) << atNine << " against " << atTwelve;
    }

    processor.inputRms = 0.1f;
    click (*editor, centreOf (editor->getAnalyseButton()));
    EXPECT_GT (bubbleTextPixels (render (*editor), textBox), 30) << "the bubble again, over the veil";

    runToVerdict (*editor);
    EXPECT_GT (bubbleTextPixels (render (*editor), textBox), 30) << "verdict";

    click (*editor, { 500, 660 });
    const auto dismissed = render (*editor);
    EXPECT_GT (bubbleTextPixels (dismissed, textBox), 30) << "the last verdict stays";

    // Between two texts only the text box changes: the rest of the bubble is
    // its image. Three lines of a long phrase fill the box, and their accents
    // and descenders may stand a few pixels beyond it.
    const auto textArea = textBox.expanded (2, 5);

    for (int y = bubble.getY(); y < bubble.getBottom(); ++y)
        for (int x = bubble.getX(); x < bubble.getRight(); ++x)
        {
            if (! textArea.contains (x, y))
            {
                ASSERT_EQ (noSignal.getPixelAt (x, y), dismissed.getPixelAt (x, y)) << "(" << x << ", " << y << ")";
            }
        }
}

TEST_F (EditorTest, BackgroundMatchesAStretchedDrawAtEverySize)
{
    // Everything but the background missing, so only the meters and JUCE's
    // corner draw over it.
    std::set<std::string> missing { "btn_analyse_normal_png", "btn_analyse_pressed_png", "knob_png",
                                    "resultat_naked_png", "resultat_wait_png", "logo_png" };

    for (int i = 1; i <= 9; ++i)
    {
        missing.insert ("btn_normal_" + std::to_string (i) + "_png");
        missing.insert ("btn_pressed_" + std::to_string (i) + "_png");
    }

    int size = 0;
    const auto* data = BinaryData::getNamedResource ("background_png", size);
    const auto background = juce::ImageFileFormat::loadFrom (data, (size_t) size);
    ASSERT_TRUE (background.isValid());

    auto editor = open (withoutResources (missing));

    for (auto [w, h] : { std::pair { 1050, 700 }, { 1000, 667 }, { 375, 250 }, { 1500, 1000 }, { 751, 501 }, { 1050, 900 } })
    {
        SCOPED_TRACE (juce::String (w) + " x " + juce::String (h));
        editor->setSize (w, h);
        const auto shown = render (*editor);

        juce::Image direct (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
        {
            juce::Graphics g (direct);
            g.addTransform (juce::AffineTransform::scale ((float) w / 750.0f));
            g.drawImage (background, { 0.0f, 0.0f, 750.0f, 500.0f }, juce::RectanglePlacement::stretchToFit);
        }

        const juce::Rectangle<int> drawnOver[] = { editor->getVUMeter().getBounds(), editor->getNeedleMeter().getBounds(),
                                                   editor->getChildComponent (14)->getBounds() };
        int largest = 0;

        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                if (std::any_of (std::begin (drawnOver), std::end (drawnOver), [&] (auto& r) { return r.contains (x, y); }))
                    continue;

                const auto a = shown.getPixelAt (x, y);
                const auto b = direct.getPixelAt (x, y);
                largest = std::max ({ largest, std::abs (a.getAlpha() - b.getAlpha()), std::abs (a.getRed() - b.getRed()),
                                      std::abs (a.getGreen() - b.getGreen()), std::abs (a.getBlue() - b.getBlue()) });
            }

        EXPECT_EQ (largest, 0) << "largest channel difference: the copy is pixel for pixel the stretched draw";
    }
}

// A button's picture follows its state (lit, held, under the veil) as if it
// were drawn afresh into the window's context, also where a host scale puts
// its edges between device pixels.
TEST_F (EditorTest, ButtonsLookAsIfDrawnAfreshInEveryState)
{
    const DirectPainting direct;
    auto editor = open();

    const auto compare = [&] (const char* what)
    {
        for (auto hostScale : { 1.0f, 1.37f })
        {
            SCOPED_TRACE (juce::String (what) + " at " + juce::String (editor->getWidth()) + " x "
                          + juce::String (editor->getHeight()) + ", host scale " + juce::String (hostScale));
            const auto shown = renderAtHostScale (*editor, hostScale);
            const auto expected = renderAtHostScale (*editor, hostScale, &direct);
            ASSERT_EQ (shown.getBounds(), expected.getBounds());
            EXPECT_LE (largestDifference (shown, expected), 2);
        }
    };

    for (auto [w, h] : { std::pair { 1050, 700 }, { 375, 250 }, { 1500, 1000 }, { 1000, 667 } })
    {
        editor->setSize (w, h);
        compare ("idle");

        // Lit and pressed after a first draw: the pictures follow.
        editor->getPadButton (4).setLit (true);
        compare ("a pad lit");
        auto& pad = editor->getPadButton (0);
        pad.mouseDown (mouseEvent (pad, { 5, 5 }, juce::ModifierKeys::leftButtonModifier));
        compare ("a pad held");
        pad.mouseUp (mouseEvent (pad, { 5, 5 }, {}));
        editor->getPadButton (4).setLit (false);
        compare ("released and unlit");
    }

    // Under the veil of a running analysis.
    processor.inputRms = 0.1f;
    processor.inputPeak = 0.5f;
    click (*editor, centreOf (editor->getAnalyseButton()));
    tick (editor->getTalentChecker(), TalentChecker::ticksPerStage * 2);
    ASSERT_EQ (editor->getTalentChecker().state, State::analysing);
    compare ("analysing");
}

// The logo and the bubble's images come from copies made once per window
// size; each must land where, and look as, a direct draw into the window
// (within one level where a translucent pixel is blended twice). The logo is
// drawn while the veil's colour is set, so at the veil's opacity.
TEST_F (EditorTest, LogoAndBubbleImagesMatchADirectDrawAtEverySize)
{
    const juce::Rectangle<float> bubbleArea { 392.0f, 354.8f, 180.0f, 56.5f }, logoArea { 54.16f, 21.0f, 326.5f, 98.0f };

    struct Case
    {
        const char* image;
        juce::Rectangle<float> area;
        juce::RectanglePlacement placement;
        State state;
        juce::uint32 colour;   // the colour set when the image is drawn: its alpha is the image's opacity
    };

    // The naked bubble with no text: a no-signal state whose message is empty.
    const Case cases[] = { { "resultat_wait_png", bubbleArea, juce::RectanglePlacement::stretchToFit, State::idle, 0xff000000 },
                           { "resultat_naked_png", bubbleArea, juce::RectanglePlacement::stretchToFit, State::noSignal, 0xff000000 },
                           { "logo_png", logoArea, juce::RectanglePlacement::centred, State::analysing, 0xED000000 } };

    for (const auto& c : cases)
    {
        const auto image = loadImage (c.image);
        ASSERT_TRUE (image.isValid()) << c.image;

        auto with = open();
        auto without = open (withoutResources ({ c.image }));

        for (auto* e : { with.get(), without.get() })
        {
            e->getTalentChecker().state = c.state;
            e->getTalentChecker().resultText = {};
        }

        for (auto [w, h] : { std::pair { 1050, 700 }, { 1000, 667 }, { 375, 250 }, { 1500, 1000 }, { 751, 501 } })
        {
            SCOPED_TRACE (juce::String (c.image) + " at " + juce::String (w) + " x " + juce::String (h));
            with->setSize (w, h);
            without->setSize (w, h);

            const auto shown = render (*with);
            auto direct = render (*without);
            {
                juce::Graphics g (direct);
                g.addTransform (juce::AffineTransform::scale ((float) w / 750.0f));
                g.setColour (juce::Colour (c.colour));
                g.drawImage (image, c.area, c.placement);
            }

            ASSERT_EQ (shown.getBounds(), direct.getBounds());
            EXPECT_LE (largestDifference (shown, direct), 1);
        }
    }
}

// A host that scales its plug-in windows (a HiDPI screen, CLAP's set_scale,
// VST3's content scale) hands the editor a context in device pixels: every
// copy must be made at that resolution, not blown up from the window's.
TEST_F (EditorTest, PaintsAsADirectDrawUnderEveryHostScale)
{
    const DirectPainting direct;
    auto editor = open();

    const auto compare = [&] (const char* what)
    {
        for (auto [w, h] : { std::pair { 1050, 700 }, { 750, 500 } })
        {
            editor->setSize (w, h);

            for (auto hostScale : { 1.0f, 1.37f, 2.0f, 1.0f })
            {
                SCOPED_TRACE (juce::String (what) + " at " + juce::String (w) + " x " + juce::String (h) + ", host scale "
                              + juce::String (hostScale));
                const auto shown = renderAtHostScale (*editor, hostScale);
                const auto expected = renderAtHostScale (*editor, hostScale, &direct);
                ASSERT_EQ (shown.getBounds(), expected.getBounds());
                EXPECT_LE (largestDifference (shown, expected), 2);
            }
        }
    };

    compare ("idle");
    runToVerdict (*editor);
    compare ("verdict");
}

//==============================================================================
// Missing resources

TEST_F (EditorTest, MissingBackgroundIsFilledWithItsColour)
{
    auto editor = open (withoutResources ({ "background_png" }));
    const auto image = render (*editor);

    for (auto p : { juce::Point<int> { 2, 2 }, { 1040, 10 }, { 20, 690 }, { 800, 400 } })
        EXPECT_EQ (image.getPixelAt (p.x, p.y), juce::Colour (0xff8b6914)) << p.toString();

    // The bubble is still drawn over it.
    const auto bubbleCentre = toPixels ({ 392.0f, 354.8f, 180.0f, 56.5f }, 1.4f).getCentre();
    EXPECT_NE (image.getPixelAt (bubbleCentre.x, bubbleCentre.y), juce::Colour (0xff8b6914));
}

TEST_F (EditorTest, MissingImagesLeaveBlankButtonsThatStillClick)
{
    std::set<std::string> missing { "btn_analyse_normal_png", "btn_analyse_pressed_png", "knob_png",
                                    "resultat_naked_png", "resultat_wait_png", "logo_png", "background_png" };

    for (int i = 1; i <= 9; ++i)
    {
        missing.insert ("btn_normal_" + std::to_string (i) + "_png");
        missing.insert ("btn_pressed_" + std::to_string (i) + "_png");
    }

    auto editor = open (withoutResources (missing));
    const auto image = render (*editor);
    const auto fill = juce::Colour (0xff8b6914);

    // Nothing but the fill where the pads, the analyse button, the knob and
    // the waiting bubble would be.
    for (const juce::Component* c : { (juce::Component*) &editor->getPadButton (0), (juce::Component*) &editor->getPadButton (8),
                                      (juce::Component*) &editor->getAnalyseButton(), (juce::Component*) &editor->getLevelKnob() })
        EXPECT_EQ (image.getPixelAt (centreOf (*c).x, centreOf (*c).y), fill);

    const auto bubbleCentre = toPixels ({ 392.0f, 354.8f, 180.0f, 56.5f }, 1.4f).getCentre();
    EXPECT_EQ (image.getPixelAt (bubbleCentre.x, bubbleCentre.y), fill);

    click (*editor, centreOf (editor->getPadButton (5)));
    EXPECT_TRUE (processor.soundpad.voices[5].trigger.load());

    // The analysis still runs, and its report still draws without the logo.
    runToVerdict (*editor);
    EXPECT_GT (reportTextIn (render (*editor), toPixels ({ 68.0f, 200.0f, 290.0f, 18.0f }, 1.4f)).gold, 40);
}

TEST_F (EditorTest, WithoutItsTypefaceTheTextFallsBackToJucesDefaults)
{
    auto editor = open (withoutResources ({ "Inter_ExtraBoldItalic_ttf" }));
    EXPECT_FALSE (editor->hasCustomTypeface());

    const auto textBox = toPixels ({ 410.0f, 365.0f, 144.0f, 36.0f }, 1.4f);

    processor.inputRms = 0.0f;
    click (*editor, centreOf (editor->getAnalyseButton()));
    EXPECT_GT (bubbleTextPixels (render (*editor), textBox), 30) << "no-signal message";

    runToVerdict (*editor);
    const auto image = render (*editor);
    EXPECT_GT (bubbleTextPixels (image, textBox), 30) << "verdict";
    EXPECT_GT (reportTextIn (image, toPixels ({ 68.0f, 200.0f, 290.0f, 18.0f }, 1.4f)).gold, 40) << "report row";
    EXPECT_GT (reportTextIn (image, toPixels ({ 325.0f, 460.0f, 100.0f, 30.0f }, 1.4f)).gold, 40) << "OK";
}

TEST_F (EditorTest, DamagedOrTinyResourcesGiveNullImages)
{
    static const char tiny[] = { '\x89', 'P', 'N', 'G' };
    static const char garbage[] = "not an image, not a font, just bytes";

    const Editor::ResourceLookup lookup = [] (const char* name, int& size) -> const char*
    {
        if (std::strcmp (name, "background_png") == 0)
        {
            size = (int) sizeof (tiny);
            return tiny;
        }

        if (std::strcmp (name, "knob_png") == 0)
        {
            size = (int) sizeof (garbage);
            return garbage;
        }

        return BinaryData::getNamedResource (name, size);
    };

    auto editor = open (lookup);
    const auto image = render (*editor);
    const auto knob = centreOf (editor->getLevelKnob());
    EXPECT_EQ (image.getPixelAt (2, 2), juce::Colour (0xff8b6914));
    EXPECT_EQ (image.getPixelAt (knob.x, knob.y), juce::Colour (0xff8b6914));
}

//==============================================================================
// Opening and closing

TEST_F (EditorTest, KnobShowsTheLevelAtOnceAndTurnsIt)
{
    auto* level = processor.parameters.getParameter ("level");
    level->setValueNotifyingHost (0.25f);

    auto editor = open();
    auto& knob = editor->getLevelKnob();
    EXPECT_NEAR (knob.valueToProportionOfLength (knob.getValue()), 0.25, 1.0e-6);

    knob.setValue (knob.proportionOfLengthToValue (0.75), juce::sendNotificationSync);
    EXPECT_NEAR (level->getValue(), 0.75f, 1.0e-6f);
}

// Hosts close the window while the knob is held: the host still hears the
// end of every gesture it heard begin, once, and nothing for a knob left
// alone. Each case has a processor of its own, destroyed at its end, where a
// debug build checks that no gesture is left open.
TEST (EditorGestures, ClosingTheWindowEndsTheKnobsGestureOnce)
{
    const struct
    {
        const char* name;
        bool press, turn, letGo;
        int gestures;
    } cases[] = {
        { "left alone", false, false, false, 0 },
        { "held still", true, false, false, 1 },
        { "held and turned", true, true, false, 1 },
        { "turned and let go", true, true, true, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VerdictoAudioProcessor processor;
        auto* level = processor.parameters.getParameter ("level");
        GestureCount count (processor, *level);

        auto editor = std::make_unique<Editor> (processor);
        editor->setVisible (true);
        auto& knob = editor->getLevelKnob();
        const auto centre = knob.getLocalBounds().getCentre();
        const auto below = centre.translated (0, 40);

        if (c.press)
            knob.mouseDown (mouseEvent (knob, centre, juce::ModifierKeys::leftButtonModifier));

        if (c.turn)
        {
            knob.mouseDrag (mouseEvent (knob, below, juce::ModifierKeys::leftButtonModifier));
            EXPECT_LT (level->getValue(), 0.5f) << "the drag down turned the knob down";
        }

        if (c.letGo)
            knob.mouseUp (mouseEvent (knob, below, {}));

        EXPECT_EQ (count.begins, c.gestures);
        editor.reset();
        EXPECT_EQ (count.begins, c.gestures);
        EXPECT_EQ (count.ends, c.gestures);
    }
}

TEST_F (EditorTest, ClosingDuringAnAnalysisLeavesNothingBehind)
{
    auto* level = processor.parameters.getParameter ("level");

    {
        // Opened and closed the way the plug-in wrappers do.
        std::unique_ptr<juce::AudioProcessorEditor> window (processor.createEditorIfNeeded());
        auto* editor = dynamic_cast<Editor*> (window.get());
        ASSERT_NE (editor, nullptr);
        editor->setVisible (true);

        processor.inputRms = 0.1f;
        click (*editor, centreOf (editor->getAnalyseButton()));
        auto& checker = editor->getTalentChecker();
        ASSERT_TRUE (checker.isTimerRunning());

        // The loop does deliver the checker's ticks...
        runMessageLoopFor (300);
        ASSERT_GT (checker.getTicks(), 0) << "the message loop delivered no timer tick";

        // ...and the next one would bring the verdict and the bell.
        while (checker.getTicks() < verdictTicks - 1)
            checker.timerCallback();

        ASSERT_EQ (checker.state, State::analysing);
        editor->timerCallback();
        editor->getVUMeter().timerCallback();
        editor->getNeedleMeter().timerCallback();

        processor.soundpad.voices[2].playing = true;   // a pad still sounding as the window closes
        processor.soundpad.voices[6].trigger = true;   // and one pressed just before
        processor.editorBeingDeleted (window.get());
    }

    // Several of the checker's ticks: no verdict, no bell, and no timer of the
    // closed window calls into it (a sanitizer build would catch that).
    runMessageLoopFor (500);
    EXPECT_FALSE (processor.soundpad.bellVoice.trigger.load());

    EXPECT_TRUE (processor.soundpad.voices[2].playing.load());
    EXPECT_TRUE (processor.soundpad.voices[6].trigger.load());

    // The knob's binding went with the window: moving the parameter reaches no one.
    level->setValueNotifyingHost (0.9f);
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    EXPECT_FALSE (processor.soundpad.bellVoice.trigger.load());
    EXPECT_NEAR (level->getValue(), 0.9f, 1.0e-6f);

    // A new window starts idle, with its overlay hidden and no result.
    auto editor = open();
    EXPECT_EQ (editor->getTalentChecker().state, State::idle);
    EXPECT_TRUE (editor->getTalentChecker().resultText.isEmpty());
    EXPECT_FALSE (editor->getTalentChecker().isTimerRunning());
    EXPECT_FALSE (editor->getOverlay().isVisible());
    EXPECT_TRUE (sameImages (render (*editor), renderUnderAndChildren (*editor)));
}
