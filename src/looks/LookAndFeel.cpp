/*
 * Paints the module panels' knobs, sliders and buttons over the QEL base look, with glow caches, a
 * bypass look and a bipolar mode. drawRotarySlider and drawLinearSlider choose a unipolar or
 * bipolar variant from the public bipolar flag; each variant computes its geometry and hands it to
 * RotaryPainter or LinearPainter, which draw track, glow, value and thumbs in that order. Every
 * glow cache starts as a placeholder from the constructor, and setShouldRenderGlow replaces the
 * caches together. The painters read bypassed, shouldRenderGlow and shouldRenderTextGlow on every
 * paint, so a change to them shows at the next repaint.
 */
#include "looks/LookAndFeel.h"

#include "looks/CustomColours.h"
#include "widgets/EmbeddedResources.h"

namespace tessaro::gui
{
namespace
{
    using melatonin::ShadowParameters;
    using melatonin::internal::CachedShadows;

    CachedShadows placeholderGlow()
    {
        // One black shadow of radius 0: it fills every glow member until setShouldRenderGlow
        // replaces it.
        return CachedShadows ({ ShadowParameters { juce::Colours::black, 0 } });
    }

    /** Five shadows of one colour with radii 2 to 32, or the first `count` of them. */
    CachedShadows glowOf (juce::Colour c, int count = 5)
    {
        // Only a count of exactly 2 gives the short set; any other count, 1 or 3 included, gives
        // all five radii.
        if (count == 2)
            return CachedShadows ({ { c, 2 }, { c, 4 } });
        return CachedShadows ({ { c, 2 }, { c, 4 }, { c, 8 }, { c, 16 }, { c, 32 } });
    }

    /** The stroke every arc and line is drawn with: curved joints, rounded ends. */
    juce::PathStrokeType roundStroke (float thickness)
    {
        // Rounded ends reach half the thickness past a line's end points, so a 2 px line runs 1 px
        // beyond each end.
        return { thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
    }

    /** Renders the glow of a path stroked at `thickness`, before the shape itself is drawn. */
    void renderGlow (juce::Graphics& g, CachedShadows& glow, const juce::Path& shape, float thickness)
    {
        juce::Path stroked;
        // The glow is cast from the stroked outline rather than the bare path, so an open arc or
        // line glows along its stroke; `thickness` sets that stroke, and some callers pass a width
        // other than the one they draw with.
        roundStroke (thickness).createStrokedPath (stroked, shape);
        glow.render (g, stroked);
    }

    juce::Colour towardWhite (juce::Colour c)
    {
        // interpolatedWith blends alpha as well, so a translucent colour also grows more opaque:
        // black at alpha 0x80 becomes grey 102 at alpha about 179.
        return c.interpolatedWith (juce::Colours::white, 0.4f);
    }

    juce::Path arc (juce::Point<float> centre, float radius, float from, float to)
    {
        juce::Path p;
        // Angles are in radians, clockwise from twelve o'clock; the final true starts a new
        // sub-path, so the arc joins no earlier point.
        p.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, from, to, true);
        return p;
    }

    juce::Path line (juce::Point<float> a, juce::Point<float> b)
    {
        juce::Path p;
        p.startNewSubPath (a);
        p.lineTo (b);
        return p;
    }

    juce::Path circle (juce::Point<float> centre, float diameter)
    {
        juce::Path p;
        p.addEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (centre));
        return p;
    }
} // namespace

