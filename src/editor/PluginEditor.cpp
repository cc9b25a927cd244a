/*
 * Builds the product editor on the shared editor base. The constructor copies the size table into
 * the base's size map and the size combo, hides the container's bars, sets a 1300 x 800 view, and
 * routes the face's resize request to the size popup. It then restores the saved size and fills
 * the help menu. Scaling goes through one transform on the container, so resized gives the face
 * only its design size. Each tick, updateUI feeds the compressor meter and the two enhance lamps,
 * and calls noteTickChange only when one of them changed.
 */
#include "editor/PluginEditor.h"

#include "core/PlatformPaths.h"
#include "core/PluginProcessor.h"
#include "editor/BuildId.h"
#include "looks/CustomColours.h"

namespace CustomColours
{
// Definitions of the colours declared in CustomColours; each theme pairs a fill colour with a glow
// colour.
const juce::Colour PRESET_UNSELECTED { 0x80e5eeff };
const juce::Colour TEXT_GENERIC { 0xffe5eeff };
const juce::Colour CONTROL_FILL_BYPASS { 0x80e5eeff };
const juce::Colour CONTROL_OUTLINE { 0x4ce5eeff };
const juce::Colour THEME_COMP_FILL { 0xff80d4ff };
const juce::Colour THEME_COMP_GLOW { 0xff00aaff };
const juce::Colour THEME_ENHANCE_FILL { 0xff80aaff };
const juce::Colour THEME_ENHANCE_GLOW { 0xff0055ff };
const juce::Colour THEME_EQ_FILL { 0xff8080ff };
const juce::Colour THEME_EQ_GLOW { 0xff0000ff };
const juce::Colour THEME_MULTIPLY_FILL { 0xffaa80ff };
const juce::Colour THEME_MULTIPLY_GLOW { 0xff5500ff };
const juce::Colour THEME_SPACE_FILL { 0xffd480ff };
const juce::Colour THEME_SPACE_GLOW { 0xffaa00ff };
const juce::Colour THEME_GAIN_FILL { 0xffff80ff };
const juce::Colour THEME_GAIN_GLOW { 0xffff00ff };
} // namespace CustomColours

namespace
{
const juce::String company { "Orvane" };
const juce::String productName { "Orvane Tessaro" };
const juce::String version { "1.0.0" };

// The "Medium" entry (0.8f), used when the settings hold no saved size.
constexpr int defaultSizeId = 3;

// Each id is both a combo item id (JUCE treats 0 as no selection, so the ids start at 1) and the
// key into sizes. For example, Mini gives setPluginScale a width of (int)(1300 * 0.6f) = 780.
const QELAudioProcessorEditorBase::SizeElement sizeTable[] = {
    { 1, "Mini", 0.6f }, { 2, "Small", 0.7f }, { 3, "Medium", 0.8f }, { 4, "Large", 0.9f }, { 5, "Very Large", 1.0f },
};
} // namespace

// The base constructor has already run, so initializer and pluginSettings exist by the time
// mainPanel is built from them.
OrvaneTessaroAudioProcessorEditor::OrvaneTessaroAudioProcessorEditor (OrvaneTessaroAudioProcessor& processorToEdit)
    : QELAudioProcessorEditorBase (&processorToEdit, company, productName, version,
                                   QEL::makeBuildId (__DATE__, __TIME__)),
      processor (processorToEdit),
      mainPanel (processorToEdit.parameters, initializer.get(), pluginSettings, processorToEdit)
{
    // With this off, the base neither repaints the whole editor nor marks a change on every tick;
    // only the changes noted in updateUI keep the timer fast.
    repaintEveryTick = false;
    // In this mode setPluginScale scales the container by a transform and holds layoutScale at 1.
    useTransformScaling = true;

    for (const auto& size : sizeTable)
    {
        sizes[size.id] = size;
        sizeCombo.addItem (size.name, size.id);
    }

    contextMenusEnabled = false;
    mainContainer.viewWidth = 1300;
    mainContainer.viewHeight = 800;
    mainContainer.topBar.setVisible (false);
    mainContainer.bottomBar.setVisible (false);

    defaultLookAndFeel = std::make_unique<DefaultLookAndFeel>();

    mainPanel.resizeRequest = [this] { toggleSizeMenu(); };
    mainPanel.sizeSelector = &sizeCombo;
    // Undoes the base's popup look-and-feel, so the combo falls back to the default set further
    // down.
    sizeCombo.setLookAndFeel (nullptr);
    mainPanel.addChildComponent (sizeCombo);
    mainPanel.resized();
    // Listens to the panel and all its children, so the base's mouseDown and mouseUp see
    // double-clicks and ctrl-clicks inside the face. The destructor removes this listener.
    mainPanel.addMouseListener (this, true);
    mainContainer.viewContainer.addAndMakeVisible (mainPanel);

    // The button is shown only if the PDF exists when the editor is built.
    const auto manual = QEL::PlatformPaths::applicationFolder (aboutBox.companyName, processor.getName())
                            .getChildFile (processor.getName() + " Manual.pdf");
    aboutBox.manualPath = manual.getFullPathName();
    aboutBox.manualButton.setVisible (manual.existsAsFile());

    // Applies the saved id, or 3 if none is saved, both to the combo and to the editor's size
    // before the constructor returns.
    const int size = pluginSettings.getGuiTree().getProperty (juce::Identifier (pluginSettings.sizeKey), defaultSizeId);
    sizeCombo.setSelectedId (size, juce::sendNotification);
    setGuiSize (size);

    fillHelpMenu();

    juce::LookAndFeel::setDefaultLookAndFeel (defaultLookAndFeel.get());
    tooltipWindow.setMillisecondsBeforeTipAppears (2000);
}

