/*
 * Turns pointer, wheel and modifier-key events over the curve view into reports through the on...
 * callbacks. mouseDown picks the grabbed band by its handle and records the press state. mouseDrag
 * then does one of two things: with no band grabbed it grows the lasso or adds a band on the
 * curve; with a band grabbed it moves that band relative to the press and moves the other
 * lasso-selected bands relative to the previous drag event. The grabbed band's own fields are
 * never written here, so its handle moves only once the owner feeds the reported values back.
 * selectedBand, selectedBands, pressPosition and dragLast, the reported values and listening are
 * shared across these handlers, and a press must come before the drags that use them.
 */
#include "panels/QELEQComponent.h"

#include <cmath>

namespace
{
// Half the side of the square around a handle, in pixels; a press must fall strictly inside it on
// both axes.
constexpr float grabRadius = 10.0f;
constexpr float minEditFrequency = 20.0f, maxEditFrequency = 20000.0f;

// Types 0 and 4 count as pass types here: their gain is not dragged, the wheel may step their
// slope, and an added one starts at unity gain.
bool isPass (int type) noexcept
{
    return type == 0 || type == 4;
}
} // namespace

void QELEQComponent::mouseMove (const juce::MouseEvent& e)
{
    // The x is reported even when curve hover is off.
    if (onMouseX)
        onMouseX (e.position.x);

    if (! curveHoverEnabled)
        return;

    // The probe is a vertical segment of half-length 0.54% of the width (5.4 px on a 1000 px
    // view); the curve counts as hovered when any flattened segment of mainPath crosses it.
    const float reach = 0.0054f * (float) getWidth();
    const juce::Line<float> probe (e.position.x, e.position.y - reach, e.position.x, e.position.y + reach);
    curveHovered = false;
    for (juce::PathFlatteningIterator it (mainPath, {}, 1.0f); it.next();)
    {
        if (juce::Line<float> (it.x1, it.y1, it.x2, it.y2).intersects (probe))
        {
            curveHovered = true;
            break;
        }
    }
    // A miss resets hoverPoint to the origin.
    hoverPoint = curveHovered ? e.position : juce::Point<float>();
}

void QELEQComponent::mouseEnter (const juce::MouseEvent&)
{
    mouseOver = true;
}

void QELEQComponent::mouseExit (const juce::MouseEvent& e)
{
    // An exit reported while the pointer is still inside interactionArea leaves mouseOver set.
    mouseOver = interactionArea.contains (e.position.toInt());
    if (! mouseOver && overlayEnabled && overlay != nullptr)
        overlay->setVisible (false);
    // -1 tells the owner the pointer has left.
    if (onMouseX)
        onMouseX (-1.0f);
}

void QELEQComponent::mouseDown (const juce::MouseEvent& e)
{
    mouseIsDown = true;
    selectedBand = -1;

    if (interactionArea.contains (e.position.toInt()))
    {
        // The loop does not stop at the first hit, so where handles overlap the highest index
        // wins.
        for (int i = 0; i < bands.size(); ++i)
        {
            if (! bands[i]->used)
                continue;
            const auto h = handlePoint (*bands[i]);
            if (std::abs (h.x - e.position.x) < grabRadius && std::abs (h.y - e.position.y) < grabRadius)
            {
                selectedBand = i;
                // A group survives only when the pressed band is in it, so pressing a
                // lasso-selected band drags the whole group.
                if (! selectedBands.contains (i))
                    selectedBands.clear();
            }
        }
    }
    if (selectedBand == -1)
        selectedBands.clear();

    updateOverlay();
    dragLast = pressPosition = e.position;
    if (selectedBand != -1)
    {
        // The reported values start at the press values, so a press without motion reports
        // nothing.
        reportedFrequency = pressFrequency = bands[selectedBand]->frequency;
        reportedGain = pressGain = bands[selectedBand]->gain;
    }

    if (selectedBand != -1)
    {
        // Both sets are checked on their own; matches rejects a zero set, so 0 switches a gesture
        // off.
        if (matches (e.mods, toggleModifiers) && onBandEnabledChange)
            onBandEnabledChange (selectedBand, ! bands[selectedBand]->enabled);
        if (matches (e.mods, actionModifiers) && onModifierClick)
            onModifierClick (selectedBand);
    }

    // The lasso starts only on empty space off the curve, because a drag from the curve adds a
    // band instead.
    if (lassoEnabled && selectedBand == -1 && ! curveHovered)
    {
        lassoActive = true;
        lassoStart = lassoEnd = getMouseXYRelative().toFloat();
    }

    if (onBandSelect)
        onBandSelect (reportedBand());
}

