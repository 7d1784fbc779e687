/*
 * Gives JUCE images whose pixels sit in anonymous mmap pages on Linux, BSD and macOS. Elsewhere,
 * or when the system refuses a mapping, it falls back to JUCE's software images. MappedPixelData
 * owns its mapping and unmaps it when the last reference goes. Drawing goes through JUCE's
 * software renderer, and clone copies row by row into a fresh image of this type.
 */
#include "editor/MappedImageType.h"

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
 #include <sys/mman.h>
 #define VERDICTO_MAPPED_PIXELS 1
#else
 #define VERDICTO_MAPPED_PIXELS 0
#endif

#include <cstring>

namespace
{
#if VERDICTO_MAPPED_PIXELS
class MappedPixelData : public juce::ImagePixelData
{
public:
    // Null when the system refuses the mapping; the caller falls back to
    // an image from the heap.
    static juce::ImagePixelData::Ptr create (juce::Image::PixelFormat format, int w, int h)
    {
        const auto pixelStride = format == juce::Image::RGB ? 3 : (format == juce::Image::ARGB ? 4 : 1);
        // Rows are padded up to a multiple of 4 bytes, so RGB at width 5 gives 15 + 3 = 18, masked
        // down to 16. A zero width or height counts as 1, so the mapping is never empty.
        const auto lineStride = (pixelStride * juce::jmax (1, w) + 3) & ~3;
        const auto bytes = (size_t) lineStride * (size_t) juce::jmax (1, h);

        // Anonymous pages start zeroed: a cleared image costs nothing more.
        auto* pages = mmap (nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);

        if (pages == MAP_FAILED)
            return {};

        // From here the reference-counted Ptr owns the object, and its destructor gives the pages
        // back.
        return *new MappedPixelData (format, w, h, pixelStride, lineStride, static_cast<juce::uint8*> (pages), bytes);
    }

    ~MappedPixelData() override { munmap (pixels, bytes); }

    std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override
    {
        // Drawing writes pixels, so listeners are told of a change before the renderer gets this
        // same data.
        sendDataChangeMessage();
        return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer> (juce::Image (*this));
    }

    void initialiseBitmapData (juce::Image::BitmapData& bitmap, int x, int y, juce::Image::BitmapData::ReadWriteMode mode) override
    {
        // For ARGB with a 400-byte line stride, x = 2 and y = 3 start 8 + 1200 = 1208 bytes in.
        // The size is what remains from there to the end of the mapping.
        const auto offset = (size_t) x * (size_t) pixelStride + (size_t) y * (size_t) lineStride;
        bitmap.data = pixels + offset;
        bitmap.size = (size_t) height * (size_t) lineStride - offset;
        bitmap.pixelFormat = pixelFormat;
        bitmap.lineStride = lineStride;
        bitmap.pixelStride = pixelStride;

        // Only access that may write counts as a change.
        if (mode != juce::Image::BitmapData::readOnly)
            sendDataChangeMessage();
    }

    juce::ImagePixelData::Ptr clone() override
    {
        // The copy may have come from the heap and have other strides, so each row goes to the
        // copy's own line pointer. Only width × pixelStride bytes are copied; padding is skipped.
        auto copy = MappedImageType().create (pixelFormat, width, height, false);
        const juce::Image::BitmapData to (juce::Image (copy), juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < height; ++y)
            std::memcpy (to.getLinePointer (y), pixels + (size_t) y * (size_t) lineStride, (size_t) width * (size_t) pixelStride);

        return copy;
    }

    std::unique_ptr<juce::ImageType> createType() const override { return std::make_unique<MappedImageType>(); }

private:
    MappedPixelData (juce::Image::PixelFormat format, int w, int h, int pixelStrideToUse, int lineStrideToUse,
                     juce::uint8* mappedPixels, size_t mappedBytes)
        : juce::ImagePixelData (format, w, h),
          pixelStride (pixelStrideToUse),
          lineStride (lineStrideToUse),
          pixels (mappedPixels),
          bytes (mappedBytes)
    {
    }

    const int pixelStride, lineStride;
    juce::uint8* const pixels;
    const size_t bytes;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MappedPixelData)
};
#endif
} // namespace

juce::ImagePixelData::Ptr MappedImageType::create (juce::Image::PixelFormat format, int width, int height, bool shouldClearImage) const
{
#if VERDICTO_MAPPED_PIXELS
    if (auto mapped = MappedPixelData::create (format, width, height))
        return mapped;
#endif

    return juce::SoftwareImageType().create (format, width, height, shouldClearImage);
}

int MappedImageType::getTypeID() const
{
    // Apart from JUCE's own (native 1, software 2): ImageType::convert hands
    // back unchanged an image whose type has the same ID.
    return 0x56444d49;
}
