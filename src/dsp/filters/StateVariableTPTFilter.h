#pragma once

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <vector>

namespace QEL
{
/** Sixteen bytes of a sample type, as a vector of lanes. */
template <typename SampleType> struct LanesOf;
template <> struct LanesOf<float>
{
    /** Four float lanes. */
    using Type = float __attribute__ ((vector_size (16)));
    /** The same lanes as float. */
    using Floats = Type;
};
template <> struct LanesOf<double>
{
    /** Two double lanes. */
    using Type = double __attribute__ ((vector_size (16)));
    /** The same lanes as float. */
    using Floats = float __attribute__ ((vector_size (8)));
};

/** JUCE's topology-preserving state-variable filter (same coefficients, same per-sample step, same
    interface), with its states open to a real snap to zero: JUCE 7 only snaps them when a build flag
    is set, and only on Intel. */
template <typename SampleType> class StateVariableTPTFilter
{
public:
    using Type = juce::dsp::StateVariableTPTFilterType;

    /** Low-pass, 1000 Hz, resonance 1/sqrt 2, 44100 Hz, two channels. */
    StateVariableTPTFilter() { update(); }

    /** Selects the low-, band- or high-pass output. */
    void setType (Type newType) noexcept { filterType = newType; }
    /** Sets the cut-off in Hz (below the Nyquist frequency) and recomputes the coefficients. */
    void setCutoffFrequency (SampleType hz) noexcept
    {
        cutoffFrequency = hz;
        update();
    }
    /** Sets the resonance (above 0; 1/sqrt 2 is flat) and recomputes the coefficients. */
    void setResonance (SampleType newResonance) noexcept
    {
        resonance = newResonance;
        update();
    }

    Type getType() const noexcept { return filterType; }
    SampleType getCutoffFrequency() const noexcept { return cutoffFrequency; }
    SampleType getResonance() const noexcept { return resonance; }

    /** Takes the rate, sizes one state pair per channel, clears them and recomputes the coefficients. */
    void prepare (const juce::dsp::ProcessSpec& spec)
    {
        sampleRate = spec.sampleRate;
        s1.resize (spec.numChannels);
        s2.resize (spec.numChannels);
        reset();
        update();
    }

    /** Clears every state. */
    void reset() noexcept
    {
        std::fill (s1.begin(), s1.end(), SampleType (0));
        std::fill (s2.begin(), s2.end(), SampleType (0));
    }

    /** Sets states of magnitude 1e-8 or less to zero. */
    void snapToZero() noexcept
    {
        for (auto* states : { &s1, &s2 })
            for (auto& s : *states)
                if (! (s < SampleType (-1.0e-8) || s > SampleType (1.0e-8)))
                    s = 0;
    }

    /** Filters one sample of a channel. */
    SampleType processSample (int channel, SampleType x) noexcept
    {
        auto& ls1 = s1[(size_t) channel];
        auto& ls2 = s2[(size_t) channel];

        const auto yHP = h * (x - ls1 * (g + R2) - ls2);
        const auto yBP = yHP * g + ls1;
        ls1 = yHP * g + yBP;
        const auto yLP = yBP * g + ls2;
        ls2 = yBP * g + yLP;

        switch (filterType)
        {
            case Type::bandpass: return yBP;
            case Type::highpass: return yHP;
            case Type::lowpass:
            default: return yLP;
        }
    }

    /** Filters the first one or two channels in place: processSample's step for each sample, with the states
        held in locals and, for two distinct channels, both channels stepped in the lanes of one vector. */
    void processBlock (float* const* channels, int numChannels, int numSamples) noexcept
    {
        switch (filterType)
        {
            case Type::bandpass: runBlock<Type::bandpass> (channels, numChannels, numSamples); break;
            case Type::highpass: runBlock<Type::highpass> (channels, numChannels, numSamples); break;
            case Type::lowpass:
            default: runBlock<Type::lowpass> (channels, numChannels, numSamples); break;
        }
    }

    /** Filters the first one or two channels in place through this filter, then through next: the output of
        processBlock here followed by next.processBlock, sample for sample, but in one loop, so that next's
        recurrence on one sample overlaps this one's on the following sample. */
    void processBlockThen (StateVariableTPTFilter& next, float* const* channels, int numChannels,
                           int numSamples) noexcept
    {
        switch (filterType)
        {
            case Type::bandpass: runThen<Type::bandpass> (next, channels, numChannels, numSamples); break;
            case Type::highpass: runThen<Type::highpass> (next, channels, numChannels, numSamples); break;
            case Type::lowpass:
            default: runThen<Type::lowpass> (next, channels, numChannels, numSamples); break;
        }
    }

    /** Number of channels with a state pair. */
    int getNumChannels() const noexcept { return (int) s1.size(); }

    /** The states of each channel, open for inspection. */
    std::vector<SampleType> s1 = std::vector<SampleType> (2), s2 = std::vector<SampleType> (2);

private:
    /** Both channels' states side by side: lanes 0 and 1 are left and right (for float, lanes 2 and 3 idle). */
    using Lanes = typename LanesOf<SampleType>::Type;

    /** One step of processSample with the coefficients passed in (gR2 = g + R2) and the chosen output; V is
        a sample or the Lanes of both channels, each lane with the same arithmetic in the same order. */
    template <Type output, typename V>
    static V step (V x, V& ls1, V& ls2, SampleType gain, SampleType gR2, SampleType norm) noexcept
    {
        const V yHP = norm * (x - ls1 * gR2 - ls2);
        const V yBP = yHP * gain + ls1;
        ls1 = yHP * gain + yBP;
        const V yLP = yBP * gain + ls2;
        ls2 = yBP * gain + yLP;

        if constexpr (output == Type::bandpass)
            return yBP;
        else if constexpr (output == Type::highpass)
            return yHP;
        else
            return yLP;
    }

    template <Type output> void runBlock (float* const* channels, int numChannels, int numSamples) noexcept
    {
        const SampleType gain = g, gR2 = g + R2, norm = h;

        if (numChannels >= 2 && channels[0] != channels[1])
        {
            // The two recurrences are serial chains of the same length: in the lanes of one vector they run
            // in the time of one.
            float* left = channels[0];
            float* right = channels[1];
            Lanes v1 {}, v2 {};
            v1[0] = s1[0], v1[1] = s1[1], v2[0] = s2[0], v2[1] = s2[1];

            for (int i = 0; i < numSamples; ++i)
            {
                Lanes x {};
                x[0] = (SampleType) left[i];
                x[1] = (SampleType) right[i];
                const Lanes y = step<output> (x, v1, v2, gain, gR2, norm);
                left[i] = (float) y[0];
                right[i] = (float) y[1];
            }

            s1[0] = v1[0], s1[1] = v1[1], s2[0] = v2[0], s2[1] = v2[1];
        }
        else
        {
            for (int channel = 0; channel < std::min (numChannels, 2); ++channel)
                runChannel<output> (channels[channel], s1[(size_t) channel], s2[(size_t) channel], numSamples);
        }
    }

    template <Type output>
    void runChannel (float* samples, SampleType& state1, SampleType& state2, int numSamples) noexcept
    {
        const SampleType gain = g, gR2 = g + R2, norm = h;
        SampleType l1 = state1, l2 = state2;

        for (int i = 0; i < numSamples; ++i)
            samples[i] = (float) step<output> ((SampleType) samples[i], l1, l2, gain, gR2, norm);

        state1 = l1, state2 = l2;
    }

    template <Type first>
    void runThen (StateVariableTPTFilter& next, float* const* channels, int numChannels, int numSamples) noexcept
    {
        switch (next.filterType)
        {
            case Type::bandpass: runPair<first, Type::bandpass> (next, channels, numChannels, numSamples); break;
            case Type::highpass: runPair<first, Type::highpass> (next, channels, numChannels, numSamples); break;
            case Type::lowpass:
            default: runPair<first, Type::lowpass> (next, channels, numChannels, numSamples); break;
        }
    }

    /** A sample of the first filter's output as the second one reads it: stored as float in between. */
    static SampleType throughFloat (SampleType y) noexcept { return (SampleType) (float) y; }
    /** The same for the lanes of both channels. Converted as whole vectors: GCC 12 folds a lane's round trip
        through float (lane read, cast, cast back, lane write) away. */
    static Lanes throughFloat (Lanes y) noexcept
    {
        using Floats = typename LanesOf<SampleType>::Floats;
        return __builtin_convertvector(__builtin_convertvector(y, Floats), Lanes);
    }

    template <Type first, Type second>
    void runPair (StateVariableTPTFilter& next, float* const* channels, int numChannels, int numSamples) noexcept
    {
        if (! (numChannels >= 2 && channels[0] != channels[1]))
        {
            for (int channel = 0; channel < std::min (numChannels, 2); ++channel)
                runChannelPair<first, second> (next, channel, channels[channel], numSamples);
            return;
        }

        const SampleType gainA = g, gR2A = g + R2, normA = h;
        const SampleType gainB = next.g, gR2B = next.g + next.R2, normB = next.h;
        float* left = channels[0];
        float* right = channels[1];
        Lanes a1 {}, a2 {}, b1 {}, b2 {};
        a1[0] = s1[0], a1[1] = s1[1], a2[0] = s2[0], a2[1] = s2[1];
        b1[0] = next.s1[0], b1[1] = next.s1[1], b2[0] = next.s2[0], b2[1] = next.s2[1];

        for (int i = 0; i < numSamples; ++i)
        {
            Lanes x {};
            x[0] = (SampleType) left[i];
            x[1] = (SampleType) right[i];
            const Lanes y = step<first> (x, a1, a2, gainA, gR2A, normA);
            const Lanes z = step<second> (throughFloat (y), b1, b2, gainB, gR2B, normB);
            left[i] = (float) z[0];
            right[i] = (float) z[1];
        }

        s1[0] = a1[0], s1[1] = a1[1], s2[0] = a2[0], s2[1] = a2[1];
        next.s1[0] = b1[0], next.s1[1] = b1[1], next.s2[0] = b2[0], next.s2[1] = b2[1];
    }

    template <Type first, Type second>
    void runChannelPair (StateVariableTPTFilter& next, int channel, float* samples, int numSamples) noexcept
    {
        const SampleType gainA = g, gR2A = g + R2, normA = h;
        const SampleType gainB = next.g, gR2B = next.g + next.R2, normB = next.h;
        SampleType a1 = s1[(size_t) channel], a2 = s2[(size_t) channel];
        SampleType b1 = next.s1[(size_t) channel], b2 = next.s2[(size_t) channel];

        for (int i = 0; i < numSamples; ++i)
        {
            const SampleType y = step<first> ((SampleType) samples[i], a1, a2, gainA, gR2A, normA);
            samples[i] = (float) step<second> (throughFloat (y), b1, b2, gainB, gR2B, normB);
        }

        s1[(size_t) channel] = a1, s2[(size_t) channel] = a2;
        next.s1[(size_t) channel] = b1, next.s2[(size_t) channel] = b2;
    }

    void update() noexcept
    {
        g = (SampleType) std::tan (juce::MathConstants<double>::pi * cutoffFrequency / sampleRate);
        R2 = (SampleType) (1.0 / resonance);
        h = (SampleType) (1.0 / (1.0 + R2 * g + g * g));
    }

    SampleType g = 0, h = 0, R2 = 0;
    Type filterType = Type::lowpass;
    SampleType cutoffFrequency = (SampleType) 1000;
    SampleType resonance = (SampleType) (1.0 / juce::MathConstants<double>::sqrt2);
    double sampleRate = 44100.0;
};
} // namespace QEL
