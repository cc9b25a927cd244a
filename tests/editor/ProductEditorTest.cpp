/*
 * Tests the product editor through the EditorTest fixture, where open() builds an editor and
 * close() destroys it, and settings are read from and written to a settings file in the sandbox.
 * The editor always lays its face out at the 1300 x 800 design size, and each size choice only
 * changes the editor's bounds and the scale transform on mainContainer. Tests also cover the saved
 * size and animation mode, the timer that slows when idle, the hidden overlay views, the help menu
 * and the mouse hook. Fixture-free tests check wrapper names, the palette and the build id.
 */
#include "editor/BuildId.h"
#include "editor/EditorTestFixture.h"
#include "looks/CustomColours.h"

#include <cstdlib>
#include <ctime>

using editor_test::EditorTest;

namespace
{
// One entry of the size combo: its item id, which is also the value stored as the settings "size"
// attribute, the text it shows and the editor size it should give.
struct SizeCase
{
    int id;
    const char* name;
    int width, height;
};

// Every entry keeps the 13:8 ratio of the 1300 x 800 design size, so the expected scale is width /
// 1300: 0.6, 0.7, 0.8, 0.9 and 1.0.
const SizeCase sizeTable[] = {
    { 1, "Mini", 780, 480 },   { 2, "Small", 910, 560 },       { 3, "Medium", 1040, 640 },
    { 4, "Large", 1170, 720 }, { 5, "Very Large", 1300, 800 },
};

// For a uniform scale with no rotation, mat00 is the scale factor, for example 0.6 after picking
// Mini.
float scaleOf (const juce::AffineTransform& t)
{
    return t.mat00;
}
} // namespace

