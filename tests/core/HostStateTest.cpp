/*
 * Tests the host state blob. A blob is four magic bytes, a four-byte little-endian text length,
 * the XML text and a closing zero byte. The fixture builds one processor inside a sandbox. The
 * state_test helpers turn blobs into text or XML and back, so a test can save, edit the XML and
 * restore it. The tests pin the exact layout and element order, round trips of parameters and
 * per-instance keys, and malformed blobs that must change nothing. They also cover how missing,
 * relative or foreign keys fall back.
 */
#include "core/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace state_test;

namespace
{
class HostStateTest : public ::testing::Test
{
protected:
    // The constructor body runs after the members, processor included, are built, so calls posted
    // while it was constructed are delivered before any test starts.
    HostStateTest() { deliverPostedCalls(); }

    /** A preset file in the sandbox holding the current content of p. */
    juce::File writePresetOf (Processor& p, const juce::String& name) const
    {
        // The file holds p's plugin state XML, so loading it as a preset reproduces p's current
        // values.
        return writeXml (sandbox.folder.getChildFile ("presets").getChildFile (name + ".orvane"), *p.getPluginState());
    }

    /** A source instance: a preset applied, then parameters, view and input mode moved. */
    std::unique_ptr<Processor> makeEditedSource (juce::File& appliedPreset) const
    {
        auto source = makeProcessor();
        appliedPreset = writePresetOf (*source, "Lead");
        // The preset is loaded first and the values are moved after it. That leaves the store's
        // changed flag set, which MissingKeysGiveTheirDefaults asserts.
        source->presetManagerModel->loadPreset (appliedPreset, false);
        applyDistinctValues (*source);
        // 4 differs from the -1 of a fresh save and the 0 a missing key gives, so a restore that
        // drops the view shows up.
        source->guiLastView = 4;
        return source;
    }

    /** The XML of a blob of `source` after `edit` ran on its per-instance element. */
    juce::MemoryBlock editedBlob (Processor& source, const std::function<void (juce::XmlElement&)>& edit) const
    {
        // The edit is made on parsed XML and turned back into a blob, so the edited state goes
        // through the same restore path as a host's blob.
        auto xml = xmlOfBlob (saveState (source));
        edit (*additionalDataOf (*xml));
        return blobFromXml (*xml);
    }

    // Members are built in declaration order, so the sandbox exists before makeProcessor runs on
    // the next line.
    Sandbox sandbox;
    std::unique_ptr<Processor> processor = makeProcessor();
};

/** Restores the working directory on leaving a scope. */
struct ScopedWorkingDirectory
{
    explicit ScopedWorkingDirectory (const juce::File& folder) { folder.setAsCurrentWorkingDirectory(); }
    ~ScopedWorkingDirectory() { previous.setAsCurrentWorkingDirectory(); }

    // The member initialiser runs before the constructor body changes directory, so this holds the
    // original directory for the destructor.
    juce::File previous = juce::File::getCurrentWorkingDirectory();
};
} // namespace

//==============================================================================
TEST_F (HostStateTest, FreshSaveHasTheBlobLayoutByteForByte)
{
    const auto blob = saveState (*processor);
    const auto* bytes = static_cast<const juce::uint8*> (blob.getData());
    const auto size = blob.getSize();

    // More than 9 bytes means 8 header bytes, at least one text byte and the closing zero.
    ASSERT_GT (size, 9u);
    EXPECT_EQ (std::string (bytes, bytes + 4), "VC2!");
    // This reads the same four bytes as the text check above, this time as a little-endian
    // integer.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    // The count excludes the 8 header bytes and the closing zero. A 1000-byte blob carries 991,
    // with its text at bytes 8 to 998 and the zero at 999.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), size - 9);
    EXPECT_EQ (bytes[size - 1], 0);
    // The search starts after the header and stops before the last byte, so zeros inside the count
    // field are allowed.
    EXPECT_EQ (std::find (bytes + 8, bytes + size - 1, 0), bytes + size - 1) << "no zero byte inside the text";

    const auto text = textOfBlob (blob);
    // The declaration and root tag are separated by a single space, and the next check rules out
    // any line break or tab.
    EXPECT_TRUE (text.startsWith (R"(<?xml version="1.0" encoding="UTF-8"?> <orvane_tessaro>)")) << text;
    EXPECT_TRUE (text.endsWith ("</orvane_tessaro>"));
    EXPECT_FALSE (text.containsAnyOf ("\r\n\t"));
}

