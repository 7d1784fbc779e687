#include "editor/EditorImages.h"

#include "BinaryData.h"
#include "processor/ProcessWide.h"

namespace
{
// Null when the resource is absent, empty or not an image JUCE can decode.
juce::Image loadEmbeddedImage (const EditorImages::ResourceLookup& findResource, const char* resourceName)
{
    int size = 0;
    const auto* data = findResource (resourceName, size);

    if (data == nullptr || size <= 0)
        return {};

    return juce::ImageFileFormat::loadFrom (data, (size_t) size);
}
} // namespace

std::shared_ptr<const EditorImages> EditorImages::embedded()
{
    // Gone with the last editor that holds it, so closing every window gives
    // the decoded pixels back; the next window decodes them again.
    static ProcessWide<const EditorImages> images ([] { return std::make_shared<const EditorImages> (BinaryData::getNamedResource); });
    return images.get();
}

EditorImages::EditorImages (const ResourceLookup& findResource)
{
    background = loadEmbeddedImage (findResource, "background_png");
    resultNaked = loadEmbeddedImage (findResource, "resultat_naked_png");
    resultWait = loadEmbeddedImage (findResource, "resultat_wait_png");
    logo = loadEmbeddedImage (findResource, "logo_png");
    knob = loadEmbeddedImage (findResource, "knob_png");

    for (int i = 0; i < numPads; ++i)
    {
        const auto number = juce::String (i + 1);
        padNormal[(size_t) i] = loadEmbeddedImage (findResource, ("btn_normal_" + number + "_png").toRawUTF8());
        padPressed[(size_t) i] = loadEmbeddedImage (findResource, ("btn_pressed_" + number + "_png").toRawUTF8());
    }

    analyseNormal = loadEmbeddedImage (findResource, "btn_analyse_normal_png");
    analysePressed = loadEmbeddedImage (findResource, "btn_analyse_pressed_png");

    int size = 0;

    if (const auto* data = findResource ("Inter_ExtraBoldItalic_ttf", size); data != nullptr && size > 0)
        typeface = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
}
