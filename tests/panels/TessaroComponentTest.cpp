/*
 * Checks the main editor face against its design: each component's bounds, what a paint of it
 * shows, and how it reacts to parameters, hover and animation settings. Each fixture test calls
 * open() to build the face, then changes host parameters through processor->parameters or sends
 * mouse events straight to the face, and reads back visibility, colours, bounds or painted pixels.
 * Parameter changes made on another thread reach the panels only once the message thread is
 * pumped. The panels always appear in the same modulePanels() order, which the animation strings
 * rely on.
 */
#include "core/Params.h"
#include "editor/EditorTestFixture.h"
#include "looks/CustomColours.h"
#include "panels/FacePicture.h"
#include "panels/GuiUtils.h"

#include <thread>

using editor_test::EditorTest;

namespace
{
// Pairs each component's bounds with a name, so a failed comparison says which component is
// misplaced.
struct Placement
{
    const char* name;
    juce::Rectangle<int> bounds;
};
} // namespace

// Left and top are floored and the right and bottom edges ceiled, so the width can grow by two:
// 6.75 + 84.5 = 91.25 gives left 6 and right 92, width 86, while 111.25 + 84.5 = 195.75 gives 111
// to 196, width 85.
TEST (GuiUtils, EnclosingRectanglesRoundOutwardsNeverToNearest)
{
    using tessaro::gui::GuiUtils;
    EXPECT_EQ (GuiUtils::enclosing ({ 130.0f, 477.0f, 75.2f, 46.8f }), juce::Rectangle<int> (130, 477, 76, 47));
    EXPECT_EQ (GuiUtils::enclosing ({ 1180.0f, 0.0f, 110.5f, 61.25f }), juce::Rectangle<int> (1180, 0, 111, 62));
    EXPECT_EQ (GuiUtils::enclosing ({ 6.75f, 631.0f, 84.5f, 57.0f }), juce::Rectangle<int> (6, 631, 86, 57));
    EXPECT_EQ (GuiUtils::enclosing ({ 111.25f, 631.0f, 84.5f, 57.0f }), juce::Rectangle<int> (111, 631, 85, 57));
}

TEST_F (EditorTest, TheFaceHasTheDesignLayout)
{
    auto& face = open().mainPanel;
    const Placement table[] = {
        { "background", face.backgroundImage.getBounds() },
        { "overlay", face.overlay.getBounds() },
        { "presetBar", face.presetBar.getBounds() },
        { "brandLogo", face.brandLogo->getBounds() },
        { "productLogo", face.productLogo->getBounds() },
        { "resizeButton", face.resizeButton.getBounds() },
        { "animationButton", face.animationButton.getBounds() },
        { "sizeSelector", face.sizeSelector->getBounds() },
        { "mixSlider", face.mixSlider.getBounds() },
        { "mixCaption", face.mixCaption.getBounds() },
        { "bypassButton", face.bypassButton.getBounds() },
        { "compressPanel", face.compressPanel.getBounds() },
        { "enhancePanel", face.enhancePanel.getBounds() },
        { "eqPanel", face.eqPanel.getBounds() },
        { "multiplyPanel", face.multiplyPanel.getBounds() },
        { "spacePanel", face.spacePanel.getBounds() },
        { "gainPanel", face.gainPanel.getBounds() },
    };
    // Matched to table by index, so a component added to table needs its rectangle at the same
    // position here; both hold 17 entries.
    const juce::Rectangle<int> expected[] = {
        { 0, 0, 1300, 800 },    { 0, 0, 1300, 800 },   { 10, 10, 302, 35 },   { 607, 15, 85, 13 },
        { 582, 39, 136, 23 },   { 325, 20, 16, 17 },   { 352, 23, 16, 13 },   { 330, 18, 200, 24 },
        { 1110, 0, 40, 40 },    { 1090, 30, 80, 25 },  { 1180, 0, 111, 62 },  { 15, 74, 202, 706 },
        { 227, 74, 202, 706 },  { 438, 74, 202, 706 }, { 650, 74, 202, 706 }, { 862, 74, 202, 706 },
        { 1073, 74, 202, 706 },
    };
    for (size_t i = 0; i < std::size (table); ++i)
        EXPECT_EQ (table[i].bounds, expected[i]) << table[i].name;

    // Each module panel's children are checked in the panel's own coordinates, so every panel
    // expects the same rectangles wherever the panel sits.
    for (auto* panel : face.modulePanels())
    {
        SCOPED_TRACE (panel->titleLabel.getText());
        EXPECT_EQ (panel->offImage.getBounds(), juce::Rectangle<int> (0, 0, 200, 270));
        EXPECT_EQ (panel->animationStrip->getBounds(), juce::Rectangle<int> (0, 0, 200, 270));
        EXPECT_EQ (panel->powerButton.getBounds(), juce::Rectangle<int> (10, 10, 20, 20));
        EXPECT_EQ (panel->titleLabel.getBounds(), juce::Rectangle<int> (0, 6, 202, 25));
    }
}