RotaryGeometry RotaryGeometry::of (float x, float y, float width, float height, float arcThicknessRatio)
{
    RotaryGeometry r;
    // The margin comes from the width alone and is applied on both axes: a 40 by 200 box gives
    // margin 10 and a 20 by 180 area.
    r.margin = 0.25f * width;
    // jmax keeps a box narrower than twice the margin at size 0; the radius is then 0 and
    // RotaryPainter draws nothing.
    r.area = { x + r.margin, y + r.margin, juce::jmax (0.0f, width - 2.0f * r.margin),
               juce::jmax (0.0f, height - 2.0f * r.margin) };
    r.radius = juce::jmin (r.area.getWidth(), r.area.getHeight()) / 2.0f;
    r.thickness = arcThicknessRatio * r.radius;
    // The stroke is centred on arcRadius, so its outer edge lands on radius: width 100 and ratio
    // 0.15 give radius 25, thickness 3.75 and arcRadius 23.125.
    r.arcRadius = r.radius - r.thickness / 2.0f;
    r.centre = r.area.getCentre();
    return r;
}

float linearTrackPosition (float position, float start, float length)
{
    // A zero or negative length would divide by zero, so every position maps to the start of the
    // inset track.
    if (length <= 0.0f)
        return start + 12.0f;
    // With start 0 and length 124, position 0 maps to 12, 124 to 112 and 62 to 62.
    return (start + 12.0f) + (position - start) * (length - 24.0f) / length;
}

//==============================================================================
LookAndFeel::LookAndFeel (const juce::String& imageName, int, bool, const char*, int, bool)
    : juce::QELLookAndFeel (imageName, 60),
      bypassFillColour (CustomColours::CONTROL_FILL_BYPASS),
      bypassOutlineColour (CustomColours::CONTROL_OUTLINE),
      bypassArcColour (CustomColours::CONTROL_FILL_BYPASS),
      rotaryGlow (placeholderGlow()),
      toggleGlow (placeholderGlow()),
      buttonGlow (placeholderGlow()),
      buttonHoverGlow (placeholderGlow()),
      textGlow (placeholderGlow()),
      textHoverGlow (placeholderGlow()),
      linearGlow (placeholderGlow()),
      thumbGlow (placeholderGlow()),
      controlFont (QEL::EmbeddedResources::montserratRegular())
{
    // Labels and slider text boxes paint no fill, so the panel behind them shows through.
    setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
}

LookAndFeel::~LookAndFeel() = default;

void LookAndFeel::setShouldRenderGlow (bool renderGlow, bool renderTextGlow, juce::Colour glowColour)
{
    shouldRenderGlow = renderGlow;
    shouldRenderTextGlow = renderTextGlow;

    // 0xbf gives the glows about three-quarters opacity; the hover sets use the colour moved 40%
    // toward white, with the alpha reset to the same value.
    const auto a = glowColour.withAlpha ((juce::uint8) 0xbf);
    const auto b = towardWhite (glowColour).withAlpha ((juce::uint8) 0xbf);
    rotaryGlow = glowOf (a);
    toggleGlow = glowOf (a, 2);
    buttonGlow = glowOf (a);
    buttonHoverGlow = glowOf (b);
    textGlow = glowOf (a);
    textHoverGlow = glowOf (b);
    linearGlow = glowOf (a);
    // The thumb glow keeps the colour's own alpha and uses four radii from 24 down to 6;
    // LinearPainter draws it without checking shouldRenderGlow.
    thumbGlow = CachedShadows ({ { glowColour, 24 }, { glowColour, 18 }, { glowColour, 12 }, { glowColour, 6 } });
}