// With no settings file the editor opens at Medium (id 3) with animation mode 1, and nothing
// touches the disk until close() writes both values.
TEST_F (EditorTest, FirstOpeningUsesMediumAndClosingWritesTheSettings)
{
    auto& e = open();
    EXPECT_EQ (e.getWidth(), 1040);
    EXPECT_EQ (e.getHeight(), 640);
    EXPECT_EQ (e.sizeCombo.getText(), "Medium");
    EXPECT_EQ (e.mainPanel.getAnimationMode(), 1);
    EXPECT_FALSE (settingsFile().exists());

    close();
    // The exact text pins the attribute order (enable_animations before size) and the CRLF line
    // endings of the XML output.
    EXPECT_EQ (settingsFile().loadFileAsString(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<settings>\r\n"
                                                  "  <gui enable_animations=\"1\" size=\"3\"/>\r\n</settings>\r\n");
}

TEST_F (EditorTest, EverySizeGivesItsExactBoundsAndOneTransform)
{
    auto& e = open();
    // A fixed top-left lets each bounds check show that a size change keeps the position and only
    // changes width and height.
    e.setTopLeftPosition (7, 9);
    for (const auto& size : sizeTable)
    {
        SCOPED_TRACE (size.name);
        // sendNotificationSync runs the combo's listener before the call returns, so the resize
        // has already happened on the next line.
        e.sizeCombo.setSelectedId (size.id, juce::sendNotificationSync);
        EXPECT_EQ (e.getBounds(), juce::Rectangle<int> (7, 9, size.width, size.height));
        EXPECT_EQ (e.sizeCombo.getText(), size.name);
        EXPECT_FLOAT_EQ (scaleOf (e.mainContainer.getTransform()), size.width / 1300.0f);
        // Scaling lives only on mainContainer; the editor itself keeps an identity transform.
        EXPECT_TRUE (e.getTransform().isIdentity());

        // The face is always laid out at its design size, at scale 1.
        EXPECT_EQ (e.mainPanel.getBounds(), juce::Rectangle<int> (0, 0, 1300, 800));
        EXPECT_EQ (e.mainContainer.getBounds(), juce::Rectangle<int> (0, 0, 1300, 800));
        EXPECT_EQ (e.mainPanel.scale, 1.0f);
        EXPECT_EQ (e.layoutScale, 1.0f);
        // The in-memory settings tree already holds the picked id, even though the file is not
        // written until close.
        EXPECT_EQ ((int) e.pluginSettings.getGuiTree()["size"], size.id);
    }

    // Picking the current size again applies the same again.
    e.setGuiSize (5);
    EXPECT_EQ (e.getBounds(), juce::Rectangle<int> (7, 9, 1300, 800));
    EXPECT_FALSE (settingsFile().exists()); // only closing writes the file
}

// Paints the editor at Mini and paints the panel alone at 0.6, then compares a sample grid within
// tolerance 6. The grid has 28 rows (y = 5, 22 … 464) and 60 columns (x = 5, 18 … 772), so at most
// 10 of the 1680 samples may differ.
TEST_F (EditorTest, MiniDrawsTheFaceScaledBySixTenths)
{
    auto& e = open();
    e.setGuiSize (1);
    const auto editorImage = gui_test::paint (e);
    const auto faceImage = gui_test::paint (e.mainPanel, 0.6f);
    gui_test::writeArtifact (editorImage, "editor-mini");
    ASSERT_EQ (editorImage.getBounds(), juce::Rectangle<int> (0, 0, 780, 480));

    int mismatches = 0;
    for (int y = 5; y < 480; y += 17)
        for (int x = 5; x < 780; x += 13)
            mismatches += gui_test::closeTo (editorImage.getPixelAt (x, y), faceImage.getPixelAt (x, y), 6) ? 0 : 1;
    EXPECT_LE (mismatches, 10);
}

// Saved values win over the defaults. Changing the size then closing rewrites size (4) but carries
// animation mode 2 through unchanged.
TEST_F (EditorTest, SavedSizeAndAnimationModeAreUsed)
{
    writeSettings ("<settings><gui size=\"2\" enable_animations=\"2\"/></settings>");
    auto& e = open();
    EXPECT_EQ (e.getWidth(), 910);
    EXPECT_EQ (e.mainPanel.getAnimationMode(), 2);
    e.setGuiSize (4);
    close();

    const auto xml = juce::XmlDocument::parse (settingsFile());
    EXPECT_EQ (xml->getChildByName ("gui")->getIntAttribute ("size"), 4);
    EXPECT_EQ (xml->getChildByName ("gui")->getIntAttribute ("enable_animations"), 2);
}

// Each attribute falls back on its own: a missing size gives Medium (1040 wide) and a missing
// enable_animations gives mode 1.
TEST_F (EditorTest, MissingAttributesGiveTheDefaults)
{
    writeSettings ("<settings><gui enable_animations=\"0\"/></settings>");
    EXPECT_EQ (open().getWidth(), 1040);
    EXPECT_EQ (editor->mainPanel.getAnimationMode(), 0);
    close();

    writeSettings ("<settings><gui size=\"1\"/></settings>");
    EXPECT_EQ (open().getWidth(), 780);
    EXPECT_EQ (editor->mainPanel.getAnimationMode(), 1);
}

// An id outside 1..5 is not an error. The editor uses the full design size, the combo shows no
// selection (id 0) and the tree stores -1.
TEST_F (EditorTest, SizeOutsideTheTableGivesTheDesignSizeAndRecordsMinusOne)
{
    writeSettings ("<settings><gui size=\"9\"/></settings>");
    auto& e = open();
    EXPECT_EQ (e.getWidth(), 1300);
    EXPECT_EQ (e.getHeight(), 800);
    EXPECT_EQ (e.sizeCombo.getSelectedId(), 0);
    EXPECT_EQ ((int) e.pluginSettings.getGuiTree()["size"], -1);

    // The combo's own notification arrives later with id 0, which resolves the same way.
    gui_test::deliverPostedCalls();
    EXPECT_EQ (e.getWidth(), 1300);
    EXPECT_EQ ((int) e.pluginSettings.getGuiTree()["size"], -1);
}

// The size is set twice, at open and again by the posted combo notification, yet it stays after
// enable_animations, so setting a value again keeps its first place.
TEST_F (EditorTest, SettingsWrittenInTheOrderTheyWereFirstSet)
{
    open();
    gui_test::deliverPostedCalls(); // the combo's asynchronous notification sets the size again
    close();
    const auto text = settingsFile().loadFileAsString();
    EXPECT_LT (text.indexOf ("enable_animations"), text.indexOf ("size"));
}

TEST_F (EditorTest, VisibleFlagFollowsTheEditorAndIsClearedOnClose)
{
    auto& e = open();
    e.setVisible (true);
    EXPECT_TRUE (processor->editorVisible);
    e.setVisible (false);
    EXPECT_FALSE (processor->editorVisible);
    e.setVisible (true);
    // Closing clears the flag even though the editor was still visible.
    close();
    EXPECT_FALSE (processor->editorVisible);
}

TEST_F (EditorTest, FrameIsOpaqueBlackWithItsViewsHiddenInTheMainContainer)
{
    auto& e = open();
    EXPECT_TRUE (e.isOpaque());
    EXPECT_TRUE (e.mainContainer.isOpaque());
    EXPECT_TRUE (e.mainContainer.viewContainer.isOpaque());
    EXPECT_FALSE (e.mainContainer.topBar.isVisible());
    EXPECT_FALSE (e.mainContainer.bottomBar.isVisible());
    // With both bars hidden, the view container takes the whole design area.
    EXPECT_EQ (e.mainContainer.viewContainer.getBounds(), juce::Rectangle<int> (0, 0, 1300, 800));

    // These overlays are children of mainContainer, so they scale with the face, and each starts
    // hidden.
    const juce::Array<juce::Component*> views { &e.aboutBox, &e.midiMappingsView, &e.midiLearnOverlay, &e.calibration,
                                                &e.hintBubble };
    for (auto* view : views)
    {
        EXPECT_EQ (view->getParentComponent(), &e.mainContainer);
        EXPECT_FALSE (view->isVisible());
    }
    ASSERT_NE (e.presetMenu, nullptr);
    EXPECT_EQ (e.presetMenu->getParentComponent(), nullptr);
    EXPECT_EQ (e.tempoBox.getParentComponent(), nullptr);
    EXPECT_EQ (e.midiMappingsView.getBounds(), e.mainContainer.getBounds());

    // The size combo is a hidden child of the panel and uses the default look-and-feel, which is
    // the one the editor holds in defaultLookAndFeel.
    EXPECT_EQ (e.sizeCombo.getParentComponent(), &e.mainPanel);
    EXPECT_FALSE (e.sizeCombo.isVisible());
    EXPECT_EQ (&e.sizeCombo.getLookAndFeel(), &juce::LookAndFeel::getDefaultLookAndFeel());
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), e.defaultLookAndFeel.get());
}

