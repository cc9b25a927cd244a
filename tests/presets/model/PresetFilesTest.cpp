/*
 * Checks the free helpers in QEL::PresetFiles: name validation, folder listing, folders-first
 * ordering, replacing copies, and writing a processor's state. Each test makes its own TempFolder
 * and works only inside it. No state is shared between tests.
 */
#include "presets/model/PresetFiles.h"
#include "PresetsTestSupport.h"

#include <gtest/gtest.h>

using namespace presets_test;

TEST (PresetFiles, NameRules)
{
    // An empty returned string means the name is accepted; punctuation, non-ASCII letters, an
    // inner dot and a trailing tilde all pass.
    for (auto ok : { "Lead", "Lead 2", "Preset #2, bright; warm @ 3", "Ünïcode Vox", "a.b", "x~" })
        EXPECT_EQ (QEL::PresetFiles::problemWithName (ok, "preset"), "") << ok;

    // Refused names include an empty name, both path separators, the two dot names, a leading
    // tilde or dot, and characters such as * ? | " <. Each must produce a non-empty message.
    for (auto refused : { "", "a/b", "a\\b", ".", "..", "~", "~home", ".hidden", "a*b", "a?b", "a|b", "a\"b", "a<b" })
        EXPECT_NE (QEL::PresetFiles::problemWithName (refused, "bank"), "") << refused;
}

TEST (PresetFiles, WalksSkipLinkedFolders)
{
    TempFolder temp ("tessaro-walk");
    const auto folder = temp.folder.getChildFile ("User");
    writeText (folder.getChildFile ("Lead.orvane"), "x");
    folder.getChildFile ("Bank").createDirectory();
    // Bank/loop points back at User, so a walk that followed folder links would never end;
    // link.orvane is a link to a file.
    ASSERT_TRUE (folder.createSymbolicLink (folder.getChildFile ("Bank/loop"), true));
    ASSERT_TRUE (folder.getChildFile ("Lead.orvane").createSymbolicLink (folder.getChildFile ("link.orvane"), true));

    auto names = [] (const juce::Array<juce::File>& files)
    {
        juce::StringArray result;
        for (auto& f : files)
            result.add (f.getFileName());
        // sort (false) is case-sensitive and gives a fixed order, so the comparison does not
        // depend on the listing order.
        result.sort (false);
        return result;
    };
    // The file link and the Bank folder are listed. The next check shows Bank looks empty, so the
    // folder link "loop" is left out.
    EXPECT_EQ (names (QEL::PresetFiles::listChildren (folder)), juce::StringArray ({ "Bank", "Lead.orvane", "link.orvane" }));
    EXPECT_TRUE (QEL::PresetFiles::listChildren (folder.getChildFile ("Bank")).isEmpty());
}

TEST (PresetFiles, FoldersFirstThenNaturalCaseInsensitivePaths)
{
    TempFolder temp ("tessaro-order");
    for (auto name : { "b 10.orvane", "B 9.orvane", "a.orvane" })
        writeText (temp.folder.getChildFile (name), "x");
    temp.folder.getChildFile ("z").createDirectory();

    auto files = temp.folder.findChildFiles (juce::File::findFilesAndDirectories, false);
    QEL::PresetFiles::sortFoldersFirst (files);
    juce::StringArray names;
    for (auto& f : files)
        names.add (f.getFileName());
    // Folder "z" comes first despite its name. Then natural, case-ignoring order puts "B 9" before
    // "b 10", because 9 < 10 as numbers.
    EXPECT_EQ (names, juce::StringArray ({ "z", "a.orvane", "B 9.orvane", "b 10.orvane" }));
}

TEST (PresetFiles, FailedCopyLeavesTheDestination)
{
    TempFolder temp ("tessaro-copy");
    const auto destination = writeText (temp.folder.getChildFile ("Bank/Lead.orvane"), "kept");
    // A missing source returns false and leaves the existing destination's contents.
    EXPECT_FALSE (QEL::PresetFiles::copyReplacing (temp.folder.getChildFile ("missing.orvane"), destination));
    EXPECT_EQ (destination.loadFileAsString(), "kept");

    const auto source = writeText (temp.folder.getChildFile ("New.orvane"), "new");
    EXPECT_TRUE (QEL::PresetFiles::copyReplacing (source, destination));
    EXPECT_EQ (destination.loadFileAsString(), "new");
    // A destination that is a folder is refused.
    EXPECT_FALSE (QEL::PresetFiles::copyReplacing (source, temp.folder.getChildFile ("Bank")));
}

TEST (PresetFiles, WrittenStateHasNoTypeAttribute)
{
    TempFolder temp ("tessaro-write");
    RecordingProcessor processor;
    processor.stateMarker = "s";
    // This subclass adds type="factory" to the state, which writeState must drop before writing.
    struct Typed : RecordingProcessor
    {
        std::unique_ptr<juce::XmlElement> getPluginState() override
        {
            auto state = RecordingProcessor::getPluginState();
            state->setAttribute ("type", "factory");
            return state;
        }
    } typed;

    const auto file = temp.folder.getChildFile ("Lead.orvane");
    // The callback gets the root element before it is written and can add attributes to it.
    ASSERT_TRUE (QEL::PresetFiles::writeState (&typed, file, [] (juce::XmlElement& e) { e.setAttribute ("tag", "x"); }));
    const auto xml = juce::parseXML (file);
    EXPECT_FALSE (xml->hasAttribute ("type"));
    EXPECT_EQ (xml->getStringAttribute ("tag"), "x");
    // Writing fails for a null processor and for a folder as target.
    EXPECT_FALSE (QEL::PresetFiles::writeState (nullptr, file));
    EXPECT_FALSE (QEL::PresetFiles::writeState (&processor, temp.folder));
}
