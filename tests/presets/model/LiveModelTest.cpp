/*
 * Exercises the live-set model: a fixed grid of ten groups by six scenes, its XML save and load,
 * and scene selection with listener calls. Each test gets a fixture whose model sits inside
 * sandboxed paths. A recording listener is attached in the fixture constructor and detached in its
 * destructor, so every onSceneChange call made during a test lands in one ordered list. Tests edit
 * groups and scenes directly. They then call saveTo, overwriteCurrentFile, loadFromFile or
 * setScene, and compare the model fields, the written text and the recorded calls.
 */
#include "presets/model/LiveModel.h"
#include "PresetsTestSupport.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace presets_test;

namespace
{
// Keeps every scene change in call order, so a test can compare the whole sequence with a single
// vector equality.
struct RecordingSceneListener : public juce::LiveModel::Listener
{
    // The pair is stored in the listener's (scene, group) order, while setScene takes (group,
    // scene): setScene (1, 2, ...) records { 2, 1 }.
    void onSceneChange (int scene, int group) override { changes.emplace_back (scene, group); }

    std::vector<std::pair<int, int>> changes; // (scene, group)
};

class LiveModelTest : public ::testing::Test
{
protected:
    // The destructor body runs before any member is destroyed, so removeListener is called while
    // both the model and the listener still exist.
    LiveModelTest() { model.addListener (&listener); }

    ~LiveModelTest() override { model.removeListener (&listener); }

    // Resolves names under the model's own root folder, so saved sets stay in the sandbox;
    // relative subpaths such as "Sets/Tour.qelliveset" are allowed.
    juce::File liveFile (const juce::String& name) const { return model.getRootFolder().getChildFile (name); }

    /** A preset file somewhere in the sandbox, for scenes to point at. */
    juce::File presetFile (const juce::String& name) const
    {
        // Preset files live outside the live root, under the sandbox temp folder. The scene tests
        // rely on this file existing, and on its full path, which writeText returns.
        return writeText (sandbox.temp.folder.getChildFile ("presets").getChildFile (name), "<orvane_tessaro/>");
    }

    // Checks the active and browsed positions together, because every selection these tests expect
    // moves both; a scene of -1 means nothing is selected.
    void expectPositions (int group, int scene) const
    {
        EXPECT_EQ (model.activeGroup, group);
        EXPECT_EQ (model.activeScene, scene);
        EXPECT_EQ (model.browsedGroup, group);
        EXPECT_EQ (model.browsedScene, scene);
    }

    // Declared before model, so by declaration-order initialisation the sandbox is set up before
    // the model is constructed.
    SandboxedPaths sandbox;
    // Both strings reappear in the default set path checked in the first test, as the folders
    // Orvane/Orvane Tessaro.
    juce::LiveModel model { "Orvane Tessaro", "Orvane" };
    RecordingSceneListener listener;
};
} // namespace

// A new model must hold ten groups of six scenes whose ids equal their indices, with no preset
// set, no scene selected and no current file.
TEST_F (LiveModelTest, StartsWithTenUntitledGroupsOfSixEmptyScenesAndNoSelection)
{
    ASSERT_EQ (model.groups.size(), 10);

    for (int g = 0; g < 10; ++g)
    {
        const auto& group = *model.groups[g];
        EXPECT_EQ (group.id, g);
        EXPECT_EQ (group.description, "Untitled group");
        ASSERT_EQ (group.scenes.size(), 6);

        for (int s = 0; s < 6; ++s)
        {
            EXPECT_EQ (group.scenes[s]->id, s);
            EXPECT_TRUE (group.scenes[s]->presetPath.isEmpty());
        }
    }

    expectPositions (0, -1);
    EXPECT_EQ (model.currentFile, juce::File());
    EXPECT_EQ (model.getDefaultLiveSetFile(),
               sandbox.temp.folder.getChildFile (".config/Orvane/Orvane Tessaro/Live/Default.qelliveset"));
}