TEST_F (EditorTest, TickAndPopupStyle)
{
    auto& e = open();
    EXPECT_TRUE (e.isTimerRunning());
    EXPECT_EQ (e.getTimerInterval(), 33);
    EXPECT_FALSE (e.repaintEveryTick);
    EXPECT_FALSE (e.contextMenusEnabled);
    EXPECT_EQ (e.popupLookAndFeel.findColour (juce::PopupMenu::backgroundColourId), juce::Colour (0xdc2a2a2a));
    EXPECT_EQ (e.popupLookAndFeel.findColour (juce::PopupMenu::highlightedBackgroundColourId),
               juce::Colour (0xff464646));
    EXPECT_FLOAT_EQ (e.popupLookAndFeel.fontHeight, 25.0f); // transform mode lays out at scale 1
}

// A single click does not call the hook. A mouseDown with click count 2 records the panel once,
// and a ctrl-modified mouseUp records it a second time.
TEST_F (EditorTest, DoubleClickAndCtrlReleaseOnThePanelReachTheHook)
{
    auto& e = open();
    e.mouseDown (gui_test::mouseEvent (e.mainPanel, { 100.0f, 100.0f }, {}, 1));
    e.mouseUp (gui_test::mouseEvent (e.mainPanel, { 100.0f, 100.0f }, {}, 1));
    EXPECT_TRUE (e.resolved.isEmpty());

    e.mouseDown (gui_test::mouseEvent (e.mainPanel, { 100.0f, 100.0f }, {}, 2));
    e.mouseUp (gui_test::mouseEvent (e.mainPanel, { 100.0f, 100.0f }, juce::ModifierKeys::ctrlModifier, 1));
    EXPECT_EQ (e.resolved, juce::Array<juce::Component*> ({ &e.mainPanel, &e.mainPanel }));
}

