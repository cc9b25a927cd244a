/*
 * Shared editor base. The constructor fills the about box and adds the shared views to the main
 * container, hidden: the about box, MIDI mappings, the MIDI-learn overlay, the calibration layer
 * and the hint bubble. It routes slider and button set-up through the initializer and starts the
 * UI timer. Each tick clears tickChangedSomething and runs updateUI, which subclasses extend and
 * which marks changes through noteTickChange; paceTicks then restarts the timer only when tickPace
 * picks a different interval. Sizing goes from setGuiSize to setPluginScale, which either
 * transforms the container or lays it out again, then sets the editor's bounds. Every use of
 * processorBase is checked for null.
 */
#include "editor/QELAudioProcessorEditorBase.h"

#include "core/QELAudioProcessorBase.h"

namespace
{
// The first interval is 33 ms; a learned MIDI result shows for 1500 ms, and a hint expires 500 ms
// after it appears, checked by the bubble's own 77 ms timer.
constexpr int tickIntervalMs = 33;
constexpr int resultShownMs = 1500;
constexpr int hintShownMs = 500;
constexpr int hintTimerMs = 77;
constexpr float hintMaxWidth = 512.0f;

const juce::Colour popupBackground { 0xdc2a2a2a };
const juce::Colour popupHighlight { 0xff464646 };
} // namespace

// The settings file is per product and per user, so every instance of the product shares it.
QELAudioProcessorEditorBase::QELAudioProcessorEditorBase (QELAudioProcessorBase* processor, const juce::String& company,
                                                          const juce::String& product, const juce::String& version,
                                                          const juce::String& buildId)
    : juce::AudioProcessorEditor (processor), processorBase (processor),
      pluginSettings (QEL::PluginSettings::fileFor (company, product)), dialogs (QEL::EditorDialogs::modal())
{
    aboutBox.companyName = company;
    aboutBox.productName = product;
    aboutBox.version = version;
    aboutBox.buildId = buildId;

    // Opaque is true because paint fills the whole editor with black.
    setOpaque (true);
    addAndMakeVisible (mainContainer);

    // The generic preset bar keeps its menus current and serves the options menu's import;
    // it is never added to the face.
    if (processorBase != nullptr)
    {
        // The preset menu and the import callback are created together, so the callback never runs
        // with a null presetMenu.
        presetMenu = std::make_unique<juce::PresetMenuComponent> (processorBase->presetManagerModel.get(), processorBase);
        onImportPresets = [this] (const juce::Array<juce::File>& files) { presetMenu->importPresets (files); };
    }

    // The shared views live hidden in the main container.
    aboutBox.wrapperName = wrapperTypeName (processor != nullptr ? (int) processor->wrapperType : 0);
    mainContainer.addChildComponent (aboutBox);
    midiMappingsView.setModel (processorBase != nullptr ? processorBase->midiMappingsModel.get() : nullptr);
    mainContainer.addChildComponent (midiMappingsView);
    // Cancelling the overlay only clears the processor's learn flag; the next updateUI sees the
    // flag down and hides nothing until the result branch runs.
    midiLearnOverlay.onCancel = [this]
    {
        if (processorBase != nullptr)
            processorBase->midiLearnActive = false;
    };
    mainContainer.addChildComponent (midiLearnOverlay);
    // This makes the calibration layer's Cancel button reach cancelInputCalibration.
    calibration.listener = this;
    mainContainer.addChildComponent (calibration);
    hintBubble.setColour (juce::BubbleComponent::backgroundColourId, juce::Colours::black);
    hintBubble.setColour (juce::BubbleComponent::outlineColourId, juce::Colours::white);
    mainContainer.addChildComponent (hintBubble);
    tempoBox.setTooltip ("Host BPM Sync");
    tempoBox.listener = this;

    initializer = std::make_unique<QELComponentInitializer>();
    // The lambdas call the virtual setup methods when invoked, after construction, so a subclass
    // override such as the product editor's slider set-up takes effect.
    initializer->sliderSetup = [this] (juce::QELSlider& slider, juce::Component* parent, juce::LookAndFeel* lnf,
                                       juce::Slider::SliderStyle style)
    { setupQELSlider (slider, parent, lnf, style); };
    initializer->buttonSetup = [this] (juce::QELSimpleImageButton& button, juce::Component* parent, juce::Image& normal,
                                       juce::Image& over, juce::Image& down)
    { setupImageButton (button, parent, normal, over, down); };

    popupLookAndFeel.setColour (juce::PopupMenu::backgroundColourId, popupBackground);
    popupLookAndFeel.setColour (juce::PopupMenu::highlightedBackgroundColourId, popupHighlight);

    optionsMenu = std::make_unique<juce::PopupMenu>();
    optionsMenu->setLookAndFeel (&popupLookAndFeel);
    recreateOptionsMenu();

    sizeCombo.setLookAndFeel (&popupLookAndFeel);
    // Every combo change goes through setGuiSize, which rescales the editor and records the id.
    sizeCombo.onChange = [this] { setGuiSize (sizeCombo.getSelectedId()); };

    tooltipWindow.setOpaque (false);

    startTimer (tickIntervalMs);
}

