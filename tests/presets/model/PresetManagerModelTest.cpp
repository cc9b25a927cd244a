/*
 * Tests the preset store: its root and default paths, which files count as presets, and loading
 * with its apply, notify, record and clear order. It also covers renaming, overwriting, user bank
 * folders, listener order, refusal of escaping names, and locking. The fixture wires the store to
 * a RecordingProcessor whose onApply sets store.changed, as a real parameter change would. The
 * listener snapshots the current preset and that flag at each notification, which exposes the
 * order of steps inside loadPreset. Preset files are written under the sandboxed root through
 * writePreset.
 */
#include "presets/model/PresetManagerModel.h"
#include "PresetsTestSupport.h"
#include "presets/view/PresetActions.h"

#include <gtest/gtest.h>

#include <thread>

using namespace presets_test;

namespace
{
// Smallest accepted preset text; the recognition test shows its root tag must be exactly
// orvane_tessaro.
const juce::String validPreset = R"(<?xml version="1.0" encoding="UTF-8"?>
<orvane_tessaro><PARAM id="paramMix" value="50"/></orvane_tessaro>)";

/** Records every onPresetChange with what the store looked like at that moment. */
struct RecordingPresetListener : public juce::PresetManagerModel::Listener
{
    explicit RecordingPresetListener (juce::PresetManagerModel& storeToWatch) : store (storeToWatch) {}

    // Snapshots the store at the moment of the call, so a test can tell whether the path and flag
    // were updated before or after listeners ran.
    void onPresetChange (juce::File file) override
    {
        notifiedFiles.add (file);
        currentAtNotification.add (store.getCurrentPreset());
        changedAtNotification.add (store.changed.load());
    }

    juce::PresetManagerModel& store;
    juce::Array<juce::File> notifiedFiles;
    juce::Array<juce::File> currentAtNotification;
    juce::Array<bool> changedAtNotification;
};

/** A store as the product sets it up ("orvane" presets, "Init" default) in a sandbox:

      <sandbox>/.local/share/Orvane/Orvane Tessaro/Presets   <- root
          Factory/ ...   User/ ...                          (written by each test)
*/
class PresetManagerModelTest : public ::testing::Test
{
protected:
    PresetManagerModelTest()
    {
        store.extension = "orvane";
        store.defaultName = "Init";
        store.addListener (&listener);
        // Stands in for parameters moving during an apply; the load test checks the flag is true
        // at notification and false afterwards.
        processor.onApply = [this] { store.changed = true; };
    }

    ~PresetManagerModelTest() override { store.removeListener (&listener); }

    juce::File root() const { return store.getRootPresetFolder(); }

    juce::File writePreset (const juce::String& relativePath, const juce::String& text = validPreset)
    {
        return writeText (root().getChildFile (relativePath), text);
    }

    SandboxedPaths sandbox;
    RecordingProcessor processor;
    // The first test shows "Default" and "qelpreset" form the starting current preset. Meanwhile
    // extension and defaultName, assigned in the constructor body, form getDefaultPreset and do
    // not move the starting path.
    juce::PresetManagerModel store {
        "Orvane Tessaro", "Orvane", "Default", "qelpreset", "QEL Collaborators", &processor
    };
    // Declared after store so the reference it binds is already constructed.
    RecordingPresetListener listener { store };
};
} // namespace

TEST_F (PresetManagerModelTest, StartsAtTheConstructionTimeDefaultPresetInsideTheSandbox)
{
    EXPECT_EQ (root(), sandbox.temp.folder.getChildFile (".local/share/Orvane/Orvane Tessaro/Presets"));
    EXPECT_EQ (store.getCurrentPreset(), root().getChildFile ("Default.qelpreset"));
    EXPECT_EQ (store.getDefaultPreset(), root().getChildFile ("Init.orvane"));
    EXPECT_EQ (store.collaboratorsFolder, "QEL Collaborators");
    EXPECT_FALSE (store.changed);
    // The root is only computed here; no folder is created on disk.
    EXPECT_FALSE (root().exists()) << "asking for the root must not create it";
}

