// What a host hears of the EQ panel's gestures, with the panel in a window and the pointer going through JUCE's
// own dispatch (the view, its Q handles and the band editing that listens to them): a press on a band's handle
// moves nothing, a vertical drag of it moves only its gain, and no gesture sends a value that did not change.

#include "panels/EQModuleComponent.h"

#include "PanelTestSupport.h"
#include "StandInPeer.h"

#include <algorithm>

using namespace Params;
using tessaro::gui::EQComponent;
using tessaro::gui::EQModuleComponent;

namespace
{
/** The EQ panel in a window that needs no display; a left button pressed, moved and released in it. */
struct Window : juce::Component
{
    explicit Window (EQModuleComponent& p) : panel (p)
    {
        setSize (202, 706);
        panel.setBounds (getLocalBounds());
        addAndMakeVisible (panel);
        addToDesktop (0);
        setVisible (true);
    }

    ~Window() override
    {
        pointer ({ -100.0f, -100.0f }, {});
        removeChildComponent (&panel);
        removeFromDesktop();
    }

    juce::ComponentPeer* createNewPeer (int, void*) override { return peer = new panel_test::StandInPeer (*this); }

    /** Where `point` of `component` lies in the window. */
    juce::Point<float> at (juce::Component& component, juce::Point<float> point)
    {
        return getLocalPoint (&component, point);
    }

    void pointer (juce::Point<float> position, juce::ModifierKeys buttons)
    {
        time += 50;
        juce::ModifierKeys::currentModifiers = buttons;
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, buttons,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                time);
    }

    /** A press at `from`, moves through `path` with the button held, a release at the last point. */
    void drag (juce::Point<float> from, std::initializer_list<juce::Point<float>> path)
    {
        const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        time += 1000; // far from the last press: no double click
        pointer (from, {});
        pointer (from, left);
        auto last = from;
        for (auto p : path)
            pointer (last = p, left);
        pointer (last, {});
    }

    EQModuleComponent& panel;
    panel_test::StandInPeer* peer = nullptr;
    juce::int64 time = 1000000;
};

struct EQGestureHostTest : panel_test::PanelTest
{
    EQModuleComponent panel { state, &initializer, *processor };
    Window window { panel };

    struct Band
    {
        const char* name;
        EQComponent& view;
        juce::String gain, frequency, q;
    };

    std::vector<Band> bands()
    {
        return { { "Low", panel.lowView, paramEQLowGain, paramEQLowFreq, paramEQLowQ },
                 { "Mid", panel.midView, paramEQMidGain, paramEQMidFreq, paramEQMidQ },
                 { "High", panel.highView, paramEQHighGain, paramEQHighFreq, paramEQHighQ } };
    }

    /** Waits until the view shows its band at `hz` and `db`. */
    static ::testing::AssertionResult shows (EQComponent& view, float hz, float db)
    {
        return gui_test::pumpUntil (
            [&]
            {
                const auto& b = *view.bands[0];
                return b.frequency == hz && std::abs (juce::Decibels::gainToDecibels (b.gain) - db) < 0.01f;
            });
    }

    /** The window pixel of the view's band handle, where a person's pointer presses it. */
    juce::Point<float> handleOf (EQComponent& view)
    {
        return window.at (view, view.handlePoint (*view.bands[0])).roundToInt().toFloat();
    }
};

/** One gesture around at least one value: "begin value ... end". */
::testing::AssertionResult oneGesture (const std::vector<juce::String>& events)
{
    const auto count = [&] (const char* what) { return std::count (events.begin(), events.end(), what); };
    if (events.size() >= 3 && events.front() == "begin" && events.back() == "end" && count ("begin") == 1 &&
        count ("end") == 1)
        return ::testing::AssertionSuccess();
    juce::StringArray joined;
    for (auto& e : events)
        joined.add (e);
    return ::testing::AssertionFailure() << joined.joinIntoString (" ");
}
} // namespace