// Overwriting with no current file writes to the default set file and makes that file current.
TEST_F (LiveModelTest, FreshModelIsSavedAsTenGroupsOfSixScenesInTheDefaultTextFormat)
{
    model.overwriteCurrentFile();

    const auto file = model.getDefaultLiveSetFile();
    EXPECT_EQ (model.currentFile, file);

    // <?xml version="1.0" encoding="UTF-8"?>\r\n
    // \r\n
    // <live product="Orvane Tessaro">\r\n
    //   <groups>\r\n
    //     <group id="0" description="Untitled group">\r\n
    //       <scene id="0" preset=""/>\r\n  ...
    const auto text = file.loadFileAsString();
    // The exact prefix pins the XML declaration, CRLF line endings, the blank line after the
    // declaration, two-space indentation and the attribute order, so any change to the writer's
    // layout fails here.
    EXPECT_TRUE (
        text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<live product=\"Orvane Tessaro\">\r\n"
                         "  <groups>\r\n    <group id=\"0\" description=\"Untitled group\">\r\n"
                         "      <scene id=\"0\" preset=\"\"/>\r\n"))
        << text;
    EXPECT_TRUE (text.endsWith ("    </group>\r\n  </groups>\r\n</live>\r\n")) << text;

    // The parsed tree must also hold ten group elements of six scene elements each, with ids in
    // order. Every scene carries a preset attribute even when its path is empty.
    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    const auto* groups = xml->getChildByName ("groups");
    ASSERT_NE (groups, nullptr);
    ASSERT_EQ (groups->getNumChildElements(), 10);

    for (int g = 0; g < 10; ++g)
    {
        const auto* group = groups->getChildElement (g);
        EXPECT_EQ (group->getIntAttribute ("id", -1), g);
        EXPECT_EQ (group->getStringAttribute ("description"), "Untitled group");
        ASSERT_EQ (group->getNumChildElements(), 6);

        for (int s = 0; s < 6; ++s)
        {
            EXPECT_EQ (group->getChildElement (s)->getIntAttribute ("id", -1), s);
            EXPECT_TRUE (group->getChildElement (s)->hasAttribute ("preset"));
        }
    }
}

// Saves a set with one renamed group and two scenes pointing at a real preset, then reads it into
// a second model that has its own listener.
TEST_F (LiveModelTest, SavedSetIsReadBackSilentlyWithoutMovingTheSelection)
{
    const auto preset = presetFile ("Lead.orvane");
    model.groups[2]->description = "Ballads";
    model.groups[2]->scenes[3]->presetPath = preset.getFullPathName();
    model.groups[9]->scenes[5]->presetPath = preset.getFullPathName();

    const auto file = liveFile ("Sets/Tour.qelliveset");
    ASSERT_TRUE (model.saveTo (file));

    juce::LiveModel reader ("Orvane Tessaro", "Orvane");
    RecordingSceneListener readerListener;
    reader.addListener (&readerListener);
    // Loading sets currentFile and the contents, but as checked next it leaves activeScene at -1
    // and calls no listener.
    reader.loadFromFile (file);

    EXPECT_EQ (reader.currentFile, file);
    EXPECT_EQ (reader.groups[2]->description, "Ballads");
    EXPECT_EQ (reader.groups[2]->scenes[3]->presetPath, preset.getFullPathName());
    EXPECT_EQ (reader.groups[9]->scenes[5]->presetPath, preset.getFullPathName());
    EXPECT_EQ (reader.groups[0]->description, "Untitled group");
    EXPECT_EQ (reader.activeScene, -1);
    EXPECT_TRUE (readerListener.changes.empty());

    // A host restore naming scene 3 of group 2 then selects it without notifying.
    reader.setScene (2, 3, false, false);
    EXPECT_EQ (reader.activeGroup, 2);
    EXPECT_EQ (reader.activeScene, 3);
    EXPECT_TRUE (readerListener.changes.empty());
    // readerListener is destroyed before reader, so it is removed first to keep reader from
    // holding a dangling pointer.
    reader.removeListener (&readerListener);
}

