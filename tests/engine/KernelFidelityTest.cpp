// The straightforward band split against the framework's own filters, and the vectorised kernels against
// the straightforward ones: the band split bit for bit, the whole processor within 1e-5 (-100 dBFS),
// across settings, rates, block sizes and signals that reach every region of the gain curve, silence and
// the floor. On AVX2 the whole processor also plays exactly what its first vectorised version played, so
// that faster kernels cannot change a user's render by a bit.
#include "EngineTestSupport.h"

#include "processor/CpuFeatures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace corvalis::test
{
namespace
{
void useStraightforwardKernels (PluginProcessor& processor)
{
    processor.engineKernel = nullptr;
    processor.crossover.kernel = &kernels::splitStraightforward;
    processor.bandDynamics.kernel = &kernels::dynamicsStraightforward;
}

// The vectorised ways to run the engine on this CPU: on x86-64 the AVX2 kernels one after the other (as
// recorded) and the one-pass engines; on aarch64 the NEON kernels one after the other.
std::vector<kernels::KernelSet> vectorKernelSets()
{
    std::vector<kernels::KernelSet> sets;
    for (const auto& set : kernels::kernelSetsOfThisCpu())
        if (set.split != &kernels::splitStraightforward)
            sets.push_back (set);
    return sets;
}

// Of those, the split and dynamics kernels one after the other.
std::optional<kernels::KernelSet> vectorPasses()
{
    for (const auto& set : vectorKernelSets())
        if (set.engine == nullptr)
            return set;
    return std::nullopt;
}

// Loud, quiet and very quiet passages in every band, a stretch of silence, a rise back, and a sudden
// full-scale burst after a quiet passage, which the followers meet with the largest gains.
juce::AudioBuffer<float> coverage (int numChannels, double sampleRate)
{
    const auto numSamples = (int) (sampleRate * 0.7);
    auto audio = makeProgramme (numChannels, numSamples, sampleRate, 7);

    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* samples = audio.getWritePointer (channel);
        for (int i = 0; i < numSamples; ++i)
        {
            const auto t = (double) i / (double) numSamples;
            // Full scale down to about -120 dB, digital silence, back up, -50 dB, then full scale at once.
            const auto envelope = t < 0.4    ? std::pow (10.0, -6.0 * t / 0.4)
                                  : t < 0.5  ? 0.0
                                  : t < 0.85 ? std::pow (10.0, -6.0 * (0.85 - t) / 0.35)
                                  : t < 0.92 ? std::pow (10.0, -2.5)
                                             : 1.0;
            samples[i] = (float) (samples[i] * 3.0 * envelope);
        }
    }

    return audio;
}

struct Case
{
    double sampleRate;
    int blockSize;
    float effect;
    int attack, release, tone;
    bool mono;
};

std::ostream& operator<< (std::ostream& stream, const Case& c)
{
    return stream << c.sampleRate << " Hz, block " << c.blockSize << ", effect " << c.effect << ", attack "
                  << c.attack << ", release " << c.release << ", tone " << c.tone << (c.mono ? ", mono" : "");
}

EngineSettings engineSettings (const Case& c)
{
    EngineSettings settings;
    settings.sampleRate = c.sampleRate;
    settings.blockSize = c.blockSize;
    settings.effect = c.effect;
    settings.attack = c.attack;
    settings.release = c.release;
    settings.tone = c.tone;
    settings.mono = c.mono;
    return settings;
}

class VectorKernels : public ::testing::TestWithParam<Case>
{
protected:
    void SetUp() override
    {
        if (!vectorPasses())
            GTEST_SKIP() << "this CPU has no vectorised kernels (AVX2 and FMA on x86-64)";
    }
};
} // namespace

TEST_P (VectorKernels, PlayWithinOneHundredThousandthOfTheStraightforwardArithmetic)
{
    const auto& c = GetParam();
    const auto settings = engineSettings (c);

    auto reference = makePreparedProcessor (settings);
    useStraightforwardKernels (*reference);
    const auto input = coverage (c.mono ? 1 : 2, c.sampleRate);
    auto expected = input;
    processInBlocks (*reference, expected, c.blockSize);

    // Every vectorised way this CPU has: its kernels one after the other, and its one-pass engines.
    for (const auto& set : vectorKernelSets())
    {
        auto fast = makePreparedProcessor (settings);
        fast->useKernels (set);

        auto actual = input;
        processInBlocks (*fast, actual, c.blockSize);

        auto largest = 0.0f;
        for (int channel = 0; channel < input.getNumChannels(); ++channel)
            for (int i = 0; i < input.getNumSamples(); ++i)
                largest = juce::jmax (
                    largest, std::abs (actual.getSample (channel, i) - expected.getSample (channel, i)));

        EXPECT_LE (largest, 1.0e-5f) << set.name;
        RecordProperty (std::string ("largest_deviation, ") + set.name,
                        juce::String (largest, 9).toStdString());
    }
}

