#include "editor/VerdictoAudioProcessorEditor.h"

#include "BinaryData.h"
#include "editor/EditorScale.h"

#include <cmath>

namespace
{
// Null when the resource is absent, empty or not an image JUCE can decode.
// Decoded afresh on every call: each editor loads its own images once.
juce::Image loadEmbeddedImage (const VerdictoAudioProcessorEditor::ResourceLookup& findResource,
                               const char* resourceName)
{
    int size = 0;
    const auto* data = findResource (resourceName, size);

    if (data == nullptr || size <= 0)
        return {};

    return juce::ImageFileFormat::loadFrom (data, (size_t) size);
}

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
    : VerdictoAudioProcessorEditor (p, BinaryData::getNamedResource)
{
}

VerdictoAudioProcessorEditor::VerdictoAudioProcessorEditor (VerdictoAudioProcessor& p,
                                                            const ResourceLookup& findResource)
    : juce::AudioProcessorEditor (p),
      audioProcessor (p)
{
    boundsConstrainer.setFixedAspectRatio (1.5);
    boundsConstrainer.setSizeLimits (375, 250, 1500, 1000);
    setConstrainer (&boundsConstrainer);
    setResizable (true, true);

    backgroundImage = loadEmbeddedImage (findResource, "background_png");
    resultNakedImage = loadEmbeddedImage (findResource, "resultat_naked_png");
    resultWaitImage = loadEmbeddedImage (findResource, "resultat_wait_png");
    logoImage = loadEmbeddedImage (findResource, "logo_png");

    {
        int size = 0;
        const auto* data = findResource ("Inter_ExtraBoldItalic_ttf", size);

        if (data != nullptr && size > 0)
            customTypeface = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
    }

    for (int i = 0; i < SoundpadEngine::numPads; ++i)
    {
        const auto number = juce::String (i + 1);
        auto normal = loadEmbeddedImage (findResource, ("btn_normal_" + number + "_png").toRawUTF8());
        auto pressed = loadEmbeddedImage (findResource, ("btn_pressed_" + number + "_png").toRawUTF8());

        auto& button = padButtons[(size_t) i];
        button = std::make_unique<SoundpadButton> (std::move (normal), std::move (pressed));
        button->onClick = [this, i] { padClicked (i); };
        // A pad's picture changes only when it is lit or pressed; the whole
        // window repaints 30 times a second during an analysis, and a cached
        // copy is blitted at a fraction of the cost of resampling its image.
        button->setBufferedToImage (true);
        addAndMakeVisible (*button);
    }

    {
        auto normal = loadEmbeddedImage (findResource, "btn_analyse_normal_png");
        auto pressed = loadEmbeddedImage (findResource, "btn_analyse_pressed_png");
        analyseButton = std::make_unique<SoundpadButton> (std::move (normal), std::move (pressed));
        analyseButton->onClick = [this] { analyseClicked(); };
        analyseButton->setBufferedToImage (true);
        addAndMakeVisible (*analyseButton);
    }

    levelKnob = std::make_unique<RotaryKnob> (loadEmbeddedImage (findResource, "knob_png"));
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
}

void VerdictoAudioProcessorEditor::timerCallback()
{
    for (int i = 0; i < SoundpadEngine::numPads; ++i)
        padButtons[(size_t) i]->setLit (audioProcessor.soundpad.isPadPlaying (i));

    // The report shows live measurements: refresh it while they change.
    if (talentChecker.state == TalentChecker::State::analysing)
        repaint();
}

//==============================================================================
void VerdictoAudioProcessorEditor::paint (juce::Graphics& g)
{
    if (backgroundImage.isValid())
        g.drawImageAt (backgroundAtWindowSize(), 0, 0);
    else
        g.fillAll (juce::Colour (0xff8b6914));

    paintResultBubble (g);
}

const juce::Image& VerdictoAudioProcessorEditor::backgroundAtWindowSize()
{
    const auto s = designScale();

    // The design space spans the width and 500 units of the width's scale
    // downwards, whatever the window's height; a partly covered last row is
    // kept, as the stretched draw would blend it.
    const auto width = getWidth();
    const auto height = (int) std::ceil (designHeight * s);

    if (scaledBackground.getWidth() != width || scaledBackground.getHeight() != height)
    {
        if (width <= 0 || height <= 0)
        {
            scaledBackground = {};
            return scaledBackground;
        }

        // Drawn exactly as a direct, stretched draw into the window would be.
        scaledBackground = juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
        juce::Graphics g (scaledBackground);
        g.addTransform (juce::AffineTransform::scale (s));
        g.drawImage (backgroundImage, { 0.0f, 0.0f, designWidth, designHeight }, juce::RectanglePlacement::stretchToFit);
    }

    return scaledBackground;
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
    // in window pixels (see drawFromScaledCopy).
    const auto inDesignUnits = [this, &g] (auto&& draw)
    {
        const juce::Graphics::ScopedSaveState saved (g);
        g.addTransform (juce::AffineTransform::scale (designScale()));
        draw();
    };

    inDesignUnits ([&]
    {
        g.setColour (juce::Colour (0xED000000));
        g.fillRect (juce::Rectangle<int> (0, 0, 750, 500));
    });

    drawFromScaledCopy (g, logoImage, scaledLogo, logoBox, juce::RectanglePlacement::centred);

    inDesignUnits ([&]
    {
        // Built afresh: the lines carry the measurements as they are now.
        const auto lines = talentChecker.getReportLines();

        g.setFont (juce::Font (juce::FontOptions (juce::Font::getDefaultMonospacedFontName(), 11.0f, juce::Font::plain)));

        auto y = 200.0f;

        for (int i = 0; i < lines.size(); ++i)
        {
            g.setColour (juce::Colour (i == 0 ? 0xffddaa44 : 0xff88cc66));
            g.drawText (lines[i], juce::Rectangle<int> (68, (int) y, 290, 18), juce::Justification::centredLeft, false);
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
    g.setFont (labelFont (customTypeface, state == TalentChecker::State::noSignal ? 9.0f : 12.0f));
    g.setColour (juce::Colour (0xff5a4a3a));

    // resultBubbleArea less 18 left and right and 10 top and bottom, each
    // value rounded: (410, 364.8, 144, 36.5) gives (410, 365, 144, 36).
    g.drawFittedText (text, juce::Rectangle<int> (410, 365, 144, 36), juce::Justification::centred, 3, 0.0f);
}

// The window repaints whole 30 times a second during an analysis, and
// resampling the logo and the bubble's image each time costs more than all
// the rest of the report: each is drawn once per window size into a copy of
// its own pixels' box, placed exactly as the direct draw would place it, and
// the copy is blended in 1:1 from then on.
void VerdictoAudioProcessorEditor::drawFromScaledCopy (juce::Graphics& g, const juce::Image& source, ScaledCopy& copy,
                                                       juce::Rectangle<float> designArea, juce::RectanglePlacement placement)
{
    if (! source.isValid())
        return;

    const auto s = designScale();

    if (! juce::exactlyEqual (copy.scale, s))
    {
        const auto toWindow = placement.getTransformToFit (source.getBounds().toFloat(), designArea)
                                  .followedBy (juce::AffineTransform::scale (s));
        const auto box = source.getBounds().toFloat().transformedBy (toWindow).getSmallestIntegerContainer();

        copy = {};

        if (box.isEmpty())
            return;

        copy.pixels = juce::Image (juce::Image::ARGB, box.getWidth(), box.getHeight(), true, juce::SoftwareImageType());
        copy.position = box.getPosition();
        copy.scale = s;

        juce::Graphics cg (copy.pixels);
        cg.setOrigin (-box.getPosition());
        cg.addTransform (juce::AffineTransform::scale (s));
        cg.drawImage (source, designArea, placement);
    }

    if (copy.pixels.isValid())
        g.drawImageAt (copy.pixels, copy.position.x, copy.position.y);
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