// The timer stops first, so no tick can touch members during teardown.
QELAudioProcessorEditorBase::~QELAudioProcessorEditorBase()
{
    stopTimer();
    if (processorBase != nullptr)
        processorBase->editorVisible = false;
    juce::PopupMenu::dismissAllActiveMenus();

    // The popup look-and-feel goes before the menu and the combo that use it.
    optionsMenu->setLookAndFeel (nullptr);
    sizeCombo.setLookAndFeel (nullptr);
}

//==============================================================================
void QELAudioProcessorEditorBase::mouseDown (const juce::MouseEvent& e)
{
    // A double-click and a ctrl-click release both lead to resolveButtonDoubleClick.
    if (e.getNumberOfClicks() == 2)
        resolveButtonDoubleClick (e.eventComponent);
}

void QELAudioProcessorEditorBase::mouseUp (const juce::MouseEvent& e)
{
    if (e.mods.isCtrlDown())
        resolveButtonDoubleClick (e.eventComponent);
}

void QELAudioProcessorEditorBase::visibilityChanged()
{
    if (processorBase != nullptr)
        processorBase->editorVisible = isVisible();
}

void QELAudioProcessorEditorBase::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void QELAudioProcessorEditorBase::resized()
{
    // A zero or negative layoutScale falls back to 1. The popup font is 25 * ls, which is 25 under
    // transform scaling.
    const float ls = layoutScale > 0.0f ? layoutScale : 1.0f;
    const juce::Rectangle<int> area (0, 0, juce::roundToInt ((float) mainContainer.viewWidth * ls),
                                     juce::roundToInt ((float) mainContainer.getDesignHeight() * ls));
    mainContainer.setBounds (area);
    midiMappingsView.setBounds (area);
    popupLookAndFeel.fontHeight = 25.0f * ls;
}

int QELAudioProcessorEditorBase::getControlParameterIndex (juce::Component& component)
{
    // Returns -1 when the component has no parameter interface or no parameter is attached.
    if (auto* parametrizable = dynamic_cast<juce::QELParametrizable*> (&component))
        if (auto* parameter = parametrizable->getParameter())
            return parameter->getParameterIndex();
    return -1;
}

//==============================================================================
void QELAudioProcessorEditorBase::setupQELSlider (juce::QELSlider& slider, juce::Component* parent,
                                                  juce::LookAndFeel* lookAndFeel, juce::Slider::SliderStyle style)
{
    slider.initialize (parent, lookAndFeel, style);
    // Alt-click resets a slider only when the plug-in runs in the AAX wrapper.
    slider.altClickResets = processor.wrapperType == juce::AudioProcessor::wrapperType_AAX;
    slider.contextMenuEnabled = contextMenusEnabled;
    slider.setOnParamMidiLearn (true, [this] (juce::QELMidiMapping mapping) { learnMidiMapping (mapping); });
}

