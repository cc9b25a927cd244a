/*
 * Holds a Live Set of ten groups with six scenes each, where every scene names a preset path. The
 * set is stored as a "live" ValueTree whose "groups" child holds "group" elements, each containing
 * "scene" elements. Loading parses XML and copies descriptions and paths into the existing groups
 * and scenes by id; groups and scenes are never added or removed. setScene moves the active and
 * browsed positions together and tells listeners in the order they were added.
 */
#include "presets/model/LiveModel.h"

#include "presets/model/ModelFiles.h"

#include "core/PlatformPaths.h"

namespace juce
{
namespace
{
    const Identifier liveType ("live");
    const Identifier groupsType ("groups");
    const Identifier groupType ("group");
    const Identifier sceneType ("scene");
    const Identifier productAttribute ("product");
    const Identifier idAttribute ("id");
    const Identifier descriptionAttribute ("description");
    const Identifier presetAttribute ("preset");

    /** A preset path read from a file: absolute paths are normalised, anything else is unset. */
    String readPresetPath (const String& text)
    {
        // A relative or empty path such as "presets/a.xml" is stored as an empty string.
        return File::isAbsolutePath (text) ? File (text).getFullPathName() : String();
    }

    /** True when a stored preset path names an existing file. */
    bool presetFileExists (const String& path)
    {
        // An empty or relative path counts as missing.
        return File::isAbsolutePath (path) && File (path).existsAsFile();
    }

    ValueTree groupToTree (const SceneGroup& group)
    {
        ValueTree tree (groupType);
        tree.setProperty (idAttribute, group.id, nullptr);
        tree.setProperty (descriptionAttribute, group.description, nullptr);

        for (const auto* scene : group.scenes)
        {
            ValueTree sceneTree (sceneType);
            sceneTree.setProperty (idAttribute, scene->id, nullptr);
            sceneTree.setProperty (presetAttribute, scene->presetPath, nullptr);
            tree.appendChild (sceneTree, nullptr);
        }

        return tree;
    }
} // namespace

SceneGroup::SceneGroup (int groupId) : id (groupId)
{
    // Each scene's id equals its array index, so lookups by id in loadGroup and findScene land on
    // the same scene.
    for (int i = 0; i < numScenes; ++i)
        scenes.add (new Scene { {}, i });
}

LiveModel::LiveModel (String product, String brand, String liveSetExtension)
    : productName (std::move (product)), brandName (std::move (brand)), extension (std::move (liveSetExtension))
{
    for (int i = 0; i < numGroups; ++i)
        groups.add (new SceneGroup (i));
}

File LiveModel::getRootFolder() const
{
    return QEL::PlatformPaths::userFolder (brandName, productName).getChildFile ("Live");
}

File LiveModel::getDefaultLiveSetFile() const
{
    return getRootFolder().getChildFile ("Default." + extension);
}

ValueTree LiveModel::getValueTree() const
{
    ValueTree groupList (groupsType);

    for (const auto* group : groups)
        groupList.appendChild (groupToTree (*group), nullptr);

    ValueTree root (liveType);
    root.setProperty (productAttribute, productName, nullptr);
    root.appendChild (groupList, nullptr);
    return root;
}

bool LiveModel::saveTo (const File& file) const
{
    return QEL::ModelFiles::writeTree (getValueTree(), file);
}

void LiveModel::loadFromFile (const File& file)
{
    if (! QEL::ModelFiles::isLoadable (file, extension))
        return;

    // The file becomes current before parsing, so an unparsable file still becomes current while
    // the groups keep their old content.
    currentFile = file;

    if (const auto xml = parseXML (file))
        loadFromValueTree (ValueTree::fromXml (*xml));
}

void LiveModel::loadFromValueTree (const ValueTree& tree)
{
    // When the tree has no "groups" child, the loop runs zero times.
    for (const auto& groupTree : tree.getChildWithName (groupsType))
        loadGroup (groupTree);
}

void LiveModel::loadGroup (const ValueTree& groupTree)
{
    // A missing id converts to 0 and so targets group 0. An out-of-range id such as 12 makes
    // OwnedArray's bounds-checked operator[] return null.
    auto* group = groups[(int) groupTree.getProperty (idAttribute)];

    if (group == nullptr)
        return;

    group->description = groupTree.getProperty (descriptionAttribute).toString();

    for (const auto& sceneTree : groupTree)
    {
        // As with groups, a missing scene id reads as 0, and an out-of-range id finds no scene
        // below.
        const int sceneId = sceneTree.getProperty (idAttribute);

        if (auto* scene = group->scenes[sceneId])
        {
            scene->presetPath = readPresetPath (sceneTree.getProperty (presetAttribute).toString());
            scene->id = sceneId;
        }
    }
}

Scene* LiveModel::findScene (int group, int scene) const
{
    // Both lookups are bounds-checked, so a negative or too-large index returns null instead of
    // reading outside the arrays.
    if (auto* sceneGroup = groups[group])
        return sceneGroup->scenes[scene];

    return nullptr;
}

void LiveModel::setScene (int group, int scene, bool notify, bool force)
{
    const bool differs = scene != activeScene || group != activeGroup;
    const auto* target = findScene (group, scene);

    // A scene whose preset file is missing changes nothing, even when forced.
    if (target == nullptr || ! presetFileExists (target->presetPath))
        return;

    // force re-selects the scene that is already active, so listeners hear about it again.
    if (! force && ! differs)
        return;

    activeGroup = browsedGroup = group;
    activeScene = browsedScene = scene;

    if (notify)
        listeners.call ([group, scene] (Listener& l) { l.onSceneChange (scene, group); });
}

void LiveModel::overwriteCurrentFile()
{
    // An empty file name means no Live Set has been made current yet.
    if (currentFile.getFileName().isEmpty())
        currentFile = getDefaultLiveSetFile();

    // A current file with another extension is not overwritten; the default file always has the
    // Live Set extension.
    if (currentFile.hasFileExtension (extension))
        saveTo (currentFile);
}
} // namespace juce
