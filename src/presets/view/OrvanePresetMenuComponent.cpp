/*
 * Drives a preset bar from a PresetManagerModel. The label shows the current preset's name. The
 * popup menu and the presets array are rebuilt together from the default preset and the Factory
 * and User folders, and previous, next and menu picks all load entries of that array. Saving and
 * renaming go through PresetActions, and every menu, question and chooser here goes through
 * dialogs. The model reports loads through onPresetChange, and a 33 ms timer keeps the label font
 * in step with the model's changed flag.
 */
#include "presets/view/OrvanePresetMenuComponent.h"

#include "presets/view/PresetActions.h"
#include "presets/model/PresetFiles.h"

namespace juce
{
OrvanePresetMenuComponent::OrvanePresetMenuComponent (PresetManagerModel* presetModel)
    : saveMenu (std::make_unique<PopupMenu>()), model (presetModel), dialogs (QEL::PresetDialogs::modal (this))
{
    // The destructor removes this listener again, which relies on the model outliving the bar.
    model->addListener (this);

    for (auto* button : { &browseButton, &saveButton, &previousButton, &nextButton })
    {
        *button = std::make_unique<QELImageButton>();
        (*button)->addListener (this);
        (*button)->setEnabled (true);
    }

    // A single click does not edit, a double-click does, and losing focus discards the typed text;
    // a committed edit arrives in editorHidden as a rename.
    presetLabel.setEditable (false, true, true);
    presetLabel.addListener (this);
    // Presses on the label are forwarded to this bar's mouseDown, which tells them apart by
    // eventComponent. Presses on the label's children, such as its editor, carry another
    // eventComponent and open no menu.
    presetLabel.addMouseListener (this, true);
    presetLabel.setJustificationType (Justification::left);
    presetLabel.setColour (Label::backgroundColourId, Colours::transparentBlack);
    presetLabel.setColour (Label::outlineColourId, Colours::transparentBlack);
    addAndMakeVisible (presetLabel);

    // The three menus must exist before recreatePresetMenu, because it clears them first.
    presetPopupMenu = std::make_unique<PopupMenu>();
    factoryMenu = std::make_unique<PopupMenu>();
    userMenu = std::make_unique<PopupMenu>();
    recreatePresetMenu();

    // The label and its font start from the model's current state, before any onPresetChange
    // arrives.
    showCurrentName();
    setLabelFont (fontForCurrentState());
    startTimer (33);
}

OrvanePresetMenuComponent::~OrvanePresetMenuComponent()
{
    // Unregistering here keeps the model from calling a destroyed listener.
    model->removeListener (this);
    stopTimer();
    presetLabel.removeMouseListener (this);
}

void OrvanePresetMenuComponent::showCurrentName()
{
    presetLabel.setText (currentFile().getFileNameWithoutExtension(), dontSendNotification);
}

const Font& OrvanePresetMenuComponent::fontForCurrentState() const
{
    // A factory preset keeps presetFont even when changed, matching the save menu, which offers no
    // overwrite for it.
    return model->changed && ! model->getIsFactoryPreset (currentFile()) ? changedPresetFont : presetFont;
}

void OrvanePresetMenuComponent::setLabelFont (const Font& font)
{
    // Comparing first keeps the 33 ms tick from re-setting an unchanged font.
    if (presetLabel.getFont() != font)
        presetLabel.setFont (font);
}

void OrvanePresetMenuComponent::timerCallback()
{
    setLabelFont (fontForCurrentState());
}

//==============================================================================
void OrvanePresetMenuComponent::recreatePresetMenu()
{
    // Entries and items are cleared together so that the indices of presets stay in step with the
    // item ids that showPresetMenu maps back.
    presets.clear();
    presetPopupMenu->clear();
    factoryMenu->clear();
    userMenu->clear();

    const auto defaultPreset = model->getDefaultPreset();

    // When the file exists, the default preset becomes the first entry, ahead of every factory and
    // user preset, so previous and next treat it as the start of the list.
    if (defaultPreset.existsAsFile())
        addPresetToSubMenu (defaultPreset, *presetPopupMenu);

    const auto root = model->getRootPresetFolder();
    // Factory entries are added before user entries, and this is the order previousPreset and
    // nextPreset step through.
    addChildsToSubMenu (root.getChildFile ("Factory"), *factoryMenu);
    addChildsToSubMenu (root.getChildFile ("User"), *userMenu);

    // JUCE's addSubMenu takes the submenu by value, so both trees are filled before they are
    // added.
    presetPopupMenu->addSubMenu ("Factory Presets", *factoryMenu, true);
    presetPopupMenu->addSubMenu ("User Presets", *userMenu, true);
}

void OrvanePresetMenuComponent::addChildsToSubMenu (File folder, PopupMenu& menu)
{
    // PresetMenuTree walks the folder with four callbacks: sortFiles orders each listing (it is
    // virtual, so a derived bar can change the order), subfolders recurse back here, files the
    // model does not accept as presets are left out, and each kept file goes through
    // addPresetToSubMenu.
    QEL::PresetMenuTree::addChildren (
        folder, menu, currentFile(), [this] (Array<File>& files) { sortFiles (files); },
        [this] (const File& child, PopupMenu& subMenu) { addChildsToSubMenu (child, subMenu); },
        [this] (const File& file) { return model->isQELPreset (file); },
        [this] (const File& file, PopupMenu& subMenu) { addPresetToSubMenu (file, subMenu); });
}

void OrvanePresetMenuComponent::addPresetToSubMenu (File file, PopupMenu& menu)
{
    QEL::PresetMenuTree::addEntry (file, menu, presets, currentFile());
}

int OrvanePresetMenuComponent::getPresetId (File file) const
{
    return QEL::PresetMenuTree::findId (presets, file);
}

void OrvanePresetMenuComponent::sortFiles (Array<File>& files)
{
    QEL::PresetFiles::sortFoldersFirst (files);
}

//==============================================================================
void OrvanePresetMenuComponent::showPresetMenu()
{
    // Rebuilding on every show picks up files added or removed on disk since the last menu.
    recreatePresetMenu();
    const auto result = dialogs.showMenu (*presetPopupMenu, &presetLabel, 175);

    // Item ids are entry indices plus one. A dismissed menu gives 0, so result - 1 falls outside
    // the range and nothing loads. For example, result 3 loads presets[2] with force set.
    if (isPositiveAndBelow (result - 1, presets.size()))
        model->loadPreset (File (presets[result - 1].path), true);
}

void OrvanePresetMenuComponent::previousPreset()
{
    // stepIndex gives -1 when there is no entry to step to, so at either end nothing loads and
    // there is no wrap-around.
    const auto index = QEL::PresetMenuTree::stepIndex (presets, currentFile(), false);

    if (index >= 0)
        model->loadPreset (File (presets[index].path), false);
}

void OrvanePresetMenuComponent::nextPreset()
{
    const auto index = QEL::PresetMenuTree::stepIndex (presets, currentFile(), true);

    if (index >= 0)
        model->loadPreset (File (presets[index].path), false);
}

void OrvanePresetMenuComponent::browseForPreset()
{
    // The chooser starts in the root preset folder and shows only files with the model's
    // extension; its result goes straight to an unforced loadPreset.
    model->loadPreset (dialogs.chooseFileToOpen ("Load preset", model->getRootPresetFolder(), "*." + model->extension),
                       false);
}

void OrvanePresetMenuComponent::mouseDown (const MouseEvent& e)
{
    // Presses on the bar itself also reach here; only presses on the label open the menu.
    if (e.eventComponent == &presetLabel)
        showPresetMenu();
}

void OrvanePresetMenuComponent::buttonClicked (Button* button)
{
    // The save button opens the save menu at itself (target null) with a minimum width of 195 px.
    if (button == browseButton.get())
        browseForPreset();
    else if (button == saveButton.get())
        showSavePresetMenu (nullptr, 195.0f);
    else if (button == previousButton.get())
        previousPreset();
    else if (button == nextButton.get())
        nextPreset();
}

void OrvanePresetMenuComponent::onPresetChange (File presetFile)
{
    // The label goes straight to presetFont; if the model still reports changes, the next tick
    // switches it back within 33 ms.
    presetLabel.setText (presetFile.getFileNameWithoutExtension(), dontSendNotification);
    setLabelFont (presetFont);
}

//==============================================================================
void OrvanePresetMenuComponent::editorHidden (Label*, TextEditor& editor)
{
    // After a refused or declined rename the label still holds the typed text, so the current
    // file's name is written back.
    if (! QEL::PresetActions::renameCurrent (*model, dialogs, editor.getText()))
        showCurrentName();
}

void OrvanePresetMenuComponent::showSavePresetMenu (Component* target, float minimumWidth)
{
    saveMenu->clear();

    // A factory preset offers only "Save as new preset...".
    if (! model->getIsFactoryPreset (currentFile()))
        saveMenu->addItem (overwriteItemId, "Overwrite current preset");

    saveMenu->addItem (saveAsItemId, "Save as new preset...");

    // A dismissed menu returns 0, which matches neither id, so nothing runs.
    const auto result =
        dialogs.showMenu (*saveMenu, target != nullptr ? target : saveButton.get(), (int) minimumWidth);

    if (result == overwriteItemId)
        overwriteCurrentPreset();
    else if (result == saveAsItemId)
        savePresetAs();
}

void OrvanePresetMenuComponent::overwriteCurrentPreset()
{
    // Nothing is written without a "Yes".
    if (! dialogs.confirm ("Overwrite preset", "Are you sure you want to overwrite current preset?"))
        return;

    // On success the changed look is dropped at once, instead of waiting for the tick.
    if (model->overwriteSelectedPresetWithProcessorState())
        setLabelFont (presetFont);
    else
        dialogs.warn (QEL::PresetFiles::saveFailedTitle, QEL::PresetFiles::saveFailedMessage);
}

QEL::PresetForm OrvanePresetMenuComponent::newPresetForm() const
{
    QEL::PresetForm form;
    form.title = "New preset";
    // Bank names are read only when the selector is shown. Without banks the form proposes "Bank
    // 1"; otherwise it proposes the first name, so banks "Drums" and "Keys" give "Drums".
    form.withBank = showBankSelector;
    form.banks = showBankSelector ? model->getBankNames() : StringArray();
    form.withTypeAndGenre = showTypeAndGenre;
    form.withName = true;
    form.nameLabel = "New preset name:";
    form.confirmText = "Save";
    form.initial = { form.banks.isEmpty() ? "Bank 1" : form.banks[0], "New Preset", "All", "All" };
    return form;
}

void OrvanePresetMenuComponent::savePresetAs()
{
    // Each answer goes to saveNewPreset, and the reason it returns goes back to the form; an empty
    // string means nothing was refused.
    dialogs.runForm (newPresetForm(), [this] (const QEL::PresetForm::Answer& answer) { return saveNewPreset (answer); });
}

String OrvanePresetMenuComponent::saveNewPreset (const QEL::PresetForm::Answer& answer)
{
    // saveNew asks this only when the file already exists.
    const auto askOverwrite = [this]
    { return dialogs.confirm ("Overwrite preset", "Are you sure you want to overwrite existing preset?"); };

    // answer is captured by reference, which holds because saveNew calls write before it returns.
    const auto write = [this, &answer] (const File& file)
    {
        const auto written = QEL::PresetFiles::writeState (model->processor, file,
                                                           [this, &answer] (XmlElement& state)
                                                           {
                                                               // Type and genre are stored only when the form asked
                                                               // for them, with the type under the attribute "tag".
                                                               if (showTypeAndGenre)
                                                               {
                                                                   state.setAttribute ("genre", answer.genre);
                                                                   state.setAttribute ("tag", answer.type);
                                                               }
                                                           });
        // After a failed write nothing is loaded and the menus stay as they were.
        if (! written)
        {
            dialogs.warn (QEL::PresetFiles::saveFailedTitle, QEL::PresetFiles::saveFailedMessage);
            return;
        }

        // Saving over the current preset still clears its changed mark.
        model->loadPreset (file, file.getFullPathName() == currentFile().getFullPathName());
        // Rebuilding after the load gives the new file its entry, and currentFile already names
        // that file while the tree is built.
        recreatePresetMenu();
    };

    // With the bank selector hidden the bank is empty, so PresetActions saves into the user folder
    // itself.
    return QEL::PresetActions::saveNew (*model, showBankSelector ? answer.bank : String(), answer.name, askOverwrite,
                                        write);
}
} // namespace juce
