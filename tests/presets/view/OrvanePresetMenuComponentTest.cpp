/*
 * Drives the brand preset bar against the fixture's preset store, with its dialogs replaced by
 * scripted hooks. Each test writes preset files under the sandbox root, loads one through the
 * store, builds a bar and checks its menu tree, IDs, ticks, label, stepping, saving, renaming or
 * browsing. The hooks replay queued answers (menu choices, confirmations, form answers, a file to
 * open) and record what was shown. Assertions therefore read both the store and the recorded
 * dialogs. Most tests write their files before makeBar, so the bar's first scan already sees them.
 */
#include "presets/view/OrvanePresetMenuComponent.h"
#include "PresetViewsTestSupport.h"

#include <gtest/gtest.h>

using namespace presets_test;

namespace
{
/** The brand bar on the fixture's store, its dialogs scripted. */
struct OrvanePresetMenuTest : PresetViewsFixture
{
    // Builds a bar over the fixture's store and installs the scripted hooks. Menus, confirmations,
    // forms and warnings then go through the script.
    std::unique_ptr<juce::OrvanePresetMenuComponent> makeBar()
    {
        auto bar = std::make_unique<juce::OrvanePresetMenuComponent> (&store);
        bar->dialogs = dialogs.hooks();
        return bar;
    }

    // Lists the bar's preset entries as paths relative to the root, in the bar's order. Previous
    // and next follow this same order.
    juce::StringArray entryNames (const juce::OrvanePresetMenuComponent& bar) const
    {
        juce::StringArray names;
        for (const auto& entry : bar.presets)
            names.add (juce::File (entry.path).getRelativePathFrom (root()));
        return names;
    }
};

/** A tree in menu order:

      Init.orvane                  1
      Factory/_02 Pop/Pop A        3   (sub-folder after '_01 Rock': full paths compare)
      Factory/_01 Rock/Rock A      2
      Factory/Bright               4   (folders before files)
      User/Lead                    5
      Factory/notes.txt            -   (not a preset)
*/
void writeTree (OrvanePresetMenuTest& t)
{
    t.writePreset ("Init.orvane");
    t.writePreset ("Factory/_02 Pop/Pop A.orvane");
    t.writePreset ("Factory/_01 Rock/Rock A.orvane");
    t.writePreset ("Factory/Bright.orvane", factoryPresetText);
    t.writePreset ("User/Lead.orvane");
    // notes.txt lies inside Factory but is missing from the expected entries, so only preset files
    // are listed.
    writeText (t.root().getChildFile ("Factory/notes.txt"), "notes");
}
} // namespace

TEST_F (OrvanePresetMenuTest, MenuHoldsTheTreesInOrderWithTicksAndIds)
{
    writeTree (*this);
    store.loadPreset (root().getChildFile ("Factory/_02 Pop/Pop A.orvane"), false);
    auto bar = makeBar();

    // This order differs from the writing order: _01 Rock sorts before _02 Pop, and Bright follows
    // the sub-folders. IDs are 1-based positions in this list, so Pop A is 3, Bright 4 and Lead 5.
    EXPECT_EQ (entryNames (*bar), juce::StringArray ({ "Init.orvane", "Factory/_01 Rock/Rock A.orvane",
                                                       "Factory/_02 Pop/Pop A.orvane", "Factory/Bright.orvane",
                                                       "User/Lead.orvane" }));
    // Init stands alone at the top, followed by two sub-menus whose texts end in a slash. Item
    // texts drop the file extension.
    EXPECT_EQ (itemTexts (*bar->presetPopupMenu), juce::StringArray ({ "Init", "Factory Presets/", "User Presets/" }));
    // The "_01 " and "_02 " folder prefixes are stripped from the shown names. The folders still
    // sort by their full names.
    EXPECT_EQ (itemTexts (*bar->factoryMenu), juce::StringArray ({ "Rock/", "Pop/", "Bright" }));
    EXPECT_EQ (findItem (*bar->factoryMenu, "Bright")->itemID, 4);

    const auto* pop = findItem (*bar->factoryMenu, "Pop");
    // Ticks follow the loaded preset up the tree. The Pop folder and its Pop A item are ticked;
    // the Rock folder is not.
    EXPECT_TRUE (pop->isTicked);
    EXPECT_FALSE (findItem (*bar->factoryMenu, "Rock")->isTicked);
    EXPECT_TRUE (findItem (*pop->subMenu, "Pop A")->isTicked);
    EXPECT_EQ (findItem (*pop->subMenu, "Pop A")->itemID, 3);
    EXPECT_EQ (bar->presetLabel.getText(), "Pop A");
    EXPECT_EQ (bar->getPresetId (root().getChildFile ("User/Lead.orvane")), 5);
    // Lookup compares exact paths, so a case-changed name returns -1.
    EXPECT_EQ (bar->getPresetId (root().getChildFile ("User/lead.orvane")), -1);
}