// clang-format off
const Case kernelCases[] = {
    { 44100.0, 512, 0.0f, 5, 5, 3, false },
    { 48000.0, 1, 20.0f, 1, 9, 0, false },
    { 48000.0, 37, -20.0f, 9, 1, 6, false },
    { 48000.0, 4096, 12.5f, 3, 7, 4, false },
    { 96000.0, 256, -7.3f, 2, 8, 1, false },
    { 96000.0, 64, 20.0f, 5, 3, 5, true },
    { 44100.0, 1000, -20.0f, 1, 1, 2, true },
    { 48000.0, 32, 6.0f, 5, 5, 3, false },
};
// clang-format on

INSTANTIATE_TEST_SUITE_P (Settings, VectorKernels, ::testing::ValuesIn (kernelCases));

// FNV-1a over the output's bytes, channel after channel.
std::uint64_t fingerprint (const juce::AudioBuffer<float>& audio)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
    {
        const auto* bytes = reinterpret_cast<const unsigned char*> (audio.getReadPointer (channel));
        for (size_t i = 0; i < sizeof (float) * (size_t) audio.getNumSamples(); ++i)
            hash = (hash ^ bytes[i]) * 1099511628211ull;
    }
    return hash;
}

// The coverage signal's output for each of kernelCases, as the first AVX2 kernels (split, then dynamics,
// then the sum of the bands) played it.
constexpr std::uint64_t recordedAvx2Output[std::size (kernelCases)]{
    17584051615808964130ull, 5005492958352631527ull,  16364718384209064042ull, 10683250918153537844ull,
    14212872482331392931ull, 16293701332334989664ull, 13974364715871651613ull, 11740464222680300513ull,
};

TEST (FastEngine, PlaysExactlyWhatItsFirstAvx2VersionPlayed)
{
    const auto vector = vectorPasses();
    if (!vector || juce::String (vector->name) != "AVX2 passes")
        GTEST_SKIP() << "the recorded output is that of the AVX2 kernels";

    for (const auto& set : vectorKernelSets())
        for (size_t index = 0; index < std::size (kernelCases); ++index)
        {
            const auto& c = kernelCases[index];
            auto processor = makePreparedProcessor (engineSettings (c));
            processor->useKernels (set);
            auto audio = coverage (c.mono ? 1 : 2, c.sampleRate);
            processInBlocks (*processor, audio, c.blockSize);
            EXPECT_EQ (fingerprint (audio), recordedAvx2Output[index]) << set.name << ", " << c;
        }
}

// Effect and Tone moved between blocks, as automation does: the one-pass engines keep their own copy of the
// gain curve, and it must follow every change at once, as the kernels one after the other do.
TEST (FastEngine, FollowsEveryMoveOfTheCurveAsTheKernelsDo)
{
    const auto sets = vectorKernelSets();
    if (sets.size() < 2)
        GTEST_SKIP() << "this CPU has no one-pass engine";

    const auto play = [] (const kernels::KernelSet& set)
    {
        auto processor = makePreparedProcessor();
        processor->useKernels (set);
        auto audio = coverage (2, 48000.0);
        processInBlocks (*processor, audio, 256,
                         [&] (int block)
                         {
                             setParameter (*processor, parameterTable::effect.id,
                                           -20.0f + 5.0f * (float) (block % 9));
                             setParameter (*processor, parameterTable::tone.id, (float) (block % 7));
                         });
        return audio;
    };

    const auto passes =
        std::find_if (sets.begin(), sets.end(), [] (const auto& set) { return set.engine == nullptr; });
    ASSERT_NE (passes, sets.end());
    const auto expected = play (*passes);
    for (const auto& set : sets)
        if (set.engine != nullptr)
        {
            EXPECT_TRUE (bitIdentical (play (set), expected)) << set.name;
        }
}

