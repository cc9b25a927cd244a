#include "modules/LofiProcessor.h"

#include <utility>

namespace tessaro::dsp
{
namespace
{
    const float outputFactor = std::pow (10.0f, -0.3f);
    // juce::IIRFilter snaps a section's output to zero below 1e-8 on Intel processors; these sections snap on
    // every processor, so that they sound the same everywhere.
    constexpr bool sectionSnaps = true;
    constexpr float snapLevel = 1.0e-8f;
} // namespace

LofiProcessor::LofiProcessor() = default;

void LofiProcessor::prepareToPlay (double newSampleRate, int newSamplesPerBlock)
{
    juce::QELProcessorBase::prepareToPlay (newSampleRate, newSamplesPerBlock);

    const double fs = newSampleRate;
    const double butterworthQ = 1.0 / std::sqrt (2.0);
    const juce::IIRCoefficients designs[numStages] = {
        juce::IIRCoefficients::makeLowPass (fs, 3000.0, butterworthQ),
        juce::IIRCoefficients::makeHighPass (fs, 350.0, butterworthQ),
        juce::IIRCoefficients::makePeakFilter (fs, 1500.0, 1.5, std::pow (10.0, 0.45)),
        juce::IIRCoefficients::makePeakFilter (fs, 2500.0, 2.5, std::pow (10.0, 0.45)),
        juce::IIRCoefficients::makeLowShelf (fs, 273.0, 1.0, std::pow (10.0, -0.75)),
    };

    for (int s = 0; s < numStages; ++s)
    {
        for (int k = 0; k < 5; ++k)
            stages[s].c[k] = designs[s].coefficients[k];
        stages[s].v1 = stages[s].v2 = Lanes {};
    }

    fade.prepare (newSampleRate, fadeSeconds, active.load());
}

void LofiProcessor::reset()
{
    juce::QELProcessorBase::reset();
    for (auto& stage : stages)
        stage.v1 = stage.v2 = Lanes {};
    fade.settle (active.load());
}

void LofiProcessor::setBypassSmooth (bool shouldBeActive)
{
    active.store (shouldBeActive);
}

void LofiProcessor::setBypass (bool shouldBeActive)
{
    fade.jumpNext();
    active.store (shouldBeActive);
}

float LofiProcessor::voice (float x, int channel) noexcept
{
    float y = x;
    for (auto& stage : stages)
    {
        const float in = y;
        float out = stage.c[0] * in + stage.v1[channel];
        if (sectionSnaps && ! (out < -snapLevel || out > snapLevel))
            out = 0.0f;
        stage.v1[channel] = stage.c[1] * in - stage.c[3] * out + stage.v2[channel];
        stage.v2[channel] = stage.c[2] * in - stage.c[4] * out;
        y = std::abs (out) < snapLevel ? 0.0f : out;
    }
    return y * outputFactor;
}

template <bool Masked> inline void LofiProcessor::pipeStep (Lanes x, PipeState& state, const LaneMask* active) noexcept
{
    const LaneMask magnitudeBits = { 0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff };
    // Each section takes the output its predecessor gave one step earlier.
    const Lanes inputs[numGroups] = {
        __builtin_shuffle (x, state.y[0], LaneMask { 0, 1, 4, 5 }),
        __builtin_shuffle (state.y[0], state.y[1], LaneMask { 2, 3, 4, 5 }),
        __builtin_shuffle (state.y[1], state.y[1], LaneMask { 2, 3, 2, 3 }),
    };
    static_assert (numGroups == 3);

    for (int g = 0; g < numGroups; ++g)
    {
        const Lanes in = inputs[g];
        const Lanes* c = state.c[g];
        Lanes out = c[0] * in + state.v1[g];
        if (sectionSnaps)
            out = (Lanes) ((LaneMask) out & ((out < -snapLevel) | (out > snapLevel)));
        const Lanes v1 = c[1] * in - c[3] * out + state.v2[g];
        const Lanes v2 = c[2] * in - c[4] * out;
        if constexpr (Masked)
        {
            state.v1[g] = (Lanes) (((LaneMask) v1 & active[g]) | ((LaneMask) state.v1[g] & ~active[g]));
            state.v2[g] = (Lanes) (((LaneMask) v2 & active[g]) | ((LaneMask) state.v2[g] & ~active[g]));
        }
        else
        {
            state.v1[g] = v1;
            state.v2[g] = v2;
        }
        // The section's snap has already zeroed every output below the level, so only a build without it
        // snaps here.
        if (sectionSnaps)
        {
            state.y[g] = out;
        }
        else
        {
            const Lanes magnitude = (Lanes) ((LaneMask) out & magnitudeBits);
            state.y[g] = (Lanes) ((LaneMask) out & ~(magnitude < snapLevel));
        }
    }
}

void LofiProcessor::activeLanes (int t, int numSamples, LaneMask* active) noexcept
{
    // Section s holds sample t - s, which is in the block when t - numSamples < s <= t.
    const LaneMask newest = LaneMask {} + t, beyond = LaneMask {} + (t - numSamples);
    for (int g = 0; g < numGroups; ++g)
    {
        const LaneMask section = LaneMask { 2 * g, 2 * g, 2 * g + 1, 2 * g + 1 };
        active[g] = (section <= newest) & (section > beyond) & (section < numStages);
    }
}

void LofiProcessor::sectionLanes (int lowest, int highest, LaneMask* active) noexcept
{
    const auto in = [&] (int section) { return section >= lowest && section <= highest ? -1 : 0; };
    for (int g = 0; g < numGroups; ++g)
        active[g] = LaneMask { in (2 * g), in (2 * g), in (2 * g + 1), in (2 * g + 1) };
}

void LofiProcessor::processPairBlock (float* left, float* right, int numSamples, bool fading, bool heard) noexcept
{
    // Lane l of group g is section 2g + l / 2 of channel l % 2; the missing sixth section has zero
    // coefficients and states.
    PipeState state {};
    for (int g = 0; g < numGroups; ++g)
        for (int half = 0; half < 2 && 2 * g + half < numStages; ++half)
        {
            const Stage& stage = stages[2 * g + half];
            for (int k = 0; k < 5; ++k)
                for (int channel = 0; channel < 2; ++channel)
                    state.c[g][k][2 * half + channel] = stage.c[k];
            for (int channel = 0; channel < 2; ++channel)
            {
                state.v1[g][2 * half + channel] = stage.v1[channel];
                state.v2[g][2 * half + channel] = stage.v2[channel];
            }
        }

    // The last section's output of step t is sample t - (numStages - 1); left[i] still holds its input then.
    constexpr int lag = numStages - 1;
    const auto emit = [&](int i) __attribute__ ((always_inline))
    {
        const Lanes y = state.y[numGroups - 1] * outputFactor;
        if (fading)
        {
            const float xl = left[i], xr = right[i];
            // Where the gain has reached 1, the voice's own samples, as a voice fully in plays them (the sum
            // can round off them): a fade in may end inside a block.
            const float w = fade.nextGain();
            left[i] = w < 1.0f ? xl + (y[0] - xl) * w : y[0];
            right[i] = w < 1.0f ? xr + (y[1] - xr) * w : y[1];
        }
        else if (heard)
        {
            left[i] = y[0];
            right[i] = y[1];
        }
    };

    LaneMask active[numGroups] {};
    if (numSamples >= lag)
    {
        // The fill and the drain unrolled, each step with its sections known when compiled: step t of the fill
        // runs sections 0 to t, step d of the drain sections d + 1 onwards; between them every section has a
        // sample and the pipeline runs full.
        [&]<int... T> (std::integer_sequence<int, T...>) __attribute__ ((always_inline))
        {
            const auto fill = [&](int t) __attribute__ ((always_inline))
            {
                sectionLanes (0, t, active);
                pipeStep<true> (Lanes { left[t], right[t], 0.0f, 0.0f }, state, active);
            };
            (fill (T), ...);
        }
        (std::make_integer_sequence<int, lag>());

        for (int t = lag; t < numSamples; ++t)
        {
            pipeStep<false> (Lanes { left[t], right[t], 0.0f, 0.0f }, state, nullptr);
            emit (t - lag);
        }

        [&]<int... D> (std::integer_sequence<int, D...>) __attribute__ ((always_inline))
        {
            const auto drain = [&](int d) __attribute__ ((always_inline))
            {
                sectionLanes (d + 1, lag, active);
                pipeStep<true> (Lanes {}, state, active);
                emit (numSamples + d - lag);
            };
            (drain (D), ...);
        }
        (std::make_integer_sequence<int, lag>());
    }
    else
    {
        // A block shorter than the pipeline: every step has sections without a sample.
        for (int t = 0; t < numSamples + lag; ++t)
        {
            activeLanes (t, numSamples, active);
            const Lanes x = t < numSamples ? Lanes { left[t], right[t], 0.0f, 0.0f } : Lanes {};
            pipeStep<true> (x, state, active);
            if (t >= lag)
                emit (t - lag);
        }
    }

    for (int g = 0; g < numGroups; ++g)
        for (int half = 0; half < 2 && 2 * g + half < numStages; ++half)
            for (int channel = 0; channel < 2; ++channel)
            {
                stages[2 * g + half].v1[channel] = state.v1[g][2 * half + channel];
                stages[2 * g + half].v2[channel] = state.v2[g][2 * half + channel];
            }
}

// The switch is followed here as the block would follow it (processImpl then finds it followed), so a fade out
// that starts with this block is cut where it ends.
void LofiProcessor::processUntilOut (float* const* channels, int numSamples, int numChannels)
{
    const bool on = active.load();
    fade.follow (on);
    const int length = on ? numSamples : std::min (numSamples, fade.samplesLeft());
    if (length > 0)
        process (channels, channels, length, numChannels, numChannels);
}

void LofiProcessor::processImpl (const float* const*, float* const* out, int numSamples, int, int numOutputChannels)
{
    fade.follow (active.load());
    const int channels = std::min (numOutputChannels, 2);
    const bool fading = fade.isFading();
    const bool heard = fade.isFullyOn();

    if (channels == 2)
    {
        processPairBlock (out[0], out[1], numSamples, fading, heard);
        return;
    }

    for (int i = 0; channels == 1 && i < numSamples; ++i)
    {
        const float x = out[0][i];
        const float y = voice (x, 0);
        const float w = fading ? fade.nextGain() : 0.0f;
        if (fading && w < 1.0f)
            out[0][i] = x + (y - x) * w;
        else if (fading || heard)
            out[0][i] = y;
    }
}
} // namespace tessaro::dsp
