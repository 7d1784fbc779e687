#include "editor/VerdictoAudioProcessorEditor.h"

#include "editor/EditorScale.h"
#include "editor/MappedImageType.h"

#include <cmath>

namespace
{
// Design units to pixels: each value scaled by itself and rounded half away
// from zero (std::round), so 94.5 at scale 1 gives 95, not 94.
int toPixels (float designValue, float scale)
{
    return (int) std::round (designValue * scale);
}

struct PadCentre
{
    float x, y;
};

// Close to a regular grid, but not on it; used exactly as measured.
constexpr PadCentre padCentres[SoundpadEngine::numPads] = {
    { 110.14f, 234.68f }, { 210.67f, 234.15f }, { 310.44f, 234.5f },
    { 110.18f, 325.12f }, { 210.75f, 325.15f }, { 310.44f, 324.89f },
    { 109.9f, 415.22f },  { 210.75f, 415.54f }, { 310.44f, 415.28f },
};

constexpr float padWidth = 94.5f;
constexpr float padHeight = 84.5f;

const juce::Rectangle<float> resultBubbleArea { 392.0f, 354.8f, 180.0f, 56.5f };
const juce::Rectangle<float> logoBox { 54.16f, 21.0f, 326.5f, 98.0f };

// A typeface of its own when there is one, else the default sans-serif made
// bold italic. The two measure size differently: point height for the custom
// typeface, JUCE's font height for the fallback.
juce::Font labelFont (const juce::Typeface::Ptr& customTypeface, float size)
{
    if (customTypeface != nullptr)
        return juce::Font (juce::FontOptions (customTypeface).withPointHeight (size));

    return juce::Font (juce::FontOptions (size).withStyle ("Bold Italic"));
}
} // namespace

VerdictoAudioProcessorEditor::VerdictoAudioProcessorEditor (VerdictoAudioProcessor& p)
    : VerdictoAudioProcessorEditor (p, EditorImages::embedded())
{
}

VerdictoAudioProcessorEditor::VerdictoAudioProcessorEditor (VerdictoAudioProcessor& p,
                                                            const ResourceLookup& findResource)
    : VerdictoAudioProcessorEditor (p, std::make_shared<const EditorImages> (findResource))
{
}

VerdictoAudioProcessorEditor::VerdictoAudioProcessorEditor (VerdictoAudioProcessor& p,
                                                            std::shared_ptr<const EditorImages> decoded)
    : juce::AudioProcessorEditor (p),
      audioProcessor (p),
      images (std::move (decoded))
{
    boundsConstrainer.setFixedAspectRatio (1.5);
    boundsConstrainer.setSizeLimits (375, 250, 1500, 1000);
    setConstrainer (&boundsConstrainer);
    setResizable (true, true);

    // Handles to the shared pixels: no copy is made.
    backgroundImage = images->background;
    resultNakedImage = images->resultNaked;
    resultWaitImage = images->resultWait;
    logoImage = images->logo;
    customTypeface = images->typeface;

    for (int i = 0; i < SoundpadEngine::numPads; ++i)
    {
        auto& button = padButtons[(size_t) i];
        button = std::make_unique<SoundpadButton> (images->padNormal[(size_t) i], images->padPressed[(size_t) i]);
        button->onClick = [this, i] { padClicked (i); };
        // Not buffered to an image: a button repaints only when it is lit,
        // pressed or uncovered. JUCE's copies of the ten buttons kept the
        // heap from shrinking after the windows closed, and at some host
        // scales JUCE blits such a copy at a fractional device position,
        // which blurs the pad's edges.
        addAndMakeVisible (*button);
    }

    analyseButton = std::make_unique<SoundpadButton> (images->analyseNormal, images->analysePressed);
    analyseButton->onClick = [this] { analyseClicked(); };
    addAndMakeVisible (*analyseButton);

    levelKnob = std::make_unique<RotaryKnob> (images->knob);
    levelAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
        audioProcessor.parameters, "level", *levelKnob);
    addAndMakeVisible (*levelKnob);

    vuMeter = std::make_unique<VUMeter> (&audioProcessor.padMixRms);
    addAndMakeVisible (*vuMeter);

    needleMeter = std::make_unique<NeedleVUMeter> (&audioProcessor.inputRms);
    addAndMakeVisible (*needleMeter);

    overlay = std::make_unique<OverlayBlocker>();
    overlay->clickArea = okButtonArea;
    overlay->onClick = [this] { overlayClicked(); };
    addChildComponent (*overlay);   // hidden until an analysis starts

    talentChecker.onStateChange = [this] { analysisStateChanged(); };

    startTimer (33);

    // 1.4 times the design space; lays the children out before returning.
    setSize (1050, 700);
}

