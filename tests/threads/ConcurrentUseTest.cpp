// What a host and a user do on the message thread while the audio thread plays: parameters moved,
// bypass toggled, memory slots switched, Reset pressed, state saved and restored, the editor opened and
// closed. Nothing may crash, the audio stays finite, and (in the ThreadSanitizer build) no data race.
#include "editor/EditorTestSupport.h"

#include <atomic>
#include <cmath>
#include <thread>

using namespace editor::test;

namespace
{
// The audio thread's blocks and prepareToPlay both use these two values, so the processor gets the
// block size it was prepared for.
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

// Plays a quiet-and-loud test tone through the processor until told to stop.
class AudioThread
{
public:
    // Construction starts playback at once, so prepareToPlay must have finished by then.
    explicit AudioThread (PluginProcessor& p) : processor (p) {}

    ~AudioThread() { stop(); }

    void stop()
    {
        // Clearing the flag has to come before the join, or play would not return. The block in
        // hand is finished first. A second call finds nothing to join, so the destructor may
        // follow an explicit stop.
        running = false;
        if (thread.joinable())
            thread.join();
    }

    std::atomic<long> blocks{0};
    std::atomic<long> nonFiniteSamples{0};

private:
    void play()
    {
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        long frame = 0;

        while (running)
        {
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < blockSize; ++i)
                {
                    // Time runs on from block to block through frame, so the tone has no jump at
                    // block edges.
                    const auto t = (double) (frame + i) / sampleRate;
                    // The exponent swings between -5 and 0 over two seconds of signal, so the
                    // amplitude goes from 0.00001 to 1; at t = 0 it is about 0.003.
                    const auto swell = std::pow (
                        10.0, -2.5 + 2.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 0.5 * t));
                    block.setSample (
                        channel, i,
                        (float) (swell * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t)));
                }
            frame += blockSize;

            // Processing is in place: the block holds the input before this call and the output
            // checked below after it. Nothing paces the loop to real time.
            processor.processBlock (block, midi);

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < blockSize; ++i)
                    if (!std::isfinite (block.getSample (channel, i)))
                        ++nonFiniteSamples;
            ++blocks;
        }
    }

    PluginProcessor& processor;
    std::atomic<bool> running{true};
    // Declared last because members are initialised in order of declaration: the thread starts
    // here and at once reads running, the counters and processor.
    std::thread thread{[this] { play(); }};
};
} // namespace

TEST (ConcurrentUse, MessageThreadWorkWhileTheAudioThreadPlays)
{
    PrivateHome home;
    EULA::agreementFolder().createDirectory();
    EULA::agreementRecord().replaceWithText ("accepted");

    PluginProcessor processor;
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    // Declared after the processor, so that leaving the test early joins the thread before the
    // processor is destroyed.
    AudioThread audio (processor);
    std::unique_ptr<juce::AudioProcessorEditor> window;
    const auto editor = [&] { return dynamic_cast<PluginEditor*> (window.get()); };

    // The fixed seed repeats the same sequence of choices in every run, though not the timing
    // between the threads.
    juce::Random random (13);
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    const char* const ids[] = {parameterTable::effect.id, parameterTable::attack.id,
                               parameterTable::release.id, parameterTable::tone.id};

    const auto end = juce::Time::getMillisecondCounter() + 3000;
    for (int step = 0; juce::Time::getMillisecondCounter() < end; ++step)
    {
        // Step 6 opens the editor and step 13 closes it, so passes of seven alternate: steps 0 to
        // 5 run without an editor, 7 to 12 with one. Slots and Reset are reached only through an
        // open editor.
        switch (step % 7)
        {
        case 0:
        {
            auto* parameter = processor.parameters.getParameter (ids[random.nextInt (4)]);
            parameter->setValueNotifyingHost (random.nextFloat());
            break;
        }
        case 1:
            if (editor() != nullptr)
                editor()->toggleBypass();
            else
                processor.bypassed = !processor.bypassed;
            break;
        case 2:
            if (editor() != nullptr)
                editor()->selectMemorySlot (random.nextInt (3));
            break;
        case 3:
            processor.getStateInformation (saved);
            break;
        case 4:
            // Restores what the step before saved, while audio is being processed.
            processor.setStateInformation (saved.getData(), (int) saved.getSize());
            break;
        case 5:
            if (editor() != nullptr)
                editor()->resetControls();
            break;
        case 6:
            if (window != nullptr)
                window.reset();
            else
                window.reset (processor.createEditorIfNeeded());
            break;
        }

        // The host's message loop: timers, attachments and asynchronous updates run here.
        juce::Thread::sleep (1);
        deliverMessages();
    }

    // The editor closes while audio still plays, and before its processor goes. The thread is then
    // joined, so the counters are final and the state saved below is no longer in use by it.
    window.reset();
    audio.stop();

    EXPECT_GT (audio.blocks.load(), 100);
    EXPECT_EQ (audio.nonFiniteSamples.load(), 0);

    // Afterwards the processor saves what it restores.
    processor.getStateInformation (saved);
    PluginProcessor restored;
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    juce::MemoryBlock again;
    restored.getStateInformation (again);
    // A byte-for-byte match: a second processor given the state must write the same block.
    EXPECT_EQ (again, saved);
}
