#include "dsp/pitch/StftPitchShift.h"

#include "dsp/base/VectorCpu.h"

// The streaming loop, with the transforms and the per-frame bin work inlined into it, is also built for
// AVX2 and run where the processor has it: the same operations in the same order on wider vectors (no
// fused multiply-add), so the same samples.

namespace stftpitchshift
{
StftPitchShift::StftPitchShift (std::size_t, std::size_t, double samplerate, bool)
    : fft (std::make_shared<RFFT>()),
      core (std::make_unique<StftPitchShiftCore<float>> (fft, fixedFramesize, fixedHopsize, samplerate)),
      stft (std::make_unique<STFT<float>> (fixedFramesize, fixedHopsize)), rate (samplerate)
{
    fft->prepare (fixedFramesize);
}

void StftPitchShift::shiftpitch (std::size_t size, const float* input, float* output,
                                 const std::vector<double>& factors, double quefrency, double)
{
    holdsSound = holdsSound || size > 0;
    QEL::vectorCpu::withAvx2 (
        [&]
        {
            core->factors (factors);
            core->quefrency (quefrency);

            (*stft) (size, input, output, [this] (std::vector<std::complex<float>>& dft) { core->shiftpitch (dft); });
        });
}

// A shifter that took no sample since it was built or reset holds only zeros: it is left as it is.
void StftPitchShift::reset()
{
    if (! holdsSound)
        return;

    stft->reset();
    core->reset();
    holdsSound = false;
}

void StftPitchShift::restartPhases() noexcept
{
    if (! holdsSound)
        return;

    stft->restartHops();
    core->restartSynthesis();
}
} // namespace stftpitchshift