TEST_F (PresetManagerModelTest, RecognisesOnlyParsableFilesWithTheExtensionAndTheExactProductTag)
{
    struct Case
    {
        const char* path;
        juce::String text;
        bool isPreset;
    };

    // Acceptance needs the extension (any case), parsable XML and a root tag matching
    // "orvane_tessaro" with exact case. The older qelpreset extension is not accepted.
    const Case cases[] = {
        { "User/Plain.orvane", validPreset, true },
        { "User/Capitals.ORVANE", validPreset, true },
        { "User/Other Product.orvane", "<other_product/>", false },
        { "User/Tag Case.orvane", "<Orvane_Tessaro/>", false },
        { "User/Wrong Extension.xml", validPreset, false },
        { "User/Old Extension.qelpreset", validPreset, false },
        { "User/Broken.orvane", "<orvane_tessaro><PARAM", false },
        { "User/Empty.orvane", "", false },
    };

    for (const auto& c : cases)
    {
        const auto file = writePreset (c.path, c.text);
        EXPECT_EQ (store.isQELPreset (file), c.isPreset) << c.path;

        // Forcing each load shows only accepted files become current; the others leave the current
        // path alone.
        store.loadPreset (file, true);
        EXPECT_EQ (store.getCurrentPreset() == file, c.isPreset) << c.path;
    }

    const auto folder = root().getChildFile ("User/Folder.orvane");
    folder.createDirectory();
    EXPECT_FALSE (store.isQELPreset (folder));
    EXPECT_FALSE (store.isQELPreset (root().getChildFile ("User/Missing.orvane")));

    // Two of the cases are accepted, so there must be exactly two applications and two
    // notifications.
    const int loads = 2;
    EXPECT_EQ (processor.appliedFiles.size(), loads);
    EXPECT_EQ (listener.notifiedFiles.size(), loads);
}

TEST_F (PresetManagerModelTest, LoadAppliesThenNotifiesWithTheOldPathThenClearsTheFlag)
{
    const auto previous = store.getCurrentPreset();
    const auto preset = writePreset ("Factory/Easy Vocal Chain.orvane");

    store.loadPreset (preset, false);

    ASSERT_EQ (processor.appliedFiles, juce::Array<juce::File> { preset });
    EXPECT_FALSE (processor.keepParametersFlags[0]);
    ASSERT_EQ (listener.notifiedFiles, juce::Array<juce::File> { preset });
    EXPECT_EQ (listener.currentAtNotification[0], previous) << "listeners run before the path changes";
    EXPECT_TRUE (listener.changedAtNotification[0]) << "the applied state moved parameters";
    EXPECT_EQ (store.getCurrentPreset(), preset);
    EXPECT_FALSE (store.changed);
}

TEST_F (PresetManagerModelTest, ReloadOfTheCurrentPathNeedsForceAndACaseDifferenceIsANewPath)
{
    const auto preset = writePreset ("User/Vocal.orvane");
    const auto sameNameOtherCase = writePreset ("User/vocal.orvane");
    store.loadPreset (preset, false);
    store.changed = true;

    // The same path without force is skipped entirely: no apply, no notification, and the flag set
    // by hand stays true.
    store.loadPreset (preset, false);
    EXPECT_EQ (processor.appliedFiles.size(), 1);
    EXPECT_EQ (listener.notifiedFiles.size(), 1);
    EXPECT_TRUE (store.changed);

    // Forcing the same path applies and notifies again and clears the flag.
    store.loadPreset (preset, true);
    EXPECT_EQ (processor.appliedFiles.size(), 2);
    EXPECT_EQ (listener.notifiedFiles.size(), 2);
    EXPECT_FALSE (store.changed);

    // Path comparison is case-sensitive, so "vocal.orvane" counts as a new preset and loads
    // without force.
    store.loadPreset (sameNameOtherCase, false);
    EXPECT_EQ (processor.appliedFiles.size(), 3);
    EXPECT_EQ (store.getCurrentPreset().getFullPathName(), sameNameOtherCase.getFullPathName());
}

