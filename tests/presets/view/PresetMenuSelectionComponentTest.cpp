/*
 * Tests the preset list component: the order PresetFileComparator gives preset files, how the list
 * flattens the Factory and User trees into rows under headers, how favourites are read from a file
 * at construction and written back at destruction, how a click loads a preset or toggles its star
 * depending on where it lands, and the layout and painting. Each fixture test writes presets under
 * root() in a sandbox and builds a PresetMenuSelectionComponent on the fixture's store. It then
 * checks the component's rows, its listBoxModel and the favourites file.
 */
#include "presets/view/PresetMenuSelectionComponent.h"
#include "PresetViewsTestSupport.h"

#include <gtest/gtest.h>

using namespace presets_test;
using tessaro::gui::PresetMenuSelectionComponent;

namespace
{
// Builds a StringArray from a brace list, so expected favourite entries joined from juce::String
// pieces can be compared with EXPECT_EQ.
juce::StringArray strings (std::initializer_list<juce::String> items)
{
    juce::StringArray result;
    for (const auto& item : items)
        result.add (item);
    return result;
}

// Adds helpers that turn the component's rows and the favourites file into strings, so each test
// checks a whole list in one assertion.
struct PresetListTest : PresetViewsFixture
{
    // The favourites file is a child named favorites directly under the preset root, beside the
    // Factory and User folders.
    juce::File favouritesFile() const { return root().getChildFile ("favorites"); }

    /** Rows as "name" for presets, "[name]" for headers, "*" after favourites. */
    static juce::StringArray rowTexts (const PresetMenuSelectionComponent& list)
    {
        juce::StringArray texts;
        for (const auto& row : list.rows)
            texts.add (row.header ? "[" + row.name + "]" : row.name + (row.favourite ? "*" : ""));
        return texts;
    }

    // Reads the favourites file back as tag=path entries, keeping empty and duplicate entries in
    // file order. A missing or unparsable file gives an empty list. A root tag other than
    // favorites fails the test, but its children are still listed.
    juce::StringArray favouritePaths() const
    {
        juce::StringArray paths;
        if (auto xml = juce::parseXML (favouritesFile()))
        {
            EXPECT_EQ (xml->getTagName(), "favorites");
            for (auto* child : xml->getChildIterator())
                paths.add (child->getTagName() + "=" + child->getStringAttribute ("path"));
        }
        return paths;
    }
};
} // namespace

// Pins the product order. Names reading Init in any case come first, then names starting with
// VOCAL in capitals, then FX in capitals. The rest are ordered case-insensitively, with numbers
// compared by value. For example, vocal soft and fx a fall into the rest, so they sort after FX b,
// and Preset 2 comes before Preset 10.
TEST (PresetFileComparator, ProductOrder)
{
    using C = tessaro::gui::PresetFileComparator;
    const juce::File folder ("/presets");
    // Sorts bare names as .orvane files in one folder and returns them without the extension, so
    // only the names decide the order.
    auto sorted = [&] (std::initializer_list<const char*> names)
    {
        juce::Array<juce::File> files;
        for (auto n : names)
            files.add (folder.getChildFile (juce::String (n) + ".orvane"));
        C comparator;
        files.sort (comparator);
        juce::StringArray result;
        for (auto& f : files)
            result.add (f.getFileNameWithoutExtension());
        return result;
    };

    EXPECT_EQ (sorted ({ "FX Air", "Init", "Bright", "VOCAL Pop" }),
               juce::StringArray ({ "Init", "VOCAL Pop", "FX Air", "Bright" }));
    EXPECT_EQ (sorted ({ "vocal soft", "init", "VOCAL b", "fx a", "FX b" }),
               juce::StringArray ({ "init", "VOCAL b", "FX b", "fx a", "vocal soft" }));
    EXPECT_EQ (sorted ({ "Preset 10", "Preset 2", "Banana", "apple" }),
               juce::StringArray ({ "apple", "Banana", "Preset 2", "Preset 10" }));

    // Two entries reading "Init" tie on the group and fall back to the names, so sorting many
    // of them stays a strict weak order.
    EXPECT_EQ (C::compareElements (folder.getChildFile ("Init.orvane"), folder.getChildFile ("Init.orvane")), 0);
    // Letter case alone gives 0 in both directions, so INIT and init tie rather than being ordered
    // one way only.
    EXPECT_EQ (C::compareElements (folder.getChildFile ("INIT.orvane"), folder.getChildFile ("init.orvane")), 0);
    EXPECT_EQ (C::compareElements (folder.getChildFile ("init.orvane"), folder.getChildFile ("INIT.orvane")), 0);
    // A file without the extension sorts before the same name with it, so the fallback looks at
    // more than the name without its extension.
    EXPECT_LT (C::compareElements (folder.getChildFile ("Init"), folder.getChildFile ("Init.orvane")), 0);
    juce::Array<juce::File> inits;
    // Forty entries alternate Init and INIT, and every third one has no extension, so all of them
    // tie on the group. The sort must finish with all 40 still present.
    for (int i = 0; i < 40; ++i)
        inits.add (folder.getChildFile ((i % 2 == 0 ? "Init" : "INIT") + juce::String (i % 3 == 0 ? "" : ".orvane")));
    C comparator;
    inits.sort (comparator);
    EXPECT_EQ (inits.size(), 40);
}

