#include "modules/SaturationProcessor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

using tessaro::dsp::SaturationProcessor;

namespace
{
constexpr double rate = 48000.0;

/** The saturation's stages set up as it sets them up, each run through its own block entry in full. */
struct StagesInFull
{
    QEL::GainProcessor driveIn, driveOut;
    tessaro::dsp::VintageTapeProcessor tape;
    QEL::ClassAValve warm, broken;
    QEL::ClassBValvePair clean;

    StagesInFull (const SaturationProcessor& like, float drivePercent)
    {
        warm.setParameters (like.warm.parameters);
        broken.setParameters (like.broken.parameters);
        clean.setParameters (SaturationProcessor::cleanRecord (rate));
        for (auto* drive : { &driveIn, &driveOut })
        {
            drive->smoothShape = true;
            drive->rampSeconds = 0.02f;
        }
        for (auto* stage : stages())
            stage->smoothCrossfade = true;
        setType (SaturationProcessor::off);
        driveIn.setGainDb (0.2f * drivePercent);
        driveOut.setGainDb (-0.2f * drivePercent);
    }

    std::vector<juce::QELProcessorBase*> stages() { return { &driveIn, &tape, &clean, &warm, &broken, &driveOut }; }

    void prepare (const juce::dsp::ProcessSpec& spec)
    {
        for (auto* stage : stages())
            stage->prepare (spec);
    }

    void setType (int type)
    {
        const bool on[] = { type != SaturationProcessor::off,        type == SaturationProcessor::vintageTape,
                            type == SaturationProcessor::cleanTube,  type == SaturationProcessor::warmTube,
                            type == SaturationProcessor::brokenTube, type != SaturationProcessor::off };
        const auto all = stages();
        for (size_t i = 0; i < all.size(); ++i)
            all[i]->setBypassSmooth (on[i]);
    }

    void process (float* const* channels, int n)
    {
        for (auto* stage : stages())
            stage->process (channels, channels, n, 2, 2);
    }
};

/** A loud 150 Hz tone with a stretch of negative zeros, which a crossfade turns into positive ones. */
juce::AudioBuffer<float> toneWithNegativeZeros (int length)
{
    juce::AudioBuffer<float> buffer (2, length);
    for (int i = 0; i < length; ++i)
        for (int ch = 0; ch < 2; ++ch)
            buffer.setSample (ch, i, (i / 400) % 2 == 1 ? -0.0f : 0.9f * std::sin (0.0196f * (float) i + (float) ch));
    return buffer;
}
} // namespace

// The saturation skips the work of a drive stage that is at unity gain while it fades; what it plays must stay
// sample for sample (to the bit, the sign of a zero included) what the stages play through their full
// crossfades: on, off, turned back half-way, and a character changed during the fade in, so the drive stages
// fade on after the shaper's fade out ended; at any block size, with the drive at zero or not.
TEST (SaturationProcessor, TypeSwitchesPlayExactlyWhatTheStagesPlayInFull)
{
    using S = SaturationProcessor;
    struct Case
    {
        int first, second;
        float drive;
        int blockSize;
    };
    for (const auto c :
         { Case { S::cleanTube, S::warmTube, 0.0f, 64 }, Case { S::cleanTube, S::vintageTape, 0.0f, 100 },
           Case { S::vintageTape, S::brokenTube, 35.0f, 64 }, Case { S::warmTube, S::cleanTube, 0.0f, 512 },
           Case { S::brokenTube, S::vintageTape, 60.0f, 100 } })
    {
        SaturationProcessor saturation;
        saturation.setDrive (c.drive);
        StagesInFull reference (saturation, c.drive);
        const juce::dsp::ProcessSpec spec { rate, 512, 2 };
        saturation.prepare (spec);
        reference.prepare (spec);

        const int blocks = 48000 / c.blockSize;
        auto actual = toneWithNegativeZeros (blocks * c.blockSize), expected = actual;
        const int onAt = 1000 / c.blockSize, offAt = 15000 / c.blockSize, hopAt = 30000 / c.blockSize;
        const std::map<int, int> changes { { onAt, c.first },      { offAt, S::off },  { offAt + 2, c.first },
                                           { hopAt - 20, S::off }, { hopAt, c.first }, { hopAt + 3, c.second },
                                           { hopAt + 4, S::off } };
        for (int b = 0; b < blocks; ++b)
        {
            if (const auto change = changes.find (b); change != changes.end())
            {
                saturation.setType (change->second);
                reference.setType (change->second);
            }
            const int at = b * c.blockSize;
            float* a[] = { actual.getWritePointer (0, at), actual.getWritePointer (1, at) };
            float* e[] = { expected.getWritePointer (0, at), expected.getWritePointer (1, at) };
            saturation.process (a, a, c.blockSize, 2, 2);
            reference.process (e, c.blockSize);
        }

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < actual.getNumSamples(); ++i)
                ASSERT_EQ (0,
                           std::memcmp (actual.getReadPointer (ch, i), expected.getReadPointer (ch, i), sizeof (float)))
                    << "types " << c.first << "/" << c.second << ", drive " << c.drive << ", block " << c.blockSize
                    << ", channel " << ch << ", sample " << i << ": " << actual.getSample (ch, i) << " against "
                    << expected.getSample (ch, i);
    }
}