//==============================================================================
void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                        bool highlighted, bool)
{
    const int w = button.getWidth(), h = button.getHeight();
    // The left edge comes from backgroundClipLeft: a value of 20 hides the first 20 px of the
    // outline, its glow and the text.
    g.reduceClipRegion ((int) backgroundClipLeft, 0, w, h); // stays in force for the text

    const bool left = button.isConnectedOnLeft(), right = button.isConnectedOnRight();
    const bool top = button.isConnectedOnTop(), bottom = button.isConnectedOnBottom();
    juce::Path outline;
    // Each corner is rounded only when neither of its sides is connected: a button connected on
    // the left gets square left corners and can sit flush against its neighbour. A button under 28
    // px in either dimension gets a zero-size outline.
    outline.addRoundedRectangle (14.0f, 14.0f, (float) juce::jmax (0, w - 28), (float) juce::jmax (0, h - 28),
                                 cornerSize, cornerSize, ! (left || top), ! (right || top), ! (left || bottom),
                                 ! (right || bottom));

    const bool on = button.getToggleState();
    // Glow needs the flag, the on state and no bypass; hovering picks the brighter set.
    if (shouldRenderGlow && on && ! bypassed)
        renderGlow (g, highlighted ? buttonHoverGlow : buttonGlow, outline, 1.0f);

    auto colour = backgroundColour;
    // The alpha test keeps a fully transparent colour invisible; without it, towardWhite would
    // lift alpha 0 to about 102.
    if (highlighted && (highlightWhenOff || on) && colour.getAlpha() != 0)
        colour = towardWhite (colour);
    g.setColour (colour);
    g.strokePath (outline, juce::PathStrokeType (1.0f));
}

juce::Font LookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return controlFont.withHeight (textButtonFontHeight);
}

void LookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool)
{
    juce::GlyphArrangement glyphs;
    // The height passed to getTextButtonFont is ignored; the text is fitted to at most two lines
    // and turned into a path, so the same shape feeds both the glow and the fill.
    glyphs.addFittedText (getTextButtonFont (button, button.getHeight()), button.getButtonText(), 0.0f, 0.0f,
                          (float) button.getWidth(), (float) button.getHeight(), juce::Justification::centred, 2);
    juce::Path text;
    glyphs.createPath (text);

    const bool on = button.getToggleState();
    if (shouldRenderTextGlow && on && ! bypassed)
        (highlighted ? textHoverGlow : textGlow).render (g, text);

    auto colour = button.findColour (on ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId);
    if (! button.isEnabled())
        colour = colour.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt (colour.getAlpha() * 0.5f)));
    if (highlighted)
        colour = towardWhite (colour);
    // The bypass colour replaces every state, disabled and hovered included.
    g.setColour (bypassed ? bypassFillColour : colour);
    g.fillPath (text);
}

void LookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    const float w = (float) button.getWidth(), h = (float) button.getHeight();
    // Inset 1.5 with a 1 px stroke: a 40 by 20 button gets an outline from 1.5 to 38.5 and a bar
    // 18.5 by 3.4 centred at (20, 10).
    const float innerW = juce::jmax (0.0f, w - 3.0f), innerH = juce::jmax (0.0f, h - 3.0f);
    const bool on = button.getToggleState();

    const auto outline = findColour (juce::ToggleButton::tickDisabledColourId);
    // An off button's outline replaces its alpha with 0x80 rather than scaling it.
    g.setColour (on ? outline : outline.withAlpha ((juce::uint8) 0x80));
    g.drawRoundedRectangle (1.5f, 1.5f, innerW, innerH, 4.0f, 1.0f);

    const auto bar = juce::Rectangle<float> (0.5f * innerW, 0.2f * innerH).withCentre ({ w / 2.0f, h / 2.0f });
    // Only the on state and shouldRenderGlow gate this glow; bypassed does not.
    if (on && shouldRenderGlow)
    {
        juce::Path barPath;
        barPath.addRoundedRectangle (bar, 2.0f);
        renderGlow (g, toggleGlow, barPath, 2.0f);
    }
    // The off bar takes its colour from the toggleOffFillColour member, not from a colour id.
    g.setColour (on ? findColour (juce::ToggleButton::tickColourId) : toggleOffFillColour);
    g.fillRoundedRectangle (bar, 2.0f);
}

juce::Font LookAndFeel::getSliderPopupFont (juce::Slider&)
{
    return controlFont.withHeight (popupFontHeight);
}

//==============================================================================
void LookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float pos, float start,
                                    float end, juce::Slider& slider)
{
    if (bipolar)
        drawBipolarRotarySlider (g, x, y, width, height, pos, start, end, slider);
    else
        drawUnipolarRotarySlider (g, x, y, width, height, pos, start, end, slider);
}

void LookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float pos, float minPos,
                                    float maxPos, juce::Slider::SliderStyle style, juce::Slider& slider)
{
    if (bipolar)
        drawBipolarLinearSlider (g, x, y, width, height, pos, minPos, maxPos, style, slider);
    else
        drawUnipolarLinearSlider (g, x, y, width, height, pos, minPos, maxPos, style, slider);
}

namespace
{
    /** What both rotary painters share: track, then (when enabled) the value arc over its glow. */
    struct RotaryPainter
    {
        LookAndFeel& lnf;
        juce::Graphics& g;
        juce::Slider& slider;
        RotaryGeometry geometry;

        void paint (float start, float end, float trackThickness, float from, float to, float glowThickness)
        {
            // A box too small for any area gives radius 0 and nothing at all is drawn.
            if (geometry.radius <= 0.0f)
                return;

            g.setColour (lnf.bypassed ? lnf.bypassOutlineColour
                                      : slider.findColour (juce::Slider::rotarySliderOutlineColourId));
            g.strokePath (arc (geometry.centre, geometry.arcRadius, start, end), roundStroke (trackThickness));
            // A disabled slider shows only the track: no value arc and no glow.
            if (! slider.isEnabled())
                return;

            const auto value = arc (geometry.centre, geometry.arcRadius, from, to);
            if (! lnf.bypassed && lnf.shouldRenderGlow)
                renderGlow (g, lnf.rotaryGlow, value, glowThickness);
            g.setColour (lnf.bypassed ? lnf.bypassArcColour
                                      : slider.findColour (juce::Slider::rotarySliderFillColourId));
            // The value arc always uses the full geometry thickness; only the track's thickness
            // comes from the caller.
            g.strokePath (value, roundStroke (geometry.thickness));
        }
    };
} // namespace

void LookAndFeel::drawUnipolarRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float pos,
                                            float start, float end, juce::Slider& slider)
{
    RotaryPainter painter { *this, g, slider,
                            RotaryGeometry::of ((float) x, (float) y, (float) width, (float) height,
                                                arcThicknessRatio) };
    const float t = painter.geometry.thickness;
    // The track is trackThicknessRatio times the value thickness. With start -2.4, end 2.4 and pos
    // 0.25, the value arc runs from -2.4 to -1.2.
    painter.paint (start, end, trackThicknessRatio * t, start, start + pos * (end - start), t);
}

void LookAndFeel::drawBipolarRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float pos,
                                           float start, float end, juce::Slider& slider)
{
    RotaryPainter painter { *this, g, slider,
                            RotaryGeometry::of ((float) x, (float) y, (float) width, (float) height,
                                                arcThicknessRatio) };
    const float value = start + pos * (end - start), centre = (start + end) / 2.0f;
    // The arc always runs from the lower angle to the higher one. With start -2.4 and end 2.4, pos
    // 0.75 draws 0 to 1.2 and pos 0.25 draws -1.2 to 0. The track is half the value thickness
    // whatever trackThicknessRatio says, and the glow stroke is fixed at 3.
    painter.paint (start, end, 0.5f * painter.geometry.thickness, pos >= 0.5f ? centre : value,
                   pos >= 0.5f ? value : centre, 3.0f);
}

namespace
{
    /** What both linear painters share: the axis, the mapping onto the inset track, and the
        drawing of track, value line, thumbs and hover dots in their order. */
    struct LinearPainter
    {
        LookAndFeel& lnf;
        juce::Graphics& g;
        juce::Slider& slider;
        float x, y, width, height;
        // horizontal and centre are built from members declared above them, and members initialise
        // in declaration order, so these two lines must stay below slider and the four extents.
        bool horizontal = slider.isHorizontal();
        juce::Point<float> centre { x + width / 2.0f, y + height / 2.0f };

