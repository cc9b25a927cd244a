/*
 * Builds the product's main face: a background picture, two logos, the preset bar, the resize and
 * animation icon buttons, the Mix knob with its caption, the Bypass button and six module panels,
 * all placed at fixed design rectangles multiplied by `scale`. The constructor styles the two
 * look-and-feels, builds the children through initComponents, attaches Bypass and Mix to their
 * parameters, and then restores the stored animation mode. This component listens for mouse events
 * on its header buttons and on every panel and its descendants. mouseEnter uses them to choose
 * which film strip plays in mode On, and mouseDown uses them to close the open preset list. Each
 * time the list is shown or hidden, the whole face is snapshotted into the overlay's blur, and the
 * list's area is recorded in the overlay's visibleRegion.
 */
#include "panels/TessaroComponent.h"

#include "core/Params.h"
#include "core/PluginProcessor.h"
#include "looks/CustomColours.h"
#include "widgets/EmbeddedResources.h"
#include "panels/GuiUtils.h"

#include <BinaryData.h>

namespace
{
using tessaro::gui::GuiUtils;

const juce::Identifier& animationsKey()
{
    // A function-local static is built on first use rather than during static initialisation, so
    // it does not depend on the order in which QEL::SETTINGS_ENABLE_ANIMATIONS is initialised.
    static const juce::Identifier key (QEL::SETTINGS_ENABLE_ANIMATIONS);
    return key;
}

std::unique_ptr<juce::Drawable> logo (const char* svg, int size)
{
    // The result may be null when the resource yields no drawable; callers skip null logos both
    // here and in resized.
    auto drawable = QEL::EmbeddedResources::drawable (svg, size);
    if (drawable != nullptr)
        drawable->setInterceptsMouseClicks (false, false);
    return drawable;
}

void initIconButton (juce::DrawableButton& button, const char* svg)
{
    // All icon buttons share this styling, which lets updateAnimationMode call it again just to
    // swap the animation icon.
    GuiUtils::initDrawableButton (button, svg, juce::Colours::white, juce::Colours::white, juce::Colours::white,
                                  CustomColours::TEXT_GENERIC);
}

/** The size of a drawable's content, truncated to whole units. */
juce::Rectangle<int> sizeOf (const juce::Drawable* drawable)
{
    // A null drawable gives an empty rectangle, so its button is laid out as a 0 x 0 box.
    if (drawable == nullptr)
        return {};
    const auto bounds = drawable->getDrawableBounds();
    // Casting truncates each dimension: content of 24.7 x 18.2 becomes 24 x 18.
    return { (int) bounds.getWidth(), (int) bounds.getHeight() };
}
} // namespace

TessaroComponent::TessaroComponent (juce::AudioProcessorValueTreeState& state,
                                    QELComponentInitializer* widgetInitializer, QEL::PluginSettings& pluginSettings,
                                    OrvaneTessaroAudioProcessor& productProcessor)
    : parameters (state), initializer (widgetInitializer), settings (pluginSettings), processor (productProcessor),
      compressPanel (state, widgetInitializer, productProcessor),
      enhancePanel (state, widgetInitializer, productProcessor), eqPanel (state, widgetInitializer, productProcessor),
      multiplyPanel (state, widgetInitializer, productProcessor),
      spacePanel (state, widgetInitializer, productProcessor), gainPanel (state, widgetInitializer, productProcessor),
      panelFont (QEL::EmbeddedResources::montserratRegular()), presetBar (productProcessor.presetManagerModel.get())
{
    GuiUtils::initKnobStyle (mixLookAndFeel, juce::Colour (0xb2e5eeff), CustomColours::CONTROL_OUTLINE);
    mixLookAndFeel.setShouldRenderGlow (false, false, juce::Colours::white);
    mixLookAndFeel.arcThicknessRatio = 0.3f;
    mixLookAndFeel.trackThicknessRatio = 1.0f;

    bypassLookAndFeel.setShouldRenderGlow (true, true, juce::Colour (0xffff0000));
    bypassLookAndFeel.textButtonFontHeight = 17.08f;

    // The children are built and styled before the attachments below connect Bypass and Mix to
    // their parameters.
    initComponents();

    bypassAttachment = std::make_unique<QEL::ButtonAttachment> (parameters, Params::paramBypass, bypassButton);
    mixAttachment = std::make_unique<juce::QELSlider::SliderAttachment> (parameters, Params::paramMix, mixSlider);
    setWantsKeyboardFocus (true);

    // A stored mode this version does not know is taken as the default, so the Animation
    // button always shows one of its icons.
    const int stored = settings.getGuiTree().getProperty (animationsKey(), (int) On);
    animationMode = stored >= Off && stored <= AlwaysOn ? stored : On;
    // updateAnimationMode also writes the mode back to the settings, so an unknown stored value is
    // replaced there by On.
    updateAnimationMode (animationMode);
}