VerdictoAudioProcessorEditor::~VerdictoAudioProcessorEditor()
{
    stopTimer();

    // Hosts close the window while the knob is held. The knob's binding to
    // "level" goes before the knob, so the drag is ended here, while the
    // binding still hands its end to the host: every gesture begun is ended.
    levelKnob->endDrag();
}

void VerdictoAudioProcessorEditor::setScaleFactor (float newScale)
{
    // A host that asks for more than the editor can draw gets the nearest it
    // can; one that names no scale at all changes nothing.
    if (const auto usable = EditorScale::nearestUsable ((double) newScale))
        juce::AudioProcessorEditor::setScaleFactor ((float) *usable);
}

//==============================================================================
void VerdictoAudioProcessorEditor::resized()
{
    const auto s = designScale();

    const auto padW = toPixels (padWidth, s);
    const auto padH = toPixels (padHeight, s);

    for (int i = 0; i < SoundpadEngine::numPads; ++i)
    {
        const auto& centre = padCentres[i];
        padButtons[(size_t) i]->setBounds (toPixels (centre.x - padWidth * 0.5f, s),
                                           toPixels (centre.y - padHeight * 0.5f, s),
                                           padW, padH);
    }

    analyseButton->setBounds (toPixels (417.0f, s), toPixels (423.98f, s), toPixels (132.0f, s), toPixels (43.5f, s));
    levelKnob->setBounds (toPixels (94.91f, s), toPixels (461.32f, s), toPixels (17.0f, s), toPixels (17.0f, s));
    vuMeter->setBounds (toPixels (117.289993f, s), toPixels (465.546f, s), toPixels (234.0f, s), toPixels (8.0f, s));

    // The needle's box is centred on its pivot; the pivot and radii are not
    // rounded, so the needle swings about the dial's true centre at any size.
    needleMeter->setBounds (toPixels (412.9f, s), toPixels (214.579987f, s), toPixels (136.0f, s), toPixels (136.0f, s));
    needleMeter->pivot = { 480.9f * s, 282.58f * s };
    needleMeter->outerRadius = 63.0f * s;
    needleMeter->innerRadius = 17.0f * s;

    if (overlay != nullptr)
    {
        overlay->setBounds (0, 0, getWidth(), getHeight());
        overlay->scale = s;
    }

    returnToAllowedSizeIfForcedOff();
}

void VerdictoAudioProcessorEditor::returnToAllowedSizeIfForcedOff()
{
    // A host may give the window a size its constrainer would not allow (a
    // VST3 host that resizes its view and calls onSize without asking
    // checkSizeConstraint): the picture, scaled to the width, then leaves a
    // band of the window unpainted, or falls off its bottom, and the corner
    // resizer sits apart from it. Once the host's call has returned, the
    // nearest allowed size is asked for, which reaches the host as the
    // plug-in's own resize request. A pixel off is the ratio's rounding.
    auto allowed = getBounds();
    boundsConstrainer.checkBounds (allowed, getBounds(), {}, false, false, false, false);

    if (std::abs (allowed.getWidth() - getWidth()) <= 1 && std::abs (allowed.getHeight() - getHeight()) <= 1)
        return;

    juce::MessageManager::callAsync ([editor = juce::Component::SafePointer<VerdictoAudioProcessorEditor> (this)]
    {
        if (editor != nullptr)
            editor->setBoundsConstrained (editor->getBounds());
    });
}

