/*
 * Checks the embedded binary resources against the committed files in the resources folder: the
 * names, their order and bytes, lookup by name, and what each resource decodes to. A local table
 * lists each resource's name, source path and expected size in the embedded order. The tests walk
 * it in step with BinaryData's lists and use QEL::EmbeddedResources to decode images, drawables
 * and typefaces. Adding, removing or reordering a resource needs the same change in the table.
 */
#include "widgets/EmbeddedResources.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

#include <cstring>

namespace
{
// The folder comes from the TESSARO_RESOURCES_DIR macro, so the byte-for-byte test reads the files
// the resources were built from.
const juce::File resourcesFolder { TESSARO_RESOURCES_DIR };

// One row per embedded resource. PNG sizes are checked after decoding, and SVG sizes against the
// root's width, height and viewBox.
struct Resource
{
    const char* name;
    const char* file;
    int width, height; // decoded PNG or SVG root size; 0 for fonts
};

// The table in its embedded order.
const Resource table[] = {
    { "MontserratRegular_ttf", "fonts/Montserrat-Regular.ttf", 0, 0 },
    { "MontserratBold_ttf", "fonts/Montserrat-Bold.ttf", 0, 0 },
    { "background_png", "images/background.png", 1300, 800 },
    { "compress_animation_strip_png", "images/compress_animation_strip.png", 18000, 270 },
    { "enhance_animation_strip_png", "images/enhance_animation_strip.png", 18000, 270 },
    { "eq_animation_strip_png", "images/eq_animation_strip.png", 18000, 270 },
    { "gain_animation_strip_png", "images/gain_animation_strip.png", 18000, 270 },
    { "multiply_animation_strip_png", "images/multiply_animation_strip.png", 18000, 270 },
    { "space_animation_strip_png", "images/space_animation_strip.png", 18000, 270 },
    { "compress_off_png", "images/compress_off.png", 400, 540 },
    { "enhance_off_png", "images/enhance_off.png", 400, 540 },
    { "eq_off_png", "images/eq_off.png", 400, 540 },
    { "gain_off_png", "images/gain_off.png", 400, 540 },
    { "multiply_off_png", "images/multiply_off.png", 400, 540 },
    { "space_off_png", "images/space_off.png", 400, 540 },
    { "compress_back_icon_svg", "icons/compress_back_icon.svg", 80, 121 },
    { "compress_off_icon_svg", "icons/compress_off_icon.svg", 182, 201 },
    { "enhance_back_icon_svg", "icons/enhance_back_icon.svg", 120, 108 },
    { "enhance_off_icon_svg", "icons/enhance_off_icon.svg", 183, 201 },
    { "eq_back_icon_svg", "icons/eq_back_icon.svg", 120, 81 },
    { "eq_off_icon_svg", "icons/eq_off_icon.svg", 182, 201 },
    { "gain_back_icon_svg", "icons/gain_back_icon.svg", 120, 114 },
    { "gain_off_icon_svg", "icons/gain_off_icon.svg", 182, 201 },
    { "multiply_back_icon_svg", "icons/multiply_back_icon.svg", 120, 121 },
    { "multiply_off_icon_svg", "icons/multiply_off_icon.svg", 182, 201 },
    { "space_back_icon_svg", "icons/space_back_icon.svg", 125, 126 },
    { "space_off_icon_svg", "icons/space_off_icon.svg", 181, 201 },
    { "orvane_logo_svg", "icons/orvane_logo.svg", 85, 13 },
    { "expand_icon_svg", "icons/expand_icon.svg", 16, 17 },
    { "power_icon_svg", "icons/power_icon.svg", 16, 18 },
    { "preset_next_svg", "icons/preset_next.svg", 9, 15 },
    { "preset_previous_svg", "icons/preset_previous.svg", 9, 15 },
    { "save_icon_svg", "icons/save_icon.svg", 16, 17 },
    { "star_empty_icon_svg", "icons/star_empty_icon.svg", 13, 13 },
    { "star_filled_icon_svg", "icons/star_filled_icon.svg", 12, 12 },
    { "sync_icon_svg", "icons/sync_icon.svg", 21, 24 },
    { "tessaro_logo_svg", "icons/tessaro_logo.svg", 136, 23 },
    { "anim_always_on_icon_svg", "icons/anim_always_on_icon.svg", 16, 17 },
    { "anim_off_icon_svg", "icons/anim_off_icon.svg", 16, 17 },
    { "anim_on_icon_svg", "icons/anim_on_icon.svg", 16, 13 },
};

// Copies a named resource into a MemoryBlock. An unknown name gives an empty block instead of
// reading through a null pointer, so a comparison with the file on disk simply fails.
juce::MemoryBlock embedded (const char* name)
{
    int size = -1;
    const auto* data = BinaryData::getNamedResource (name, size);
    return data == nullptr ? juce::MemoryBlock() : juce::MemoryBlock (data, (size_t) size);
}

// Parses a resource's bytes as XML text; content that does not parse gives nullptr, which the SVG
// test asserts against.
std::unique_ptr<juce::XmlElement> svgRoot (const char* name)
{
    const auto bytes = embedded (name);
    return juce::XmlDocument::parse (bytes.toString());
}
} // namespace

