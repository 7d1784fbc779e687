// The embedded asset table (BinaryData) and the assets in it: lookup contract,
// list order, and that every image, sample and the font decodes through JUCE.

#include "BinaryData.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>

namespace
{
// Chooses which header check and which decode test an asset gets.
enum class Kind { font, png, mp3 };

// One expected table entry. The builders below set the fields that do not apply to a kind to zero.
struct Asset
{
    const char* resource;
    const char* file;
    int bytes;
    Kind kind;
    int width;     // PNG only
    int height;    // PNG only
    int frames;    // MP3 only
};

constexpr int mp3FrameBytes = 960;     // MPEG-1 Layer III, 320 kbit/s, 48 kHz, no padding
// Samples per MPEG-1 Layer III frame. At 320 kbit/s and 48 kHz, 320000 × 1152 / 8 / 48000 gives
// the 960 bytes above.
constexpr int mp3FrameSamples = 1152;

constexpr Asset font (const char* resource, const char* file, int bytes)
{
    return { resource, file, bytes, Kind::font, 0, 0, 0 };
}

constexpr Asset png (const char* resource, const char* file, int bytes, int width, int height)
{
    return { resource, file, bytes, Kind::png, width, height, 0 };
}

// The byte size follows from the frame count because every frame has the same length: ringbell's
// 143 frames give 143 × 960 = 137280 bytes. The check of every frame header below keeps that true.
constexpr Asset mp3 (const char* resource, const char* file, int frames)
{
    return { resource, file, frames * mp3FrameBytes, Kind::mp3, 0, 0, frames };
}

// In list order. Byte sizes are those of the files in resources/, which
// scripts/generate_assets.py prints when it regenerates them.
constexpr Asset assets[] = {
    font ("Inter_ExtraBoldItalic_ttf", "Inter_ExtraBoldItalic.ttf", 480928),
    png ("background_png", "background.png", 2054546, 1500, 1000),
    png ("btn_analyse_normal_png", "btn_analyse_normal.png", 12504, 264, 87),
    png ("btn_analyse_pressed_png", "btn_analyse_pressed.png", 15415, 264, 87),
    png ("btn_normal_1_png", "btn_normal_1.png", 15810, 189, 169),
    png ("btn_normal_2_png", "btn_normal_2.png", 17060, 189, 169),
    png ("btn_normal_3_png", "btn_normal_3.png", 17888, 189, 169),
    png ("btn_normal_4_png", "btn_normal_4.png", 16688, 189, 169),
    png ("btn_normal_5_png", "btn_normal_5.png", 17454, 189, 169),
    png ("btn_normal_6_png", "btn_normal_6.png", 18363, 189, 169),
    png ("btn_normal_7_png", "btn_normal_7.png", 16023, 189, 169),
    png ("btn_normal_8_png", "btn_normal_8.png", 18482, 189, 169),
    png ("btn_normal_9_png", "btn_normal_9.png", 18323, 189, 169),
    png ("btn_pressed_1_png", "btn_pressed_1.png", 25939, 189, 169),
    png ("btn_pressed_2_png", "btn_pressed_2.png", 26864, 189, 169),
    png ("btn_pressed_3_png", "btn_pressed_3.png", 27553, 189, 169),
    png ("btn_pressed_4_png", "btn_pressed_4.png", 26192, 189, 169),
    png ("btn_pressed_5_png", "btn_pressed_5.png", 27132, 189, 169),
    png ("btn_pressed_6_png", "btn_pressed_6.png", 27834, 189, 169),
    png ("btn_pressed_7_png", "btn_pressed_7.png", 25879, 189, 169),
    png ("btn_pressed_8_png", "btn_pressed_8.png", 28046, 189, 169),
    png ("btn_pressed_9_png", "btn_pressed_9.png", 27816, 189, 169),
    png ("knob_png", "knob.png", 2663, 34, 34),
    png ("logo_png", "logo.png", 119774, 653, 196),
    png ("resultat_naked_png", "resultat_naked.png", 7080, 360, 113),
    png ("resultat_wait_png", "resultat_wait.png", 28671, 360, 113),
    mp3 ("ringbell_mp3", "ringbell.mp3", 143),
    mp3 ("sample_1_mp3", "sample_1.mp3", 55),
    mp3 ("sample_2_mp3", "sample_2.mp3", 83),
    mp3 ("sample_3_mp3", "sample_3.mp3", 157),
    mp3 ("sample_4_mp3", "sample_4.mp3", 60),
    mp3 ("sample_5_mp3", "sample_5.mp3", 155),
    mp3 ("sample_6_mp3", "sample_6.mp3", 153),
    mp3 ("sample_7_mp3", "sample_7.mp3", 21),
    mp3 ("sample_8_mp3", "sample_8.mp3", 28),
    mp3 ("sample_9_mp3", "sample_9.mp3", 154),
};

// Compared with BinaryData::namedResourceListSize, so a resource added without a row here fails
// ListsAreInByteOrderAndPaired.
constexpr int numAssets = (int) std::size (assets);

// BinaryData hands out char pointers, and char may be signed, so comparisons with bytes such as
// 0x89 need the unsigned view.
const unsigned char* bytesOf (const char* data)
{
    return reinterpret_cast<const unsigned char*> (data);
}

// PNG stores IHDR's width and height most significant byte first: the bytes 00 00 05 DC read as
// 1500, background's width.
juce::uint32 bigEndian32 (const unsigned char* p)
{
    return (juce::uint32 (p[0]) << 24) | (juce::uint32 (p[1]) << 16) | (juce::uint32 (p[2]) << 8) | juce::uint32 (p[3]);
}

// Runs check (asset, data, size) on every asset of one kind that is present
// with its expected size.
template <typename Check>
void forEachAsset (Kind kind, Check&& check)
{
    for (const auto& asset : assets)
    {
        if (asset.kind != kind)
            continue;

        // Names the resource in any failure raised inside check as well.
        SCOPED_TRACE (asset.resource);
        int size = 0;
        const auto* data = BinaryData::getNamedResource (asset.resource, size);
        EXPECT_NE (data, nullptr);
        EXPECT_EQ (size, asset.bytes);

        // A missing or wrongly sized asset is reported by the two checks above and then skipped,
        // so check never reads past its data.
        if (data != nullptr && size == asset.bytes)
            check (asset, data, size);
    }
}
} // namespace