TEST_F (HostStateTest, FreshSaveListsParametersInIdOrderThenThePerInstanceKeys)
{
    const auto xml = xmlOfBlob (saveState (*processor));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "orvane_tessaro");
    // The root holds only child elements, so the product tag alone identifies the state.
    EXPECT_EQ (xml->getNumAttributes(), 0);

    auto ids = parameterIds (*processor);
    ASSERT_EQ (ids.size(), 47);
    // Comparing std::string of the raw UTF-8 sorts by byte value, so capitals come before
    // lowercase letters and no locale rules apply.
    std::sort (ids.begin(), ids.end(),
               [] (const juce::String& a, const juce::String& b)
               { return std::string (a.toRawUTF8()) < std::string (b.toRawUTF8()); });

    // 47 parameter elements, with additional_data as the 48th and last.
    ASSERT_EQ (xml->getNumChildElements(), 48);
    for (int i = 0; i < 47; ++i)
    {
        const auto* param = xml->getChildElement (i);
        EXPECT_EQ (param->getTagName(), "PARAM");
        EXPECT_EQ (attributeNames (*param), "id value");
        EXPECT_EQ (param->getStringAttribute ("id"), ids[i]);
        // The stored text is read as a double and cast to float, the type the parameter holds,
        // before it is compared.
        EXPECT_EQ ((float) param->getDoubleAttribute ("value"), valueOf (*processor, ids[i])) << ids[i];
    }

    const auto* data = xml->getChildElement (47);
    EXPECT_EQ (data->getTagName(), "PARAM");
    EXPECT_EQ (data->getNumChildElements(), 0) << "no \"midi\" child";
    // The attribute order is fixed. A fresh instance has loaded no preset, so there is no
    // preset_path or preset_version.
    EXPECT_EQ (attributeNames (*data), "id paramScene paramSceneGroup gui_last_view input_mode preset_changed "
                                       "last_live_set_file last_midi_mappings_file");
    EXPECT_EQ (data->getStringAttribute ("id"), "additional_data");
    EXPECT_EQ (data->getIntAttribute ("paramScene"), -1);
    EXPECT_EQ (data->getIntAttribute ("paramSceneGroup"), 0);
    EXPECT_EQ (data->getIntAttribute ("gui_last_view"), -1);
    // A fresh save writes 1 here, while a missing key restores 0 (see
    // OtherProductKeepsParameters), so the two defaults differ.
    EXPECT_EQ (data->getIntAttribute ("input_mode"), 1);
    EXPECT_EQ (data->getStringAttribute ("preset_changed"), "not_changed");
    // The sandbox places the user folder beneath its own folder, and the default live-set and MIDI
    // file paths are written as absolute paths inside it.
    const auto userFolder = sandbox.folder.getChildFile (".config/Orvane/Orvane Tessaro");
    EXPECT_EQ (data->getStringAttribute ("last_live_set_file"),
               userFolder.getChildFile ("Live/Default.qelliveset").getFullPathName());
    EXPECT_EQ (data->getStringAttribute ("last_midi_mappings_file"),
               userFolder.getChildFile ("MIDI/Default.qelmidi").getFullPathName());
}

TEST_F (HostStateTest, SavingWritesNoFileAndAddsTheKeysOnlyToTheCopy)
{
    saveState (*processor);

    // The per-instance keys go only into the saved copy; the live parameter tree gains no
    // additional_data element.
    EXPECT_FALSE (liveAdditionalData (*processor).isValid());
    // The sandbox stays empty, so saving does not create the default live-set or MIDI files that
    // the keys name.
    EXPECT_TRUE (sandbox.folder.findChildFiles (juce::File::findFilesAndDirectories, true).isEmpty());
}

