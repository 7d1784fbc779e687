// The editor's widgets on their own: the pad button's mouse and light rules,
// the image knob's rotation and attachment, and the two meters' ballistics and
// drawing. Everything is painted into images with JUCE's software renderer and
// the meters are stepped by calling their timer callbacks.

#include "editor/NeedleVUMeter.h"
#include "editor/RotaryKnob.h"
#include "editor/SoundpadButton.h"
#include "editor/VUMeter.h"
#include "processor/VerdictoAudioProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{
const auto transparent = juce::Colour (0x00000000);

juce::Image render (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true,
                       juce::SoftwareImageType());
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    return image;
}

juce::Image solidImage (int w, int h, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, w, h, false, juce::SoftwareImageType());
    image.clear (image.getBounds(), colour);
    return image;
}

bool isNear (juce::Colour actual, juce::Colour expected, int tolerance)
{
    return std::abs (actual.getAlpha() - expected.getAlpha()) <= tolerance
        && std::abs (actual.getRed() - expected.getRed()) <= tolerance
        && std::abs (actual.getGreen() - expected.getGreen()) <= tolerance
        && std::abs (actual.getBlue() - expected.getBlue()) <= tolerance;
}

// Every pixel of the image has this colour, give or take the resampling's
// rounding along the edges.
testing::AssertionResult isFilledWith (const juce::Image& image, juce::Colour colour)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (! isNear (image.getPixelAt (x, y), colour, 4))
                return testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is "
                                                   << image.getPixelAt (x, y).toDisplayString (true)
                                                   << ", expected " << colour.toDisplayString (true);

    return testing::AssertionSuccess();
}

// Counts the repaint requests that reach a component, as the window's peer
// would receive them, and remembers the areas.
struct RepaintCounter final : juce::CachedComponentImage
{
    int count = 0;
    std::vector<juce::Rectangle<int>> areas;

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { ++count; return true; }
    bool invalidate (const juce::Rectangle<int>& area) override { ++count; areas.push_back (area); return true; }
    void releaseResources() override {}
};

RepaintCounter& countRepaints (juce::Component& component)
{
    auto counter = std::make_unique<RepaintCounter>();
    auto& result = *counter;
    component.setCachedComponentImage (counter.release());   // the component owns it
    result.count = 0;                                          // forget the repaint that attaching made
    result.areas.clear();
    return result;
}

juce::MouseEvent mouseEvent (juce::Component& target, juce::Point<float> position,
                             juce::ModifierKeys mods, int clicks = 1, bool dragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position, mods,
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY, &target, &target, now, position, now, clicks, dragged };
}

//==============================================================================
// Pad button

const auto normalColour = juce::Colour (0xff20a040);
const auto pressedColour = juce::Colour (0xff3050e0);

// Images of other sizes and aspect ratios than the button's: each must still
// fill the whole button.
std::unique_ptr<SoundpadButton> makeButton (juce::Image normal = solidImage (7, 3, normalColour),
                                            juce::Image pressed = solidImage (4, 9, pressedColour))
{
    auto button = std::make_unique<SoundpadButton> (std::move (normal), std::move (pressed));
    button->setBounds (0, 0, 30, 20);
    button->setVisible (true);
    return button;
}

struct PressCase
{
    const char* name;
    juce::ModifierKeys mods;
    int clicks;   // 2 is the second press of a double click
    bool lit;
};