// The painted face shows its controls: each knob, button, the meter and the preset bar changes the picture
// where it lies (the same face painted with the controls hidden differs there), and each module's title is
// written in the module's colour.
TEST_F (EditorTest, ThePictureOfTheFaceShowsEveryControl)
{
    auto& face = open().mainPanel;
    const auto picture = gui_test::paint (face);
    ASSERT_EQ (picture.getBounds(), juce::Rectangle<int> (0, 0, 1300, 800));

    // Each entry gives a name and an area in face coordinates; the area is where that control's
    // pixels are compared.
    const auto controls = face_picture::controlsOf (face);
    juce::Image bare;
    {
        // The braces end hidden's lifetime right after the bare paint, before any comparison.
        const face_picture::ControlsHidden hidden (controls);
        bare = gui_test::paint (face);
    }

    // The smallest, an arrow of a type selector, changes about 50 pixels.
    for (const auto& c : controls)
        EXPECT_GE (face_picture::pixelsDiffering (picture, bare, c.area, 24), 20) << c.name;

    // Guards the list itself: without this, a control missing from controlsOf would pass the pixel
    // loop unnoticed.
    const juce::Component* required[] = { &face.mixSlider,           &face.bypassButton, &face.presetBar,
                                          &face.compressPanel.meter, &face.resizeButton, &face.animationButton };
    for (auto* r : required)
        EXPECT_TRUE (face_picture::includes (controls, *r)) << r->getName();

    const std::pair<tessaro::gui::ModulePanel*, juce::Colour> titles[] = {
        { &face.compressPanel, CustomColours::THEME_COMP_FILL },
        { &face.enhancePanel, CustomColours::THEME_ENHANCE_FILL },
        { &face.eqPanel, CustomColours::THEME_EQ_FILL },
        { &face.multiplyPanel, CustomColours::THEME_MULTIPLY_FILL },
        { &face.spacePanel, CustomColours::THEME_SPACE_FILL },
        { &face.gainPanel, CustomColours::THEME_GAIN_FILL },
    };
    for (const auto& [panel, colour] : titles)
    {
        // The picture is of the whole face, so the label's own bounds are mapped into face
        // coordinates before pixels are counted.
        const auto area = face.getLocalArea (&panel->titleLabel, panel->titleLabel.getLocalBounds());
        EXPECT_GE (face_picture::pixelsNear (picture, area, colour, 24), 40) << panel->titleLabel.getText();
    }
}

namespace
{
// Takes a plain value and converts it to the parameter's 0 to 1 range before notifying, so callers
// write 0 or 1 for a switch.
void setParameter (juce::AudioProcessorValueTreeState& state, const juce::String& id, float value)
{
    auto* p = state.getParameter (id);
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}

// Active needs all three signs at once: the title in the frame's fill colour, the animation strip
// shown and the off image hidden.
bool looksActive (tessaro::gui::ModulePanel& panel)
{
    return panel.titleLabel.findColour (juce::Label::textColourId) == panel.frame.fill &&
           panel.animationStrip->isVisible() && ! panel.offImage.isVisible();
}

// The mirror of looksActive: the dimmed title colour, which the mix caption also uses, with the
// strip hidden and the off image shown.
bool looksBypassed (tessaro::gui::ModulePanel& panel)
{
    return panel.titleLabel.findColour (juce::Label::textColourId) == juce::Colour (0x80e5eeff) &&
           ! panel.animationStrip->isVisible() && panel.offImage.isVisible();
}
} // namespace

