/*
 * Tests how the processor's MIDI handling learns mappings and applies them to parameters, live
 * group and scene navigation and preset loading, and that MIDI passed through processBlock changes
 * nothing. Each test builds a processor in a sandbox and adds mappings silently or arms learning
 * by writing the processor's learn fields. It then hands a MidiBuffer straight to handleMidiEvents
 * and compares values or captured states. Change notifications, preset loads and scene changes are
 * posted to the message thread, so they show only after deliverPostedCalls, and tests check both
 * before and after it.
 */
#include "core/ProcessorFixture.h"
#include "presets/model/MidiMappingFixture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace state_test;
using Mapping = juce::QELMidiMapping;

namespace
{
// Short names for the mapping type and signal codes, so the cases below read as tables; the signal
// constants are what a learned mapping's signal field is compared with.
constexpr int parameterType = Mapping::parameterType;
constexpr int liveType = Mapping::liveType;
constexpr int presetType = Mapping::presetType;
constexpr int controller = Mapping::controlChangeSignal;
constexpr int program = Mapping::programChangeSignal;
constexpr int note = Mapping::noteSignal;

/** A template as the editor arms it: type and target, signal and number still open. */
Mapping learnTemplate (int type, const juce::String& data1, bool momentary = false)
{
    // Signal 0 and number -1 leave those open for the incoming message to fill; the next -1 is the
    // custom value, which a learned controller keeps and a learned note keeps unless full value is
    // asked for.
    return makeMapping (type, 0, data1, -1, -1, momentary);
}

juce::MidiBuffer midi (std::initializer_list<juce::MidiMessage> messages)
{
    juce::MidiBuffer buffer;
    // Each message gets its own sample position 0, 1, 2 and so on, so the buffer hands them over
    // in the order listed.
    int position = 0;
    for (const auto& message : messages)
        buffer.addEvent (message, position++);
    return buffer;
}

juce::MidiMessage noteOn (int number, int velocity, int channel = 1)
{
    // A velocity of 0 gives a note-on that JUCE counts as a note off, which the learning and
    // momentary tests use as the second kind of note off.
    return juce::MidiMessage::noteOn (channel, number, (juce::uint8) velocity);
}

juce::MidiMessage noteOff (int number)
{
    return juce::MidiMessage::noteOff (1, number);
}

juce::MidiMessage cc (int number, int value, int channel = 1)
{
    return juce::MidiMessage::controllerEvent (channel, number, value);
}

juce::MidiMessage pc (int number)
{
    return juce::MidiMessage::programChange (1, number);
}

/** Records the values a parameter announces, in order. */
struct ValueRecorder : public juce::AudioProcessorParameter::Listener
{
    // Registers in the constructor and unregisters in the destructor, so a recorder must not
    // outlive its parameter.
    explicit ValueRecorder (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~ValueRecorder() override { parameter.removeListener (this); }

    // Every announcement is appended, so two writes to one parameter from a single message both
    // show up.
    void parameterValueChanged (int, float newValue) override { values.push_back (newValue); }
    void parameterGestureChanged (int, bool) override {}

    juce::AudioProcessorParameter& parameter;
    std::vector<float> values;
};

struct CountingMappingsListener : public juce::QELMidiMappingsModel::Listener
{
    void onMappingsChange() override { ++changes; }
    int changes = 0;
};

class MidiHandlerTest : public ::testing::Test
{
protected:
    MidiHandlerTest()
    {
        // Flushes whatever the processor posted while being built, so the counting listener added
        // next counts only what a test causes.
        deliverPostedCalls();
        processor->midiMappingsModel->addListener (&mappingsListener);
    }
    // Runs before any member is destroyed, so the listener leaves the model while both still
    // exist.
    ~MidiHandlerTest() override { processor->midiMappingsModel->removeListener (&mappingsListener); }

    // Calls the MIDI handler directly rather than processBlock, which the last test shows ignores
    // MIDI.
    void send (juce::MidiBuffer buffer) { processor->handleMidiEvents (buffer); }

    void addMapping (const Mapping& m)
    {
        // Added silently: the replacing-learn test resets its count before these adds and expects
        // only the learn's own notifications.
        processor->midiMappingsModel->addNewMapping (m, juce::QELMidiMappingsModel::silent);
    }