TEST (BinaryDataTest, EveryResourceIsFoundWithItsSizeAndSignature)
{
    static constexpr unsigned char pngSignature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    static constexpr unsigned char mp3FrameSync[] = { 0xff, 0xfb };
    static constexpr unsigned char sfntVersion[] = { 0x00, 0x01, 0x00, 0x00 };

    for (const auto& asset : assets)
    {
        SCOPED_TRACE (asset.resource);
        // Starts at -1, which no asset's size equals, so a lookup that never writes size still
        // fails the size check.
        int size = -1;
        const auto* data = BinaryData::getNamedResource (asset.resource, size);
        // ASSERT rather than EXPECT, because the signature checks below read from data.
        ASSERT_NE (data, nullptr);
        EXPECT_EQ (size, asset.bytes);
        EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename (asset.resource), asset.file);

        const auto* p = bytesOf (data);

        switch (asset.kind)
        {
            case Kind::font:
                EXPECT_EQ (std::memcmp (p, sfntVersion, sizeof (sfntVersion)), 0);
                break;

            case Kind::mp3:
                EXPECT_EQ (std::memcmp (p, mp3FrameSync, sizeof (mp3FrameSync)), 0);
                break;

            case Kind::png:
                // ASSERT, because the IHDR offsets below only mean anything once the signature
                // matches.
                ASSERT_EQ (std::memcmp (p, pngSignature, sizeof (pngSignature)), 0);
                // The first chunk is IHDR: width, height, bit depth 8, colour type 6 (RGBA), not interlaced.
                EXPECT_EQ (std::memcmp (p + 12, "IHDR", 4), 0);
                // The 8-byte signature is followed by the chunk's 4-byte length, with its type at
                // 12. That puts width at 16 and height at 20, then bit depth at 24 and colour type
                // at 25. Past compression and filter, interlace sits at 28.
                EXPECT_EQ (bigEndian32 (p + 16), (juce::uint32) asset.width);
                EXPECT_EQ (bigEndian32 (p + 20), (juce::uint32) asset.height);
                EXPECT_EQ (p[24], 8);
                EXPECT_EQ (p[25], 6);
                EXPECT_EQ (p[28], 0);
                break;
        }
    }
}

TEST (BinaryDataTest, NamesOutsideTheTableGiveNullAndZeroSize)
{
    // Each name must give null and set size to 0, a null pointer and the empty string included.
    const char* const names[] = {
        nullptr,
        "",
        "knob.png",                  // the file name, not the resource name
        "KNOB_PNG",
        "knob",                      // a prefix
        "Inter_ExtraBoldItalic",
        "sample_10_mp3",
    };

    for (const auto* name : names)
    {
        SCOPED_TRACE (name == nullptr ? "nullptr" : name);
        // Starts non-zero, so the test sees the lookup write the 0.
        int size = 12345;
        EXPECT_EQ (BinaryData::getNamedResource (name, size), nullptr);
        EXPECT_EQ (size, 0);
    }
}

