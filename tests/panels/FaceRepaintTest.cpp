// What the open face asks its window to repaint, recorded by a stand-in window (a ComponentPeer
// that draws nothing), so that no display is needed.

#include "StandInPeer.h"
#include "editor/EditorTestFixture.h"
#include "panels/EQComponent.h"

#include <functional>
#include <utility>
#include <vector>

using editor_test::EditorTest;

namespace
{
/** A window without the keyboard focus that only records the areas it is asked to repaint, in its own coordinates. */
struct RecordingPeer : panel_test::StandInPeer
{
    explicit RecordingPeer (juce::Component& c) : panel_test::StandInPeer (c) { focused = false; }

    void repaint (const juce::Rectangle<int>& area) override { areas.push_back (area); }

    std::vector<juce::Rectangle<int>> areas;
};

/** The editor in a recording window, as a host shows it. */
struct RecordingWindow : juce::Component
{
    explicit RecordingWindow (juce::Component& content)
    {
        setSize (content.getWidth(), content.getHeight());
        addAndMakeVisible (content);
        addToDesktop (0);
        setVisible (true);
    }
    ~RecordingWindow() override { removeFromDesktop(); }

    juce::ComponentPeer* createNewPeer (int, void*) override { return recorder = new RecordingPeer (*this); }

    /** The recorded areas since the last call. */
    std::vector<juce::Rectangle<int>> takeAreas() { return std::exchange (recorder->areas, {}); }

    /** Where a component lies in the window, one pixel wider on each side for rounding. */
    juce::Rectangle<int> areaOf (juce::Component& c) { return getLocalArea (&c, c.getLocalBounds()).expanded (1); }

    RecordingPeer* recorder = nullptr;
};

/** Every EQ view holder inside a component. */
std::vector<tessaro::gui::EQContainer*> containersIn (juce::Component& parent)
{
    std::vector<tessaro::gui::EQContainer*> found;
    for (auto* child : parent.getChildren())
    {
        if (auto* container = dynamic_cast<tessaro::gui::EQContainer*> (child))
            found.push_back (container);
        const auto inside = containersIn (*child);
        found.insert (found.end(), inside.begin(), inside.end());
    }
    return found;
}
} // namespace

TEST_F (EditorTest, TheOpenFaceRepaintsOnlyWhatChanges)
{
    auto& editor = open();
    auto& face = editor.mainPanel;
    RecordingWindow window (editor);
    // The editor's tick and the EQ views' own ticks, run here rather than waited for.
    const auto eqViews = containersIn (face);
    ASSERT_FALSE (eqViews.empty());
    const auto tick = [&]
    {
        editor.updateUI();
        for (auto* container : eqViews)
        {
            if (container->view != nullptr)
                container->view->timerCallback();
            container->timerCallback (tessaro::gui::EQContainer::bandTimer);
            container->timerCallback (tessaro::gui::EQContainer::repaintTimer);
        }
        gui_test::deliverPostedCalls();
    };
    // First layout and the first ticks, until a tick asks for nothing.
    ASSERT_TRUE (gui_test::pumpUntil (
        [&]
        {
            tick();
            return window.takeAreas().empty();
        }));

    // Nothing plays and nothing moves: the meter, the lamps and the EQ views tick, but ask for
    // nothing, and no strip's timer runs.
    for (int i = 0; i < 10; ++i)
        tick();
    for (const auto& area : window.takeAreas())
        ADD_FAILURE() << "repainted " << area.toString();
    for (auto* panel : face.modulePanels())
        EXPECT_FALSE (panel->animationStrip->isTicking());

    // A playing strip asks for its own bounds only, never the face around it.
    auto& strip = *face.eqPanel.animationStrip;
    strip.setPlaying (true);
    ASSERT_TRUE (gui_test::pumpUntil ([&] { return strip.getCurrentFrame() >= 3; }));
    const auto stripArea = window.areaOf (strip);
    const auto areas = window.takeAreas();
    ASSERT_FALSE (areas.empty());
    for (const auto& area : areas)
        EXPECT_TRUE (stripArea.contains (area)) << area.toString() << " outside " << stripArea.toString();

    // Stopped again, it falls silent; a meter that moves repaints the meter alone.
    face.updateAnimationMode (TessaroComponent::Off);
    window.takeAreas();
    auto& meter = face.compressPanel.meter;
    for (int i = 0; i < 300; ++i) // long enough for the meter's smoothing to settle
        meter.setLevel (0.5f);
    const auto meterAreas = window.takeAreas();
    ASSERT_FALSE (meterAreas.empty());
    for (const auto& area : meterAreas)
        EXPECT_TRUE (window.areaOf (meter).contains (area)) << area.toString();
    meter.setLevel (0.5f);
    EXPECT_TRUE (window.takeAreas().empty()) << "a settled level is not drawn again";
    EXPECT_FALSE (strip.isTicking());
}