    void startLearning (const Mapping& templ, bool replaces = false, bool noteFullValue = false)
    {
        // Arms learning the way the editor does, by writing the template and both flags on the
        // processor, with the active flag set last.
        processor->midiLearnMapping = templ;
        processor->midiLearnReplaces = replaces;
        processor->midiLearnNoteFullValue = noteFullValue;
        processor->midiLearnActive = true;
    }

    const juce::OwnedArray<Mapping>& mappings() const { return processor->midiMappingsModel->mappings; }

    // Reads the 0..1 value, where valueOf gives the parameter's own range; for "Gain - Drive"
    // (0..100), 50 reads as 0.5.
    float normalised (const juce::String& id) const { return processor->parameters.getParameter (id)->getValue(); }

    /** A preset whose content differs from the defaults. */
    juce::File distinctPreset() const
    {
        // A second processor with the fixture's distinct values is saved into the sandbox; loading
        // that file later sets paramMix to 75, as the preset and scene tests check.
        auto source = makeProcessor();
        applyDistinctValues (*source);
        return writeXml (sandbox.folder.getChildFile ("presets/Distinct.orvane"), *source->getPluginState());
    }

    Sandbox sandbox;
    // Declared after the sandbox, so the sandbox is built first and outlives the processor.
    std::unique_ptr<Processor> processor = makeProcessor();
    CountingMappingsListener mappingsListener;
};
} // namespace

//==============================================================================
TEST_F (MidiHandlerTest, NoteOnLearnsANoteMappingAndEndsLearning)
{
    // Both kinds of learned note mapping are checked; mappings are cleared each round so the
    // learned one is always at index 0.
    for (const bool momentary : { false, true })
    {
        SCOPED_TRACE (momentary ? "momentary" : "latching");
        processor->midiMappingsModel->mappings.clear();
        setValue (*processor, "paramGainDrive", 40.0f);
        startLearning (learnTemplate (parameterType, "paramGainDrive", momentary));

        send (midi ({ noteOn (60, 100, 5) }));

        ASSERT_EQ (mappings().size(), 1);
        const auto& learned = *mappings()[0];
        EXPECT_EQ (learned.type, parameterType);
        EXPECT_EQ (learned.signal, note);
        EXPECT_EQ (learned.number, 60);
        EXPECT_EQ (learned.data1, "paramGainDrive");
        EXPECT_EQ (learned.custom_value, -1);
        EXPECT_EQ (learned.is_momentary, momentary);
        EXPECT_FALSE (processor->midiLearnActive);
        // The note that is learned is only recorded; the value set beforehand stays.
        EXPECT_EQ (valueOf (*processor, "paramGainDrive"), 40.0f) << "the learning note applies nothing";

        // The editor shows what was learned from the template.
        EXPECT_EQ (processor->midiLearnMapping.signal, note);
        EXPECT_EQ (processor->midiLearnMapping.number, 60);

        send (midi ({ noteOff (60) }));
        // Only the momentary mapping reacts to the note off, dropping to 0; the latching one keeps
        // 40.
        EXPECT_EQ (valueOf (*processor, "paramGainDrive"), momentary ? 0.0f : 40.0f);
    }
}

TEST_F (MidiHandlerTest, LearningPostsOneChangeNotificationPerLearnedMapping)
{
    startLearning (learnTemplate (parameterType, "paramMix"));
    send (midi ({ cc (11, 64) }));
    // The learned mapping is in place at once, but its change notification waits for the message
    // thread.
    EXPECT_EQ (mappingsListener.changes, 0) << "posted, not called at once";

    deliverPostedCalls();
    EXPECT_EQ (mappingsListener.changes, 1);
}

TEST_F (MidiHandlerTest, FullValueGivesLearnedNotesTheValueOneButNotControllers)
{
    startLearning (learnTemplate (parameterType, "paramMix"), false, true);
    send (midi ({ noteOn (61, 20) }));
    startLearning (learnTemplate (parameterType, "paramGainDrive"), false, true);
    send (midi ({ cc (12, 20) }));

    ASSERT_EQ (mappings().size(), 2);
    // The note learned with full value gets custom value 1; the controller learned the same way
    // keeps -1 and so goes on following the incoming value.
    EXPECT_EQ (mappings()[0]->custom_value, 1);
    EXPECT_EQ (mappings()[1]->signal, controller);
    EXPECT_EQ (mappings()[1]->number, 12);
    EXPECT_EQ (mappings()[1]->custom_value, -1);
}

TEST_F (MidiHandlerTest, ProgramChangeIsLearnedOnlyForLiveTemplates)
{
    startLearning (learnTemplate (parameterType, "paramMix"));
    // A program change, a note off and a note-on of velocity 0 are all passed over by a parameter
    // template, so learning stays on.
    send (midi ({ pc (5), noteOff (60), noteOn (60, 0) }));
    EXPECT_TRUE (processor->midiLearnActive) << "ignored; learning goes on";
    EXPECT_EQ (mappings().size(), 0);

    startLearning (learnTemplate (liveType, juce::LIVE_NEXT_GROUP_MAPPING));
    send (midi ({ pc (5) }));
    EXPECT_FALSE (processor->midiLearnActive);
    ASSERT_EQ (mappings().size(), 1);
    EXPECT_EQ (mappings()[0]->type, liveType);
    EXPECT_EQ (mappings()[0]->signal, program);
    EXPECT_EQ (mappings()[0]->number, 5);
    // The live template learns the program change; data1 keeps the template's target name.
    EXPECT_EQ (mappings()[0]->data1, "liveNextGroup");
}

TEST_F (MidiHandlerTest, ReplacingLearnRemovesTheParametersEarlierMappings)
{
    struct Case
    {
        bool replaces;
        juce::StringArray expectedList; // "data1/signal/number"
        int notifications;
    };
    // In the expected strings, signal 1 is the controller and 3 the note. Replacing removes both
    // earlier paramMix mappings and appends the learned cc 5, notifying twice (removal and
    // addition); adding keeps all five and notifies once.
    const Case cases[] = {
        { true, { "paramGainDrive/1/2", "liveNextGroup/1/3", "paramMix/1/5" }, 2 },
        { false, { "paramMix/1/1", "paramGainDrive/1/2", "paramMix/3/40", "liveNextGroup/1/3", "paramMix/1/5" }, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.replaces ? "replacing" : "adding");
        processor->midiMappingsModel->mappings.clear();
        // Flushes anything posted by the previous round before the count is reset, so each case
        // counts only its own learn.
        deliverPostedCalls();
        mappingsListener.changes = 0;

        addMapping (makeMapping (parameterType, controller, "paramMix", 1));
        addMapping (makeMapping (parameterType, controller, "paramGainDrive", 2));
        addMapping (makeMapping (parameterType, note, "paramMix", 40));
        addMapping (makeMapping (liveType, controller, juce::LIVE_NEXT_GROUP_MAPPING, 3));

        startLearning (learnTemplate (parameterType, "paramMix"), c.replaces);
        send (midi ({ cc (5, 1) }));
        deliverPostedCalls();

        juce::StringArray list;
        for (const auto* m : mappings())
            list.add (m->data1 + "/" + juce::String (m->signal) + "/" + juce::String (m->number));
        EXPECT_EQ (list.joinIntoString (" "), c.expectedList.joinIntoString (" "));
        EXPECT_EQ (mappingsListener.changes, c.notifications);
    }
}

TEST_F (MidiHandlerTest, ReplacingLearnNotifiesEvenWhenNothingWasRemoved)
{
    startLearning (learnTemplate (parameterType, "paramMix"), true);
    send (midi ({ noteOn (70, 90) }));
    deliverPostedCalls();
    // Replacing sends its two notifications even with no earlier mapping to remove.
    EXPECT_EQ (mappingsListener.changes, 2);
    EXPECT_EQ (mappings().size(), 1);
}

//==============================================================================
TEST_F (MidiHandlerTest, NoteVelocityIsScaledBy126AndClamped)
{
    // velocity -> normalised value of "Gain - Drive" (0..100)
    const std::pair<int, float> cases[] = { { 63, 0.5f }, { 126, 1.0f }, { 127, 1.0f }, { 21, 0.1666f } };
    addMapping (makeMapping (parameterType, note, "paramGainDrive", 60));

    for (const auto& [velocity, expected] : cases)
    {
        // Reset to 90 each round so a message that changed nothing would fail the check.
        setValue (*processor, "paramGainDrive", 90.0f);
        send (midi ({ noteOn (60, velocity, 9) }));
        EXPECT_NEAR (normalised ("paramGainDrive"), expected, 0.001f) << "velocity " << velocity;
    }
}

TEST_F (MidiHandlerTest, CustomValueOverridesTheIncomingValue)
{
    addMapping (makeMapping (parameterType, note, "paramGainDrive", 60, 0));
    addMapping (makeMapping (parameterType, controller, "paramMix", 7, 0));
    setValue (*processor, "paramGainDrive", 50.0f);

    // Custom value 0 replaces the incoming 127 for both the note and the controller.
    send (midi ({ noteOn (60, 127), cc (7, 127) }));

    EXPECT_EQ (valueOf (*processor, "paramGainDrive"), 0.0f);
    EXPECT_EQ (valueOf (*processor, "paramMix"), 0.0f);
}

TEST_F (MidiHandlerTest, MomentaryNoteReturnsToZeroOnEitherKindOfNoteOff)
{
    addMapping (makeMapping (parameterType, note, "paramGainDrive", 60, -1, true));
    addMapping (makeMapping (parameterType, note, "paramMix", 60, -1, false));

    send (midi ({ noteOn (60, 126) }));
    EXPECT_EQ (valueOf (*processor, "paramGainDrive"), 100.0f);
    send (midi ({ noteOff (60) }));
    // A momentary mapping goes back to 0 on a true note off here and on a velocity-0 note-on
    // below.
    EXPECT_EQ (valueOf (*processor, "paramGainDrive"), 0.0f);

    send (midi ({ noteOn (60, 63) }));
    EXPECT_EQ (valueOf (*processor, "paramGainDrive"), 50.0f);
    send (midi ({ noteOn (60, 0) }));
    EXPECT_EQ (valueOf (*processor, "paramGainDrive"), 0.0f);

    // The latching mapping on the same note took the last velocity, 63, giving 50, and stayed
    // there through both note offs.
    EXPECT_EQ (valueOf (*processor, "paramMix"), 50.0f) << "a latching mapping ignores the note off";
    send (midi ({ noteOff (61) }));
}

TEST_F (MidiHandlerTest, NotesActThroughEveryMappingInListOrder)
{
    addMapping (makeMapping (parameterType, note, "paramMix", 60, 1));
    addMapping (makeMapping (parameterType, note, "paramMix", 60, -1));
    addMapping (makeMapping (parameterType, note, "paramGainDrive", 60, -1));
    addMapping (makeMapping (parameterType, note, "paramEnhanceAir", 61, -1));
    setValue (*processor, "paramMix", 20.0f);

    // Created after the value is set to 20, so it sees only what the note writes.
    ValueRecorder recorder (*processor->parameters.getParameter ("paramMix"));
    send (midi ({ noteOn (60, 63) }));

    // Both paramMix mappings act in list order: custom value 1 first, then 63 / 126 = 0.5; the
    // mapping on note 61 is left alone.
    EXPECT_EQ (recorder.values, (std::vector<float> { 1.0f, 0.5f }));
    EXPECT_EQ (valueOf (*processor, "paramGainDrive"), 50.0f);
    EXPECT_EQ (valueOf (*processor, "paramEnhanceAir"), 0.0f);
}

TEST_F (MidiHandlerTest, ControllersAndProgramChangesActThroughTheLastMappingOnly)
{
    addMapping (makeMapping (parameterType, controller, "paramMix", 7));
    addMapping (makeMapping (parameterType, controller, "paramGainDrive", 7));
    send (midi ({ cc (7, 63) }));
    // Only the later mapping on cc 7 acts: paramMix keeps its starting 100 while Gain - Drive gets
    // 63 / 126 = 50.
    EXPECT_EQ (valueOf (*processor, "paramMix"), 100.0f);
    EXPECT_EQ (valueOf (*processor, "paramGainDrive"), 50.0f);

    // A last mapping of a type the message cannot drive hides the earlier ones.
    addMapping (makeMapping (parameterType, controller, "paramEnhanceAir", 8));
    // The last mapping on cc 8 is a preset, which a controller cannot drive, so the
    // paramEnhanceAir mapping before it does nothing either.
    addMapping (makeMapping (presetType, controller, distinctPreset().getFullPathName(), 8));
    addMapping (makeMapping (liveType, program, juce::LIVE_NEXT_GROUP_MAPPING, 3));
    // Likewise a program change cannot drive a parameter, so this last mapping hides the live one
    // on program 3.
    addMapping (makeMapping (parameterType, program, "paramEnhanceAir", 3));
    const auto before = captureState (*processor);

    send (midi ({ cc (8, 100), pc (3) }));
    // Delivered first, so a preset load wrongly posted by cc 8 would show in the captured state.
    deliverPostedCalls();
    EXPECT_EQ (differences (before, captureState (*processor)), "");
}

TEST_F (MidiHandlerTest, MappingsOnUnknownParametersAreSkipped)
{
    addMapping (makeMapping (parameterType, controller, "paramRetired", 1));
    // An unknown parameter, an empty target and an unknown live name are all skipped; the pitch
    // wheel, aftertouch and channel pressure below have no mappings to act through.
    addMapping (makeMapping (parameterType, note, "", 1));
    addMapping (makeMapping (liveType, controller, "liveSomewhere", 2));
    const auto before = captureState (*processor);

    send (midi ({ cc (1, 100), noteOn (1, 100), noteOff (1), cc (2, 1), juce::MidiMessage::pitchWheel (1, 5000),
                  juce::MidiMessage::aftertouchChange (1, 1, 50), juce::MidiMessage::channelPressureChange (1, 20) }));

    EXPECT_EQ (differences (before, captureState (*processor)), "");
}

//==============================================================================
TEST_F (MidiHandlerTest, GroupControlsMoveTheBrowsedGroupWithinItsLimits)
{
    struct Case
    {
        const juce::String& control;
        int browsedGroup, activeGroup, activeScene;
        int expectedGroup, expectedScene;
    };
    // Each row is control, browsed group, active group and scene, then expected group and scene.
    // The browsed group moves by one within 0..9; the browsed scene becomes the active scene when
    // it lands on the active group and -1 otherwise. The active group and scene never change.
    const Case cases[] = {
        { juce::LIVE_PREV_GROUP_MAPPING, 0, 0, 2, 0, 2 }, { juce::LIVE_NEXT_GROUP_MAPPING, 9, 0, 2, 9, -1 },
        { juce::LIVE_NEXT_GROUP_MAPPING, 9, 9, 4, 9, 4 }, { juce::LIVE_PREV_GROUP_MAPPING, 0, 3, 1, 0, -1 },
        { juce::LIVE_PREV_GROUP_MAPPING, 4, 3, 1, 3, 1 }, { juce::LIVE_NEXT_GROUP_MAPPING, 4, 3, 1, 5, -1 },
    };
    addMapping (makeMapping (liveType, controller, juce::LIVE_PREV_GROUP_MAPPING, 20));
    addMapping (makeMapping (liveType, note, juce::LIVE_NEXT_GROUP_MAPPING, 21));

    auto& live = *processor->liveModel;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.control + " from " + juce::String (c.browsedGroup));
        live.browsedGroup = c.browsedGroup;
        live.browsedScene = 5;
        live.activeGroup = c.activeGroup;
        live.activeScene = c.activeScene;