void VerdictoAudioProcessorEditor::timerCallback()
{
    for (int i = 0; i < SoundpadEngine::numPads; ++i)
        padButtons[(size_t) i]->setLit (audioProcessor.soundpad.isPadPlaying (i));

    // The report shows live measurements: refresh the rows whose text moved
    // since the last tick, and nothing while the values hold still.
    if (talentChecker.state == TalentChecker::State::analysing)
    {
        auto lines = talentChecker.getReportLines();

        for (int row = 0; row < juce::jmax (lines.size(), reportLinesAtLastTick.size()); ++row)
            if (lines[row] != reportLinesAtLastTick[row])
                repaint (reportRowInWindow (row));

        reportLinesAtLastTick = std::move (lines);
    }
}

juce::Rectangle<int> VerdictoAudioProcessorEditor::reportRowInWindow (int row) const
{
    // A row's glyphs keep inside its box; the margin takes their smoothed
    // edges, also when the window's scale is fractional.
    const auto area = reportRowArea (row).toFloat()
                          .transformedBy (juce::AffineTransform::scale (designScale()))
                          .expanded (2.0f)
                          .getSmallestIntegerContainer();

    // JUCE resamples a stretched picture (the pads beneath the veil) line by
    // line from the left end of what it fills, so a repaint whose left edge
    // cut through a pad would round some of its pixels unlike the whole
    // window's paint: the area starts at the left edge of the pads.
    auto left = area.getX();

    for (const auto& pad : padButtons)
        left = juce::jmin (left, pad->getX());

    return area.withLeft (left);
}

//==============================================================================
void VerdictoAudioProcessorEditor::paint (juce::Graphics& g)
{
    // The design space spans the width and 500 units of the width's scale
    // downwards, whatever the window's height.
    if (backgroundImage.isValid())
        drawFromScaledCopy (g, backgroundImage, scaledBackground, { 0.0f, 0.0f, designWidth, designHeight },
                            juce::RectanglePlacement::stretchToFit);
    else
        g.fillAll (juce::Colour (0xff8b6914));

    paintResultBubble (g);
}

void VerdictoAudioProcessorEditor::paintOverChildren (juce::Graphics& g)
{
    const auto state = talentChecker.state;

    if (state != TalentChecker::State::analysing && state != TalentChecker::State::verdictShown)
        return;

    paintReportPanel (g);
}

