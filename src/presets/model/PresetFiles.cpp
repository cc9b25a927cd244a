/*
 * Holds file helpers for presets: checking a user-typed preset or folder name, listing a folder's
 * children, sorting them with folders first, writing a processor's state as XML, and replacing a
 * file through a temporary copy.
 */
#include "presets/model/PresetFiles.h"

namespace QEL
{
namespace
{
    /** Characters that at least one of the file systems presets travel between refuses. */
    bool isRefusedCharacter (juce::juce_wchar c)
    {
        // Refuses control characters below 0x20, DEL (0x7f) and the seven listed punctuation
        // marks.
        return c < 0x20 || c == 0x7f || juce::String ("\"*:<>?|").containsChar (c);
    }

    /** Room for the longest extension a product gives its presets. */
    constexpr int maxNameBytes = 255 - 16;
} // namespace

juce::String PresetFiles::problemWithName (const juce::String& name, const juce::String& what)
{
    const auto subject = "A " + what + " name";

    // Checks run in order and the first failure's message is returned; an empty result means the
    // name is acceptable. For example, "a:b" gets the control-character message.
    if (name.isEmpty())
        return "Please enter a " + what + " name.";
    if (name.containsAnyOf ("/\\"))
        return subject + " cannot contain \"/\" or \"\\\".";
    if (name == "." || name == "..")
        return subject + " cannot be \".\" or \"..\".";
    if (name.startsWithChar ('~') || name.startsWithChar ('.'))
        return subject + " cannot start with \"~\" or \".\".";

    for (auto c : name)
        if (isRefusedCharacter (c))
            return subject + " cannot contain control characters or any of \" * : < > ? |";

    // The limit is counted in UTF-8 bytes, so 120 two-byte characters (240 bytes) are refused.
    if ((int) name.getNumBytesAsUTF8() > maxNameBytes)
        return subject + " is too long.";

    return {};
}

juce::Array<juce::File> PresetFiles::listChildren (const juce::File& folder)
{
    juce::Array<juce::File> children;

    for (const auto& child : folder.findChildFiles (juce::File::findFilesAndDirectories,
                                                    false, "*"))
        if (! (child.isDirectory() && child.isSymbolicLink()))
            children.add (child);

    return children;
}

int PresetFiles::compareFoldersFirst (const juce::File& a, const juce::File& b)
{
    const auto aIsFolder = a.isDirectory(), bIsFolder = b.isDirectory();

    // Folders sort before files. Otherwise the full paths are compared naturally and
    // case-insensitively, so "Preset 2" comes before "Preset 10".
    if (aIsFolder != bIsFolder)
        return aIsFolder ? -1 : 1;

    return a.getFullPathName().compareNatural (b.getFullPathName(), false);
}

void PresetFiles::sortFoldersFirst (juce::Array<juce::File>& files)
{
    struct Comparator
    {
        // Array::sort takes an object with a static compareElements method returning a negative,
        // zero or positive value.
        static int compareElements (const juce::File& a, const juce::File& b) { return compareFoldersFirst (a, b); }
    } comparator;

    files.sort (comparator);
}

bool PresetFiles::writeState (juce::PreseteableProcessor* processor, const juce::File& file,
                              const std::function<void (juce::XmlElement&)>& edit)
{
    if (processor == nullptr || file == juce::File() || file.isDirectory())
        return false;

    const auto state = processor->getPluginState();

    if (state == nullptr)
        return false;

    // The "type" attribute is removed before the optional edit and the write.
    state->removeAttribute ("type");

    if (edit)
        edit (*state);

    return state->writeTo (file);
}

bool PresetFiles::copyReplacing (const juce::File& source, const juce::File& destination)
{
    if (! source.existsAsFile() || destination.isDirectory())
        return false;

    // The copy is written to a temporary file beside the destination, which replaces the target
    // only after the copy succeeds.
    juce::TemporaryFile temporary (destination);
    return source.copyFileTo (temporary.getFile()) && temporary.overwriteTargetFileWithTemporary();
}
} // namespace QEL
