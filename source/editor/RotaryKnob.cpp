#include "editor/RotaryKnob.h"

#include <utility>

RotaryKnob::RotaryKnob (juce::Image image)
    : knobImage (std::move (image))
{
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    // pi -/+ 2.61799f in single precision. Vertical drags steer the value, so
    // these only matter to a look-and-feel, which this knob never asks to draw.
    setRotaryParameters (0.5236027f, 5.7595825f, true);
}

RotaryKnob::~RotaryKnob() = default;

void RotaryKnob::endDrag()
{
    if (getThumbBeingDragged() < 0)
        return;

    // The slider's own release clears its drag state along with telling the
    // listeners; a release at the centre, where the drag began or not, is as
    // good as any for a knob whose window is going.
    const auto centre = getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    juce::Slider::mouseUp ({ juce::Desktop::getInstance().getMainMouseSource(), centre, juce::ModifierKeys(),
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, this, this, now, centre, now, 1, true });
}

float RotaryKnob::angleForProportion (double proportion) noexcept
{
    return (float) proportion * 5.23598f - 2.61799f;
}

void RotaryKnob::paint (juce::Graphics& g)
{
    if (! knobImage.isValid())
        return;

    const auto angle = angleForProportion (valueToProportionOfLength (getValue()));
    const auto iw = (float) knobImage.getWidth();
    const auto ih = (float) knobImage.getHeight();
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    // Rotate about the image's own centre, then stretch to the box and centre
    // it there; the editor gives the knob a square box, so nothing distorts.
    const auto transform = juce::AffineTransform::translation (-iw * 0.5f, -ih * 0.5f)
                               .rotated (angle)
                               .scaled (w / iw, h / ih)
                               .translated (w * 0.5f, h * 0.5f);

    g.drawImageTransformed (knobImage, transform, false);
}