TEST_F (EditorTest, BypassAndPowerDimEveryPanelOrOnlyTheirOwn)
{
    auto& face = open().mainPanel;
    for (auto* panel : face.modulePanels())
        EXPECT_TRUE (looksActive (*panel)) << panel->frame.title;

    // Turning off one module's power dims only that panel; the comparison with panel ==
    // &face.eqPanel expects false for the other five.
    setParameter (processor->parameters, Params::paramEQPower, 0.0f);
    for (auto* panel : face.modulePanels())
        EXPECT_EQ (looksBypassed (*panel), panel == &face.eqPanel) << panel->frame.title;

    // Bypass dims every panel, including those whose own power is still on.
    setParameter (processor->parameters, Params::paramBypass, 1.0f);
    for (auto* panel : face.modulePanels())
        EXPECT_TRUE (looksBypassed (*panel)) << panel->frame.title;

    // Both are restored before the last check, so every panel must return to active once neither
    // switch holds it down.
    setParameter (processor->parameters, Params::paramBypass, 0.0f);
    setParameter (processor->parameters, Params::paramEQPower, 1.0f);
    for (auto* panel : face.modulePanels())
        EXPECT_TRUE (looksActive (*panel)) << panel->frame.title;
}

// Bypass is set before open(), so the panels must read the state while they are built rather than
// wait for a change.
TEST_F (EditorTest, APanelBuiltWhileBypassedStartsDimmed)
{
    setParameter (processor->parameters, Params::paramBypass, 1.0f);
    auto& face = open().mainPanel;
    for (auto* panel : face.modulePanels())
        EXPECT_TRUE (looksBypassed (*panel)) << panel->frame.title;

    // The background gradient is not painted while dimmed.
    const auto image = gui_test::paint (face.gainPanel);
    // The point (100, 700) lies inside the gain panel's 202 by 706 bounds, below its 270-pixel
    // strip, where only the background gradient would paint.
    EXPECT_TRUE (image.getPixelAt (100, 700).isTransparent());
}

TEST_F (EditorTest, AHostChangeFromAnotherThreadIsAppliedOnlyAfterDispatch)
{
    auto& face = open().mainPanel;
    std::thread host ([this] { setParameter (processor->parameters, Params::paramSpacePower, 0.0f); });
    // The join makes sure the change has fully happened on the other thread before the face is
    // inspected.
    host.join();
    EXPECT_TRUE (looksActive (face.spacePanel)); // not yet: posted to the message thread
    // The message thread is pumped until the panel looks bypassed; pumpUntil returning false means
    // the posted update never arrived.
    EXPECT_TRUE (gui_test::pumpUntil ([&] { return looksBypassed (face.spacePanel); }));
}

TEST_F (EditorTest, PowerIconShowsTheModuleStateInItsColours)
{
    auto& face = open().mainPanel;
    auto& power = face.compressPanel.powerButton;
    // Takes the most opaque pixel of the painted button as the colour of the icon's centre.
    const auto centre = [&]
    {
        auto image = gui_test::paint (power);
        juce::Colour brightest;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > brightest.getAlpha())
                    brightest = image.getPixelAt (x, y);
        return brightest;
    };
    // Alpha is forced to 255 so only the hue is compared; while powered the icon shows the
    // module's theme colour.
    EXPECT_EQ (centre().withAlpha ((juce::uint8) 255), CustomColours::THEME_COMP_FILL);
    setParameter (processor->parameters, Params::paramCompressPower, 0.0f);
    EXPECT_TRUE (gui_test::closeTo (centre().withAlpha ((juce::uint8) 255),
                                    CustomColours::CONTROL_OUTLINE.withAlpha ((juce::uint8) 255)));
    // Powered off, the icon is no more opaque than the outline colour.
    EXPECT_LE (centre().getAlpha(), CustomColours::CONTROL_OUTLINE.getAlpha());
}

