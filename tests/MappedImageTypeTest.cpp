// Images in pages of their own: drawn like any software image, and freeing
// one gives its memory back to the system even where the heap would keep it.
#include "editor/MappedImageType.h"
#include "gui/ProcessUsage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace
{
double residentMiB() { return (double) ProcessUsage::residentBytes() / (1024.0 * 1024.0); }

// A gradient, a translucent shape and text: every kind of fill the editor
// makes into its copies.
void drawSomething (juce::Image& image)
{
    juce::Graphics g (image);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffd4a017), 0.0f, 0.0f, juce::Colour (0x80cc3300), 97.0f, 0.0f, false));
    g.fillRoundedRectangle (3.5f, 2.25f, 90.0f, 40.0f, 7.0f);
    g.setColour (juce::Colour (0x25000000));
    g.drawLine (1.0f, 60.0f, 96.0f, 5.0f, 1.4f);
    g.setColour (juce::Colours::white);
    g.drawText ("Verdicto", juce::Rectangle<int> (0, 30, 97, 31), juce::Justification::centred, false);
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}
} // namespace

TEST (MappedImageType, DrawsReadsAndClonesLikeASoftwareImage)
{
    for (auto format : { juce::Image::ARGB, juce::Image::RGB, juce::Image::SingleChannel })
    {
        SCOPED_TRACE ((int) format);
        // An odd width: rows padded to whole words, as JUCE's own images are.
        juce::Image mapped (format, 97, 61, true, MappedImageType());
        juce::Image software (format, 97, 61, true, juce::SoftwareImageType());
        EXPECT_EQ (mapped.getPixelData()->createType()->getTypeID(), MappedImageType().getTypeID());
        EXPECT_TRUE (samePixels (mapped, software)) << "a new image starts clear";

        drawSomething (mapped);
        drawSomething (software);
        EXPECT_TRUE (samePixels (mapped, software));

        // A copy of its own: drawing into the clone leaves the original.
        auto copy = mapped.createCopy();
        EXPECT_TRUE (samePixels (copy, software));
        copy.clear (copy.getBounds(), juce::Colours::red);
        EXPECT_TRUE (samePixels (mapped, software));

        // And drawn from, into another image.
        juce::Image intoMapped (juce::Image::ARGB, 120, 80, true, juce::SoftwareImageType());
        juce::Image intoSoftware (juce::Image::ARGB, 120, 80, true, juce::SoftwareImageType());
        juce::Graphics (intoMapped).drawImage (mapped, { 4.5f, 3.25f, 110.0f, 70.0f });
        juce::Graphics (intoSoftware).drawImage (software, { 4.5f, 3.25f, 110.0f, 70.0f });
        EXPECT_TRUE (samePixels (intoMapped, intoSoftware));
    }
}

// The allocator raises the size it maps blocks for once it has seen a large
// block come and go, as it has in any host; blocks under that size come from
// the heap, which shrinks only from its top, so a small block allocated later
// holds everything beneath it. An image of ours goes back all the same.
TEST (MappedImageType, FreedImageGivesItsMemoryBack)
{
    // 16 MiB: mapped by the allocator, and the size it maps from hereon.
    void* volatile large = std::malloc (16u << 20);
    std::free (large);

    const auto before = residentMiB();
    auto image = std::make_unique<juce::Image> (juce::Image::ARGB, 2048, 1536, false, MappedImageType());   // 12 MiB
    image->clear (image->getBounds(), juce::Colours::orange);
    const auto drawn = residentMiB();
    EXPECT_GT (drawn - before, 11.0) << "the pixels are resident once drawn";

    // Measured from the drawn image down: a sanitizer's own bookkeeping
    // also grows with the drawing, and stays.
    const auto later = std::make_unique<char[]> (64);
    image.reset();
    EXPECT_GT (drawn - residentMiB(), 11.0) << "the pages went back";
}