        // Previous is a controller at 127 and next a note-on of velocity 1; the checks show both
        // trigger their move.
        send (midi ({ c.control == juce::LIVE_PREV_GROUP_MAPPING ? cc (20, 127) : noteOn (21, 1) }));

        EXPECT_EQ (live.browsedGroup, c.expectedGroup);
        EXPECT_EQ (live.browsedScene, c.expectedScene);
        EXPECT_EQ (live.activeGroup, c.activeGroup);
        EXPECT_EQ (live.activeScene, c.activeScene);
    }
}

TEST_F (MidiHandlerTest, LiveSceneIsSelectedOnTheMessageThreadInTheGroupBrowsedThen)
{
    const auto preset = distinctPreset();
    auto& live = *processor->liveModel;
    live.groups[1]->scenes[3]->presetPath = preset.getFullPathName();
    // Custom value 3 picks scene index 3 of whichever group is browsed when the posted task runs.
    addMapping (makeMapping (liveType, note, juce::LIVE_SCENE_MAPPING, 70, 3));

    send (midi ({ noteOn (70, 100) }));
    EXPECT_EQ (live.activeScene, -1) << "posted, not run at once";

    // Changed after the note but before delivery, so group 1 being used shows the group is read on
    // the message thread.
    live.browsedGroup = 1;
    deliverPostedCalls();

    EXPECT_EQ (live.activeGroup, 1);
    EXPECT_EQ (live.activeScene, 3);
    EXPECT_EQ (processor->presetManagerModel->getCurrentPreset().getFullPathName(), preset.getFullPathName());
    EXPECT_EQ (valueOf (*processor, "paramMix"), 75.0f) << "the scene's preset was applied";
}

