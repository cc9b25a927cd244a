#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <set>
#include <string>

namespace tessaro::test
{
/** Reads an ELF shared object's dynamic symbol table (.dynsym) straight from the file, as the dynamic
    linker sees it, without outside tools: 32- and 64-bit, either byte order. */
struct ElfSymbols
{
    /** The names of the symbols the object defines and shows to others (global, weak or unique binding,
        not hidden or internal), or nothing when the file is no ELF object with a dynamic symbol table. */
    static std::optional<std::set<std::string>> exportedBy (const juce::File& sharedObject);
};
} // namespace tessaro::test
