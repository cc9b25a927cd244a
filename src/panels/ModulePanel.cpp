/*
 * Builds the frame shared by every module panel and routes its parameter callbacks. The
 * constructor makes the off picture, film strip, power button and title; a subclass adds its own
 * parameters with listenTo, then calls finishFrame, which binds the power button, adds the
 * listeners and reads both flags. A callback on the message thread is applied at once; from any
 * other thread it is posted through `changes` as an index and value, and if changes were lost the
 * drain re-reads every listened parameter. updateBypassState pushes the combined active flag into
 * the title, pictures, registered look-and-feels, captions and the subclass hook.
 */
#include "panels/ModulePanel.h"

#include "core/Params.h"
#include "looks/CustomColours.h"
#include "widgets/EmbeddedResources.h"
#include "panels/GuiUtils.h"

#include <BinaryData.h>

namespace tessaro::gui
{
namespace
{
    // Half alpha, the same colour PanelParts::textColour gives when inactive.
    juce::Colour dimmedText()
    {
        return CustomColours::TEXT_GENERIC.withAlpha ((juce::uint8) 0x80);
    }
} // namespace

ModulePanel::ModulePanel (juce::AudioProcessorValueTreeState& state, QELComponentInitializer* widgetInitializer,
                          OrvaneTessaroAudioProcessor& productProcessor, const ModuleFrame& moduleFrame)
    : frame (moduleFrame), parameters (state), initializer (widgetInitializer), processor (productProcessor),
      panelFont (QEL::EmbeddedResources::montserratRegular())
{
    // These two become entries 0 and 1 of the listened list.
    listenTo (Params::paramBypass);
    listenTo (frame.powerParameter);

    // Added hidden; updateBypassState shows it only while inactive.
    offImage.setPicture (ScaledFrames::embedded (frame.offImage, frame.offImageSize));
    offImage.setImagePlacement (juce::RectanglePlacement::stretchToFit);
    addChildComponent (offImage);

    // The strip is read straight into frames at the drawn size; the face never holds it whole.
    animationStrip = std::make_unique<AnimatedStripComponent> (
        ScaledFrames::embedded (frame.animationStrip, frame.animationStripSize), 90,
        AnimatedStripComponent::Orientation::horizontal, 25);
    animationStrip->setDirection (0);
    animationStrip->setLooping (true);
    animationStrip->setCurrentFrame (0);
    addAndMakeVisible (*animationStrip);

    GuiUtils::initDrawableButton (powerButton, BinaryData::power_icon_svg, juce::Colours::white,
                                  CustomColours::CONTROL_OUTLINE, frame.fill, CustomColours::TEXT_GENERIC);
    powerButton.setClickingTogglesState (true);
    addAndMakeVisible (powerButton);

    GuiUtils::initLabel (titleLabel, this, frame.title, panelFont, 19.52f);
    titleLabel.setColour (juce::Label::textColourId, frame.fill);
}

ModulePanel::~ModulePanel()
{
    stopListening();
}

void ModulePanel::listenTo (const juce::String& parameterID)
{
    // The list must be complete before startListening, because callbacks on other threads search
    // it; in release builds a late or seventeenth entry is silently dropped.
    jassert (! listening && numListened < maxListened);
    if (listening || numListened >= maxListened)
        return;

    listenedParameters[(size_t) numListened++] = parameterID;
}

// Adding a listener publishes the list to the threads that call it (the parameter state adds and calls under one
// lock), so the list is never written while another thread may read it.
void ModulePanel::startListening()
{
    // Set before adding listeners, so any later listenTo call asserts.
    listening = true;
    for (int i = 0; i < numListened; ++i)
        parameters.addParameterListener (listenedParameters[(size_t) i], this);
}

// Once removed, a listener is called no more (the parameter state calls and removes under one lock); then the
// hand-off is stopped, waiting for a drain in progress.
void ModulePanel::stopListening()
{
    // Listeners are removed only if they were added, so a panel destroyed before finishFrame
    // removes nothing; the second call, from ~ModulePanel after a subclass destructor, also finds
    // listening false.
    if (listening)
        for (int i = 0; i < numListened; ++i)
            parameters.removeParameterListener (listenedParameters[(size_t) i], this);
    listening = false;
    changes.stop();
}

// Linear search of at most 16 entries; -1 for an ID not listened to.
int ModulePanel::indexOfListened (const juce::String& parameterID) const noexcept
{
    for (int i = 0; i < numListened; ++i)
        if (listenedParameters[(size_t) i] == parameterID)
            return i;
    return -1;
}

void ModulePanel::initKnobStyle (LookAndFeel& lnf)
{
    GuiUtils::initKnobStyle (lnf, frame.fill, frame.glow);
    // Every registered look gets the bypassed flag; knob looks also get the tooltip text colour.
    controlLooks.push_back (&lnf);
    knobLooks.push_back (&lnf);
}

void ModulePanel::initButtonStyle (LookAndFeel& lnf, float fontHeight)
{
    lnf.setShouldRenderGlow (true, true, frame.glow);
    lnf.textButtonFontHeight = fontHeight;
    controlLooks.push_back (&lnf);
}

void ModulePanel::initCaption (juce::QELLabel& caption, const juce::String& text, juce::Component* knob)
{
    GuiUtils::initLabel (caption, this, text, panelFont, 17.08f);
    // The knob may be null; such captions are never hidden on hover.
    captions.emplace_back (knob, &caption);
}

void ModulePanel::finishFrame()
{
    powerAttachment = std::make_unique<QEL::ButtonAttachment> (parameters, frame.powerParameter, powerButton);
    setWantsKeyboardFocus (true);
    startListening();

    // Read after listening starts: a change made before this read is caught by the read, one made
    // after it arrives as a callback. Bypass below 0.5 means the plug-in runs; Power above 0.5
    // means the module is on.
    pluginActive = parameters.getRawParameterValue (Params::paramBypass)->load() < 0.5f;
    moduleActive = parameters.getRawParameterValue (frame.powerParameter)->load() > 0.5f;
    updateBypassState();
}

//==============================================================================
void ModulePanel::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (messageThread.isCurrentThread())
    {
        applyParameterChange (parameterID, newValue);
        return;
    }
    // Only an index and a float are posted, so no String is copied off the message thread; unknown
    // IDs are dropped.
    if (const int index = indexOfListened (parameterID); index >= 0)
        changes.post ({ index, newValue });
}

