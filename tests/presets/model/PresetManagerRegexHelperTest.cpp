/*
 * Checks how a folder name with a "_NN " prefix splits into a shown name and a sort key, and how
 * PresetFileComparator orders a folder listing. The table test feeds each name to both
 * sanitizeFolderName and extractFolderOrder, so the two stay consistent. The comparator tests
 * build real folders and files in a TempFolder, because the comparator tells folders from files on
 * disk and reads .qelpreset contents. In the resulting order, folders come first by key, .orvane
 * files come in natural case-insensitive name order, and .qelpreset files come by their order
 * attribute.
 */
#include "presets/model/PresetManagerRegexHelper.h"
#include "PresetsTestSupport.h"

#include <gtest/gtest.h>

using namespace presets_test;

TEST (PresetManagerRegexHelper, FolderPrefixGivesTheShownNameAndTheSortKey)
{
    // One row of the table: the input folder name, the name it should show, and the sort key it
    // should yield.
    struct Case
    {
        const char* name;
        const char* shownName;
        int order;
    };

    // A prefix counts only as an underscore, exactly two digits and a space, and it may follow
    // other text ("Mix_12 Bus" gives "Bus" and 12). Only the first match is stripped, so "_00 _04
    // Inner" keeps "_04 Inner" with key 0. "_05 " leaves an empty name with key 5. One digit,
    // three digits, letters, a missing underscore or space, and the empty name all keep the name
    // unchanged with key 999.
    const Case cases[] = {
        { "_01 Warm Up", "Warm Up", 1 },
        { "_02 Lead Vocals", "Lead Vocals", 2 },
        { "_99 Z", "Z", 99 },
        { "_05 ", "", 5 },
        { "_07 X", "X", 7 },
        { "Mix_12 Bus", "Bus", 12 },
        { "Drums_03 Kick", "Kick", 3 },
        { "_00 _04 Inner", "_04 Inner", 0 },
        { "Warm Up", "Warm Up", 999 },
        { "_1 X", "_1 X", 999 },
        { "_ab Y", "_ab Y", 999 },
        { "01 Z", "01 Z", 999 },
        { "_07X", "_07X", 999 },
        { "_123 Long", "_123 Long", 999 },
        { "", "", 999 },
    };

    for (const auto& c : cases)
    {
        // Streaming the input name labels whichever row fails.
        EXPECT_EQ (PresetManagerRegexHelper::sanitizeFolderName (c.name), juce::String (c.shownName)) << c.name;
        EXPECT_EQ (PresetManagerRegexHelper::extractFolderOrder (c.name), c.order) << c.name;
    }
}

TEST (PresetManagerRegexHelper, ShownNameKeepsNonAsciiText)
{
    // The escaped bytes form a multi-byte UTF-8 name, and only the ASCII prefix should be removed
    // from it.
    const auto name = juce::String (juce::CharPointer_UTF8 ("_04 Ch\xc5\x93urs \xe2\x99\xab"));
    EXPECT_EQ (PresetManagerRegexHelper::sanitizeFolderName (name),
               juce::String (juce::CharPointer_UTF8 ("Ch\xc5\x93urs \xe2\x99\xab")));
}

namespace
{
/** One folder listing sorted with the comparator, as names in the resulting order. */
juce::StringArray sortedNames (juce::Array<juce::File> entries)
{
    // Array::sort calls the comparator object's compareElements for each pair.
    PresetFileComparator comparator;
    entries.sort (comparator);

    juce::StringArray names;
    for (const auto& entry : entries)
        names.add (entry.getFileName());
    return names;
}
} // namespace

// Folder keys 1, 2, 99 and 999 put "Warm Up" after every prefixed folder. "a" sorts before "B"
// because case is ignored, and "Preset 2" sorts before "Preset 10" because the digits compare as
// numbers.
TEST (PresetFileComparator, FoldersFirstByPrefixThenFilesInNaturalOrderIgnoringCase)
{
    // folder/
    //   Warm Up/        (no prefix: key 999)     _99 Z/    _02 Lead/    _01 Intro/
    //   Preset 10.orvane   Preset 2.orvane   B.orvane   a.orvane
    TempFolder temp;
    juce::Array<juce::File> entries;

    // The directories must really exist, since the comparator decides folder versus file from the
    // disk.
    for (const auto* folder : { "Warm Up", "_99 Z", "_02 Lead", "_01 Intro" })
    {
        entries.add (temp.folder.getChildFile (folder));
        entries.getLast().createDirectory();
    }

    for (const auto* file : { "Preset 10.orvane", "Preset 2.orvane", "B.orvane", "a.orvane" })
        entries.add (writeText (temp.folder.getChildFile (file), "<orvane_tessaro/>"));

    EXPECT_EQ (sortedNames (entries), (juce::StringArray { "_01 Intro", "_02 Lead", "_99 Z", "Warm Up", "a.orvane",
                                                           "B.orvane", "Preset 2.orvane", "Preset 10.orvane" }));
}

// The only key below 0 is -4, so that file leads. The four files with key 0 (unparsable, .orvane,
// text and missing) then fall into name order t, u, w, x, ahead of keys 2 and 10.
TEST (PresetFileComparator, QelpresetFilesSortByTheirOrderAttribute)
{
    // "order" read like atoi: " 2" -> 2, "10abc" -> 10, "x" -> 0, missing -> 0; an
    // "orvane" file is never opened (key 0) and a missing file has key 0.
    TempFolder temp;
    const auto file = [&temp] (const char* name, const char* text)
    { return writeText (temp.folder.getChildFile (name), text); };

    const juce::Array<juce::File> entries {
        file ("z ten.qelpreset", R"(<p order="10abc"/>)"),
        file ("y two.qelpreset", R"(<p order=" 2"/>)"),
        file ("x none.qelpreset", R"(<p/>)"),
        file ("w text.qelpreset", R"(<p order="x"/>)"),
        file ("v minus.qelpreset", R"(<p order="-4"/>)"),
        file ("u product.orvane", R"(<p order="50"/>)"),
        file ("t broken.qelpreset", R"(order="1")"),
    };

    EXPECT_EQ (sortedNames (entries),
               (juce::StringArray { "v minus.qelpreset", "t broken.qelpreset", "u product.orvane", "w text.qelpreset",
                                    "x none.qelpreset", "y two.qelpreset", "z ten.qelpreset" }));
}

// compareElements is static and returns exactly -1, 1 or 0. A folder sorts before a file whichever
// side it is on, and the same path compares equal whether it is a file or a folder.
TEST (PresetFileComparator, ComparesSymmetricallyAndEqualPathsAreEqual)
{
    TempFolder temp;
    const auto folder = temp.folder.getChildFile ("_05 Bank");
    folder.createDirectory();
    const auto file = writeText (temp.folder.getChildFile ("a.orvane"), "<p/>");

    EXPECT_EQ (PresetFileComparator::compareElements (folder, file), -1);
    EXPECT_EQ (PresetFileComparator::compareElements (file, folder), 1);
    EXPECT_EQ (PresetFileComparator::compareElements (file, file), 0);
    EXPECT_EQ (PresetFileComparator::compareElements (folder, folder), 0);
}