// The seeded paths show what a load overwrites. Group 0 scene 0 is cleared by the id-less relative
// entry, and group 4 scene 2 by an explicit empty preset. Group 5, absent from the file, keeps its
// values.
TEST_F (LiveModelTest, LoadingSkipsIdsOutOfRangeAndKeepsOnlyAbsolutePresetPaths)
{
    // <other>                                          root type is not examined
    //   <groups>
    //     <group description="No id">                  -> group 0
    //       <scene id="1" preset="/a/b/../c.orvane"/>  -> "/a/c.orvane"
    //       <scene id="7" preset="/x.orvane"/>         -> ignored
    //       <scene preset="relative/d.orvane"/>        -> scene 0, relative: unset
    //     <group id="10" description="Too high"> ...   -> ignored
    //     <group id="-1" description="Negative"/>      -> ignored
    //     <group id="4"><scene id="2" preset=""/>      -> description "", preset ""
    model.groups[0]->scenes[0]->presetPath = "/before/zero.orvane";
    model.groups[4]->scenes[2]->presetPath = "/before/four.orvane";
    model.groups[5]->scenes[5]->presetPath = "/untouched.orvane";
    model.groups[5]->description = "Untouched";

    const auto file = writeText (liveFile ("Odd.qelliveset"), R"(<other><groups>
        <group description="No id">
          <scene id="1" preset="/a/b/../c.orvane"/>
          <scene id="7" preset="/x.orvane"/>
          <scene preset="relative/d.orvane"/>
        </group>
        <group id="10" description="Too high"><scene id="0" preset="/high.orvane"/></group>
        <group id="-1" description="Negative"/>
        <group id="4"><scene id="2" preset=""/></group>
        </groups></other>)");

    // Loading merges into the existing grid instead of resetting it, which is why the seeded group
    // 5 survives.
    model.loadFromFile (file);

    EXPECT_EQ (model.groups[0]->description, "No id");
    EXPECT_EQ (model.groups[0]->scenes[1]->presetPath, "/a/c.orvane");
    EXPECT_EQ (model.groups[0]->scenes[0]->presetPath, "");
    EXPECT_EQ (model.groups[4]->description, "");
    EXPECT_EQ (model.groups[4]->scenes[2]->presetPath, "");
    EXPECT_EQ (model.groups[5]->description, "Untouched");
    EXPECT_EQ (model.groups[5]->scenes[5]->presetPath, "/untouched.orvane");

    // Scene id 7 lies outside 0..5, so no scene anywhere may end up with "/x.orvane".
    for (const auto* group : model.groups)
        for (const auto* scene : group->scenes)
            EXPECT_NE (scene->presetPath, "/x.orvane");

    // Out-of-range ids add no group. Group 9 keeps its default description even though the file
    // names group 10.
    EXPECT_EQ (model.groups.size(), 10);
    EXPECT_EQ (model.groups[9]->description, "Untitled group");
}

// The same valid contents are offered under a wrong extension, a missing path, a folder with the
// right extension and an empty File. None of them changes the groups or currentFile.
TEST_F (LiveModelTest, FilesThatAreNotLiveSetsChangeNothingAndUnparsableOnesOnlyBecomeCurrent)
{
    const auto valid = juce::String (R"(<live><groups><group id="1" description="Loaded"/></groups></live>)");
    const auto folder = liveFile ("Folder.qelliveset");
    folder.createDirectory();

    for (const auto& file :
         { writeText (liveFile ("settings.xml"), valid), liveFile ("Missing.qelliveset"), folder, juce::File() })
        model.loadFromFile (file);

    EXPECT_EQ (model.currentFile, juce::File());
    EXPECT_EQ (model.groups[1]->description, "Untitled group");

    // A file with the right extension but unparsable XML still becomes current, while the groups
    // stay as they were.
    const auto broken = writeText (liveFile ("Broken.qelliveset"), "<live><groups>");
    model.loadFromFile (broken);
    EXPECT_EQ (model.currentFile, broken);
    EXPECT_EQ (model.groups[1]->description, "Untitled group");
}