TEST_F (HostStateTest, SavingTwiceGivesIdenticalBlobs)
{
    EXPECT_EQ (saveState (*processor), saveState (*processor));

    // The values are moved so the second part also covers a state that differs from the defaults.
    applyDistinctValues (*processor);
    const auto first = saveState (*processor);
    const auto treeHoldsEveryValue = [this]
    {
        for (const auto& id : parameterIds (*processor))
        {
            const auto tree = processor->parameters.state.getChildWithProperty ("id", id);
            if (! tree.isValid() || (float) tree["value"] != valueOf (*processor, id))
                return false;
        }
        return true;
    };
    // The first save writes every value into the live tree; the next save must not differ because
    // that sync already ran.
    ASSERT_TRUE (treeHoldsEveryValue()) << "the save wrote every value into the live tree";
    EXPECT_EQ (saveState (*processor), first);
}

//==============================================================================
TEST_F (HostStateTest, RoundTripRestoresEveryParameterAndThePerInstanceValues)
{
    juce::File lead;
    auto source = makeEditedSource (lead);
    source->setInputMode (QEL::InputModeStereo);

    // Both flag values are tried because preset_changed is written from the store's flag and must
    // come back either way.
    for (const bool changed : { true, false })
    {
        source->presetManagerModel->changed = changed;
        auto target = makeProcessor();
        restoreState (*target, saveState (*source));

        const auto expected = captureState (*source);
        EXPECT_EQ (differences (expected, captureState (*target)), "") << "changed " << changed;
        EXPECT_EQ (target->presetPath, lead.getFullPathName());
        EXPECT_EQ (target->presetManagerModel->getCurrentPreset().getFullPathName(), lead.getFullPathName());
        EXPECT_EQ (target->guiLastView, 4);
        // The router's cached frequency matching the parameter shows the restore reached the
        // parameter listeners and not only the tree.
        EXPECT_EQ (target->eqHighFreq.load(), valueOf (*target, "paramEQHighFreq")) << "the router heard the restore";
    }
}

TEST_F (HostStateTest, RoundTripRestoresInputModeZero)
{
    // Mono gives 0, the same value a missing key falls back to, so this checks that an explicitly
    // stored 0 is read and kept.
    processor->setInputMode (QEL::InputModeMono);
    auto target = makeProcessor();
    restoreState (*target, saveState (*processor));
    EXPECT_EQ (target->inputMode, 0);
}

TEST_F (HostStateTest, ParametersMissingFromTheBlobKeepTheirValuesAndGetAnElement)
{
    // <orvane_tessaro> <PARAM id="paramMix"/> (no value) ... paramGainDrive absent ... </orvane_tessaro>
    auto xml = xmlOfBlob (saveState (*processor));
    xml->getChildByAttribute ("id", "paramMix")->removeAttribute ("value");
    xml->getChildByAttribute ("id", "paramEQHighGain")->setAttribute ("value", 3.0);
    xml->removeChildElement (xml->getChildByAttribute ("id", "paramGainDrive"), true);

    // These values are set first so that "kept" (60) can be told apart from "reset to default"
    // (100) after the restore.
    setValue (*processor, "paramMix", 30.0f);
    setValue (*processor, "paramGainDrive", 60.0f);
    restoreState (*processor, blobFromXml (*xml));

    EXPECT_EQ (valueOf (*processor, "paramMix"), 100.0f) << "an element without value gives the default";
    EXPECT_EQ (valueOf (*processor, "paramGainDrive"), 60.0f);
    EXPECT_EQ (valueOf (*processor, "paramEQHighGain"), 3.0f);

    const auto state = processor->parameters.copyState();
    for (const auto& id : parameterIds (*processor))
        EXPECT_TRUE (state.getChildWithProperty ("id", id).isValid()) << id;
    // The absent parameter gets a new element in the tree holding its kept value, so the next save
    // lists all 47 again.
    EXPECT_EQ ((float) state.getChildWithProperty ("id", "paramGainDrive").getProperty ("value"), 60.0f);
}