void QELAudioProcessorEditorBase::setupImageButton (juce::QELSimpleImageButton& button, juce::Component* parent,
                                                    juce::Image& normal, juce::Image& over, juce::Image& down)
{
    const auto clear = juce::Colours::transparentBlack;
    button.setImages (true, true, true, normal, 1.0f, clear, over, 1.0f, clear, down, 1.0f, clear, 0.0f);
    // The button takes the normal image's size only when that image is valid; otherwise its size
    // stays unchanged.
    if (normal.isValid())
    {
        button.setSize (normal.getWidth(), normal.getHeight());
        button.naturalSize = { normal.getWidth(), normal.getHeight() };
    }
    button.repaint();

    button.setVisible (true);
    if (parent != nullptr)
        parent->addAndMakeVisible (button);

    button.contextMenuEnabled = contextMenusEnabled;
    button.setOnParamMidiLearn (true, [this] (juce::QELMidiMapping mapping) { learnMidiMapping (mapping); });
    button.helpManager = this;
}

//==============================================================================
void QELAudioProcessorEditorBase::showHint (juce::Component* target, juce::String text)
{
    // An empty text or a null target shows no hint.
    if (text.isEmpty() || target == nullptr)
        return;

    juce::AttributedString attributed;
    // The font height is 1.5% of the container width; a width of 1300 gives 19.5.
    attributed.append (text, juce::Font ((float) mainContainer.getWidth() * 0.015f), juce::Colours::white);

    auto area = target->getBounds();
    if (auto* slider = dynamic_cast<juce::QELSlider*> (target))
    {
        // For a slider, the hint area starts hitBoxTop lower, but never below the area's bottom,
        // and reaches hitBoxRight further right.
        area.setTop (juce::jmin (area.getY() + slider->hitBoxTop, area.getBottom()));
        area.setRight (area.getRight() + slider->hitBoxRight);
    }
    if (auto* parent = target->getParentComponent())
        area = mainContainer.getLocalArea (parent, area);

    hintBubble.textLayout.createLayoutWithBalancedLineLengths (attributed, hintMaxWidth);
    hintBubble.setPosition (area);
    hintBubble.setAlpha (1.0f);
    hintBubble.setVisible (true);
    // An injected clock takes precedence over the millisecond counter; the expiry is that time
    // plus 500 ms.
    const auto now = hintBubble.clock ? hintBubble.clock() : (juce::int64) juce::Time::getMillisecondCounter();
    hintBubble.expiryTime = now + hintShownMs;
    hintBubble.deleteAfterUse = false;
    hintBubble.mouseClickCounter = juce::Desktop::getInstance().getMouseButtonClickCounter() + 1048575;
    hintBubble.startTimer (hintTimerMs);
}

void QELAudioProcessorEditorBase::cancelInputCalibration()
{
    if (processorBase != nullptr)
        processorBase->cancelInputCalibration();
}

void QELAudioProcessorEditorBase::timerCallback()
{
    // Cleared before updateUI, so only changes made during this tick count toward the pace.
    tickChangedSomething = false;
    updateUI();
    paceTicks();
}

void QELAudioProcessorEditorBase::noteTickChange() noexcept
{
    tickChangedSomething = true;
}

void QELAudioProcessorEditorBase::paceTicks()
{
    const int interval = tickPace.next (tickChangedSomething);
    // startTimer resets the timer's phase, so it is called only when the interval actually
    // changes.
    if (getTimerInterval() != interval)
        startTimer (interval);
}

void QELAudioProcessorEditorBase::onTempoChange (float bpm)
{
    if (processorBase != nullptr)
        processorBase->setTempo ((double) bpm);
}

juce::String QELAudioProcessorEditorBase::noteTextFor (int noteNumber)
{
    // Numbers outside 0..127 give an empty string. For example, 60 gives "(C3)", with middle C
    // counted as octave 3.
    if (noteNumber < 0 || noteNumber > 127)
        return {};
    return "(" + juce::MidiMessage::getMidiNoteName (noteNumber, true, true, 3) + ")";
}