void VerdictoAudioProcessorEditor::paintReportPanel (juce::Graphics& g)
{
    const auto state = talentChecker.state;

    // Drawn in design units, except the images: those come from copies made
    // in device pixels (see drawFromScaledCopy).
    const auto inDesignUnits = [this, &g] (auto&& draw)
    {
        const juce::Graphics::ScopedSaveState saved (g);
        g.addTransform (juce::AffineTransform::scale (designScale()));
        draw();
    };

    {
        // The logo is drawn while the veil's colour is still set, and JUCE
        // draws an image at the current colour's opacity: the logo shows at
        // the veil's, a touch of the darkness through it.
        const juce::Graphics::ScopedSaveState veil (g);
        g.setColour (juce::Colour (0xED000000));
        inDesignUnits ([&] { g.fillRect (juce::Rectangle<int> (0, 0, 750, 500)); });
        drawFromScaledCopy (g, logoImage, scaledLogo, logoBox, juce::RectanglePlacement::centred);
    }

    inDesignUnits ([&]
    {
        // Most repaints are a needle's or a row's few pixels: text that
        // cannot reach the clip is neither built nor laid out.
        const auto reaches = [&g] (juce::Rectangle<int> area) { return g.clipRegionIntersects (area.expanded (2)); };

        if (! reaches (reportRowArea (0).getUnion (reportRowArea (TalentChecker::finalStage + 1))))
            return;

        // Built afresh: the lines carry the measurements as they are now.
        const auto lines = talentChecker.getReportLines();

        g.setFont (juce::Font (juce::FontOptions (juce::Font::getDefaultMonospacedFontName(), 11.0f, juce::Font::plain)));

        auto y = 200.0f;

        for (int i = 0; i < lines.size(); ++i)
        {
            const juce::Rectangle<int> row (68, (int) y, 290, 18);

            if (reaches (row))
            {
                g.setColour (juce::Colour (i == 0 ? 0xffddaa44 : 0xff88cc66));
                g.drawText (lines[i], row, juce::Justification::centredLeft, false);
            }

            y += 18.0f;
        }

        if (state == TalentChecker::State::verdictShown)
        {
            y += 4.0f;
            g.setColour (juce::Colour (0xffddaa44));
            g.drawText ("--> Resultat :", juce::Rectangle<int> (68, (int) y, 290, 18), juce::Justification::centredLeft, false);
        }
    });

    paintResultBubble (g);

    if (state == TalentChecker::State::verdictShown)
    {
        inDesignUnits ([&]
        {
            if (! g.clipRegionIntersects (okButtonArea.expanded (2)))
                return;

            g.setFont (labelFont (customTypeface, 18.0f));
            g.setColour (juce::Colour (0xffddaa44));
            g.drawText ("OK", okButtonArea.toFloat(), juce::Justification::centred, true);
        });
    }
}

// Takes the graphics in window pixels.
void VerdictoAudioProcessorEditor::paintResultBubble (juce::Graphics& g)
{
    const auto state = talentChecker.state;

    if (state == TalentChecker::State::idle && talentChecker.resultText.isEmpty())
    {
        drawFromScaledCopy (g, resultWaitImage, scaledResultWait, resultBubbleArea, juce::RectanglePlacement::stretchToFit);
        return;
    }

    drawFromScaledCopy (g, resultNakedImage, scaledResultNaked, resultBubbleArea, juce::RectanglePlacement::stretchToFit);

    const juce::String text = state == TalentChecker::State::analysing ? juce::String ("Analyse de votre\nmusique en cours...")
                                                                        : talentChecker.resultText;

    if (text.isEmpty())
        return;

    const juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (juce::AffineTransform::scale (designScale()));

    // resultBubbleArea less 18 left and right and 10 top and bottom, each
    // value rounded: (410, 364.8, 144, 36.5) gives (410, 365, 144, 36).
    const juce::Rectangle<int> textArea (410, 365, 144, 36);

    if (! g.clipRegionIntersects (textArea.expanded (2)))
        return;

    g.setFont (labelFont (customTypeface, state == TalentChecker::State::noSignal ? 9.0f : 12.0f));
    g.setColour (juce::Colour (0xff5a4a3a));
    g.drawFittedText (text, textArea, juce::Justification::centred, 3, 0.0f);
}