TEST_F (EditorTest, LampsRepaintOnlyWhenTheirStateChangesAndTheMeterFollowsTheChain)
{
    auto& e = open();
    e.updateUI();
    auto& meter = e.mainPanel.compressPanel.meter;
    EXPECT_EQ (processor->tessaroProcessor.compressProcessor.getMeterGain(), 1.0f); // idle chain: no reduction
    // The meter shows the chain's 0 dB (no reduction) as that value's 0..1 position in its range.
    EXPECT_FLOAT_EQ (meter.level, meter.range.convertTo0to1 (0.0f));
    auto& lamp = e.mainPanel.enhancePanel.deEssLamp;
    // The deEss lamp's state does not change over five more updates, so its repaint count must not
    // grow.
    const int before = lamp.getRepaintRequests();
    for (int i = 0; i < 5; ++i)
        e.updateUI();
    EXPECT_EQ (lamp.getRepaintRequests(), before);
    EXPECT_FALSE (lamp.isActive());
}

// With nothing to show the tick slows to 200 ms after a second; a meter that moves brings it back to
// 33 ms at once.
TEST_F (EditorTest, TheTickRestsWhileNothingChangesAndWakesWithTheMeter)
{
    auto& e = open();
    EXPECT_EQ (e.getTimerInterval(), 33);
    // Forty ticks at 33 ms span about 1.3 s, which is past the one-second idle threshold.
    for (int i = 0; i < 40; ++i)
        e.timerCallback();
    EXPECT_EQ (e.getTimerInterval(), 200);

    auto& meter = e.mainPanel.compressPanel.meter;
    // With the meter at 0 and rising at half speed, the next tick has movement to show.
    meter.levelRise = meter.peakRise = 0.5f;
    meter.level = meter.peak = 0.0f; // far below the idle chain's 0 dB: the bar rises back over ticks
    e.timerCallback();
    EXPECT_EQ (e.getTimerInterval(), 33);
}

// While MIDI learn listens, the tick keeps its fast rate however long nothing else changes, so that the
// learned control shows at once; once the result has gone, it rests again.
TEST_F (EditorTest, TheTickStaysFastWhileMidiLearnListens)
{
    auto& e = open();
    for (int i = 0; i < 40; ++i)
        e.timerCallback();
    ASSERT_EQ (e.getTimerInterval(), 200);

    // The processor flag is set directly, and the next tick shows the overlay and switches to the
    // fast rate.
    processor->midiLearnActive = true;
    e.timerCallback();
    EXPECT_TRUE (e.midiLearnOverlay.isVisible());
    EXPECT_EQ (e.getTimerInterval(), 33) << "learning starts";
    for (int i = 0; i < 100; ++i)
        e.timerCallback();
    EXPECT_EQ (e.getTimerInterval(), 33) << "still listening";

    // A finished learn with number 7 must appear in the overlay text and keep the fast rate while
    // it shows.
    processor->midiLearnMapping.signal = 1;
    processor->midiLearnMapping.number = 7;
    processor->midiLearnActive = false;
    e.timerCallback();
    EXPECT_EQ (e.midiLearnOverlay.getDisplayedText(), "CC #7  detected");
    EXPECT_EQ (e.getTimerInterval(), 33) << "the result shows";

    // Calling the overlay's own timer callback hides the result as its timeout would.
    e.midiLearnOverlay.timerCallback();
    ASSERT_FALSE (e.midiLearnOverlay.isVisible());
    for (int i = 0; i < 40; ++i)
        e.timerCallback();
    EXPECT_EQ (e.getTimerInterval(), 200) << "the result has gone";
}

