/*
 * Draws a two-band shelf EQ display. Band settings become handle positions and shelf coefficients;
 * on every paint the coefficients are evaluated at 128 log-spaced points and drawn as a filled,
 * glowing curve with a handle per band. Dragging moves a handle, converts its position to Hz and
 * dB, reports that through onBandChange and redesigns that band locally. A double click puts a
 * band back at its home. draggedBand is shared by the mouse handlers and paint, which shows the
 * dragged band's frequency only while it is 0 or 1.
 */
#include "panels/DualEQComponent.h"

#include "looks/CustomColours.h"

#include <cmath>
#include <complex>

namespace tessaro::gui
{
namespace
{
melatonin::internal::CachedShadows dualGlow()
{
    // Each glow layer uses the theme glow at alpha 0xbf, in four radii from 24 down to 6.
    const auto c = CustomColours::THEME_EQ_GLOW.withAlpha ((juce::uint8) 0xbf);
    return { { c, 24 }, { c, 18 }, { c, 12 }, { c, 6 } };
}

const juce::PathStrokeType roundStroke (float thickness)
{
    return { thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}

/** H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 - c1 z^-1 - c2 z^-2) of a set c1, c2, b0, b1, b2. */
std::complex<float> response (const float* c, std::complex<float> zInverse)
{
    // c[0] and c[1] are the feedback terms, subtracted in the denominator. zInverse is e^(-j
    // omega), so the magnitude of the result is the filter's gain at that frequency.
    const auto z2 = zInverse * zInverse;
    return (c[2] + c[3] * zInverse + c[4] * z2) / (1.0f - c[0] * zInverse - c[1] * z2);
}

float gainAt (float y) noexcept
{
    // Maps a vertical fraction to dB: 0 gives +15, 0.25 gives 7.5, 0.5 gives 0 and 1 gives -15.
    return (y - 0.5f) * -30.0f;
}
} // namespace

DualEQComponent::DualEQComponent()
    : handleGlow ({ { juce::Colours::black, 0 } }), curveGlow ({ { juce::Colours::black, 0 } })
{
    handleGlow = dualGlow();
    curveGlow = dualGlow();
}

DualEQComponent::~DualEQComponent() = default;

float DualEQComponent::frequencyAt (float x) noexcept
{
    // x 0 gives 50 Hz, 0.5 gives 1 kHz and 1 gives 20 kHz.
    return 50.0f * std::pow (400.0f, x);
}

float DualEQComponent::fractionOf (float hz) noexcept
{
    // Inverse of frequencyAt: 1000 Hz gives 0.5. Frequencies outside 50 Hz ... 20 kHz fall outside
    // 0..1.
    return std::log (hz / 50.0f) / std::log (400.0f);
}

juce::String DualEQComponent::frequencyText (float hz)
{
    // The cast truncates, so 165.72 Hz shows as "165 Hz"; 6034 Hz shows as "6.0 kHz".
    if (hz < 1000.0f)
        return juce::String ((int) hz) + " Hz";
    return juce::String (hz / 1000.0f, 1) + " kHz";
}

void DualEQComponent::updateBands()
{
    const auto handle = [] (float hz, float db)
    {
        // Clamped so that settings beyond the display's range park the handle at an edge; +15 dB
        // gives y 0 and -15 dB gives 1.
        return juce::Point<float> (juce::jlimit (0.0f, 1.0f, fractionOf (hz)),
                                   juce::jlimit (0.0f, 1.0f, 1.0f - (db + 15.0f) / 30.0f));
    };
    handlePositions[0] = handle (lowFrequency, lowGain);
    handlePositions[1] = handle (highFrequency, highGain);
    // The designer takes frequency as a fraction of the display rate: 100 Hz becomes 0.001.
    shelfFilters.calclo (lowFrequency / displayRate, lowGain, lowQ);
    shelfFilters.calchi (highFrequency / displayRate, highGain, highQ);
    displayFrequencies[0] = lowFrequency;
    displayFrequencies[1] = highFrequency;
    draggedBand = -1;
    repaint();
}

void DualEQComponent::computeResponse()
{
    // 0.0005 of the display rate is 50 Hz, the same left edge frequencyAt gives, so the curve and
    // the handles share one axis.
    float x = 0.0005f;
    for (int i = 0; i < 128; ++i)
    {
        const float omega = juce::MathConstants<float>::twoPi * x;
        const auto zInverse = std::polar (1.0f, -omega);
        const float m = std::abs (response (shelfFilters.lowShelf, zInverse) * response (shelfFilters.highShelf, zInverse));
        // A zero magnitude would give log10 of 0. -1024 dB is used instead, and paint clamps it to
        // just below the view.
        responseDb[i] = m > 0.0f ? 20.0f * std::log10 (m) : -1024.0f;
        x *= 1.0479211f; // 400^(1/128): 50 Hz ... about 19.1 kHz at the display rate
    }
}

void DualEQComponent::paint (juce::Graphics& g)
{
    computeResponse();
    const float w = (float) getWidth(), h = (float) getHeight();

    juce::Path curve;
    for (int i = 0; i < 128; ++i)
    {
        // 0 dB sits at mid-height and each dB moves the point by h/15, so with h 100, +3 dB lands
        // at 30. Points are clamped to 4 pixels beyond either edge so that a steep shelf still
        // draws.
        const juce::Point<float> p ((float) i * w / 128.0f, juce::jlimit (-4.0f, h + 4.0f, h / 2.0f - responseDb[i] * h / 15.0f));
        if (i == 0)
            curve.startNewSubPath (p);
        else
            curve.lineTo (p);
    }

    if (! bypassed)
    {
        // The fill closes the curve down to the bottom corners. Its gradient runs from the fill's
        // highest point to the bottom, fading from alpha 0x33 to 0x0a.
        juce::Path fill (curve);
        fill.lineTo (w, h);
        fill.lineTo (0.0f, h);
        fill.closeSubPath();
        const auto bounds = fill.getBounds();
        const auto glow = CustomColours::THEME_EQ_GLOW;
        g.setGradientFill (juce::ColourGradient (glow.withAlpha ((juce::uint8) 0x33), 0.0f, bounds.getY(),
                                                 glow.withAlpha ((juce::uint8) 0x0a), 0.0f, bounds.getBottom(), false));
        g.fillPath (fill);

        juce::Path outline;
        roundStroke (3.0f).createStrokedPath (outline, curve);
        curveGlow.render (g, outline);
    }
    g.setColour (bypassed ? CustomColours::CONTROL_FILL_BYPASS : CustomColours::THEME_EQ_FILL);
    g.strokePath (curve, roundStroke (2.0f));

    juce::Path handles;
    // A disabled handle is not drawn, and pickBand will not grab it.
    const bool enabled[2] { lowHandleEnabled, highHandleEnabled };
    for (int band = 0; band < 2; ++band)
        if (enabled[band])
            handles.addEllipse (handlePositions[band].x * w - 6.0f, handlePositions[band].y * h - 6.0f, 12.0f, 12.0f);
    if (! bypassed)
    {
        juce::Path outline;
        roundStroke (3.0f).createStrokedPath (outline, handles);
        handleGlow.render (g, outline);
    }
    g.setColour (bypassed ? CustomColours::CONTROL_FILL_BYPASS : CustomColours::THEME_EQ_FILL);
    g.fillPath (handles);

    if (draggedBand == 0 || draggedBand == 1)
    {
        const auto text = frequencyText (displayFrequencies[draggedBand]);
        g.setColour (juce::Colours::white);
        g.setFont (g.getCurrentFont().withHeight (14.0f));
        const int textWidth = g.getCurrentFont().getStringWidth (text);
        // The label is centred on its measured width and sits in the bottom 20 pixels.
        g.drawText (text, (getWidth() - textWidth) / 2, getHeight() - 20, textWidth, 20, juce::Justification::centred);
    }

    g.setColour (CustomColours::CONTROL_OUTLINE);
    // max keeps the outline's size from going negative on a view smaller than 2 pixels.
    g.drawRoundedRectangle (1.0f, 1.0f, std::max (0.0f, w - 2.0f), std::max (0.0f, h - 2.0f), 2.0f, 1.0f);
}

int DualEQComponent::pickBand (const juce::MouseEvent& e) const
{
    const juce::Point<float> p ((float) e.x / (float) getWidth(), (float) e.y / (float) getHeight());
    const auto squared = [p] (juce::Point<float> h) { return (p.x - h.x) * (p.x - h.x) + (p.y - h.y) * (p.y - h.y); };
    // Compares squared distances in fractions of width and height, and a tie picks the high band.
    // If the nearer band is disabled the result is -1; the other band is not tried.
    if (squared (handlePositions[1]) > squared (handlePositions[0]))
        return lowHandleEnabled ? 0 : -1;
    return highHandleEnabled ? 1 : -1;
}

void DualEQComponent::mouseDown (const juce::MouseEvent& e)
{
    draggedBand = pickBand (e);
    repaint();
}

void DualEQComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (draggedBand == -1)
        return;

