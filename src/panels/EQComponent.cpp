/*
 * Gives the shared EQ view its themed look: a glowing handle per band, and a glowing,
 * gradient-filled response curve inside a rounded outline. It also keeps a snapshot of everything
 * it draws. EQContainer checks drawnStateChanged on a timer, repaints only when the snapshot
 * differs, and lets repaintPace set the next interval, while a second timer calls onBandUpdate.
 * When the pace slows, the band timer and the view's own timer slow with it, and all three return
 * to the fast pace together.
 */
#include "panels/EQComponent.h"

#include "looks/CustomColours.h"

namespace tessaro::gui
{
namespace
{
    melatonin::internal::CachedShadows eqGlow()
    {
        const auto c = CustomColours::THEME_EQ_GLOW;
        return { { c, 24 }, { c, 18 }, { c, 12 }, { c, 6 } };
    }

    juce::PathStrokeType glowStroke()
    {
        return { 3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
    }
} // namespace

EQComponent::EQComponent (juce::NormalisableRange<float> qRange)
    : QELEQComponent (qRange, 1, 10.0f, 30000.0f, 15.0f), handleGlow ({ { juce::Colours::black, 0 } }),
      curveGlow ({ { juce::Colours::black, 0 } }), curveColour (CustomColours::THEME_EQ_FILL)
{
    handleGlow = eqGlow();
    curveGlow = eqGlow();
    readoutOffset = -25.0f;
}

EQComponent::~EQComponent() = default;

void EQComponent::mouseEnter (const juce::MouseEvent&)
{
    repaint();
}

void EQComponent::mouseExit (const juce::MouseEvent&)
{
    repaint();
}

void EQComponent::paint (juce::Graphics& g)
{
    QELEQComponent::paint (g);
}

void EQComponent::paintOverChildren (juce::Graphics& g)
{
    g.setColour (CustomColours::CONTROL_OUTLINE);
    g.drawRoundedRectangle (1.0f, 1.0f, (float) std::max (0, getWidth() - 2), (float) std::max (0, getHeight() - 2),
                            2.0f, 1.0f);
}

bool EQComponent::drawnStateChanged()
{
    // While the pointer is over the view or drags in it, readouts and hover marks follow it.
    if (isMouseOverOrDragging (true))
    {
        // Clearing the stored bounds makes the first snapshot after the pointer leaves differ, so
        // one more repaint clears the last hover marks.
        lastDrawn.bounds = {};
        return true;
    }
    captureDrawnState (current);
    if (current == lastDrawn)
        return false;
    // The new snapshot becomes lastDrawn, and the old one's storage is reused by the next capture.
    std::swap (current, lastDrawn);
    return true;
}

void EQComponent::captureDrawnState (DrawnState& state) const
{
    state.curve = mainPath;
    state.bandSettings.clear();
    state.flags = { hoveredBand,
                    selectedBand,
                    hoveredBand == -1 ? 0 : juce::roundToInt (hoverFade * 1000.0f),
                    (int) mouseIsDown,
                    (int) mouseOver,
                    (int) bypassed,
                    (int) listening,
                    (int) lassoActive,
                    (int) curveColour.getARGB(),
                    selectedBands.size(),
                    (int) qHandleLeft.isVisible() };
    for (const auto* band : bands)
    {
        // Each band adds three floats and four ints, so adding or removing a band also changes the
        // snapshot's size.
        state.bandSettings.insert (state.bandSettings.end(), { band->frequency, band->gain, band->q });
        state.flags.insert (state.flags.end(),
                            { (int) band->used, (int) band->enabled, band->type, (int) band->colour.getARGB() });
    }
    state.bounds = getLocalBounds();
}

// No dragging cue is drawn.
void EQComponent::drawDraggingCueImpl (juce::Graphics&, float, float, int) {}

void EQComponent::drawBandThumbImpl (juce::Graphics& g, float x, float y, int)
{
    juce::Path handle;
    handle.addEllipse (x - 6.0f, y - 6.0f, 12.0f, 12.0f);
    if (! bypassed)
    {
        juce::Path outline;
        glowStroke().createStrokedPath (outline, handle);
        handleGlow.render (g, outline);
    }
    g.setColour (bypassed ? CustomColours::CONTROL_FILL_BYPASS : curveColour);
    g.fillPath (handle);
}

void EQComponent::drawMainPathImpl (juce::Graphics& g)
{
    if (! bypassed)
    {
        juce::Path outline;
        glowStroke().createStrokedPath (outline, mainPath);
        curveGlow.render (g, outline);
    }

    // The glow goes down before the fill, and both are skipped while bypassed.
    if (! bypassed)
    {
        juce::Path area (mainPath);
        area.lineTo ((float) getWidth(), (float) getHeight());
        area.lineTo (0.0f, (float) getHeight());
        area.closeSubPath();
        const auto bounds = area.getBounds();
        const auto glow = CustomColours::THEME_EQ_GLOW;
        g.setGradientFill (juce::ColourGradient (glow.withAlpha ((juce::uint8) 0x33), 0.0f, bounds.getY(),
                                                 glow.withAlpha ((juce::uint8) 0x0a), 0.0f, bounds.getBottom(), false));
        g.fillPath (area);
    }

    g.setColour (bypassed ? CustomColours::CONTROL_FILL_BYPASS : curveColour);
    g.strokePath (mainPath, { 2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded });
}

//==============================================================================
EQContainer::EQContainer()
{
    // The repaint check starts at the pace's first interval, and the band updates run at 25 ms.
    startTimer (repaintTimer, repaintPace.first());
    startTimer (bandTimer, 25);
}

EQContainer::~EQContainer()
{
    stopTimer (repaintTimer);
    stopTimer (bandTimer);
}

void EQContainer::timerCallback (int timerID)
{
    if (timerID == repaintTimer)
    {
        // Without a view, every tick counts as a change and repaints.
        const bool changed = view == nullptr || view->drawnStateChanged();
        if (changed)
            repaint();
        // The next interval comes from repaintPace, given whether this tick changed anything.
        paceTimers (repaintPace.next (changed));
    }
    else if (timerID == bandTimer && onBandUpdate)
        onBandUpdate();
}

// The view, its band and the repaint check all slow down together while nothing they show moves.
void EQContainer::paceTimers (int repaintMs)
{
    // Restarting a timer resets its countdown, so an unchanged interval is left running.
    if (getTimerInterval (repaintTimer) == repaintMs)
        return;
    // Any interval other than the first counts as resting. While resting, the band timer runs at
    // that same slower interval; otherwise it runs at 25 ms.
    const bool resting = repaintMs != repaintPace.first();
    startTimer (repaintTimer, repaintMs);
    startTimer (bandTimer, resting ? repaintMs : 25);
    if (view != nullptr)
        view->startTimer (repaintMs);
}
} // namespace tessaro::gui