TEST_F (PresetListTest, RowsFlattenEachTreeInProductOrderUnderTwoHeaders)
{
    writePreset ("Factory/Bright.orvane");
    writePreset ("Factory/VOCAL Pop.orvane");
    writePreset ("Factory/Init.orvane");
    writePreset ("User/Lead.orvane");
    writePreset ("User/FX Chains/Wide.orvane");
    writePreset ("User/FX Chains/Dub.orvane");
    writePreset ("User/Air.orvane");
    // A non-preset file and a preset whose root tag belongs to another product both give no row.
    writeText (root().getChildFile ("User/readme.txt"), "x");
    writePreset ("User/Other.orvane", "<other_product/>");

    PresetMenuSelectionComponent list (&store);
    // Presets in the FX Chains subfolder come before the User folder's own files and add no
    // header, so only the two top folders give headers: nine rows in all.
    EXPECT_EQ (rowTexts (list), juce::StringArray ({ "[Factory]", "Init", "VOCAL Pop", "Bright", "[User]", "Dub", "Wide",
                                                     "Air", "Lead" }));
    EXPECT_EQ (list.listBox.getModel()->getNumRows(), 9);
    // Row 1 is the first preset after the Factory header, and rows carry full paths, which are
    // what a click loads and what favourites store.
    EXPECT_EQ (list.rows[1].path, root().getChildFile ("Factory/Init.orvane").getFullPathName());
}

TEST_F (PresetListTest, MissingFoldersGiveTheHeadersOnly)
{
    // The two headers appear even when neither folder exists.
    PresetMenuSelectionComponent list (&store);
    EXPECT_EQ (rowTexts (list), juce::StringArray ({ "[Factory]", "[User]" }));
}

TEST_F (PresetListTest, FavouritesAreReadAtBuildAndWrittenAtDestruction)
{
    const auto lead = writePreset ("User/Lead.orvane");
    const auto air = writePreset ("User/Air.orvane");
    // The file holds Lead twice, an entry with no path and a path to a missing file. All four are
    // kept in favourites, Lead is shown starred, and the file is written back unchanged.
    writeText (favouritesFile(), "<favorites><favorite path=\"" + lead.getFullPathName()
                                     + "\"/><favorite/><favorite path=\"" + lead.getFullPathName()
                                     + "\"/><favorite path=\"/gone.orvane\"/></favorites>");
    {
        PresetMenuSelectionComponent list (&store);
        EXPECT_EQ (rowTexts (list), juce::StringArray ({ "[Factory]", "[User]", "Air", "Lead*" }));
        EXPECT_EQ (list.favourites.size(), 4);
    }
    // Unchanged: the same entries in the same order, the empty one included.
    EXPECT_EQ (favouritePaths(),
               strings ({ "favorite=" + lead.getFullPathName(), "favorite=", "favorite=" + lead.getFullPathName(),
                          "favorite=/gone.orvane" }));

    {
        // The rows here are [Factory], [User], Air, Lead, so row 2 is Air and row 3 is Lead, and a
        // fraction of 0.9 lands in the star zone.
        PresetMenuSelectionComponent list (&store);
        list.listBoxModel->handleRowClick (3, 0.9f); // unmark Lead: both copies go
        list.listBoxModel->handleRowClick (2, 0.9f); // mark Air
        list.listBoxModel->handleRowClick (3, 0.9f); // mark Lead again: once
        EXPECT_EQ (rowTexts (list), juce::StringArray ({ "[Factory]", "[User]", "Air*", "Lead*" }));
    }
    // Entries that match no row stay in front in their old order, while Air and Lead, marked in
    // that order, are appended after them.
    EXPECT_EQ (favouritePaths(), strings ({ "favorite=", "favorite=/gone.orvane",
                                                      "favorite=" + air.getFullPathName(),
                                                      "favorite=" + lead.getFullPathName() }));
}

TEST_F (PresetListTest, DamagedFavouritesFileGivesNoneAndIsReplaced)
{
    const auto lead = writePreset ("User/Lead.orvane");

    // Each damaged content, the empty file included, reads as no favourites. Marking row 2, the
    // only preset after the two headers, then makes the write at destruction replace the file with
    // one valid entry.
    for (auto damaged : { "<favorites><favorite path=", "\xff\xfe\x00garbage", "" })
    {
        writeText (favouritesFile(), damaged);
        {
            PresetMenuSelectionComponent list (&store);
            EXPECT_TRUE (list.favourites.isEmpty());
            list.listBoxModel->handleRowClick (2, 0.9f);
        }
        EXPECT_EQ (favouritePaths(), juce::StringArray ({ "favorite=" + lead.getFullPathName() }));
    }

    favouritesFile().deleteFile();
    // With the whole root gone, building and destroying a list is enough to write an empty
    // favourites file together with its folders.
    root().deleteRecursively();
    {
        PresetMenuSelectionComponent list (&store);
    }
    EXPECT_TRUE (favouritesFile().existsAsFile()); // created with its folders
    EXPECT_TRUE (favouritePaths().isEmpty());
}