        juce::Point<float> at (float position) const
        {
            // The position is mapped onto the inset track along the slider's axis; the other
            // coordinate is the box's centre.
            return horizontal ? juce::Point<float> (linearTrackPosition (position, x, width), centre.y)
                              : juce::Point<float> (centre.x, linearTrackPosition (position, y, height));
        }

        juce::Point<float> firstEnd() const
        {
            // A vertical slider's first end is the bottom, since its minimum sits there.
            return horizontal ? juce::Point<float> (x + 12.0f, centre.y)
                              : juce::Point<float> (centre.x, y + height - 12.0f);
        }

        juce::Point<float> lastEnd() const
        {
            return horizontal ? juce::Point<float> (x + width - 12.0f, centre.y) : juce::Point<float> (centre.x, y + 12.0f);
        }

        // While bypassed, the track, value and thumb all take the single bypassFillColour.
        juce::Colour colourOf (int id) const { return lnf.bypassed ? lnf.bypassFillColour : slider.findColour (id); }

        void paint (juce::Point<float> from, juce::Point<float> to, std::initializer_list<juce::Point<float>> thumbs,
                    bool thumbGlow)
        {
            // Drawing order is track, value glow, value, then each thumb's glow and fill, then the
            // hover dots; each layer covers the one before.
            g.setColour (colourOf (juce::Slider::backgroundColourId));
            g.strokePath (line (firstEnd(), lastEnd()), roundStroke (2.0f));

            const auto value = line (from, to);
            if (! lnf.bypassed && lnf.shouldRenderGlow)
                renderGlow (g, lnf.linearGlow, value, 2.0f);
            g.setColour (colourOf (juce::Slider::trackColourId));
            g.strokePath (value, roundStroke (2.0f));

            const auto thumbColour = colourOf (juce::Slider::thumbColourId);
            for (auto thumb : thumbs)
            {
                const auto shape = circle (thumb, 12.0f);
                // Only the caller's flag gates the thumb glow, so it shows even while bypassed or
                // with shouldRenderGlow off.
                if (thumbGlow)
                    renderGlow (g, lnf.thumbGlow, shape, 1.0f);
                g.setColour (thumbColour);
                g.fillPath (shape);
            }

            if (slider.isMouseOverOrDragging() && slider.isEnabled() && ! lnf.bypassed)
            {
                // Hover dots, 7.2 px across, sit inside the 12 px thumbs in the thumb colour
                // darkened by 0.4.
                g.setColour (thumbColour.darker (0.4f));
                for (auto thumb : thumbs)
                    g.fillEllipse (juce::Rectangle<float> (7.2f, 7.2f).withCentre (thumb));
            }
        }
    };
} // namespace

void LookAndFeel::drawUnipolarLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float pos,
                                            float minPos, float maxPos, juce::Slider::SliderStyle style,
                                            juce::Slider& slider)
{
    LinearPainter painter { *this, g, slider, (float) x, (float) y, (float) width, (float) height };
    // Two-value styles draw the line between the two thumbs without thumb glow; every other style,
    // three-value ones included, draws from the first end to pos with one glowing thumb.
    if (style == juce::Slider::TwoValueHorizontal || style == juce::Slider::TwoValueVertical)
        painter.paint (painter.at (minPos), painter.at (maxPos), { painter.at (minPos), painter.at (maxPos) }, false);
    else
        painter.paint (painter.firstEnd(), painter.at (pos), { painter.at (pos) }, true);
}

void LookAndFeel::drawBipolarLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float pos, float,
                                           float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    LinearPainter painter { *this, g, slider, (float) x, (float) y, (float) width, (float) height };
    // The line runs from the box's centre to pos; minimum, maximum and style are ignored, so any
    // style shows a single thumb.
    painter.paint (painter.centre, painter.at (pos), { painter.at (pos) }, true);
}
} // namespace tessaro::gui