TEST_F (OrvanePresetMenuTest, PreviousAndNextFollowTheMenuWithoutWrapping)
{
    writeTree (*this);
    store.loadPreset (root().getChildFile ("Factory/Bright.orvane"), false);
    auto bar = makeBar();

    bar->nextPreset(); // from the last factory preset into the user tree
    EXPECT_EQ (store.getCurrentPreset(), root().getChildFile ("User/Lead.orvane"));
    bar->nextPreset();
    EXPECT_EQ (store.getCurrentPreset(), root().getChildFile ("User/Lead.orvane"));
    // The two applied files are the initial load of Bright and the step to Lead.
    EXPECT_EQ (processor.appliedFiles.size(), 2); // the load at the end did nothing

    bar->previousPreset();
    bar->previousPreset();
    // Two steps back from Lead pass Bright and land on Pop A, the entry just before it.
    EXPECT_EQ (store.getCurrentPreset(), root().getChildFile ("Factory/_02 Pop/Pop A.orvane"));
    EXPECT_EQ (bar->presetLabel.getText(), "Pop A");

    store.loadPreset (root().getChildFile ("Init.orvane"), false);
    // At the first entry, previous does nothing, matching the no-wrap rule at the end of the list.
    bar->previousPreset();
    EXPECT_EQ (store.getCurrentPreset(), root().getChildFile ("Init.orvane"));
}

TEST_F (OrvanePresetMenuTest, EmptyTreeGivesEmptySubMenusAndInertSteps)
{
    auto bar = makeBar();
    // With no files, only the two sub-menu headers appear. Both steps must then cope with an empty
    // list and apply nothing.
    EXPECT_EQ (itemTexts (*bar->presetPopupMenu), juce::StringArray ({ "Factory Presets/", "User Presets/" }));
    bar->nextPreset();
    bar->previousPreset();
    EXPECT_TRUE (processor.appliedFiles.isEmpty());
}

TEST_F (OrvanePresetMenuTest, ChoosingFromTheMenuLoadsForcedAndAnInvalidDefaultLoadsNothing)
{
    // Init holds text that is not XML. It is still listed but cannot be loaded.
    writePreset ("Init.orvane", "not xml");
    const auto bright = writePreset ("Factory/Bright.orvane");
    store.loadPreset (bright, false);
    store.changed = true;
    auto bar = makeBar();

    // One answer is used per showPresetMenu call. With Init as ID 1 and Bright as ID 2, the first
    // call picks Bright and the second picks the broken Init.
    dialogs.menuAnswers = { 2, 1 };
    bar->showPresetMenu(); // the current preset again: reloaded, changes dropped
    EXPECT_EQ (processor.appliedFiles.size(), 2);
    EXPECT_FALSE (store.changed);
    // The recorded width shows that the preset menu opens 175 wide.
    EXPECT_EQ (dialogs.menuWidths.front(), 175);

    bar->showPresetMenu(); // the damaged default preset is listed first but loads nothing
    EXPECT_EQ (itemTexts (dialogs.menus.back()).getReference (0), "Init");
    // The count stays at 2, so the failed Init load applied nothing to the processor.
    EXPECT_EQ (processor.appliedFiles.size(), 2);
}

