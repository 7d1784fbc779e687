/*
 * Fires its callback on the press; the mouse's held state and the owner's lit flag each repaint on
 * change, and either one picks the pressed image.
 */
#include "editor/SoundpadButton.h"

#include <utility>

SoundpadButton::SoundpadButton (juce::Image normal, juce::Image pressed)
    : normalImage (std::move (normal)),
      pressedImage (std::move (pressed))
{
}

SoundpadButton::~SoundpadButton() = default;

void SoundpadButton::setLit (bool shouldBeLit)
{
    if (shouldBeLit == lit)
        return;

    lit = shouldBeLit;
    repaint();
}

void SoundpadButton::mouseDown (const juce::MouseEvent&)
{
    // Any button, any modifier: a pad is an instrument, not a menu.
    isDown = true;
    repaint();

    // An empty std::function would throw if called, so a pad with no callback only shows its
    // press.
    if (onClick)
        onClick();
}

void SoundpadButton::mouseUp (const juce::MouseEvent&)
{
    isDown = false;
    repaint();
}

void SoundpadButton::paint (juce::Graphics& g)
{
    const auto& image = (isDown || lit) ? pressedImage : normalImage;

    // An image that failed to load leaves the pad unpainted.
    if (! image.isValid())
        return;

    g.drawImage (image,
                 juce::Rectangle<float> (0.0f, 0.0f, (float) getWidth(), (float) getHeight()),
                 juce::RectanglePlacement::stretchToFit);
}
