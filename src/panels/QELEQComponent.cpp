/*
 * Draws and drives an equaliser's response display. Each band holds linear magnitudes of its
 * filter coefficients over a shared log-spaced frequency grid. The component multiplies the used,
 * enabled bands into the main curve and turns every curve into a path. A 33 ms timer calls tick,
 * which tracks the hovered band, drops a switched-off selection, and places the two Q handles and
 * the overlay. It recomputes curves only when the snapshot from curveInputs differs from the last
 * one. Band data arrives through updateBandA, whose revision bump makes the next tick redraw.
 */
#include "panels/QELEQComponent.h"

#include <cmath>

namespace juce
{
// Every magnitude array starts at unity gain, one value per grid frequency, so a band that is
// never set leaves products unchanged.
QELEQBand::QELEQBand (const std::vector<double>& grid)
    : frequencies (grid), firstMagnitudes (grid.size(), 1.0), magnitudes (grid.size(), 1.0),
      secondMagnitudes (grid.size(), 1.0), outputMagnitudes (grid.size(), 1.0)
{
}

void QELEQBand::updateMagnitudes()
{
    // The revision is part of curveInputs, so every call here marks the curves stale for the next
    // tick.
    ++magnitudesRevision;
    const auto n = frequencies.size();
    // When A is null, the arrays keep their previous values.
    if (coefficientsA != nullptr)
    {
        coefficientsA->getMagnitudeForFrequencyArray (frequencies.data(), firstMagnitudes.data(), n, evaluationRate);
        FloatVectorOperations::multiply (firstMagnitudes.data(), (double) magnitudeScale, (int) n);
        // magnitudes and outputMagnitudes restart from the scaled A response. recomputeCurves and
        // updateMainMagnitudes then combine them with B and with the output gain.
        magnitudes = firstMagnitudes;
        outputMagnitudes = firstMagnitudes;
    }
    if (coefficientsB != nullptr)
        coefficientsB->getMagnitudeForFrequencyArray (frequencies.data(), secondMagnitudes.data(), n, evaluationRate);
}
} // namespace juce

namespace
{
// Example: 20 Hz to 20000 Hz gives log2(1000) * 30 ≈ 298.97, so 300 points, the last at 20 *
// 2^(299/30) ≈ 20013 Hz.
std::vector<double> makeGrid (float minHz, float maxHz)
{
    // 30 points per octave from minHz, the last just above maxHz.
    const int n = (int) (std::log2 (maxHz / minHz) * 30.0f) + 2;
    std::vector<double> grid ((size_t) n);
    for (int i = 0; i < n; ++i)
        grid[(size_t) i] = minHz * std::pow (2.0, i / 30.0);
    return grid;
}
} // namespace

QELEQComponent::QELEQComponent (juce::NormalisableRange<float> range, int numBands, float minHz, float maxHz,
                                float gainRangeDb)
    : minFrequency (minHz), maxFrequency (maxHz), gainRange (gainRangeDb), qHandleLeft (range), qHandleRight (range),
      qRange (range)
{
    frequencies = makeGrid (minHz, maxHz);
    mainMagnitudes.assign (frequencies.size(), 0.0);

    // Each band's id is its index.
    for (int i = 0; i < numBands; ++i)
        bands.add (new juce::QELEQBand (frequencies))->id = i;

    // Space for every grid point's path entries plus the area path's closing lines is reserved
    // once here, before the paths are rebuilt on later changes.
    const int coordinates = 3 * (int) frequencies.size() + 8;
    mainPath.preallocateSpace (coordinates);
    mainAreaPath.preallocateSpace (coordinates);

    // Builds the paths and the first curveInputs snapshot before the timer starts.
    recomputeCurves();
    initializeQComponents();
    // About 30 ticks a second.
    startTimer (33);
}

QELEQComponent::~QELEQComponent()
{
    // Stops the timer first, so no tick runs while members are being destroyed.
    stopTimer();
}