TessaroComponent::~TessaroComponent()
{
    // Clears the controls' pointers to the member look-and-feels during teardown.
    mixSlider.setLookAndFeel (nullptr);
    bypassButton.setLookAndFeel (nullptr);
}

std::array<tessaro::gui::ModulePanel*, 6> TessaroComponent::modulePanels() noexcept
{
    // The array holds non-owning pointers to member panels and is rebuilt on each call; every loop
    // over the panels uses this order.
    return { &compressPanel, &enhancePanel, &eqPanel, &multiplyPanel, &spacePanel, &gainPanel };
}

void TessaroComponent::initComponents()
{
    backgroundImage.setPicture (
        tessaro::gui::ScaledFrames::embedded (BinaryData::background_png, BinaryData::background_pngSize));
    addAndMakeVisible (backgroundImage);

    brandLogo = logo (BinaryData::orvane_logo_svg, BinaryData::orvane_logo_svgSize);
    productLogo = logo (BinaryData::tessaro_logo_svg, BinaryData::tessaro_logo_svgSize);
    // Either logo may be null, and only the logos that exist become children.
    for (auto* drawable : { brandLogo.get(), productLogo.get() })
        if (drawable != nullptr)
            addAndMakeVisible (*drawable);

    GuiUtils::initButton (bypassButton, this, "Bypass", bypassLookAndFeel);
    bypassButton.setColour (juce::TextButton::textColourOnId, juce::Colour (0xffff8080));

    initIconButton (resizeButton, BinaryData::expand_icon_svg);
    // Routes this button's mouse events here too, so a click on it reaches mouseDown and closes an
    // open preset list.
    resizeButton.addMouseListener (this, false);
    resizeButton.setDescription ("Resizes the plugin's GUI window.");
    resizeButton.onClick = [this]
    {
        // resizeRequest is empty until the editor assigns it, so a click before then does nothing.
        if (resizeRequest)
            resizeRequest();
    };
    addAndMakeVisible (resizeButton);

    initIconButton (animationButton, BinaryData::anim_on_icon_svg);
    animationButton.addMouseListener (this, false);
    animationButton.setDescription ("Toggles the animation on/off.");
    animationButton.onClick = [this] { showAnimationMenu(); };
    addAndMakeVisible (animationButton);

    GuiUtils::initSlider (initializer, mixSlider, &mixLookAndFeel, this, "%", juce::Slider::RotaryVerticalDrag,
                          { 0, -22 });

    for (auto* panel : modulePanels())
    {
        // With true, events from the panel's descendants arrive here as well; mouseEnter then
        // matches only the panel itself or one of its direct children.
        panel->addMouseListener (this, true);
        addAndMakeVisible (*panel);
    }

    // A 1 x 1 fully cleared ARGB image, so the overlay starts with nothing to show.
    juce::Image clear (juce::Image::ARGB, 1, 1, true);
    overlay.blur.update (clear);
    overlay.repaint();
    addAndMakeVisible (overlay);

    initPresetBar();

    GuiUtils::initLabel (mixCaption, this, "Dry/Wet", panelFont, 17.08f);
    // An alpha of 0x80 draws the caption at about half opacity.
    mixCaption.setColour (juce::Label::textColourId, CustomColours::TEXT_GENERIC.withAlpha ((juce::uint8) 0x80));
}

void TessaroComponent::initPresetBar()
{
    const auto setImages = [] (juce::DrawableButton& button, const char* svg, int size)
    {
        const auto normal = QEL::EmbeddedResources::drawable (svg, size);
        const auto over = QEL::EmbeddedResources::drawable (svg, size);
        const auto down = QEL::EmbeddedResources::drawable (svg, size);
        // JUCE's DrawableButton keeps its own copies of these images, so the three temporary
        // drawables can be freed when the lambda returns.
        button.setImages (normal.get(), over.get(), down.get());
    };
    setImages (presetBar.previousButton, BinaryData::preset_previous_svg, BinaryData::preset_previous_svgSize);
    setImages (presetBar.nextButton, BinaryData::preset_next_svg, BinaryData::preset_next_svgSize);
    setImages (presetBar.saveButton, BinaryData::save_icon_svg, BinaryData::save_icon_svgSize);

    presetBarFont = juce::Font().withHeight (19.52f);
    presetBar.presetNameFont = presetBarFont;
    presetBar.presetNameLabel.setFont (presetBarFont);
    presetBar.resized();
    addAndMakeVisible (presetBar);
    // Every show or hide of the list from inside the bar goes through presetListVisibilityChanged,
    // which updates the blur.
    presetBar.onPresetListVisibilityChanged = [this] (bool shown) { presetListVisibilityChanged (shown); };

    const juce::Colour light (0xffdbdcde), mid (0xff94959f), dark (0xff6a6d78);
    presetBar.presetNameLabel.setColour (juce::Label::textColourId, light);
    presetBar.frameColours = { dark, mid, light };

    auto& list = presetBar.presetList;
    list.outlineColour = dark;
    auto& rows = *list.listBoxModel;
    rows.selectedTextColour = light;
    rows.rowTextColour = mid;
    // Fully transparent, so a selected row is marked only by its text colour.
    rows.selectedRowColour = juce::Colour (0x00ffffff);
    rows.recolour (*rows.filledStar, rows.filledStarColour, light);
    rows.recolour (*rows.emptyStar, rows.emptyStarColour, light);
    auto& scrollBar = list.listBox.getVerticalScrollBar();
    scrollBar.setColour (juce::ScrollBar::thumbColourId, light);
    scrollBar.setColour (juce::ScrollBar::trackColourId, mid);
}

