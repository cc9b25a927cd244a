#include "dsp/pitch/StftPitchShift.h"

// The streaming loop, with the transforms and the per-frame bin work inlined into it, is also built for
// AVX2 and picked at load time: the same operations in the same order on wider vectors (no fused
// multiply-add), so the same samples.
#if defined(__GNUC__) && defined(__x86_64__)
#define STFT_VECTOR_CLONES [[gnu::target_clones ("avx2", "default"), gnu::flatten]]
#else
#define STFT_VECTOR_CLONES
#endif

namespace stftpitchshift
{
StftPitchShift::StftPitchShift (std::size_t, std::size_t, double samplerate, bool)
    : fft (std::make_shared<RFFT>()),
      core (std::make_unique<StftPitchShiftCore<float>> (fft, fixedFramesize, fixedHopsize, samplerate)),
      stft (std::make_unique<STFT<float>> (fixedFramesize, fixedHopsize)), rate (samplerate)
{
    fft->prepare (fixedFramesize);
}

STFT_VECTOR_CLONES void StftPitchShift::shiftpitch (std::size_t size, const float* input, float* output,
                                                    const std::vector<double>& factors, double quefrency, double)
{
    core->factors (factors);
    core->quefrency (quefrency);

    (*stft) (size, input, output, [this] (std::vector<std::complex<float>>& dft) { core->shiftpitch (dft); });
}

void StftPitchShift::reset()
{
    stft->reset();
    core->reset();
}
} // namespace stftpitchshift