void QELEQComponent::initializeQComponents()
{
    qHandleLeft.side = 0;
    qHandleLeft.slider.inverted = false;
    // The right slider is inverted so that an outward drag changes Q in the same direction on both
    // sides.
    qHandleLeft.onChange = [this] { reactToQHandle (qHandleLeft); };
    addAndMakeVisible (qHandleLeft);

    qHandleRight.side = 1;
    qHandleRight.slider.inverted = true;
    qHandleRight.onChange = [this] { reactToQHandle (qHandleRight); };
    addAndMakeVisible (qHandleRight);
}

void QELEQComponent::reactToQHandle (QEL::QComponent& handle)
{
    // Without an onQChange receiver, the drag is not even stored in the band.
    if (! onQChange)
        return;
    const float q = (float) handle.slider.getValue();
    // With no band selected, the value is dropped.
    if (selectedBand != -1)
    {
        bands[selectedBand]->q = q;
        onQChange (selectedBand, q, false);
    }
}

//==============================================================================
float QELEQComponent::ratioOf (float hz) const noexcept
{
    // Logarithmic position: 0 at minFrequency and 1 at maxFrequency. With 20 Hz to 20 kHz, 632 Hz
    // lands at about 0.5.
    return std::log (hz / minFrequency) / std::log (maxFrequency / minFrequency);
}

float QELEQComponent::xForFrequency (float hz) const noexcept
{
    // frequencyAtX inverts this formula exactly, so the two must change together.
    return ratioOf (hz) * ((float) plotArea.getWidth() - xInset) - 2.0f * xInset;
}

float QELEQComponent::frequencyAtX (float x) const noexcept
{
    const float exponent = (x + 2.0f * xInset) / ((float) plotArea.getWidth() - xInset);
    return minFrequency * std::pow (maxFrequency / minFrequency, exponent);
}

float QELEQComponent::decibels (double linear) noexcept
{
    // Silence and anything below -100 dB are pinned to -100 dB, so log10 never sees zero.
    return linear <= 0.0 ? -100.0f : std::max (-100.0f, (float) (20.0 * std::log10 (linear)));
}

float QELEQComponent::yForDecibels (float db) const noexcept
{
    const float top = (float) plotArea.getY(), bottom = (float) plotArea.getBottom();
    // +gainRange maps to the top, -gainRange to the bottom and 0 dB to the middle. With gainRange
    // 24, +12 dB lands a quarter of the way down.
    return bottom + (db + gainRange) * (top - bottom) / (2.0f * gainRange);
}

float QELEQComponent::gainAtY (float y) const noexcept
{
    const float top = (float) plotArea.getY(), bottom = (float) plotArea.getBottom();
    // A zero-height plot returns unity gain instead of dividing by zero.
    if (top == bottom)
        return 1.0f;
    // y is clamped into the plot, so the result stays within ±gainRange. A value at or below -100
    // dB becomes 0.
    const float db = (juce::jlimit (top, bottom, y) - bottom) * 2.0f * gainRange / (top - bottom) - gainRange;
    return db > -100.0f ? std::pow (10.0f, db / 20.0f) : 0.0f;
}

float QELEQComponent::yForQ (float q) const noexcept
{
    const float top = (float) plotArea.getY(), centre = top + 0.5f * (float) plotArea.getHeight();
    // Q uses only the upper half of the plot: qRange.start at the centre and qRange.end at the
    // top.
    return centre + (q - qRange.start) * (top - centre) / (qRange.end - qRange.start);
}

float QELEQComponent::qAtY (float y) const noexcept
{
    const float top = (float) plotArea.getY(), centre = top + 0.5f * (float) plotArea.getHeight();
    // A zero-height plot would divide by zero, so it returns the range start; y is clamped to the
    // upper half.
    if (top == centre)
        return qRange.start;
    return qRange.start + (juce::jlimit (top, centre, y) - centre) * (qRange.end - qRange.start) / (top - centre);
}

juce::Point<float> QELEQComponent::handlePoint (const juce::QELEQBand& band) const noexcept
{
    return { xForFrequency (band.frequency), qOnYAxis ? yForQ (band.q) : yForDecibels (decibels (band.gain)) };
}

