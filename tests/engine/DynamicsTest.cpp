// The band dynamics as a listener meets them: steady tones in one band come out at the gain the curve
// gives their level, loud-to-quiet and quiet-to-loud steps move the gain at the chosen speeds, and the
// two channels are treated separately.
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include "processor/BandDynamics.h"

namespace corvalis::test
{
namespace
{

// Fast attack and slow release keep the follower at the band's peak level.
EngineSettings peakFollowing (float effect, int tone)
{
    EngineSettings settings;
    settings.sampleRate = testRate;
    settings.effect = effect;
    settings.tone = tone;
    settings.attack = 1;
    settings.release = 9;
    return settings;
}

struct SteadyToneCase
{
    const char* name;
    float effect;
    int tone;
    int band;
    double bandLevelDb;
    double bandGainDb; // what the curve gives that band at that level
};

std::ostream& operator<< (std::ostream& stream, const SteadyToneCase& c)
{
    return stream << c.name;
}

class SteadyTone : public ::testing::TestWithParam<SteadyToneCase>
{
};

TEST_P (SteadyTone, ComesOutAtTheCurveGain)
{
    const auto& c = GetParam();
    auto processor = makePreparedProcessor (peakFollowing (c.effect, c.tone));

    const auto frequency = toneHz[(size_t) c.band];
    const auto amplitude = toneAmplitudeForBandLevel (frequency, testRate, c.band, c.bandLevelDb);
    const auto measured = measureSteadyToneGainDb (*processor, frequency, {amplitude, amplitude});
    const auto expected =
        expectedToneGainDb (frequency, testRate, c.band, c.bandLevelDb, c.bandGainDb, c.effect, c.tone);

    // The expectation adds the tone's small share in the neighbouring bands at their own gains (it moves a
    // loud band-3 tone at Effect +20 by almost 1 dB). The follower ripples a little between peaks, which
    // matters where the curve slopes.
    EXPECT_NEAR (measured[0], expected, 0.1);
    EXPECT_NEAR (measured[1], expected, 0.1);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (Curve, SteadyTone, ::testing::Values (
    // Quiet material (between -80 dBFS and the band's lower threshold) gets Effect + voicing offset.
    SteadyToneCase { "NaturalBand0Unchanged",        0.0f, natural, 0, -60.0,   0.0 },
    SteadyToneCase { "NaturalBand1CutBy1p5",         0.0f, natural, 1, -60.0,  -1.5 },
    SteadyToneCase { "NaturalBand2Unchanged",        0.0f, natural, 2, -60.0,   0.0 },
    SteadyToneCase { "NaturalBand3Unchanged",        0.0f, natural, 3, -55.0,   0.0 },
    SteadyToneCase { "MellowBand0",                  0.0f, mellow,  0, -60.0,  +3.0 },
    SteadyToneCase { "MellowBand1",                  0.0f, mellow,  1, -60.0,  -0.5 },
    SteadyToneCase { "MellowBand2",                  0.0f, mellow,  2, -60.0,  -1.0 },
    SteadyToneCase { "MellowBand3",                  0.0f, mellow,  3, -60.0,  -3.0 },
    SteadyToneCase { "BrightBand0",                  0.0f, bright,  0, -60.0,  -1.5 },
    SteadyToneCase { "BrightBand1",                  0.0f, bright,  1, -60.0,  -2.0 },
    SteadyToneCase { "BrightBand2",                  0.0f, bright,  2, -60.0,  +0.5 },
    SteadyToneCase { "BrightBand3",                  0.0f, bright,  3, -60.0,  +1.5 },
    SteadyToneCase { "SubsonicPlus20Band0",         20.0f, subsonic, 0, -60.0, +24.5 },
    SteadyToneCase { "SharpMinus20Band3",          -20.0f, sharp,   3, -60.0, -15.5 },
    SteadyToneCase { "SharpMinus20Band0",          -20.0f, sharp,   0, -60.0, -24.5 },
    SteadyToneCase { "Plus20Band0AtMinus45",        20.0f, natural, 0, -45.0, +20.0 },
    // Between the lower threshold and -10 dBFS: a straight line in dB towards 0 dB.
    SteadyToneCase { "Plus20Band0HalfwayUpTheRamp", 20.0f, natural, 0, -25.0, +10.0 },
    SteadyToneCase { "Plus20Band3AtMinus45OnRamp",  20.0f, natural, 3, -45.0, 20.0 * 35.0 / 39.0 },
    SteadyToneCase { "MellowPlus10Band1OnRamp",     10.0f, mellow,  1, -20.0, 9.5 * 10.0 / 33.0 },
    SteadyToneCase { "WarmMinus12Band2OnRamp",     -12.0f, warm,    2, -28.0, -12.5 * 0.5 },
    // At and above -10 dBFS a band is left alone, whatever Effect and Tone say.
    SteadyToneCase { "Plus20Band0Loud",             20.0f, natural, 0,  -6.0,   0.0 },
    SteadyToneCase { "SharpPlus20Band3Loud",        20.0f, sharp,   3,  -3.0,   0.0 },
    SteadyToneCase { "Minus20Band2Loud",           -20.0f, natural, 2,  -8.0,   0.0 },
    SteadyToneCase { "SubsonicMinus20Band1Loud",   -20.0f, subsonic, 1, -9.0,   0.0 },
    // Below -80 dBFS the band is expanded 1:2 on top of its target.
    SteadyToneCase { "NaturalBand0BelowFloor",       0.0f, natural, 0, -90.0, -10.0 },
    SteadyToneCase { "Plus6Band1BelowFloor",         6.0f, natural, 1, -92.0, 4.5 - 12.0 },
    SteadyToneCase { "BrightPlus12Band2BelowFloor", 12.0f, bright,  2, -85.0, 12.5 - 5.0 }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });
// clang-format on

TEST (Dynamics, SilenceStaysSilent)
{
    auto processor = makePreparedProcessor (peakFollowing (20.0f, subsonic));
    juce::AudioBuffer<float> audio (2, 4800);
    audio.clear();

    processInBlocks (*processor, audio, 512);

    EXPECT_EQ (audio.findMinMax (0, 0, audio.getNumSamples()), juce::Range<float> (0.0f, 0.0f));
    EXPECT_EQ (audio.findMinMax (1, 0, audio.getNumSamples()), juce::Range<float> (0.0f, 0.0f));
}

TEST (Dynamics, ChannelsAreNotLinked)
{
    auto processor = makePreparedProcessor (peakFollowing (20.0f, natural));
    const auto frequency = toneHz[0];
    const auto loud = toneAmplitudeForBandLevel (frequency, testRate, 0, -6.0);
    const auto quiet = toneAmplitudeForBandLevel (frequency, testRate, 0, -60.0);

    const auto measured = measureSteadyToneGainDb (*processor, frequency, {loud, quiet});

    EXPECT_NEAR (measured[0], expectedToneGainDb (frequency, testRate, 0, -6.0, 0.0, 20.0, natural), 0.1);
    EXPECT_NEAR (measured[1], expectedToneGainDb (frequency, testRate, 0, -60.0, 20.0, 20.0, natural), 0.1);
}

//==============================================================================
// Gain of the band-3 tone in consecutive 1 ms windows of a stereo run, relative to the input amplitude.
struct GainTrack
{
    double windowSeconds = 0.001;
    std::vector<double> gainDb;

    // Time from `from` (seconds) to the middle of the first window at or after it that satisfies reached.
    template <typename Predicate> double timeUntil (double from, Predicate reached) const
    {
        for (auto i = (size_t) (from / windowSeconds); i < gainDb.size(); ++i)
            if (reached (gainDb[i]))
                return ((double) i + 0.5) * windowSeconds - from;

        return std::numeric_limits<double>::infinity();
    }
};

// High in band 3 the tone leaks very little into band 2, so what one hears is band 3's own gain.
constexpr double stepToneHz = 15877.0;

GainTrack trackLevelStep (PluginProcessor& processor, double firstLevelDb, double secondLevelDb,
                          double stepSeconds, double totalSeconds)
{
    const auto numSamples = (int) (totalSeconds * testRate);
    const auto stepSample = (int) (stepSeconds * testRate);
    const auto firstAmplitude = toneAmplitudeForBandLevel (stepToneHz, testRate, 3, firstLevelDb);
    const auto secondAmplitude = toneAmplitudeForBandLevel (stepToneHz, testRate, 3, secondLevelDb);

    juce::AudioBuffer<float> audio (2, numSamples);

    for (int channel = 0; channel < 2; ++channel)
    {
        auto* samples = audio.getWritePointer (channel);
        writeSine (samples, stepSample, stepToneHz, firstAmplitude, testRate);
        writeSine (samples + stepSample, numSamples - stepSample, stepToneHz, secondAmplitude, testRate,
                   stepSample);
    }

    processInBlocks (processor, audio, 512);

    GainTrack track;
    const auto window = (int) (track.windowSeconds * testRate);

    for (int start = 0; start + window <= numSamples; start += window)
    {
        const auto inputAmplitude = start + window <= stepSample ? firstAmplitude : secondAmplitude;
        const auto out = sineAmplitude (audio.getReadPointer (0, start), window, stepToneHz, testRate);
        track.gainDb.push_back (gainToDb (out / inputAmplitude));
    }

    return track;
}

// With Effect -20 quiet material is pushed 20 dB down and loud material left alone; a level step moves
// the gain between the two at the follower's speed.
class ReleaseTime : public ::testing::TestWithParam<std::pair<int, double>>
{
};

TEST_P (ReleaseTime, LoudToQuietStepFallsAtTheReleaseTime)
{
    const auto [index, releaseMs] = GetParam();
    auto settings = peakFollowing (-20.0f, natural);
    settings.release = index;
    auto processor = makePreparedProcessor (settings);

    const auto stepSeconds = 0.2;
    const auto track =
        trackLevelStep (*processor, -6.0, -70.0, stepSeconds, stepSeconds + 6.0 * releaseMs / 1000.0);

    // Once the loud tone stops, the detected level falls exponentially from -6 dBFS: 20 log10(e) dB per
    // release time. The gain is halfway down (-10 dB) when the level reaches the middle of band 3's ramp
    // from -10 to -49 dBFS.
    const auto halfwayLevelDb = -10.0 + 0.5 * (lowerThresholdDb[3] + 10.0);
    const auto expectedSeconds = (-6.0 - halfwayLevelDb) / gainToDb (std::exp (1.0)) * releaseMs / 1000.0;

    const auto measured = track.timeUntil (stepSeconds, [] (double gainDb) { return gainDb <= -10.0; });
    EXPECT_NEAR (measured, expectedSeconds, 0.03 * expectedSeconds + track.windowSeconds);
}

INSTANTIATE_TEST_SUITE_P (Table, ReleaseTime,
                          ::testing::Values (std::pair{4, 20.0}, std::pair{5, 40.0}, std::pair{6, 60.0},
                                             std::pair{7, 100.0}, std::pair{8, 200.0}, std::pair{9, 400.0}),
                          [] (const auto& testInfo)
                          { return "Index" + std::to_string (testInfo.param.first); });

class AttackTime : public ::testing::TestWithParam<std::pair<int, double>>
{
};

TEST_P (AttackTime, QuietToLoudStepRecoversWithinTheAttackTime)
{
    const auto [index, attackMs] = GetParam();
    auto settings = peakFollowing (-20.0f, natural);
    settings.attack = index;
    auto processor = makePreparedProcessor (settings);

    const auto stepSeconds = 0.2;
    const auto track =
        trackLevelStep (*processor, -60.0, -6.0, stepSeconds, stepSeconds + 4.0 * attackMs / 1000.0);

    // The gain is within 1 dB of unity once the follower reaches -11.95 dBFS, about half of the -6 dBFS peak.
    // The follower cannot get there faster than ln 2 attack times; a sine only pushes it while above the
    // level, which stretches the rise to about 1.35 attack times.
    const auto measured = track.timeUntil (stepSeconds, [] (double gainDb) { return gainDb >= -1.0; });
    EXPECT_GE (measured, std::log (2.0) * attackMs / 1000.0 - track.windowSeconds);
    EXPECT_LE (measured, 2.0 * attackMs / 1000.0 + track.windowSeconds);
}

INSTANTIATE_TEST_SUITE_P (Table, AttackTime,
                          ::testing::Values (std::pair{5, 10.0}, std::pair{6, 20.0}, std::pair{7, 40.0},
                                             std::pair{8, 60.0}, std::pair{9, 80.0}),
                          [] (const auto& testInfo)
                          { return "Index" + std::to_string (testInfo.param.first); });

//==============================================================================
// The follower's own time constants for every table entry: fed a full-scale step, its level covers
// 1 - 1/e of the way in one attack time; fed silence after that, it falls to 1/e in one release time.
struct FollowerTimeCase
{
    double sampleRate;
    int index;
    double attackMs;
    double releaseMs;
};

class FollowerTime : public ::testing::TestWithParam<FollowerTimeCase>
{
};

// Feeds `value` into every band of both channels, one sample at a time, until all eight levels satisfy
// reached; returns the time that took.
template <typename Predicate>
double timeUntilLevels (BandDynamics& dynamics, float value, double rate, Predicate reached)
{
    std::array<juce::AudioBuffer<float>, 2> bands{juce::AudioBuffer<float> (4, 1),
                                                  juce::AudioBuffer<float> (4, 1)};
    const auto allReached = [&]
    {
        for (const auto& channel : dynamics.envelopes)
            for (const auto& envelope : channel)
                if (!reached (envelope.level))
                    return false;
        return true;
    };

    int samples = 0;

    while (!allReached() && samples < (int) testRate)
    {
        for (auto& buffer : bands)
            for (int band = 0; band < 4; ++band)
                buffer.setSample (band, 0, value);

        dynamics.processBands (bands, 2);
        ++samples;
    }

    return samples / rate;
}

TEST_P (FollowerTime, StepResponseMatchesTheTables)
{
    const auto& c = GetParam();
    const auto oneSample = 1.0 / c.sampleRate;
    const auto rise = 1.0 - std::exp (-1.0);
    const auto fall = std::exp (-1.0);

    BandDynamics dynamics;
    dynamics.prepareDynamics ((float) c.sampleRate);
    dynamics.setAttack (c.index, c.sampleRate);
    dynamics.setRelease (c.index, c.sampleRate);

    const auto attackSeconds =
        timeUntilLevels (dynamics, 1.0f, c.sampleRate, [&] (double l) { return l >= rise; });
    EXPECT_NEAR (attackSeconds, c.attackMs / 1000.0, oneSample + 1.0e-3 * c.attackMs / 1000.0);

    // Hold the level at full scale, then let it go.
    timeUntilLevels (dynamics, 1.0f, c.sampleRate, [] (double l) { return l > 1.0 - 1.0e-4; });
    const auto releaseSeconds =
        timeUntilLevels (dynamics, 0.0f, c.sampleRate, [&] (double l) { return l <= fall; });
    EXPECT_NEAR (releaseSeconds, c.releaseMs / 1000.0, oneSample + 1.0e-3 * c.releaseMs / 1000.0);
}

std::vector<FollowerTimeCase> followerTimeCases()
{
    constexpr std::array<double, 9> attackMs{0.1, 0.3, 1.0, 3.0, 10.0, 20.0, 40.0, 60.0, 80.0};
    constexpr std::array<double, 9> releaseMs{0.1, 1.0, 10.0, 20.0, 40.0, 60.0, 100.0, 200.0, 400.0};
    std::vector<FollowerTimeCase> cases;

    for (const auto rate : {44100.0, 48000.0})
    {
        for (int index = 1; index <= 9; ++index)
            cases.push_back ({rate, index, attackMs[(size_t) index - 1], releaseMs[(size_t) index - 1]});

        // Indices outside the parameter range stay inside the tables.
        cases.push_back ({rate, 0, attackMs.front(), releaseMs.front()});
        cases.push_back ({rate, 12, attackMs.back(), releaseMs.back()});
    }

    return cases;
}

INSTANTIATE_TEST_SUITE_P (Table, FollowerTime, ::testing::ValuesIn (followerTimeCases()),
                          [] (const auto& testInfo)
                          {
                              return std::to_string ((int) testInfo.param.sampleRate) + "HzIndex" +
                                     std::to_string (testInfo.param.index);
                          });
} // namespace
} // namespace corvalis::test