TEST_F (PresetListTest, ClicksLoadOrToggleByWhereTheyLand)
{
    const auto lead = writePreset ("User/Lead.orvane");
    store.loadPreset (lead, false);
    // The processor's onApply sets changed on each apply. After the loads from the list below, the
    // store must still report false.
    store.changed = true;
    PresetMenuSelectionComponent list (&store);
    int loaded = 0;
    list.onPresetLoaded = [&] { ++loaded; };
    list.setVisible (true);

    list.listBoxModel->handleRowClick (0, 0.5f); // a header: nothing
    list.listBoxModel->handleRowClick (2, 0.9f); // star zone: toggles, no load
    EXPECT_EQ (processor.appliedFiles.size(), 1);
    EXPECT_TRUE (list.rows[2].favourite);

    for (auto fraction : { 0.5f, 0.85f, 0.95f }) // elsewhere, the zone's own edges included: loads, forced
        list.listBoxModel->handleRowClick (2, fraction);
    // The three loads come on top of the one before the list existed, giving four applied files.
    // onPresetLoaded counts only those three, not the star toggle.
    EXPECT_EQ (processor.appliedFiles.size(), 4);
    EXPECT_EQ (loaded, 3);
    EXPECT_FALSE (store.changed);
    EXPECT_TRUE (list.rows[2].favourite);
    EXPECT_TRUE (list.isVisible());

    // The list stays visible after loads until hideAfterLoad is set; then a load hides it.
    list.hideAfterLoad = true;
    list.listBoxModel->handleRowClick (2, 0.1f);
    EXPECT_FALSE (list.isVisible());
}

TEST_F (PresetListTest, LayoutAndPainting)
{
    writePreset ("User/Lead.orvane");
    PresetMenuSelectionComponent list (&store);
    list.setBounds (0, 0, 304, 740);
    // The list box sits inside a 10 px margin on every side: 304 - 2 * 10 = 284 wide and 740 - 2 *
    // 10 = 720 high.
    EXPECT_EQ (list.listBox.getBounds(), juce::Rectangle<int> (10, 10, 284, 720));
    EXPECT_EQ (list.listBox.getRowHeight(), 38);
    EXPECT_EQ (list.listBox.getViewport()->getScrollBarThickness(), 13);
    // The vertical scroll bar draws with the component's own scrollBarLookAndFeel member.
    EXPECT_EQ (&list.listBox.getViewport()->getVerticalScrollBar().getLookAndFeel(),
               static_cast<juce::LookAndFeel*> (&list.scrollBarLookAndFeel));

    // Outline: sides and rounded bottom, no top edge.
    list.outlineColour = juce::Colours::red;
    juce::Image image (juce::Image::ARGB, 304, 740, true);
    {
        juce::Graphics g (image);
        list.paintOverChildren (g);
    }
    // Pixels near the left side and near the bottom carry the red outline, while one near the top
    // stays transparent.
    EXPECT_GT (image.getPixelAt (2, 300).getRed(), 100);
    EXPECT_GT (image.getPixelAt (150, 737).getRed(), 100);
    EXPECT_EQ (image.getPixelAt (150, 2).getAlpha(), 0);

    // Rows: a favourite shows the filled star, a selected row its fill and an empty star.
    auto& model = *list.listBoxModel;
    model.selectedRowColour = juce::Colours::blue;
    // Paints one row at the list box's width and row height, 284 by 38, selected or not.
    auto paintRow = [&] (int row, bool selected)
    {
        juce::Image rowImage (juce::Image::ARGB, 284, 38, true);
        juce::Graphics g (rowImage);
        model.paintListBoxItem (row, g, 284, 38, selected);
        return rowImage;
    };
    // Counts opaque, strongly blue pixels in the star's box, x 250 to 265 and y 10 to 27. Blue is
    // used because selectedRowColour is blue.
    auto starInk = [] (const juce::Image& img)
    {
        int ink = 0;
        for (int y = 10; y < 28; ++y)
            for (int x = 250; x < 266; ++x)
                ink += img.getPixelAt (x, y).getAlpha() > 0 && img.getPixelAt (x, y).getBlue() > 200 ? 1 : 0;
        return ink;
    };
    // Row 2 is Lead; it is neither a favourite nor selected, so no star ink is drawn.
    EXPECT_EQ (starInk (paintRow (2, false)), 0);
    list.rows.getReference (2).favourite = true;
    EXPECT_GT (starInk (paintRow (2, false)), 0);
    list.rows.getReference (2).favourite = false;
    const auto selected = paintRow (2, true);
    EXPECT_EQ (selected.getPixelAt (5, 5), juce::Colour (juce::Colours::blue));
    EXPECT_EQ (selected.getPixelAt (281, 5).getAlpha(), 0); // the fill stops 4 px short
    EXPECT_GT (starInk (selected), 0);
    EXPECT_EQ (paintRow (1, true).getPixelAt (5, 5).getAlpha(), 0); // a header shows no selection
}
