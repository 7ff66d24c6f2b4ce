// The processor around the engine: what comes back before preparation, under bypass and for odd
// blocks, how parameter changes reach the engine, layouts, and recovery from non-finite input.
#include "EngineTestSupport.h"

#include "processor/ScopedFlushToZero.h"

#include <gtest/gtest.h>

namespace corvalis::test
{
namespace
{

// Blocks are processed in place, so a test that needs the input again, or the same input for two
// processors, has to copy it first. The copy has its own samples because the source owns its
// memory; a JUCE buffer that merely refers to outside memory would be copied as another reference
// to it.
juce::AudioBuffer<float> copyOf (const juce::AudioBuffer<float>& buffer)
{
    return juce::AudioBuffer<float> (buffer);
}

// A run of `numSamples` starting at `start`, copied out of a longer signal.
juce::AudioBuffer<float> slice (const juce::AudioBuffer<float>& signal, int start, int numSamples)
{
    // The new buffer's samples are uninitialised until the loop fills them. The caller keeps start
    // + numSamples within the signal.
    juce::AudioBuffer<float> part (signal.getNumChannels(), numSamples);

    for (int channel = 0; channel < signal.getNumChannels(); ++channel)
        part.copyFrom (channel, 0, signal, channel, start, numSamples);

    return part;
}

// Effect at +6 makes the processing change the audio, so two equal outputs say more than that both
// processors passed their input through.
EngineSettings liftedSettings()
{
    EngineSettings settings;
    settings.sampleRate = testRate;
    settings.effect = 6.0f;
    return settings;
}

//==============================================================================
TEST (ProcessorLifecycle, BlockBeforePrepareComesBackUntouched)
{
    // prepareToPlay is deliberately left out. The third channel has to survive here too, whereas a
    // prepared processor returns it silent (see ChannelsBeyondTheBusesComeBackSilent).
    PluginProcessor processor;
    auto audio = makeProgramme (3, 512, testRate);
    const auto original = copyOf (audio);

    juce::MidiBuffer midi;
    processor.processBlock (audio, midi);

    EXPECT_TRUE (bitIdentical (audio, original));
}

TEST (ProcessorLifecycle, HasOneNamelessProgramThatSelectingLeavesAlone)
{
    PluginProcessor processor;
    // A value away from the default, so a program change that reset the parameters would show.
    setParameter (processor, parameterTable::effect.id, 4.5f);

    // Index 2 lies beyond the single program, so the call must neither select it nor alter the
    // current index.
    processor.setCurrentProgram (2);

    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    for (const auto index : {0, 1, -1})
        EXPECT_TRUE (processor.getProgramName (index).isEmpty()) << index;
    EXPECT_EQ (parameterValue (processor, parameterTable::effect.id), 4.5f);
}

TEST (ProcessorLifecycle, DefaultsCutQuietLowMidsOnly)
{
    // Built directly rather than through makePreparedProcessor, so no EngineSettings touch the
    // parameters and the defaults themselves are measured.
    PluginProcessor processor;
    // JUCE stores the rate and block size in this call, not in prepareToPlay, so it comes first,
    // as in a host.
    processor.setRateAndBufferSizeDetails (testRate, 512);
    processor.prepareToPlay (testRate, 512);

    for (const auto band : {0, 1})
    {
        const auto frequency = toneHz[(size_t) band];
        // The amplitude is worked back from the level wanted inside the band, -60 dB, so both
        // bands are measured at the same band level although their tones differ in frequency.
        const auto amplitude = toneAmplitudeForBandLevel (frequency, testRate, band, -60.0);
        // Band 1 is expected to have a target of -1.5 dB and band 0 one of 0 dB. The last two
        // arguments are the default Effect, 0, and the default Tone index, 3.
        const auto expected =
            expectedToneGainDb (frequency, testRate, band, -60.0, band == 1 ? -1.5 : 0.0, 0.0, 3);

        EXPECT_NEAR (measureSteadyToneGainDb (processor, frequency, {amplitude, amplitude})[0], expected,
                     0.05)
            << "band " << band;
    }
}

TEST (ProcessorLifecycle, BypassPassesAudioUntouchedAndResumesWhereItStopped)
{
    // Two processors with equal settings share the same history. One then gets an extra bypassed
    // stretch that the other does not see, so any trace of it shows as a difference afterwards.
    auto bypassing = makePreparedProcessor (liftedSettings());
    auto uninterrupted = makePreparedProcessor (liftedSettings());
    const auto before = makeProgramme (2, 9600, testRate, 1);
    const auto during = makeProgramme (2, 4096, testRate, 2);
    const auto after = makeProgramme (2, 9600, testRate, 3);

    auto a = copyOf (before), b = copyOf (before);
    processInBlocks (*bypassing, a, 512);
    processInBlocks (*uninterrupted, b, 512);

    bypassing->bypassed = true;
    auto bypassedBlock = copyOf (during);
    processInBlocks (*bypassing, bypassedBlock, 4096);
    EXPECT_TRUE (bitIdentical (bypassedBlock, during));

    // Filters and followers kept their state, as if the bypassed stretch had never been played.
    bypassing->bypassed = false;
    // The reference goes straight from `before` to `after`. Had the bypassed audio fed the
    // filters, or had bypass reset them, the first resumed samples would already differ.
    auto resumed = copyOf (after), reference = copyOf (after);
    processInBlocks (*bypassing, resumed, 512);
    processInBlocks (*uninterrupted, reference, 512);
    EXPECT_TRUE (bitIdentical (resumed, reference));
}

TEST (ProcessorLifecycle, ZeroLengthBlocksChangeNothing)
{
    auto withEmptyBlocks = makePreparedProcessor (liftedSettings());
    auto reference = makePreparedProcessor (liftedSettings());
    const auto signal = makeProgramme (2, 24000, testRate);

    juce::MidiBuffer midi;
    // Two channels but no samples, so the layout is the usual one and the length is the only odd
    // thing. It is played once before any audio and once in mid-stream.
    juce::AudioBuffer<float> empty (2, 0);
    withEmptyBlocks->processBlock (empty, midi);

    // 12000 is not a multiple of 512: the first half ends with a block of 224 samples, while the
    // reference runs through that point inside its block from 11776 to 12288. The comparison
    // therefore also relies on the output not depending on where blocks are cut.
    auto first = slice (signal, 0, 12000), second = slice (signal, 12000, 12000);
    processInBlocks (*withEmptyBlocks, first, 512);
    withEmptyBlocks->processBlock (empty, midi);
    processInBlocks (*withEmptyBlocks, second, 512);

    auto whole = copyOf (signal);
    processInBlocks (*reference, whole, 512);

    EXPECT_TRUE (bitIdentical (first, slice (whole, 0, 12000)));
    EXPECT_TRUE (bitIdentical (second, slice (whole, 12000, 12000)));
}

// Hosts differ in whether their audio thread flushes denormals. The processor flushes them during its
// blocks either way, so it sounds the same, and hands the thread's floating-point mode back as it was.
TEST (ProcessorLifecycle, SoundsTheSameWhetherTheHostFlushesDenormalsAndLeavesItsModeAlone)
{
    // A programme that fades into the denormal range (below 1.2e-38) and stays there.
    auto signal = makeProgramme (2, 24000, testRate);
    // The factor takes a sample of 0.01 to 1.0e-38, just under the smallest normal float. This is
    // done before the mode is switched, so both runs get the same input.
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 12000; i < 24000; ++i)
            signal.setSample (channel, i, signal.getSample (channel, i) * 1.0e-36f);

