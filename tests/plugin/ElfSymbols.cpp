/*
 * Finds the names an ELF shared object exports by reading the whole file into memory and walking
 * its structures in place. The caller checks the magic bytes, then picks the byte order and the
 * 32- or 64-bit layout from the identification bytes. The template finds the first dynamic symbol
 * section, locates the string table its link field names, and keeps each defined symbol with
 * global, weak or unique binding and default or protected visibility. ElfBytes makes every read
 * check its bounds, and any read that fails turns the whole answer into nothing rather than a
 * partial set.
 */
#include "plugin/ElfSymbols.h"

#include <elf.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tessaro::test
{
namespace
{
    /** Bounds-checked reads of fixed-size fields from the file's bytes, in the file's byte order. */
    class ElfBytes
    {
    public:
        // Swapping is needed only when the file's byte order differs from the host's.
        ElfBytes (const juce::MemoryBlock& bytes, bool bigEndian) : data (bytes), swap (bigEndian != isHostBigEndian())
        {
        }

        /** The unsigned integer of sizeof (Int) bytes at offset, or nothing past the end. */
        template <typename Int> std::optional<Int> read (size_t offset) const
        {
            // Compares before subtracting so the unsigned difference cannot wrap: with a 64-byte
            // block, an 8-byte read at offset 60 leaves 4 bytes and returns nothing.
            if (offset > data.getSize() || data.getSize() - offset < sizeof (Int))
                return std::nullopt;
            Int value {};
            std::memcpy (&value, static_cast<const char*> (data.getData()) + offset, sizeof (Int));
            return swap ? byteSwapped (value) : value;
        }

        /** The zero-terminated text at offset, or nothing when it runs past the end. */
        std::optional<std::string> text (size_t offset) const
        {
            const auto* begin = static_cast<const char*> (data.getData());
            // An offset at or past the end skips the loop and returns nothing.
            for (size_t end = offset; end < data.getSize(); ++end)
                if (begin[end] == '\0')
                    return std::string (begin + offset, begin + end);
            return std::nullopt;
        }

    private:
        // Held by reference, so the block must outlive this reader; in exportedBy both live in the
        // same call.
        const juce::MemoryBlock& data;
        bool swap;

        static bool isHostBigEndian() { return juce::ByteOrder::isBigEndian(); }

        // Pulls bytes from the lowest upward and shifts each into the result, so the lowest byte
        // ends up highest: 0x1234 becomes 0x3412.
        template <typename Int> static Int byteSwapped (Int value)
        {
            Int swapped {};
            for (size_t i = 0; i < sizeof (Int); ++i)
                swapped = (Int) ((swapped << 8) | ((value >> (8 * i)) & 0xff));
            return swapped;
        }
    };

    /** The exported names in one ELF class's layout (<elf.h>'s structures give the field offsets). */
    template <typename Header, typename Section, typename Symbol>
    std::optional<std::set<std::string>> exported (const ElfBytes& file)
    {
        using Address = decltype (Section::sh_offset);
        using Size = decltype (Section::sh_size);
        const auto sectionTable = file.read<Address> (offsetof (Header, e_shoff));
        const auto sectionSize = file.read<uint16_t> (offsetof (Header, e_shentsize));
        const auto sectionCount = file.read<uint16_t> (offsetof (Header, e_shnum));
        // An entry size smaller than the structure would put fields read below into the next
        // entry.
        if (! sectionTable || ! sectionSize || ! sectionCount || *sectionSize < sizeof (Section))
            return std::nullopt;

        // Steps by the file's own entry size rather than sizeof (Section).
        const auto section = [&] (size_t index) { return (size_t) *sectionTable + index * *sectionSize; };
        for (size_t s = 0; s < *sectionCount; ++s)
        {
            if (file.read<uint32_t> (section (s) + offsetof (Section, sh_type)) != (uint32_t) SHT_DYNSYM)
                continue;

            const auto symbols = file.read<Address> (section (s) + offsetof (Section, sh_offset));
            const auto bytes = file.read<Size> (section (s) + offsetof (Section, sh_size));
            // sh_link gives the index of the section holding the symbol names, checked against the
            // section count before it is used.
            const auto link = file.read<uint32_t> (section (s) + offsetof (Section, sh_link));
            if (! symbols || ! bytes || ! link || *link >= *sectionCount)
                return std::nullopt;
            const auto names = file.read<Address> (section (*link) + offsetof (Section, sh_offset));
            if (! names)
                return std::nullopt;

            std::set<std::string> found;
            // Stops at the last whole entry inside the section, ignoring a partial one at the end.
            for (size_t at = (size_t) *symbols; at + sizeof (Symbol) <= (size_t) (*symbols + *bytes);
                 at += sizeof (Symbol))
            {
                const auto name = file.read<uint32_t> (at + offsetof (Symbol, st_name));
                const auto info = file.read<uint8_t> (at + offsetof (Symbol, st_info));
                const auto other = file.read<uint8_t> (at + offsetof (Symbol, st_other));
                const auto index = file.read<uint16_t> (at + offsetof (Symbol, st_shndx));
                if (! name || ! info || ! other || ! index)
                    return std::nullopt;

                // Binding is the high nibble of st_info; visibility is the low two bits of
                // st_other.
                const int binding = *info >> 4, visibility = *other & 0x3;
                const bool shown = binding == STB_GLOBAL || binding == STB_WEAK || binding == STB_GNU_UNIQUE;
                const bool visible = visibility == STV_DEFAULT || visibility == STV_PROTECTED;
                // SHN_UNDEF marks a symbol the object uses from elsewhere, not one it defines.
                if (! shown || ! visible || *index == SHN_UNDEF)
                    continue;

                const auto text = file.text ((size_t) *names + *name);
                if (! text)
                    return std::nullopt;
                found.insert (*text);
            }
            // Only the first dynamic symbol section is read.
            return found;
        }
        return std::nullopt;
    }
} // namespace

std::optional<std::set<std::string>> ElfSymbols::exportedBy (const juce::File& sharedObject)
{
    juce::MemoryBlock bytes;
    // The identification bytes are read below, so at least EI_NIDENT bytes must be present.
    if (! sharedObject.loadFileAsData (bytes) || bytes.getSize() < EI_NIDENT ||
        std::memcmp (bytes.getData(), ELFMAG, SELFMAG) != 0)
        return std::nullopt;

    const auto* ident = static_cast<const unsigned char*> (bytes.getData());
    const ElfBytes file (bytes, ident[EI_DATA] == ELFDATA2MSB);
    if (ident[EI_CLASS] == ELFCLASS64)
        return exported<Elf64_Ehdr, Elf64_Shdr, Elf64_Sym> (file);
    if (ident[EI_CLASS] == ELFCLASS32)
        return exported<Elf32_Ehdr, Elf32_Shdr, Elf32_Sym> (file);
    return std::nullopt;
}
} // namespace tessaro::test