juce::Component* TessaroComponent::presetList() noexcept
{
    return &presetBar.presetList;
}

//==============================================================================
void TessaroComponent::updateAnimationMode (int mode)
{
    // Out-of-range values such as -1 or 3 leave the mode, settings and icon unchanged.
    if (mode < Off || mode > AlwaysOn)
        return;

    animationMode = mode;
    // Persisted, so the constructor restores it the next time the face is built.
    settings.setGuiProperty (animationsKey(), mode);
    for (auto* panel : modulePanels())
    {
        auto& strip = *panel->animationStrip;
        // AlwaysOn plays every strip. Off and On stop and rewind every strip to frame 0; in On,
        // mouseEnter later starts the hovered panel's strip.
        if (mode == AlwaysOn)
            strip.setPlaying (true);
        else
        {
            strip.setPlaying (false);
            strip.setCurrentFrame (0);
        }
    }

    // The array is indexed by the mode value, so the enum's values 0..2 must match this order; the
    // guard above keeps the index in range.
    const char* icons[] = { BinaryData::anim_off_icon_svg, BinaryData::anim_on_icon_svg,
                            BinaryData::anim_always_on_icon_svg };
    initIconButton (animationButton, icons[mode]);
    // The new icon may have a different size, so the button is placed again.
    placeAnimationButton();
}

void TessaroComponent::placeAnimationButton()
{
    const auto icon = sizeOf (animationButton.getNormalImage());
    // The On icon sits two design units lower than the other two (23 against 21).
    const float y = animationMode == On ? 23.0f : 21.0f;
    // The rectangle is scaled through GuiUtils::enclosing with `scale`, like each design rectangle
    // in resized.
    animationButton.setBounds (
        GuiUtils::enclosing ({ 352.0f, y, (float) icon.getWidth(), (float) icon.getHeight() }, scale));
}

void TessaroComponent::showAnimationMenu()
{
    // The menu is rebuilt on each opening, so the tick follows the current mode.
    animationMenu.clear();
    const std::pair<const char*, int> items[] = { { "Off", Off }, { "On", On }, { "Always On", AlwaysOn } };
    for (const auto& [text, mode] : items)
        animationMenu.addItem (text, true, animationMode == mode, [this, m = mode] { updateAnimationMode (m); });
    // The menu returns at once; the chosen item's callback runs later on the message thread and
    // calls updateAnimationMode.
    animationMenu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&animationButton));
}

//==============================================================================
void TessaroComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void TessaroComponent::paintOverChildren (juce::Graphics& g)
{
    // Each separator sits 5 or 6 units left of a panel's left edge, and the seventh sits 6 units
    // right of the gain panel. For example, the compress panel at x = 15 at scale 1 puts the first
    // line at 9.
    const float xs[] = { (float) compressPanel.getX() - 6.0f, (float) enhancePanel.getX() - 6.0f,
                         (float) eqPanel.getX() - 5.0f,       (float) multiplyPanel.getX() - 6.0f,
                         (float) spacePanel.getX() - 6.0f,    (float) gainPanel.getX() - 5.0f,
                         (float) gainPanel.getRight() + 6.0f };
    // The open preset list lies over the panels: the separators pass under it.
    if (auto* list = presetList(); list != nullptr && list->isVisible())
        g.excludeClipRegion (getLocalArea (list->getParentComponent(), list->getBounds()));
    for (float x : xs)
        GuiUtils::drawVerticalGradientLine (g, x);
}

