// PlaybackStartCold/<rate>/<block>/<multiply>: one playback start as a host meets it, in a chain whose stores are
// cold. Each measurement is a new process (tessaro_start_probe, probe/PlaybackStartProbe.cpp) that loads the built
// bundle, sets Outer Space and the Pong echo at Amount 50 and the Multiply's Amount at the row's last figure, prepares
// at the row's rate and block size, plays 0.7 s of silence with the transport stopped and then 1 s with it playing,
// in real time. The row takes the best of 3 processes (the lowest start_ratio), as the machine may be busy. Counters
//   start_ratio    the slowest of the first four playing blocks over the median playing block after them
//   first_ratio    the start block itself (the one the chain restarts in) over the same median
//   start_faults   the minor page faults the audio thread took in the first four playing blocks
//   median_us      that median block, in microseconds of the audio thread's CPU time
// The in-process PlaybackStart rows (tessaro_bench) time many restarts in a row of one warm chain instead.
#include <juce_core/juce_core.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <optional>
#include <vector>

#ifndef TESSARO_START_PROBE_PROGRAM
#error "TESSARO_START_PROBE_PROGRAM must name the start probe"
#endif

namespace
{
/** What one probe process measured. */
struct StartCost
{
    double startRatio = 0.0;
    double firstRatio = 0.0;
    double startFaults = 0.0;
    double medianMicroseconds = 0.0;
};

double median (std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    const auto middle = values.begin() + (long) values.size() / 2;
    std::nth_element (values.begin(), middle, values.end());
    return *middle;
}

/** Runs one probe process; nothing when it failed, with its message in `error`. */
std::optional<StartCost> probe (int rate, int blockSize, int multiply, juce::String& error)
{
    juce::ChildProcess program;
    if (! program.start (juce::StringArray { TESSARO_START_PROBE_PROGRAM, juce::String (rate), juce::String (blockSize),
                                             juce::String (multiply) },
                         juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        error = "the start probe could not be started";
        return std::nullopt;
    }
    const auto output = program.readAllProcessOutput();
    if (program.getExitCode() != 0)
    {
        error = "the start probe failed: " + output;
        return std::nullopt;
    }

    std::vector<double> times;
    double faults = 0.0;
    juce::StringArray lines;
    lines.addLines (output);
    lines.removeEmptyStrings();
    for (const auto& line : lines)
    {
        const auto fields = juce::StringArray::fromTokens (line, " ", {});
        if (fields.size() != 2)
            continue;
        if (times.size() < 4)
            faults += fields[1].getDoubleValue();
        times.push_back (fields[0].getDoubleValue());
    }
    if (times.size() < 8)
    {
        error = "the start probe printed too few blocks: " + output;
        return std::nullopt;
    }

    const double after = median (std::vector<double> (times.begin() + 4, times.end()));
    if (after <= 0.0)
    {
        error = "the ordinary blocks took no time";
        return std::nullopt;
    }
    return StartCost { *std::max_element (times.begin(), times.begin() + 4) / after, times.front() / after, faults,
                       after };
}

void playbackStartCold (benchmark::State& state)
{
    const auto rate = (int) state.range (0);
    const auto blockSize = (int) state.range (1);
    const auto multiply = (int) state.range (2);
    std::optional<StartCost> best;
    for (auto _ : state)
        for (int process = 0; process < 3; ++process)
        {
            juce::String error;
            const auto measured = probe (rate, blockSize, multiply, error);
            if (! measured.has_value())
            {
                state.SkipWithError (error.toRawUTF8());
                return;
            }
            if (! best.has_value() || measured->startRatio < best->startRatio)
                best = measured;
        }

    state.counters["start_ratio"] = best->startRatio;
    state.counters["first_ratio"] = best->firstRatio;
    state.counters["start_faults"] = best->startFaults;
    state.counters["median_us"] = best->medianMicroseconds;
}
} // namespace

BENCHMARK (playbackStartCold)
    ->Name ("PlaybackStartCold")
    ->ArgsProduct ({ { 44100, 48000, 96000, 192000 }, { 32, 64, 512, 2048 }, { 0, 50 } })
    ->Iterations (1)
    ->UseRealTime()
    ->Unit (benchmark::kMillisecond);