TEST_F (OrvanePresetMenuTest, FontShowsUnsavedChangesOfUserPresetsOnly)
{
    const auto bright = writePreset ("Factory/Bright.orvane", factoryPresetText);
    const auto lead = writePreset ("User/Lead.orvane");
    auto bar = makeBar();
    bar->presetFont = juce::Font (19.0f);
    bar->changedPresetFont = juce::Font (19.0f, juce::Font::italic);

    store.loadPreset (lead, false);
    store.changed = true;
    // timerCallback is called by hand instead of waiting on a timer. For a user preset with
    // changed set, it switches the label to the changed font.
    bar->timerCallback();
    EXPECT_TRUE (bar->presetLabel.getFont().isItalic());

    store.loadPreset (bright, false);
    // Loading Bright resets the label to the plain font at once, without a timer tick.
    EXPECT_FALSE (bar->presetLabel.getFont().isItalic());
    store.changed = true;
    bar->timerCallback();
    // Bright was written with factory text under Factory, and the tick keeps the plain font even
    // with changed set.
    EXPECT_FALSE (bar->presetLabel.getFont().isItalic());
}

TEST_F (OrvanePresetMenuTest, SaveMenuOffersOverwriteForUserPresetsOnly)
{
    const auto bright = writePreset ("Factory/Bright.orvane", factoryPresetText);
    const auto lead = writePreset ("User/Lead.orvane");
    auto bar = makeBar();

    store.loadPreset (bright, false);
    // The width argument of 195 shows up as the recorded menu width. With Bright loaded, only the
    // save-as item is offered.
    bar->showSavePresetMenu (nullptr, 195.0f);
    EXPECT_EQ (itemTexts (dialogs.menus.back()), juce::StringArray ({ "Save as new preset..." }));
    EXPECT_EQ (dialogs.menuWidths.back(), 195);

    store.loadPreset (lead, false);
    store.changed = true;
    // The menu answer picks the overwrite item, and the confirm answer accepts the question that
    // follows.
    dialogs.menuAnswers = { juce::OrvanePresetMenuComponent::overwriteItemId };
    dialogs.confirmAnswers = { true };
    processor.stateMarker = "overwritten";
    bar->showSavePresetMenu (nullptr, 0.0f);
    EXPECT_EQ (itemTexts (dialogs.menus.back()),
               juce::StringArray ({ "Overwrite current preset", "Save as new preset..." }));
    EXPECT_EQ (dialogs.confirms,
               juce::StringArray ({ "Overwrite preset: Are you sure you want to overwrite current preset?" }));
    // The file now holds stateMarker, so the processor's state went into the loaded user preset.
    // The save also clears the changed flag.
    EXPECT_TRUE (lead.loadFileAsString().contains ("overwritten"));
    EXPECT_FALSE (store.changed);
}

TEST_F (OrvanePresetMenuTest, FailedOverwriteIsReportedAndKeepsTheChangedMark)
{
    const auto lead = writePreset ("User/Lead.orvane");
    auto bar = makeBar();
    store.loadPreset (lead, false);
    store.changed = true;
    // The file is deleted under the store, so the overwrite that follows reports an error.
    lead.deleteFile();

    dialogs.confirmAnswers = { true };
    bar->overwriteCurrentPreset();
    EXPECT_EQ (dialogs.warnings, juce::StringArray ({ "Save preset: An error occured while saving your preset" }));
    // A failed write leaves changed set, so the unsaved mark is kept.
    EXPECT_TRUE (store.changed);
}

TEST_F (OrvanePresetMenuTest, SaveAsWritesIntoTheChosenBankAndMakesItCurrent)
{
    auto bar = makeBar();

    dialogs.formAnswers = { answer ("Lead", "Bank 1") };
    bar->savePresetAs();
    ASSERT_EQ (dialogs.forms.size(), 1u);
    const auto& form = dialogs.forms.front();
    EXPECT_EQ (form.title, "New preset");
    EXPECT_TRUE (form.withBank && form.withName && ! form.withTypeAndGenre);
    // With no banks yet, the form suggests "Bank 1" and "New Preset".
    EXPECT_EQ (form.initial.bank, "Bank 1"); // no banks yet
    EXPECT_EQ (form.initial.name, "New Preset");

    // The preset lands in User/<bank>/<name> with the extension added. It becomes current, and its
    // ID 1 as the only entry shows the bar rescanned after the save.
    const auto saved = root().getChildFile ("User/Bank 1/Lead.orvane");
    EXPECT_TRUE (store.isQELPreset (saved));
    EXPECT_EQ (store.getCurrentPreset(), saved);
    EXPECT_EQ (bar->presetLabel.getText(), "Lead");
    EXPECT_EQ (bar->getPresetId (saved), 1);
    EXPECT_TRUE (dialogs.warnings.isEmpty());
}