TEST_F (MidiHandlerTest, LiveSceneWithoutAValidSceneChangesNothing)
{
    // Custom value 3 and 6 are scene indexes, as the trailing notes say; neither leads to a
    // preset, so the state is unchanged after delivery.
    addMapping (makeMapping (liveType, program, juce::LIVE_SCENE_MAPPING, 4, 3));    // scene 3 has no preset
    addMapping (makeMapping (liveType, controller, juce::LIVE_SCENE_MAPPING, 4, 6)); // no scene 6
    const auto before = captureState (*processor);

    send (midi ({ pc (4), cc (4, 1) }));
    deliverPostedCalls();

    EXPECT_EQ (differences (before, captureState (*processor)), "");
}

TEST_F (MidiHandlerTest, PresetMappingLoadsThePresetOnTheMessageThread)
{
    const auto preset = distinctPreset();
    addMapping (makeMapping (presetType, note, preset.getFullPathName(), 50));
    addMapping (makeMapping (presetType, note, sandbox.folder.getChildFile ("none.orvane").getFullPathName(), 51));

    send (midi ({ noteOn (51, 100) }));
    deliverPostedCalls();
    // A mapping to a file that does not exist leaves paramMix at its starting 100.
    EXPECT_EQ (valueOf (*processor, "paramMix"), 100.0f) << "a missing file loads nothing";

    send (midi ({ noteOn (50, 100) }));
    EXPECT_EQ (valueOf (*processor, "paramMix"), 100.0f) << "posted, not run at once";
    deliverPostedCalls();

    EXPECT_EQ (valueOf (*processor, "paramMix"), 75.0f);
    EXPECT_EQ (processor->presetManagerModel->getCurrentPreset().getFullPathName(), preset.getFullPathName());
    // The load also updates both the preset manager's current preset and the processor's
    // presetPath.
    EXPECT_EQ (processor->presetPath, preset.getFullPathName());
}