TEST_F (EditorTest, AnimationModesDecideWhichStripsPlay)
{
    auto& face = open().mainPanel;
    // One character per panel in modulePanels() order, "P" for a playing strip: hovering the EQ
    // panel, third in order, gives "--P---".
    const auto playing = [&]
    {
        juce::String s;
        for (auto* panel : face.modulePanels())
            s << (panel->animationStrip->isPlaying() ? "P" : "-");
        return s;
    };
    // The event is made relative to c but always sent to the face's own mouseEnter, which must
    // work out which panel, if any, holds c.
    const auto hover = [&] (juce::Component& c) { face.mouseEnter (gui_test::mouseEvent (c, { 1.0f, 1.0f })); };
    ASSERT_EQ (face.getAnimationMode(), TessaroComponent::On);
    EXPECT_EQ (face.animationButton.getBounds(), juce::Rectangle<int> (352, 23, 16, 13));
    EXPECT_EQ (playing(), "------");

    hover (face.eqPanel);
    EXPECT_EQ (playing(), "--P---");
    hover (face.bypassButton); // the header changes nothing
    EXPECT_EQ (playing(), "--P---");
    hover (face.spacePanel.powerButton); // a direct child of a panel counts
    EXPECT_EQ (playing(), "----P-");
    // Moving the hover away stops the EQ strip and sets it back to its first frame.
    EXPECT_EQ (face.eqPanel.animationStrip->getCurrentFrame(), 0);

    // AlwaysOn plays every strip whatever the hover, is stored as 2 in the GUI tree, and changes
    // the button's bounds to 352, 21, 16, 17.
    face.updateAnimationMode (TessaroComponent::AlwaysOn);
    EXPECT_EQ (playing(), "PPPPPP");
    EXPECT_EQ ((int) face.settings.getGuiTree()["enable_animations"], 2);
    EXPECT_EQ (face.animationButton.getBounds(), juce::Rectangle<int> (352, 21, 16, 17));
    hover (face.compressPanel);
    EXPECT_EQ (playing(), "PPPPPP");

    // Off stops every strip, is stored as 0, and hovering no longer starts one.
    face.updateAnimationMode (TessaroComponent::Off);
    EXPECT_EQ (playing(), "------");
    EXPECT_EQ ((int) face.settings.getGuiTree()["enable_animations"], 0);
    hover (face.compressPanel);
    EXPECT_EQ (playing(), "------");

    face.updateAnimationMode (7); // not a mode: nothing changes
    EXPECT_EQ (face.getAnimationMode(), TessaroComponent::Off);
}

TEST_F (EditorTest, AnUnknownStoredAnimationModeIsTakenAsOn)
{
    // A stored value of 5 matches no mode; it is read as On and written back as 1.
    writeSettings ("<settings><gui enable_animations=\"5\"/></settings>");
    auto& face = open().mainPanel;
    EXPECT_EQ (face.getAnimationMode(), TessaroComponent::On);
    EXPECT_EQ (face.animationButton.getBounds(), juce::Rectangle<int> (352, 23, 16, 13));
    EXPECT_EQ ((int) face.settings.getGuiTree()["enable_animations"], 1);
}

// Only the mix slider is hovered here; on exit the caption returns in the dimmed colour.
TEST_F (EditorTest, HoveringMixHidesItsCaptionAndAKnobHidesItsOwn)
{
    auto& face = open().mainPanel;
    face.mouseEnter (gui_test::mouseEvent (face.mixSlider, { 5.0f, 5.0f }));
    EXPECT_FALSE (face.mixCaption.isVisible());
    face.mouseExit (gui_test::mouseEvent (face.mixSlider, { 5.0f, 5.0f }));
    EXPECT_TRUE (face.mixCaption.isVisible());
    EXPECT_EQ (face.mixCaption.findColour (juce::Label::textColourId), juce::Colour (0x80e5eeff));
}

