/*
 * Tests how a processor turns its state into preset content, writes it to a file and applies a
 * preset file back, using the fixture's helpers to capture, compare and serialise instance state.
 * Each test gets a sandbox and a processor made inside it. Some tests build a second source
 * processor, write its content as a preset and load that into the first. The checks cover which
 * per-instance keys the content drops while the live tree keeps them, round trips, files that do
 * not parse, partial or non-finite presets, and the listener calls a load makes.
 */
#include "core/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <set>

using namespace state_test;

namespace
{
/** Hears every parameter change the parameter state delivers, as the router does. */
struct ChangeRecorder : public juce::AudioProcessorValueTreeState::Listener
{
    // Listens to every parameter ID, so a change to any host parameter lands in heard; the
    // destructor removes the same IDs, so a recorder must be destroyed before its processor.
    explicit ChangeRecorder (Processor& p) : processor (p)
    {
        for (const auto& id : parameterIds (processor))
            processor.parameters.addParameterListener (id, this);
    }

    ~ChangeRecorder() override
    {
        for (const auto& id : parameterIds (processor))
            processor.parameters.removeParameterListener (id, this);
    }

    // Only the ID is kept, and heard is a set: two changes of one parameter count once, and the
    // value is ignored.
    void parameterChanged (const juce::String& id, float) override { heard.insert (id.toStdString()); }

    Processor& processor;
    std::set<std::string> heard;
};

class PresetStateTest : public ::testing::Test
{
protected:
    // The body runs after sandbox and processor are built, so any calls posted while building the
    // processor are delivered before a test starts.
    PresetStateTest() { deliverPostedCalls(); }

    juce::File presetFile (const juce::String& name) const
    {
        // Presets live under the sandbox folder in a presets subfolder, with the .orvane
        // extension.
        return sandbox.folder.getChildFile ("presets").getChildFile (name + ".orvane");
    }

    /** A preset file holding the current content of p. */
    juce::File writePresetOf (Processor& p, const juce::String& name) const
    {
        // Writes getPluginState(), the preset content, not the host's state blob.
        return writeXml (presetFile (name), *p.getPluginState());
    }

    /** The live parameter tree as text, flushed. */
    static juce::String liveTreeText (Processor& p) { return p.parameters.copyState().toXmlString(); }

    Sandbox sandbox;
    // Declared after sandbox, so it is built inside it and destroyed before it, as makeProcessor
    // requires.
    std::unique_ptr<Processor> processor = makeProcessor();
};

// Keys that preset content must leave out but the live tree must still hold.
const char* const perInstanceKeys[] = { "preset_path",        "preset_changed",         "gui_last_view",
                                        "input_mode",         "paramSceneGroup",        "paramScene",
                                        "last_live_set_file", "last_midi_mappings_file" };
} // namespace

//==============================================================================
TEST_F (PresetStateTest, ContentDropsExactlyThePerInstanceKeysWhileTheLiveTreeKeepsThem)
{
    auto source = makeProcessor();
    // Loading the source's own preset gives the per-instance keys real values, so dropping them
    // from the content is a real check.
    source->presetManagerModel->loadPreset (writePresetOf (*source, "Source"), false);
    auto xml = xmlOfBlob (saveState (*source));
    auto* sourceData = additionalDataOf (*xml);
    // An old version and an unknown attribute are planted in the restored blob to see which
    // attributes the content rewrites and which it passes through.
    sourceData->setAttribute ("preset_version", "0.9.0");
    sourceData->setAttribute ("vendor_note", "kept");
    restoreState (*processor, blobFromXml (*xml));

    const auto content = processor->getPluginState();
    ASSERT_NE (content, nullptr);
    EXPECT_EQ (content->getTagName(), "orvane_tessaro");

    const auto* data = additionalDataOf (*content);
    ASSERT_NE (data, nullptr);
    // Only id and these two remain: every per-instance key is gone, and attribute order is fixed.
    EXPECT_EQ (attributeNames (*data), "id preset_version vendor_note");
    // The content writes 1.0.0, while the live tree keeps the 0.9.0 it was restored with.
    EXPECT_EQ (data->getStringAttribute ("preset_version"), "1.0.0");
    EXPECT_EQ (data->getStringAttribute ("vendor_note"), "kept");

    const auto live = liveAdditionalData (*processor);
    for (const auto* key : perInstanceKeys)
        EXPECT_TRUE (live.hasProperty (key)) << key;
    EXPECT_EQ (live.getProperty ("preset_version").toString(), "0.9.0");

    for (const auto& id : parameterIds (*processor))
    {
        const auto* param = content->getChildByAttribute ("id", id);
        ASSERT_NE (param, nullptr) << id;
        // The float cast matches the precision of the live value.
        EXPECT_EQ ((float) param->getDoubleAttribute ("value"), valueOf (*processor, id)) << id;
    }
}

