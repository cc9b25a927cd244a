/*
 * Tests the STFT pitch shifter layer by layer: the real transform and its partial "head" variants,
 * the complex smbFft, the STFT framing, the bin resampler, the spectral-envelope core and the
 * streaming StftPitchShift. Streaming tests run a 1024-sample frame with a 128-sample hop, so
 * output arrives one frame late and every frame boundary falls on a multiple of 128 input samples.
 * A quefrency of 0 shifts the bins plainly, while a positive quefrency turns on the envelope
 * (lifter) path, which sets the lifter length from the sample rate. Several cores can share one
 * RFFT object through a shared_ptr, as the envelope tests do.
 */
#include "dsp/pitch/StftPitchShift.h"
#include "dsp/pitch/RFFT.h"
#include "dsp/pitch/Resampler.h"
#include "dsp/pitch/STFT.h"
#include "dsp/pitch/StftPitchShiftCore.h"

#include "dsp/SpaceTestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace
{
using stftpitchshift::StftPitchShift;
using Bins = std::vector<std::complex<float>>;

// The frame size: the unity test finds an impulse at 1000 coming out first at 2024.
constexpr long frameLatency = 1024;

// Builds a fresh shifter for each call, so no FIFO or envelope state carries over between the
// outputs that a test compares; the whole input goes through in one call with a single factor.
std::vector<float> shift (const std::vector<float>& input, double rate, double factor, double quefrency)
{
    StftPitchShift shifter (1024, 128, rate);
    std::vector<float> output (input.size());
    shifter.shiftpitch (input.size(), input.data(), output.data(), { factor }, quefrency);
    return output;
}

// ---------------------------------------------------------------------------------------------------------
// Real transform

template <typename T> void expectInverseOfForwardReturnsTheFrame (T tolerance)
{
    stftpitchshift::RFFT fft;

    // Sizes whose inverse runs its first stages one group at a time (8), in one vector of groups (64) and
    // in many.
    for (std::size_t size : { 2u, 8u, 64u, 1024u, 4096u })
    {
        const auto noise = spacetest::noise (size, 1.0f, (std::uint32_t) size);
        const std::vector<T> frame (noise.begin(), noise.end());
        // A real frame of N samples has N / 2 + 1 bins, from DC up to Nyquist; size 2 gives 2
        // bins.
        std::vector<std::complex<T>> bins (size / 2 + 1);
        std::vector<T> back (size);

        // The frame comes back with no rescaling, so the inverse must undo the forward transform's
        // 2/N scaling exactly.
        fft.fft (frame, bins);
        fft.ifft (bins, back);

        for (std::size_t i = 0; i < size; ++i)
            ASSERT_NEAR (back[i], frame[i], tolerance) << "size " << size << " sample " << i;
    }
}

TEST (RFFT, InverseOfForwardReturnsTheFrameAtEverySize)
{
    expectInverseOfForwardReturnsTheFrame<float> (1.0e-5f);
    expectInverseOfForwardReturnsTheFrame<double> (1.0e-12);
}

// With N = 64, the cosine sums to 32 * 0.75 = 24 on bin 5, and 24 * 2/64 = 0.75; the constant sums
// to 64 * 0.25 = 16 on bin 0, giving 0.5.
TEST (RFFT, ForwardScalesBinsByTwoOverN)
{
    // A cosine of amplitude a on bin 5 gives a in bin 5 (2/N scaling), a constant c gives 2c in bin 0.
    stftpitchshift::RFFT fft;
    const std::size_t n = 64;
    std::vector<double> frame (n);

    for (std::size_t i = 0; i < n; ++i)
        frame[i] = 0.25 + 0.75 * std::cos (2.0 * std::numbers::pi * 5.0 * (double) i / (double) n);

    std::vector<std::complex<double>> bins (n / 2 + 1);
    fft.fft (frame, bins);

    EXPECT_NEAR (bins[0].real(), 0.5, 1.0e-12);
    EXPECT_NEAR (bins[5].real(), 0.75, 1.0e-12);
    // The cosine starts at phase 0, so its bin is purely real.
    EXPECT_NEAR (std::abs (bins[5].imag()), 0.0, 1.0e-12);

    // Neighbouring bins 4 and 6, bin 1 and the Nyquist bin 32 must be empty, because a whole
    // number of cycles leaks into no other bin.
    for (std::size_t k : { 1u, 4u, 6u, 32u })
        EXPECT_NEAR (std::abs (bins[k]), 0.0, 1.0e-12) << "bin " << k;
}

// fftRealHead yields only the real parts of the first bins of a frame whose nonzero samples are
// all at its start, and ifftHead writes only the first samples of the inverse; both must equal the
// full transforms bit for bit, not just nearly.
template <typename T> void expectHeadsMatchTheFullTransforms()
{
    // (frame size, samples that are not 0, samples or bins asked for): a short lifter, the octave voice's
    // 48 kHz case, a head across a group boundary, and the whole frame.
    const struct
    {
        std::size_t size, nonzero, count;
    } cases[] = { { 2, 1, 2 },       { 8, 3, 5 },       { 64, 1, 1 },      { 64, 17, 33 },
                  { 1024, 49, 257 }, { 1024, 45, 513 }, { 1024, 97, 100 }, { 1024, 1024, 513 } };
    stftpitchshift::RFFT fft;

    for (const auto& c : cases)
    {
        const auto noise = spacetest::noise (c.size, 1.0f, (std::uint32_t) (c.size + c.nonzero));
        std::vector<T> frame (c.size, T (0));
        // The samples after the first c.nonzero stay 0, which is what the nonzero count passed to
        // fftRealHead tells it.
        std::copy_n (noise.begin(), c.nonzero, frame.begin());
        std::vector<std::complex<T>> bins (c.size / 2 + 1);
        fft.fft (frame, bins);

        std::vector<T> real (c.count);
        // The bin count is clipped to the N / 2 + 1 bins that exist, for example 2 for size 2 and
        // 513 for size 1024.
        fft.fftRealHead (frame, real.data(), c.nonzero, std::min (c.count, c.size / 2 + 1));

        for (std::size_t k = 0; k < std::min (c.count, c.size / 2 + 1); ++k)
            ASSERT_EQ (real[k], bins[k].real()) << "size " << c.size << " nonzero " << c.nonzero << " bin " << k;

        // head is prefilled with 7 so that any sample written past the asked-for count shows up as
        // a mismatch.
        std::vector<T> whole (c.size), head (c.size, T (7));
        fft.ifft (bins, whole);
        fft.ifftHead (bins, head, c.count);

        for (std::size_t i = 0; i < c.size; ++i)
            ASSERT_EQ (head[i], i < c.count ? whole[i] : T (7)) << "size " << c.size << " sample " << i;
    }
}

TEST (RFFT, HeadsOfTheTransformsAreTheFullTransformsBits)
{
    expectHeadsMatchTheFullTransforms<float>();
    expectHeadsMatchTheFullTransforms<double>();
}

TEST (RFFT, RejectsFrameSizesThatAreNotPowersOfTwo)
{
    stftpitchshift::RFFT fft;
    std::vector<float> frame (1000);
    Bins bins (501);

    try
    {
        fft.fft (frame, bins);
        FAIL() << "no error for 1000";
    }
    catch (const std::runtime_error& error)
    {
        // The message is checked word for word.
        EXPECT_STREQ (error.what(), "The specified frame size 1000 is not a power of 2! "
                                    "Please specify values like 1024, 2048, 4096 etc.");
    }

    // The transform classes also throw from their constructors: 0 and 1536 are not powers of two.
    EXPECT_THROW (stftpitchshift::CRFFT<double> (0), std::runtime_error);
    EXPECT_THROW (stftpitchshift::CRFFT<float> (1536), std::runtime_error);
}

// ---------------------------------------------------------------------------------------------------------
// smbFft

TEST (StftSmbFft, ForwardThenInverseScalesByNAndFindsTheBin)
{
    // The buffer interleaves real and imaginary parts, so 16 complex points take 32 floats; only
    // the real parts are set.
    const long n = 16;
    std::vector<float> buffer (2 * n);

    for (long i = 0; i < n; ++i)
        buffer[(std::size_t) (2 * i)] = (float) std::cos (2.0 * std::numbers::pi * 3.0 * (double) i / (double) n);

    const auto original = buffer;
    // Sign -1 runs the forward transform and +1 the inverse; neither normalises, so the round trip
    // leaves every value scaled by n = 16.
    stftpitchshift::STFT<float>::smbFft (buffer.data(), n, -1);

    // A real cosine on bin 3 puts n / 2 into bins 3 and n - 3.
    for (long k = 0; k < n; ++k)
    {
        const std::complex<float> bin (buffer[(std::size_t) (2 * k)], buffer[(std::size_t) (2 * k + 1)]);
        // A unit cosine on bin 3 gives n / 2 = 8 in bins 3 and 13 and nothing elsewhere.
        EXPECT_NEAR (std::abs (bin), (k == 3 || k == n - 3) ? n / 2.0f : 0.0f, 1.0e-4f) << "bin " << k;
    }

    stftpitchshift::STFT<float>::smbFft (buffer.data(), n, +1);

    for (std::size_t i = 0; i < buffer.size(); ++i)
        EXPECT_NEAR (buffer[i], original[i] * (float) n, 1.0e-4f) << "float " << i;
}

TEST (Stft, ASilentWindowGivesZeroBinsAndSilenceOut)
{
    // A tone for 2048 samples, then silence: the frames whose whole window is silent (the 24th to the 32nd)
    // hand the callback bins of 0, not the last sounding frame's; once only they reach the output, it is 0.
    stftpitchshift::STFT<float> stft (1024, 128);
    auto input = spacetest::sine (440.0, 48000.0, 4096);
    std::fill (input.begin() + 2048, input.end(), 0.0f);
    std::vector<float> output (input.size());
    std::vector<float> peaks;

    stft (input.size(), input.data(), output.data(),
          [&peaks] (Bins& bins)
          {
              float peak = 0.0f;

              for (const auto& bin : bins)
                  peak = std::max (peak, std::abs (bin));

              peaks.push_back (peak);
          });

    // One callback per hop: 4096 samples / 128 = 32 frames.
    ASSERT_EQ (peaks.size(), 32u);

    for (std::size_t k = 0; k < peaks.size(); ++k)
        EXPECT_EQ (peaks[k] > 0.0f, k < 23) << "frame " << k;

    // The last hop of output comes only from silent frames and must be exactly 0.
    for (std::size_t i = 4096 - 128; i < 4096; ++i)
        ASSERT_EQ (output[i], 0.0f) << "sample " << i;
}

// ---------------------------------------------------------------------------------------------------------
// Resampler

TEST (Resampler, OctaveDownReadsEveryOtherBinAndSilencesTheTop)
{
    // x[j] = (j, -j): the output at i must read position i * 513 / 256.
    Bins x (513), y (513, { 7.0f, 7.0f });

    for (std::size_t j = 0; j < x.size(); ++j)
        x[j] = { (float) j, -(float) j };

    // Factor 0.5 spreads the 513 input bins over 256 output bins, so r = 513 / 256 is about 2.004
    // and output 255 reads position 511.0.
    stftpitchshift::Resampler<float> (0.5).linear (x, y);

    const float r = 513.0f / 256.0f;

    for (std::size_t i : { 0u, 1u, 100u, 255u })
    {
        // x is linear in j, so linear interpolation returns the read position itself; for i = 100
        // that is about 200.4 and -200.4.
        EXPECT_NEAR (y[i].real(), (float) i * r, 1.0e-3f) << i;
        EXPECT_NEAR (y[i].imag(), -(float) i * r, 1.0e-3f) << i;
    }

    // Output 256 would read position 513.0, past the last bin 512, so the upper half is set to 0
    // instead of keeping the prefilled 7s.
    for (std::size_t i = 256; i < y.size(); ++i)
        ASSERT_EQ (y[i], std::complex<float> (0.0f, 0.0f)) << i;
}

TEST (Resampler, UpwardsWorksInPlaceAndUnityCopies)
{
    Bins x (9);

    for (std::size_t j = 0; j < x.size(); ++j)
        x[j] = { (float) (j * j), 1.0f };

    // Factor 1.5: M2 = 13, r = 9 / 13; in place, every read must still see the original values.
    Bins inPlace = x;
    // In place, the resampler must not overwrite a bin it still has to read.
    stftpitchshift::Resampler<float> (1.5).linear (inPlace, inPlace);

    const float r = 9.0f / 13.0f;

    for (std::size_t i = 0; i < inPlace.size(); ++i)
    {
        // The expected values come from the untouched copy x, so an early overwrite would show;
        // for i = 1, t = 0.692 and the value is 0 + (1 - 0) * 0.692. The largest t is 8 * 9 / 13 =
        // 5.54, so j + 1 stays inside the 9 bins.
        const float t = (float) i * r;
        const auto j = (std::size_t) t;
        const float expected = x[j].real() + (x[j + 1].real() - x[j].real()) * (t - (float) j);
        EXPECT_NEAR (inPlace[i].real(), expected, 1.0e-4f) << i;
    }

    Bins copy (9);
    stftpitchshift::Resampler<float> (1.0).linear (x, copy);
    // Factor 1 must reproduce the bins exactly, not just nearly.
    EXPECT_EQ (copy, x);
}

TEST (Resampler, FactorsThatAreNotPositiveSilence)
{
    const Bins x (16, { 1.0f, 2.0f });

    for (double factor : { 0.0, -0.5, 0.01, std::nan ("") })
    {
        Bins y (16, { 5.0f, 5.0f });
        // y is prefilled with 5s, so each factor listed must overwrite every bin with 0.
        stftpitchshift::Resampler<float> (factor).linear (x, y);

        for (const auto& value : y)
            ASSERT_EQ (value, std::complex<float> (0.0f, 0.0f)) << "factor " << factor;
    }
}

// ---------------------------------------------------------------------------------------------------------
// Spectral envelope

TEST (StftPitchShiftCore, LifterLengthFollowsTheRate)
{
    auto fft = std::make_shared<stftpitchshift::RFFT>();

    // The lifter length is quefrency times rate, rounded down: 0.001 s * 44100 = 44.1 gives 44,
    // while 48000 and 96000 give 48 and 96.
    for (auto [rate, samples] : { std::pair { 44100.0, 44u }, { 48000.0, 48u }, { 96000.0, 96u } })
    {
        stftpitchshift::StftPitchShiftCore<float> core (fft, 1024, 128, rate);
        core.quefrency (0.001);
        EXPECT_EQ (core.quefrencyInSamples(), samples) << rate;
    }
}

TEST (StftPitchShiftCore, SilentBinsEnterTheLogSpectrumAsMinusTwelve)
{
    auto fft = std::make_shared<stftpitchshift::RFFT>();
    stftpitchshift::StftPitchShiftCore<float> core (fft, 1024, 128, 44100.0);
    core.quefrency (0.001);

    // All-zero magnitudes must come out as an envelope of 1e-12 in every bin, a log of -12 rather
    // than minus infinity.
    core.computeEnvelope (std::vector<float> (513, 0.0f));

    for (float e : core.spectralEnvelope())
        ASSERT_NEAR (std::log10 (e), -12.0f, 1.0e-3f);
}

TEST (StftPitchShiftCore, SilentFramesCarryTheEnvelopeOfSilenceForTheLifterInUse)
{
    // A silent frame's envelope is that of an all-zero spectrum under the current lifter, whether it is the
    // first silent frame, a later one, or one after the lifter changed; and the frame stays silent.
    auto fft = std::make_shared<stftpitchshift::RFFT>();
    stftpitchshift::StftPitchShiftCore<float> core (fft, 1024, 128, 48000.0);
    core.factors ({ 0.5 });
    const auto tone = spacetest::sine (440.0, 48000.0, 1026);

    // 0.001 twice covers the first silent frame and a later one; 0.002 changes the lifter, and the
    // final 0.001 changes it back.
    for (double quefrency : { 0.001, 0.001, 0.002, 0.001 })
    {
        core.quefrency (quefrency);
        Bins sound (513);

        for (std::size_t k = 0; k < sound.size(); ++k)
            sound[k] = { tone[2 * k], tone[2 * k + 1] };

        core.shiftpitch (sound);
        // A frame whose bins are all zero, given signed-zero real parts; after shifting, every bin
        // must still have magnitude 0.
        Bins silence (513, { -0.0f, 0.0f });
        core.shiftpitch (silence);

        stftpitchshift::StftPitchShiftCore<float> fresh (fft, 1024, 128, 48000.0);
        fresh.quefrency (quefrency);
        fresh.computeEnvelope (std::vector<float> (513, 0.0f));

        for (std::size_t k = 0; k <= 256; ++k)
            ASSERT_EQ (core.spectralEnvelope()[k], fresh.spectralEnvelope()[k]) << quefrency << " bin " << k;

        for (const auto& bin : silence)
            ASSERT_EQ (std::abs (bin), 0.0f) << quefrency;
    }
}

TEST (StftPitchShiftCore, AShorterLifterForgetsWhatALongerOneKept)
{
    // The envelope under a lifter is the same whether or not a longer lifter ran before it.
    auto fft = std::make_shared<stftpitchshift::RFFT>();
    stftpitchshift::StftPitchShiftCore<float> switched (fft, 1024, 128, 48000.0), fresh (fft, 1024, 128, 48000.0);
    std::vector<float> magnitudes (513);

    for (std::size_t k = 0; k < magnitudes.size(); ++k)
        magnitudes[k] = 1.0f + 0.5f * std::sin (0.37f * (float) k) + 0.2f * (float) (k % 7);

    // The longer lifter runs first, then the shorter one on the same magnitudes; the result must
    // match a core that only ever used the shorter one.
    switched.quefrency (0.002);
    switched.computeEnvelope (magnitudes);
    switched.quefrency (0.001);
    switched.computeEnvelope (magnitudes);
    fresh.quefrency (0.001);
    fresh.computeEnvelope (magnitudes);

    for (std::size_t k = 0; k < magnitudes.size(); ++k)
        ASSERT_EQ (switched.spectralEnvelope()[k], fresh.spectralEnvelope()[k]) << "bin " << k;
}

TEST (StftPitchShiftCore, EnvelopeFollowsASmoothSpectrum)
{
    // A smooth tilt (magnitude 10 at DC falling to 0.1 at the top) survives liftering almost unchanged.
    auto fft = std::make_shared<stftpitchshift::RFFT>();
    stftpitchshift::StftPitchShiftCore<float> core (fft, 1024, 128, 44100.0);
    core.quefrency (0.001);

    std::vector<float> magnitudes (513);

    // The magnitudes fall on a straight line in log scale, from log 1 at DC to log -1 at bin 512,
    // with magnitude 1 at bin 256; the check allows 0.05 of a decade.
    for (std::size_t k = 0; k < magnitudes.size(); ++k)
        magnitudes[k] = std::pow (10.0f, 1.0f - 2.0f * (float) k / 512.0f);

    core.computeEnvelope (magnitudes);

    for (std::size_t k : { 20u, 128u, 256u, 400u })
        EXPECT_NEAR (std::log10 (core.spectralEnvelope()[k]), std::log10 (magnitudes[k]), 0.05f) << k;
}

// ---------------------------------------------------------------------------------------------------------
// Streaming shifter

TEST (StftPitchShift, UnityFactorIsTheInputOneFrameLateAtPlusThreeAndAHalfDecibels)
{
    // The overlap-add sums 2 w^2 / (N / 2 O) over eight Hann frames: a gain of 1.5.
    for (double quefrency : { 0.0, 0.001 })
    {
        std::vector<float> impulse (6000, 0.0f);
        impulse[1000] = 1.0f;

        // Both modes must pass an impulse unchanged apart from the delay and the 1.5 gain.
        const auto out = shift (impulse, 48000.0, 1.0, quefrency);

        EXPECT_EQ (spacetest::firstAbove (out, 0.1f), 1000 + frameLatency) << quefrency;
        EXPECT_NEAR (out[1000 + frameLatency], 1.5f, 0.03f) << quefrency;

        const auto tone = spacetest::sine (1000.0, 48000.0, 24000);
        const auto toneOut = shift (tone, 48000.0, 1.0, quefrency);
        // The RMS is measured over 12000 samples starting at 8000, well past the one-frame
        // start-up; 20 log10(1.5) is about 3.5 dB.
        const double gainDb = 20.0 * std::log10 (spacetest::rms (toneOut.data() + 8000, 12000) /
                                                 spacetest::rms (tone.data() + 8000, 12000));
        EXPECT_NEAR (gainDb, 20.0 * std::log10 (1.5), 0.1) << quefrency;
    }
}

TEST (StftPitchShift, OctaveDownHalvesTheFrequency)
{
    for (auto [rate, quefrency] : { std::pair { 48000.0, 0.0 }, { 48000.0, 0.001 }, { 44100.0, 0.001 } })
    {
        const auto out = shift (spacetest::sine (1000.0, rate, 24000), rate, 0.5, quefrency);
        // The search stretch starts 8000 samples in, after the frame latency and the start-up
        // frames.
        const double found = spacetest::dominantFrequency (out.data() + 8000, 8192, rate, 300.0, 1500.0, 2.0);
        EXPECT_NEAR (found, 500.0, 5.0) << rate << " Hz, quefrency " << quefrency;
    }
}

TEST (StftPitchShift, AFactorChangedWhileStreamingTakesHoldAtOnce)
{
    // One shifter goes up an octave, then down, then up again: each stretch lands where a fresh shifter
    // would put it, so no resampling is kept from the factor before.
    const double rate = 48000.0;
    // Three parts of 24576 samples each, which is 48 calls of 512 samples per part.
    const auto input = spacetest::sine (1000.0, rate, 3 * 24576);
    StftPitchShift shifter (1024, 128, rate);
    std::vector<float> output (input.size());

    for (const auto& [part, factor, expected] :
         { std::tuple { 0, 2.0, 2000.0 }, { 1, 0.5, 500.0 }, { 2, 2.0, 2000.0 } })
    {
        const auto start = (std::size_t) part * 24576;

        for (std::size_t i = start; i < start + 24576; i += 512)
            shifter.shiftpitch (512, input.data() + i, output.data() + i, { factor });

        // Measuring from 8000 samples into each part skips the 1024-sample stretch still carrying
        // the previous factor.
        const double found =
            spacetest::dominantFrequency (output.data() + start + 8000, 8192, rate, 300.0, 3000.0, 2.0);
        EXPECT_NEAR (found, expected, 10.0) << "factor " << factor;
    }
}

TEST (StftPitchShift, EnvelopeModeKeepsTheFormantWherePlainModeMovesIt)
{
    // A 200 Hz buzz with a formant at 1500 Hz, shifted an octave down.
    const double rate = 44100.0;
    const auto buzz = spacetest::formantBuzz (200.0, 1500.0, rate, 32768);

    // Energy near the 1500 Hz formant over energy in the 600 to 900 Hz band, where a plain
    // octave-down shift moves that formant (1500 becomes 750).
    auto formantRatio = [rate] (const std::vector<float>& y)
    {
        const float* steady = y.data() + 8192;
        return spacetest::bandEnergy (steady, 16384, rate, 1200.0, 1800.0) /
               spacetest::bandEnergy (steady, 16384, rate, 600.0, 900.0);
    };

    EXPECT_LT (formantRatio (shift (buzz, rate, 0.5, 0.0)), 0.1);
    // With the envelope kept, energy stays around 1500 Hz even though the harmonics move down an
    // octave.
    EXPECT_GT (formantRatio (shift (buzz, rate, 0.5, 0.001)), 1.5);
}

TEST (StftPitchShift, AnyBlockSplitStreamsTheSameOutput)
{
    // Calls shorter than a hop only move samples through the FIFOs; frames run when the 128th new
    // sample arrives, whatever the call sizes.
    const auto input = spacetest::noise (5000);
    const auto whole = shift (input, 44100.0, 0.5, 0.001);

    // 127, 128 and 129 sit around the hop, so frames must fire mid-call as well as at call
    // boundaries.
    for (std::size_t blockSize : { 1u, 100u, 127u, 128u, 129u, 1000u })
    {
        StftPitchShift shifter (1024, 128, 44100.0);
        // out starts as a copy of the input and each block is shifted in place; the result must
        // equal the single-call output exactly.
        std::vector<float> out (input);

        for (std::size_t start = 0; start < out.size(); start += blockSize)
        {
            const auto count = std::min (blockSize, out.size() - start);
            shifter.shiftpitch (count, out.data() + start, out.data() + start, { 0.5 }, 0.001); // in place
        }

        for (std::size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ (out[i], whole[i]) << "block " << blockSize << " sample " << i;
    }
}

TEST (StftPitchShift, SilenceStaysSilentAndAChordStaysBounded)
{
    const auto silentOut = shift (std::vector<float> (4096, 0.0f), 44100.0, 0.5, 0.001);
    // Silence in must give exactly 0 out, with no residue from the envelope floor.
    EXPECT_EQ (spacetest::peak (silentOut.data(), silentOut.size()), 0.0f);

    // Four partials below 5 kHz, the band the shifter is fed with in the product.
    std::vector<float> chord (16384, 0.0f);

    for (double frequency : { 300.0, 1100.0, 2500.0, 4700.0 })
    {
        const auto partial = spacetest::sine (frequency, 44100.0, chord.size(), 0.2);

        for (std::size_t i = 0; i < chord.size(); ++i)
            chord[i] += partial[i];
    }

    const double inputRms = spacetest::rms (chord.data(), chord.size());
    const float inputPeak = spacetest::peak (chord.data(), chord.size());

    for (auto [factor, quefrency] : { std::pair { 0.5, 0.001 }, { 0.97, 0.001 }, { 0.5, 0.0 }, { 2.0, 0.0 } })
    {
        const auto out = shift (chord, 44100.0, factor, quefrency);

        for (float s : out)
            ASSERT_TRUE (std::isfinite (s)) << factor;

        // Four partials of 0.2 peak at up to 0.8; the output may go up to three times the input
        // peak and must keep at least 0.3 of its RMS after the first 4096 samples.
        EXPECT_LT (spacetest::peak (out.data(), out.size()), 3.0f * inputPeak) << factor << " " << quefrency;
        EXPECT_GT (spacetest::rms (out.data() + 4096, 8192), 0.3 * inputRms) << factor << " " << quefrency;
    }
}

TEST (StftPitchShift, ResetForgetsEarlierAudio)
{
    StftPitchShift shifter (1024, 128, 44100.0);
    auto loud = spacetest::noise (3000);
    // Loud noise fills the shifter's buffers before the reset.
    shifter.shiftpitch (loud.size(), loud.data(), loud.data(), { 0.5 }, 0.001);

    shifter.reset();

    std::vector<float> silence (3000, 0.0f);
    // Without the reset, the noise would come out one frame later inside this silent stretch; the
    // peak must be exactly 0.
    shifter.shiftpitch (silence.size(), silence.data(), silence.data(), { 0.5 }, 0.001);
    EXPECT_EQ (spacetest::peak (silence.data(), silence.size()), 0.0f);
}

TEST (StftPitchShift, AnEmptyFactorListKeepsThePitch)
{
    const auto tone = spacetest::sine (1000.0, 48000.0, 12000);
    StftPitchShift shifter (1024, 128, 48000.0);
    std::vector<float> out (tone.size());

    // No factors at all; the 1000 Hz tone must still dominate once the 1024-sample delay has
    // passed, measured from sample 3000.
    shifter.shiftpitch (tone.size(), tone.data(), out.data(), {}, 0.0);

    EXPECT_NEAR (spacetest::dominantFrequency (out.data() + 3000, 8192, 48000.0, 500.0, 1500.0, 2.0), 1000.0, 5.0);
}
} // namespace