void QELEQComponent::mouseDrag (const juce::MouseEvent& e)
{
    hoverPoint = {};
    if (onMouseX)
        onMouseX (e.position.x);

    // Until the motion counts as a drag, only the listen check and the lasso corner run.
    if (e.mouseWasDraggedSinceMouseDown())
    {
        if (selectedBand == -1)
        {
            checkSelectedBands();
            if (curveHoverEnabled && curveHovered && ! bandAddedInDrag)
            {
                // At most one band is added per drag (bandAddedInDrag is cleared in mouseUp); once
                // added, it becomes selectedBand, so later events of the same drag take the
                // grabbed-band branch.
                const int id = addBandAtPosition (e.position, altAddsDynamicBand && e.mods.isAltDown());
                if (id != -1)
                {
                    selectedBand = hoveredBand = id;
                    bandAddedInDrag = true;
                    updateOverlay();
                    if (onBandSelect)
                        onBandSelect (reportedBand());
                }
            }
        }
        else
        {
            auto& grabbed = *bands[selectedBand];
            // Bandwidth edges f/s and f·s have geometric mean f and span f·(s − 1/s) = f/q. For q
            // 0.707 at 1000 Hz: k ≈ 1.414, s ≈ 1.932, edges ≈ 518 Hz and 1932 Hz; both are limited
            // to 20 … 20000 Hz.
            const float k = 1.0f / grabbed.q;
            const float s = std::sqrt (0.25f * k * k + 1.0f) + 0.5f * k;
            bandwidthLow = std::max (grabbed.frequency / s, minEditFrequency);
            bandwidthHigh = std::min (grabbed.frequency * s, maxEditFrequency);

            const bool qDrag = qDragEnabled && matches (e.mods, qDragModifiers);
            const bool lockFrequency = matches (e.mods, lockFrequencyModifiers);
            const bool lockGain = matches (e.mods, lockGainModifiers);

            // A Q drag also holds the frequency.
            if (! lockFrequency && ! qDrag)
                reportFrequency (frequencyDraggedTo (e.position.x));

            if (! lockGain)
            {
                // With Q on the y axis, the height gives Q itself (false); a Q drag sends a step
                // of ±0.02 by direction since the last event (true), as the wheel does. Moving up
                // raises Q.
                if (qOnYAxis)
                {
                    if (onQChange)
                        onQChange (selectedBand, qAtY (e.position.y), false);
                }
                else if (qDrag)
                {
                    const float dy = e.position.y - dragLast.y;
                    if (onQChange)
                        onQChange (selectedBand, dy < 0.0f ? 0.02f : (dy > 0.0f ? -0.02f : 0.0f), true);
                }
                else if (! isPass (grabbed.type) && ! listening)
                    reportGain (gainDraggedTo (e.position.y));
            }

            // The other selected bands move by the motion since the previous event. Their
            // dragFrequency and gain are written here directly, so successive events build on
            // these values without waiting for the owner's feedback.
            for (int index : selectedBands)
            {
                if (index == selectedBand || index < 0 || index >= bands.size())
                    continue;
                auto& b = *bands[index];
                if (! lockFrequency)
                {
                    const float moved = juce::jlimit (minEditFrequency, maxEditFrequency,
                                                      frequencyAtX (xForFrequency (b.dragFrequency) + e.position.x - dragLast.x));
                    b.dragFrequency = moved;
                    if (onFrequencyChange)
                        onFrequencyChange (index, moved);
                }
                if (! lockGain && ! isPass (b.type) && ! listening)
                {
                    b.gain = gainAtY (yForDecibels (decibels (b.gain)) + e.position.y - dragLast.y);
                    if (onGainChange)
                        onGainChange (index, b.gain);
                }
            }
            // dragLast advances only while a band is grabbed.
            dragLast = e.position;
        }
    }

    // Runs on every drag event, so a held listen gesture follows the pointer's height.
    checkBandListen (e.mods, e.position.y);
    if (lassoActive)
        lassoEnd = getMouseXYRelative().toFloat();
}