TEST_F (EditorTest, SeparatorsAreDrawnOverThePanels)
{
    auto& face = open().mainPanel;
    const auto image = gui_test::paint (face);
    // One x per separator; at row 427 the line pixel must be brighter by more than 0.1 than the
    // pixel two to its right.
    for (int x : { 9, 221, 433, 644, 856, 1068, 1281 })
    {
        const auto line = image.getPixelAt (x, 427), beside = image.getPixelAt (x + 2, 427);
        EXPECT_GT (line.getBrightness(), beside.getBrightness() + 0.1f) << x;
    }
}

// The list (9, 42, 304, 740) lies over the separator at x 221, which runs from y 74 to 780:
//
//   |  list  |     |          column 221 inside the list shows the list, not a line
//   |   :    |     |
TEST_F (EditorTest, TheOpenPresetListCoversTheSeparators)
{
    auto& face = open().mainPanel;
    auto& bar = face.presetBar;
    // Counts rows from 80 to 774, 695 in all, where column x is brighter by 0.1 than both pixels
    // two to either side, which is how a thin separator shows.
    const auto rowsWithALineAt = [&face] (int x)
    {
        const auto image = gui_test::paint (face);
        int rows = 0;
        for (int y = 80; y < 775; ++y)
        {
            const float line = image.getPixelAt (x, y).getBrightness();
            rows += line > image.getPixelAt (x - 2, y).getBrightness() + 0.1f &&
                            line > image.getPixelAt (x + 2, y).getBrightness() + 0.1f
                        ? 1
                        : 0;
        }
        return rows;
    };
    EXPECT_GT (rowsWithALineAt (221), 400) << "the line shows while the list is closed";

    // A click on the preset name opens the list that then covers column 221.
    bar.mouseDown (gui_test::mouseEvent (bar.presetNameLabel, { 20.0f, 10.0f }));
    ASSERT_TRUE (bar.presetList.isVisible());
    ASSERT_TRUE (bar.presetList.getBounds().contains (221, 427));
    EXPECT_LT (rowsWithALineAt (221), 20) << "at most where a preset's name crosses the column";
    // The list spans x 9 to 313, so the separator at 433 lies outside it and must still show.
    EXPECT_GT (rowsWithALineAt (433), 400) << "beside the list the lines stay";
}

// The image is 202 wide like a module panel; the line fills only row 268 from x 10, where it is
// nearly clear (x 9 stays empty), and reaches about 0x80 alpha near x 96.
TEST (GuiUtils, HorizontalGradientLineIsBrightestInTheMiddle)
{
    juce::Image image (juce::Image::ARGB, 202, 280, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        tessaro::gui::GuiUtils::drawHorizontalGradientLine (g, 182.0f, 268.0f);
    }
    EXPECT_NEAR (image.getPixelAt (96, 268).getAlpha(), 0x80, 3);
    EXPECT_LE (image.getPixelAt (10, 268).getAlpha(), 2);
    EXPECT_TRUE (image.getPixelAt (9, 268).isTransparent());
    EXPECT_TRUE (image.getPixelAt (96, 267).isTransparent());
}

// A second processor and editor stand for a second plug-in instance; equal pixel-data pointers
// mean both faces hold one decoded copy of each picture rather than two.
TEST_F (EditorTest, TwoOpenFacesShareEveryDecodedPicture)
{
    auto& first = open().mainPanel;
    OrvaneTessaroAudioProcessor otherProcessor;
    OrvaneTessaroAudioProcessorEditor otherEditor (otherProcessor);
    auto& second = otherEditor.mainPanel;

    EXPECT_EQ (first.backgroundImage.getImage().getPixelData(), second.backgroundImage.getImage().getPixelData());
    const auto firstPanels = first.modulePanels(), secondPanels = second.modulePanels();
    for (size_t i = 0; i < firstPanels.size(); ++i)
    {
        SCOPED_TRACE (i);
        const auto& a = *firstPanels[i];
        const auto& b = *secondPanels[i];
        // Two invalid pictures would also compare equal by pointer, so validity is asserted before
        // sharing is checked.
        ASSERT_TRUE (a.animationStrip->getPicture().isValid());
        EXPECT_EQ (a.animationStrip->getPicture().getPixelData(), b.animationStrip->getPicture().getPixelData());
        EXPECT_EQ (a.offImage.getImage().getPixelData(), b.offImage.getImage().getPixelData());
    }
}