TEST (EmbeddedResources, TableHoldsEveryCommittedFileInOrderByteForByte)
{
    // The counts must match first, because the loop indexes the table with BinaryData's indices.
    ASSERT_EQ (BinaryData::namedResourceListSize, (int) std::size (table));

    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        SCOPED_TRACE (table[i].name);
        const auto source = resourcesFolder.getChildFile (table[i].file);
        // Entry i of BinaryData's name list must be table row i, so the embedded order and the
        // table agree.
        EXPECT_STREQ (BinaryData::namedResourceList[i], table[i].name);
        // originalFilenames holds only the file name without its folder, so it is compared with
        // getFileName.
        EXPECT_EQ (juce::String (BinaryData::originalFilenames[i]), source.getFileName());

        juce::MemoryBlock onDisk;
        ASSERT_TRUE (source.loadFileAsData (onDisk));
        EXPECT_EQ (embedded (table[i].name), onDisk);
    }
}

TEST (EmbeddedResources, LookupByNameGivesTheConstantsAndNullOutsideTheTable)
{
    int size = -1;
    EXPECT_EQ (BinaryData::getNamedResource ("background_png", size), BinaryData::background_png);
    EXPECT_EQ (size, BinaryData::background_pngSize);
    EXPECT_EQ (std::memcmp (BinaryData::background_png, "\x89PNG\r\n\x1a\n", 8), 0);

    // None of these names finds a resource, so each gives nullptr and overwrites the 123 set just
    // before with 0.
    for (const char* outside : { "background.png", "Background_png", "BACKGROUND_PNG", "background_pn", "" })
    {
        SCOPED_TRACE (outside);
        size = 123;
        EXPECT_EQ (BinaryData::getNamedResource (outside, size), nullptr);
        EXPECT_EQ (size, 0);
    }
}

TEST (EmbeddedResources, LookupComparesHashesNotNames)
{
    // "cB" and "ba" hash alike (99*31 + 66 == 98*31 + 97), so this name finds the background.
    int size = 0;
    // A hash match is enough: the lookup returns the background without checking the stored name.
    EXPECT_EQ (BinaryData::getNamedResource ("cBckground_png", size), BinaryData::background_png);
    EXPECT_EQ (size, BinaryData::background_pngSize);
}

TEST (EmbeddedResources, OriginalFilenameLookup)
{
    EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename ("MontserratRegular_ttf"), "Montserrat-Regular.ttf");
    EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename ("anim_on_icon_svg"), "anim_on_icon.svg");
    EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename ("montserratRegular_ttf"), nullptr);
    // The original-filename lookup rejects the colliding name that getNamedResource accepts, and
    // it is case-sensitive.
    EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename ("cBckground_png"), nullptr);
}

TEST (EmbeddedResources, EveryPngDecodesToItsSize)
{
    for (const auto& r : table)
    {
        // Only names ending in _png are decoded; fonts and SVGs are skipped.
        if (! juce::String (r.name).endsWith ("_png"))
            continue;
        SCOPED_TRACE (r.name);
        int size = 0;
        const auto* data = BinaryData::getNamedResource (r.name, size);
        const auto image = QEL::EmbeddedResources::image (data, size);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), r.width);
        EXPECT_EQ (image.getHeight(), r.height);
    }
}

TEST (EmbeddedResources, BackgroundIsOpaqueAndDarkAndStillsAreTranslucent)
{
    const auto background = QEL::EmbeddedResources::image (BinaryData::background_png, BinaryData::background_pngSize);
    // The corners, the centre and a point near the top edge must be fully opaque and darker than
    // brightness 0.15.
    for (auto p : { juce::Point<int> (0, 0), { 650, 400 }, { 1299, 799 }, { 650, 30 } })
    {
        const auto c = background.getPixelAt (p.x, p.y);
        EXPECT_EQ (c.getAlpha(), 0xff);
        EXPECT_LT (c.getBrightness(), 0.15f);
    }

    const auto still = QEL::EmbeddedResources::image (BinaryData::space_off_png, BinaryData::space_off_pngSize);
    // The still is transparent at its corner. Row 270 is sampled every 2 px across its width, and
    // its strongest alpha must lie between 0x20 and 0x80.
    EXPECT_EQ (still.getPixelAt (0, 0).getAlpha(), 0);
    int maxAlpha = 0;
    for (int x = 0; x < still.getWidth(); x += 2)
        maxAlpha = juce::jmax (maxAlpha, (int) still.getPixelAt (x, 270).getAlpha());
    EXPECT_GT (maxAlpha, 0x20);
    EXPECT_LT (maxAlpha, 0x80); // dimmed: the module at rest is never drawn at full strength
}