TEST_F (HostStateTest, NonFiniteValuesNeverReachAParameter)
{
    // <PARAM id="paramMix" value="nan"/>  <PARAM id="paramGainGain" value="inf"/>
    // <PARAM id="paramEQHighFreq" value="-inf"/>  <PARAM id="paramSpaceDelayTime" value="1e400"/>
    auto xml = xmlOfBlob (saveState (*processor));
    xml->getChildByAttribute ("id", "paramMix")->setAttribute ("value", "nan");
    xml->getChildByAttribute ("id", "paramGainGain")->setAttribute ("value", "inf");
    xml->getChildByAttribute ("id", "paramEQHighFreq")->setAttribute ("value", "-inf");
    // 1e400 is beyond the range of a double, so its text cannot be parsed to a finite value.
    xml->getChildByAttribute ("id", "paramSpaceDelayTime")->setAttribute ("value", "1e400");

    restoreState (*processor, blobFromXml (*xml));

    // Every case, NaN, either infinity and the overflow alike, must leave each parameter finite
    // and inside its range.
    EXPECT_EQ (parametersOutOfRange (*processor), "");
}

// A toggle stored as a fraction (a hand-edited or foreign state) comes back as exactly 0 or 1, and the
// chain follows the value the parameter reports.
//   <PARAM id="paramEQAdLib" value="0.3"/>  <PARAM id="paramCompressSlow" value="0.7"/>
TEST_F (HostStateTest, ToggleFractionsRestoreAsExactlyOffOrOn)
{
    auto xml = xmlOfBlob (saveState (*processor));
    xml->getChildByAttribute ("id", "paramEQAdLib")->setAttribute ("value", "0.3");
    xml->getChildByAttribute ("id", "paramCompressSlow")->setAttribute ("value", "0.7");

    restoreState (*processor, blobFromXml (*xml));

    // 0.3 falls to exactly 0 and 0.7 rises to exactly 1; no fraction is kept.
    EXPECT_EQ (processor->parameters.getParameter ("paramEQAdLib")->getValue(), 0.0f);
    EXPECT_EQ (processor->parameters.getParameter ("paramCompressSlow")->getValue(), 1.0f);
    // The processing stages are checked as well, so the chain follows the value the parameter
    // reports.
    EXPECT_FALSE (processor->tessaroProcessor.eqProcessor.adLib.active.load());
    EXPECT_TRUE (processor->tessaroProcessor.compressProcessor.isSlow());
}

//==============================================================================
TEST_F (HostStateTest, BlobsFailingTheChecksChangeNothing)
{
    juce::File lead;
    auto source = makeEditedSource (lead);
    const auto valid = saveState (*source);
    const auto validSize = valid.getSize();

    // Each case starts from a copy of the valid blob, so exactly one fault is tested at a time.
    const auto withByte = [&valid] (size_t index, char value)
    {
        auto blob = valid;
        blob[index] = value;
        return blob;
    };
    const auto withCount = [&valid] (juce::uint32 count)
    {
        auto blob = valid;
        putCount (blob, count);
        return blob;
    };
    const auto firstBytes = [&valid] (size_t n) { return juce::MemoryBlock (valid.getData(), n); };

    // "count -1" and "count INT_MIN" are the values 0xffffffff and 0x80000000 take when the count
    // is read as signed. "Text cut by the count" claims half the text, which leaves the XML
    // unclosed.
    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "empty", juce::MemoryBlock() },
        { "8 bytes", firstBytes (8) },
        { "header and an empty text", blobFromText ({}) },
        { "wrong magic", withByte (0, 'v') },
        { "magic of another format", withByte (3, '?') },
        { "count 0", withCount (0) },
        { "count -1", withCount (0xffffffffu) },
        { "count INT_MIN", withCount (0x80000000u) },
        { "text cut by the count", withCount ((juce::uint32) (validSize - 9) / 2) },
        { "blob cut in the middle", firstBytes (validSize / 2) },
        { "zero byte inside the text", withByte (8 + (validSize - 9) / 2, 0) },
        { "text begins with a zero byte", withByte (8, 0) },
        { "text that is no XML", blobFromText ("VC2! is not XML") },
        { "unclosed element", blobFromText ("<orvane_tessaro><PARAM id=\"paramMix\" value=\"10\"/>") },
        { "unmatched tags", blobFromText ("<orvane_tessaro><PARAM id=\"paramMix\" value=\"10\"></orvane_tessaro>") },
    };

    for (const auto& [name, blob] : cases)
    {
        auto target = makeProcessor();
        const auto before = captureState (*target);
        restoreState (*target, blob);
        // A rejected blob must leave every parameter and per-instance value as the fresh instance
        // had them.
        EXPECT_EQ (differences (before, captureState (*target)), "") << name;
        // A failed restore also adds no additional_data element to the live tree.
        EXPECT_FALSE (liveAdditionalData (*target).isValid()) << name;
    }

    const auto before = captureState (*processor);
    // A negative size with valid data, and null data with a positive size, are both rejected
    // before anything is read.
    processor->setStateInformation (valid.getData(), -1);
    processor->setStateInformation (nullptr, 100);
    EXPECT_EQ (differences (before, captureState (*processor)), "") << "negative size, null data";
}