OrvaneTessaroAudioProcessorEditor::~OrvaneTessaroAudioProcessorEditor()
{
    // saveSettings runs inside try so that no exception can leave the destructor.
    try
    {
        pluginSettings.saveSettings();
    }
    catch (...)
    {
    }
    mainPanel.removeMouseListener (this);
    // helpMenu, mainPanel and defaultLookAndFeel go in that order as members; deleting the
    // look-and-feel that is the default leaves JUCE's own default in force.
}

// A second request closes the open popup, together with any other active menu.
void OrvaneTessaroAudioProcessorEditor::toggleSizeMenu()
{
    if (! sizeCombo.isPopupActive())
    {
        sizeCombo.showPopup();
        return;
    }
    sizeCombo.hidePopup();
    juce::PopupMenu::dismissAllActiveMenus();
    sizeCombo.repaint();
}

// Clears the menu first, so refilling it never duplicates items. The last item is a disabled grey
// line, for example "VST3 64-bit v1.0.0" for wrapper type 2.
void OrvaneTessaroAudioProcessorEditor::fillHelpMenu()
{
    helpMenu.clear();
    helpMenu.addItem ("Open manual", [this] { aboutBox.openManual(); });
    helpMenu.addSeparator();
    juce::PopupMenu::Item about (wrapperTypeName ((int) processor.wrapperType) + " 64-bit v" + version);
    about.setEnabled (false).setColour (juce::Colour (0xff808080));
    helpMenu.addItem (std::move (about));
}

void OrvaneTessaroAudioProcessorEditor::setupQELSlider (juce::QELSlider& slider, juce::Component* parent,
                                                        juce::LookAndFeel* lookAndFeel, juce::Slider::SliderStyle style)
{
    QELAudioProcessorEditorBase::setupQELSlider (slider, parent, lookAndFeel, style);

    auto& entry = slider.getTextEntry();
    entry.setSize (70, 30);
    entry.setFont (juce::Font (16.0f));
    entry.setJustification (juce::Justification::centred);

    // Double-click resets the value instead of opening the text entry.
    slider.doubleClickOpensTextEntry = false;
    slider.doubleClickResets = true;
    slider.popupHideDelayMs = -1;
}

void OrvaneTessaroAudioProcessorEditor::resized()
{
    QELAudioProcessorEditorBase::resized();
    // Under transform scaling ls is 1, so the face keeps 1300 x 800 and the container's transform
    // shrinks it; zero or a negative value falls back to 1.
    const float ls = layoutScale > 0.0f ? layoutScale : 1.0f;
    mainPanel.setBounds (0, 0, (int) std::ceil (1300.0f * ls), (int) std::ceil (800.0f * ls));
}

void OrvaneTessaroAudioProcessorEditor::updateUI()
{
    QELAudioProcessorEditorBase::updateUI();
    auto& chain = processor.tessaroProcessor;
    auto& deEss = mainPanel.enhancePanel.deEssLamp;
    auto& deNoise = mainPanel.enhancePanel.deNoiseLamp;
    // The lamp states are taken before the update, so noteTickChange fires only when a lamp flips
    // or the meter reports movement.
    const bool lampsBefore[] = { deEss.isActive(), deNoise.isActive() };
    const bool meterMoving = mainPanel.compressPanel.meter.setLevel (chain.compressProcessor.getMeterGain());
    deEss.setActive (chain.enhanceProcessor.isDeEssing());
    deNoise.setActive (chain.enhanceProcessor.isDeNoising());
    if (meterMoving || lampsBefore[0] != deEss.isActive() || lampsBefore[1] != deNoise.isActive())
        noteTickChange();
}