TEST_F (PresetStateTest, FreshContentCarriesOnlyTheVersion)
{
    const auto content = processor->getPluginState();
    const auto* data = additionalDataOf (*content);
    ASSERT_NE (data, nullptr);
    EXPECT_EQ (attributeNames (*data), "id preset_version");
    // The child count is fixed at 48, so adding or removing a parameter or element makes this
    // fail.
    EXPECT_EQ (content->getNumChildElements(), 48);
}

TEST_F (PresetStateTest, ValueSetJustBeforeTheSaveIsInTheContent)
{
    // Values set through setValueNotifyingHost just before the save must already show in the
    // content.
    setValue (*processor, "paramMix", 33.0f);
    setValue (*processor, "paramSpaceDelayType", 4.0f);

    const auto content = processor->getPluginState();
    EXPECT_EQ (content->getChildByAttribute ("id", "paramMix")->getDoubleAttribute ("value"), 33.0);
    EXPECT_EQ (content->getChildByAttribute ("id", "paramSpaceDelayType")->getDoubleAttribute ("value"), 4.0);
}

//==============================================================================
TEST_F (PresetStateTest, ContentRoundTripsThroughAFile)
{
    auto source = makeProcessor();
    applyDistinctValues (*source);
    const auto file = writePresetOf (*source, "Round Trip");
    // Taken after the file is written, for comparison with the content of the loaded processor.
    const auto written = source->getPluginState();

    processor->presetManagerModel->loadPreset (file, false);

    const auto expected = captureState (*source).values;
    EXPECT_EQ (captureState (*processor).values, expected);
    EXPECT_EQ (processor->presetPath, file.getFullPathName());
    EXPECT_EQ (processor->presetManagerModel->getCurrentPreset().getFullPathName(), file.getFullPathName());
    // A load from a file leaves the preset marked unchanged.
    EXPECT_FALSE (processor->presetManagerModel->changed);

    const auto live = liveAdditionalData (*processor);
    EXPECT_EQ (live.getProperty ("preset_path").toString(), file.getFullPathName());
    EXPECT_EQ (live.getProperty ("preset_changed").toString(), "not_changed");

    const auto again = processor->getPluginState();
    for (const auto& id : parameterIds (*processor))
        EXPECT_EQ (again->getChildByAttribute ("id", id)->getDoubleAttribute ("value"),
                   written->getChildByAttribute ("id", id)->getDoubleAttribute ("value"))
            << id;
    // Passing false to isEquivalentTo ignores attribute order.
    EXPECT_TRUE (additionalDataOf (*again)->isEquivalentTo (additionalDataOf (*written), false))
        << additionalDataOf (*again)->toString() << " vs " << additionalDataOf (*written)->toString();
}

TEST_F (PresetStateTest, KeepParametersRecordsThePresetOnly)
{
    const auto file = writePresetOf (*processor, "Defaults");
    applyDistinctValues (*processor);
    ASSERT_TRUE (processor->presetManagerModel->changed);
    const auto before = captureState (*processor).values;

    // With keep-parameters true, only the preset path is recorded: values stay as before and
    // changed is cleared, although applyDistinctValues had set it.
    processor->setPluginStateFromPreset (file, true);

    EXPECT_EQ (captureState (*processor).values, before);
    EXPECT_EQ (processor->presetPath, file.getFullPathName());
    EXPECT_FALSE (processor->presetManagerModel->changed);
    const auto live = liveAdditionalData (*processor);
    EXPECT_EQ (live.getProperty ("preset_path").toString(), file.getFullPathName());
    EXPECT_EQ (live.getProperty ("preset_changed").toString(), "not_changed");
}

TEST_F (PresetStateTest, FileThatDoesNotParseChangesNothing)
{
    processor->presetManagerModel->loadPreset (writePresetOf (*processor, "Applied"), false);
    setValue (*processor, "paramMix", 40.0f);

    // Plain text, an empty file, a truncated document, an unmatched tag, a missing file and a
    // folder instead of a file.
    const juce::File files[] = {
        writeText (presetFile ("Not XML"), "just some words"),
        writeText (presetFile ("Empty"), {}),
        writeText (presetFile ("Cut"), R"(<?xml version="1.0"?><orvane_tessaro><PARAM id="paramMix" value="5"/>)"),
        writeText (presetFile ("Unmatched"), R"(<orvane_tessaro><PARAM id="paramMix" value="5"></orvane_tessaro>)"),
        presetFile ("Missing"),
        sandbox.folder,
    };

    for (const auto& file : files)
    {
        const auto before = captureState (*processor);
        const auto treeBefore = liveTreeText (*processor);

        processor->setPluginStateFromPreset (file, false);

        // Both the captured state and the tree text must match, so a partly applied parse fails
        // here.
        EXPECT_EQ (differences (before, captureState (*processor)), "") << file.getFileName();
        EXPECT_EQ (liveTreeText (*processor), treeBefore) << file.getFileName();
    }
}