    // The mode belongs to the thread, which later tests share, so it is kept here and written back
    // after the loop. The check inside the loop is an EXPECT, which does not return early and skip
    // that.
    const auto hostMode = floatingPointControl::read();
    std::vector<juce::AudioBuffer<float>> outputs;
    for (const auto hostFlushes : {false, true})
    {
        // Passing true turns flushing on; false lets denormals through.
        juce::FloatVectorOperations::disableDenormalisedNumberSupport (hostFlushes);
        // Read after the switch and before the processor is made, so the comparison covers
        // preparation as well as the blocks.
        const auto modeBefore = floatingPointControl::read();

        auto processor = makePreparedProcessor (liftedSettings());
        auto output = copyOf (signal);
        processInBlocks (*processor, output, 512);
        EXPECT_EQ (floatingPointControl::read(), modeBefore)
            << (hostFlushes ? "host flushing" : "host not flushing");
        outputs.push_back (std::move (output));
    }
    floatingPointControl::write (hostMode);

    EXPECT_TRUE (bitIdentical (outputs[0], outputs[1]));
}

TEST (ProcessorLifecycle, ChangingBlockLengthsSoundsLikeOneLongBlock)
{
    auto varying = makePreparedProcessor (liftedSettings());
    auto single = makePreparedProcessor (liftedSettings());
    const auto signal = makeProgramme (2, 72000, testRate);

    auto inVaryingBlocks = copyOf (signal), inOneBlock = copyOf (signal);
    // The lengths mix blocks of one and two samples with odd and long ones. To match the single
    // call bit for bit, the processing must carry its state exactly across each boundary and do
    // nothing that depends on the block length.
    processInBlocks (*varying, inVaryingBlocks, {512, 37, 4096, 1, 300, 2048, 2});
    processInBlocks (*single, inOneBlock, inOneBlock.getNumSamples());

    EXPECT_TRUE (bitIdentical (inVaryingBlocks, inOneBlock));
}

TEST (ProcessorLifecycle, PreparingAgainStartsAfresh)
{
    auto settings = liftedSettings();
    // The first life runs at another rate and block size, so coefficients, lengths or filter state
    // left over from it would make the second differ from a new processor.
    settings.sampleRate = 44100.0;
    auto reused = makePreparedProcessor (settings);
    auto played = makeProgramme (2, 44100, 44100.0);
    processInBlocks (*reused, played, 512);

    reused->setRateAndBufferSizeDetails (testRate, 256);
    reused->prepareToPlay (testRate, 256);
    // The same settings object builds the fresh processor, so Effect stays at +6 in both. The
    // reused one has to keep its parameter values through the second preparation while dropping
    // its audio state.
    settings.sampleRate = testRate;
    settings.blockSize = 256;
    auto fresh = makePreparedProcessor (settings);

    const auto signal = makeProgramme (2, 24000, testRate, 7);
    auto fromReused = copyOf (signal), fromFresh = copyOf (signal);
    processInBlocks (*reused, fromReused, 256);
    processInBlocks (*fresh, fromFresh, 256);

    EXPECT_TRUE (bitIdentical (fromReused, fromFresh));
}

//==============================================================================
TEST (ProcessorLayout, MonoToMonoOnlyOrStereoToStereo)
{
    PluginProcessor processor;
    const auto mono = juce::AudioChannelSet::mono(), stereo = juce::AudioChannelSet::stereo();

    // One bus each way, as the processor has; JUCE turns down a layout with a different number of
    // buses before asking the plug-in.
    const auto layout = [] (juce::AudioChannelSet in, juce::AudioChannelSet out)
    {
        juce::AudioProcessor::BusesLayout buses;
        buses.inputBuses.add (in);
        buses.outputBuses.add (out);
        return buses;
    };

    EXPECT_TRUE (processor.checkBusesLayoutSupported (layout (mono, mono)));
    EXPECT_TRUE (processor.checkBusesLayoutSupported (layout (stereo, stereo)));
    EXPECT_FALSE (processor.checkBusesLayoutSupported (layout (mono, stereo)));
    EXPECT_FALSE (processor.checkBusesLayoutSupported (layout (stereo, mono)));
    // Left, centre and right match on both sides, so this shows that equal input and output sets
    // are not enough.
    EXPECT_FALSE (processor.checkBusesLayoutSupported (
        layout (juce::AudioChannelSet::createLCR(), juce::AudioChannelSet::createLCR())));
}

TEST (ProcessorLayout, MonoChannelIsProcessedLikeTheLeftOfAStereoPair)
{
    auto settings = liftedSettings();
    settings.mono = true;
    auto monoProcessor = makePreparedProcessor (settings);
    // ASSERT stops the test here, since the comparisons below mean nothing if the mono layout was
    // not taken up.
    ASSERT_EQ (monoProcessor->getTotalNumInputChannels(), 1);
    ASSERT_EQ (monoProcessor->getTotalNumOutputChannels(), 1);
    auto stereoProcessor = makePreparedProcessor (liftedSettings());

    const auto stereo = makeProgramme (2, 24000, testRate);
    juce::AudioBuffer<float> mono (1, stereo.getNumSamples());
    mono.copyFrom (0, 0, stereo, 0, 0, stereo.getNumSamples());

    auto monoOut = copyOf (mono), stereoOut = copyOf (stereo);
    processInBlocks (*monoProcessor, monoOut, 512);
    processInBlocks (*stereoProcessor, stereoOut, 512);

    // Equality requires that the right channel has no influence on the left, so level detection
    // and gain must work separately for each channel.
    juce::AudioBuffer<float> left (1, stereo.getNumSamples());
    left.copyFrom (0, 0, stereoOut, 0, 0, stereo.getNumSamples());
    EXPECT_TRUE (bitIdentical (monoOut, left));
    EXPECT_FALSE (bitIdentical (monoOut, mono)) << "the mono channel came back unprocessed";
}

// A host never hands over more channels than the stereo buses have; if a buffer does carry a third one,
// it comes back silent and the pair is processed as usual.
TEST (ProcessorLayout, ChannelsBeyondTheBusesComeBackSilent)
{
    auto threeChannels = makePreparedProcessor (liftedSettings());
    auto twoChannels = makePreparedProcessor (liftedSettings());
    const auto signal = makeProgramme (3, 12000, testRate);

    auto wide = copyOf (signal);
    processInBlocks (*threeChannels, wide, 512);

    auto pair = slice (signal, 0, signal.getNumSamples());
    // The true argument keeps the existing samples; without it the contents of the two remaining
    // channels would be unspecified.
    pair.setSize (2, signal.getNumSamples(), true);
    processInBlocks (*twoChannels, pair, 512);

    auto widePair = copyOf (wide);
    widePair.setSize (2, wide.getNumSamples(), true);
    EXPECT_TRUE (bitIdentical (widePair, pair));
    EXPECT_EQ (wide.getMagnitude (2, 0, wide.getNumSamples()), 0.0f);
}

//==============================================================================
// Gain (dB) of the tone at `frequency` in `processed` relative to `reference`, both outputs of one block.
double gainBetweenDb (const juce::AudioBuffer<float>& processed, const juce::AudioBuffer<float>& reference,
                      int channel, double frequency)
{
    // The length is taken from `processed` and used for both, so the buffers must be equally long.
    // The input amplitude cancels in the ratio, but the reference must contain the tone or the
    // division has no meaning.
    const auto n = processed.getNumSamples();
    return gainToDb (sineAmplitude (processed.getReadPointer (channel), n, frequency, testRate) /
                     sineAmplitude (reference.getReadPointer (channel), n, frequency, testRate));
}

// Two processors at the defaults play the same quiet tones (band 0 left, band 3 right); one of them
// then has its parameters moved.
struct ParameterChangeFixture : ::testing::Test
{
    static constexpr int blockSize = 4800;
    static constexpr double bandLevelDb = -60.0;

