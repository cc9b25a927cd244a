/*
 * Checks the factory preset bank after it is copied into a preset root inside a sandbox. A new
 * processor opens on Easy Vocal Chain, unedited, with that preset's values. Every shipped file is
 * a factory preset whose stored values load back onto their parameters and lie inside each
 * parameter's range. SetUp copies the bank before each test builds its processor, so the processor
 * finds the presets as it starts.
 */
#include "core/Params.h"
#include "core/PlatformPaths.h"
#include "core/PluginProcessor.h"

#include "TestSandbox.h"

#include <gtest/gtest.h>

namespace
{
// The folder path is joined at compile time from the resources directory the build defines.
const juce::File shippedPresets { TESSARO_RESOURCES_DIR "/presets" };

/** The shipped bank installed into a temporary preset root, as the demo installs it. */
class FactoryPresetsTest : public ::testing::Test
{
protected:
    test_support::Sandbox sandbox;
    juce::File root;

    void SetUp() override
    {
        // The sandbox member is declared first, so it already exists when the preset root is
        // resolved.
        root = QEL::PlatformPaths::presetRoot ("Orvane", "Orvane Tessaro");
        ASSERT_TRUE (root.createDirectory());
        // A fatal assertion in SetUp skips the test body, so a bank that cannot be copied shows up
        // here and not as wrong values later.
        ASSERT_TRUE (shippedPresets.copyDirectoryTo (root));
    }
};
} // namespace

TEST_F (FactoryPresetsTest, ANewInstanceStartsFromEasyVocalChain)
{
    // This is built after SetUp, so its preset store finds the copied bank as it starts.
    OrvaneTessaroAudioProcessor processor;

    EXPECT_EQ (processor.presetManagerModel->getCurrentPreset(),
               root.getChildFile ("Factory").getChildFile ("Easy Vocal Chain.orvane"));
    EXPECT_FALSE (processor.presetManagerModel->changed);
    EXPECT_EQ (processor.parameters.getRawParameterValue (Params::paramCompressCompression)->load(), 35.0f);
    EXPECT_EQ (processor.eqHighFreq.load(), 8000.0f);
}

TEST_F (FactoryPresetsTest, EveryShippedPresetIsAFactoryPresetWhoseValuesAreLegal)
{
    OrvaneTessaroAudioProcessor processor;
    auto& store = *processor.presetManagerModel;
    // The search is recursive, so presets in every subfolder such as Factory are included.
    const auto files = root.findChildFiles (juce::File::findFiles, true, "*.orvane");
    // This floor stops an empty or badly copied bank from passing the loop with nothing checked.
    ASSERT_GE (files.size(), 5);

    for (const auto& file : files)
    {
        SCOPED_TRACE (file.getFileName().toStdString());
        ASSERT_TRUE (store.isQELPreset (file));
        EXPECT_TRUE (store.getIsFactoryPreset (file));

        store.loadPreset (file, true);
        const auto xml = juce::parseXML (file);
        int parameterElements = 0;
        for (auto* element : xml->getChildIterator())
        {
            auto* parameter = processor.parameters.getParameter (element->getStringAttribute ("id"));
            // Elements whose id names no parameter, such as the per-instance data, are neither
            // checked nor counted.
            if (parameter == nullptr)
                continue;

            ++parameterElements;
            const auto stored = (float) element->getDoubleAttribute ("value");
            const auto loaded = processor.parameters.getRawParameterValue (parameter->getParameterID())->load();
            EXPECT_NEAR (loaded, stored, 0.006f) << parameter->getParameterID(); // on the parameter's grid
            // The stored value is compared with the range in the parameter's own units, not in 0
            // to 1.
            EXPECT_GE (stored, parameter->getNormalisableRange().start);
            EXPECT_LE (stored, parameter->getNormalisableRange().end);
        }
        // 47 is the parameter count the host-state tests also assert, so each preset must set
        // every parameter.
        EXPECT_EQ (parameterElements, 47);
    }
}
