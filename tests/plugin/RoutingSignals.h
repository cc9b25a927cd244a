#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace tessaro::test
{
/** The signals the routing table plays through the bundle and the measures it reads off them, at 44.1 kHz.
    Both the plug-in tests and the in-process figures program use them, so the two measure alike. */
struct RoutingSignals
{
    static constexpr double rate = 44100.0;

    /** A voice-like test signal: low, mid and air tones with sibilant bursts at 7.5 kHz (right at 0.9). */
    static juce::AudioBuffer<float> voice (int numSamples);

    /** A click of 0.5 at sample 1000 on both channels. */
    static juce::AudioBuffer<float> click (int numSamples);

    /** The level in dB of the tone at hz in channel 0 over [start, end). */
    static double toneDb (const juce::AudioBuffer<float>& buffer, double hz, int start, int end);

    /** The RMS level in dB of channel 0 over [start, end). */
    static double rmsDb (const juce::AudioBuffer<float>& buffer, int start, int end);

    /** The time in seconds a decay from `start` on takes to fall by 60 dB, fitted to the backward-integrated
        energy of channel 0 between -5 and -25 dB. */
    static double decaySeconds (const juce::AudioBuffer<float>& buffer, int start);
};
} // namespace tessaro::test