float QELEQComponent::frequencyDraggedTo (float x) const noexcept
{
    // Measured from the press, not the last event, so mapping rounding never accumulates over a
    // long drag.
    const float offset = x - pressPosition.x;
    if (offset == 0.0f)
        return pressFrequency; // the way back through the axis mapping would give a slightly other frequency
    return juce::jlimit (minEditFrequency, maxEditFrequency, frequencyAtX (xForFrequency (pressFrequency) + offset));
}

float QELEQComponent::gainDraggedTo (float y) const noexcept
{
    const float offset = y - pressPosition.y;
    // An unmoved pointer returns the exact gain at the press; otherwise the offset is applied on
    // the decibel axis and limited to the plot by gainAtY.
    if (offset == 0.0f)
        return pressGain;
    return gainAtY (yForDecibels (decibels (pressGain)) + offset);
}

void QELEQComponent::reportFrequency (float hz)
{
    // Without a callback nothing is stored, so the first reportable value is compared with the
    // press value.
    if (hz == reportedFrequency || ! onFrequencyChange)
        return;
    reportedFrequency = hz;
    onFrequencyChange (selectedBand, hz);
}

void QELEQComponent::reportGain (float linearGain)
{
    if (linearGain == reportedGain || ! onGainChange)
        return;
    reportedGain = linearGain;
    onGainChange (selectedBand, linearGain);
}

void QELEQComponent::mouseUp (const juce::MouseEvent&)
{
    mouseIsDown = false;
    bandAddedInDrag = false;
    // onListenEnd is called on every release, listening or not.
    if (onListenEnd)
        onListenEnd();
    if (lassoActive)
    {
        lassoActive = false;
        lassoStart = lassoEnd = {};
    }
}

void QELEQComponent::mouseDoubleClick (const juce::MouseEvent& e)
{
    // selectedBand comes from the mouseDown of this same click.
    if (selectedBand != -1)
    {
        if (doubleClickTogglesBand && onBandEnabledChange)
            onBandEnabledChange (selectedBand, ! bands[selectedBand]->enabled);
        if (onBandDoubleClick)
            onBandDoubleClick (selectedBand);
    }
    else if (curveHoverEnabled)
    {
        // Any double click on empty space adds a band at the pointer, on the curve or not; when
        // every slot is used, nothing happens.
        addBandAtPosition (e.position, false);
    }
}

void QELEQComponent::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Events forwarded from child components are ignored.
    if (e.eventComponent != this || wheel.deltaY == 0.0f)
        return;

    // The step is a tenth of deltaY but never smaller than 0.005 in size: deltaY 0.02 gives 0.002,
    // raised to 0.005.
    float step = 0.1f * wheel.deltaY;
    if (step < 0.0f && step > -0.005f)
        step = -0.005f;
    else if (step >= 0.0f && step < 0.005f)
        step = 0.005f;

    // Boosted bands (gain above 1) get the step with its sign flipped.
    const auto signedStep = [step] (const juce::QELEQBand& b) { return b.gain > 1.0f ? -step : step; };

    if (hoveredBand != -1)
    {
        auto& h = *bands[hoveredBand];
        if (isPass (h.type) && wheelChangesSlope)
        {
            // Wheel motion accumulates until its sum passes ±0.1: deltaY 0.05 twice sums to 0.1,
            // which does not count, and a third event gives 0.15, one slope up, limited to 0 … 2.
            // The sum then starts over.
            wheelAccumulator += wheel.deltaY;
            int newSlope = -1;
            if (wheelAccumulator < -0.1f)
                newSlope = std::max (h.slope - 1, 0);
            else if (wheelAccumulator > 0.1f)
                newSlope = std::min (h.slope + 1, 2);
            if (newSlope != -1)
            {
                if (onSlopeChange)
                    onSlopeChange (hoveredBand, newSlope);
                wheelAccumulator = 0.0f;
            }
        }
        else if (onQChange)
            onQChange (hoveredBand, signedStep (h), true);
    }

    // Selected bands other than the hovered one get their own signed step too.
    for (int index : selectedBands)
        if (index != hoveredBand && index >= 0 && index < bands.size() && onQChange)
            onQChange (index, signedStep (*bands[index]), true);
}