TEST_F (MidiHandlerTest, PostedTasksOutlivingTheProcessorAreDropped)
{
    addMapping (makeMapping (presetType, note, distinctPreset().getFullPathName(), 50));
    addMapping (makeMapping (liveType, note, juce::LIVE_SCENE_MAPPING, 50, 0));

    send (midi ({ noteOn (50, 100) }));
    // Removed by hand because the fixture's destructor removes the listener from whichever
    // processor is current at the end.
    processor->midiMappingsModel->removeListener (&mappingsListener);
    processor.reset();

    // A new instance, most likely in the freed memory, is alive when the old one's preset load and scene
    // change come off the message queue: they must not land in it.
    processor = makeProcessor();
    processor->midiMappingsModel->addListener (&mappingsListener);
    deliverPostedCalls();

    const auto untouched = makeProcessor();
    // The fresh processor's own posted calls are delivered too, so both states are compared after
    // the same flush.
    deliverPostedCalls();
    EXPECT_EQ (differences (captureState (*untouched), captureState (*processor)), "");
    EXPECT_EQ (mappingsListener.changes, 0);
}

//==============================================================================
TEST_F (MidiHandlerTest, MidiSentToTheInstanceChangesNothing)
{
    // The processor declares no MIDI input or output.
    EXPECT_FALSE (processor->acceptsMidi());
    EXPECT_FALSE (processor->producesMidi());

    addMapping (makeMapping (parameterType, note, "paramMix", 60));
    addMapping (makeMapping (parameterType, controller, "paramGainDrive", 7));
    addMapping (makeMapping (presetType, note, distinctPreset().getFullPathName(), 62));
    addMapping (makeMapping (liveType, controller, juce::LIVE_NEXT_GROUP_MAPPING, 8));
    // Prepared with the same 256-sample block size as the buffer passed in each block.
    processor->prepareToPlay (44100.0, 256);

    juce::AudioBuffer<float> audio (2, 256);
    for (const bool learning : { false, true })
    {
        SCOPED_TRACE (learning ? "learning" : "mappings armed");
        processor->midiLearnActive = learning;
        processor->midiLearnMapping = learnTemplate (parameterType, "paramEnhanceAir");
        const auto before = captureState (*processor);

        for (int block = 0; block < 4; ++block)
        {
            audio.clear();
            // Each block's notes, controllers and program change would hit every kind of mapping,
            // and in learning mode would be learnable.
            auto buffer = midi ({ noteOn (60, 100), cc (7, 90), noteOn (62, 100), cc (8, 127), pc (1), noteOff (60) });
            processor->processBlock (audio, buffer);
        }
        deliverPostedCalls();

        EXPECT_EQ (differences (before, captureState (*processor)), "");
        // processBlock leaves learning as it was in both modes, so it neither ends learning nor
        // learns a mapping.
        EXPECT_EQ (processor->midiLearnActive.load(), learning);
    }
}
