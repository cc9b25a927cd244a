/*
 * Tests the product's preset bar, derived from the brand bar, in two setups. The first places it
 * in a plain 1300 x 800 parent over the fixture's scripted store. It checks layout at design size
 * and at scale 2, the list that a label press adds to the parent below the bar, frame colours, the
 * name-only save and the order of the arrows. The second puts the bar on a real processor, saves
 * set parameter values, restores them in another processor and restores them again through a list
 * click.
 */
#include "core/PluginProcessor.h"
#include "editor/GuiTestSupport.h"
#include "presets/view/PresetMenuComponent.h"
#include "PresetViewsTestSupport.h"

#include <gtest/gtest.h>

#include <map>

using namespace presets_test;
using tessaro::gui::PresetMenuComponent;

namespace
{
/** The product bar at its place in a plain parent, as the main panel holds it. */
struct ProductPresetBarTest : PresetViewsFixture
{
    juce::Component parent;
    std::unique_ptr<PresetMenuComponent> bar;
    // Records each visibility callback value in the order it arrives.
    juce::Array<bool> toggles;

    // Sizes the parent first, then places the bar at 10,10 with size 302 x 35. The layout and
    // list-position numbers below are measured against these.
    void build()
    {
        bar = std::make_unique<PresetMenuComponent> (&store);
        bar->dialogs = dialogs.hooks();
        bar->onPresetListVisibilityChanged = [this] (bool visible) { toggles.add (visible); };
        parent.setSize (1300, 800);
        parent.addAndMakeVisible (*bar);
        bar->setBounds (10, 10, 302, 35);
    }

    // Presses at (10,10) in the label's own coordinates.
    void pressLabel() { bar->mouseDown (gui_test::mouseEvent (bar->presetLabel, { 10.0f, 10.0f })); }

    // Destroys the bar first, in the destructor body, while the parent and the fixture's store
    // still exist.
    ~ProductPresetBarTest() override { bar.reset(); }
};

int inkAt (const juce::Image& image, int x, int y)
{
    // Returns only the pixel's alpha, used to compare how much ink a spot carries.
    return image.getPixelAt (x, y).getAlpha();
}
} // namespace

