#pragma once

#include "dsp/base/LinearRamp.h"
#include "dsp/base/QELProcessorBase.h"
#include "dsp/base/SnapGrid.h"
#include "dsp/filters/GlidingBiquad.h"

#include <atomic>

namespace tessaro::dsp
{
/** An EQ band that is a shelf for boosts and mild cuts and fades into a pass filter as its gain goes from
    -9 dB down to -15 dB: the low band pairs a low shelf with a high-pass, the high band a high shelf with a
    low-pass.

    The band settings may be written from any thread; the audio thread picks them up at the start of the
    next block and glides its frequency (on a log scale), Q (likewise) and gain (in dB) to them over
    glideSeconds. While gliding, both filters' coefficients are designed on a grid of glideStep samples
    counted from the stream's start (prepare and reset start it again), and move between the designs sample
    by sample, so a step of any setting is heard as a short sweep, not a click, and comes out the same
    wherever the host's blocks end. A band at rest runs exactly as a fixed pair of biquads; at 0 dB, where only
    the flat shelf sounds, its output is its input and the shelf's ringing, which falls to zero. */
class ShelfPassFilterProcessor : public juce::QELProcessorBase
{
public:
    /** Which band the filter pair is. */
    enum Type
    {
        lowBand = 0,
        highBand = 1
    };

    ShelfPassFilterProcessor();

    /** Base preparation, filter states cleared and the filters designed for the new rate. */
    void prepare (const juce::dsp::ProcessSpec& spec) override;
    /** Clears the filter states. */
    void reset() override;
    /** Runs shelf and pass filter in parallel and blends them by the band gain. */
    void processImpl (const float* const* in, float* const* out, int numSamples, int numInputChannels,
                      int numChannels) override;
    /** A block the owner does not run through the band, which passes it as it is (passesAsItIs): counted on the
        design grid, so the steps of a later glide fall where they would have, and its last two samples kept in
        the shelf's history, as a still block leaves them. */
    void passOver (const float* const* channels, int numSamples, int numChannels) noexcept;
    /** For an owner that does not play the band's output: runs the band in place as process() does, but from
        the sample it stands flat, its glide done on the grid, without its pass filter, which is weighted 0
        there and rests with the state it had: the shelf rings on as it does heard until it holds nothing. So
        an unheard band holds, from the same sample wherever the host's blocks end, what a band that played on
        holds, but for the pass filter. */
    void processUntilFlat (float* const* channels, int numSamples, int numChannels) noexcept;

    /** Sets low or high band; takes effect with the next design. */
    void setType (int newType);
    /** Sets the corner of both filters in Hz. */
    void setFrequency (float hz);
    /** Sets the Q of both filters. */
    void setQ (float q);
    /** Sets the band gain in dB: the shelf gain and the shelf/pass blend. */
    void setGainDb (float gainDb);

    /** Asks the audio thread to design the filters again from the current settings. */
    void updateFilters() noexcept { filtersDirty.store (true, std::memory_order_release); }

    /** The band's response designed at 96 kHz in double precision, for drawing: the shelf and pass filters
        summed with the audio's blend weight (a fourth-order set while both sound). Safe on any thread. */
    juce::dsp::IIR::Coefficients<double>::Ptr computeMixedCoefficients() const;

    /** True when the band stands at 0 dB, not gliding nor amid a design step, with no new setting waiting
        (audio thread): its output is then its input and its shelf's ringing, until that has fallen to zero. */
    bool isFlat() const noexcept;
    /** True when the band is flat and its shelf holds nothing: it then passes the signal as it is, and goes on
        doing so until a setting changes (audio thread). */
    bool passesAsItIs() const noexcept { return isFlat() && shelf.holdsNothing(); }
    /** Starts the design grid again from the next sample, unless a design step is on its way to a line of the
        grid: a still band's glides then fall as a new band's do (audio thread). */
    void restartDesignGrid() noexcept;

    /** The shelf/pass blend weight for a gain in dB: 0 at -9 dB and above, 1 at -15 dB and below. */
    static float blendWeight (float gainDb) noexcept;

    int getType() const noexcept { return type.load(); }
    float getFrequency() const noexcept { return frequency.load(); }
    float getQ() const noexcept { return quality.load(); }
    float getGainDb() const noexcept { return gainDb.load(); }
    float getGainFactor() const noexcept { return gainFactor.load(); }

    static constexpr float blendStart = -9.0f;
    static constexpr float blendEnd = -15.0f;

    /** Length of the glide to a new setting. */
    static constexpr double glideSeconds = 0.02;
    /** Samples between two designs while gliding. */
    static constexpr int glideStep = 16;

private:
    /** A band setting as the design takes it. */
    struct Settings
    {
        float hz, q, factor, db;
    };

    float glideScaleOf (float hz) const noexcept;
    float hzOfGlideScale (float value) const noexcept;
    Settings readSettings() const noexcept;
    Settings glideSettings() const noexcept;
    void followSettings() noexcept;
    void jumpToSettings() noexcept;
    bool glidesRunning() const noexcept;
    bool moving() const noexcept;
    void designFilters (const Settings& settings, int numSteps) noexcept;
    void run (float* const* out, int numSamples, int numChannels, bool stopWhenFlat) noexcept;
    int processGlideStep (float* const* out, int offset, int numSamples, int numChannels) noexcept;
    void processStill (float* const* out, int offset, int numSamples, int numChannels) noexcept;
    void processStillChannel (int ch, float* x, int numSamples) noexcept;
    void processStillPair (float* left, float* right, int numSamples) noexcept;
    bool isFlatStill() const noexcept;
    void processFlat (float* const* out, int offset, int numSamples, int numChannels, bool runPass) noexcept;

    std::atomic<int> type { lowBand };
    std::atomic<float> frequency { 1000.0f };
    std::atomic<float> quality { 0.707f };
    std::atomic<float> gainDb { 0.0f };
    std::atomic<float> gainFactor { 1.0f };
    std::atomic<bool> filtersDirty { true };

    QEL::LinearRamp<float> hzGlide { 0.0f }, qGlide { 0.0f }, dbGlide { 0.0f };
    Settings target { 1000.0f, 0.707f, 1.0f, 0.0f };
    bool playing = false; // a block has run since prepare or reset
    float appliedWeight = 0.0f, weightStep = 0.0f, weightTarget = 0.0f;
    QEL::SnapGrid designGrid { glideStep, 0 }; // where the design steps end, counted from the stream's start
    QEL::GlidingBiquad shelf, pass;
};
} // namespace tessaro::dsp