    void SetUp() override
    {
        EngineSettings settings;
        settings.blockSize = blockSize;
        changed = makePreparedProcessor (settings);
        reference = makePreparedProcessor (settings);

        // Eight blocks: six are used up in SetUp, which leaves two for a test. Further calls to
        // playBlock would read past the end unless this grows.
        signal.setSize (2, blockSize * 8);

        for (int channel = 0; channel < 2; ++channel)
        {
            const auto band = channel == 0 ? 0 : 3;
            const auto frequency = toneHz[(size_t) band];
            writeSine (signal.getWritePointer (channel), signal.getNumSamples(), frequency,
                       toneAmplitudeForBandLevel (frequency, testRate, band, bandLevelDb), testRate);
        }

        // Let the filters and followers settle.
        for (int i = 0; i < 6; ++i)
            playBlock();
    }

    // Plays the next block through both processors; returns {changed, reference} outputs.
    std::pair<juce::AudioBuffer<float>, juce::AudioBuffer<float>> playBlock()
    {
        auto a = slice (signal, position, blockSize), b = slice (signal, position, blockSize);
        // Moving on by a whole block keeps the sines continuous, so a difference after a parameter
        // change comes from the change and not from a jump in phase.
        position += blockSize;
        juce::MidiBuffer midi;
        changed->processBlock (a, midi);
        reference->processBlock (b, midi);
        return {std::move (a), std::move (b)};
    }

