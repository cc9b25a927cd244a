/*
 * Helpers for setting up the panels' controls in one shared style, and for drawing their faint
 * separator lines. Each init function applies a fixed set of look, colour and behaviour settings.
 * initButton and initLabel also add the control to its parent. Both line helpers go through one
 * private gradient fill, whose colour fades out at both ends. enclosing converts unscaled layout
 * rectangles into whole pixels.
 */
#include "panels/GuiUtils.h"

#include "looks/CustomColours.h"

namespace tessaro::gui
{
void GuiUtils::initSlider (QELComponentInitializer* initializer, juce::QELSlider& slider, LookAndFeel* lookAndFeel,
                           juce::Component* parent, const juce::String& suffix, juce::Slider::SliderStyle style,
                           juce::Point<int> popupOffset)
{
    // The initializer and its sliderSetup must be set; the jassert checks this only in debug
    // builds.
    jassert (initializer != nullptr && initializer->sliderSetup);
    initializer->sliderSetup (slider, parent, lookAndFeel, style);
    // The parent also receives the slider's mouse events.
    slider.addMouseListener (parent, false);
    slider.setTextValueSuffix (suffix);
    // JUCE's own popup bubble is switched off; the QELSlider popup fields below configure the
    // popup instead.
    slider.setPopupDisplayEnabled (false, false, nullptr, 2000);

    slider.useHitBox = true;
    slider.hitBoxLeft = slider.hitBoxTop = slider.hitBoxRight = slider.hitBoxBottom = 0;
    // 250 pixels of drag cover the slider's full range.
    slider.dragDistance = 250.0f;
    slider.popupPlacement = juce::BubbleComponent::below;
    slider.popupEnabled = true;
    slider.popupParent = parent;
    slider.popupOffset = popupOffset;
}

void GuiUtils::initKnobStyle (LookAndFeel& lnf, juce::Colour fill, juce::Colour glow)
{
    // Fully transparent colours, zero opacity and a zero-width outline leave only the popup's text
    // visible.
    lnf.bubbleOutlineColour = juce::Colour (0x00ffffff);
    lnf.bubbleFillColour = juce::Colour (0x00ffffff);
    lnf.bubbleFillOpacity = 0.0f;
    lnf.bubbleOutlineThickness = 0.0f;
    lnf.bubbleCornerSize = 10;
    lnf.popupFontHeight = 17.08f;
    lnf.setColour (juce::ToggleButton::tickColourId, fill);
    lnf.setColour (juce::ToggleButton::tickDisabledColourId, CustomColours::CONTROL_OUTLINE);
    lnf.setColour (juce::Slider::textBoxTextColourId, juce::Colours::white);
    lnf.setColour (juce::Slider::rotarySliderOutlineColourId, CustomColours::CONTROL_OUTLINE);
    lnf.setColour (juce::Slider::rotarySliderFillColourId, fill);
    lnf.setShouldRenderGlow (true, true, glow);
    lnf.toggleOffFillColour = juce::Colours::white;
    lnf.setColour (juce::TooltipWindow::textColourId, CustomColours::TEXT_GENERIC);
}

void GuiUtils::initButton (juce::TextButton& button, juce::Component* parent, const juce::String& text,
                           LookAndFeel& lookAndFeel)
{
    // The look-and-feel is not owned by the button, so it must outlive the button.
    button.setLookAndFeel (&lookAndFeel);
    button.setButtonText (text);
    // A click flips the toggle state, and the flip fires on mouse-down rather than on release.
    button.setClickingTogglesState (true);
    button.setTriggeredOnMouseDown (true);
    button.addMouseListener (parent, false);
    for (int id : { juce::TextButton::buttonColourId, juce::TextButton::buttonOnColourId,
                    juce::TextButton::textColourOffId })
        button.setColour (id, CustomColours::CONTROL_OUTLINE);
    parent->addAndMakeVisible (button);
}

void GuiUtils::initLabel (juce::Label& label, juce::Component* parent, const juce::String& text, juce::Font font,
                          float height)
{
    label.setText (text, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setFont (font.withHeight (height));
    label.setColour (juce::Label::textColourId, CustomColours::TEXT_GENERIC);
    label.setMinimumHorizontalScale (1.0f);
    // Clicks on the label pass through to whatever lies under it.
    label.setInterceptsMouseClicks (false, false);
    parent->addAndMakeVisible (label);
}

void GuiUtils::initDrawableButton (juce::DrawableButton& button, const char* svgText, juce::Colour sourceColour,
                                   juce::Colour offColour, juce::Colour onColour, juce::Colour disabledColour)
{
    // A text that does not parse, or SVG that builds no drawable, ends the function at the null
    // check, leaving the button unchanged.
    const auto svg = juce::XmlDocument::parse (juce::String::fromUTF8 (svgText));
    auto off = svg != nullptr ? juce::Drawable::createFromSVG (*svg) : nullptr;
    if (off == nullptr)
        return;
    // Both copies are taken before any colour is replaced, so each state is recoloured from the
    // original sourceColour.
    auto on = off->createCopy();
    auto disabled = off->createCopy();
    off->replaceColour (sourceColour, offColour);
    on->replaceColour (sourceColour, onColour);
    disabled->replaceColour (sourceColour, disabledColour);

    // The argument order is normal, over, down, disabled, then the same four while on. So off
    // serves normal, over and down-while-on, and on serves the rest apart from the two disabled
    // slots.
    button.setImages (off.get(), off.get(), on.get(), disabled.get(), on.get(), on.get(), off.get(), disabled.get());
    button.setColour (juce::DrawableButton::backgroundColourId, juce::Colours::transparentBlack);
    button.setColour (juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack);
}

namespace
{
    void fillGradientBand (juce::Graphics& g, juce::Point<float> from, juce::Point<float> to,
                           juce::Rectangle<float> band)
    {
        // The text colour at zero alpha at both ends, rising to alpha 0x80 halfway along.
        const auto edge = CustomColours::TEXT_GENERIC.withAlpha ((juce::uint8) 0);
        juce::ColourGradient gradient (edge, from, edge, to, false);
        gradient.addColour (0.5, CustomColours::TEXT_GENERIC.withAlpha ((juce::uint8) 0x80));
        g.setGradientFill (gradient);
        g.fillRect (band);
    }
} // namespace

void GuiUtils::drawHorizontalGradientLine (juce::Graphics& g, float endX, float y)
{
    // The band is one unit tall and runs from x = 10 to endX. The Gain panel passes its width
    // minus 20 as endX.
    fillGradientBand (g, { 10.0f, y }, { endX, y }, { 10.0f, y, endX - 10.0f, 1.0f });
}

void GuiUtils::drawVerticalGradientLine (juce::Graphics& g, float x)
{
    // A fixed 706-unit run from y = 74 to y = 780.
    fillGradientBand (g, { x, 74.0f }, { x, 780.0f }, { x, 74.0f, 1.0f, 706.0f });
}

juce::Rectangle<int> GuiUtils::enclosing (juce::Rectangle<float> r, float scale)
{
    // For example, r = (10.5, 20, 33.3, 72) at scale 1.5 becomes (15.75, 30, 49.95, 108), which
    // rounds outward to (15, 30, 51, 108).
    return (r * scale).getSmallestIntegerContainer();
}
} // namespace tessaro::gui