TEST_F (OrvanePresetMenuTest, SavedStateLosesTypeAndCarriesGenreAndTagWhenAsked)
{
    auto bar = makeBar();
    bar->showTypeAndGenre = true;
    auto state = processor.getPluginState();

    // With showTypeAndGenre set, the answer's fields come out with Rap as the tag and All as the
    // genre attribute.
    bar->saveNewPreset ({ "", "Lead", "Rap", "All" });
    const auto xml = juce::parseXML (root().getChildFile ("User/Lead.orvane"));
    ASSERT_NE (xml, nullptr);
    EXPECT_FALSE (xml->hasAttribute ("type"));
    // genre must be the file's second attribute, and there is no type attribute.
    EXPECT_EQ (xml->getAttributeName (1), "genre");
    EXPECT_EQ (xml->getStringAttribute ("genre"), "All");
    EXPECT_EQ (xml->getStringAttribute ("tag"), "Rap");
}

TEST_F (OrvanePresetMenuTest, EmptyNameWritesNothingButTheBankFolder)
{
    auto bar = makeBar();
    // An empty name returns an empty message and writes no file. It still creates the bank folder
    // and raises no warning.
    EXPECT_EQ (bar->saveNewPreset (answer ("", "New Bank")), "");
    EXPECT_TRUE (root().getChildFile ("User/New Bank").isDirectory());
    EXPECT_TRUE (root().getChildFile ("User/New Bank").findChildFiles (juce::File::findFiles, true).isEmpty());
    EXPECT_TRUE (dialogs.warnings.isEmpty());
}

TEST_F (OrvanePresetMenuTest, SavingOverAnExistingPresetAsksFirst)
{
    const auto lead = writePreset ("User/Lead.orvane", "<orvane_tessaro old=\"1\"/>");
    auto bar = makeBar();
    // With the bank selector off, the bank answer is ignored and the preset goes straight into
    // User.
    bar->showBankSelector = false;

    // The first confirmation is declined, so the old file stays. The second is accepted, so the
    // file then holds "current state".
    dialogs.confirmAnswers = { false, true };
    bar->saveNewPreset (answer ("Lead", "ignored without the selector"));
    EXPECT_EQ (dialogs.confirms,
               juce::StringArray ({ "Overwrite preset: Are you sure you want to overwrite existing preset?" }));
    EXPECT_TRUE (lead.loadFileAsString().contains ("old"));

    bar->saveNewPreset (answer ("Lead"));
    EXPECT_TRUE (lead.loadFileAsString().contains ("current state"));
    EXPECT_FALSE (root().getChildFile ("User/ignored without the selector").exists());
}

TEST_F (OrvanePresetMenuTest, SavingOverTheCurrentPresetClearsItsChangedMark)
{
    const auto lead = writePreset ("User/Lead.orvane");
    store.loadPreset (lead, false);
    store.changed = true;
    auto bar = makeBar();
    bar->showBankSelector = false;

    dialogs.confirmAnswers = { true };
    // Saving under the current preset's own name, once confirmed, clears its changed flag.
    bar->saveNewPreset (answer ("Lead"));
    EXPECT_FALSE (store.changed);
}