void QELEQComponent::modifierKeysChanged (const juce::ModifierKeys& modifiers)
{
    // The parent is told first, so it still sees key changes this view consumes.
    if (auto* parent = getParentComponent())
        parent->modifierKeysChanged (modifiers);
    checkBandListen (modifiers, getMouseXYRelative().toFloat().y);
}

void QELEQComponent::checkBandListen (const juce::ModifierKeys& modifiers, float y)
{
    // Listening needs a grabbed band. Every call that does not match ends listening and calls
    // onListenEnd, so during an ordinary drag it is called on each event.
    if (matches (modifiers, listenModifiers))
    {
        if (selectedBand != -1 && onListen)
        {
            listening = true;
            onListen (selectedBand, gainAtY (y));
        }
    }
    else if (onListenEnd)
    {
        listening = false;
        onListenEnd();
    }
}

int QELEQComponent::addBandAtPosition (juce::Point<float> position, bool dynamic)
{
    int index = -1;
    // The first unused slot whose id the audio side does not reserve.
    for (int i = 0; i < bands.size() && index == -1; ++i)
        if (! bands[i]->used && (reservedIdSource == nullptr || ! reservedIdSource->contains (bands[i]->id)))
            index = i;
    if (index == -1)
        return -1;

    auto& band = *bands[index];
    band.used = true;
    band.enabled = true;
    // The band's fields are set at once, so it draws before the owner's feedback arrives.
    band.frequency = band.dragFrequency = frequencyAtX (position.x);

    const float f = band.frequency;
    // Types by frequency: up to 20 Hz is 0, up to 50 Hz is 1, up to 10 kHz is 2, up to 20 kHz is
    // 3, above that 4. So 35 Hz gives 1 and 15 kHz gives 3; addPeaksOnly forces 2.
    band.type = addPeaksOnly ? 2 : f <= 20.0f ? 0 : f <= 50.0f ? 1 : f <= 10000.0f ? 2 : f <= 20000.0f ? 3 : 4;
    band.isPassType = isPass (band.type);
    band.marker = 0;
    band.auxMode = 0;
    band.gain = band.isPassType ? 1.0f : gainAtY (position.y);
    band.dynamic = dynamic;
    band.slope = 0;

    // Every setting is reported so the owner's record matches the new band; mouseDrag uses the
    // returned id as a band index.
    const int id = band.id;
    if (onFrequencyChange) onFrequencyChange (id, band.frequency);
    if (onGainChange) onGainChange (id, band.gain);
    if (onTypeChange) onTypeChange (id, band.type);
    if (onMarkerChange) onMarkerChange (id, 0);
    if (onAuxModeChange) onAuxModeChange (id, 0);
    if (onQChange) onQChange (id, band.type == 2 ? newPeakQ : 0.707f, false);
    if (onDynamicChange) onDynamicChange (id, dynamic);
    if (onBandEnabledChange) onBandEnabledChange (id, true);
    if (onBandUsedChange) onBandUsedChange (id, true);
    if (onSlopeChange) onSlopeChange (id, 0);
    return id;
}

void QELEQComponent::checkSelectedBands()
{
    if (! lassoEnabled)
        return;

    selectedBands.clear();
    // The rectangle is built from the two corners in any order; a zero-size lasso contains no
    // handle.
    const juce::Rectangle<float> lasso (std::min (lassoStart.x, lassoEnd.x), std::min (lassoStart.y, lassoEnd.y),
                                        std::abs (lassoStart.x - lassoEnd.x), std::abs (lassoStart.y - lassoEnd.y));
    // The selection is rebuilt from scratch on each call, from used bands only.
    for (int i = 0; i < bands.size(); ++i)
        if (bands[i]->used && lasso.contains (handlePoint (*bands[i])))
            selectedBands.add (i);
}
