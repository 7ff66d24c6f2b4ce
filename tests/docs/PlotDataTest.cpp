// The README's plots are drawn from points the plotting tool measures on the built plug-in. Those points
// must agree with what the product promises, derived as the engine tests derive it, so that a picture
// cannot silently show something else.
#include <gtest/gtest.h>

#include "FactoryPresets.h"
#include "engine/EngineTestSupport.h"
#include "support/ProgramRun.h"

using namespace corvalis::test;

namespace
{
constexpr double rate = 48000.0;

// Time from the step to the middle of the first window whose gain satisfies reached.
template <typename Predicate>
double timeUntil (const juce::var& gains, double windowSeconds, double stepSeconds, Predicate reached)
{
    for (auto i = (int) std::lround (stepSeconds / windowSeconds); i < gains.size(); ++i)
        if (reached ((double) gains[i]))
            return ((double) i + 0.5) * windowSeconds - stepSeconds;
    return std::numeric_limits<double>::infinity();
}

class PlotData : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Named here rather than at static initialisation, where the framework's random names may not be
        // seeded yet and every test process running beside this one would pick the same folder.
        folder = juce::File::createTempFile ("plots");
        const auto dataFile = folder.getChildFile ("data.json");
        run = runProgram ({CORVALIS_PLOTS, "--data", dataFile.getFullPathName(), folder.getFullPathName()});
        data = juce::JSON::parse (dataFile);
    }

    static void TearDownTestSuite() { folder.deleteRecursively(); }

    void SetUp() override
    {
        ASSERT_EQ (run.exitCode, 0) << run.output;
        ASSERT_TRUE (data.isObject()) << run.output;
    }

    static inline juce::File folder;
    static inline ProgramRun run;
    static inline juce::var data;
};
} // namespace

TEST_F (PlotData, WritesTheFivePictures)
{
    for (const auto* name :
         {"transfer-curves.png", "tones.png", "presets.png", "band-split.png", "timing.png"})
    {
        const auto image = juce::ImageFileFormat::loadFrom (folder.getChildFile (name));
        EXPECT_GT (image.getWidth(), 800) << name;
        EXPECT_GT (image.getHeight(), 500) << name;
    }
}

// Output against input level of a steady tone in band 2 at five Effect values: the gain curve, with the
// tone's small shares in the neighbouring bands. Where Effect +20 lifts those shares (about 5% each) on the
// slopes of their curves, they carry up to two fifths of the output and their followers' ripple between
// peaks moves it by up to 0.3 dB; elsewhere the tone's own band decides, to 0.15 dB.
TEST_F (PlotData, TransferCurvesFollowTheGainCurve)
{
    const auto& transfer = data["transfer"];
    const auto frequency = (double) transfer["frequencyHz"];
    const auto tone = (int) transfer["tone"];
    const auto own = bandWeights (frequency, rate)[2];
    ASSERT_EQ (transfer["curves"].size(), 5);

    for (const auto& curve : *transfer["curves"].getArray())
    {
        const auto effect = (double) curve["effect"];
        ASSERT_GT (curve["points"].size(), 40);
        for (const auto& point : *curve["points"].getArray())
        {
            const auto inputDb = (double) point[0];
            const auto bandLevelDb = inputDb + gainToDb (own);
            const auto bandGainDb = curveGainDb (2, bandLevelDb, effect + voicingOffsetsDb[(size_t) tone][2]);
            const auto gainDb =
                expectedToneGainDb (frequency, rate, 2, bandLevelDb, bandGainDb, effect, tone);
            const auto neighbours = 1.0 - own * dbToGain (bandGainDb) / dbToGain (gainDb);
            EXPECT_NEAR ((double) point[1], inputDb + gainDb, neighbours > 0.2 ? 0.35 : 0.15)
                << "Effect " << effect << ", input " << inputDb << " dBFS";
        }
    }
}

namespace
{
// A quiet tone in each band, per row of settings: the band's target (Effect) plus the voicing's offset.
void expectQuietGainsFollowTheirSettings (const juce::var& quiet)
{
    const auto inputDb = (double) quiet["inputDb"];
    for (const auto& row : *quiet["rows"].getArray())
    {
        const auto effect = (double) row["effect"];
        const auto tone = (int) row["tone"];
        for (int band = 0; band < 4; ++band)
        {
            const auto frequency = (double) quiet["bandFrequenciesHz"][band];
            const auto bandLevelDb = inputDb + gainToDb (bandWeights (frequency, rate)[(size_t) band]);
            const auto bandGainDb =
                curveGainDb (band, bandLevelDb, effect + voicingOffsetsDb[(size_t) tone][(size_t) band]);
            EXPECT_NEAR ((double) row["gainsDb"][band],
                         expectedToneGainDb (frequency, rate, band, bandLevelDb, bandGainDb, effect, tone),
                         0.1)
                << row["name"].toString() << ", band " << band;
        }
    }
}
} // namespace