void QELAudioProcessorEditorBase::updateUI()
{
    if (processorBase != nullptr)
    {
        const bool learning = processorBase->midiLearnActive;
        // While learning, or while the overlay is shown, every tick counts as a change, so the
        // timer keeps its fast pace.
        if (learning || midiLearnOverlay.isVisible())
            noteTickChange();
        // When learning begins, the overlay covers the whole container and starts without a
        // result.
        if (learning && ! midiLearnOverlay.isVisible())
        {
            midiLearnOverlay.setBounds (mainContainer.getLocalBounds());
            midiLearnOverlay.toFront (false);
            midiLearnOverlay.setVisible (true);
            midiLearnOverlay.resultShown = false;
        }
        else if (! learning && midiLearnOverlay.isVisible() && ! midiLearnOverlay.isTimerRunning())
        {
            const auto& learned = processorBase->midiLearnMapping;
            const juce::StringArray signalNames { "CC", "PC", "Note" };
            // Signals 1, 2 and 3 give "CC", "PC" and "Note"; any other value gives an empty name.
            midiLearnOverlay.signalName = juce::isPositiveAndBelow (learned.signal - 1, signalNames.size())
                                              ? signalNames[learned.signal - 1]
                                              : juce::String();
            midiLearnOverlay.number = learned.number;
            midiLearnOverlay.noteText =
                learned.signal == juce::QELMidiMapping::noteSignal ? noteTextFor (learned.number) : juce::String();
            midiLearnOverlay.resultShown = true;
            midiLearnOverlay.repaint();
            midiLearnOverlay.startTimer (resultShownMs);
        }
    }

    // Repainting the whole editor also counts as a change, so the timer never slows while this
    // mode is on.
    if (repaintEveryTick)
    {
        noteTickChange();
        repaint();
    }
}

void QELAudioProcessorEditorBase::learnMidiMapping (const juce::QELMidiMapping& mapping)
{
    if (processorBase == nullptr)
        return;
    // Starts a learn for this mapping; the flag stays up until something else clears it.
    processorBase->midiLearnActive = true;
    processorBase->midiLearnMapping = mapping;
    processorBase->midiLearnReplaces = false;
}

//==============================================================================
void QELAudioProcessorEditorBase::setGuiSize (int id)
{
    // The chosen id goes into the "gui" tree but reaches disk only when saveSettings runs.
    const auto element = sizes[id];
    setPluginScale (element.scale, false);
    pluginSettings.getGuiTree().setProperty (juce::Identifier (pluginSettings.sizeKey), element.id, nullptr);
}

void QELAudioProcessorEditorBase::setPluginScale (float scale, bool force)
{
    // Transform mode always applies the new scale; layout mode skips an unchanged scale unless
    // force is set.
    if (useTransformScaling)
    {
        layoutScale = 1.0f;
        mainContainer.setTransform (juce::AffineTransform::scale (scale));
    }
    else
    {
        if (layoutScale == scale && ! force)
            return;
        layoutScale = scale;
        if (mainContainer.scale != scale)
        {
            mainContainer.scale = scale;
            mainContainer.internalSetPluginSize (scale);
        }
    }

    // Single precision, truncated: 1300 * 0.6f is a hair above 780 and gives 780.
    const int w = (int) ((float) mainContainer.viewWidth * scale);
    // The height is truncated the same way as the width, and the editor keeps its position.
    const int h = (int) ((float) mainContainer.getDesignHeight() * scale);
    setBounds (getX(), getY(), w, h);
}

//==============================================================================
juce::String QELAudioProcessorEditorBase::wrapperTypeName (int wrapperType)
{
    // The index picks a name, and any index outside the list gives "Unknown"; for example, 5 gives
    // "AAX".
    const juce::StringArray names { "Undefined",     "VST", "VST3",       "Audio Unit",
                                    "Audio Unit v3", "AAX", "Standalone", "Unity" };
    return juce::isPositiveAndBelow (wrapperType, names.size()) ? names[wrapperType] : juce::String ("Unknown");
}
