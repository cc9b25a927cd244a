/*
 * Builds the compressor panel on the shared module frame: input, compression and output knobs,
 * Slow and Auto toggles, and a horizontal meter, each control bound to its parameter by an
 * attachment. Listening to the Auto parameter lets the panel disable the output knob while Auto is
 * on, and the bypass hook turns the meter on or off. Layout is written in unscaled units that
 * PanelParts::place multiplies by scale. paintOverChildren then draws the meter's numeric scale
 * beneath it.
 */
#include "panels/CompressComponent.h"

#include "core/Params.h"
#include "looks/CustomColours.h"
#include "panels/GuiUtils.h"
#include "panels/PanelParts.h"

#include <BinaryData.h>

#include <sstream>

namespace tessaro::gui
{
CompressComponent::CompressComponent (juce::AudioProcessorValueTreeState& state,
                                      QELComponentInitializer* widgetInitializer,
                                      OrvaneTessaroAudioProcessor& productProcessor)
    : ModulePanel (state, widgetInitializer, productProcessor,
                   { "COMPRESS", CustomColours::THEME_COMP_FILL, CustomColours::THEME_COMP_GLOW,
                     Params::paramCompressPower, BinaryData::compress_off_png, BinaryData::compress_off_pngSize,
                     BinaryData::compress_animation_strip_png, BinaryData::compress_animation_strip_pngSize })
{
    listenTo (Params::paramCompressAuto);

    initKnobStyle (knobStyle);
    initKnobStyle (bipolarKnobStyle);
    // Input and output are dB knobs that swing both ways from centre, so they share the bipolar
    // style; compression keeps the plain one.
    bipolarKnobStyle.bipolar = true;
    initButtonStyle (buttonStyle, 14.64f);

    const auto initKnob = [this] (juce::QELSlider& knob, LookAndFeel& style, const char* suffix) {
        GuiUtils::initSlider (initializer, knob, &style, this, suffix, juce::Slider::RotaryVerticalDrag, { 0, -25 });
    };
    initKnob (inputKnob, bipolarKnobStyle, " dB");
    initKnob (compressionKnob, knobStyle, "%");
    initKnob (outputKnob, bipolarKnobStyle, " dB");
    for (auto [button, text] : { std::pair { &slowButton, "Slow" }, std::pair { &autoButton, "Auto" } })
    {
        GuiUtils::initButton (*button, this, text, buttonStyle);
        button->setColour (juce::TextButton::textColourOnId, CustomColours::THEME_COMP_FILL);
    }
    // The meter spans -18 to 0 in steps of 0.1 with a skew of 1, so it is linear; scaleTextBounds
    // uses the same -18..0 span.
    meter.range = juce::NormalisableRange<float> (-18.0f, 0.0f, 0.1f, 1.0f);
    addAndMakeVisible (meter);

    initCaption (inputCaption, "Input", &inputKnob);
    initCaption (compressionCaption, "Compression", &compressionKnob);
    initCaption (outputCaption, "Output", &outputKnob);

    inputAttachment =
        std::make_unique<juce::QELSlider::SliderAttachment> (parameters, Params::paramCompressInput, inputKnob);
    compressionAttachment = std::make_unique<juce::QELSlider::SliderAttachment> (
        parameters, Params::paramCompressCompression, compressionKnob);
    outputAttachment =
        std::make_unique<juce::QELSlider::SliderAttachment> (parameters, Params::paramCompressOutput, outputKnob);
    slowAttachment = std::make_unique<QEL::ButtonAttachment> (parameters, Params::paramCompressSlow, slowButton);
    autoAttachment = std::make_unique<QEL::ButtonAttachment> (parameters, Params::paramCompressAuto, autoButton);

    // The listener only reports changes, so the Auto state present at construction is applied here
    // by hand.
    ownParameterChanged (Params::paramCompressAuto,
                         parameters.getRawParameterValue (Params::paramCompressAuto)->load());
    finishFrame();
}

CompressComponent::~CompressComponent()
{
    // Listening stops here, before the members are destroyed, so no Auto change reaches a knob
    // that is being torn down.
    stopListening();
}

void CompressComponent::ownParameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID != Params::paramCompressAuto)
        return;
    // Values above 0.5 count as Auto on.
    outputKnob.setEnabled (newValue <= 0.5f); // Auto makes the output level up by itself
    outputKnob.repaint();
}

void CompressComponent::updateOwnBypassState (bool active)
{
    meter.enabled = active;
    meter.repaint();
}

void CompressComponent::resized()
{
    ModulePanel::resized();
    // The width in unscaled units, truncated: 450 pixels at scale 1.5 gives 300.
    const float w = (float) (int) ((float) getWidth() / scale);
    // Centres the 100-unit knobs: (300 - 100) / 2 = 100.
    const float knobX = (float) (((int) w - 100) / 2);
    const std::pair<juce::QELSlider*, juce::QELLabel*> knobs[] = { { &inputKnob, &inputCaption },
                                                                   { &compressionKnob, &compressionCaption },
                                                                   { &outputKnob, &outputCaption } };
    const float knobY[] = { 330.0f, 450.0f, 569.0f };
    for (int i = 0; i < 3; ++i)
    {
        PanelParts::place (*knobs[i].first, { knobX, knobY[i], 100.0f, 100.0f }, scale);
        knobs[i].second->setBounds (PanelParts::captionUnder (knobs[i].first->getBounds()));
    }
    // Top of a 46-high button centred on the knob's vertical extent: a knob at y 450 and 100 high
    // gives 450 + 27 = 477.
    const auto beside = [] (juce::Component& knob) { return (float) (knob.getY() + (knob.getHeight() - 46) / 2); };
    PanelParts::place (slowButton, { 130.0f, beside (compressionKnob), 75.2f, 46.8f }, scale);
    PanelParts::place (autoButton, { 130.0f, beside (outputKnob), 75.2f, 46.8f }, scale);
    PanelParts::place (meter, { 10.0f, 290.0f, w - 20.0f, 5.0f }, scale);
}

juce::String CompressComponent::scaleText (float value)
{
    std::ostringstream text;
    // Default stream formatting drops trailing zeros, so -18 prints as "-18" and -4.5 as "-4.5".
    text << value;
    return text.str();
}

juce::Rectangle<int> CompressComponent::scaleTextBounds (float value, float width)
{
    // Maps a scale value across the meter's width, inset 20 pixels each side: -18 sits at 0 and 0
    // at 1. With width 300, -9 gives centreX 0.5 * 260 + 20 = 150 and a 20-wide box from x 140 at
    // y 305.
    const float position = juce::jlimit (0.0f, 1.0f, (value + 18.0f) / 18.0f);
    const float centreX = position * (width - 40.0f) + 20.0f;
    return { (int) (centreX - 10.0f), 305, 20, 12 };
}

void CompressComponent::paintOverChildren (juce::Graphics& g)
{
    ModulePanel::paintOverChildren (g);
    g.setFont (juce::Font (panelFont).withHeight (12.0f));
    g.setColour (juce::Colour (0x80ffffff));
    for (float value : scaleValues)
    {
        const auto area = scaleTextBounds (value, (float) getWidth());
        if (g.clipRegionIntersects (area)) // a strip's repaint skips the scale
            g.drawText (scaleText (value), area, juce::Justification::centred, true);
    }
}
} // namespace tessaro::gui
