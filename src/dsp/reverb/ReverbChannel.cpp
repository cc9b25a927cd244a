/*
 * Turns channel-unit parameter values into settings for the pre-delay, early taps, diffuser and
 * late lines, and runs one block at a time: input high-pass and low-pass, a gate, the pre-delay,
 * the multitap, the optional diffuser, the late lines summed, then a mix of dry, pre-delayed,
 * early and late signals into outBuffer. Setters store every value in the parameters map first,
 * and UpdateLines and SetSamplerate read them back from there. Filter designs are made on the
 * setter thread and handed to the audio thread under a spin lock that the audio side only tries,
 * at the start of each block. SetSamplerate must run before Process, since it sizes the block
 * buffers that limit how many samples a block takes.
 */
#include "dsp/reverb/ReverbChannel.h"

#include "dsp/reverb/ShaRandom.h"

#include <algorithm>
#include <cmath>

namespace CloudSeed
{
namespace
{
    // A switch counts as on from 0.5 upwards, so 0.49 is off and 0.5 is on.
    bool isOn (double value) noexcept
    {
        return value >= 0.5;
    }

    // Start phases differ between every modulated block of both channels.
    std::uint32_t phaseSeedFor (ChannelLR side, std::uint32_t part) noexcept
    {
        // Parts in use are 1 (pre-delay), 2 (diffuser) and 10 to 15 (lines), all below 1000, so
        // each side's seeds differ from the other side's whenever the two sides cast to different
        // integers.
        return (std::uint32_t) side * 1000u + part;
    }
} // namespace

ReverbChannel::ReverbChannel (ChannelLR side, const DelayLimits& limits, QEL::PageArena* memory)
    : preDelay (44100, 100, phaseSeedFor (side, 1), memory), multitap (memory),
      diffuser (phaseSeedFor (side, 2), limits, memory), highPass (AudioLib::Biquad::HighPass),
      lowPass (AudioLib::Biquad::LowPass), tempBuffer (QEL::ArenaAllocator<double> (memory)),
      outBuffer (QEL::ArenaAllocator<double> (memory)), channelLr (side), highPassRunning (AudioLib::Biquad::HighPass),
      lowPassRunning (AudioLib::Biquad::LowPass)
{
    // Line i takes part 10 + i, which keeps its phase seed apart from the pre-delay's and the
    // diffuser's.
    for (std::size_t i = 0; i < lines.size(); ++i)
        lines[i] = std::make_unique<DelayLine> (phaseSeedFor (side, 10 + (std::uint32_t) i), limits, memory);

    // Every key gets an entry, so GetParameter finds a stored 0 rather than a missing key, and
    // SetSamplerate can reread each key before any has been set.
    for (int key = 0; key < Parameter::Count; ++key)
        parameters[(Parameter) key] = 0.0;

    crossSeed = 0.0;
    // runFromPreDelay runs at most numLines lines, but its late scale uses this count, giving
    // 1/sqrt(8) until LineCount is set.
    lineCount = 8;
    diffuser.SetInterpolationEnabled (true);

    highPass.Frequency = 20.0;
    highPass.Q = 0.7;
    highPass.Update();
    lowPass.Frequency = 20000.0;
    lowPass.Q = 0.7;
    lowPass.Update();
    // The rate stays 44100 until SetSamplerate, so every sample count computed before then uses
    // 44100.
    samplerate = 44100;

    // Publishing sets filtersDirty, so the take right after it copies these designs into the
    // running filters at once.
    publishFilters();
    takeFilters();
}

double ReverbChannel::GetParameter (Parameter key) const
{
    const auto it = parameters.find (key);
    // find keeps the method const and adds no entry for a missing key.
    return it == parameters.end() ? 0.0 : it->second;
}

void ReverbChannel::SetParameter (Parameter key, double value)
{
    // The value is stored before acting on it, because UpdateLines and SetSamplerate read keys
    // back through GetParameter.
    parameters[key] = value;

    switch (key)
    {
        case TapCount:
            multitap.count = (int) value;
            multitap.Update();
            break;
        case TapLength:
            // Milliseconds become whole samples, truncated: 30 ms at 48000 Hz gives 1440.
            multitap.lengthSamples = (int) (samplerate * (value / 1000.0));
            multitap.Update();
            break;
        case TapGain:
            multitap.gain = value;
            multitap.Update();
            break;
        case TapDecay:
            multitap.decay = value;
            multitap.Update();
            break;
        case DiffusionEnabled:
            // A clear is requested only when the switch actually changes state; beginBlock carries
            // it out on the audio thread.
            if (isOn (value) != diffuserEnabled.load())
                clearDiffuserRequest = true;
            diffuserEnabled = isOn (value);
            break;
        case DiffusionStages: diffuser.stages = (int) value; break;
        case DiffusionDelay: diffuser.SetDelay ((int) (samplerate * (value / 1000.0))); break;
        case DiffusionFeedback: diffuser.SetFeedback (value); break;
        case SingleLine:
            singleLine = isOn (value);
            UpdateLines();
            break;
        // No recomputation is needed: every line is always set up, and the count only limits how
        // many run in the next block.
        case LineCount: lineCount = (int) value; break;
        case LineDelay:
        case LineDecay:
        case LineDelayRight:
        case LineDecayRight:
        case LineModAmount:
        case LineModRate:
        case LateDiffusionModAmount:
        case LateDiffusionModRate: UpdateLines(); break;
        case EarlyDiffusionModAmount: diffuser.SetModAmount (samplerate * (value / 1000.0)); break;
        case EarlyDiffusionModRate: diffuser.SetModRate (value); break;
        case TapSeed:
            multitap.seed = (int) value;
            multitap.UpdateSeeds();
            multitap.Update();
            break;
        case DiffusionSeed:
            diffuser.seed = (int) value;
            diffuser.UpdateSeeds();
            break;
        case DelaySeed:
            delayLineSeed = (int) value;
            UpdateLines();
            break;
        case PostDiffusionSeed:
            postDiffusionSeed = (int) value;
            setPostDiffusionSeeds();
            break;
        case CrossSeed:
            // Only the right channel gives its lines and post diffusers the cross seed; the left
            // keeps 0 there, while its multitap and diffuser still take the value.
            crossSeed = channelLr == ChannelLR::Right ? value : 0.0;
            multitap.crossSeed = value;
            multitap.UpdateSeeds();
            multitap.Update();
            diffuser.crossSeed = value;
            diffuser.UpdateSeeds();
            UpdateLines();
            setPostDiffusionSeeds();
            break;
        case DryOut: dryOut = value; break;
        case PredelayOut: predelayOut = value; break;
        case EarlyOut: earlyOut = value; break;
        case MainOut: mainOut = value; break;
        case HiPassEnabled: hiPassEnabled = isOn (value); break;
        case LowPassEnabled: lowPassEnabled = isOn (value); break;
        case ModEnabled:
            modEnabled = isOn (value);
            UpdateLines();
            break;
        case LateDiffusionEnabled:
        case LateDiffusionStages:
        case LateDiffusionDelay:
        case LateDiffusionFeedback:
        case PostLowShelfGain:
        case PostLowShelfFrequency:
        case PostHighShelfGain:
        case PostHighShelfFrequency:
        case PostCutoffFrequency:
        case LowShelfEnabled:
        case HighShelfEnabled:
        case CutoffEnabled:
        case LateStageTap:
        // These keys act on every late line, through applyLineKey.
        case Interpolation: applyLineKey (key, value); break;
        default: break;
    }
}

void ReverbChannel::applyLineKey (Parameter key, double value)
{
    bool filtersChanged = false;

    for (auto& line : lines)
    {
        switch (key)
        {
            case LateDiffusionEnabled:
                if (isOn (value) != line->diffuserEnabled.load())
                    line->clearDiffuserRequest = true;
                line->diffuserEnabled = isOn (value);
                break;
            case LateDiffusionStages: line->diffuser.stages = (int) value; break;
            case LateDiffusionDelay: line->diffuser.SetDelay ((int) (samplerate * (value / 1000.0))); break;
            case LateDiffusionFeedback: line->diffuser.SetFeedback (value); break;
            // A gain of exactly 0 is replaced by 0.001 before the shelf design is updated.
            case PostLowShelfGain: line->lowShelf.Gain = value == 0.0 ? 0.001 : value; break;
            case PostLowShelfFrequency: line->lowShelf.Frequency = value; break;
            case PostHighShelfGain: line->highShelf.Gain = value == 0.0 ? 0.001 : value; break;
            case PostHighShelfFrequency: line->highShelf.Frequency = value; break;
            case PostCutoffFrequency: line->cutoffFilter.SetCutoff (value); break;
            case LowShelfEnabled: line->lowShelfEnabled = isOn (value); break;
            case HighShelfEnabled: line->highShelfEnabled = isOn (value); break;
            case CutoffEnabled: line->cutoffEnabled = isOn (value); break;
            case LateStageTap: line->lateStageTap = isOn (value); break;
            case Interpolation: line->diffuser.SetInterpolationEnabled (isOn (value)); break;
            default: break;
        }

        if (key == PostLowShelfGain || key == PostLowShelfFrequency)
            line->lowShelf.Update();
        if (key == PostHighShelfGain || key == PostHighShelfFrequency)
            line->highShelf.Update();
        // The keys that lie from PostLowShelfGain to PostCutoffFrequency in the enum's order
        // change a filter design that the audio thread must be handed.
        filtersChanged = filtersChanged || (key >= PostLowShelfGain && key <= PostCutoffFrequency);
    }

    // The designs are published once, after all lines are set, so the audio thread never takes a
    // set in which only some lines have the new value.
    if (filtersChanged)
        publishFilters();
}

void ReverbChannel::setPostDiffusionSeeds()
{
    for (std::size_t j = 0; j < lines.size(); ++j)
    {
        auto& lineDiffuser = lines[j]->diffuser;
        // Line j takes postDiffusionSeed × (j + 1): seed 7 gives 7, 14 and so on up to 42. The
        // product is formed in 64 bits.
        lineDiffuser.seed = (std::int64_t) postDiffusionSeed * (std::int64_t) (j + 1);
        lineDiffuser.crossSeed = crossSeed;
        lineDiffuser.UpdateSeeds();
    }
}

void ReverbChannel::UpdateLines()
{
    // Only the right channel in single-line mode reads the Right keys; every other case reads
    // LineDelay and LineDecay.
    const bool rightSingle = channelLr == ChannelLR::Right && singleLine.load();
    const double delayMs = GetParameter (rightSingle ? LineDelayRight : LineDelay);
    const double decaySeconds = GetParameter (rightSingle ? LineDecayRight : LineDecay);

    // The delay is truncated to whole samples: 100 ms at 48000 Hz gives 4800.
    const double delaySamples = (int) ((delayMs / 1000.0) * samplerate);
    const double decaySamples = decaySeconds * samplerate;
    const bool modulate = modEnabled.load();
    const double modAmount = modulate ? (GetParameter (LineModAmount) / 1000.0) * samplerate : 0.0;
    const double modRate = GetParameter (LineModRate);
    const double lateModAmount = modulate ? samplerate * (GetParameter (LateDiffusionModAmount) / 1000.0) : 0.0;
    const double lateModRate = GetParameter (LateDiffusionModRate);

    // The series holds 3 × numLines values: the first six spread the delays, the next six the
    // modulation depths and the last six the rates. It is drawn again only when a seed changes.
    if (lineSeries.empty() || lineSeriesSeed != delayLineSeed || lineSeriesCrossSeed != crossSeed)
    {
        lineSeries = AudioLib::ShaRandom::Generate (delayLineSeed, 3 * numLines, crossSeed);
        lineSeriesSeed = delayLineSeed;
        lineSeriesCrossSeed = crossSeed;
    }
    const auto& r = lineSeries;

    for (std::size_t i = 0; i < lines.size(); ++i)
    {
        auto& line = *lines[i];
        // Each line's depth is scaled by 0.7 plus 0.3 times its value in the series: with a series
        // value of 0.5 and a depth of 48 samples, this gives 0.85 × 48 = 40.8.
        const double amount = (r[numLines + i] * 0.3 + 0.7) * modAmount;
        double d = singleLine.load() ? delaySamples : (r[i] + 0.5) * delaySamples;
        // The delay is held at least two samples above the line's modulation depth.
        d = std::max (amount + 2.0, d);

        // Kill is checked before freeze, so it wins when both are set. Otherwise the feedback
        // falls by 60 dB over the decay time: d = 4800 with a 2 s decay at 48000 Hz (96000
        // samples) gives 10^(−0.15) ≈ 0.708, and a decay of 0 gives feedback 0.
        line.delay.sampleDelay = (int) d;
        if (kill.load())
            line.feedback = 0.5;
        else if (freeze.load())
            line.feedback = 1.0;
        else
            line.feedback = std::pow (10.0, (d / decaySamples) * -60.0 / 20.0);

        line.delay.modAmountTarget = (float) amount;
        // The rate is stored in cycles per sample: 2 Hz at 48000 Hz with a factor of 0.85 gives
        // about 3.5e-5.
        line.delay.modRate = (r[2 * numLines + i] * 0.3 + 0.7) * modRate / samplerate;
        line.diffuser.SetModAmount (lateModAmount);
        line.diffuser.SetModRate (lateModRate);
    }
}

void ReverbChannel::SetPreDelay (double ms)
{
    parameters[PreDelay] = ms;
    // The pre-delay is truncated to whole samples at the current rate, and the stored milliseconds
    // let SetSamplerate compute it again.
    preDelay.sampleDelay = (int) (samplerate * (ms / 1000.0));
}

void ReverbChannel::SetHighPass (double hz)
{
    parameters[HighPass] = hz;
    highPass.Frequency = hz;
    highPass.Update();
    // Only the design changes here; the running filter takes the new coefficients at the next
    // block.
    publishFilters();
}

void ReverbChannel::SetLowPass (double hz)
{
    parameters[LowPass] = hz;
    lowPass.Frequency = hz;
    lowPass.Update();
    publishFilters();
}

void ReverbChannel::publishFilters() noexcept
{
    FilterCoefficients c { highPass.GetCoefficients(), lowPass.GetCoefficients(), {} };
    for (std::size_t i = 0; i < lines.size(); ++i)
        c.lines[i] = lines[i]->GetFilterCoefficients();

    // The lock is held only for the copy. Because the audio side only tries the lock, it never
    // waits on this.
    const juce::SpinLock::ScopedLockType lock (filterLock);
    publishedFilters = c;
    filtersDirty = true;
}

void ReverbChannel::takeFilters() noexcept
{
    // If the setter holds the lock, filtersDirty stays set, so the next block tries again.
    const juce::SpinLock::ScopedTryLockType lock (filterLock);
    if (! lock.isLocked() || ! filtersDirty)
        return;

    applyFilters (publishedFilters);
    filtersDirty = false;
}

void ReverbChannel::applyFilters (const FilterCoefficients& c) noexcept
{
    highPassRunning.SetCoefficients (c.highPass);
    lowPassRunning.SetCoefficients (c.lowPass);
    for (std::size_t i = 0; i < lines.size(); ++i)
        lines[i]->SetFilterCoefficients (c.lines[i]);
}

void ReverbChannel::SetSamplerate (int rate, int bufferSize)
{
    samplerate = rate;
    diffuser.SetSamplerate (rate, bufferSize);

    preDelay.SetBufferSize (bufferSize);
    // Ramps last about a tenth of a second: 4800 steps at 48000 Hz.
    preDelay.SetModRampSteps ((int) std::floor (rate * (double) 0.1f));
    // The pre-delay store holds one second at the new rate.
    preDelay.SetLength (rate);

    for (auto* filter : { &highPass, &lowPass })
    {
        filter->Samplerate = rate;
        filter->Update();
    }

    // The buffers hold at least one sample, so a block size of 0 still leaves valid storage.
    // Process clamps each block to this size.
    tempBuffer.assign ((std::size_t) std::max (bufferSize, 1), 0.0);
    outBuffer.assign ((std::size_t) std::max (bufferSize, 1), 0.0);
    multitap.SetSamplerate (rate, bufferSize);

    for (auto& line : lines)
        line->SetSamplerate (rate, bufferSize);

    // Every value kept in samples is recomputed from its stored milliseconds or rate for the new
    // rate. UpdateLines comes last, so the lines see the new rate.
    preDelay.sampleDelay = (int) (rate * (GetParameter (PreDelay) / 1000.0));
    SetParameter (TapLength, GetParameter (TapLength));
    SetParameter (DiffusionDelay, GetParameter (DiffusionDelay));
    SetParameter (LateDiffusionDelay, GetParameter (LateDiffusionDelay));
    SetParameter (EarlyDiffusionModRate, GetParameter (EarlyDiffusionModRate));
    SetParameter (EarlyDiffusionModAmount, GetParameter (EarlyDiffusionModAmount));
    UpdateLines();

    // No block runs now: the depths for the new rate, the new pre-delay and the filter designs take effect
    // from the first sample (a depth would otherwise glide there from the old rate's, and a pre-delay shorter
    // than one modulation update would drop the first samples after preparing).
    settleDepths();
    preDelay.Update();
    publishFilters();
    takeFilters();
}

void ReverbChannel::settleDepths() noexcept
{
    preDelay.SettleDepth();
    diffuser.SettleDepths();
    for (auto& line : lines)
        line->SettleDepths();
}

void ReverbChannel::ClearBuffers() noexcept
{
    std::fill (tempBuffer.begin(), tempBuffer.end(), 0.0);
    std::fill (outBuffer.begin(), outBuffer.end(), 0.0);
    for (auto* filter : { &highPass, &lowPass, &highPassRunning, &lowPassRunning })
        filter->ClearBuffers();
    preDelay.ClearBuffers();
    multitap.ClearBuffers();
    diffuser.ClearBuffers();
    // The diffuser is empty now: a clear still requested by a switch would only repeat this on the audio thread.
    clearDiffuserRequest = false;
    for (auto& line : lines)
        line->ClearBuffers();
}

void ReverbChannel::Restart() noexcept
{
    // As ClearBuffers, but the stores are made to read as zeros rather than zeroed (work independent of their
    // size), and the block buffers, which a block writes before it reads them, are left as they are.
    for (auto* filter : { &highPass, &lowPass, &highPassRunning, &lowPassRunning })
        filter->ClearBuffers();
    clearDiffuserRequest = false;
    preDelay.Restart();
    // As at the end of SetSamplerate: the pre-delay reads at its set delay from the first sample.
    preDelay.Update();
    multitap.Restart();
    diffuser.Restart();
    for (auto& line : lines)
        line->Restart();
}

void ReverbChannel::RestartModulation() noexcept
{
    preDelay.Restart();
    preDelay.Update();
    diffuser.Restart();
    for (auto& line : lines)
        line->RestartModulation();
}

void ReverbChannel::Process (const double* input, int n) noexcept
{
    // A block longer than the buffers processes only their size, and the rest of the input is
    // ignored.
    n = std::min (n, (int) outBuffer.size());
    if (n <= 0)
        return;

    beginBlock();
    filterInput (input, n, hiPassEnabled.load (std::memory_order_relaxed),
                 lowPassEnabled.load (std::memory_order_relaxed));
    runFromPreDelay (input, n);
}

void ReverbChannel::ProcessPair (ReverbChannel& left, const double* inputL, ReverbChannel& right, const double* inputR,
                                 int n) noexcept
{
    const int nL = std::min (n, (int) left.outBuffer.size());
    const bool highPassOn = left.hiPassEnabled.load (std::memory_order_relaxed);
    const bool lowPassOn = left.lowPassEnabled.load (std::memory_order_relaxed);
    // The shared pass is used only when both channels take the same block length and have the same
    // filters switched on; otherwise each channel runs alone.
    if (nL <= 0 || nL != std::min (n, (int) right.outBuffer.size()) ||
        highPassOn != right.hiPassEnabled.load (std::memory_order_relaxed) ||
        lowPassOn != right.lowPassEnabled.load (std::memory_order_relaxed))
    {
        left.Process (inputL, n);
        right.Process (inputR, n);
        return;
    }

    // The channels share nothing, so their input filters (each a recursion) run side by side in one pass.
    left.beginBlock();
    right.beginBlock();
    const double* filteredL = inputL;
    const double* filteredR = inputR;
    auto* tempL = left.tempBuffer.data();
    auto* tempR = right.tempBuffer.data();
    // The second filter reads and writes the same temp buffer, so it works in place on the first
    // filter's output.
    if (highPassOn)
    {
        AudioLib::Biquad::ProcessPair (left.highPassRunning, filteredL, tempL, right.highPassRunning, filteredR, tempR,
                                       nL);
        filteredL = tempL;
        filteredR = tempR;
    }
    if (lowPassOn)
    {
        AudioLib::Biquad::ProcessPair (left.lowPassRunning, filteredL, tempL, right.lowPassRunning, filteredR, tempR,
                                       nL);
        filteredL = tempL;
        filteredR = tempR;
    }
    // With both filters off, the input is gated straight from the caller's buffer into temp.
    left.gateInput (filteredL, nL);
    right.gateInput (filteredR, nL);
    // The unfiltered input is passed on, because the dry term of the mix uses it.
    left.runFromPreDelay (inputL, nL);
    right.runFromPreDelay (inputR, nL);
}

void ReverbChannel::beginBlock() noexcept
{
    takeFilters();
    if (clearDiffuserRequest.exchange (false))
        diffuser.ClearBuffers();
}

void ReverbChannel::filterInput (const double* input, int n, bool highPassOn, bool lowPassOn) noexcept
{
    auto* temp = tempBuffer.data();

    // Each input filter hears only the one before it, so they run one after the other over the block.
    const double* filtered = input;
    if (highPassOn)
    {
        highPassRunning.Process (filtered, temp, n);
        filtered = temp;
    }
    if (lowPassOn)
    {
        lowPassRunning.Process (filtered, temp, n);
        filtered = temp;
    }
    gateInput (filtered, n);
}

void ReverbChannel::gateInput (const double* filtered, int n) noexcept
{
    auto* temp = tempBuffer.data();
    for (int i = 0; i < n; ++i)
    {
        const double x = filtered[i];
        // Samples with a magnitude below about 3.16e-5 (square under 1e-9) become 0: 1e-5 is
        // zeroed and 1e-4 passes.
        temp[i] = x * x < 1e-9 ? 0.0 : x;
    }
}

void ReverbChannel::runFromPreDelay (const double* input, int n) noexcept
{
    auto* temp = tempBuffer.data();
    preDelay.Process (temp, n);
    multitap.Process (preDelay.GetOutput(), n);

    const double* early = multitap.GetOutput();
    if (diffuserEnabled.load (std::memory_order_relaxed))
    {
        diffuser.Process (early, n);
        early = diffuser.GetOutput();
    }
    // temp feeds the late lines. early still points at the multitap's or diffuser's output, which
    // the output mix uses below.
    std::copy (early, early + n, temp);

    const bool single = singleLine.load (std::memory_order_relaxed);
    const int count = lineCount.load (std::memory_order_relaxed);
    // Single-line mode runs only the first line.
    const int linesToRun = std::min (single ? 1 : count, numLines);

    DelayLine* running[numLines];
    for (int l = 0; l < linesToRun; ++l)
        running[l] = lines[(std::size_t) l].get();
    DelayLine::ProcessLines (running, linesToRun, temp, n);

    if (linesToRun > 0)
    {
        // temp is overwritten with the sum of the running lines' taps, after ProcessLines has
        // finished reading it as input.
        std::copy (lines[0]->GetTap(), lines[0]->GetTap() + n, temp);
        for (int l = 1; l < linesToRun; ++l)
        {
            const double* tap = lines[(std::size_t) l]->GetTap();
            for (int i = 0; i < n; ++i)
                temp[i] += tap[i];
        }
    }

    // Summed lines are scaled by 1/sqrt(count): 4 lines give 0.5. A single line is not scaled.
    const double scale = single ? 1.0 : 1.0 / std::sqrt ((double) count);
    const double dry = dryOut.load (std::memory_order_relaxed);
    const double pre = predelayOut.load (std::memory_order_relaxed);
    const double er = earlyOut.load (std::memory_order_relaxed);
    const double late = mainOut.load (std::memory_order_relaxed);
    const double* delayed = preDelay.GetOutput();

    for (int i = 0; i < n; ++i)
        outBuffer[(std::size_t) i] = ((dry * input[i] + pre * delayed[i]) + er * early[i]) + late * (temp[i] * scale);
}

void ReverbChannel::listWorkingSet (QEL::WorkingSet& set, int samples, int blockSize) const
{
    preDelay.listWorkingSet (set, samples, blockSize);
    multitap.listWorkingSet (set, samples, blockSize);
    // The list follows the same switches and line count that the next block will read.
    if (diffuserEnabled.load())
        diffuser.listWorkingSet (set, samples, blockSize);

    const int linesToRun = std::min (singleLine.load() ? 1 : lineCount.load(), numLines);
    for (int l = 0; l < linesToRun; ++l)
        lines[(std::size_t) l]->listWorkingSet (set, samples, blockSize);

    set.add (tempBuffer, (std::size_t) blockSize);
    set.add (outBuffer, (std::size_t) blockSize);
}

void ReverbController::setMainDelayModRateInHz (double hz)
{
    for (auto* channel : { &channelL, &channelR })
    {
        channel->parameters[LineModRate] = hz;
        // Each channel recomputes all of its lines from the stored values, so a pending delay or
        // decay change takes effect here too.
        channel->UpdateLines();
    }
}
} // namespace CloudSeed
