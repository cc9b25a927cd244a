// The editor base's options menu and its actions.
#include "core/QELAudioProcessorBase.h"
#include "editor/QELAudioProcessorEditorBase.h"

namespace
{
// Every item holds only the editor pointer and runs one of its actions.
void addAction (juce::PopupMenu& menu, const juce::String& text, QELAudioProcessorEditorBase* editor,
                void (QELAudioProcessorEditorBase::*action)())
{
    // Each item is enabled and unticked, and its action captures the editor pointer and the
    // member-function pointer by value, so the editor has to outlive any menu that still holds the
    // item.
    juce::PopupMenu::Item item (text);
    item.setEnabled (true).setTicked (false).setAction ([editor, action] { (editor->*action)(); });
    menu.addItem (std::move (item));
}

juce::Array<juce::File> presetFilesBelow (const juce::File& folder, const juce::String& extension)
{
    // Searches the folder and all its subfolders for files only, matching "*." plus the extension,
    // following symbolic links without entering cycles; an extension "preset" gives the pattern
    // "*.preset".
    return folder.findChildFiles (juce::File::findFiles, true, "*." + extension, juce::File::FollowSymlinks::noCycles);
}
} // namespace

// Clearing first makes each call a full rebuild, so a change to presetsInOptionsMenu or to the
// processor's liveEnabled and midiMappingsEnabled flags shows on the next call; optionsMenu must
// already exist, and without a processor only the Presets section can appear.
void QELAudioProcessorEditorBase::recreateOptionsMenu()
{
    optionsMenu->clear();
    if (presetsInOptionsMenu)
        addPresetOptionsToMenu (optionsMenu.get());
    if (processorBase != nullptr && processorBase->liveEnabled)
        addLiveOptionsToMenu (optionsMenu.get());
    if (processorBase != nullptr && processorBase->midiMappingsEnabled)
        addMIDIOptionsToMenu (optionsMenu.get());
}

void QELAudioProcessorEditorBase::addPresetOptionsToMenu (juce::PopupMenu* menu)
{
    menu->addSectionHeader ("Presets");
    addAction (*menu, "Load preset...", this, &QELAudioProcessorEditorBase::loadPresetFromChooser);
    addAction (*menu, "Delete current preset...", this, &QELAudioProcessorEditorBase::deleteCurrentPreset);
    addAction (*menu, "Import presets from folder...", this, &QELAudioProcessorEditorBase::importPresetsFromFolder);
    addAction (*menu, "Open preset folder", this, &QELAudioProcessorEditorBase::openPresetFolder);
}

void QELAudioProcessorEditorBase::addLiveOptionsToMenu (juce::PopupMenu* menu)
{
    menu->addSectionHeader ("Live");
    addAction (*menu, "Load Live Set...", this, &QELAudioProcessorEditorBase::loadLiveSetFromChooser);
    addAction (*menu, "Save Live Set...", this, &QELAudioProcessorEditorBase::saveLiveSetToChooser);
    addAction (*menu, "Clear Current Live Set", this, &QELAudioProcessorEditorBase::clearCurrentLiveSet);
}

void QELAudioProcessorEditorBase::addMIDIOptionsToMenu (juce::PopupMenu* menu)
{
    menu->addSectionHeader ("MIDI");
    addAction (*menu, "Load MIDI Mappings...", this, &QELAudioProcessorEditorBase::loadMidiMappingsFromChooser);
    addAction (*menu, "Save MIDI Mappings...", this, &QELAudioProcessorEditorBase::saveMidiMappingsToChooser);
}

//==============================================================================
void QELAudioProcessorEditorBase::loadPresetFromChooser()
{
    // Dereferences the processor and its preset model with no check, so this action needs a
    // processor; the chooser opens in the root preset folder filtered to the store's extension.
    auto& store = *processorBase->presetManagerModel;
    const auto file = dialogs.chooseFileToOpen ("Load preset", store.getRootPresetFolder(), "*." + store.extension);
    store.loadPreset (file, false);
}