bool QELEQComponent::matches (const juce::ModifierKeys& modifiers, int set) noexcept
{
    // The held keys must equal set exactly, with mouse buttons ignored. A set of 0 never matches,
    // so an unset binding stays off.
    return set != 0 && modifiers.withoutMouseButtons().getRawFlags() == set;
}

int QELEQComponent::findHoveredBand (juce::Point<float> p) const noexcept
{
    int nearest = -1;
    float nearestDistance = 0.0f;
    for (int i = 0; i < bands.size(); ++i)
    {
        if (! bands[i]->used)
            continue;
        const auto h = handlePoint (*bands[i]);
        // A square of side 2 * hoverRadius around each handle filters first. Among bands inside it
        // the nearest wins, and ties keep the lower index.
        if (std::abs (h.x - p.x) >= (float) hoverRadius || std::abs (h.y - p.y) >= (float) hoverRadius)
            continue;
        const float d = h.getDistanceFrom (p);
        if (nearest == -1 || d < nearestDistance)
        {
            nearest = i;
            nearestDistance = d;
        }
    }
    return nearest;
}

//==============================================================================
void QELEQComponent::updateBandA (int index, QEL::FilterData data, juce::Colour colour, CoefficientsPtr a,
                                  CoefficientsPtr b)
{
    auto& band = *bands[index];
    band.colour = colour;
    // Types 0 and 4 count as pass types: their area closes at the bottom and they get no Q
    // handles.
    band.isPassType = data.type == 0 || data.type == 4;
    band.frequency = band.dragFrequency = data.frequency;
    band.q = data.q;
    band.gain = data.gain;
    band.enabled = data.enabled;
    band.used = data.switchedOn;
    band.dynamic = data.dynamic;
    band.type = data.type;
    band.auxMode = data.splitMode;
    band.marker = data.channelMode;
    band.coefficientsA = std::move (a);
    band.coefficientsB = std::move (b);
    // Refreshes the A and B responses and bumps the revision, so the next tick rebuilds the
    // curves.
    band.updateMagnitudes();
    band.slope = data.slope;
}

void QELEQComponent::updateMainMagnitudes()
{
    // Starts at unity and multiplies in each used, enabled band; linear magnitudes multiply where
    // decibels would add.
    std::fill (mainMagnitudes.begin(), mainMagnitudes.end(), 1.0);
    const int n = (int) mainMagnitudes.size();

    for (auto* band : bands)
    {
        if (! (band->used && band->enabled))
            continue;
        // Converts output gain from dB to linear, giving 0 at or below -100 dB. outputMagnitudes
        // is rewritten here as magnitudes times that factor, but only for the bands this loop
        // visits.
        const double o = band->outputGainDb > -100.0f ? std::pow (10.0, band->outputGainDb / 20.0) : 0.0;
        juce::FloatVectorOperations::multiply (band->outputMagnitudes.data(), band->magnitudes.data(), o, n);
        // mainIncludesOutputGain picks whether the main curve carries each band's output gain.
        const auto& shown = mainIncludesOutputGain ? band->outputMagnitudes : band->magnitudes;
        juce::FloatVectorOperations::multiply (mainMagnitudes.data(), shown.data(), n);
    }
    juce::FloatVectorOperations::multiply (mainMagnitudes.data(), (double) mainGainScale, n);
}

void QELEQComponent::createFrequencyPlot (juce::Path& path, const std::vector<double>& mags, juce::Rectangle<int>,
                                          float)
{
    // The rectangle and float arguments are unused; this draws one open subpath through every grid
    // point.
    for (size_t i = 0; i < mags.size(); ++i)
    {
        const juce::Point<float> p { xForFrequency ((float) frequencies[i]), yForDecibels (decibels (mags[i])) };
        if (i == 0)
            path.startNewSubPath (p);
        else
            path.lineTo (p);
    }
}