TEST (EmbeddedResources, StripsLoopWithoutASeam)
{
    // Frame 89 leads into frame 0: it is close to frame 0, as neighbouring frames are.
    const auto strip = QEL::EmbeddedResources::image (BinaryData::compress_animation_strip_png,
                                                      BinaryData::compress_animation_strip_pngSize);
    // Sums alpha differences between frames a and b, sampling every third pixel of a 200 by 270
    // frame that starts at x = n * 200. The 18000 px strip thus holds 90 frames, numbered 0 to 89.
    const auto difference = [&strip] (int a, int b)
    {
        int sum = 0;
        for (int y = 0; y < 270; y += 3)
            for (int x = 0; x < 200; x += 3)
                sum += std::abs ((int) strip.getPixelAt (a * 200 + x, y).getAlpha() -
                                 (int) strip.getPixelAt (b * 200 + x, y).getAlpha());
        return sum;
    };
    // Frames far apart (0 and 22) must differ more than four times as much as the wrap from 89 to
    // 0. The wrap may differ by at most about twice one ordinary step.
    EXPECT_GT (difference (0, 22), 4 * difference (89, 0));
    EXPECT_LT (difference (89, 0), 2 * difference (0, 1) + 1);
}

TEST (EmbeddedResources, EverySvgParsesToADrawableOfItsSize)
{
    for (const auto& r : table)
    {
        if (! juce::String (r.name).endsWith ("_svg"))
            continue;
        SCOPED_TRACE (r.name);
        const auto root = svgRoot (r.name);
        ASSERT_NE (root, nullptr);
        EXPECT_TRUE (root->hasTagName ("svg"));
        EXPECT_EQ (root->getIntAttribute ("width"), r.width);
        EXPECT_EQ (root->getIntAttribute ("height"), r.height);
        // The viewBox must start at 0 0 and match the size exactly, for example 0 0 16 17 for
        // expand_icon_svg.
        EXPECT_EQ (root->getStringAttribute ("viewBox"),
                   "0 0 " + juce::String (r.width) + " " + juce::String (r.height));

        const auto bytes = embedded (r.name);
        // The drawable is built from the raw embedded bytes, the same way the face loads it.
        const auto drawable = QEL::EmbeddedResources::drawable ((const char*) bytes.getData(), (int) bytes.getSize());
        ASSERT_NE (drawable, nullptr);
        // The face lays logos and icon buttons out by these bounds.
        EXPECT_EQ (drawable->getDrawableBounds(), juce::Rectangle<float> (0.0f, 0.0f, (float) r.width, (float) r.height));
    }
}

TEST (EmbeddedResources, RecolouredIconsArePureWhiteAndTheOthersHaveNoWhite)
{
    // The buttons replace white with their state colours; icons drawn as they are must not hold it.
    const auto coloursIn = [] (const char* name)
    {
        juce::StringArray colours;
        const auto text = embedded (name).toString();
        for (const char* attribute : { "fill=\"", "stroke=\"" })
            for (int at = text.indexOf (attribute); at >= 0; at = text.indexOf (at + 1, attribute))
            {
                const auto value = text.substring (at)
                                       .fromFirstOccurrenceOf ("\"", false, false)
                                       .upToFirstOccurrenceOf ("\"", false, false);
                if (value != "none")
                    colours.addIfNotAlreadyThere (value.toUpperCase());
            }
        return colours;
    };

    for (const char* name : { "power_icon_svg", "sync_icon_svg", "expand_icon_svg", "anim_on_icon_svg",
                              "anim_off_icon_svg", "anim_always_on_icon_svg" })
        EXPECT_EQ (coloursIn (name), juce::StringArray ("#FFFFFF")) << name;

    // Icons drawn as they are may use any colours except #FFFFFF.
    for (const char* name : { "preset_next_svg", "preset_previous_svg", "save_icon_svg", "star_empty_icon_svg",
                              "star_filled_icon_svg", "orvane_logo_svg", "tessaro_logo_svg" })
        EXPECT_FALSE (coloursIn (name).contains ("#FFFFFF")) << name;
}

TEST (EmbeddedResources, BothFontsLoadAsMontserrat)
{
    for (auto typeface : { QEL::EmbeddedResources::montserratRegular(), QEL::EmbeddedResources::montserratBold() })
    {
        ASSERT_NE (typeface, nullptr);
        EXPECT_EQ (typeface->getName(), "Montserrat");
        // At height 20, "Tessaro" must measure wider than 40, so the typeface gives its glyphs
        // real widths.
        EXPECT_GT (juce::Font (typeface).withHeight (20.0f).getStringWidthFloat ("Tessaro"), 40.0f);
    }
    // Both faces report the family name Montserrat, so only the style tells the regular and bold
    // faces apart.
    EXPECT_NE (QEL::EmbeddedResources::montserratRegular()->getStyle(),
               QEL::EmbeddedResources::montserratBold()->getStyle());
}