    // googletest builds a new fixture for each test, so both processors and the play position
    // start over.
    std::unique_ptr<PluginProcessor> changed, reference;
    juce::AudioBuffer<float> signal;
    int position = 0;
};

// No message-thread work in between: a host's change reaches the engine with the next block.
TEST_F (ParameterChangeFixture, ChangeIsHeardFromTheNextBlock)
{
    setParameter (*changed, parameterTable::effect.id, 12.0f);

    // Every band's target moves by 12 dB, so the whole block is exactly 12 dB louder.
    const auto [out, referenceOut] = playBlock();
    // The amplitude is taken over the entire block, so a gradual change would show: a linear ramp
    // over the first tenth would read about 0.3 dB short of 12, far outside the tolerance.
    EXPECT_NEAR (gainBetweenDb (out, referenceOut, 0, toneHz[0]), 12.0, 0.01);
    EXPECT_NEAR (gainBetweenDb (out, referenceOut, 1, toneHz[3]), 12.0, 0.01);
}

TEST_F (ParameterChangeFixture, ChangesBetweenTwoBlocksApplyTogetherAndTheLastToneWins)
{
    // Effect is set before the run of Tone changes and must survive it. If the last change alone
    // arrived, band 0 would have a target of +3 dB instead of +15.
    setParameter (*changed, parameterTable::effect.id, 12.0f);

    for (const auto tone : {0, 1, 2, 3, 4, 5, 6, mellow})
        setParameter (*changed, parameterTable::tone.id, (float) tone);

    const auto [out, referenceOut] = playBlock();

    // Mellow at Effect +12 against Natural at 0: band 0 +15 dB, band 3 +9 dB.
    const auto expectedDb = [] (int band, double gainDb, double referenceGainDb)
    {
        const auto frequency = toneHz[(size_t) band];
        return expectedToneGainDb (frequency, testRate, band, bandLevelDb, gainDb, 12.0, mellow) -
               expectedToneGainDb (frequency, testRate, band, bandLevelDb, referenceGainDb, 0.0, natural);
    };

    EXPECT_NEAR (gainBetweenDb (out, referenceOut, 0, toneHz[0]), expectedDb (0, 15.0, 0.0), 0.05);
    EXPECT_NEAR (gainBetweenDb (out, referenceOut, 1, toneHz[3]), expectedDb (3, 9.0, 0.0), 0.05);
}

//==============================================================================
struct Corruption
{
    // Also becomes the end of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    // Positions must lie in 0..511, the block length used by the test.
    std::vector<std::pair<int, float>> samples; // position in the block, value
    bool bothChannels;
};

// Lets googletest print the case by name instead of dumping the bytes of the struct.
std::ostream& operator<< (std::ostream& stream, const Corruption& c)
{
    return stream << c.name;
}

class NonFiniteInput : public ::testing::TestWithParam<Corruption>
{
};

TEST_P (NonFiniteInput, NextFiniteBlockSoundsLikeAFreshStart)
{
    constexpr int blockSize = 512;
    // `clean` gets the whole signal undamaged and `fresh` gets just the part after the damaged
    // block, which gives one reference for a channel that carries on and one for a channel that
    // starts over.
    auto corrupted = makePreparedProcessor (liftedSettings());
    auto clean = makePreparedProcessor (liftedSettings());
    auto fresh = makePreparedProcessor (liftedSettings());

    const auto signal = makeProgramme (2, 24000 + blockSize + 4096, testRate);
    auto lead = slice (signal, 0, 24000), leadCopy = copyOf (lead);
    processInBlocks (*corrupted, lead, blockSize);
    processInBlocks (*clean, leadCopy, blockSize);

    // The copy is made before the bad values are written, so `good` holds what the block would
    // have been.
    auto bad = slice (signal, 24000, blockSize), good = copyOf (bad);

    for (const auto& [position, value] : GetParam().samples)
        for (int channel = 0; channel < (GetParam().bothChannels ? 2 : 1); ++channel)
            bad.setSample (channel, position, value);

    // The output of the damaged block itself is not checked; the requirement concerns the blocks
    // that follow.
    processInBlocks (*corrupted, bad, blockSize);
    processInBlocks (*clean, good, blockSize);

    const auto next = slice (signal, 24000 + blockSize, 4096);
    auto afterCorruption = copyOf (next), afterClean = copyOf (next), afterFresh = copyOf (next);
    processInBlocks (*corrupted, afterCorruption, blockSize);
    processInBlocks (*clean, afterClean, blockSize);
    processInBlocks (*fresh, afterFresh, blockSize);

    for (int channel = 0; channel < 2; ++channel)
    {
        // Channel 0 is damaged in each case, channel 1 just when bothChannels is set. A hit
        // channel may differ from a fresh start by 1.0e-6, an untouched one by nothing.
        const auto hit = channel == 0 || GetParam().bothChannels;
        const auto* out = afterCorruption.getReadPointer (channel);
        const auto* expected = (hit ? afterFresh : afterClean).getReadPointer (channel);
        auto worst = 0.0f;

        for (int i = 0; i < next.getNumSamples(); ++i)
        {
            // Must come before the maximum: std::max (worst, NaN) returns `worst`, so a NaN would
            // otherwise slip through the comparison unnoticed.
            ASSERT_TRUE (std::isfinite (out[i])) << "channel " << channel << ", sample " << i;
            worst = std::max (worst, std::abs (out[i] - expected[i]));
        }

        // A channel that met non-finite input starts over; the other one carries on undisturbed.
        EXPECT_LE (worst, hit ? 1.0e-6f : 0.0f) << "channel " << channel;
    }
}

// Position 511 leaves no sample after the bad one, so the trouble must be caught by the end of
// that block or it reaches the next. The mixed case adds the first sample and several bad values
// per channel.
INSTANTIATE_TEST_SUITE_P (
    Blocks, NonFiniteInput,
    ::testing::Values (Corruption{"NaN", {{100, std::numeric_limits<float>::quiet_NaN()}}, false},
                       Corruption{"PlusInfinity", {{200, std::numeric_limits<float>::infinity()}}, false},
                       Corruption{"MinusInfinity", {{300, -std::numeric_limits<float>::infinity()}}, false},
                       Corruption{
                           "InfinityAsLastSample", {{511, std::numeric_limits<float>::infinity()}}, false},
                       Corruption{"MixInBothChannels",
                                  {{0, std::numeric_limits<float>::quiet_NaN()},
                                   {256, std::numeric_limits<float>::infinity()},
                                   {511, -std::numeric_limits<float>::infinity()}},
                                  true}),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });
} // namespace
} // namespace corvalis::test