void QELEQComponent::createFrequencyPlotClosed (juce::Path& path, const std::vector<double>& mags,
                                                juce::Rectangle<int> area, float, bool closeAtBottom)
{
    // Pass types close along the bottom of the area; all other curves close along its vertical
    // middle.
    const float base = (float) (area.getY() + (closeAtBottom ? area.getHeight() : area.getHeight() / 2));
    path.startNewSubPath ((float) area.getX(), base);
    for (size_t i = 0; i < mags.size(); ++i)
        path.lineTo (xForFrequency ((float) frequencies[i]), yForDecibels (decibels (mags[i])));
    // The centred fill's closing corner lies 100 pixels beyond the right edge.
    path.lineTo ((float) (closeAtBottom ? area.getRight() : area.getRight() + 100), base);
    path.closeSubPath();
}

void QELEQComponent::updateFrequencyResponsePaths()
{
    for (auto* band : bands)
    {
        // Dynamic bands draw B's response. Other bands draw magnitudes, which recomputeCurves may
        // already have multiplied by B's.
        const auto& drawn = band->dynamic ? band->secondMagnitudes : band->magnitudes;
        band->curvePath.clear();
        createFrequencyPlot (band->curvePath, drawn);
        band->staticCurvePath.clear();
        createFrequencyPlot (band->staticCurvePath, band->outputMagnitudes);
        band->areaPath.clear();
        // The band fill is shifted one pixel right of the interaction area.
        createFrequencyPlotClosed (band->areaPath, drawn, interactionArea.translated (1, 0), 0.0f, band->isPassType);
    }

    mainPath.clear();
    createFrequencyPlot (mainPath, mainMagnitudes);
    mainAreaPath.clear();
    createFrequencyPlotClosed (mainAreaPath, mainMagnitudes, interactionArea, 0.0f, false);
}

void QELEQComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    // Margins scale with width. At 1000 px wide, c = 2 and b = 15, so the interaction area is
    // inset 2 px and the plot a further 15 px at top and bottom. Negative sizes clamp to 0.
    const int c = (int) (0.0024f * (float) w);
    interactionArea = { c, c, std::max (w - 2 * c, 0), std::max (h - 2 * c, 0) };
    const int b = (int) (0.0155f * (float) w);
    plotArea = { c, c + b, std::max (w - 2 * c, 0), std::max (interactionArea.getHeight() - 2 * b, 0) };
    // Paths depend on plotArea, so they are rebuilt now; both areas also feed curveInputs.
    updateFrequencyResponsePaths();
}

//==============================================================================
void QELEQComponent::timerCallback()
{
    if (isOnVisibleWindow())
        tick();
}

bool QELEQComponent::isOnVisibleWindow() const
{
    // Unlike isShowing(), asks the window system nothing: on X11 its minimised check is a round
    // trip to the server, too dear for every tick of every view.
    for (auto* c = static_cast<const juce::Component*> (this); c != nullptr; c = c->getParentComponent())
        if (! c->isVisible())
            return false;
    return getPeer() != nullptr;
}

void QELEQComponent::tick()
{
    // The hover fade climbs 0.01 per tick up to 0.3, which takes about a second at 33 ms.
    if (hoverFade < 0.3f)
        hoverFade += 0.01f;

    // While a button is down, the hovered band is frozen, so a drag keeps its band even when the
    // pointer outruns the handle.
    if (! mouseIsDown)
    {
        const int previous = hoveredBand;
        // Asking where the pointer is costs a round trip to the window system; away from the
        // view the answer is known.
        const auto pointer = isMouseOver (true) ? getMouseXYRelative() : juce::Point<int> (-1, -1);
        hoveredBand = interactionArea.contains (pointer) ? findHoveredBand (pointer.toFloat()) : -1;
        // A new hover target restarts the fade.
        if (hoveredBand != previous)
            hoverFade = 0.0f;
    }

    // A selection that has been switched off is dropped before the handles are placed.
    if (selectedBand != -1 && ! bands[selectedBand]->used)
        selectedBand = -1;
    placeQHandles();
    updateOverlay();
    // Comparing snapshots keeps each tick cheap when nothing has changed.
    if (curvesAreStale())
        recomputeCurves();
}