// The lookup matches on the hash h = 31 h + c alone, c being each byte as a
// signed char, so strings that are no resource names but share knob_png's hash
// (3909551328) return knob_png.
TEST (BinaryDataTest, LookupMatchesOnTheHashOfSignedBytes)
{
    int knobSize = 0;
    const auto* knob = BinaryData::getNamedResource ("knob_png", knobSize);
    ASSERT_NE (knob, nullptr);

    const char* const sameHash[] = {
        "knpC_png",        // 'o' + 1 and 'b' - 31
        "knob_pr\xeb",     // 'n' + 4 and 0xEB counted as 235 - 256, not 235
    };

    for (const auto* name : sameHash)
    {
        SCOPED_TRACE (name);
        int size = -1;
        // Pointer equality: the lookup answers with knob_png's own data, so the returned pointer
        // alone does not show whether the name was a resource name.
        EXPECT_EQ (BinaryData::getNamedResource (name, size), knob);
        EXPECT_EQ (size, knobSize);
    }
}

TEST (BinaryDataTest, ListsAreInByteOrderAndPaired)
{
    // ASSERT, because the loop indexes both BinaryData lists up to numAssets.
    ASSERT_EQ (BinaryData::namedResourceListSize, numAssets);

    for (int i = 0; i < numAssets; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_STREQ (BinaryData::namedResourceList[i], assets[i].resource);
        EXPECT_STREQ (BinaryData::originalFilenames[i], assets[i].file);

        if (i > 0)
        {
            EXPECT_LT (std::strcmp (BinaryData::namedResourceList[i - 1], BinaryData::namedResourceList[i]), 0);
        }
    }
}

TEST (EmbeddedAssetsTest, EveryImageDecodesAtItsSizeWithAlpha)
{
    forEachAsset (Kind::png, [] (const Asset& asset, const char* data, int size)
    {
        // Decoded by whichever of JUCE's image formats recognises the data.
        const auto image = juce::ImageFileFormat::loadFrom (data, (size_t) size);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), asset.width);
        EXPECT_EQ (image.getHeight(), asset.height);
        // The header already says colour type 6; this checks that the alpha survives JUCE's
        // decoding.
        EXPECT_TRUE (image.hasAlphaChannel());
    });
}

TEST (EmbeddedAssetsTest, EverySampleIsCbrFramesDecodingToStereo48kHz)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    forEachAsset (Kind::mp3, [&formats] (const Asset& asset, const char* data, int size)
    {
        // Every frame: MPEG-1 Layer III without CRC, 320 kbit/s, 48 kHz, no padding, joint stereo.
        for (int offset = 0; offset < size; offset += mp3FrameBytes)
        {
            const auto* header = bytesOf (data) + offset;
            // The top two bits of the fourth byte hold the channel mode.
            ASSERT_TRUE (header[0] == 0xff && header[1] == 0xfb && header[2] == 0xe4 && (header[3] >> 6) == 1)
                << "frame at byte " << offset;
        }

        std::unique_ptr<juce::AudioFormatReader> reader (
            formats.createReaderFor (std::make_unique<juce::MemoryInputStream> (data, (size_t) size, false)));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->numChannels, 2u);
        EXPECT_DOUBLE_EQ (reader->sampleRate, 48000.0);

        const auto expectedLength = (juce::int64) asset.frames * mp3FrameSamples;
        // Within one frame of frames × 1152: sample_7's 21 frames give 24192 samples, so any
        // length from 23040 to 25344 passes.
        EXPECT_NEAR ((double) reader->lengthInSamples, (double) expectedLength, (double) mp3FrameSamples);

        // The sound is there: peaks around -1 dBFS, never beyond full scale by much.
        const auto length = (int) reader->lengthInSamples;
        juce::AudioBuffer<float> audio (2, length);
        // Cleared so that any samples the reader leaves unfilled count as silence in the peak.
        audio.clear();
        // Both channel flags are true, so each buffer channel is filled from the reader's own two
        // channels.
        ASSERT_TRUE (reader->read (&audio, 0, length, 0, true, true));
        const auto peak = audio.getMagnitude (0, length);
        EXPECT_GT (peak, juce::Decibels::decibelsToGain (-3.0f));
        // In gain, -3 dB is about 0.708 and +0.5 dB about 1.059; the upper bound lets the decoded
        // signal pass full scale by a little.
        EXPECT_LT (peak, juce::Decibels::decibelsToGain (0.5f));
    });
}

TEST (EmbeddedAssetsTest, FontLoadsAsTypefaceOfFamilyInter)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource ("Inter_ExtraBoldItalic_ttf", size);
    ASSERT_NE (data, nullptr);

    // Loaded from memory rather than installed on the system. The name read back is the font's
    // family, not its file or resource name.
    const auto typeface = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
    ASSERT_NE (typeface, nullptr);
    EXPECT_EQ (typeface->getName(), "Inter");
    // The style is streamed into the failure message, so a mismatch shows what was read.
    EXPECT_TRUE (typeface->getStyle().containsIgnoreCase ("Italic")) << typeface->getStyle();
}
