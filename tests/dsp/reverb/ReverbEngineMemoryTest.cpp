#include "core/PageMemory.h"
#include "dsp/reverb/QELReverbProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using CloudSeed::ReverbChannel;
using QEL::PageMemory;
using QEL::QELReverbProcessor;

namespace
{
/** The stores of an engine its members show, with their bytes (whole capacities: every element was written). */
struct ListedStores
{
    std::vector<const void*> blocks;
    std::size_t bytes = 0;

    template <typename Vector> void add (const Vector& v)
    {
        blocks.push_back (v.data());
        bytes += v.capacity() * sizeof (typename Vector::value_type);
    }

    void addStages (const CloudSeed::AllpassDiffuser& diffuser)
    {
        for (const auto& stage : diffuser.filters)
        {
            add (stage->delayBuffer);
            add (stage->output);
        }
    }

    void addChannel (const ReverbChannel& channel)
    {
        add (channel.preDelay.delayBuffer);
        add (channel.preDelay.output);
        addStages (channel.diffuser);
        add (channel.tempBuffer);
        add (channel.outBuffer);
        for (const auto& line : channel.lines)
        {
            add (line->delay.delayBuffer);
            add (line->delay.output);
            addStages (line->diffuser);
            add (line->outputBuffer);
            add (line->lineBuffer);
            add (line->feedbackBuffer);
        }
    }
};

/** Bytes an engine at a rate holds that its members do not show: each channel's early taps (store and output, both
    built at 44100 samples at least) and feedback stores, the two pitch vocoders, and a page either side of every
    block. */
std::size_t unlistedBytesAtMost (int rate, std::size_t blocks)
{
    const auto taps = (std::size_t) std::max (44100, rate / 2 + 1);
    const auto chunk = (std::size_t) QELReverbProcessor::chunkSizeFor (rate);
    const auto perChannel = 2 * taps * sizeof (double) + ReverbChannel::numLines * (chunk + 4) * sizeof (float);
    return 2 * perChannel + 2 * sizeof (juce::SmbPitchShift) + (blocks + 40) * 2 * PageMemory::pageSize();
}
} // namespace

// An engine built (at 44100 Hz) and prepared at another rate keeps every store in its own mappings, and holds them
// only at their prepared size: the stores it was built with went back when the rate resized them. 48 kHz: about
// 13 MB; 192 kHz: about 50 MB.
TEST (ReverbEngineMemory, StoresLiveInTheEnginesMappingsAtTheirPreparedSizeOnly)
{
    for (const int rate : { 48000, 192000 })
    {
        SCOPED_TRACE (rate);
        auto engine = std::make_unique<QELReverbProcessor> (QELReverbProcessor::preset2);
        engine->prepareToPlay (rate, 512);

        ListedStores stores;
        stores.addChannel (engine->controller.channelL);
        stores.addChannel (engine->controller.channelR);
        for (const auto* block : stores.blocks)
            ASSERT_TRUE (engine->memory.owns (block)) << "every store is in the engine's mappings";

        const auto resident = engine->memory.getResidentBytes();
        EXPECT_GE (resident, stores.bytes);
        EXPECT_LE (resident, stores.bytes + unlistedBytesAtMost (rate, stores.blocks.size()))
            << "the stores of the build at 44100 Hz were given back when prepared at " << rate << " Hz";
    }
}

// Freeing an engine unmaps every mapping its stores lived in: their pages are the system's again at once.
TEST (ReverbEngineMemory, FreeingTheEngineUnmapsItsStores)
{
    auto engine = std::make_unique<QELReverbProcessor> (QELReverbProcessor::preset0);
    engine->prepareToPlay (96000, 512);
    const auto mappings = engine->memory.getMappings();
    ASSERT_FALSE (mappings.empty());
    ASSERT_GT (engine->memory.getResidentBytes(), std::size_t (8) << 20);

    engine.reset();
    for (const auto& mapping : mappings)
        EXPECT_FALSE (PageMemory::isAnyMapped (mapping.begin, mapping.bytes));
}