void QELAudioProcessorEditorBase::deleteCurrentPreset()
{
    auto& store = *processorBase->presetManagerModel;
    // Factory presets are refused before the user is asked anything.
    if (store.getIsFactoryPreset (store.getCurrentPreset()))
    {
        dialogs.inform ("Delete preset", "You can't delete factory presets");
        return;
    }

    if (! dialogs.askYesNo ("Delete preset", "Delete current preset?"))
        return;

    // The current preset is read again after the question and both tests are repeated; only a
    // non-factory file that passes isQELPreset is deleted, and the default preset is then loaded
    // so the current preset no longer names the removed file.
    const auto current = store.getCurrentPreset();
    if (! store.getIsFactoryPreset (current) && store.isQELPreset (current))
    {
        current.deleteFile();
        store.loadPreset (store.getDefaultPreset(), false);
    }
}

void QELAudioProcessorEditorBase::importPresetsFromFolder()
{
    auto& store = *processorBase->presetManagerModel;
    const auto folder = dialogs.chooseFolder ("Import presets", store.getRootPresetFolder());
    // A default-constructed File or a folder that does not exist ends the import with nothing
    // found.
    if (folder == juce::File() || ! folder.exists())
        return;

    const auto found = presetFilesBelow (folder, store.extension);
    // Nothing is handed on when no file matched or when the preset bar has not set
    // onImportPresets.
    if (! found.isEmpty() && onImportPresets)
        onImportPresets (found);
}

void QELAudioProcessorEditorBase::openPresetFolder()
{
    processorBase->presetManagerModel->getRootPresetFolder().revealToUser();
}

void QELAudioProcessorEditorBase::loadLiveSetFromChooser()
{
    auto& live = *processorBase->liveModel;
    // The root folder is created first so the chooser starts in a folder that exists.
    live.getRootFolder().createDirectory();
    const auto file = dialogs.chooseFileToOpen ("Load Live Set", live.getRootFolder(), "*." + live.extension);
    // The state lock is taken only after the chooser returns, so it is not held while the dialog
    // is open; an empty File leaves the Live Set untouched.
    const juce::ScopedLock lock (processorBase->stateLock);
    if (file != juce::File())
        live.loadFromFile (file);
}

void QELAudioProcessorEditorBase::saveLiveSetToChooser()
{
    auto& live = *processorBase->liveModel;
    live.getRootFolder().createDirectory();
    const auto file = dialogs.chooseFileToSave ("Save Live Set", live.getRootFolder(), "*." + live.extension);
    const juce::ScopedLock lock (processorBase->stateLock);
    // The set is reloaded from the file only when saveTo reports success, so the model then
    // reflects the file just written.
    if (file != juce::File() && live.saveTo (file))
        live.loadFromFile (file);
}

void QELAudioProcessorEditorBase::clearCurrentLiveSet()
{
    const juce::ScopedLock lock (processorBase->stateLock);
    // Every scene in every group has its preset path emptied under the state lock; the groups and
    // scenes themselves stay in place.
    for (auto* group : processorBase->liveModel->groups)
        for (auto* scene : group->scenes)
            scene->presetPath = {};
}

void QELAudioProcessorEditorBase::loadMidiMappingsFromChooser()
{
    auto& mappings = *processorBase->midiMappingsModel;
    mappings.getRootFolder().createDirectory();
    const auto file =
        dialogs.chooseFileToOpen ("Load MIDI Mappings", mappings.getRootFolder(), "*." + mappings.extension);
    // As with Live Sets, the lock covers only the model change, not the chooser, and an empty File
    // loads nothing.
    const juce::ScopedLock lock (processorBase->stateLock);
    if (file != juce::File())
        mappings.loadFromFile (file);
}

void QELAudioProcessorEditorBase::saveMidiMappingsToChooser()
{
    auto& mappings = *processorBase->midiMappingsModel;
    mappings.getRootFolder().createDirectory();
    const auto file =
        dialogs.chooseFileToSave ("Save MIDI Mappings", mappings.getRootFolder(), "*." + mappings.extension);
    const juce::ScopedLock lock (processorBase->stateLock);
    // Mappings are reloaded from the saved file only when saveTo succeeds.
    if (file != juce::File() && mappings.saveTo (file))
        mappings.loadFromFile (file);
}
