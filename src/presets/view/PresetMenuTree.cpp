/*
 * Fills popup menus from a folder's presets and subfolders, and maps between item ids and preset
 * files to step to the previous or next preset. addChildren leaves sorting, submenu filling and
 * preset entries to functions the caller supplies. addEntry gives each file the id after the last,
 * so the ids in entries run 1, 2, 3 in the order added.
 */
#include "presets/view/PresetMenuTree.h"

#include "presets/model/PresetFiles.h"
#include "presets/model/PresetManagerRegexHelper.h"

namespace QEL
{
void PresetMenuTree::addChildren (const juce::File& folder, juce::PopupMenu& menu, const juce::File& current,
                                  const std::function<void (juce::Array<juce::File>&)>& sort,
                                  const FolderFiller& fillFolder, const std::function<bool (const juce::File&)>& isPreset,
                                  const FolderFiller& addPreset)
{
    auto children = PresetFiles::listChildren (folder);

    if (children.size() > 1)
        sort (children);

    for (const auto& child : children)
    {
        if (child.isDirectory())
        {
            juce::PopupMenu subMenu;
            fillFolder (child, subMenu);
            // A submenu is ticked when the current preset lies anywhere below that folder.
            menu.addSubMenu (PresetManagerRegexHelper::sanitizeFolderName (child.getFileName()), subMenu, true, nullptr,
                             current.isAChildOf (child));
        }
        else if (isPreset (child))
        {
            addPreset (child, menu);
        }
    }
}

void PresetMenuTree::addEntry (const juce::File& file, juce::PopupMenu& menu, juce::Array<juce::QELPreset>& entries,
                               const juce::File& current, int itemIdOffset)
{
    // The menu item is shifted by itemIdOffset, but entries keep the unshifted id.
    const auto id = entries.size() + 1;
    entries.add ({ id, file.getFullPathName() });
    menu.addItem (id + itemIdOffset, file.getFileNameWithoutExtension(), true,
                  file.getFullPathName() == current.getFullPathName());
}

int PresetMenuTree::findId (const juce::Array<juce::QELPreset>& entries, const juce::File& file)
{
    int id = -1;

    // If a path appears twice, the last id wins; the result is -1 when nothing matches.
    for (const auto& entry : entries)
        if (entry.path == file.getFullPathName())
            id = entry.id;

    return id;
}

int PresetMenuTree::stepIndex (const juce::Array<juce::QELPreset>& entries, const juce::File& current, bool next)
{
    const auto id = findId (entries, current);

    if (id == -1 || entries.isEmpty())
        return -1;

    // Ids start at 1, so id n sits at index n - 1; next is index n and previous is index n - 2,
    // clamped to the ends. For example, id 1 steps back to index 0, the same entry.
    return juce::jlimit (0, entries.size() - 1, next ? id : id - 2);
}
} // namespace QEL