// The needle meter repaints the background beneath it many times a second,
// and the report rows repaint theirs during an analysis; resampling the
// full-size images each time costs more than all the rest. So each image is
// drawn once per window size and pixel scale into a copy of its own box in
// the context's device pixels, exactly as a direct draw would place it, and
// the copy is blitted 1:1 from then on. The device pixels are the window's
// times the host's scale (a HiDPI screen, a plug-in window scaled by its
// host): a copy in the window's own pixels would be blown up, and soft. The
// copies live in pages of their own (MappedImageType), so that closing the
// window gives their memory back to the system.
void VerdictoAudioProcessorEditor::drawFromScaledCopy (juce::Graphics& g, const juce::Image& source, ScaledCopy& copy,
                                                       juce::Rectangle<float> designArea, juce::RectanglePlacement placement)
{
    if (! source.isValid())
        return;

    const auto s = designScale();
    const auto pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();

    if (! juce::exactlyEqual (copy.designScale, s) || ! juce::exactlyEqual (copy.pixelScale, pixelScale))
    {
        const auto toDevice = placement.getTransformToFit (source.getBounds().toFloat(), designArea)
                                  .followedBy (juce::AffineTransform::scale (s))
                                  .followedBy (juce::AffineTransform::scale (pixelScale));
        const auto box = source.getBounds().toFloat().transformedBy (toDevice).getSmallestIntegerContainer();

        copy = {};
        copy.designScale = s;
        copy.pixelScale = pixelScale;

        if (box.isEmpty() || pixelScale <= 0.0f)
            return;

        copy.pixels = juce::Image (juce::Image::ARGB, box.getWidth(), box.getHeight(), true, MappedImageType());
        copy.position = box.getPosition();

        // The same transforms, added in the same order, as the window's
        // context and the design scale: the copy holds the very pixels a
        // direct draw would make.
        juce::Graphics cg (copy.pixels);
        cg.setOrigin (-box.getPosition());
        cg.addTransform (juce::AffineTransform::scale (pixelScale));
        cg.addTransform (juce::AffineTransform::scale (s));
        cg.drawImage (source, designArea, placement);
    }

    if (! copy.pixels.isValid())
        return;

    // Back from device pixels to the window's: the transform comes out a
    // translation within float rounding, and low quality makes JUCE blit the
    // copy on the nearest device pixel rather than resample it for a
    // rounding error.
    const juce::Graphics::ScopedSaveState saved (g);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (copy.pixels,
                            juce::AffineTransform::translation (copy.position.toFloat())
                                .scaled (1.0f / copy.pixelScale));
}

//==============================================================================
void VerdictoAudioProcessorEditor::padClicked (int padIndex)
{
    audioProcessor.soundpad.triggerPad (padIndex);
}

void VerdictoAudioProcessorEditor::analyseClicked()
{
    talentChecker.startAnalysis (&audioProcessor.inputPeak, &audioProcessor.inputRms,
                                 &audioProcessor.hostBpm, &audioProcessor.hostSampleRate);
}

void VerdictoAudioProcessorEditor::overlayClicked()
{
    talentChecker.reset();
}

void VerdictoAudioProcessorEditor::analysisStateChanged()
{
    const auto state = talentChecker.state;
    const auto visible = state == TalentChecker::State::analysing || state == TalentChecker::State::verdictShown;

    if (state == TalentChecker::State::verdictShown)
        audioProcessor.soundpad.triggerBell();

    if (overlay != nullptr)
    {
        overlay->setVisible (visible);
        overlay->clickable = state == TalentChecker::State::verdictShown;

        // In front of the controls, but still under the always-on-top corner.
        if (visible)
            overlay->toFront (false);
    }

    reportLinesAtLastTick = state == TalentChecker::State::analysing ? talentChecker.getReportLines()
                                                                      : juce::StringArray();
    repaint();
}

//==============================================================================
bool VerdictoAudioProcessorEditor::OverlayBlocker::hitTest (int, int)
{
    return true;
}

void VerdictoAudioProcessorEditor::OverlayBlocker::mouseDown (const juce::MouseEvent& e)
{
    if (! clickable || ! onClick)
        return;

    // Each value scaled and truncated by itself; the far edges follow from
    // the truncated origin and size.
    const auto x0 = (int) ((float) clickArea.getX() * scale);
    const auto y0 = (int) ((float) clickArea.getY() * scale);
    const auto w = (int) ((float) clickArea.getWidth() * scale);
    const auto h = (int) ((float) clickArea.getHeight() * scale);

    if (e.x >= x0 && e.x < x0 + w && e.y >= y0 && e.y < y0 + h)
        onClick();
}
