/*
 * Draws scroll bars, alert windows and popup menus in a dark palette using an embedded font. The
 * constructor registers colour ids, and the drawing methods read them back with findColour.
 * PopupItemLayout::of turns a menu item's area into a content rectangle, a font height and a text
 * start, and drawPopupMenuItem lays out the icon, the text, the submenu arrow and the shortcut
 * from these. Alert and menu fonts are defaultFont at fixed heights, and combo boxes open a
 * single-column popup at least as wide as the box.
 */
#include "looks/DefaultLookAndFeel.h"

#include "widgets/EmbeddedResources.h"

#include <cmath>

namespace
{
/** v to the nearest whole number, halves to the even one. */
int nearest (float v)
{
    // nearbyint in the default rounding mode sends halves to the even neighbour: 2.5 gives 2 and
    // 3.5 gives 4.
    return (int) std::nearbyint (v);
}

// The same grey as the alert outline colour set in the constructor.
const juce::Colour popupOutline { 0xff6a6d78 };
} // namespace

PopupItemLayout PopupItemLayout::of (juce::Rectangle<int> area, float menuFontHeight)
{
    PopupItemLayout layout;
    // The side margin is a twentieth of the width, capped at 5: width 60 gives 3 and width 200
    // gives 5; the content is the area shrunk by 3 px on every side, less the margin left and
    // right.
    const int margin = juce::jmin (5, area.getWidth() / 20);
    layout.content = area.reduced (3).withTrimmedLeft (margin).withTrimmedRight (margin);
    // Text may be at most the content height over 1.3: an item 30 px high has content 24 px high,
    // so the cap is 18.46 and the font height becomes min(21.96, 18.46).
    const float maxFontHeight = (float) layout.content.getHeight() / 1.3f;
    layout.fontHeight = juce::jmin (menuFontHeight, maxFontHeight);
    // The text starts one capped font height, rounded, in from the content's left edge (18.46
    // gives 18), never beyond the content width; that leading strip is the icon area.
    layout.textLeft = layout.content.getX() + juce::jmin (nearest (maxFontHeight), layout.content.getWidth());
    return layout;
}

DefaultLookAndFeel::DefaultLookAndFeel() : defaultFont (QEL::EmbeddedResources::montserratRegular())
{
    const std::pair<int, juce::uint32> colours[] = {
        { juce::AlertWindow::backgroundColourId, 0xcc000000 },
        { juce::AlertWindow::outlineColourId, 0xff6a6d78 },
        { juce::AlertWindow::textColourId, 0xffaaaaaa },
        { juce::TextEditor::backgroundColourId, 0x00000000 },
        { juce::TextEditor::outlineColourId, 0xff969696 },
        { juce::TextEditor::highlightColourId, 0xff969696 },
        { juce::TextButton::buttonColourId, 0xcc000000 },
        { juce::TextButton::buttonOnColourId, 0xcc484848 },
        { juce::TextButton::textColourOffId, 0xffaaaaaa },
        { juce::TextButton::textColourOnId, 0xffaaaaaa },
        { juce::ComboBox::backgroundColourId, 0x00000000 },
        { juce::ComboBox::buttonColourId, 0x00000000 },
        { juce::ComboBox::textColourId, 0xffffffff },
        { juce::Label::textColourId, 0xff747d81 },
        { juce::PopupMenu::backgroundColourId, 0xa6000000 },
        { juce::PopupMenu::highlightedBackgroundColourId, 0x406a6d78 },
        { juce::PopupMenu::textColourId, 0xff535660 },
        { juce::PopupMenu::highlightedTextColourId, 0xffdbdcde },
        { juce::TooltipWindow::backgroundColourId, 0x00ffffff },
        { juce::TooltipWindow::textColourId, 0xff2b2d34 },
        { juce::TooltipWindow::outlineColourId, 0x00ffffff },
    };
    // Each pair is stored as a colour on this look-and-feel; the draw methods below depend on
    // these ids being set.
    for (const auto& [id, argb] : colours)
        setColour (id, juce::Colour (argb));
}

DefaultLookAndFeel::~DefaultLookAndFeel() = default;

//==============================================================================
void DefaultLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height,
                                        bool isVertical, int thumbStart, int thumbSize, bool, bool)
{
    // The track is inset 5 px on each side across the bar with corner radius 2, while the thumb is
    // inset only 3 px with radius 4, so the thumb is wider than the track; jmax keeps negative
    // sizes out of the rectangles.
    g.setColour (bar.findColour (juce::ScrollBar::trackColourId));
    const auto track = isVertical ? juce::Rectangle<int> (x + 5, y, width - 10, height)
                                  : juce::Rectangle<int> (x, y + 5, width, height - 10);
    g.fillRoundedRectangle (track.toFloat(), 2.0f);

    g.setColour (bar.findColour (juce::ScrollBar::thumbColourId));
    const int size = juce::jmax (0, thumbSize);
    const auto thumb = isVertical ? juce::Rectangle<int> (x + 3, thumbStart, juce::jmax (0, width - 6), size)
                                  : juce::Rectangle<int> (thumbStart, y + 3, size, juce::jmax (0, height - 6));
    g.fillRoundedRectangle (thumb.toFloat(), 4.0f);
}