// The seven tones at one Effect value.
TEST_F (PlotData, ToneGainsTiltTheBandsAsTheVoicingsSay)
{
    const auto& rows = data["tones"]["rows"];
    ASSERT_EQ (rows.size(), 7);
    for (int tone = 0; tone < 7; ++tone)
    {
        EXPECT_EQ ((int) rows[tone]["tone"], tone);
        EXPECT_EQ ((double) rows[tone]["effect"], (double) rows[0]["effect"]);
    }
    expectQuietGainsFollowTheirSettings (data["tones"]);
}

// The factory presets, each at its own Effect and tone, in the bank's order.
TEST_F (PlotData, PresetGainsAreTheirSettings)
{
    const auto& rows = data["presets"]["rows"];
    ASSERT_EQ (rows.size(), (int) product::factoryPresets.size());
    for (int i = 0; i < rows.size(); ++i)
    {
        const auto& preset = product::factoryPresets[(size_t) i];
        EXPECT_EQ (rows[i]["name"].toString(), preset.name);
        EXPECT_EQ ((double) rows[i]["effect"], preset.effectDb);
        EXPECT_EQ ((int) rows[i]["tone"], product::voicings::indexOf (preset.tone));
    }
    expectQuietGainsFollowTheirSettings (data["presets"]);
}

// Each band is a fourth-order Linkwitz-Riley section of the tree: -6 dB at its splits; a loud tone, which
// the dynamics leave alone, comes through flat.
TEST_F (PlotData, BandsCrossAtMinusSixDecibelsAndSumFlat)
{
    const auto& split = data["bandSplit"];
    const auto& frequencies = split["frequenciesHz"];
    ASSERT_GT (frequencies.size(), 80);

    for (int i = 0; i < frequencies.size(); ++i)
    {
        const auto frequency = (double) frequencies[i];
        const auto weights = bandWeights (frequency, rate);
        for (int band = 0; band < 4; ++band)
        {
            const auto expectedDb = gainToDb (weights[(size_t) band]);
            if (expectedDb > -30.0)
            {
                EXPECT_NEAR ((double) split["bandsDb"][i][band], expectedDb, 0.2)
                    << frequency << " Hz, band " << band;
            }
        }
        EXPECT_NEAR ((double) split["sumDb"][i], 0.0, 0.1) << frequency << " Hz";

        const auto atSplit = std::find (splitHz.begin(), splitHz.end(), frequency);
        if (atSplit != splitHz.end())
        {
            const auto lower = (int) (atSplit - splitHz.begin());
            EXPECT_NEAR ((double) split["bandsDb"][i][lower], -6.02, 0.1) << frequency << " Hz";
            EXPECT_NEAR ((double) split["bandsDb"][i][lower + 1], -6.02, 0.1) << frequency << " Hz";
        }
    }
}

// The gain after a level step moves at the speed of the attack and release tables (as in the engine's own
// step tests): release 5 and 9 are 40 and 400 ms, attack 5 and 9 are 10 and 80 ms.
TEST_F (PlotData, TimingFollowsTheAttackAndReleaseTimes)
{
    const auto& timing = data["timing"];
    const auto window = (double) timing["windowSeconds"];
    const auto step = (double) timing["stepSeconds"];
    ASSERT_EQ ((double) timing["effect"], -20.0);

    const std::map<int, std::pair<double, double>> timesMs{{5, {10.0, 40.0}}, {9, {80.0, 400.0}}};
    int checked = 0;
    for (int i = 0; i < timing["indices"].size(); ++i)
    {
        const auto found = timesMs.find ((int) timing["indices"][i]);
        if (found == timesMs.end())
            continue;
        const auto [attackMs, releaseMs] = found->second;

        const auto halfwayLevelDb = -10.0 + 0.5 * (lowerThresholdDb[3] + 10.0);
        const auto releaseSeconds = (-6.0 - halfwayLevelDb) / gainToDb (std::exp (1.0)) * releaseMs / 1000.0;
        EXPECT_NEAR (
            timeUntil (timing["releaseGainsDb"][i], window, step, [] (double db) { return db <= -10.0; }),
            releaseSeconds, 0.03 * releaseSeconds + window)
            << "release " << found->first;

        const auto attackSeconds =
            timeUntil (timing["attackGainsDb"][i], window, step, [] (double db) { return db >= -1.0; });
        EXPECT_GE (attackSeconds, std::log (2.0) * attackMs / 1000.0 - window) << "attack " << found->first;
        EXPECT_LE (attackSeconds, 2.0 * attackMs / 1000.0 + window) << "attack " << found->first;
        ++checked;
    }
    EXPECT_EQ (checked, 2);
}