TEST_F (HostStateTest, CountLargerThanTheDataReadsTheBytesPresent)
{
    juce::File lead;
    auto source = makeEditedSource (lead);
    const auto valid = saveState (*source);
    const auto expected = captureState (*source);

    // The closing zero is dropped and the count claims 1000 bytes more than exist; a 1000-byte
    // blob becomes 999 bytes with count 2000.
    auto withoutZero = juce::MemoryBlock (valid.getData(), valid.getSize() - 1);
    putCount (withoutZero, (juce::uint32) valid.getSize() + 1000);
    auto hugeCount = valid;
    putCount (hugeCount, 0x7fffffffu);

    for (const auto& blob : { withoutZero, hugeCount })
    {
        auto target = makeProcessor();
        restoreState (*target, blob);
        // Both blobs restore in full, so a count larger than the data is cut to the bytes actually
        // present and the blob is not rejected.
        EXPECT_EQ (differences (expected, captureState (*target)), "");
    }
}

TEST_F (HostStateTest, ZeroByteEndsTheTextBeforeTrailingBytes)
{
    // "VC2!" <count> <?xml ...?> <orvane_tessaro>...</orvane_tessaro> \0 "<<garbage" \0
    juce::File lead;
    auto source = makeEditedSource (lead);
    auto blob = saveState (*source);
    // The original closing zero is removed so the appended bytes follow the closing root tag
    // directly.
    blob.removeSection (blob.getSize() - 1, 1);
    blob.append ("\0<<garbage", 10);
    blob.append ("", 1);
    // The count covers the garbage too, so only the inner zero byte can stop the parser from
    // reading it.
    putCount (blob, (juce::uint32) blob.getSize() - 9);

    restoreState (*processor, blob);
    EXPECT_EQ (differences (captureState (*source), captureState (*processor)), "");
}

TEST_F (HostStateTest, RootTagDifferingOnlyInCaseIsAcceptedAndTheProductTagKept)
{
    juce::File lead;
    auto source = makeEditedSource (lead);
    auto text = textOfBlob (saveState (*source));
    text = text.replace ("<orvane_tessaro>", "<Orvane_TESSARO>").replace ("</orvane_tessaro>", "</Orvane_TESSARO>");

    // The root tag matches without regard to case, and the parameters and keys restore as usual.
    restoreState (*processor, blobFromText (text));

    EXPECT_EQ (differences (captureState (*source), captureState (*processor)), "");
    // Both the next save and getPluginState go back to the lowercase product tag.
    EXPECT_EQ (xmlOfBlob (saveState (*processor))->getTagName(), "orvane_tessaro");
    EXPECT_EQ (processor->getPluginState()->getTagName(), "orvane_tessaro");
}