// Changes were lost while the hand-off was full: the parameters' values now stand for them.
void ModulePanel::applyCurrentValues()
{
    // Parameters without a raw value are skipped.
    for (int i = 0; i < numListened; ++i)
        if (auto* value = parameters.getRawParameterValue (listenedParameters[(size_t) i]))
            applyParameterChange (listenedParameters[(size_t) i], value->load());
}

void ModulePanel::applyParameterChange (const juce::String& parameterID, float newValue)
{
    // The two flags restyle the whole panel; own parameters go to the subclass and return without
    // restyling.
    if (parameterID == Params::paramBypass)
        pluginActive = newValue < 0.5f;
    else if (parameterID == frame.powerParameter)
        moduleActive = newValue > 0.5f;
    else
    {
        if (indexOfListened (parameterID) >= 0)
            ownParameterChanged (parameterID, newValue);
        return;
    }
    updateBypassState();
}

void ModulePanel::ownParameterChanged (const juce::String&, float) {}

void ModulePanel::updateOwnBypassState (bool) {}

void ModulePanel::updateBypassState()
{
    const bool active = isActive();
    const auto text = active ? CustomColours::TEXT_GENERIC : dimmedText();

    titleLabel.setColour (juce::Label::textColourId, active ? frame.fill : dimmedText());
    offImage.setVisible (! active);
    animationStrip->setVisible (active);
    for (auto* lnf : controlLooks)
        lnf->bypassed = ! active;
    for (auto* lnf : knobLooks)
        lnf->setColour (juce::TooltipWindow::textColourId, text);
    for (auto& caption : captions)
        caption.second->setColour (juce::Label::textColourId, text);
    updateOwnBypassState (active);
    repaint();
}

//==============================================================================
void ModulePanel::paint (juce::Graphics& g)
{
    if (! isActive())
        return;
    // Fades from fully transparent glow at the top to glow at alpha 0x26 at the bottom.
    g.setGradientFill (juce::ColourGradient::vertical (frame.glow.withAlpha ((juce::uint8) 0), 0.0f,
                                                       frame.glow.withAlpha ((juce::uint8) 0x26), (float) getHeight()));
    g.fillAll();
}

void ModulePanel::paintOverChildren (juce::Graphics& g)
{
    GuiUtils::drawHorizontalGradientLine (g, (float) getWidth() - 20.0f, 268.0f);
}

void ModulePanel::resized()
{
    // Rectangles are given in design units and scaled by `scale` into whole-pixel bounds.
    const auto place = [this] (juce::Component& c, float x, float y, float w, float h) {
        c.setBounds (GuiUtils::enclosing ({ x, y, w, h }, scale));
    };
    place (offImage, 0, 0, 200, 270);
    place (*animationStrip, 0, 0, 200, 270);
    place (powerButton, 10, 10, 20, 20);
    // Design width is the pixel width divided by scale, so the title spans the panel.
    place (titleLabel, 0, 6, (float) getWidth() / scale, 25);
}

void ModulePanel::mouseEnter (const juce::MouseEvent& e)
{
    // A caption is matched by the event's component against the knob it was registered with; null
    // knobs never match.
    for (auto& caption : captions)
        if (caption.first != nullptr && caption.first == e.eventComponent)
            caption.second->setVisible (false);
}

void ModulePanel::mouseExit (const juce::MouseEvent& e)
{
    for (auto& caption : captions)
        if (caption.first != nullptr && caption.first == e.eventComponent)
            caption.second->setVisible (true);
}
} // namespace tessaro::gui