std::vector<double> QELEQComponent::curveInputs() const
{
    // Every value the paths depend on, flattened to doubles so one vector comparison detects a
    // change; magnitudesRevision stands in for each band's coefficient data.
    std::vector<double> inputs {
        (double) mainGainScale,          (double) mainIncludesOutputGain,     (double) interactionArea.getX(),
        (double) interactionArea.getY(), (double) interactionArea.getWidth(), (double) interactionArea.getHeight(),
        (double) plotArea.getY(),        (double) plotArea.getHeight()
    };
    for (const auto* band : bands)
        inputs.insert (inputs.end(), { (double) band->used, (double) band->enabled, (double) band->dynamic,
                                       (double) band->isPassType, (double) band->outputGainDb,
                                       (double) (band->coefficientsB != nullptr), (double) band->magnitudesRevision });
    return inputs;
}

bool QELEQComponent::curvesAreStale() const
{
    return curveInputs() != lastCurveInputs;
}

void QELEQComponent::recomputeCurves()
{
    // The snapshot is taken first, so the next tick compares against the inputs these curves were
    // built from.
    lastCurveInputs = curveInputs();
    const int n = (int) frequencies.size();
    for (auto* band : bands)
        if (band->used && band->enabled && band->coefficientsB != nullptr && ! band->dynamic)
            juce::FloatVectorOperations::multiply (band->magnitudes.data(), band->firstMagnitudes.data(),
                                                   band->secondMagnitudes.data(), n);
    updateMainMagnitudes();
    updateFrequencyResponsePaths();
}

void QELEQComponent::placeQHandles()
{
    bool visible = false;
    if (selectedBand != -1 && showQHandles)
    {
        auto& band = *bands[selectedBand];
        const float w = (float) getWidth();
        // Each handle is 5% of the width wide and 1% tall. They sit just left and right of the
        // band's frequency, slightly above its gain height.
        const int hw = (int) (0.05f * w), hh = (int) (0.01f * w);
        const int y = (int) (yForDecibels (decibels (band.gain)) - 0.003f * w);
        const float x = xForFrequency (band.frequency);
        qHandleLeft.setBounds ((int) (x - 0.05f * w - 0.0075f * w), y, hw, hh);
        qHandleRight.setBounds ((int) (x + 0.0085f * w), y, hw, hh);

        for (auto* handle : { &qHandleLeft, &qHandleRight })
        {
            handle->slider.setValue (band.q, juce::dontSendNotification); // shown, not reported back as an edit
            handle->enabled = band.enabled;
            handle->repaint();
            handle->colour = band.colour;
        }
        // Handles show only while the pointer is over the view, and only for used bands that are
        // not pass types.
        visible = mouseOver && band.used && ! band.isPassType;
    }
    qHandleLeft.setVisible (visible);
    qHandleRight.setVisible (visible);
}

void QELEQComponent::updateOverlay()
{
    if (overlay == nullptr)
        return;

    // While listening, the overlay stays on the band it already shows; otherwise it follows
    // reportedBand.
    const int index = listening ? overlay->bandIndex : reportedBand();
    if (! overlayEnabled || index == -1)
    {
        overlay->setVisible (false);
        return;
    }

    auto& band = *bands[index];
    overlay->bandIndex = index;
    overlay->setBandEnabled (band.enabled);
    overlay->setDynamic (band.dynamic);
    overlay->setQ (band.q);
    overlay->setType (band.type);
    overlay->setMarker (band.marker);
    overlay->setFrequency (band.frequency);
    overlay->setGain (band.gain);
    overlay->setSlope (band.slope);
    overlay->setAuxMode (band.auxMode);

    const int w = overlay->getWidth(), h = overlay->getHeight();
    // x is centred on the band's frequency and clamped so the overlay stays inside the component;
    // y is centred on the gain without a clamp.
    const int x = juce::jlimit (0, std::max (0, getWidth() - w),
                                (int) std::floor (xForFrequency (band.frequency) - 0.5f * (float) w));
    const int y = (int) std::floor (yForDecibels (decibels (band.gain)) - 0.5f * (float) h);
    overlay->setTopLeftPosition (x, y);

    // onBandSelect is called on every tick while the overlay shows, not only when the band
    // changes.
    if (onBandSelect)
        onBandSelect (reportedBand());
    overlay->setVisible (true);
}
