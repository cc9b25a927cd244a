#pragma once

#include "dsp/base/VectorLog10.h"
#include "dsp/base/VectorPow10.h"
#include "dsp/base/VectorSinCos.h"
#include "dsp/pitch/BinMath.h"
#include "dsp/pitch/RFFT.h"
#include "dsp/pitch/Resampler.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>
#include <type_traits>
#include <vector>

namespace stftpitchshift
{
/** The per-frame spectral work of the pitch shifter: analysis of each bin into magnitude and true
    frequency, an optional cepstral envelope that keeps formants in place, resampling of the spectrum by
    the pitch factor, and resynthesis with accumulated phases. Holds every work buffer, so a frame never
    allocates. */
template <typename T> class StftPitchShiftCore
{
public:
    /** A core for frames of framesize samples, hopsize apart, at samplerate, using the shared transform. */
    StftPitchShiftCore (std::shared_ptr<FFT> transform, std::size_t framesize, std::size_t hopsize, double samplerate)
        : fft (std::move (transform)), n (framesize), bins (framesize / 2 + 1),
          oversampling ((int) (framesize / hopsize)), stftfreqinc (samplerate / (double) framesize),
          stftphaseinc (2.0 * std::numbers::pi * (double) hopsize / (double) framesize), samplerate (samplerate),
          lastPhase (4097), phaseSum (4097), buffer (bins), resampleSource (bins), resampleNear (bins),
          resampleFar (bins), magnitudes (bins), logSpectrum (bins), cepstrum (framesize), envelope (bins),
          logEnvelope (bins), silentEnvelope (bins), binPhaseStep (bins), binFrequency (bins), workA (bins),
          workB (bins), workC (bins), workD (bins)
    {
        for (std::size_t k = 0; k < bins; ++k)
        {
            binPhaseStep[k] = (double) k * stftphaseinc;
            binFrequency[k] = (double) k * stftfreqinc;
        }
    }

    /** Sets the pitch factors; only the first is applied, and an empty list leaves the pitch unchanged. */
    void factors (const std::vector<double>& values) noexcept { factor = values.empty() ? 1.0 : values.front(); }

    /** The applied pitch factor. */
    double firstFactor() const noexcept { return factor; }

    /** Sets the envelope's quefrency in seconds; 0 switches the envelope off. */
    void quefrency (double seconds) noexcept
    {
        quefrencySeconds = seconds;
        quefrencySamples = seconds > 0.0 && std::isfinite (seconds) ? (std::size_t) (seconds * samplerate) : 0;
    }

    /** The lifter length in cepstral samples. */
    std::size_t quefrencyInSamples() const noexcept { return quefrencySamples; }

    /** Clears the analysis and synthesis phases. */
    void reset()
    {
        std::fill (lastPhase.begin(), lastPhase.end(), T (0));
        std::fill (phaseSum.begin(), phaseSum.end(), T (0));
    }

    /** Clears the synthesis phases, which move on with every frame, silent ones too; the analysis phases of
        silent frames stay 0. Only the bins in use are touched. */
    void restartSynthesis() noexcept { std::fill_n (phaseSum.begin(), bins, T (0)); }

    /** Shifts one frame of bins in place. */
    void shiftpitch (std::vector<std::complex<T>>& dft)
    {
        const bool silent = isSilent (dft);
        analyse (dft, silent);

        const bool envelopeMode = quefrencySeconds != 0.0;

        if (envelopeMode)
            flattenEnvelope (dft, silent);

        shift (dft);

        if (envelopeMode)
            restoreEnvelope (dft);

        synthesise (dft);
    }

    /** Magnitude -> log spectrum -> real cepstrum -> lifter -> spectral envelope, for the given magnitudes
        of the frame's bins. The result is left in envelope() (one value per bin). */
    void computeEnvelope (const std::vector<T>& mags) { computeEnvelope (mags, bins); }

    /** The last computed envelope; a shifted frame refreshes only the lower half of the bins, which it uses. */
    const std::vector<T>& spectralEnvelope() const noexcept { return envelope; }

private:
    using Bits = std::conditional_t<sizeof (T) == sizeof (std::uint32_t), std::uint32_t, std::uint64_t>;

    /** Whether every bin of the frame is 0 (either sign), as it is while the input is silent. */
    bool isSilent (const std::vector<std::complex<T>>& dft) const noexcept
    {
        const T* values = reinterpret_cast<const T*> (dft.data());
        const Bits magnitude = std::numeric_limits<Bits>::max() >> 1; // every bit but the sign
        Bits any = 0;

        for (std::size_t i = 0; i < 2 * bins; ++i)
            any |= std::bit_cast<Bits> (values[i]) & magnitude;

        return any == 0;
    }

    /** Turns each bin into the pair (magnitude, true frequency in Hz). In a silent frame every bin has
        length 0 and, its imaginary part being 0, phase 0. */
    void analyse (std::vector<std::complex<T>>& dft, bool silent)
    {
        double* real = workA.data();
        double* imag = workB.data();
        double* length = workC.data();
        double* phase = workD.data();

        for (std::size_t k = 0; k < bins; ++k)
        {
            real[k] = dft[k].real();
            imag[k] = dft[k].imag();
        }

        if (silent)
        {
            std::fill_n (length, bins, 0.0);
            std::fill_n (phase, bins, 0.0);
        }
        else
        {
            BinMath::lengths (real, imag, length, bins);
            BinMath::phases (real, imag, phase, bins);
        }

        unwrap (dft, length, phase);
    }

    /** The frequency of each bin from its phase advance since the last frame. */
    void unwrap (std::vector<std::complex<T>>& dft, const double* __restrict length,
                 const double* __restrict phase) noexcept
    {
        const double pi = std::numbers::pi;
        T* __restrict last = lastPhase.data();
        T* __restrict out = reinterpret_cast<T*> (dft.data());
        const double* __restrict step = binPhaseStep.data();
        const double* __restrict centre = binFrequency.data();

        for (std::size_t k = 0; k < bins; ++k)
        {
            double delta = phase[k] - (double) last[k] - step[k];
            last[k] = (T) phase[k];

            // The advance off its expected value, brought to [-pi, pi] by an even multiple of pi.
            int q = (int) (delta / pi);
            q = q >= 0 ? q + (q & 1) : q - (q & 1);
            delta -= pi * (double) q;

            const double frequency = centre[k] + delta * (double) oversampling / (2.0 * pi) * stftfreqinc;
            out[2 * k] = (T) (2.0 * length[k]);
            out[2 * k + 1] = (T) frequency;
        }
    }

    /** Doubles the cepstrum between 0 and the lifter length. The lifter zeroes everything above that length;
        the forward transform reads only the head below it, so those samples are never written. */
    void lifter()
    {
        const std::size_t q = quefrencySamples;

        for (std::size_t i = 1; i < std::min (q, n); ++i)
            cepstrum[i] *= T (2);
    }

    // The envelope covers the lower half of the bins only; the upper bins keep their magnitudes.
    std::size_t envelopeBins() const noexcept { return bins / 2 + 1; }

    /** computeEnvelope for the first count bins of the envelope; the others keep their last values. */
    void computeEnvelope (const std::vector<T>& mags, std::size_t count)
    {
        // The logarithms go through the log envelope's buffer, which is free until the transform fills it.
        T* logs = logEnvelope.data();
        if constexpr (std::is_same_v<T, float>)
            QEL::log10Block (mags.data(), logs, (int) bins); // std::log10's very bits
        else
            for (std::size_t k = 0; k < bins; ++k)
                logs[k] = std::log10 (mags[k]);

        for (std::size_t k = 0; k < bins; ++k)
            logSpectrum[k] = { mags[k] == T (0) ? T (-12) : logs[k], T (0) };

        // The lifter keeps the cepstrum up to the lifter length and zeroes the rest, so only that part is
        // transformed back, and only the real parts of the bins asked for are transformed forward.
        const std::size_t kept = std::min (quefrencySamples + 1, n);
        // The forward transform reads the cepstrum up to a power of two past the kept part, taking it as 0
        // there: what a longer lifter left beyond this one is cleared.
        if (cepstrumEnd > kept)
            std::fill (cepstrum.begin() + (std::ptrdiff_t) kept, cepstrum.begin() + (std::ptrdiff_t) cepstrumEnd,
                       T (0));

        cepstrumEnd = kept;
        fft->ifftHead (logSpectrum, cepstrum, kept);
        lifter();
        fft->fftRealHead (cepstrum, logEnvelope.data(), kept, count);

        if constexpr (std::is_same_v<T, float>)
            QEL::pow10Block (logEnvelope.data(), envelope.data(), (int) count); // std::pow's very bits
        else
            for (std::size_t k = 0; k < count; ++k)
                envelope[k] = std::pow (T (10), logEnvelope[k]);
    }

    void flattenEnvelope (std::vector<std::complex<T>>& dft, bool silent)
    {
        for (std::size_t k = 0; k < bins; ++k)
            magnitudes[k] = dft[k].real();

        if (silent)
            silenceEnvelope();
        else
            computeEnvelope (magnitudes, envelopeBins());

        for (std::size_t k = 0; k < envelopeBins(); ++k)
        {
            const T e = envelope[k];

            if (std::abs (e) < FLT_MIN || ! std::isfinite (e))
            {
                envelope[k] = T (0);
                dft[k].real (T (0));
            }
            else
            {
                dft[k].real (dft[k].real() / e);
            }
        }
    }

    /** The envelope of a silent frame (every magnitude 0): the same for every such frame with the same
        lifter, so it is computed on the first and copied on the others. */
    void silenceEnvelope() noexcept
    {
        const std::size_t count = envelopeBins();

        if (silentEnvelopeLifter == quefrencySamples)
        {
            std::copy_n (silentEnvelope.begin(), count, envelope.begin());
            return;
        }

        computeEnvelope (magnitudes, count);
        std::copy_n (envelope.begin(), count, silentEnvelope.begin());
        silentEnvelopeLifter = quefrencySamples;
    }

    void restoreEnvelope (std::vector<std::complex<T>>& dft)
    {
        for (std::size_t k = 0; k < envelopeBins(); ++k)
            dft[k].real (dft[k].real() * envelope[k]);
    }

    /** Resamples the bins by the pitch factor, as Resampler::linear does, and scales their frequencies. */
    void shift (std::vector<std::complex<T>>& dft)
    {
        if (! (factor == tableFactor)) // also rebuilds every frame for a NaN factor, which never tabulates
            tabulateResampling();

        if (tabulated)
            resample (dft);
        else
            Resampler<T> (factor).linear (dft, buffer);

        for (std::size_t k = 0; k < bins; ++k)
            dft[k] = { buffer[k].real(), (T) ((double) buffer[k].imag() * factor) };
    }

    /** Works out, for the current factor, the bin each output bin interpolates from and its two weights,
        exactly as Resampler::linear computes them; factors that copy or silence are left to it. */
    void tabulateResampling() noexcept
    {
        tableFactor = factor;
        const double stretched = std::trunc ((double) bins * factor);
        tabulated = factor != 1.0 && std::isfinite (factor) && factor > 0.0 && stretched >= 1.0;

        if (! tabulated)
            return;

        const auto ratio = (float) ((double) bins / stretched);
        resampledBins = factor < 1.0 ? (std::size_t) stretched : bins;

        for (std::size_t i = 0; i < resampledBins; ++i)
        {
            const float t = (float) i * ratio;
            const auto j = (std::size_t) t;
            const auto fraction = (T) (t - (float) j);
            // An output bin whose interpolation would read past the last bin keeps its previous value.
            resampleSource[i] = j + 1 < bins ? j : bins;
            resampleNear[i] = T (1) - fraction;
            resampleFar[i] = fraction;
        }
    }

    /** The bins resampled into buffer through the table; the bins above a lowered spectrum are silenced. */
    void resample (const std::vector<std::complex<T>>& dft) noexcept
    {
        for (std::size_t i = 0; i < resampledBins; ++i)
        {
            const std::size_t j = resampleSource[i];

            if (j < bins)
                buffer[i] = dft[j] * resampleNear[i] + dft[j + 1] * resampleFar[i];
        }

        for (std::size_t i = resampledBins; i < bins; ++i)
            buffer[i] = {};
    }

    /** Advances each bin's phase by its frequency and turns (magnitude, phase) back into a bin. */
    void synthesise (std::vector<std::complex<T>>& dft)
    {
        const double pi = std::numbers::pi;
        double* sum = workA.data();
        double* phase = workB.data();
        const T* in = reinterpret_cast<const T*> (dft.data());

        for (std::size_t k = 0; k < bins; ++k)
        {
            const double frequency = in[2 * k + 1];
            const double delta = (frequency - binFrequency[k]) / stftfreqinc * 2.0 * pi / (double) oversampling;
            sum[k] = (double) (T) ((double) phaseSum[k] + binPhaseStep[k] + delta);
        }

        wrap (sum, phase);

        // The float sine and cosine keep the library's very bits: the chain downstream hears their last bit. A
        // bin of magnitude 0 at a finite phase stays 0 without them (the bins above the shifted band, half of
        // them an octave down); whether that zero is +0 or -0 cannot reach the output, which the overlap-add
        // sums from +0.
        T* __restrict wrapped = phaseSum.data();

        for (std::size_t k = 0; k < bins; ++k)
            wrapped[k] = (T) phase[k];

        // Runs of silent bins (all the bins above an octave-down band) are cleared a run at a time.
        std::size_t k = 0;

        for (; k + silentRun <= bins; k += silentRun)
            if (isSilentRun (dft, k))
                std::memset (static_cast<void*> (dft.data() + k), 0, silentRun * sizeof (std::complex<T>));
            else
                resynthesiseRun (dft, wrapped, k, silentRun);

        if (k < bins)
            resynthesiseRun (dft, wrapped, k, bins - k);
    }

    /** Resynthesises count bins (at most silentRun) from first on, their sines and cosines taken together. */
    static void resynthesiseRun (std::vector<std::complex<T>>& dft, const T* wrapped, std::size_t first,
                                 std::size_t count) noexcept
    {
        T sines[silentRun], cosines[silentRun];

        if constexpr (std::is_same_v<T, float>)
            QEL::sinCosBlock (wrapped + first, sines, cosines, (int) count); // the library's very bits
        else
            for (std::size_t j = 0; j < count; ++j)
            {
                sines[j] = std::sin (wrapped[first + j]);
                cosines[j] = std::cos (wrapped[first + j]);
            }

        for (std::size_t j = 0; j < count; ++j)
            resynthesise (dft[first + j], wrapped[first + j], sines[j], cosines[j]);
    }

    static constexpr std::size_t silentRun = 8;
    using Run [[gnu::vector_size (silentRun * sizeof (T))]] = T;

    /** Whether each of the silentRun bins from first on has magnitude 0 and a finite phase (one whose
        difference with itself is 0), tested on whole vectors. */
    bool isSilentRun (const std::vector<std::complex<T>>& dft, std::size_t first) const noexcept
    {
        Run low, high, phase;
        std::memcpy (&low, dft.data() + first, sizeof (Run));
        std::memcpy (&high, dft.data() + first + silentRun / 2, sizeof (Run));
        std::memcpy (&phase, phaseSum.data() + first, sizeof (Run));
        const Run magnitude = __builtin_shufflevector (low, high, 0, 2, 4, 6, 8, 10, 12, 14);
        // Lanes of all ones where a bin is silent, folded in halves until lane 0 holds them all.
        auto silent = (magnitude == T (0)) & (phase - phase == T (0));
        silent &= __builtin_shufflevector (silent, silent, 4, 5, 6, 7, 0, 1, 2, 3);
        silent &= __builtin_shufflevector (silent, silent, 2, 3, 0, 1, 6, 7, 4, 5);
        silent &= __builtin_shufflevector (silent, silent, 1, 0, 3, 2, 5, 4, 7, 6);
        return silent[0] != 0;
    }

    /** One bin from its magnitude (the real part), its wrapped phase and that phase's sine and cosine. */
    static void resynthesise (std::complex<T>& bin, T wrapped, T sine, T cosine) noexcept
    {
        const T magnitude = bin.real();

        if (magnitude == T (0) && std::isfinite (wrapped))
            bin = {};
        else
            bin = { magnitude * cosine, magnitude * sine };
    }

    /** std::remainder (sum, 2 pi) of each phase sum. */
    void wrap (const double* sum, double* phase) const noexcept
    {
        if constexpr (std::is_same_v<T, float>)
            BinMath::wrapPhases (sum, phase, bins);
        else
            for (std::size_t k = 0; k < bins; ++k)
                phase[k] = std::remainder (sum[k], 2.0 * std::numbers::pi);
    }

    std::shared_ptr<FFT> fft;
    std::size_t n, bins;
    int oversampling;
    double stftfreqinc, stftphaseinc, samplerate;

    std::vector<T> lastPhase, phaseSum;
    double factor = 1.0;
    std::vector<std::complex<T>> buffer;

    // The resampling of the factor tableFactor: each output bin's source bin (bins where it keeps its value)
    // and the weights of that bin and the next; the output bins from resampledBins on are 0.
    double tableFactor = std::numeric_limits<double>::quiet_NaN();
    bool tabulated = false;
    std::size_t resampledBins = 0;
    std::vector<std::size_t> resampleSource;
    std::vector<T> resampleNear, resampleFar;

    double quefrencySeconds = 0.0;
    std::size_t quefrencySamples = 0;
    std::vector<T> magnitudes;
    std::vector<std::complex<T>> logSpectrum;
    std::vector<T> cepstrum;
    std::size_t cepstrumEnd = 0; // the cepstrum is 0 from here on
    std::vector<T> envelope, logEnvelope;
    // The envelope of a silent frame for the lifter length silentEnvelopeLifter (none yet at the start).
    std::vector<T> silentEnvelope;
    std::size_t silentEnvelopeLifter = std::numeric_limits<std::size_t>::max();

    std::vector<double> binPhaseStep, binFrequency; // k times the phase advance and the spacing of bin k
    std::vector<double> workA, workB, workC, workD; // one frame's per-bin values on their way through BinMath
};
} // namespace stftpitchshift
