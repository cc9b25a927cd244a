/*
 * Implements the preset bar. A selection panel shows the current preset in an editable label, with
 * previous and next buttons. A popup menu is rebuilt from the preset folders whenever it opens or
 * a preset is applied. Each rebuild refills `presets`, the flat list of menu entries.
 * performMenuResult maps an item id back to `presets[itemId - firstPresetItemId]`, and
 * previous/next step through the same list. Menu actions load through the model, or save, export,
 * import and reveal through the dialogs and PresetFiles. A timer polls the model's changed flag to
 * italicise the label.
 */
#include "presets/view/GenericPresetMenuComponent.h"

#include "presets/view/PresetActions.h"
#include "presets/model/PresetFiles.h"
#include "presets/model/PresetManagerRegexHelper.h"

namespace juce
{
PresetMenuComponent::PresetMenuComponent (PresetManagerModel* presetModel, PreseteableProcessor* owner)
    : model (presetModel), processor (owner), dialogs (QEL::PresetDialogs::modal (this))
{
    // Registered with the model first; the destructor removes the listener again.
    scale = 1.0f;
    model->addListener (this);

    // Three separate look-and-feels, all starting at font height 32. resized later recomputes only
    // the menu's font height.
    for (auto* lookAndFeel : { &menuLookAndFeel, &comboLookAndFeel, &dialogLookAndFeel })
    {
        *lookAndFeel = std::make_unique<QEL::PopupMenuLookAndFeel>();
        (*lookAndFeel)->fontHeight = 32.0f;
    }

    // The panel must exist before the label is set and before timerCallback runs below.
    addComponents();

    // All five menus must exist before recreatePresetMenu, which clears and fills each of them.
    for (auto* menu : { &mainMenu, &factoryMenu, &collaboratorsMenu, &communityMenu, &userMenu })
        *menu = std::make_unique<PopupMenu>();

    if (! keepDefaultLook)
        mainMenu->setLookAndFeel (menuLookAndFeel.get());

    // Built here so previous and next work before the menu was ever opened.
    recreatePresetMenu();

    const auto name = model->getCurrentPreset().getFileNameWithoutExtension();
    selectionPanel->label.setText (name, sendNotification);
    selectionPanel->label.setTooltip (name);
    // Applies the italic state at once instead of waiting for the first timer tick.
    timerCallback();
}

PresetMenuComponent::~PresetMenuComponent()
{
    model->removeListener (this);
    // The model is forgotten and the timer stopped before members go away, so neither can call
    // back into a half-destroyed bar.
    stopTimer();
    // Detached so the menu no longer refers to menuLookAndFeel when that is destroyed.
    mainMenu->setLookAndFeel (nullptr);
}

void PresetMenuComponent::addComponents()
{
    selectionPanel = std::make_unique<PresetSelectionComponent>();
    selectionPanel->onPrevious = [this] { previousPreset(); };
    selectionPanel->onNext = [this] { nextPreset(); };
    selectionPanel->onLabelMouseDown = [this] (const MouseEvent& e) { labelMouseDown (e); };
    // Text typed into the label is treated as a new name for the current preset file.
    selectionPanel->onTextChanged = [this] (const String& text) { QEL::PresetActions::renameCurrent (*model, dialogs, text); };
    addAndMakeVisible (*selectionPanel);
}

//==============================================================================
void PresetMenuComponent::parentHierarchyChanged()
{
    // The changed mark is polled only while the bar is part of a face: a bar never added (the
    // editor base's own, in a product with a bar of its own) wakes nothing.
    if (getParentComponent() == nullptr && ! isOnDesktop())
        stopTimer();
    else if (! isTimerRunning())
    {
        // Refreshes at once, then polls every 33 ms.
        timerCallback();
        startTimer (33);
    }
}

void PresetMenuComponent::timerCallback()
{
    auto& label = selectionPanel->label;
    // `changed` is atomic, so this read needs no lock even though the audio thread may write it.
    const auto font = label.getFont().withStyle (model->changed ? Font::italic : Font::plain);

    // setFont is called only when the style actually differs, so steady ticks cause no font
    // update.
    if (label.getFont() != font)
        label.setFont (font);
}

void PresetMenuComponent::onPresetChange (File presetFile)
{
    auto& label = selectionPanel->label;
    label.setText (presetFile.getFileNameWithoutExtension(), sendNotification);
    label.setTooltip (presetFile.getFileNameWithoutExtension());
    // The label is not editable by single click, is editable by double click, and losing focus
    // discards an unfinished edit.
    label.setEditable (false, true, true);
    // The model updates its current preset only after its listeners return. Ticks built here still
    // follow the previous preset; showPresetMenu rebuilds before showing.
    recreatePresetMenu();
}

void PresetMenuComponent::resized()
{
    const auto width = (float) getWidth();
    // The menu font scales with the bar. A 400 px bar gives a 20 px font.
    menuLookAndFeel->fontHeight = 0.05f * width;

    auto grid = PresetSelectionComponent::oneRowGrid();
    grid.templateColumns = { Grid::TrackInfo (Grid::Fr (4)) };
    grid.columnGap = grid.rowGap = Grid::Px (0.012f * width);
    grid.items = { GridItem (*selectionPanel) };

    // A 400 px bar gives 0.007 × 400 = 2.8, truncated to a 2 px inset. The jmax calls below keep
    // width and height from going negative.
    const auto inset = (int) (0.007f * width);
    auto area = getLocalBounds().reduced (inset);
    grid.performLayout (area.withSize (jmax (0, area.getWidth()), jmax (0, area.getHeight())));
}

void PresetMenuComponent::updateColourScheme (Colour highlight, Colour background)
{
    selectionPanel->lookAndFeel.setColour (TextButton::buttonColourId, background);
    selectionPanel->label.setColour (Label::backgroundColourId, background);
    menuLookAndFeel->setColour (PopupMenu::backgroundColourId, background.withAlpha ((uint8) 0xdc));
    menuLookAndFeel->setColour (PopupMenu::highlightedBackgroundColourId, highlight);
    comboLookAndFeel->setColour (ComboBox::backgroundColourId, highlight);
    comboLookAndFeel->setColour (ComboBox::buttonColourId, highlight);
    comboLookAndFeel->setColour (PopupMenu::backgroundColourId, background);
    comboLookAndFeel->setColour (PopupMenu::highlightedBackgroundColourId, highlight);
    dialogLookAndFeel->setColour (AlertWindow::backgroundColourId, background);
    dialogLookAndFeel->setColour (AlertWindow::outlineColourId, Colours::white);
    dialogLookAndFeel->setColour (AlertWindow::textColourId, Colours::white);
    dialogLookAndFeel->setColour (TextEditor::backgroundColourId, highlight);
    dialogLookAndFeel->setColour (TextEditor::outlineColourId, Colour (0xff969696));
    dialogLookAndFeel->setColour (TextButton::buttonColourId, background);
}

//==============================================================================
void PresetMenuComponent::recreatePresetMenu()
{
    // Ids restart from firstPresetItemId on every rebuild, so ids from an earlier build no longer
    // match.
    presets.clear();

    for (auto* menu : { &mainMenu, &factoryMenu, &collaboratorsMenu, &communityMenu, &userMenu })
        (*menu)->clear();

    // Handled in performMenuResult as a forced load of the default preset.
    mainMenu->addItem (resetId, "Reset All Parameters");
    mainMenu->addSeparator();

    if (fileItems)
    {
        mainMenu->addItem (importId, "Import presets...");
        mainMenu->addItem (exportId, "Export current preset...");
        mainMenu->addItem (openFolderId, "Open preset folder");
        mainMenu->addSeparator();
    }

    if (saveItems)
    {
        // Greyed out unless isOverwritable holds.
        mainMenu->addItem (overwriteId, "Overwrite current preset", isOverwritable());
        mainMenu->addItem (saveAsId, "Save as new preset...");
        mainMenu->addSeparator();
    }

    const auto defaultPreset = model->getDefaultPreset();

    // The default preset appears at top level only when its file exists. It is then the first
    // entry of `presets`.
    if (defaultPreset.existsAsFile())
        addPresetToSubMenu (defaultPreset, *mainMenu);

    const auto root = model->getRootPresetFolder();
    const auto factory = root.getChildFile ("Factory"), user = root.getChildFile ("User");
    // All four folders are walked even when their submenu is hidden below. Their presets still
    // enter `presets`, so previous and next reach them.
    addChildsToSubMenu (factory, *factoryMenu);
    addChildsToSubMenu (root.getChildFile (model->collaboratorsFolder), *collaboratorsMenu);
    addChildsToSubMenu (root.getChildFile ("QEL Community"), *communityMenu);
    addChildsToSubMenu (user, *userMenu);

    const auto current = model->getCurrentPreset();

    if (factorySubMenu)
        mainMenu->addSubMenu ("Factory Presets", *factoryMenu, true, nullptr, current.isAChildOf (factory));
    if (collaboratorsSubMenu)
        mainMenu->addSubMenu ("QEL Collaborators", *collaboratorsMenu, true);
    if (communitySubMenu)
        mainMenu->addSubMenu ("QEL Community Presets", *communityMenu, true);

    // The User submenu is always added, unlike the three optional ones.
    mainMenu->addSubMenu ("User Presets", *userMenu, true, nullptr, current.isAChildOf (user));
}

bool PresetMenuComponent::isOverwritable() const
{
    // A factory preset is never offered for overwriting, and neither is an unchanged preset. The
    // factory check parses the file on every rebuild.
    return model->changed && ! model->getIsFactoryPreset (model->getCurrentPreset());
}

void PresetMenuComponent::addChildsToSubMenu (File folder, PopupMenu& menu)
{
    // PresetMenuTree drives the walk. The callbacks sort a folder listing, recurse into
    // sub-folders through this method, filter out files that are not product presets, and add each
    // preset entry.
    QEL::PresetMenuTree::addChildren (
        folder, menu, model->getCurrentPreset(),
        [this] (Array<File>& files)
        {
            // naturalFolderOrder sorts folders first, then by path. Otherwise PresetFileComparator
            // also uses folder order prefixes and the files' "order" attribute.
            if (naturalFolderOrder)
                QEL::PresetFiles::sortFoldersFirst (files);
            else
            {
                ::PresetFileComparator comparator;
                files.sort (comparator);
            }
        },
        [this] (const File& child, PopupMenu& subMenu) { addChildsToSubMenu (child, subMenu); },
        [this] (const File& file) { return model->isQELPreset (file); },
        [this] (const File& file, PopupMenu& subMenu) { addPresetToSubMenu (file, subMenu); });
}

void PresetMenuComponent::addPresetToSubMenu (File file, PopupMenu& menu)
{
    if (itemImage.isNull())
    {
        QEL::PresetMenuTree::addEntry (file, menu, presets, model->getCurrentPreset(), firstPresetItemId - 1);
        return;
    }

    // The entry goes in before the id is computed, so entry i gets id firstPresetItemId + i. The
    // first entry gets firstPresetItemId itself.
    presets.add ({ presets.size() + 1, file.getFullPathName() });
    PopupMenu::Item item (file.getFileNameWithoutExtension());
    item.itemID = firstPresetItemId + presets.size() - 1;
    // Ticked by comparing full path strings with the current preset.
    item.isTicked = file.getFullPathName() == model->getCurrentPreset().getFullPathName();
    item.customComponent = new CustomComponent();
    auto image = std::make_unique<DrawableImage>();
    image->setImage (itemImage);
    image->setBoundingBox (itemImage.getBounds().toFloat());
    item.image = std::move (image);
    menu.addItem (std::move (item));
}

int PresetMenuComponent::getPresetId (File file) const
{
    return QEL::PresetMenuTree::findId (presets, file);
}

//==============================================================================
void PresetMenuComponent::showPresetMenu()
{
    recreatePresetMenu();
    // Rebuilt right before showing, so files added or removed on disk appear and the ticks match
    // the current preset.
    performMenuResult (dialogs.showMenu (*mainMenu, this, 195));
}

void PresetMenuComponent::performMenuResult (int itemId)
{
    if (itemId == overwriteId)
        overwriteCurrentPreset();
    else if (itemId == saveAsId)
        saveAsNewPreset();
    else if (itemId == exportId)
        exportCurrentPreset();
    else if (itemId == importId)
        chooseAndImportPresets();
    else if (itemId == openFolderId)
        dialogs.reveal (model->getRootPresetFolder());
    else if (itemId == resetId)
        model->loadPreset (model->getDefaultPreset(), true);
    else if (isPositiveAndBelow (itemId - firstPresetItemId, presets.size()))
        model->loadPreset (File (presets[itemId - firstPresetItemId].path), true);
}

void PresetMenuComponent::loadEntry (int index)
{
    // A negative index means there is nothing to step to. The load is not forced, so stepping onto
    // the current preset does nothing.
    if (index >= 0)
        model->loadPreset (File (presets[index].path), false);
}

void PresetMenuComponent::previousPreset()
{
    loadEntry (QEL::PresetMenuTree::stepIndex (presets, model->getCurrentPreset(), false));
}

void PresetMenuComponent::nextPreset()
{
    loadEntry (QEL::PresetMenuTree::stepIndex (presets, model->getCurrentPreset(), true));
}

void PresetMenuComponent::labelMouseDown (const MouseEvent& e)
{
    // A left click opens the preset menu. A right click opens the MIDI learn menu only when
    // rightClickMidiLearn is set.
    if (e.mods.isLeftButtonDown())
        showPresetMenu();
    else if (e.mods.isRightButtonDown() && rightClickMidiLearn)
        showMidiLearnMenu();
}

void PresetMenuComponent::showMidiLearnMenu()
{
    PopupMenu menu;

    if (! keepDefaultLook)
        menu.setLookAndFeel (menuLookAndFeel.get());

    menu.addSectionHeader ("Preset: " + model->getCurrentPreset().getFileName());
    menu.addSeparator();
    menu.addItem (1, "MIDI learn...");

    // The mapping handed to onMidiLearn stores the preset's full path. Its signal 0 and number -1
    // match no Signal value and no MIDI number.
    if (dialogs.showMenu (menu, this, 0) == 1 && onMidiLearn)
    {
        QELMidiMapping mapping;
        mapping.type = QELMidiMapping::presetType;
        mapping.signal = 0;
        mapping.data1 = model->getCurrentPreset().getFullPathName();
        mapping.custom_value = -1;
        mapping.number = -1;
        mapping.is_momentary = false;
        onMidiLearn (mapping);
    }
}

//==============================================================================
bool PresetMenuComponent::writePluginStateToFile (File file)
{
    // onPresetXml may edit the state element before it is written.
    const auto written =
        QEL::PresetFiles::writeState (processor, file,
                                      [this] (XmlElement& state)
                                      {
                                          if (onPresetXml)
                                              onPresetXml (&state);
                                      });

    // On failure the menu and the current preset are left unchanged.
    if (! written)
    {
        dialogs.warn (QEL::PresetFiles::saveFailedTitle, QEL::PresetFiles::saveFailedMessage);
        return false;
    }

    // Rebuilt first so the new file has an entry. Otherwise loadPreset applies the written file
    // and makes it current.
    recreatePresetMenu();
    // Writing over the current preset still clears its changed mark.
    model->loadPreset (file, file.getFullPathName() == model->getCurrentPreset().getFullPathName());
    return true;
}

bool PresetMenuComponent::askShouldOverwritePreset()
{
    return dialogs.confirm ("New preset", "Overwrite existing preset?");
}

void PresetMenuComponent::overwriteCurrentPreset()
{
    if (! dialogs.confirm ("Overwrite Preset", "Are you sure you want to overwrite current preset?"))
        return;

    const auto current = model->getCurrentPreset();
    // Two routes. With overwriteThroughBar, PresetFiles writes the state, including onPresetXml's
    // edits. Otherwise the model writes the processor's state unedited.
    const auto written = overwriteThroughBar
                             ? current.existsAsFile() && QEL::PresetFiles::writeState (processor, current,
                                                             [this] (XmlElement& state)
                                                             {
                                                                 if (onPresetXml)
                                                                     onPresetXml (&state);
                                                             })
                             : model->overwriteSelectedPresetWithProcessorState();

    // Cleared here for both routes; the bar route does not go through the model's own clearing.
    if (written)
        model->changed = false;
    else
        dialogs.warn (QEL::PresetFiles::saveFailedTitle, QEL::PresetFiles::saveFailedMessage);
}

void PresetMenuComponent::saveAsNewPreset()
{
    QEL::PresetForm form;
    form.title = "New preset";
    form.withBank = form.withName = true;
    form.banks = model->getBankNames();
    form.nameLabel = "Preset";
    form.confirmText = "Save";
    // The bank defaults to the first existing bank, or "Bank 1" when there is none.
    form.initial = { form.banks.isEmpty() ? "Bank 1" : form.banks[0], "New Preset", {}, {} };
    dialogs.runForm (form, [this] (const QEL::PresetForm::Answer& answer) { return saveNewPreset (answer); });
}

String PresetMenuComponent::saveNewPreset (const QEL::PresetForm::Answer& answer)
{
    // The writer's result is dropped. A failed write has already been reported by
    // writePluginStateToFile's warning.
    return QEL::PresetActions::saveNew (
        *model, answer.bank, answer.name, [this] { return askShouldOverwritePreset(); },
        [this] (const File& file) { writePluginStateToFile (file); });
}

void PresetMenuComponent::exportCurrentPreset()
{
    const auto file =
        dialogs.chooseFileToSave ("Export current preset", model->getRootPresetFolder(), "*." + model->extension);

    // A cancelled chooser gives File(). An existing file is written only after the user confirms.
    if (file == File() || (file.existsAsFile() && ! askShouldOverwritePreset()))
        return;

    writePluginStateToFile (file);
}

//==============================================================================
void PresetMenuComponent::chooseAndImportPresets()
{
    const auto files =
        dialogs.chooseFilesToOpen ("Import presets", model->getRootPresetFolder(), "*." + model->extension);

    if (! files.isEmpty())
        importPresets (files);
}

void PresetMenuComponent::importPresets (Array<File> files)
{
    QEL::PresetForm form;
    form.title = "Import presets";
    form.withBank = true;
    form.banks = model->getBankNames();
    form.confirmText = "Import";
    form.returnConfirms = false;
    form.initial.bank = form.banks.isEmpty() ? "Bank 1" : form.banks[0];

    dialogs.runForm (form,
                     [this, &files] (const QEL::PresetForm::Answer& answer) -> String
                     {
                         // An empty bank means the "User" folder itself. A non-empty name is
                         // checked before any folder is created, and its problem is returned to
                         // the form.
                         if (answer.bank.isNotEmpty())
                             if (auto problem = QEL::PresetFiles::problemWithName (answer.bank, "bank");
                                 problem.isNotEmpty())
                                 return problem;

                         const auto failed = importInto (files, model->findOrCreateUserBankFolder (answer.bank));
                         recreatePresetMenu();

                         // For 5 chosen files with 2 failures, the message reads "3 preset/s
                         // imported", followed by a line naming the 2 files that failed.
                         auto message = String (files.size() - failed.size()) + " preset/s imported";
                         if (! failed.isEmpty())
                         {
                             StringArray names;
                             for (const auto& file : failed)
                                 names.add (file.getFileName());
                             message << "\n" << failed.size() << " could not be imported: " << names.joinIntoString (", ");
                         }
                         dialogs.inform ("Import presets", message);
                         return {};
                     });
}

Array<File> PresetMenuComponent::importInto (const Array<File>& files, const File& bankFolder)
{
    Array<File> failed;

    for (const auto& file : files)
    {
        // onImportCopy takes over the whole copy. Its failures are not counted, so every file is
        // reported as imported.
        if (onImportCopy)
        {
            onImportCopy (file, bankFolder);
            continue;
        }

        // The file keeps its name in the bank. A preset of the same name there is replaced only
        // once the copy is complete.
        const auto destination = bankFolder.getChildFile (file.getFileName());

        // A file already in the bank stays as it is.
        if (destination != file && ! QEL::PresetFiles::copyReplacing (file, destination))
            failed.add (file);
    }

    return failed;
}
} // namespace juce