TEST_F (PresetManagerModelTest, LoadHookSeesEveryRecognisedPresetBeforeTheCurrentPathCheck)
{
    juce::Array<juce::File> hooked;
    // The hook runs for both loads of the recognised preset, even the skipped repeat, but not for
    // the foreign file.
    store.loadHook = [&hooked] (const juce::File& file) { hooked.add (file); };
    const auto preset = writePreset ("User/Hooked.orvane");
    const auto foreign = writePreset ("User/Foreign.orvane", "<other/>");

    store.loadPreset (preset, false);
    store.loadPreset (preset, false);
    store.loadPreset (foreign, false);

    EXPECT_EQ (hooked, (juce::Array<juce::File> { preset, preset }));
    EXPECT_EQ (processor.appliedFiles.size(), 1);
}

TEST_F (PresetManagerModelTest, MissingFactoryPresetLeavesTheStartState)
{
    // The file was never written, so nothing is applied or notified and the starting path and flag
    // remain.
    store.loadPreset (root().getChildFile ("Factory/Easy Vocal Chain.orvane"), false);

    EXPECT_EQ (store.getCurrentPreset(), root().getChildFile ("Default.qelpreset"));
    EXPECT_FALSE (store.changed);
    EXPECT_TRUE (processor.appliedFiles.isEmpty());
    EXPECT_TRUE (listener.notifiedFiles.isEmpty());
}

