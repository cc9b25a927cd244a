/*
 * Renders each ShadowParameters entry of a path into a blurred single-channel mask at the
 * display's pixel scale, then tints and merges all masks into one ARGB composite that render draws
 * at the path's current position. CachedShadows::render compares the path with its bounds' corner
 * moved to (0, 0), so a shape that only moves reuses the composite, while a new outline or scale
 * runs renderAll and then recomposite. Inner shadows are masks of the region around the shape,
 * clipped to the scaled path when composited.
 */
#include "CachedShadows.h"

#include "StackBlur.h"

namespace melatonin::internal
{
namespace
{
    // render pads the mask by one pixel only for scales that are not whole, such as 1.25.
    bool isWhole (float s)
    {
        return std::floor (s) == s;
    }

    /** The shape grown (or shrunk) by `amount` on every side, keeping its proportions and centred. */
    void applySpread (juce::Path& shape, int amount)
    {
        const auto bounds = shape.getBounds();
        const auto target = juce::Rectangle<float> (bounds.getX() - (float) amount, bounds.getY() - (float) amount,
                                                    juce::jmax (0.0f, bounds.getWidth() + 2.0f * (float) amount),
                                                    juce::jmax (0.0f, bounds.getHeight() + 2.0f * (float) amount));
        // A shrink larger than half a side, e.g. spread -6 on a 10-point-wide shape, gives width
        // max(0, -2) = 0, and the shape is then left unchanged.
        if (target.isEmpty() || bounds.isEmpty())
            return;

        // With proportions kept, a 100 by 50 shape with spread 2 targets 104 by 54 but becomes 104
        // by 52, centred vertically.
        shape.applyTransform (shape.getTransformToScaleToFit (target, true));
    }
} // namespace

void RenderedSingleChannelShadow::render (const juce::Path& shape, float s)
{
    const auto pathBounds = shape.getBounds();
    // Sizes round up to whole pixels: a 10.3-point width at scale 1.5 is 15.45, so 16 pixels.
    scaledPathBounds = { 0, 0, (int) std::ceil (pathBounds.getWidth() * s),
                         (int) std::ceil (pathBounds.getHeight() * s) };
    scaledRadius = juce::roundToInt ((float) parameters.radius * s);
    scaledSpread = juce::roundToInt ((float) parameters.spread * s);
    // The offset is truncated toward zero, not rounded: 3 points at scale 1.5 is 4.5, giving 4
    // pixels.
    scaledOffset = { (int) ((float) parameters.offset.x * s), (int) ((float) parameters.offset.y * s) };

    // Radius 4, spread 2 at scale 2 extends the mask 8 + 4 = 12 pixels on each side for a drop
    // shadow, 8 - 4 = 4 for an inner one.
    const int grow = parameters.inner ? scaledRadius - scaledSpread : scaledRadius + scaledSpread;
    auto area = scaledPathBounds.expanded (grow);
    area.setSize (juce::jmax (0, area.getWidth()), juce::jmax (0, area.getHeight()));
    if (! isWhole (s))
        area = area.expanded (1);
    scaledShadowBounds = area;

    auto toFill = shape;
    // The spread is applied in logical points, before the scale set on the Graphics below.
    if (parameters.spread != 0)
        applySpread (toFill, parameters.inner ? -parameters.spread : parameters.spread);

    if (parameters.inner)
    {
        // Even-odd filling of the shape plus a surrounding rectangle paints only the frame outside
        // the shape, so after blurring the coverage spills in across the shape's edges.
        toFill.setUsingNonZeroWinding (false);
        auto around = toFill.getBounds().expanded ((float) scaledRadius);
        around.setSize (juce::jmax (0.0f, around.getWidth()), juce::jmax (0.0f, around.getHeight()));
        toFill.addRectangle (around);
    }

    // A shadow with nothing to draw keeps a null image, which recomposite does not draw.
    if (scaledShadowBounds.isEmpty())
    {
        image = {};
        return;
    }

    juce::Image mask (juce::Image::SingleChannel, scaledShadowBounds.getWidth(), scaledShadowBounds.getHeight(), true,
                      juce::SoftwareImageType());
    {
        juce::Graphics g (mask);
        // Scaling by s and shifting the path by the bounds' corner divided by s puts that corner
        // at mask pixel (0, 0): bounds starting at -12 at scale 2 shift the path by 6 points, i.e.
        // 12 pixels.
        g.addTransform (juce::AffineTransform::scale (s));
        g.setColour (juce::Colours::white);
        g.fillPath (toFill, juce::AffineTransform::translation ((float) -scaledShadowBounds.getX() / s,
                                                                (float) -scaledShadowBounds.getY() / s));
    }

    // A radius that rounds to 0 still blurs with radius 1.
    stackBlur::singleChannel (mask, juce::jlimit (1, stackBlur::maxRadius, scaledRadius));
    image = mask;
}

CachedShadows::CachedShadows (std::initializer_list<ShadowParameters> shadowList, bool)
{
    jassert (shadowList.size() > 0);
    // List order is also compositing order, so later entries paint over earlier ones.
    for (const auto& p : shadowList)
        shadows.emplace_back (p);
}

void CachedShadows::render (juce::Graphics& g, const juce::Path& path, bool)
{
    const float s = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (! juce::approximatelyEqual (s, lastScale))
    {
        // Mask sizes depend on the scale, so a scale change alone forces a new render.
        needsRender = true;
        lastScale = s;
    }

    const auto bounds = path.getBounds();
    const juce::Point<float> position { bounds.getX(), bounds.getY() };
    auto moved = path;
    moved.applyTransform (juce::AffineTransform::translation (-position.x, -position.y));

    // needsRender starts true, so the first call renders even at the initial scale of 1.
    if (! needsRender && moved == lastPath)
    {
        lastPosition = position;
    }
    else
    {
        lastPath = std::move (moved);
        // The scaled copy is what recomposite clips inner shadows to, in composite pixels.
        lastScaledPath = lastPath;
        lastScaledPath.applyTransform (juce::AffineTransform::scale (s));
        lastPosition = position;
        renderAll();
        needsRecomposite = true;
        needsRender = false;
    }

    if (needsRecomposite)
        recomposite();

    if (! composite.isValid())
        return;

    juce::Graphics::ScopedSaveState state (g);
    // Opacity 1 leaves the shadow colours' own alpha as the only transparency.
    g.setOpacity (1.0f);
    if (! g.isClipEmpty())
        g.drawImageTransformed (
            composite, juce::AffineTransform::translation (lastPosition * s + compositeOrigin).scaled (1.0f / s));
}

void CachedShadows::renderAll()
{
    ++renderCount;
    for (auto& shadow : shadows)
        shadow.render (lastPath, lastScale);
}

void CachedShadows::recomposite()
{
    ++compositeCount;
    needsRecomposite = false;

    juce::Rectangle<int> area;
    for (const auto& shadow : shadows)
    {
        // An inner shadow cannot reach past the path, so its area is the path bounds; a drop
        // shadow covers its mask moved by the offset.
        const auto r =
            shadow.parameters.inner ? shadow.scaledPathBounds : shadow.scaledShadowBounds + shadow.scaledOffset;
        if (! r.isEmpty())
            area = area.isEmpty() ? r : area.getUnion (r);
    }

    // The origin is negative when a drop shadow starts left of or above the shape.
    compositeOrigin = area.getPosition().toFloat();
    if (area.isEmpty())
    {
        composite = {};
        return;
    }

    composite = juce::Image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (composite);

    for (const auto& shadow : shadows)
    {
        // Restoring state per shadow keeps an inner shadow's path clip from limiting the next one.
        juce::Graphics::ScopedSaveState state (g);
        g.setColour (shadow.parameters.colour);

        // Composite pixels start at the union's corner; the shape's own coordinates start at (0, 0).
        const auto toComposite = juce::AffineTransform::translation ((float) -area.getX(), (float) -area.getY());

        if (shadow.parameters.inner)
        {
            g.reduceClipRegion (lastScaledPath, toComposite);
            drawInnerBands (g, shadow);
        }

        if (shadow.image.isValid() && ! g.isClipEmpty())
        {
            const auto at = shadow.scaledShadowBounds.getPosition() + shadow.scaledOffset - area.getPosition();
            // With the alpha flag set, the single-channel mask is filled with the current colour.
            g.drawImageAt (shadow.image, at.x, at.y, true);
        }
    }
}

void CachedShadows::drawInnerBands (juce::Graphics& g, const RenderedSingleChannelShadow& shadow) const
{
    // Inside the shape, whatever the offset mask leaves uncovered is fully in shadow.
    const auto origin = compositeOrigin.toInt();
    // Both rectangles are in composite pixels; compositeOrigin is the union's corner set in
    // recomposite.
    const auto p = shadow.scaledPathBounds - origin;
    const auto m = shadow.scaledShadowBounds + shadow.scaledOffset - origin;

    // If the offset mask starts 3 pixels below the path's top, those 3 top rows are filled.
    if (m.getY() > p.getY())
        g.fillRect (p.withBottom (m.getY()));
    if (m.getBottom() < p.getBottom())
        g.fillRect (p.withTop (m.getBottom()));
    if (m.getX() > p.getX())
        g.fillRect (p.withRight (m.getX()));
    if (m.getRight() < p.getRight())
        g.fillRect (p.withLeft (m.getRight()));
}
} // namespace melatonin::internal