// The benchmarks time each way this CPU runs the engine by name; the product's is the first, the
// straightforward arithmetic the last, and every name says which one it is.
TEST (KernelSets, StartWithTheProductsChoiceAndEndWithTheStraightforwardKernels)
{
    const auto sets = kernels::kernelSetsOfThisCpu();
    ASSERT_GE (sets.count, 1);
    EXPECT_EQ (sets.begin()->engine, kernels::fastestEngine());
    EXPECT_EQ (sets.begin()->split, kernels::fastestSplit());
    EXPECT_EQ (sets.begin()->dynamics, kernels::fastestDynamics());

    const auto& last = *(sets.end() - 1);
    EXPECT_EQ (last.engine, nullptr);
    EXPECT_EQ (last.split, &kernels::splitStraightforward);
    EXPECT_EQ (last.dynamics, &kernels::dynamicsStraightforward);

    std::set<std::string> names;
    for (const auto& set : sets)
        EXPECT_TRUE (names.insert (set.name).second) << set.name;
#if defined(__x86_64__)
    EXPECT_EQ (sets.count, cpuHasAvx512() ? 4 : cpuHasAvx2AndFma() ? 3 : 1);
#endif
}

TEST (VectorSplit, GivesTheStraightforwardBandsBitForBit)
{
    const auto vector = vectorPasses();
    if (!vector)
        GTEST_SKIP() << "this CPU has no vectorised kernels (AVX2 and FMA on x86-64)";

    for (const auto numChannels : {1, 2})
    {
        Crossover reference, fast;
        for (auto* crossover : {&reference, &fast})
            crossover->designFilters (splitHz[0], splitHz[1], splitHz[2], 48000.0);
        reference.kernel = &kernels::splitStraightforward;
        fast.kernel = vector->split;

        const auto input = coverage (numChannels, 48000.0);
        for (int start = 0; start < input.getNumSamples(); start += 300)
        {
            const auto length = juce::jmin (300, input.getNumSamples() - start);
            const juce::AudioBuffer<float> block (const_cast<float* const*> (input.getArrayOfReadPointers()),
                                                  numChannels, start, length);
            reference.splitBands (block);
            fast.splitBands (block);

            for (int channel = 0; channel < numChannels; ++channel)
                for (int band = 0; band < Crossover::numBands; ++band)
                    ASSERT_EQ (std::memcmp (reference.bandBuffers[(size_t) channel].getReadPointer (band),
                                            fast.bandBuffers[(size_t) channel].getReadPointer (band),
                                            sizeof (float) * (size_t) length),
                               0)
                        << vector->name << ", " << numChannels << " channels, band " << band << " of channel "
                        << channel << " at " << start;
        }
    }
}

// The tree built from the framework's own IIRFilter, section by section as the kernels must compute it,
// at every rate that holds all three splits.
TEST (StraightforwardSplit, GivesTheFrameworkFiltersBandsBitForBit)
{
    for (const auto rate : {16000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0})
    {
        const auto input = coverage (1, rate);
        const auto n = input.getNumSamples();

        using C = juce::IIRCoefficients;
        const auto run = [n] (std::vector<float> samples, std::initializer_list<C> sections)
        {
            for (const auto& coefficients : sections)
            {
                juce::IIRFilter filter;
                filter.setCoefficients (coefficients);
                filter.processSamples (samples.data(), n);
            }
            return samples;
        };

        const std::vector<float> x (input.getReadPointer (0), input.getReadPointer (0) + n);
        const auto lower = run (
            x, {C::makeLowPass (rate, 1500.0), C::makeLowPass (rate, 1500.0), C::makeAllPass (rate, 6500.0)});
        const auto upper = run (x, {C::makeHighPass (rate, 1500.0), C::makeHighPass (rate, 1500.0),
                                    C::makeAllPass (rate, 150.0)});
        const std::vector<float> expected[] = {
            run (lower, {C::makeLowPass (rate, 150.0), C::makeLowPass (rate, 150.0)}),
            run (lower, {C::makeHighPass (rate, 150.0), C::makeHighPass (rate, 150.0)}),
            run (upper, {C::makeLowPass (rate, 6500.0), C::makeLowPass (rate, 6500.0)}),
            run (upper, {C::makeHighPass (rate, 6500.0), C::makeHighPass (rate, 6500.0)}),
        };

        Crossover crossover;
        crossover.kernel = &kernels::splitStraightforward;
        crossover.designFilters (150.0, 1500.0, 6500.0, rate);
        crossover.splitBands (input);

        for (int band = 0; band < Crossover::numBands; ++band)
            EXPECT_EQ (std::memcmp (crossover.bandBuffers[0].getReadPointer (band), expected[band].data(),
                                    sizeof (float) * (size_t) n),
                       0)
                << rate << " Hz, band " << band;
    }
}
} // namespace corvalis::test