TEST (SoundpadButton, FiresOnEveryPressAndNeverOnRelease)
{
    using MK = juce::ModifierKeys;
    const PressCase cases[] = {
        { "left", MK (MK::leftButtonModifier), 1, false },
        { "right", MK (MK::rightButtonModifier), 1, false },
        { "middle", MK (MK::middleButtonModifier), 1, false },
        { "left + shift", MK (MK::leftButtonModifier | MK::shiftModifier), 1, false },
        { "left + ctrl", MK (MK::leftButtonModifier | MK::ctrlModifier), 1, false },
        { "left + alt", MK (MK::leftButtonModifier | MK::altModifier), 1, false },
        { "right + ctrl + shift", MK (MK::rightButtonModifier | MK::ctrlModifier | MK::shiftModifier), 1, false },
        { "middle + alt", MK (MK::middleButtonModifier | MK::altModifier), 1, false },
        { "left, second click of a double click", MK (MK::leftButtonModifier), 2, false },
        { "left on a lit button", MK (MK::leftButtonModifier), 1, true },
        { "right on a lit button", MK (MK::rightButtonModifier | MK::altModifier), 1, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto button = makeButton();
        button->setLit (c.lit);
        int clicks = 0;
        button->onClick = [&] { ++clicks; };
        auto& repaints = countRepaints (*button);

        for (int press = 1; press <= 3; ++press)
        {
            button->mouseDown (mouseEvent (*button, { 10.0f, 10.0f }, c.mods, c.clicks));
            EXPECT_EQ (clicks, press) << "on the press itself";
            EXPECT_TRUE (isFilledWith (render (*button), pressedColour));

            button->mouseUp (mouseEvent (*button, { 10.0f, 10.0f }, c.mods.withoutMouseButtons(), c.clicks));
            EXPECT_EQ (clicks, press) << "the release fires nothing";
            EXPECT_TRUE (isFilledWith (render (*button), c.lit ? pressedColour : normalColour));
            EXPECT_EQ (repaints.count, 2 * press);
        }
    }
}

TEST (SoundpadButton, ReleaseOutsideTheButtonStillLetsItGo)
{
    // JUCE delivers the mouse-up to the component that took the mouse-down,
    // wherever the mouse is by then.
    auto button = makeButton();
    int clicks = 0;
    button->onClick = [&] { ++clicks; };

    button->mouseDown (mouseEvent (*button, { 5.0f, 5.0f }, juce::ModifierKeys::leftButtonModifier));
    button->mouseUp (mouseEvent (*button, { 250.0f, -40.0f }, {}));

    EXPECT_EQ (clicks, 1);
    EXPECT_TRUE (isFilledWith (render (*button), normalColour));
}

TEST (SoundpadButton, LightRepaintsOnlyOnAChangeAndNeverClicks)
{
    juce::Component parent;
    parent.setBounds (0, 0, 200, 100);
    parent.setVisible (true);

    auto button = makeButton();
    parent.addAndMakeVisible (*button);
    button->setBounds (40, 30, 30, 20);
    int clicks = 0;
    button->onClick = [&] { ++clicks; };

    auto& repaints = countRepaints (*button);
    auto& parentRepaints = countRepaints (parent);

    EXPECT_TRUE (isFilledWith (render (*button), normalColour));

    button->setLit (true);
    EXPECT_EQ (repaints.count, 1);
    EXPECT_TRUE (isFilledWith (render (*button), pressedColour));

    button->setLit (true);
    EXPECT_EQ (repaints.count, 1) << "the same value again must not repaint";

    button->setLit (false);
    button->setLit (false);
    EXPECT_EQ (repaints.count, 2);
    EXPECT_TRUE (isFilledWith (render (*button), normalColour));
    EXPECT_EQ (clicks, 0);

    // Only the button's own bounds go to the window.
    ASSERT_EQ (parentRepaints.areas.size(), 2u);
    for (const auto& area : parentRepaints.areas)
        EXPECT_EQ (area, button->getBounds());
}

TEST (SoundpadButton, UnlightingWhileHeldKeepsThePressedImageUntilRelease)
{
    auto button = makeButton();
    button->setLit (true);
    button->mouseDown (mouseEvent (*button, { 5.0f, 5.0f }, juce::ModifierKeys::leftButtonModifier));
    button->setLit (false);
    EXPECT_TRUE (isFilledWith (render (*button), pressedColour));

    button->mouseUp (mouseEvent (*button, { 5.0f, 5.0f }, {}));
    EXPECT_TRUE (isFilledWith (render (*button), normalColour));
}

TEST (SoundpadButton, NullImageDrawsNothingAndStillFires)
{
    struct Case { const char* name; juce::Image normal, pressed; };
    const Case cases[] = {
        { "both null", {}, {} },
        { "null pressed image", solidImage (7, 3, normalColour), {} },
        { "null normal image", {}, solidImage (4, 9, pressedColour) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto button = makeButton (c.normal, c.pressed);
        int clicks = 0;
        button->onClick = [&] { ++clicks; };

        EXPECT_TRUE (isFilledWith (render (*button), c.normal.isValid() ? normalColour : transparent));

        button->mouseDown (mouseEvent (*button, { 5.0f, 5.0f }, juce::ModifierKeys::leftButtonModifier));
        EXPECT_EQ (clicks, 1);
        EXPECT_TRUE (isFilledWith (render (*button), c.pressed.isValid() ? pressedColour : transparent));

        button->mouseUp (mouseEvent (*button, { 5.0f, 5.0f }, {}));
        EXPECT_EQ (clicks, 1);
    }
}

TEST (SoundpadButton, PressWithoutHandlerOnlyChangesTheImage)
{
    auto button = makeButton();
    button->mouseDown (mouseEvent (*button, { 5.0f, 5.0f }, juce::ModifierKeys::leftButtonModifier));
    EXPECT_TRUE (isFilledWith (render (*button), pressedColour));
    button->mouseUp (mouseEvent (*button, { 5.0f, 5.0f }, {}));
    EXPECT_TRUE (isFilledWith (render (*button), normalColour));
}

//==============================================================================
// Knob

const auto topMark = juce::Colour (0xffff0000);
const auto rightMark = juce::Colour (0xff00ff00);

// A 40 x 40 picture, empty but for a red mark above its centre and a green
// one to its right: no rotation or mirroring maps it onto itself.
juce::Image markedKnobImage()
{
    juce::Image image (juce::Image::ARGB, 40, 40, true, juce::SoftwareImageType());
    image.clear ({ 16, 1, 8, 8 }, topMark);     // centred on (20, 5)
    image.clear ({ 31, 16, 8, 8 }, rightMark);  // centred on (35, 20)
    return image;
}

// Where a point at offset (dx, dy) from the image's centre lands in an 80 x 80
// knob (scale 2) after turning clockwise on screen by angle.
juce::Point<int> landing (float dx, float dy, float angle)
{
    const auto x = 2.0f * (dx * std::cos (angle) - dy * std::sin (angle));
    const auto y = 2.0f * (dx * std::sin (angle) + dy * std::cos (angle));
    return { juce::roundToInt (40.0f + x), juce::roundToInt (40.0f + y) };
}

TEST (RotaryKnob, TurnsItsImageAboutTheCentreWithTheValue)
{
    struct Case { double proportion; float angle; };
    const Case cases[] = {
        { 0.0, -2.61799f }, { 0.25, -1.308995f }, { 0.5, 0.0f }, { 0.75, 1.308995f }, { 1.0, 2.61799f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.proportion);
        RotaryKnob knob (markedKnobImage());
        knob.setBounds (0, 0, 80, 80);
        knob.setRange (0.0, 1.0);
        knob.setValue (c.proportion);

        const auto image = render (knob);
        const auto top = landing (0.0f, -15.0f, c.angle);
        const auto right = landing (15.0f, 0.0f, c.angle);
        EXPECT_EQ (image.getPixelAt (top.x, top.y), topMark) << "top mark expected at " << top.toString();
        EXPECT_EQ (image.getPixelAt (right.x, right.y), rightMark) << "right mark expected at " << right.toString();

        // Turning the other way would put the marks here.
        const auto wrongTop = landing (0.0f, -15.0f, -c.angle);
        const auto wrongRight = landing (15.0f, 0.0f, -c.angle);

        if (c.angle != 0.0f)
        {
            EXPECT_EQ (image.getPixelAt (wrongTop.x, wrongTop.y).getAlpha(), 0);
            EXPECT_EQ (image.getPixelAt (wrongRight.x, wrongRight.y).getAlpha(), 0);
        }

        // Nothing but the picture: no track, thumb or text box; the image's
        // empty centre stays empty.
        EXPECT_EQ (image.getPixelAt (40, 40).getAlpha(), 0);
    }
}

TEST (RotaryKnob, UprightImageIsStretchedToTheWholeBox)
{
    RotaryKnob knob (solidImage (10, 10, topMark));
    knob.setBounds (0, 0, 34, 34);
    knob.setRange (0.0, 1.0);
    knob.setValue (0.5);

    // The inside is solid; only the outermost ring may be blended.
    const auto image = render (knob);
    EXPECT_EQ (image.getPixelAt (1, 1), topMark);
    EXPECT_EQ (image.getPixelAt (32, 32), topMark);
    EXPECT_EQ (image.getPixelAt (1, 32), topMark);
    EXPECT_EQ (image.getPixelAt (17, 17), topMark);
}

TEST (RotaryKnob, IsARotaryDragSliderWithoutTextBox)
{
    RotaryKnob knob (markedKnobImage());
    EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
    EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_EQ (knob.getNumChildComponents(), 0);

    const auto rotary = knob.getRotaryParameters();
    EXPECT_EQ (rotary.startAngleRadians, 0.5236027f);
    EXPECT_EQ (rotary.endAngleRadians, 5.7595825f);
    EXPECT_TRUE (rotary.stopAtEnd);
}

TEST (RotaryKnob, NullImageDrawsNothingButFollowsItsParameter)
{
    VerdictoAudioProcessor processor;
    auto& level = *processor.parameters.getParameter ("level");
    const auto& raw = *processor.parameters.getRawParameterValue ("level");

    juce::Component parent;
    parent.setBounds (0, 0, 100, 100);
    auto knob = std::make_unique<RotaryKnob> (juce::Image());
    parent.addAndMakeVisible (*knob);
    knob->setBounds (10, 10, 34, 34);
    juce::AudioProcessorValueTreeState::SliderAttachment attachment (processor.parameters, "level", *knob);

    EXPECT_TRUE (isFilledWith (render (*knob), transparent));
    EXPECT_DOUBLE_EQ (knob->getValue(), 0.0);

    // The host moves the parameter: the knob follows.
    for (const auto normalised : { 0.0f, 0.25f, 0.75f, 1.0f, 0.5f })
    {
        level.setValueNotifyingHost (normalised);
        EXPECT_FLOAT_EQ ((float) knob->getValue(), raw.load());
        EXPECT_NEAR (knob->valueToProportionOfLength (knob->getValue()), normalised, 1e-6);
    }

    EXPECT_TRUE (isFilledWith (render (*knob), transparent));

    // A drag upwards raises the parameter, one downwards lowers it.
    const auto mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    knob->mouseDown (mouseEvent (*knob, { 17.0f, 17.0f }, mods));
    knob->mouseDrag (mouseEvent (*knob, { 17.0f, -33.0f }, mods, 1, true));
    knob->mouseUp (mouseEvent (*knob, { 17.0f, -33.0f }, {}, 1, true));
    EXPECT_GT (level.getValue(), 0.55f);
    EXPECT_FLOAT_EQ ((float) knob->getValue(), raw.load());

    knob->mouseDown (mouseEvent (*knob, { 17.0f, 17.0f }, mods));
    knob->mouseDrag (mouseEvent (*knob, { 17.0f, 167.0f }, mods, 1, true));
    knob->mouseUp (mouseEvent (*knob, { 17.0f, 167.0f }, {}, 1, true));
    EXPECT_LT (level.getValue(), 0.2f);
    EXPECT_FLOAT_EQ ((float) knob->getValue(), raw.load());
}

//==============================================================================
// Bar meter

const auto barBackground = juce::Colour (0xff3d2b1a);

TEST (VUMeter, BallisticsRiseAtOnceAndDecayByAFixedFactor)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    const auto largest = std::numeric_limits<float>::max();

    struct Case
    {
        const char* name;
        std::vector<float> inputs;      // one per tick
        std::vector<float> displayed;   // after each tick
    };

    const Case cases[] = {
        { "constant after silence alternates", { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f },
          { 0.5f, 0.5f * 0.95f, 0.5f, 0.5f * 0.95f, 0.5f } },
        { "a level just below the display still decays past it", { 1.0f, 0.97f, 0.97f, 0.97f },
          { 1.0f, 0.95f, 0.97f, 0.97f * 0.95f } },
        { "instant rise from any level", { 0.1f, 0.8f, 0.3f, 1.5f },
          { 0.1f, 0.8f, 0.8f * 0.95f, 1.5f } },
        { "NaN never counts as larger", { 1.0f, nan, nan, 0.5f },
          { 1.0f, 0.95f, 0.95f * 0.95f, 0.95f * 0.95f * 0.95f } },
        { "NaN after silence shows nothing", { nan, nan }, { 0.0f, 0.0f } },
        { "negative levels decay", { 1.0f, -1.0f, -0.25f, 0.0f },
          { 1.0f, 0.95f, 0.95f * 0.95f, 0.95f * 0.95f * 0.95f } },
        { "an infinite level reads as the loudest finite one, and decays", { inf, inf, 0.0f },
          { largest, largest * 0.95f, largest * 0.95f * 0.95f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::atomic<float> level { 0.0f };
        VUMeter meter (&level);
        EXPECT_EQ (meter.getDisplayLevel(), 0.0f);

        for (size_t i = 0; i < c.inputs.size(); ++i)
        {
            level = c.inputs[i];
            meter.timerCallback();
            EXPECT_FLOAT_EQ (meter.getDisplayLevel(), c.displayed[i]) << "tick " << i + 1;
        }
    }
}

TEST (VUMeter, BarFromFullScaleIsGoneAfter135TicksOfSilence)
{
    std::atomic<float> level { 1.0f };
    VUMeter meter (&level);
    meter.setBounds (0, 0, 328, 11);
    meter.timerCallback();
    level = 0.0f;

    std::atomic<float> silence { 0.0f };
    VUMeter empty (&silence);
    empty.setBounds (meter.getBounds());
    const auto backgroundOnly = render (empty);

    int ticks = 0;

    while (meter.getDisplayLevel() > 0.001f && ticks < 1000)
    {
        EXPECT_GT (VUMeter::barFraction (meter.getDisplayLevel()), 0.0f);
        meter.timerCallback();
        ++ticks;

        if (ticks == 134)
        {
            const auto lastBar = render (meter);
            EXPECT_NE (lastBar.getPixelAt (2, 5), backgroundOnly.getPixelAt (2, 5));
        }
    }

    EXPECT_EQ (ticks, 135);
    EXPECT_EQ (VUMeter::barFraction (meter.getDisplayLevel()), 0.0f);

    const auto gone = render (meter);
    for (int y = 0; y < gone.getHeight(); ++y)
        for (int x = 0; x < gone.getWidth(); ++x)
            ASSERT_EQ (gone.getPixelAt (x, y), backgroundOnly.getPixelAt (x, y)) << x << ", " << y;
}

// How far the bar reaches along the middle row: the first column from the
// left that shows the plain background.
int barEnd (const juce::Image& image)
{
    const auto y = image.getHeight() / 2;

    for (int x = 2; x < image.getWidth(); ++x)
        if (image.getPixelAt (x, y) == barBackground)
            return x;

    return image.getWidth();
}

TEST (VUMeter, BarWidthFollowsTheDecibelScale)
{
    struct Case { const char* name; float level; int firstBackgroundColumn; };
    const Case cases[] = {
        { "0 dB covers 60/66 of the 132-pixel inner width", 1.0f, 2 + 120 },
        { "-30 dB covers 30/66 of it", 0.0316228f, 2 + 60 },
        { "+6 dB covers all of it", 2.0f, 2 + 132 },
        { "far above +6 dB is limited to all of it", 50.0f, 2 + 132 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::atomic<float> level { c.level };
        VUMeter meter (&level);
        meter.setBounds (0, 0, 136, 20);
        meter.timerCallback();

        const auto image = render (meter);
        // The last bar column is blended with the background by the edge's
        // anti-aliasing, so it is neither: allow it either way.
        EXPECT_NEAR (barEnd (image), c.firstBackgroundColumn, 1);

        // The border ring of two pixels stays background, even at full width.
        EXPECT_EQ (image.getPixelAt (1, 10), barBackground);
        EXPECT_EQ (image.getPixelAt (134, 10), barBackground);
    }
}

TEST (VUMeter, GradientSpansTheInnerWidthWhateverTheLevel)
{
    std::atomic<float> level { 2.0f };
    VUMeter full (&level);
    full.setBounds (0, 0, 136, 20);
    full.timerCallback();
    const auto fullImage = render (full);

    level = 1.0f;
    VUMeter zeroDb (&level);
    zeroDb.setBounds (0, 0, 136, 20);
    zeroDb.timerCallback();
    const auto zeroDbImage = render (zeroDb);

    EXPECT_TRUE (isNear (fullImage.getPixelAt (2, 10), juce::Colour (0xffd4a017), 6));
    EXPECT_TRUE (isNear (fullImage.getPixelAt (94, 10), juce::Colour (0xffe8a020), 6));
    EXPECT_TRUE (isNear (fullImage.getPixelAt (133, 10), juce::Colour (0xffcc3300), 6));

    // A point of the bar has the same colour at any level that reaches it.
    for (int x = 2; x < 120; ++x)
        EXPECT_EQ (zeroDbImage.getPixelAt (x, 10), fullImage.getPixelAt (x, 10)) << x;
}

TEST (VUMeter, EightPixelHighMeterHasItsCornersAndAFourPixelBar)
{
    std::atomic<float> level { 2.0f };
    VUMeter meter (&level);
    meter.setBounds (0, 0, 100, 8);
    meter.timerCallback();
    const auto image = render (meter);

    // The same meter drawn by hand with a background corner of 2.4 and a bar
    // corner of 1.4.
    auto expected = [] (float barCorner)
    {
        juce::Image reference (juce::Image::ARGB, 100, 8, true, juce::SoftwareImageType());
        juce::Graphics g (reference);
        g.setColour (barBackground);
        g.fillRoundedRectangle (0.0f, 0.0f, 100.0f, 8.0f, 2.4f);
        juce::ColourGradient gradient (juce::Colour (0xffd4a017), 2.0f, 0.0f,
                                       juce::Colour (0xffcc3300), 98.0f, 0.0f, false);
        gradient.addColour (0.7, juce::Colour (0xffe8a020));
        g.setGradientFill (gradient);
        g.fillRoundedRectangle (2.0f, 2.0f, 96.0f, 4.0f, barCorner);
        return reference;
    };

    const auto reference = expected (1.4f);
    const auto innerCorner = expected (0.3f * 4.0f);   // the corner taken from the inner height instead
    bool differsFromInnerCorner = false;

    for (int y = 0; y < 8; ++y)
    {
        for (int x = 0; x < 100; ++x)
        {
            ASSERT_EQ (image.getPixelAt (x, y), reference.getPixelAt (x, y)) << x << ", " << y;
            differsFromInnerCorner |= image.getPixelAt (x, y) != innerCorner.getPixelAt (x, y);
        }
    }

    EXPECT_TRUE (differsFromInnerCorner);

    // The background's corner pixel is mostly see-through; the bar is rows 2 to 5.
    EXPECT_LT (image.getPixelAt (0, 0).getAlpha(), 128);
    EXPECT_EQ (image.getPixelAt (50, 1), barBackground);
    EXPECT_EQ (image.getPixelAt (50, 6), barBackground);

    for (int y = 2; y <= 5; ++y)
        EXPECT_NE (image.getPixelAt (50, y), barBackground) << y;
}

//==============================================================================
// Needle meter

float gainFor (float db) { return std::pow (10.0f, db / 20.0f); }

TEST (NeedleVUMeter, SmoothsInDecibelsAndLeavesTheLeftStopAfterSevenTicks)
{
    std::atomic<float> level { 0.0f };
    NeedleVUMeter meter (&level);
    EXPECT_EQ (meter.getDisplayDb(), -60.0f);

    for (int tick = 0; tick < 20; ++tick)
        meter.timerCallback();

    EXPECT_EQ (meter.getDisplayDb(), -60.0f) << "silence holds the needle at -60 dB";

    level = gainFor (-10.0f);

    for (int tick = 1; tick <= 12; ++tick)
    {
        meter.timerCallback();
        const auto expected = -10.0f - 50.0f * std::pow (0.88f, (float) tick);
        EXPECT_NEAR (meter.getDisplayDb(), expected, 1e-3f) << "tick " << tick;

        if (tick <= 7)
            EXPECT_EQ (NeedleVUMeter::angleForDb (meter.getDisplayDb()), -0.7854f) << "tick " << tick;
        else
            EXPECT_GT (NeedleVUMeter::angleForDb (meter.getDisplayDb()), -0.7854f) << "tick " << tick;
    }

    for (int tick = 0; tick < 200; ++tick)
        meter.timerCallback();

    EXPECT_NEAR (meter.getDisplayDb(), -10.0f, 1e-3f);
}

// On screen the window's frames drive the needle: each takes one step per
// 8 ms period passed, carrying the rest over, so the needle moves as it would
// on its timer, which the first frame stops.
TEST (NeedleVUMeter, FramesTakeAStepPerEightMillisecondsInPlaceOfTheTimer)
{
    std::atomic<float> level { gainFor (-10.0f) };
    NeedleVUMeter framed (&level), ticked (&level);
    auto& timer = (juce::Timer&) framed;   // a private base
    ASSERT_TRUE (timer.isTimerRunning());

    const auto tick = [&] (int times)
    {
        for (int i = 0; i < times; ++i)
            ticked.timerCallback();
    };

    framed.frameAt (100.0);
    EXPECT_FALSE (timer.isTimerRunning()) << "the frames took over";
    EXPECT_EQ (framed.getDisplayDb(), -60.0f) << "the timer took the steps before the first frame";

    const struct
    {
        double at;
        int steps;
    } frames[] = {
        { 100.0165, 2 },   // a 60 Hz frame: two periods, half a millisecond over
        { 100.0170, 0 },   // 1 ms later, 1.5 ms short of the next period
        { 100.0245, 1 },   // 6 ms later: the half millisecond carried made a period
        { 100.0100, 0 },   // a time that went back
        { std::numeric_limits<double>::quiet_NaN(), 0 },
        { 100.0570, 4 },
        { 5000.0, 125 },   // a window that was not drawn: a second settles the needle
        { 5000.0085, 1 },  // and the count goes on from there
    };

    for (const auto& f : frames)
    {
        framed.frameAt (f.at);
        tick (f.steps);
        EXPECT_EQ (framed.getDisplayDb(), ticked.getDisplayDb()) << "frame at " << f.at;
    }

    EXPECT_NEAR (framed.getDisplayDb(), -10.0f, 1e-3f);
}

// Distance from q to the segment a-b.
float distanceToSegment (juce::Point<float> q, juce::Point<float> a, juce::Point<float> b)
{
    const auto ab = b - a;
    const auto t = juce::jlimit (0.0f, 1.0f, (q - a).getDotProduct (ab) / ab.getDotProduct (ab));
    return q.getDistanceFrom (a + ab * t);
}

// The painted needle lies along the expected segment: every point of it has a
// dark pixel next to it, and nothing is drawn anywhere else.
void expectNeedleAlong (const juce::Image& image, juce::Point<float> pivot, float angle,
                        float innerRadius, float outerRadius)
{
    const juce::Point<float> direction (std::sin (angle), -std::cos (angle));
    const auto inner = pivot + direction * innerRadius;
    const auto outer = pivot + direction * outerRadius;

    for (auto r = innerRadius + 1.0f; r <= outerRadius - 1.0f; r += 1.0f)
    {
        const auto q = (pivot + direction * r).roundToInt();
        int darkest = 0;

        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                darkest = juce::jmax (darkest, (int) image.getPixelAt (q.x + dx, q.y + dy).getAlpha());

        ASSERT_GE (darkest, 120) << "no needle near " << q.toString() << " (radius " << r << ")";
    }

    for (int y = 0; y < image.getHeight(); ++y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto pixel = image.getPixelAt (x, y);

            if (pixel.getAlpha() == 0)
                continue;

            const juce::Point<float> centre ((float) x + 0.5f, (float) y + 0.5f);
            ASSERT_LT (distanceToSegment (centre, inner, outer), 2.5f) << "stray pixel at " << x << ", " << y;
            ASSERT_LE (pixel.getBrightness(), 0.15f) << "needle not dark at " << x << ", " << y;
        }
    }
}

struct NeedleCase
{
    const char* name;
    float inputDb;   // NaN: no tick at all
    float angle;
};

TEST (NeedleVUMeter, PaintsTheNeedleAtItsAngleAboutThePivotInTheParent)
{
    const auto noTick = std::numeric_limits<float>::quiet_NaN();
    const NeedleCase cases[] = {
        { "first paint, before any tick", noTick, -0.7854f },
        { "steady -15 dB stands vertical", -15.0f, 0.0f },
        { "-30 dB rests at the left stop", -30.0f, -0.7854f },
        { "-45 dB rests at the left stop", -45.0f, -0.7854f },
        { "-7.5 dB", -7.5f, 0.3927f },
        { "0 dB reaches the right stop", 0.0f, 0.7854f },
        { "+5 dB stays at the right stop", 5.0f, 0.7854f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::atomic<float> level { std::isnan (c.inputDb) ? 0.0f : gainFor (c.inputDb) };

        juce::Component parent;
        parent.setBounds (0, 0, 400, 400);
        NeedleVUMeter meter (&level);
        parent.addAndMakeVisible (meter);
        meter.setBounds (57, 31, 190, 190);
        meter.pivot = { 57.0f + 95.26f, 31.0f + 95.612f };
        meter.outerRadius = 88.2f;
        meter.innerRadius = 23.8f;

        if (! std::isnan (c.inputDb))
            for (int tick = 0; tick < 400; ++tick)
                meter.timerCallback();

        expectNeedleAlong (render (meter), { 95.26f, 95.612f }, c.angle, 23.8f, 88.2f);
    }
}

TEST (NeedleVUMeter, VerticalNeedleHasItsFaintShadowBelowRight)
{
    std::atomic<float> level { gainFor (-15.0f) };
    NeedleVUMeter meter (&level);
    meter.setBounds (0, 0, 60, 60);
    meter.pivot = { 30.3f, 50.0f };

    for (int tick = 0; tick < 400; ++tick)
        meter.timerCallback();

    // The same needle drawn by hand: a shadow line half a pixel down and to
    // the right, then the needle over it.
    auto drawn = [] (bool withShadow)
    {
        juce::Image reference (juce::Image::ARGB, 60, 60, true, juce::SoftwareImageType());
        juce::Graphics g (reference);

        if (withShadow)
        {
            g.setColour (juce::Colour (0x25000000));
            g.drawLine (30.8f, 33.5f, 30.8f, -12.5f, 1.4f);
        }

        g.setColour (juce::Colour (0xff1a1a1a));
        g.drawLine (30.3f, 33.0f, 30.3f, -13.0f, 0.9f);
        return reference;
    };

    const auto image = render (meter);
    const auto reference = drawn (true);
    const auto needleOnly = drawn (false);
    bool shadowShows = false;

    for (int y = 0; y < 60; ++y)
    {
        for (int x = 0; x < 60; ++x)
        {
            ASSERT_TRUE (isNear (image.getPixelAt (x, y), reference.getPixelAt (x, y), 1)) << x << ", " << y;
            shadowShows |= image.getPixelAt (x, y) != needleOnly.getPixelAt (x, y);
        }
    }

    EXPECT_TRUE (shadowShows);
}

TEST (NeedleVUMeter, RadiiBeforeTheFirstLayout)
{
    std::atomic<float> level { gainFor (-15.0f) };
    NeedleVUMeter meter (&level);
    EXPECT_EQ (meter.pivot, juce::Point<float>());
    EXPECT_EQ (meter.outerRadius, 63.0f);
    EXPECT_EQ (meter.innerRadius, 17.0f);

    // With its pivot placed inside, the default radii draw a needle 17 to 63
    // pixels from it.
    meter.setBounds (0, 0, 100, 100);
    meter.pivot = { 50.0f, 80.0f };

    for (int tick = 0; tick < 400; ++tick)
        meter.timerCallback();

    expectNeedleAlong (render (meter), { 50.0f, 80.0f }, 0.0f, 17.0f, 63.0f);
}

TEST (NeedleVUMeter, RecoversFromAnInfiniteLevel)
{
    // A block of overflowing samples has an infinite RMS; the needle must pin
    // right and come back down once the input is sane again.
    std::atomic<float> level { std::numeric_limits<float>::infinity() };
    NeedleVUMeter meter (&level);
    meter.setBounds (0, 0, 100, 100);
    meter.pivot = { 50.0f, 80.0f };

    for (int tick = 0; tick < 10; ++tick)
        meter.timerCallback();

    EXPECT_TRUE (std::isfinite (meter.getDisplayDb()));
    expectNeedleAlong (render (meter), { 50.0f, 80.0f }, 0.7854f, 17.0f, 63.0f);

    level = gainFor (-15.0f);

    for (int tick = 0; tick < 400; ++tick)
        meter.timerCallback();

    EXPECT_NEAR (meter.getDisplayDb(), -15.0f, 1e-3f);

    level = std::numeric_limits<float>::quiet_NaN();

    for (int tick = 0; tick < 400; ++tick)
        meter.timerCallback();

    EXPECT_NEAR (meter.getDisplayDb(), -60.0f, 1e-3f) << "not a number reads as silence";
}

//==============================================================================
// Both meters

TEST (Meters, TicksRepaintOnlyWhatMovesAndOnlyInsideTheMeter)
{
    std::atomic<float> level { 0.0f };
    juce::Component parent;
    parent.setBounds (0, 0, 600, 400);
    parent.setVisible (true);

    VUMeter bar (&level);
    NeedleVUMeter needle (&level);
    parent.addAndMakeVisible (bar);
    parent.addAndMakeVisible (needle);
    bar.setBounds (20, 300, 328, 11);
    needle.setBounds (380, 100, 190, 190);
    needle.pivot = { 475.0f, 195.0f };
    needle.outerRadius = 88.2f;
    needle.innerRadius = 23.8f;

    auto& barRepaints = countRepaints (bar);
    auto& needleRepaints = countRepaints (needle);
    auto& parentRepaints = countRepaints (parent);

    // In silence the bar is empty and the needle rests on its stop.
    for (int tick = 1; tick <= 5; ++tick)
    {
        bar.timerCallback();
        needle.timerCallback();
    }

    EXPECT_EQ (barRepaints.count, 0);
    EXPECT_EQ (needleRepaints.count, 0);

    // A signal: every tick moves both, the bar repaints whole, the needle
    // only a box about its old and new places, never beyond the meter. The
    // needle leaves its stop only once the smoothed level passes -30 dB.
    level = 0.5f;

    for (int tick = 0; tick < 12; ++tick)
        needle.timerCallback();

    needleRepaints.count = 0;
    parentRepaints.areas.clear();

    for (int tick = 1; tick <= 5; ++tick)
    {
        bar.timerCallback();
        needle.timerCallback();
        EXPECT_EQ (barRepaints.count, tick);
        EXPECT_EQ (needleRepaints.count, tick);
    }

    ASSERT_EQ (parentRepaints.areas.size(), 10u);

    for (size_t i = 0; i < parentRepaints.areas.size(); i += 2)
    {
        const auto& needleArea = parentRepaints.areas[i + 1];
        EXPECT_EQ (parentRepaints.areas[i], bar.getBounds());
        EXPECT_TRUE (needle.getBounds().contains (needleArea)) << needleArea.toString();
        EXPECT_LT (needleArea.getWidth() * needleArea.getHeight(), needle.getWidth() * needle.getHeight() / 2)
            << needleArea.toString();
    }
}

TEST (Meters, ClicksPassThroughTheNeedleButNotTheBar)
{
    std::atomic<float> level { 0.5f };
    juce::Component editor;
    editor.setBounds (0, 0, 600, 400);
    editor.setVisible (true);

    juce::Component beneath;   // e.g. a button drawn under the dial
    editor.addAndMakeVisible (beneath);
    beneath.setBounds (400, 120, 100, 100);

    NeedleVUMeter needle (&level);
    VUMeter bar (&level);
    editor.addAndMakeVisible (needle);
    editor.addAndMakeVisible (bar);
    needle.setBounds (380, 100, 190, 190);
    needle.pivot = { 475.0f, 195.0f };
    bar.setBounds (20, 300, 328, 11);

    for (int tick = 0; tick < 50; ++tick)
        needle.timerCallback();

    // Right on the needle's line, too.
    EXPECT_EQ (editor.getComponentAt (475, 160), &beneath);
    EXPECT_EQ (editor.getComponentAt (390, 110), &editor);
    EXPECT_EQ (editor.getComponentAt (100, 305), &bar);
}
} // namespace