TEST_F (PresetManagerModelTest, FactoryPresetIsDecidedByTheFirstAttributeOnly)
{
    struct Case
    {
        const char* path;
        const char* text;
        bool isFactory;
    };

    // A file counts as factory only when the root element's first attribute has the value
    // "factory" exactly, whatever the attribute name or tag. A later position, another case, no
    // attributes, non-XML text or a wrong extension all fail.
    const Case cases[] = {
        { "Factory/A.orvane", R"(<orvane_tessaro type="factory"/>)", true },
        { "Factory/B.orvane", R"(<any_tag kind="factory" order="1"/>)", true },
        { "Factory/C.orvane", R"(<orvane_tessaro order="3" type="factory"/>)", false },
        { "Factory/D.orvane", R"(<orvane_tessaro type="Factory"/>)", false },
        { "Factory/E.orvane", R"(<orvane_tessaro/>)", false },
        { "Factory/F.orvane", R"(type="factory")", false },
        { "Factory/G.xml", R"(<orvane_tessaro type="factory"/>)", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (store.getIsFactoryPreset (writePreset (c.path, c.text)), c.isFactory) << c.path;

    EXPECT_FALSE (store.getIsFactoryPreset (root().getChildFile ("Factory/Missing.orvane")));
}

TEST_F (PresetManagerModelTest, RenameMovesTheCurrentPresetAndLoadsIt)
{
    const auto original = writePreset ("User/Old Name.orvane");
    store.loadPreset (original, false);
    store.changed = true;

    // Only the bare name is given; the file keeps its folder and extension.
    ASSERT_TRUE (store.renameCurrentPreset ("New Name"));

    const auto renamed = root().getChildFile ("User/New Name.orvane");
    EXPECT_FALSE (original.exists());
    EXPECT_TRUE (renamed.existsAsFile());
    EXPECT_EQ (store.getCurrentPreset(), renamed);
    // The rename ends with a load of the new file, so the processor and listeners see it and the
    // changed flag is cleared.
    EXPECT_EQ (processor.appliedFiles.getLast(), renamed);
    EXPECT_EQ (listener.notifiedFiles.getLast(), renamed);
    EXPECT_FALSE (store.changed);
}

TEST_F (PresetManagerModelTest, RenameOntoAnExistingPresetReplacesIt)
{
    const auto original = writePreset ("User/Mine.orvane", R"(<orvane_tessaro marker="mine"/>)");
    const auto other = writePreset ("User/Theirs.orvane", R"(<orvane_tessaro marker="theirs"/>)");
    store.loadPreset (original, false);

    ASSERT_TRUE (store.renameCurrentPreset ("Theirs"));

    EXPECT_FALSE (original.exists());
    // Theirs.orvane now holds the renamed file's contents.
    EXPECT_EQ (juce::parseXML (other)->getStringAttribute ("marker"), "mine");
    EXPECT_EQ (store.getCurrentPreset(), other);
    EXPECT_EQ (processor.appliedFiles.getLast(), other);
}

TEST_F (PresetManagerModelTest, RenameToItsOwnNameMovesAndReloadsNothing)
{
    const auto preset = writePreset ("User/Same.orvane");
    store.loadPreset (preset, false);

    // Returns true but performs no move and no load, so applied files stay at one.
    EXPECT_TRUE (store.renameCurrentPreset ("Same"));
    EXPECT_TRUE (preset.existsAsFile());
    EXPECT_EQ (processor.appliedFiles.size(), 1);
}

TEST_F (PresetManagerModelTest, RenameRefusesNamesThatLeaveTheFolderOrHideTheFile)
{
    const auto preset = writePreset ("User/Bank/Keep.orvane");
    store.loadPreset (preset, false);
    const auto folderBefore = preset.getParentDirectory().findChildFiles (juce::File::findFilesAndDirectories, false);

    // An absolute name points into the sandbox, so that a broken guard leaves nothing behind the test.
    const auto absolute = sandbox.folder.getChildFile ("Absolute").getFullPathName();
    // Refused names: empty, parent-relative, with either separator, the two dot names, a leading
    // tilde or dot, and an absolute path.
    for (const auto& name : { juce::String(), juce::String ("../Escaped"), juce::String ("Sub/Name"),
                              juce::String ("Back\\Slash"), juce::String ("."), juce::String (".."),
                              juce::String ("~Home"), juce::String ("~/Home"), juce::String (".hidden"), absolute })
    {
        EXPECT_FALSE (store.renameCurrentPreset (name)) << name;
        EXPECT_TRUE (preset.existsAsFile()) << name;
    }

    // The bank's listing is unchanged, so no refusal leaves a partial move behind.
    EXPECT_EQ (preset.getParentDirectory().findChildFiles (juce::File::findFilesAndDirectories, false), folderBefore);
    EXPECT_FALSE (root().getChildFile ("User/Escaped.orvane").exists());
    EXPECT_EQ (store.getCurrentPreset(), preset);
    EXPECT_EQ (processor.appliedFiles.size(), 1);
}

TEST_F (PresetManagerModelTest, RenameWithoutACurrentFileDoesNothing)
{
    // setCurrentPreset changes the path without loading. A missing file, like an empty File, gives
    // rename nothing to move.
    store.setCurrentPreset (root().getChildFile ("User/Gone.orvane"));
    EXPECT_FALSE (store.renameCurrentPreset ("Other"));

    store.setCurrentPreset (juce::File());
    EXPECT_FALSE (store.renameCurrentPreset ("Other"));
    EXPECT_TRUE (processor.appliedFiles.isEmpty());
}

TEST_F (PresetManagerModelTest, OverwriteWritesTheStateInTheDefaultTextFormatAndClearsTheFlag)
{
    const auto preset = writePreset ("User/Saved.orvane");
    store.loadPreset (preset, false);
    store.changed = true;
    processor.stateMarker = "after edits";

    ASSERT_TRUE (store.overwriteSelectedPresetWithProcessorState());

    // <?xml version="1.0" encoding="UTF-8"?>\r\n
    // \r\n
    // <orvane_tessaro state_marker="after edits"/>\r\n
    EXPECT_EQ (preset.loadFileAsString(),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<orvane_tessaro state_marker=\"after edits\"/>\r\n");
    EXPECT_FALSE (store.changed);
    EXPECT_EQ (listener.notifiedFiles.size(), 1) << "overwriting notifies nobody";
}

TEST_F (PresetManagerModelTest, OverwriteKeepsTheFlagWhenThereIsNothingToWriteOrTheWriteFails)
{
    const auto preset = writePreset ("User/Deleted.orvane");
    store.loadPreset (preset, false);
    preset.deleteFile();

    const auto folder = root().getChildFile ("User/A Folder");
    folder.createDirectory();

    // A file whose folder refuses new entries, even to root: the write cannot succeed.
    const juce::File unwritable ("/proc/self/status");

    // Covers a deleted preset, a folder, an empty File and a system file that cannot be written;
    // each must fail and keep the flag.
    for (const auto& current : { preset, folder, juce::File(), unwritable })
    {
        store.setCurrentPreset (current);
        store.changed = true;

        EXPECT_FALSE (store.overwriteSelectedPresetWithProcessorState()) << current.getFullPathName();
        EXPECT_TRUE (store.changed) << current.getFullPathName();
    }

    // A failed overwrite does not create the deleted preset again.
    EXPECT_FALSE (preset.exists()) << "a deleted preset is not written again";
}

TEST_F (PresetManagerModelTest, BankNamesAreTheFoldersDirectlyInUser)
{
    // Before User exists there are no banks.
    EXPECT_TRUE (store.getBankNames().isEmpty());

    root().getChildFile ("User/Bank A").createDirectory();
    root().getChildFile ("User/.hidden bank").createDirectory();
    root().getChildFile ("User/Bank A/Nested").createDirectory();
    writePreset ("User/Loose.orvane");
    writePreset ("Factory/Factory Bank/X.orvane");

    auto names = store.getBankNames();
    names.sort (false);
    // Only folders directly in User count, hidden ones included. Nested folders, loose files and
    // folders under Factory do not.
    EXPECT_EQ (names, (juce::StringArray { ".hidden bank", "Bank A" }));
}

TEST_F (PresetManagerModelTest, UserBankFolderIsCreatedOnlyForNamesThatStayInUser)
{
    const auto user = root().getChildFile ("User");

    // An empty name returns User itself, creating it if needed.
    EXPECT_EQ (store.findOrCreateUserBankFolder (""), user);
    EXPECT_TRUE (user.isDirectory());

    EXPECT_EQ (store.findOrCreateUserBankFolder ("Live Sets"), user.getChildFile ("Live Sets"));
    EXPECT_TRUE (user.getChildFile ("Live Sets").isDirectory());
    EXPECT_EQ (store.findOrCreateUserBankFolder ("Live Sets"), user.getChildFile ("Live Sets")) << "existing folder";

    // An absolute name points into the sandbox, so that a broken guard leaves nothing behind the test.
    const auto absolute = sandbox.folder.getChildFile ("absolute-bank");
    for (const auto& name :
         { juce::String ("../Escaped"), juce::String ("Sub/Bank"), juce::String ("Back\\Slash"), juce::String ("."),
           juce::String (".."), juce::String ("~Home"), juce::String ("~/Home"), absolute.getFullPathName() })
        EXPECT_EQ (store.findOrCreateUserBankFolder (name), juce::File()) << name;

    EXPECT_FALSE (root().getChildFile ("Escaped").exists());
    EXPECT_FALSE (absolute.exists());
    // Of all the names tried, only "Live Sets" created anything in User.
    EXPECT_EQ (user.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST_F (PresetManagerModelTest, ListenersHearLoadsInTheOrderTheyWereAdded)
{
    // The fixture's listener came first; a second one added now hears after it, and one
    // that removes a later listener during the call keeps that listener from hearing it.
    juce::StringArray order;
    struct Named : juce::PresetManagerModel::Listener
    {
        Named (juce::String n, juce::StringArray& o) : name (std::move (n)), order (o) {}
        void onPresetChange (juce::File) override
        {
            order.add (name);
            if (toRemove != nullptr)
                store->removeListener (toRemove);
        }
        juce::String name;
        juce::StringArray& order;
        juce::PresetManagerModel* store = nullptr;
        Listener* toRemove = nullptr;
    } first ("first", order), second ("second", order), third ("third", order);

    // The fixture listener is removed so only the three named ones are recorded. It is added back
    // at the end to match the removal in the fixture destructor.
    store.removeListener (&listener);
    for (auto* l : { &first, &second, &third })
        store.addListener (l);
    // A repeated add is ignored, as the order below lists "first" only once.
    store.addListener (&first); // not twice

    store.loadPreset (writePreset ("Factory/A.orvane"), false);
    EXPECT_EQ (order, juce::StringArray ({ "first", "second", "third" }));

    order.clear();
    // During this load second removes third, and third is then not called.
    second.store = &store;
    second.toRemove = &third;
    store.loadPreset (writePreset ("Factory/B.orvane"), false);
    EXPECT_EQ (order, juce::StringArray ({ "first", "second" }));
    store.addListener (&listener);
}

// A typed name that climbs out of the folder, or names the folder itself, is refused with its reason, and the
// store writes, creates and moves nothing anywhere: saving, making a bank and renaming all go through it.
TEST_F (PresetManagerModelTest, NamesThatLeaveTheFolderAreRefusedAndTouchNothing)
{
    const auto preset = writePreset ("User/Bank/Keep.orvane");
    store.loadPreset (preset, false);
    const auto everythingBefore = sandbox.temp.folder.findChildFiles (juce::File::findFilesAndDirectories, true);

    // The absolute path points into the sandbox, so a broken guard writes where this test looks.
    const auto absolute = sandbox.temp.folder.getChildFile ("absolute").getFullPathName();
    // The expected reasons follow "A preset name " or "A bank name " in saveNew's message.
    const juce::String separator = "cannot contain \"/\" or \"\\\".", dots = "cannot be \".\" or \"..\".";
    struct Case
    {
        juce::String name, reason;
    };
    for (const auto& c : { Case { "..", dots }, Case { ".", dots }, Case { "../x", separator },
                           Case { "a/../../b", separator }, Case { "..\\x", separator }, Case { absolute, separator } })
    {
        int writes = 0;
        const auto write = [&writes] (const juce::File& file)
        {
            ++writes;
            writeText (file, validPreset);
        };
        // With an empty bank the bad text is the preset name; in the next call the bad text is the
        // bank and "Lead" is the name. The write callback counts its calls, and the count must
        // stay at zero.
        EXPECT_EQ (QEL::PresetActions::saveNew (
                       store, "", c.name, [] { return true; }, write),
                   "A preset name " + c.reason)
            << c.name;
        EXPECT_EQ (QEL::PresetActions::saveNew (
                       store, c.name, "Lead", [] { return true; }, write),
                   "A bank name " + c.reason)
            << c.name;
        EXPECT_EQ (writes, 0) << c.name;
        EXPECT_EQ (store.findOrCreateUserBankFolder (c.name), juce::File()) << c.name;
        EXPECT_FALSE (store.renameCurrentPreset (c.name)) << c.name;
    }

    // The whole sandbox tree, listed recursively, must match its state before the loop.
    EXPECT_EQ (sandbox.temp.folder.findChildFiles (juce::File::findFilesAndDirectories, true), everythingBefore);
    EXPECT_TRUE (preset.existsAsFile());
    EXPECT_EQ (store.getCurrentPreset(), preset);
}

// A host restores and saves on its own thread while the editor loads presets on the message thread: the store
// applies a preset and records it as one step under the processor's state lock, and reads the current preset
// under it too.
TEST_F (PresetManagerModelTest, ApplyingAndRecordingAPresetHoldsTheProcessorsStateLock)
{
    const auto preset = writePreset ("Factory/Easy Vocal Chain.orvane");
    bool otherThreadGotTheLock = true;
    // onApply runs during the apply. The other thread tries the state lock, and join makes its
    // result visible before the load goes on. If the store holds the lock while applying, tryEnter
    // fails.
    processor.onApply = [this, &otherThreadGotTheLock]
    {
        std::thread other (
            [this, &otherThreadGotTheLock]
            {
                otherThreadGotTheLock = processor.stateLock.tryEnter();
                if (otherThreadGotTheLock)
                    processor.stateLock.exit();
            });
        other.join();
    };

    store.loadPreset (preset, false);

    ASSERT_EQ (processor.appliedFiles, juce::Array<juce::File> { preset });
    EXPECT_FALSE (otherThreadGotTheLock);
    EXPECT_EQ (store.getCurrentPreset(), preset);
}
