// The band split, by what it does to steady sines: the bands add back up to the input's level, each
// split frequency is shared half and half between its two bands, and every band has the shape of a
// fourth-order Linkwitz-Riley filter.
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include "processor/Crossover.h"

namespace corvalis::test
{
namespace
{
constexpr double sineInputAmplitude = 0.5;

struct SplitSine
{
    std::array<double, 4> bandAmplitude{}; // relative to the input
    std::array<double, 2> sumAmplitude{};  // per channel, relative to the input
};

// Splits a stereo sine and measures each band and the sum of the four, after the filters have settled.
SplitSine splitSine (double frequency, double sampleRate)
{
    Crossover crossover;
    crossover.designFilters (splitHz[0], splitHz[1], splitHz[2], sampleRate);

    const auto settle = (int) (0.3 * sampleRate);
    const auto window = (int) (0.3 * sampleRate);
    const auto input = makeSine (2, settle + window, frequency, sineInputAmplitude, sampleRate);
    crossover.splitBands (input);

    const auto measure = [&] (const float* samples)
    { return sineAmplitude (samples + settle, window, frequency, sampleRate) / sineInputAmplitude; };

    SplitSine result;

    for (int channel = 0; channel < 2; ++channel)
    {
        const auto& bands = crossover.bandBuffers[(size_t) channel];
        std::vector<float> sum ((size_t) bands.getNumSamples(), 0.0f);

        for (int band = 0; band < 4; ++band)
        {
            for (int i = 0; i < bands.getNumSamples(); ++i)
                sum[(size_t) i] += bands.getSample (band, i);

            if (channel == 0)
                result.bandAmplitude[(size_t) band] = measure (bands.getReadPointer (band));
        }

        result.sumAmplitude[(size_t) channel] = measure (sum.data());
    }

    return result;
}

class CrossoverAtRate : public ::testing::TestWithParam<double>
{
};

TEST_P (CrossoverAtRate, BandSumKeepsTheInputLevelAcrossTheSpectrum)
{
    const auto sampleRate = GetParam();

    for (const auto frequency :
         {30.0, 70.0, 150.0, 300.0, 700.0, 1100.0, 1500.0, 2200.0, 4000.0, 6500.0, 9000.0, 13000.0, 18000.0})
    {
        const auto split = splitSine (frequency, sampleRate);

        for (int channel = 0; channel < 2; ++channel)
            EXPECT_NEAR (gainToDb (split.sumAmplitude[(size_t) channel]), 0.0, 0.01)
                << frequency << " Hz, channel " << channel;
    }
}

TEST_P (CrossoverAtRate, SplitFrequencyIsSharedEquallyByItsTwoBands)
{
    const auto sampleRate = GetParam();

    struct Case
    {
        double frequency;
        int lowerBand;
    };

    for (const auto& split : {Case{150.0, 0}, Case{1500.0, 1}, Case{6500.0, 2}})
    {
        const auto bands = splitSine (split.frequency, sampleRate).bandAmplitude;

        for (int band = 0; band < 4; ++band)
        {
            const auto levelDb = gainToDb (bands[(size_t) band]);

            if (band == split.lowerBand || band == split.lowerBand + 1)
                EXPECT_NEAR (levelDb, -6.0, 0.5) << split.frequency << " Hz, band " << band;
            else
                EXPECT_LT (levelDb, -40.0) << split.frequency << " Hz, band " << band;
        }
    }
}

TEST_P (CrossoverAtRate, SineFarFromTheSplitsStaysInItsOwnBand)
{
    const auto sampleRate = GetParam();

    // Band 2 spans only a little over two octaves, so even its centre leaks more than the others do.
    struct Case
    {
        double frequency;
        int band;
        double ownAtLeastDb;
        double othersBelowDb;
    };

    for (const auto& tone : {Case{40.0, 0, -0.1, -40.0}, Case{480.0, 1, -0.3, -35.0},
                             Case{3100.0, 2, -1.0, -20.0}, Case{16000.0, 3, -0.1, -40.0}})
    {
        const auto bands = splitSine (tone.frequency, sampleRate).bandAmplitude;

        for (int band = 0; band < 4; ++band)
        {
            const auto levelDb = gainToDb (bands[(size_t) band]);

            if (band == tone.band)
                EXPECT_GT (levelDb, tone.ownAtLeastDb) << tone.frequency << " Hz, band " << band;
            else
                EXPECT_LT (levelDb, tone.othersBelowDb) << tone.frequency << " Hz, band " << band;
        }
    }
}

// The dynamics tests predict the output from these shares; here they are held against the real split.
TEST_P (CrossoverAtRate, EachBandHasTheLinkwitzRileyMagnitude)
{
    const auto sampleRate = GetParam();

    for (const auto frequency : {25.0, 41.0, 100.0, 150.0, 220.0, 487.0, 1000.0, 1500.0, 2300.0, 3109.0,
                                 5000.0, 6500.0, 9000.0, 13297.0, 19000.0})
    {
        const auto measured = splitSine (frequency, sampleRate).bandAmplitude;
        const auto expected = bandWeights (frequency, sampleRate);

        for (size_t band = 0; band < 4; ++band)
            EXPECT_NEAR (measured[band], expected[band], 1.0e-3) << frequency << " Hz, band " << band;
    }
}

// Rates too low for some splits (6500 Hz needs 14.45 kHz, 1500 Hz 3.34 kHz): the bands that exist keep
// their Linkwitz-Riley shapes and sum to the input, the others stay silent.
class CrossoverAtALowRate : public ::testing::TestWithParam<double>
{
};

TEST_P (CrossoverAtALowRate, BandsThatExistSumFlatAndTheOthersStaySilent)
{
    const auto sampleRate = GetParam();

    for (const auto fractionOfNyquist : {0.02, 0.1, 0.3, 0.6, 0.9, 0.97})
    {
        const auto frequency = fractionOfNyquist * sampleRate / 2.0;
        const auto split = splitSine (frequency, sampleRate);
        const auto expected = bandWeights (frequency, sampleRate);

        for (int channel = 0; channel < 2; ++channel)
            EXPECT_NEAR (gainToDb (split.sumAmplitude[(size_t) channel]), 0.0, 0.01)
                << frequency << " Hz, channel " << channel;

        for (size_t band = 0; band < 4; ++band)
        {
            if (expected[band] == 0.0)
            {
                EXPECT_EQ (split.bandAmplitude[band], 0.0) << frequency << " Hz, band " << band;
            }
            else
            {
                EXPECT_NEAR (split.bandAmplitude[band], expected[band], 1.0e-3)
                    << frequency << " Hz, band " << band;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P (SampleRates, CrossoverAtALowRate,
                          ::testing::Values (1000.0, 4000.0, 8000.0, 11025.0, 12000.0, 12900.0, 13000.0,
                                             14000.0, 14500.0),
                          [] (const auto& testInfo) { return std::to_string ((int) testInfo.param) + "Hz"; });

INSTANTIATE_TEST_SUITE_P (SampleRates, CrossoverAtRate, ::testing::Values (44100.0, 48000.0),
                          [] (const auto& testInfo) { return std::to_string ((int) testInfo.param) + "Hz"; });
} // namespace
} // namespace corvalis::test