TEST_F (PresetStateTest, PresetLackingParametersLeavesThemAsTheyAre)
{
    // <orvane_tessaro>
    //   <PARAM id="paramMix" value="20"/>          -> 20
    //   <PARAM id="paramGainDrive"/>               -> default 0
    //   <PARAM id="paramRetired" value="5"/>       -> names no parameter, stays in the tree
    // </orvane_tessaro>                            every other parameter keeps its value
    const auto file = writeText (presetFile ("Partial"), R"(<?xml version="1.0" encoding="UTF-8"?>
<orvane_tessaro>
  <PARAM id="paramMix" value="20"/>
  <PARAM id="paramGainDrive"/>
  <PARAM id="paramRetired" value="5"/>
</orvane_tessaro>)");

    applyDistinctValues (*processor);
    // 60 is set first so that going back to the default 0 is visible.
    setValue (*processor, "paramGainDrive", 60.0f);
    auto expected = captureState (*processor).values;
    for (auto& [id, value] : expected)
        if (id == "paramMix")
            value = 20.0f;
        else if (id == "paramGainDrive")
            value = 0.0f;

    processor->setPluginStateFromPreset (file, false);

    auto actual = captureState (*processor);
    auto wanted = actual;
    wanted.values = expected;
    // Only values are replaced in wanted, so the other fields must also come out unchanged.
    EXPECT_EQ (differences (wanted, actual), "");

    const auto tree = processor->parameters.copyState();
    // An ID that names no parameter stays in the tree.
    EXPECT_TRUE (tree.getChildWithProperty ("id", "paramRetired").isValid());
    // The stored tree values and the live parameter values must agree for every ID.
    for (const auto& id : parameterIds (*processor))
        EXPECT_EQ ((float) tree.getChildWithProperty ("id", id).getProperty ("value"), valueOf (*processor, id)) << id;
}

TEST_F (PresetStateTest, NonFiniteValuesNeverReachAParameter)
{
    const auto file = writeText (presetFile ("Non-finite"), R"(<?xml version="1.0" encoding="UTF-8"?>
<orvane_tessaro>
  <PARAM id="paramMix" value="NaN"/>
  <PARAM id="paramSpaceReverbTime" value="-nan"/>
  <PARAM id="paramGainGain" value="-inf"/>
  <PARAM id="paramEQLowFreq" value="Infinity"/>
</orvane_tessaro>)");

    // The path is still recorded, but every parameter must stay finite and within its range.
    processor->presetManagerModel->loadPreset (file, false);

    EXPECT_EQ (processor->presetPath, file.getFullPathName());
    EXPECT_EQ (parametersOutOfRange (*processor), "");
}

TEST_F (PresetStateTest, EveryChangedParameterReachesTheListeners)
{
    auto source = makeProcessor();
    applyDistinctValues (*source);
    const auto file = writePresetOf (*source, "Distinct");

    // Only parameters whose distinct value differs from the fresh processor's value belong here: a
    // load must notify exactly these, with no calls for unchanged ones.
    std::set<std::string> moved;
    for (const auto& [id, value] : distinctValues())
        if (value != valueOf (*processor, id))
            moved.insert (id.toStdString());

    ChangeRecorder recorder (*processor);
    processor->setPluginStateFromPreset (file, false);

    EXPECT_EQ (recorder.heard, moved);
    // These processor fields must follow the parameters after the load, not keep their old values.
    EXPECT_EQ (processor->eqHighFreq.load(), valueOf (*processor, "paramEQHighFreq"));
    EXPECT_EQ (processor->eqHighGain.load(), valueOf (*processor, "paramEQHighGain"));
    EXPECT_EQ (processor->eqMidQ.load(), valueOf (*processor, "paramEQMidQ"));
    EXPECT_EQ (processor->eqLowGain.load(), valueOf (*processor, "paramEQLowGain"));
    EXPECT_NE (processor->eqHighFreq.load(), 5000.0f);
    EXPECT_FALSE (processor->presetManagerModel->changed) << "set by the router, cleared once the preset is recorded";
}