TEST_F (EQGestureHostTest, AVerticalDragOfABandsHandleSendsOnlyItsGain)
{
    // Frequencies whose handles lie between the view's pixels, as a person leaves them.
    const struct
    {
        float hz, db;
    } settings[] = { { 120.0f, -3.0f }, { 350.0f, 0.0f }, { 7300.0f, 4.0f } };

    for (size_t i = 0; i < 3; ++i)
    {
        auto band = bands()[i];
        SCOPED_TRACE (band.name);
        set (band.frequency, settings[i].hz);
        set (band.gain, settings[i].db);
        ASSERT_TRUE (shows (band.view, settings[i].hz, settings[i].db));

        panel_test::HostRecorder frequency (parameter (band.frequency)), gain (parameter (band.gain)),
            q (parameter (band.q));
        const auto handle = handleOf (band.view);

        // A press and release without a move: nothing.
        window.drag (handle, {});
        EXPECT_TRUE (frequency.events.empty());
        EXPECT_TRUE (gain.events.empty());

        // Seven steps up, back down past the start, each straight above or below the press.
        window.drag (handle,
                     { handle + juce::Point<float> (0.0f, -3.0f), handle + juce::Point<float> (0.0f, -6.0f),
                       handle + juce::Point<float> (0.0f, -9.0f), handle + juce::Point<float> (0.0f, -12.0f),
                       handle + juce::Point<float> (0.0f, -6.0f), handle, handle + juce::Point<float> (0.0f, 5.0f) });
        EXPECT_TRUE (frequency.events.empty()) << frequency.events.size() << " frequency events";
        EXPECT_EQ (valueOf (band.frequency), settings[i].hz);
        EXPECT_TRUE (oneGesture (gain.events));
        EXPECT_LT (valueOf (band.gain), settings[i].db) << "ended below the start";
        EXPECT_TRUE (q.events.empty());

        // A horizontal drag: only the frequency, from where it was.
        const float gainAfter = valueOf (band.gain);
        ASSERT_TRUE (shows (band.view, settings[i].hz, gainAfter));
        gain.events.clear();
        const auto moved = handleOf (band.view);
        window.drag (moved, { moved + juce::Point<float> (4.0f, 0.0f), moved + juce::Point<float> (8.0f, 0.0f) });
        EXPECT_TRUE (gain.events.empty()) << gain.events.size() << " gain events";
        EXPECT_EQ (valueOf (band.gain), gainAfter);
        EXPECT_TRUE (oneGesture (frequency.events));
        EXPECT_GT (valueOf (band.frequency), settings[i].hz);
    }
}

TEST_F (EQGestureHostTest, QHandlesWheelAndDoubleClickSendOnlyChanges)
{
    auto& view = panel.midView;
    view.showQHandles = true; // the panel hides them; the view's own gesture is checked all the same
    set (paramEQMidFreq, 1000.0f);
    set (paramEQMidGain, 6.0f);
    ASSERT_TRUE (shows (view, 1000.0f, 6.0f));
    const auto handle = handleOf (view);
    window.drag (handle, {}); // grabs the band: its Q handles show
    ASSERT_TRUE (gui_test::pumpUntil ([&] { return view.qHandleLeft.isVisible(); }));

    panel_test::HostRecorder q (parameter (paramEQMidQ)), gain (parameter (paramEQMidGain)),
        frequency (parameter (paramEQMidFreq));

    // Q from the host, on and below the handles' own range (which starts at 0.707): the handles show it and send
    // nothing back, not even the Q they can show.
    for (const float hostQ : { 2.0f, 0.5f })
    {
        set (paramEQMidQ, hostQ);
        q.events.clear();
        ASSERT_TRUE (gui_test::pumpUntil (
            [&] { return std::abs (view.qHandleLeft.slider.getValue() - std::max (hostQ, 0.707f)) < 0.01; }));
        gui_test::deliverPostedCalls();
        EXPECT_TRUE (q.events.empty()) << q.events.size() << " Q events";
        EXPECT_FLOAT_EQ (valueOf (paramEQMidQ), hostQ);
    }
    set (paramEQMidQ, 2.0f);
    q.events.clear();

    // A drag of a Q handle is one gesture.
    auto& slider = view.qHandleLeft.slider;
    const auto grip = window.at (slider, slider.getLocalBounds().getCentre().toFloat());
    window.drag (grip, { grip + juce::Point<float> (5.0f, 0.0f), grip + juce::Point<float> (10.0f, 0.0f),
                         grip + juce::Point<float> (15.0f, 0.0f) });
    EXPECT_TRUE (oneGesture (q.events));
    EXPECT_NE (valueOf (paramEQMidQ), 2.0f);

    // Wheel steps at the end of the Q range, and a double click with gain and frequency at their defaults.
    set (paramEQMidQ, 10.0f);
    set (paramEQMidGain, 0.0f);
    ASSERT_TRUE (shows (view, 1000.0f, 0.0f));
    q.events.clear();
    gain.events.clear();
    frequency.events.clear();
    view.hoveredBand = 0;
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 0.5f;
    for (int step = 0; step < 3; ++step)
        view.mouseWheelMove (gui_test::mouseEvent (view, view.handlePoint (*view.bands[0])), wheel);
    EXPECT_TRUE (q.events.empty()) << q.events.size() << " Q events";

    const auto atDefaults = handleOf (view);
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    for (int click = 0; click < 2; ++click)
    {
        window.pointer (atDefaults, left);
        window.pointer (atDefaults, {});
    }
    EXPECT_TRUE (gain.events.empty()) << gain.events.size() << " gain events";
    EXPECT_TRUE (frequency.events.empty()) << frequency.events.size() << " frequency events";
}