void TessaroComponent::resized()
{
    // Converts a rectangle in design units (scale 1) into scaled bounds for the child.
    const auto place = [this] (juce::Component& c, float x, float y, float w, float h) {
        c.setBounds (GuiUtils::enclosing ({ x, y, w, h }, scale));
    };

    const auto background = backgroundImage.getPictureSize();
    place (backgroundImage, 0, 0, (float) background.getWidth(), (float) background.getHeight());
    // The overlay covers the whole component so its blur can lie behind the list wherever the list
    // appears.
    overlay.setBounds (getLocalBounds());

    int logoY = 15;
    for (auto* drawable : { brandLogo.get(), productLogo.get() })
    {
        if (drawable != nullptr)
        {
            const auto size = sizeOf (drawable);
            // Each logo is centred horizontally at its own content size, using the unscaled y
            // values below.
            drawable->setBounds ((getWidth() - size.getWidth()) / 2, logoY, size.getWidth(), size.getHeight());
        }
        // Set after every pass, so only the first entry (the brand logo) uses y = 15 and the
        // product logo uses 39, even when the brand logo is null.
        logoY = 39;
    }

    const auto resizeIcon = sizeOf (resizeButton.getNormalImage());
    place (resizeButton, 325, 20, (float) resizeIcon.getWidth(), (float) resizeIcon.getHeight());
    placeAnimationButton();
    // Placed only once the editor has assigned its size selector.
    if (sizeSelector != nullptr)
        place (*sizeSelector, 330, 18, 200, 24);

    place (mixSlider, 1110, 0, 40, 40);
    const auto mix = mixSlider.getBounds();
    place (mixCaption, (float) mix.getX() - 20.0f, (float) mix.getBottom() - 10.0f, (float) mix.getWidth() + 40.0f, 25);
    place (bypassButton, 1180, 0, 110.5f, 61.25f);
    place (presetBar, 10, 10, 302, 35);

    // The six panels are each 202 x 706 from y = 74, spaced about 211 to 212 units apart.
    place (compressPanel, 15, 74, 202, 706);
    place (enhancePanel, 227, 74, 202, 706);
    place (eqPanel, 438, 74, 202, 706);
    place (multiplyPanel, 650, 74, 202, 706);
    place (spacePanel, 862, 74, 202, 706);
    place (gainPanel, 1073, 74, 202, 706);
}

//==============================================================================
void TessaroComponent::mouseEnter (const juce::MouseEvent& e)
{
    // The caption is hidden while the pointer is over the knob; mouseExit shows it again.
    if (e.eventComponent == &mixSlider)
    {
        mixCaption.setVisible (false);
        return;
    }
    // Only mode On reacts to hover; the null check also guards the getParentComponent call below.
    if (animationMode != On || e.eventComponent == nullptr)
        return;

    tessaro::gui::ModulePanel* hovered = nullptr;
    // When no panel matches, the strips are left as they are, so the last hovered panel's strip
    // keeps playing after the pointer leaves it.
    for (auto* panel : modulePanels())
        if (e.eventComponent == panel || e.eventComponent->getParentComponent() == panel)
            hovered = panel;
    if (hovered == nullptr)
        return;

    for (auto* panel : modulePanels())
    {
        auto& strip = *panel->animationStrip;
        if (panel == hovered)
            strip.setPlaying (true);
        else if (strip.isPlaying() || strip.getCurrentFrame() != 0) // a strip at rest needs no repaint
        {
            strip.setPlaying (false);
            strip.setCurrentFrame (0);
        }
    }
}

void TessaroComponent::mouseExit (const juce::MouseEvent& e)
{
    if (e.eventComponent == &mixSlider)
        mixCaption.setVisible (true);
}

void TessaroComponent::mouseDown (const juce::MouseEvent& e)
{
    auto* list = presetList();
    // Clicks on the bar itself are ignored here, as are clicks made while no list is open.
    if (e.eventComponent == &presetBar || list == nullptr || ! list->isVisible())
        return;
    list->setVisible (false);
    // Called directly because the list was hidden here rather than through the bar, so the blur
    // still has to be updated.
    presetListVisibilityChanged (false);
    presetBar.repaint();
}

void TessaroComponent::presetListVisibilityChanged (bool shown)
{
    // A full snapshot at scale 1, children included, is fed to the blur on every change, whether
    // the list is opening or closing.
    overlay.blur.update (createComponentSnapshot (getLocalBounds(), true, 1.0f));
    overlay.repaint();

    overlay.visibleRegion.clear();
    if (auto* list = presetList(); shown && list != nullptr)
    {
        // The list's bounds are converted from its parent's coordinates and shrunk by 2 on each
        // side, so a 300 x 200 list gives 296 x 196. An empty area is not added.
        const auto area = getLocalArea (list->getParentComponent(), list->getBounds()).reduced (2);
        if (! area.isEmpty())
            overlay.visibleRegion.add (area);
    }
    overlay.repaint();
}