TEST_F (EditorTest, HelpMenuAndManual)
{
    auto& e = open();
    const auto entries = gui_test::entriesOf (e.helpMenu);
    ASSERT_EQ (entries.size(), 3u);
    EXPECT_EQ (entries[0].text, "Open manual");
    EXPECT_TRUE (entries[0].hasAction);
    EXPECT_TRUE (entries[1].isSeparator);
    EXPECT_EQ (entries[2].text, "Undefined 64-bit v1.0.0"); // no host wrapper in a test
    EXPECT_FALSE (entries[2].isEnabled);
    EXPECT_EQ (entries[2].colour, juce::Colour (0xff808080));

    // The expected manual path lies inside the sandbox folder. The manual button shows only when
    // that file exists at the time the editor opens.
    const auto manual = sandbox.folder.getChildFile (".local/share/Orvane/Orvane Tessaro/Orvane Tessaro Manual.pdf");
    EXPECT_EQ (e.aboutBox.manualPath, manual.getFullPathName());
    EXPECT_FALSE (e.aboutBox.manualButton.isVisible());
    close();

    // The file is created between close and open, so only the new editor sees it.
    manual.create();
    EXPECT_TRUE (open().aboutBox.manualButton.isVisible());
}

// Ids 0..7 map to names, and any other value, whether 8 or -1, gives "Unknown".
TEST (EditorNames, WrapperTypeNames)
{
    const std::pair<int, const char*> cases[] = { { 0, "Undefined" },  { 1, "VST" },           { 2, "VST3" },
                                                  { 3, "Audio Unit" }, { 4, "Audio Unit v3" }, { 5, "AAX" },
                                                  { 6, "Standalone" }, { 7, "Unity" },         { 8, "Unknown" },
                                                  { -1, "Unknown" } };
    for (auto [type, name] : cases)
        EXPECT_EQ (QELAudioProcessorEditorBase::wrapperTypeName (type), name) << type;
}

TEST (EditorNames, Palette)
{
    EXPECT_EQ (CustomColours::TEXT_GENERIC.getARGB(), 0xffe5eeffu);
    EXPECT_EQ (CustomColours::PRESET_UNSELECTED, CustomColours::CONTROL_FILL_BYPASS);
    EXPECT_EQ (CustomColours::CONTROL_OUTLINE.getARGB(), 0x4ce5eeffu);
    EXPECT_EQ (CustomColours::THEME_SPACE_GLOW.getARGB(), 0xffaa00ffu);
    EXPECT_EQ (CustomColours::THEME_GAIN_FILL.getARGB(), 0xffff80ffu);
}

namespace
{
/** Sets TZ for one scope. */
struct ScopedTimeZone
{
    // tzset is called after each change so the C time functions re-read TZ.
    explicit ScopedTimeZone (const char* zone)
    {
        if (const char* old = std::getenv ("TZ"))
            previous = old;
        setenv ("TZ", zone, 1);
        tzset();
    }
    // Puts back the saved TZ, or removes TZ when nothing was saved.
    ~ScopedTimeZone()
    {
        if (previous.isEmpty())
            unsetenv ("TZ");
        else
            setenv ("TZ", previous.toRawUTF8(), 1);
        tzset();
    }
    juce::String previous;
};
} // namespace

// The build id is the number of whole minutes from the Unix epoch to the given local date and
// time, in lowercase hex. One minute 59 seconds past the epoch gives "1", so seconds are dropped.
TEST (BuildId, MinutesSinceEpochInHexFromLocalTime)
{
    {
        ScopedTimeZone utc ("UTC");
        EXPECT_EQ (QEL::makeBuildId ("Sep 17 2025", "20:08:17"), "1bf1e38");
        EXPECT_EQ (QEL::makeBuildId ("Jan  1 1970", "00:01:59"), "1");
        EXPECT_EQ (QEL::makeBuildId ("Dec 31 2025", "23:59:00"), juce::String::toHexString (1767225540 / 60));
    }
    {
        // In POSIX TZ syntax "XXX-2" is two hours ahead of UTC, so the same local time falls 120
        // minutes earlier in UTC and the id is 120 smaller.
        ScopedTimeZone twoHoursEast ("XXX-2");
        EXPECT_EQ (QEL::makeBuildId ("Sep 17 2025", "20:08:17"), juce::String::toHexString (0x1bf1e38 - 120));
    }
}