TEST_F (HostStateTest, OtherProductKeepsParametersAndReappliesTheCurrentKeys)
{
    juce::File lead;
    auto source = makeEditedSource (lead);
    source->setInputMode (QEL::InputModeStereo);
    const auto sourceBlob = saveState (*source);

    auto text = textOfBlob (sourceBlob);
    // Replacing "orvane_tessaro>" changes both the opening and closing tags. paramMix is moved
    // from 75 to 10, so adopting the foreign parameters would show up.
    text = text.replace ("orvane_tessaro>", "other_product>")
               .replace (R"(id="paramMix" value="75.0")", R"(id="paramMix" value="10.0")");
    // This guards that both replacements matched the text as it is written, so the test cannot
    // pass with nothing changed.
    ASSERT_TRUE (text.contains ("<other_product>") && text.contains (R"(value="10.0")"));
    const auto foreign = blobFromText (text);

    // A fresh instance has no per-instance element: it is created empty and its
    // missing keys give view 0, input mode 0, no preset path and a cleared flag.
    {
        auto fresh = makeProcessor();
        auto expected = captureState (*fresh);
        expected.guiLastView = 0;
        expected.inputMode = 0;
        restoreState (*fresh, foreign);
        // Only the view and input mode differ from before: paramMix stays put and the foreign 10
        // is not applied.
        EXPECT_EQ (differences (expected, captureState (*fresh)), "");
        EXPECT_TRUE (liveAdditionalData (*fresh).isValid());
    }

    // An instance restored earlier goes back to the keys its live element holds.
    restoreState (*processor, sourceBlob);
    const auto restored = captureState (*processor);
    // These fields are moved away from what the earlier restore left, so going back to the live
    // element's keys is visible.
    processor->guiLastView = 9;
    processor->setInputMode (QEL::InputModeMono);
    processor->presetManagerModel->changed = false;
    processor->presetPath = "/elsewhere/Other.orvane";

    restoreState (*processor, foreign);
    // The foreign restore brings back the state of the earlier restore, including the preset path
    // and changed flag held in the live element.
    EXPECT_EQ (differences (restored, captureState (*processor)), "");
}