    // Clamped so that a drag past an edge pins the band at 50 Hz or 20 kHz and at +15 or -15 dB.
    const float x = juce::jlimit (0.0f, 1.0f, (float) e.x / (float) getWidth());
    const float y = juce::jlimit (0.0f, 1.0f, (float) e.y / (float) getHeight());
    handlePositions[draggedBand] = { x, y };
    const float hz = frequencyAt (x), db = gainAt (y);
    displayFrequencies[draggedBand] = hz;
    // The drag is reported first. Then this view redesigns the band itself, so the curve follows
    // without waiting for updateBands.
    if (onBandChange)
        onBandChange (draggedBand, hz, db);

    if (draggedBand == 0)
    {
        lowFrequency = hz;
        lowGain = db;
        shelfFilters.calclo (hz / displayRate, db, lowQ);
    }
    else
    {
        highFrequency = hz;
        highGain = db;
        shelfFilters.calchi (hz / displayRate, db, highQ);
    }
    repaint();
}

void DualEQComponent::mouseUp (const juce::MouseEvent&)
{
    draggedBand = -1;
    repaint();
}

void DualEQComponent::mouseDoubleClick (const juce::MouseEvent& e)
{
    draggedBand = pickBand (e);
    if (draggedBand != -1)
        resetBand (draggedBand);
    repaint();
}

void DualEQComponent::resetBand (int band)
{
    // Homes: the low band at 0.2 across, the high band at 0.8, both at 0 dB (y 0.5).
    const float home = band == 0 ? 0.2f : 0.8f;
    const float hz = band == 0 ? 165.7227f : 6034.1768f; // frequencyAt (home)
    handlePositions[band] = { home, 0.5f };
    displayFrequencies[band] = hz;
    if (band == 0)
    {
        lowFrequency = hz;
        lowGain = 0.0f;
        shelfFilters.calclo (hz / displayRate, 0.0f, lowQ);
    }
    else
    {
        highFrequency = hz;
        highGain = 0.0f;
        shelfFilters.calchi (hz / displayRate, 0.0f, highQ);
    }
    // The reset is reported like a drag; the caller repaints.
    if (onBandChange)
        onBandChange (band, hz, 0.0f);
}
} // namespace tessaro::gui
