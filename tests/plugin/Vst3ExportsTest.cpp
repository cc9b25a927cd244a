// What the built bundle shows a host besides its plug-in: its dynamic symbols, read from the file.
// A host that carries its own copies of libraries (lilv and its kin, JUCE itself) must never meet
// ours under the same names, so the shared object defines exactly the three VST3 entry points.
#include "plugin/ElfSymbols.h"
#include "plugin/Vst3TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

namespace
{
using tessaro::test::ElfSymbols;
using tessaro::test::Vst3Bundle;

/** The bundle's shared object (the one .so below Contents); fails the test when there is not
    exactly one. */
juce::File bundleBinary()
{
    const auto files =
        Vst3Bundle::file().getChildFile ("Contents").findChildFiles (juce::File::findFiles, true, "*.so");
    EXPECT_EQ (files.size(), 1) << Vst3Bundle::file().getFullPathName();
    return files.isEmpty() ? juce::File() : files.getFirst();
}
} // namespace

TEST (Vst3Exports, OnlyTheThreeEntryPointsAreExported)
{
    const auto binary = bundleBinary();
    const auto exported = ElfSymbols::exportedBy (binary);
    ASSERT_TRUE (exported.has_value()) << "no dynamic symbol table in " << binary.getFullPathName();
    EXPECT_EQ (*exported, (std::set<std::string> { "GetPluginFactory", "ModuleEntry", "ModuleExit" }));
}

TEST (Vst3Exports, TheBundleHoldsNoPluginHosting)
{
    // The run-time type names of JUCE's hosting formats are in any binary their code is linked into,
    // exported or not.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (bundleBinary().loadFileAsData (bytes));
    for (const char* typeName : { "N4juce16VST3PluginFormatE", "N4juce15LV2PluginFormatE" })
    {
        SCOPED_TRACE (typeName);
        const auto* begin = static_cast<const char*> (bytes.getData());
        const auto* end = begin + bytes.getSize();
        EXPECT_EQ (std::search (begin, end, typeName, typeName + std::strlen (typeName)), end);
    }
}

TEST (Vst3Exports, TheReaderSeesWhatThisTestProgramExports)
{
    // This program shows write() to the bundles it loads (see the heap test), so the reader must find it
    // there and must not report what the program only imports.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "sanitizer builds leave the heap test's counting write() out";
#endif
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    const auto exported = ElfSymbols::exportedBy (self);
    ASSERT_TRUE (exported.has_value());
    EXPECT_EQ (exported->count ("write"), 1u);
    EXPECT_EQ (exported->count ("pthread_create"), 0u);
}