TEST_F (OrvanePresetMenuTest, NamesThatLeaveTheFolderAreRefusedInTheDialog)
{
    auto bar = makeBar();
    // Counts every file and folder in the sandbox. The count proves that refused names create
    // nothing, not even a bank folder.
    const auto before = sandbox.folder.findChildFiles (juce::File::findFilesAndDirectories, true).size();

    struct Case
    {
        juce::String bank, name, messageStart;
    };
    // Each case must return a message starting with the expected text. The cases cover separators,
    // parent references, a leading ~ or dot, colons and control characters, and 300-character
    // names, for both the name and the bank.
    for (const auto& c : { Case { "", "../../escape", "A preset name cannot contain" },
                           Case { "", "/abs/x", "A preset name cannot contain" },
                           Case { "", "..", "A preset name cannot be" },
                           Case { "", "~x", "A preset name cannot start" },
                           Case { "", ".hidden", "A preset name cannot start" },
                           Case { "", "a:b", "A preset name cannot contain control" },
                           Case { "", "tab\there", "A preset name cannot contain control" },
                           Case { "", juce::String::repeatedString ("x", 300), "A preset name is too long" },
                           Case { "../up", "Lead", "A bank name cannot contain" },
                           Case { "~", "Lead", "A bank name cannot start" },
                           Case { ".", "Lead", "A bank name cannot be" } })
        EXPECT_TRUE (bar->saveNewPreset (answer (c.name, c.bank)).startsWith (c.messageStart)) << c.bank << "|" << c.name;

    EXPECT_EQ (sandbox.folder.findChildFiles (juce::File::findFilesAndDirectories, true).size(), before);
    EXPECT_TRUE (dialogs.warnings.isEmpty());

    // The dialog shows the reason and opens again with what was typed.
    dialogs.formAnswers = { answer ("../x", "Bank 1") };
    // An invalid answer makes the form open again, carrying the reason and what was typed. The
    // root folder is never created.
    bar->savePresetAs();
    ASSERT_EQ (dialogs.forms.size(), 2u);
    EXPECT_EQ (dialogs.forms[1].message, "A preset name cannot contain \"/\" or \"\\\".");
    EXPECT_EQ (dialogs.forms[1].initial.name, "../x");
    EXPECT_FALSE (root().exists());
}

TEST_F (OrvanePresetMenuTest, FailedWriteIsReported)
{
    auto bar = makeBar();
    bar->showBankSelector = false;
    // A plain file named User stands where the user folder must go, so the write fails.
    writeText (root().getChildFile ("User"), "a file where the user folder should be");
    const auto before = store.getCurrentPreset();

    bar->saveNewPreset (answer ("Lead"));
    EXPECT_EQ (dialogs.warnings, juce::StringArray ({ "Save preset: An error occured while saving your preset" }));
    // After the failed write, the current preset is left as it was.
    EXPECT_EQ (store.getCurrentPreset(), before);
}

TEST_F (OrvanePresetMenuTest, ReturnInTheLabelRenamesAfterAskingBeforeReplacing)
{
    const auto lead = writePreset ("User/Lead.orvane");
    const auto other = writePreset ("User/Other.orvane", "<orvane_tessaro other=\"1\"/>");
    store.loadPreset (lead, false);
    auto bar = makeBar();
    juce::TextEditor editor;

    editor.setText ("Other");
    dialogs.confirmAnswers = { false };
    // editorHidden runs when label editing ends. Here the replace confirmation is declined, so
    // both files stay and the label goes back to Lead.
    bar->editorHidden (&bar->presetLabel, editor);
    EXPECT_TRUE (lead.existsAsFile());
    EXPECT_TRUE (other.loadFileAsString().contains ("other"));
    EXPECT_EQ (bar->presetLabel.getText(), "Lead");

    editor.setText ("../Lead");
    // A name that leaves the folder is reported as a warning, and nothing is renamed.
    bar->editorHidden (&bar->presetLabel, editor);
    EXPECT_EQ (dialogs.warnings.size(), 1);
    EXPECT_TRUE (lead.existsAsFile());

    editor.setText ("Lead 2");
    bar->editorHidden (&bar->presetLabel, editor);
    // A free name renames the file: the old one is gone and the new one is current.
    EXPECT_FALSE (lead.existsAsFile());
    EXPECT_EQ (store.getCurrentPreset(), root().getChildFile ("User/Lead 2.orvane"));
    EXPECT_EQ (bar->presetLabel.getText(), "Lead 2");
}

TEST_F (OrvanePresetMenuTest, BrowseLoadsTheChosenFile)
{
    // The file lies outside the preset root. The scripted chooser returns it, and loading it still
    // makes it current.
    const auto elsewhere = writeText (sandbox.folder.getChildFile ("Downloads/Shared.orvane"), presetText);
    auto bar = makeBar();
    dialogs.fileToOpen = elsewhere;
    bar->buttonClicked (bar->browseButton.get());
    EXPECT_EQ (dialogs.chooserTitles, juce::StringArray ({ "Load preset" }));
    EXPECT_EQ (store.getCurrentPreset(), elsewhere);
}
