/*
 * Implements the MIDI mappings model. Each mapping becomes a "mapping" tree node and back. The
 * list sits under a "mappings" child of a "midi" root that also carries the product name. Files
 * are read and written as XML through that tree. A load replaces the whole list, adding each
 * mapping silently, then posts one loaded announcement. Added mappings and explicit notifications
 * post a changed announcement. The hand-off later calls announce on the message thread, which
 * tells the listeners.
 */
#include "presets/model/QELMidiMappingsModel.h"

#include "presets/model/ModelFiles.h"

#include "core/PlatformPaths.h"

namespace juce
{
namespace
{
    // These identifiers are the tag and attribute names stored in mapping files. Changing one
    // makes earlier files read back as defaults.
    const Identifier midiType ("midi");
    const Identifier mappingsType ("mappings");
    const Identifier mappingType ("mapping");
    const Identifier productAttribute ("product");
    const Identifier typeAttribute ("type");
    const Identifier signalAttribute ("signal");
    const Identifier data1Attribute ("data1");
    const Identifier numberAttribute ("number");
    const Identifier customValueAttribute ("custom_value");
    const Identifier momentaryAttribute ("is_momentary");

    // Writes every field except lastValue, which is transient.
    ValueTree mappingToTree (const QELMidiMapping& mapping)
    {
        ValueTree tree (mappingType);
        tree.setProperty (typeAttribute, mapping.type, nullptr);
        tree.setProperty (signalAttribute, mapping.signal, nullptr);
        tree.setProperty (data1Attribute, mapping.data1, nullptr);
        tree.setProperty (numberAttribute, mapping.number, nullptr);
        tree.setProperty (customValueAttribute, mapping.custom_value, nullptr);
        tree.setProperty (momentaryAttribute, mapping.is_momentary, nullptr);
        return tree;
    }

    // A missing property reads as a void var, which casts to 0 or false.
    QELMidiMapping treeToMapping (const ValueTree& tree)
    {
        QELMidiMapping mapping;
        mapping.data1 = tree.getProperty (data1Attribute).toString();
        mapping.signal = (int) tree.getProperty (signalAttribute);
        mapping.number = (int) tree.getProperty (numberAttribute);
        mapping.type = (int) tree.getProperty (typeAttribute);
        // A file without "custom_value" yields 0 here, not the struct default of -1.
        mapping.custom_value = (int) tree.getProperty (customValueAttribute);
        mapping.is_momentary = (bool) tree.getProperty (momentaryAttribute);
        return mapping;
    }
} // namespace

QELMidiMappingsModel::QELMidiMappingsModel (String product, String brand, String mappingsExtension)
    : productName (std::move (product)), brandName (std::move (brand)), extension (std::move (mappingsExtension))
{
    // Reserves room for eight pointers only; the list itself stays empty.
    mappings.ensureStorageAllocated (8);
}

QELMidiMappingsModel::~QELMidiMappingsModel()
{
    // true deletes the owned mappings, not just the pointers.
    mappings.clear (true);
}

File QELMidiMappingsModel::getRootFolder() const
{
    return QEL::PlatformPaths::userFolder (brandName, productName).getChildFile ("MIDI");
}

File QELMidiMappingsModel::getDefaultMidiMappingsFile() const
{
    return getRootFolder().getChildFile ("Default." + extension);
}

ValueTree QELMidiMappingsModel::getValueTree() const
{
    ValueTree list (mappingsType);

    // Children are appended in list order, so a save and a later load keep the order.
    for (const auto* mapping : mappings)
        list.appendChild (mappingToTree (*mapping), nullptr);

    ValueTree root (midiType);
    root.setProperty (productAttribute, productName, nullptr);
    root.appendChild (list, nullptr);
    return root;
}

bool QELMidiMappingsModel::saveTo (const File& file) const
{
    return QEL::ModelFiles::writeTree (getValueTree(), file);
}

void QELMidiMappingsModel::loadFromFile (const File& file)
{
    // A file that ModelFiles::isLoadable refuses leaves both currentFile and the list untouched.
    if (! QEL::ModelFiles::isLoadable (file, extension))
        return;

    // Set before parsing. A file that does not parse as XML still becomes current, while the list
    // keeps its old contents.
    currentFile = file;

    if (const auto xml = parseXML (file))
        loadFromValueTree (ValueTree::fromXml (*xml));
}

void QELMidiMappingsModel::loadFromValueTree (const ValueTree& tree)
{
    mappings.clear (true);

    // When the "mappings" child is absent, the loop runs zero times. The list ends up empty, yet
    // "loaded" is still posted.
    for (const auto& child : tree.getChildWithName (mappingsType))
        addNewMapping (treeToMapping (child), silent);

    announcements.post (Announcement::loaded);
}

void QELMidiMappingsModel::addNewMapping (const QELMidiMapping& mapping, NotificationType notification)
{
    // Stores a heap copy, so the caller keeps its own mapping.
    auto* added = mappings.add (new QELMidiMapping (mapping));
    added->lastValue = -1;

    if (notification == notify)
        sendChangeNotification();
}

// Posts nothing; a caller that wants listeners told calls sendChangeNotification.
void QELMidiMappingsModel::removeMapping (int index)
{
    mappings.remove (index, true);
}

void QELMidiMappingsModel::sendChangeNotification()
{
    announcements.post (Announcement::changed);
}

void QELMidiMappingsModel::overwriteCurrentFile()
{
    // An empty file name means there is no current file. The default file then becomes current and
    // is the target of the save.
    if (currentFile.getFileName().isEmpty())
        currentFile = getDefaultMidiMappingsFile();

    // A current file with another extension is not written. The save's result is discarded.
    if (currentFile.hasFileExtension (extension))
        saveTo (currentFile);
}

void QELMidiMappingsModel::announce (Announcement announcement)
{
    // Runs on the message thread, called by the hand-off in the order the announcements were
    // posted.
    if (announcement == Announcement::loaded)
        listeners.call ([] (Listener& l) { l.onMappingsLoaded(); });
    else
        listeners.call ([] (Listener& l) { l.onMappingsChange(); });
}
} // namespace juce