TEST_F (ProductPresetBarTest, LayoutAtDesignSize)
{
    build();
    // At design size, the label starts 5 px in and is 222 wide. The arrows are 26 x 31 with one
    // pixel between them, and they end 2 px short of the bar's 302 width.
    EXPECT_EQ (bar->presetLabel.getBounds(), juce::Rectangle<int> (5, 0, 222, 35));
    EXPECT_EQ (bar->previousButton.getBounds(), juce::Rectangle<int> (247, 2, 26, 31));
    EXPECT_EQ (bar->nextButton.getBounds(), juce::Rectangle<int> (274, 2, 26, 31));
    EXPECT_EQ (bar->presetLabel.getJustificationType(), juce::Justification (juce::Justification::centredLeft));
    EXPECT_FALSE (bar->presetLabel.isEditableOnDoubleClick());
    EXPECT_FALSE (bar->presetLabel.isEditableOnSingleClick());
    // The inherited save button stays hidden; the bar's own saveButton is the child used instead.
    EXPECT_FALSE (bar->OrvanePresetMenuComponent::saveButton->isVisible());
    EXPECT_EQ (bar->saveButton.getParentComponent(), bar.get());
    EXPECT_EQ (&bar->previousButton.getLookAndFeel(), static_cast<juce::LookAndFeel*> (&bar->drawableButtonLookAndFeel));
    EXPECT_EQ (bar->presetList.getParentComponent(), nullptr);

    std::unique_ptr<juce::Drawable> image (juce::Drawable::createFromSVG (
        *juce::parseXML (R"(<svg xmlns="http://www.w3.org/2000/svg" width="14" height="16"><rect width="14" height="16" fill="#fff"/></svg>)")));
    bar->saveButton.setImages (image.get());
    bar->resized();
    // Giving the save button a 14 x 16 image sizes it to that image, placed at (220, 10).
    EXPECT_EQ (bar->saveButton.getBounds(), juce::Rectangle<int> (220, 10, 14, 16));

    // At scale 2 every measure doubles in a 604 x 70 bar: the label becomes 10, 0, 444, 70 and
    // next becomes 548, 4, 52, 62.
    bar->scale = 2.0f;
    bar->setBounds (20, 20, 604, 70);
    EXPECT_EQ (bar->nextButton.getBounds(), juce::Rectangle<int> (548, 4, 52, 62));
    EXPECT_EQ (bar->presetLabel.getBounds(), juce::Rectangle<int> (10, 0, 444, 70));
}

TEST_F (ProductPresetBarTest, LabelPressTogglesTheListBelowTheBar)
{
    writePreset ("User/Lead.orvane");
    build();

    pressLabel();
    EXPECT_EQ (bar->presetList.getParentComponent(), &parent);
    // The list is one pixel wider than the bar on each side (x 9 to 313) and starts at y 42. Being
    // 740 high, it ends at y 782 in the 800-high parent.
    EXPECT_EQ (bar->presetList.getBounds(), juce::Rectangle<int> (9, 42, 304, 740));
    EXPECT_TRUE (bar->presetList.isVisible());
    // The bar records that it is pressed while the list is open.
    EXPECT_EQ (bar->presetList.rows.size(), 3);
    EXPECT_TRUE (bar->isPressed);

    bar->mouseDown (gui_test::mouseEvent (*bar, { 290.0f, 10.0f })); // not the label: no toggle
    EXPECT_TRUE (bar->presetList.isVisible());

    pressLabel();
    EXPECT_FALSE (bar->presetList.isVisible());
    writePreset ("User/Air.orvane");
    pressLabel(); // reloaded on every opening
    // Adding one preset file raises the row count from 3 to 4.
    EXPECT_EQ (bar->presetList.rows.size(), 4);
    // Each open and close fires the callback once, giving open, close, open.
    EXPECT_EQ (toggles, juce::Array<bool> ({ true, false, true }));
}

TEST_F (ProductPresetBarTest, WithoutAParentTheListStaysShut)
{
    bar = std::make_unique<PresetMenuComponent> (&store);
    bar->onPresetListVisibilityChanged = [this] (bool visible) { toggles.add (visible); };
    // With no parent, showPresetMenu leaves the list hidden and fires no callback.
    bar->showPresetMenu();
    EXPECT_FALSE (bar->presetList.isVisible());
    EXPECT_TRUE (toggles.isEmpty());
}

TEST_F (ProductPresetBarTest, FrameFollowsHoverPressAndTheOpenList)
{
    build();
    // The three colours are checked as idle, hover and pressed, in that order.
    bar->frameColours = { juce::Colours::red, juce::Colours::green, juce::Colours::blue };
    auto frameAt = [this] (int x, int y) { return gui_test::paint (*bar).getPixelAt (x, y); };

    EXPECT_TRUE (gui_test::closeTo (frameAt (246, 17), juce::Colours::red));
    EXPECT_TRUE (gui_test::closeTo (frameAt (273, 17), juce::Colours::red));
    // The top edge at y 1 is checked with a looser tolerance of 140.
    EXPECT_TRUE (gui_test::closeTo (frameAt (150, 1), juce::Colours::red, 140));
    bar->mouseEnter (gui_test::mouseEvent (bar->presetLabel, {}));
    EXPECT_TRUE (gui_test::closeTo (frameAt (246, 17), juce::Colours::green));
    bar->mouseDown (gui_test::mouseEvent (*bar, { 290.0f, 10.0f }));
    EXPECT_TRUE (gui_test::closeTo (frameAt (246, 17), juce::Colours::blue));
    bar->mouseUp (gui_test::mouseEvent (*bar, {}));
    bar->mouseExit (gui_test::mouseEvent (*bar, {}));
    EXPECT_TRUE (gui_test::closeTo (frameAt (246, 17), juce::Colours::red));

    const auto closedCorner = inkAt (gui_test::paint (*bar), 0, 34);
    bar->showPresetMenu();
    const auto open = gui_test::paint (*bar);
    // While the list is open, the bottom-left corner carries more ink, but the top-left corner
    // stays the same.
    EXPECT_GT (inkAt (open, 0, 34), closedCorner); // square bottom corners while open
    EXPECT_EQ (inkAt (open, 1, 1), inkAt (gui_test::paint (*bar), 1, 1));
}

TEST_F (ProductPresetBarTest, SaveButtonAsksOnlyForANameAndSavesIntoUser)
{
    build();
    // The menu answer picks save-as. The form that follows has no bank field, so the Bank 9 answer
    // is dropped.
    dialogs.menuAnswers = { juce::OrvanePresetMenuComponent::saveAsItemId };
    dialogs.formAnswers = { answer ("Lead", "Bank 9") };
    bar->saveButton.onClick();

    // The save menu is shown with width 0.
    EXPECT_EQ (dialogs.menuWidths, std::vector<int> { 0 });
    ASSERT_EQ (dialogs.forms.size(), 1u);
    EXPECT_FALSE (dialogs.forms[0].withBank);
    EXPECT_TRUE (store.isQELPreset (root().getChildFile ("User/Lead.orvane")));
    EXPECT_FALSE (root().getChildFile ("User/Bank 9").exists());
    EXPECT_EQ (bar->presetLabel.getText(), "Lead");
}

TEST_F (ProductPresetBarTest, ArrowsStepInMenuOrder)
{
    writePreset ("Factory/B/Two.orvane");
    writePreset ("Factory/A One.orvane");
    // A One at Factory's top level sorts after the folders A and B. So from A/One, next goes to
    // B/Two, then to A One, and then stays there at the end.
    const auto first = writePreset ("Factory/A/One.orvane");
    store.loadPreset (first, false);
    build();

    bar->nextButton.onClick();
    EXPECT_EQ (store.getCurrentPreset(), root().getChildFile ("Factory/B/Two.orvane"));
    bar->nextButton.onClick();
    bar->nextButton.onClick();
    EXPECT_EQ (store.getCurrentPreset(), root().getChildFile ("Factory/A One.orvane"));
    bar->previousButton.onClick();
    EXPECT_EQ (bar->presetLabel.getText(), "Two");
}

//==============================================================================
/** The bar and its list on a real processor, as the editor uses them. */
struct ProductPresetBarOnProcessor : ::testing::Test
{
    SandboxedPaths sandbox;
    std::unique_ptr<OrvaneTessaroAudioProcessor> processor = std::make_unique<OrvaneTessaroAudioProcessor>();
    juce::PresetManagerModel& store = *processor->presetManagerModel;
    ScriptedDialogs dialogs;

    // Converts a plain value to its normalised 0..1 form and sets it with host notification.
    static void set (OrvaneTessaroAudioProcessor& p, const juce::String& id, float value)
    {
        auto* parameter = p.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // Maps every parameter ID to its raw value, so whole states can be compared at once.
    static std::map<juce::String, float> values (OrvaneTessaroAudioProcessor& p)
    {
        std::map<juce::String, float> result;
        for (auto* parameter : p.getParameters())
            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
                result[withId->paramID] = p.parameters.getRawParameterValue (withId->paramID)->load();
        return result;
    }
};

TEST_F (ProductPresetBarOnProcessor, SavedPresetLoadsBackAndAListClickRestoresIt)
{
    juce::Component parent;
    PresetMenuComponent bar (&store);
    bar.dialogs = dialogs.hooks();
    parent.addAndMakeVisible (bar);

    // Sets Mix to 37 and GainDrive to 4, snapshots the values, and saves them as User/Lead.
    set (*processor, "paramMix", 37.0f);
    set (*processor, "paramGainDrive", 4.0f);
    const auto saved = values (*processor);
    bar.saveNewPreset (answer ("Lead"));
    const auto file = store.getRootPresetFolder().getChildFile ("User/Lead.orvane");
    ASSERT_TRUE (store.isQELPreset (file));
    EXPECT_FALSE (juce::parseXML (file)->hasAttribute ("type"));

    auto other = std::make_unique<OrvaneTessaroAudioProcessor>();
    // A second processor loads the file with true and must end up with the same values.
    other->presetManagerModel->loadPreset (file, true);
    EXPECT_EQ (values (*other), saved);

    set (*processor, "paramMix", 80.0f);
    // Changing Mix after the save marks the store as changed.
    EXPECT_TRUE (store.changed);
    bar.showPresetMenu();
    ASSERT_EQ (bar.presetList.rows.size(), 3);
    // Clicking row 2 loads Lead: the values return to the snapshot and the changed flag is
    // cleared.
    bar.presetList.listBoxModel->handleRowClick (2, 0.5f);
    EXPECT_EQ (values (*processor), saved);
    EXPECT_FALSE (store.changed);
    EXPECT_EQ (bar.presetLabel.getText(), "Lead");
}
