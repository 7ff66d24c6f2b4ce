/*
 * Passes blocks to a loudness meter, either directly in add() or through a worker thread and a
 * fixed pool of chunks. A chunk goes from available to the caller, which fills it without the
 * lock, then through queued to the worker, and back. While the worker runs, it alone uses the
 * meter, so result() joins it before reading the figures.
 */
#include "MeterFeed.h"

MeterFeed::MeterFeed (int numChannels, double sampleRate, int maxBlockSize, bool onThreadOfItsOwn)
    : meter (numChannels, sampleRate, onThreadOfItsOwn ? chunkFrames : maxBlockSize)
{
    if (!onThreadOfItsOwn)
        return;

    // Sized once, before the pointers are taken: a later resize would leave the queues pointing at
    // freed chunks.
    chunks.resize (numChunks);
    for (auto& chunk : chunks)
    {
        chunk.audio.setSize (numChannels, chunkFrames);
        available.push_back (&chunk);
    }
    worker = std::thread ([this] { measureQueued(); });
}

MeterFeed::~MeterFeed()
{
    finish();
}

void MeterFeed::add (const juce::AudioBuffer<float>& block, int numFrames)
{
    if (!worker.joinable())
    {
        meter.add (block, numFrames);
        return;
    }

    for (int done = 0; done < numFrames;)
    {
        if (filling == nullptr)
        {
            std::unique_lock guard (lock);
            changed.wait (guard, [this] { return !available.empty(); });
            filling = available.front();
            available.pop_front();
            filling->frames = 0;
        }

        // A block may straddle chunks: with 4000 frames already in the chunk, a block of 512 puts
        // 96 there and 416 in the next.
        const auto frames = std::min (numFrames - done, chunkFrames - filling->frames);
        for (int channel = 0; channel < block.getNumChannels(); ++channel)
            filling->audio.copyFrom (channel, filling->frames, block, channel, done, frames);
        filling->frames += frames;
        done += frames;

        if (filling->frames == chunkFrames)
            handOver (std::exchange (filling, nullptr));
    }
}

void MeterFeed::handOver (Chunk* chunk)
{
    {
        const std::scoped_lock guard (lock);
        queued.push_back (chunk);
    }
    changed.notify_all();
}

void MeterFeed::measureQueued()
{
    for (;;)
    {
        Chunk* chunk = nullptr;
        {
            std::unique_lock guard (lock);
            changed.wait (guard, [this] { return !queued.empty() || finished; });
            // Tested after the wait instead of finished, so that chunks still queued at the end
            // are measured before the thread leaves.
            if (queued.empty())
                return;
            chunk = queued.front();
            queued.pop_front();
        }

        meter.add (chunk->audio, chunk->frames);

        {
            const std::scoped_lock guard (lock);
            available.push_back (chunk);
        }
        changed.notify_all();
    }
}

void MeterFeed::finish()
{
    // Also the way out of a second call, as when the destructor follows result().
    if (!worker.joinable())
        return;
    if (filling != nullptr && filling->frames > 0)
        handOver (std::exchange (filling, nullptr));
    {
        const std::scoped_lock guard (lock);
        finished = true;
    }
    changed.notify_all();
    worker.join();
}

Loudness MeterFeed::result()
{
    finish();
    return meter.result();
}
