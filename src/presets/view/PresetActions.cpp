/*
 * Checks the typed bank and preset names before touching disk. It then either saves a new preset
 * file into a user bank folder through the caller's write function, or renames the current preset
 * through the model, asking before it replaces an existing file.
 */
#include "presets/view/PresetActions.h"

#include "presets/model/PresetFiles.h"

namespace QEL
{
juce::String PresetActions::saveNew (juce::PresetManagerModel& model, const juce::String& bank,
                                     const juce::String& name, const std::function<bool()>& askOverwrite,
                                     const std::function<void (const juce::File&)>& write)
{
    // Empty values skip the check: an empty bank means the user folder, and an empty name stops
    // further down.
    if (bank.isNotEmpty())
        if (auto problem = PresetFiles::problemWithName (bank, "bank"); problem.isNotEmpty())
            return problem;

    if (name.isNotEmpty())
        if (auto problem = PresetFiles::problemWithName (name, "preset"); problem.isNotEmpty())
            return problem;

    // The bank folder is made even for an empty name; in that case nothing is written and no
    // reason is returned.
    const auto folder = model.findOrCreateUserBankFolder (bank);

    if (name.isEmpty())
        return {};

    const auto file = folder.getChildFile (name + "." + model.extension);

    // askOverwrite runs only for an existing file. A "No" writes nothing and still returns empty,
    // because it is not a refusal.
    if (! file.existsAsFile() || askOverwrite())
        write (file);

    return {};
}

bool PresetActions::renameCurrent (juce::PresetManagerModel& model, const PresetDialogs& dialogs,
                                   const juce::String& newName)
{
    const auto current = model.getCurrentPreset();

    // A current preset without a name, or an unchanged name, gives no rename.
    if (current.getFileNameWithoutExtension().isEmpty() || newName == current.getFileNameWithoutExtension())
        return false;

    if (auto problem = PresetFiles::problemWithName (newName, "preset"); problem.isNotEmpty())
    {
        dialogs.warn ("Rename preset", problem);
        return false;
    }

    // The renamed file stays in the current preset's folder.
    const auto target = current.getSiblingFile (newName + "." + model.extension);

    if (target.existsAsFile()
        && ! dialogs.confirm ("Overwrite preset", "Are you sure you want to overwrite existing preset?"))
        return false;

    return model.renameCurrentPreset (newName);
}
} // namespace QEL