//==============================================================================
void DefaultLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert,
                                       const juce::Rectangle<int>& textArea, juce::TextLayout& textLayout)
{
    const int w = alert.getWidth(), h = alert.getHeight();
    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    // The outline is stroked 4 px inside the window edge; the background is then clipped to 1 px
    // inside the edge and filled 4 px further in, under the outline.
    g.drawRoundedRectangle (4.0f, 4.0f, (float) juce::jmax (0, w - 8), (float) juce::jmax (0, h - 8), 4.0f, 2.0f);

    const juce::Rectangle<int> bounds (1, 1, juce::jmax (0, w - 2), juce::jmax (0, h - 2));
    g.reduceClipRegion (bounds);
    g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds.reduced (4).toFloat(), 4.0f);

    // The icon is at most 130 px and at most the bounds height plus 20; with extra components or
    // more than two buttons it is also held to the text height plus 50, so a 60 px text area gives
    // 110.
    int iconSize = juce::jmin (130, bounds.getHeight() + 20);
    if (alert.containsAnyExtraComponents() || alert.getNumButtons() > 2)
        iconSize = juce::jmin (iconSize, textArea.getHeight() + 50);
    // The square starts at minus a tenth of its size, so a 130 px icon begins at (-13, -13) and
    // the clip trims the part past the corner.
    const juce::Rectangle<int> iconRect (iconSize / -10, iconSize / -10, iconSize, iconSize);

    int iconWidth = 0;
    const auto type = alert.getAlertType();
    if (type != juce::MessageBoxIconType::NoIcon)
    {
        juce::Path icon;
        juce::Colour colour;
        juce::String character;
        const auto r = iconRect.toFloat();
        // A warning draws a rounded red-tinted triangle with "!"; every other icon type draws a
        // circle with "i" for info and "?" for anything else.
        if (type == juce::MessageBoxIconType::WarningIcon)
        {
            juce::Path triangle;
            triangle.addTriangle (r.getX() + 0.5f * r.getWidth(), r.getY(), r.getRight(), r.getBottom(), r.getX(),
                                  r.getBottom());
            icon = triangle.createPathWithRoundedCorners (5.0f);
            colour = juce::Colour (0x66ff2a00);
            character = "!";
        }
        else
        {
            icon.addEllipse (r);
            colour = juce::Colour (0x6600b0b9);
            character = type == juce::MessageBoxIconType::InfoIcon ? "i" : "?";
        }

        juce::GlyphArrangement glyph;
        glyph.addFittedText (juce::Font (0.9f * (float) iconSize, juce::Font::bold), character, r.getX(), r.getY(),
                             r.getWidth(), r.getHeight(), juce::Justification::centred, 1);
        glyph.createPath (icon);
        // The character's outline is added to the same path, and even-odd filling turns the glyph
        // into a hole cut through the shape.
        icon.setUsingNonZeroWinding (false);
        g.setColour (colour);
        g.fillPath (icon);
        // Once an icon is drawn, the message text starts 80 px further right.
        iconWidth = 80;
    }

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    // The text area starts 30 px down, and its height leaves room for the 30 px button row plus 20
    // px: bounds 200 px high give 150.
    textLayout.draw (g, juce::Rectangle<int> (1 + iconWidth, 30, bounds.getWidth(),
                                              bounds.getHeight() - getAlertWindowButtonHeight() - 20)
                            .toFloat());
}

int DefaultLookAndFeel::getAlertWindowButtonHeight()
{
    return 30;
}

juce::Font DefaultLookAndFeel::getAlertWindowTitleFont()
{
    auto font = defaultFont.withHeight (18.0f);
    // The title is 18 px, bold added to whatever style the font already has.
    return font.withStyle (font.getStyleFlags() | juce::Font::bold);
}

juce::Font DefaultLookAndFeel::getAlertWindowMessageFont()
{
    return defaultFont.withHeight (16.0f);
}

juce::Font DefaultLookAndFeel::getAlertWindowFont()
{
    return defaultFont.withHeight (14.0f);
}

//==============================================================================
void DefaultLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // Without a compositing window manager JUCE makes the menu window opaque and fills it white first.
    drawPopupMenuBackground (g, width, height, ! juce::Desktop::canUseSemiTransparentWindows());
}

void DefaultLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height, bool opaqueWindow)
{
    // The menu body is inset 4 px on every side of the window, leaving room around the rounded
    // outline.
    const juce::Rectangle<float> r (4.0f, 4.0f, (float) juce::jmax (0, width - 8), (float) juce::jmax (0, height - 8));
    auto fill = findColour (juce::PopupMenu::backgroundColourId);
    if (opaqueWindow)
    {
        // In an opaque window the whole area is painted with the face colour, and the translucent
        // menu fill is composited over it, so the result looks like the semi-transparent menu
        // drawn over the face.
        g.fillAll (faceColour());
        fill = faceColour().overlaidWith (fill);
    }
    g.setColour (fill);
    g.fillRect (r);
    g.setColour (popupOutline);
    g.drawRoundedRectangle (r, 4.0f, 1.0f);
}

void DefaultLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                            bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                            const juce::String& text, const juce::String& shortcutKeyText,
                                            const juce::Drawable* icon, const juce::Colour* textColourToUse)
{
    if (isSeparator)
    {
        auto r = juce::Rectangle<int> (area.getX() + 5, area.getY(), juce::jmax (0, area.getWidth() - 10),
                                       juce::jmax (0, area.getHeight()));
        // A separator is inset 5 px each side and pushed down half the height minus a half,
        // rounded: height 10 gives 4.5, which rounds to 4; a 1 px line in the text colour at alpha
        // 0x4c is drawn there.
        r.removeFromTop (juce::jmin (nearest (0.5f * (float) area.getHeight() - 0.5f), r.getHeight()));
        g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha ((juce::uint8) 0x4c));
        g.fillRect (r.removeFromTop (juce::jmin (1, r.getHeight())));
        return;
    }

    const auto textColour =
        textColourToUse != nullptr ? *textColourToUse : findColour (juce::PopupMenu::textColourId);
    // Ticked items get only the highlighted text colour; highlighted active items also get a
    // background strip inset 6 px across and 2 px down; other items use the text colour with its
    // alpha halved when inactive, so 200 becomes 100.
    if (isTicked)
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    else if (isHighlighted && isActive)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (area.getX() + 6, area.getY() + 2, juce::jmax (0, area.getWidth() - 12),
                    juce::jmax (0, area.getHeight() - 4));
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        const float alpha = isActive ? 1.0f : 0.5f;
        g.setColour (textColour.withAlpha (
            (juce::uint8) juce::jmin (255, juce::roundToInt ((float) textColour.getAlpha() * alpha))));
    }

    // The font height comes from the layout: 21.96, or less when the item is too short, such as
    // 18.46 for a 30 px item.
    const auto layout = PopupItemLayout::of (area, getPopupMenuFont().getHeight());
    auto r = layout.content;
    auto font = getPopupMenuFont();
    font.setHeight (layout.fontHeight);
    g.setFont (font);

    // The icon strip runs from the content's left edge to textLeft and is removed even when there
    // is no icon, so the text always starts at textLeft.
    const auto iconArea = r.removeFromLeft (layout.textLeft - r.getX());
    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea.toFloat(), juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize,
                          1.0f);
        // With an icon, a further gap of the content height over 1.3, rounded, is taken off; 24 px
        // of content gives 18.
        r.removeFromLeft (juce::jmin (nearest (0.5f * (float) layout.content.getHeight() / 1.3f), r.getWidth()));
    }

    if (hasSubMenu)
    {
        // The arrow is 0.6 of the full menu font's ascent tall, drawn on a strip at the right
        // edge, and centred on the content's middle, which starts 3 px below the area top.
        const float a = 0.6f * getPopupMenuFont().getAscent();
        const auto strip = r.removeFromRight (juce::jmin ((int) a, r.getWidth()));
        const float ax = (float) strip.getX(), cy = (float) (area.getY() + 3 + layout.content.getHeight() / 2);
        juce::Path arrow;
        arrow.startNewSubPath (ax, cy - a / 2.0f);
        arrow.lineTo (ax + 0.6f * a, cy);
        arrow.lineTo (ax, cy + a / 2.0f);
        g.strokePath (arrow, juce::PathStrokeType (2.0f));
    }

    // A 3 px right margin keeps the text off the arrow or the edge; the shortcut is drawn
    // right-aligned in the same rectangle at three quarters of the text height.
    r.removeFromRight (juce::jmin (3, r.getWidth()));
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        auto small = font;
        small.setHeight (small.getHeight() * 0.75f);
        small.setHorizontalScale (0.95f);
        g.setFont (small);
        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

juce::Font DefaultLookAndFeel::getPopupMenuFont()
{
    // This is the largest menu text size; PopupItemLayout::of lowers it for short items.
    return defaultFont.withHeight (21.96f);
}

int DefaultLookAndFeel::getPopupMenuBorderSize()
{
    return 10;
}

juce::PopupMenu::Options DefaultLookAndFeel::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label&)
{
    // The selected id is used both as the item that must be visible and as the initially selected
    // item; the popup is one column and at least as wide as the box.
    return juce::PopupMenu::Options()
        .withTargetComponent (&box)
        .withItemThatMustBeVisible (box.getSelectedId())
        .withInitiallySelectedItem (box.getSelectedId())
        .withMinimumWidth (box.getWidth())
        .withMaximumNumColumns (1)
        .withStandardItemHeight (0);
}