TEST_F (LiveModelTest, SceneIsSelectedOnlyWithValidIndicesAndAnExistingPresetFile)
{
    const auto preset = presetFile ("Verse.orvane");
    const auto gone = presetFile ("Gone.orvane");
    gone.deleteFile();
    const auto folder = sandbox.temp.folder.getChildFile ("presets/A Folder.orvane");
    folder.createDirectory();

    model.groups[1]->scenes[2]->presetPath = preset.getFullPathName();
    model.groups[1]->scenes[3]->presetPath = gone.getFullPathName();
    model.groups[1]->scenes[4]->presetPath = folder.getFullPathName();
    model.groups[1]->scenes[5]->presetPath = "relative/Verse.orvane";

    // Each pair is (group, scene). The first four fall outside 0..9 or 0..5. The rest are in
    // range, but scene 0 has no preset, scene 3's file was deleted, scene 4 is a folder and scene
    // 5 is relative.
    const std::pair<int, int> refused[] = { { -1, 0 }, { 0, -1 }, { 0, 6 }, { 10, 0 },
                                            { 1, 0 },  { 1, 3 },  { 1, 4 }, { 1, 5 } };

    for (const auto& [group, scene] : refused)
    {
        // Both notify and force are set, so a refusal cannot be blamed on a missing flag.
        model.setScene (group, scene, true, true);
        expectPositions (0, -1);
    }

    EXPECT_TRUE (listener.changes.empty());

    // Notify without force is enough for a first selection; the listener sees (scene 2, group 1).
    model.setScene (1, 2, true, false);
    expectPositions (1, 2);
    EXPECT_EQ (listener.changes, (std::vector<std::pair<int, int>> { { 2, 1 } }));
}

TEST_F (LiveModelTest, ReselectingTheActiveSceneNeedsForceAndNotifyIsOptional)
{
    const auto preset = presetFile ("Chorus.orvane");
    model.groups[0]->scenes[0]->presetPath = preset.getFullPathName();
    model.groups[3]->scenes[1]->presetPath = preset.getFullPathName();

    // With notify false the scene is selected, but no listener is called.
    model.setScene (0, 0, false, false);
    expectPositions (0, 0);
    EXPECT_TRUE (listener.changes.empty()) << "a silent selection";

    // The active scene is already 0,0, so without force nothing is called even though notify is
    // set.
    model.setScene (0, 0, true, false);
    EXPECT_TRUE (listener.changes.empty()) << "the same scene again without force";

    // Force makes a repeat of the same scene notify again. The later move to another group needs
    // no force. Together they record { 0, 0 } then { 1, 3 }.
    model.setScene (0, 0, true, true);
    model.setScene (3, 1, true, false);
    expectPositions (3, 1);
    EXPECT_EQ (listener.changes, (std::vector<std::pair<int, int>> { { 0, 0 }, { 1, 3 } }));
}

// Overwriting writes only when currentFile has the live-set extension. The check ignores case,
// since "Gig.QELLIVESET" is written while "Notes.txt" is not.
TEST_F (LiveModelTest, OverwriteSavesOnlyALiveSetFile)
{
    const auto other = liveFile ("Notes.txt");
    model.currentFile = other;
    model.overwriteCurrentFile();
    EXPECT_FALSE (other.exists());

    const auto named = liveFile ("Gig.QELLIVESET");
    model.currentFile = named;
    model.groups[7]->description = "Encore";
    model.overwriteCurrentFile();
    ASSERT_TRUE (named.existsAsFile());
    // The eighth group element of the written file carries the edited description, so the
    // in-memory grid was saved.
    EXPECT_EQ (
        juce::parseXML (named)->getChildByName ("groups")->getChildElement (7)->getStringAttribute ("description"),
        "Encore");
}
