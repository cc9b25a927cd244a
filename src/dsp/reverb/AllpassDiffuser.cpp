/*
 * Runs a signal through a chain of modulated all-pass stages whose delays, depths and rates are
 * spread from one base value each by a seeded series of 24 values. The three setters read fixed
 * slices of that series, so UpdateSeeds must run after seed or crossSeed changes for the stages to
 * follow. Process feeds each stage the previous stage's output buffer, up to the clamped number of
 * stages in use.
 */
#include "dsp/reverb/AllpassDiffuser.h"

#include "dsp/reverb/ShaRandom.h"

#include <algorithm>
#include <cmath>

namespace CloudSeed
{
AllpassDiffuser::AllpassDiffuser (std::uint32_t phaseSeed, const DelayLimits& delayLimits, QEL::PageArena* memory)
    : limits (delayLimits)
{
    // Stage i gets seed phaseSeed * 8 + i, so the eight stages of one diffuser differ, and
    // diffusers with different phaseSeeds do not share seeds. Stores are sized using the member's
    // default rate of 44100.
    for (std::size_t i = 0; i < filters.size(); ++i)
        filters[i] = std::make_unique<ModulatedAllpass> (phaseSeed * 8u + (std::uint32_t) i,
                                                         limits.allpassLongestDelay (samplerate), memory);

    seed = 23456;
    crossSeed = 0.0;
    // The base delay, rate and depth are still 0 here, so every stage starts with delay 0 and
    // depth 0 until the setters run.
    UpdateSeeds();
    stages = 1;
    SetSamplerate (44100, 512);
}

void AllpassDiffuser::UpdateSeeds()
{
    // Slice layout: values 0 to 7 scale the delays, 8 to 15 the depths, and 16 to 23 the rates.
    const auto values = AudioLib::ShaRandom::Generate (seed, 3 * maxStages, crossSeed);
    std::copy (values.begin(), values.end(), seedValues.begin());
    // Every stage's delay, rate and depth is spread by the series: all of them follow the new one.
    SetDelay (delay);
    SetModRate (modRate);
    SetModAmount (modAmount);
}

void AllpassDiffuser::SetSamplerate (int rate, int blockSize)
{
    samplerate = rate;
    SetModRate (modRate);

    // 0.1f widened to double is slightly above 0.1, so at 44100 this gives floor(4410.00007),
    // which is 4410 steps.
    const int rampSteps = (int) std::floor (rate * (double) 0.1f);
    const int longestDelay = limits.allpassLongestDelay (rate);
    for (auto& stage : filters)
    {
        stage->SetLongestDelay (longestDelay);
        stage->SetBufferSize (blockSize);
        stage->SetModRampSteps (rampSteps);
    }
}

void AllpassDiffuser::SetDelay (int delaySamples) noexcept
{
    delay = delaySamples;
    for (std::size_t i = 0; i < filters.size(); ++i)
        filters[i]->sampleDelay = (int) (delay * (std::pow (10.0, seedValues[i]) * 0.1));
}

void AllpassDiffuser::SetModRate (double hz) noexcept
{
    modRate = hz;
    for (std::size_t i = 0; i < filters.size(); ++i)
        filters[i]->modRate = (seedValues[maxStages * 2 + i] * 0.3 + 0.85) * modRate / samplerate;
}

void AllpassDiffuser::SetModAmount (double samples) noexcept
{
    modAmount = samples;
    for (std::size_t i = 0; i < filters.size(); ++i)
        filters[i]->modAmountTarget.store ((float) ((seedValues[maxStages + i] * 0.3 + 0.85) * samples));
}

void AllpassDiffuser::SetFeedback (double g) noexcept
{
    for (auto& stage : filters)
        stage->feedback = g;
}

void AllpassDiffuser::SetInterpolationEnabled (bool enabled) noexcept
{
    for (auto& stage : filters)
        stage->interpolationEnabled = enabled;
}

void AllpassDiffuser::SettleDepths() noexcept
{
    for (auto& stage : filters)
        stage->SettleDepth();
}

void AllpassDiffuser::ClearBuffers() noexcept
{
    for (auto& stage : filters)
        stage->ClearBuffers();
}

void AllpassDiffuser::Restart() noexcept
{
    for (auto& stage : filters)
        stage->Restart();
}

void AllpassDiffuser::listWorkingSet (QEL::WorkingSet& set, int samples, int blockSize) const
{
    for (int k = 0; k <= lastStage(); ++k)
        filters[(std::size_t) k]->listWorkingSet (set, samples, blockSize);
}

int AllpassDiffuser::lastStage() const noexcept
{
    // Clamping keeps any stored stage count, even 0 or 100, inside the eight filters.
    return std::clamp (stages.load (std::memory_order_relaxed), 1, maxStages) - 1;
}

void AllpassDiffuser::Process (const double* input, int n) noexcept
{
    const int last = lastStage();
    // The number of stages this block ran is recorded, so GetOutput reads the stage that actually
    // ran last even if stages changes before the next block.
    processedStages = last + 1;
    filters[0]->ProcessWithMod (input, n);
    for (int k = 1; k <= last; ++k)
        filters[(std::size_t) k]->ProcessWithMod (filters[(std::size_t) k - 1]->GetOutput(), n);
}
} // namespace CloudSeed
