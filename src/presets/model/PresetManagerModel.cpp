/*
 * Implements the preset store. File locations come from the brand, product, default name and
 * extension. A file counts as a preset only after its XML root is parsed and checked. Loading
 * hands the file to the processor, tells the listeners, then records it as current and clears the
 * changed mark. Outside the constructor, every access to the current preset and to the listener
 * list holds stateLock. Bank folders live under root/"User".
 */
#include "presets/model/PresetManagerModel.h"

#include "presets/model/ModelFiles.h"
#include "presets/model/PresetFiles.h"

#include "core/PlatformPaths.h"

namespace juce
{
namespace
{
    // An empty name is refused here as well, because problemWithName refuses it.
    bool isAcceptablePresetName (const String& name)
    {
        return QEL::PresetFiles::problemWithName (name, "preset").isEmpty();
    }

    // An empty bank name is accepted: findOrCreateUserBankFolder reads it as the "User" folder
    // itself.
    bool isAcceptableBankName (const String& name)
    {
        return name.isEmpty() || QEL::PresetFiles::problemWithName (name, "bank").isEmpty();
    }
} // namespace

PresetManagerModel::PresetManagerModel (String product, String brand, String defaultPresetName, String presetExtension,
                                        String collaboratorsFolderName, PreseteableProcessor* owner)
    : productName (std::move (product)), brandName (std::move (brand)), defaultName (std::move (defaultPresetName)),
      extension (std::move (presetExtension)), processor (owner),
      collaboratorsFolder (std::move (collaboratorsFolderName))
{
    // Set without the lock. The default preset is current until something is loaded or restored,
    // and its file need not exist.
    currentPreset = getDefaultPreset();
}

File PresetManagerModel::getRootPresetFolder() const
{
    return QEL::PlatformPaths::presetRoot (brandName, productName);
}

File PresetManagerModel::getDefaultPreset() const
{
    return getRootPresetFolder().getChildFile (defaultName + "." + extension);
}

bool PresetManagerModel::hasPresetFileShape (const File& file) const
{
    return QEL::ModelFiles::isLoadable (file, extension);
}

CriticalSection& PresetManagerModel::stateLock() const
{
    // Falls back to ownLock, so the locking methods still work when no processor was given.
    return processor != nullptr ? processor->getStateLock() : ownLock;
}

File PresetManagerModel::getCurrentPreset() const
{
    const ScopedLock lock (stateLock());
    return currentPreset;
}

void PresetManagerModel::setCurrentPreset (const File& file)
{
    const ScopedLock lock (stateLock());
    currentPreset = file;
}

void PresetManagerModel::addListener (Listener* listener)
{
    const ScopedLock lock (stateLock());
    listeners.add (listener);
}

void PresetManagerModel::removeListener (Listener* listener)
{
    const ScopedLock lock (stateLock());
    listeners.remove (listener);
}

bool PresetManagerModel::isQELPreset (const File& file) const
{
    // Without a processor there is no product id to match. Nothing is a preset then, so loadPreset
    // ignores every file.
    if (processor == nullptr || ! hasPresetFileShape (file))
        return false;

    const auto xml = parseXML (file);
    return xml != nullptr && xml->getTagName() == processor->getProductId();
}

bool PresetManagerModel::getIsFactoryPreset (const File& file) const
{
    if (! hasPresetFileShape (file))
        return false;

    const auto xml = parseXML (file);
    // Only the first attribute's value is compared, whatever the attribute's name. A root without
    // attributes gives no match.
    return xml != nullptr && xml->getAttributeValue (0) == "factory";
}

void PresetManagerModel::loadPreset (const File& file, bool force)
{
    const ScopedLock lock (stateLock());
    // isQELPreset already refused a null processor, so processor is non-null from here on.
    if (! isQELPreset (file))
        return;

    // The hook sees every recognised preset, even one whose reload is skipped just below.
    if (loadHook)
        loadHook (file);

    // Paths are compared as strings. force lets a reset or a menu pick reapply the preset that is
    // already current.
    if (file.getFullPathName() == currentPreset.getFullPathName() && ! force)
        return;

    processor->setPluginStateFromPreset (file, false);
    // Listeners run while the lock is held and before currentPreset is updated. Inside
    // onPresetChange, getCurrentPreset still returns the previous preset. CriticalSection is
    // re-entrant, so that call does not deadlock.
    listeners.call ([&file] (Listener& l) { l.onPresetChange (file); });
    currentPreset = file;
    // Cleared last, so a parameter that moved while the state was being applied does not leave the
    // new preset marked as changed.
    changed = false;
}

bool PresetManagerModel::renameCurrentPreset (const String& newName)
{
    const ScopedLock lock (stateLock());
    // A current preset with an empty file name, such as a default-constructed File, cannot be
    // renamed.
    if (! isAcceptablePresetName (newName) || currentPreset.getFileNameWithoutExtension().isEmpty())
        return false;

    // The new name keeps the preset extension and stays in the same folder.
    const auto target = currentPreset.getSiblingFile (newName + "." + extension);

    // If the move fails, the file and the current preset stay as they were.
    if (! currentPreset.moveFileTo (target))
        return false;

    loadPreset (target, false);
    return true;
}

bool PresetManagerModel::overwriteSelectedPresetWithProcessorState()
{
    const ScopedLock lock (stateLock());
    // Only an existing file is overwritten; this never creates a new preset file.
    if (currentPreset == File() || ! currentPreset.existsAsFile() || processor == nullptr)
        return false;

    const auto state = processor->getPluginState();

    if (state == nullptr || ! state->writeTo (currentPreset))
        return false;

    // The changed mark is cleared only after a successful write.
    changed = false;
    return true;
}

StringArray PresetManagerModel::getBankNames() const
{
    StringArray names;

    // Looks at folders only and does not recurse. A missing "User" folder gives an empty list.
    for (const auto& folder :
         getRootPresetFolder().getChildFile ("User").findChildFiles (File::findDirectories, false, "*"))
        names.add (folder.getFileName());

    return names;
}

File PresetManagerModel::findOrCreateUserBankFolder (const String& bank) const
{
    // A refused name returns an empty File, and nothing is created.
    if (! isAcceptableBankName (bank))
        return {};

    const auto userFolder = getRootPresetFolder().getChildFile ("User");
    const auto folder = bank.isEmpty() ? userFolder : userFolder.getChildFile (bank);

    // The result of createDirectory is not checked, so the caller gets the path either way.
    if (! folder.isDirectory())
        folder.createDirectory();

    return folder;
}
} // namespace juce