//==============================================================================
TEST_F (HostStateTest, MissingKeysGiveTheirDefaults)
{
    juce::File lead;
    auto source = makeEditedSource (lead);
    source->setInputMode (QEL::InputModeStereo);
    // The flag must be set in the source so that a missing preset_changed visibly restores false.
    ASSERT_TRUE (source->presetManagerModel->changed);

    struct Case
    {
        const char* key;
        std::function<void (Processor&, const juce::File& targetPreset)> check;
    };
    const Case cases[] = {
        { "input_mode", [] (Processor& p, const juce::File&) { EXPECT_EQ (p.inputMode, 0); } },
        { "preset_changed", [] (Processor& p, const juce::File&) { EXPECT_FALSE (p.presetManagerModel->changed); } },
        { "gui_last_view", [] (Processor& p, const juce::File&) { EXPECT_EQ (p.guiLastView, 0); } },
        { "preset_path",
          [] (Processor& p, const juce::File& targetPreset)
          {
              EXPECT_TRUE (p.presetPath.isEmpty());
              EXPECT_EQ (p.presetManagerModel->getCurrentPreset().getFullPathName(), targetPreset.getFullPathName())
                  << "the store's preset is left alone";
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key);
        auto target = makeProcessor();
        // The target first loads its own preset, so a missing preset_path can be seen to leave the
        // store's current preset alone.
        const auto targetPreset = writePresetOf (*target, "Target");
        target->presetManagerModel->loadPreset (targetPreset, false);
        ASSERT_EQ (target->presetManagerModel->getCurrentPreset().getFullPathName(), targetPreset.getFullPathName());

        // One key is removed per case. preset_path exists here only because the source loaded a
        // preset; a fresh save has none.
        const auto blob = editedBlob (*source, [&c] (juce::XmlElement& data) { data.removeAttribute (c.key); });
        restoreState (*target, blob);

        c.check (*target, targetPreset);
        // 75 is the paramMix value the edited source carries, so parameters restore even when a
        // key is missing.
        EXPECT_EQ (valueOf (*target, "paramMix"), 75.0f) << "the parameters are restored all the same";
    }
}

TEST_F (HostStateTest, RelativePathsInTheBlobAreTreatedAsEmpty)
{
    // Files that a relative path would reach from the working directory.
    ScopedWorkingDirectory cwd (sandbox.folder);
    writeXml (sandbox.folder.getChildFile ("Relative.orvane"), *processor->getPluginState());
    juce::LiveModel liveSet ("Orvane Tessaro", "Orvane");
    // Both files exist at the relative paths from the working directory, so the paths are ignored
    // for being relative, not for pointing at nothing.
    ASSERT_TRUE (liveSet.saveTo (sandbox.folder.getChildFile ("Relative.qelliveset")));

    const auto targetPreset = writePresetOf (*processor, "Target");
    processor->presetManagerModel->loadPreset (targetPreset, false);
    ASSERT_EQ (processor->presetPath, targetPreset.getFullPathName());

    const auto blob = editedBlob (*processor,
                                  [] (juce::XmlElement& data)
                                  {
                                      data.setAttribute ("preset_path", "Relative.orvane");
                                      data.setAttribute ("last_live_set_file", "Relative.qelliveset");
                                  });
    restoreState (*processor, blob);

    EXPECT_TRUE (processor->presetPath.isEmpty());
    EXPECT_EQ (processor->presetManagerModel->getCurrentPreset().getFullPathName(), targetPreset.getFullPathName());
    // The live model is left with no current file instead of resolving Relative.qelliveset against
    // the working directory.
    EXPECT_EQ (processor->liveModel->currentFile.getFullPathName(), "");
}

TEST_F (HostStateTest, LivePositionIsRestoredOnlyWhenTheScenePresetExists)
{
    const auto scenePreset = writePresetOf (*processor, "Scene");
    const auto liveFile = processor->liveModel->getDefaultLiveSetFile();
    juce::LiveModel liveSet ("Orvane Tessaro", "Orvane");
    // The default live-set file names the scene preset at group 2, scene 3, and the blob points at
    // that same position.
    liveSet.groups[2]->scenes[3]->presetPath = scenePreset.getFullPathName();
    ASSERT_TRUE (liveSet.saveTo (liveFile));

    const auto blob = editedBlob (*processor,
                                  [] (juce::XmlElement& data)
                                  {
                                      data.setAttribute ("paramSceneGroup", 2);
                                      data.setAttribute ("paramScene", 3);
                                  });
    const auto presetBefore = processor->presetManagerModel->getCurrentPreset();

    for (const bool presetExists : { true, false })
    {
        SCOPED_TRACE (presetExists ? "scene preset exists" : "scene preset deleted");
        // The blob was built before the loop, so in the second pass it still names a preset that
        // is now gone.
        if (! presetExists)
            scenePreset.deleteFile();

        auto target = makeProcessor();
        restoreState (*target, blob);
        // Positions are checked only after deliverPostedCalls, so anything the restore posts has
        // already run.
        deliverPostedCalls();

        const auto& live = *target->liveModel;
        EXPECT_EQ (live.currentFile.getFullPathName(), liveFile.getFullPathName());
        EXPECT_EQ (live.groups[2]->scenes[3]->presetPath, scenePreset.getFullPathName());
        // Without the preset, the live position stays at group 0 and scene -1, the same values a
        // fresh save writes.
        EXPECT_EQ (live.activeGroup, presetExists ? 2 : 0);
        EXPECT_EQ (live.activeScene, presetExists ? 3 : -1);
        EXPECT_EQ (live.browsedGroup, presetExists ? 2 : 0);
        EXPECT_EQ (live.browsedScene, presetExists ? 3 : -1);
        EXPECT_EQ (target->presetManagerModel->getCurrentPreset().getFullPathName(), presetBefore.getFullPathName())
            << "no scene preset is loaded";
    }
}

TEST_F (HostStateTest, AfterAPresetTheCarriedKeysComeFirst)
{
    const auto preset = writePresetOf (*processor, "Carried");
    // Loading with true adds the preset keys, and the next line's edit sets the changed flag.
    processor->presetManagerModel->loadPreset (preset, true);
    setValue (*processor, "paramMix", 50.0f);

    const auto xml = xmlOfBlob (saveState (*processor));
    const auto* data = additionalDataOf (*xml);
    ASSERT_NE (data, nullptr);
    EXPECT_EQ (xml->getChildElement (xml->getNumChildElements() - 1), data);
    // After a preset, preset_version, preset_path and preset_changed come directly after id, ahead
    // of the keys a fresh save writes.
    EXPECT_EQ (attributeNames (*data), "id preset_version preset_path preset_changed paramScene paramSceneGroup "
                                       "gui_last_view input_mode last_live_set_file last_midi_mappings_file");
    EXPECT_EQ (data->getStringAttribute ("preset_version"), "1.0.0");
    EXPECT_EQ (data->getStringAttribute ("preset_path"), preset.getFullPathName());
    EXPECT_EQ (data->getStringAttribute ("preset_changed"), "changed") << "written from the store's flag";
}
