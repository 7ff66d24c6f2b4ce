#pragma once

#include "Loudness.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// A loudness meter fed block by block, either right there or, when the batch has cores to spare, on a
// thread of its own: then add() only copies the frames into a chunk and hands full chunks over, so that
// measuring overlaps rendering. A few chunks are in flight at most; add() waits for a free one.
class MeterFeed
{
public:
    MeterFeed (int numChannels, double sampleRate, int maxBlockSize, bool onThreadOfItsOwn);
    ~MeterFeed();

    MeterFeed (const MeterFeed&) = delete;
    MeterFeed& operator= (const MeterFeed&) = delete;

    void add (const juce::AudioBuffer<float>& block, int numFrames);

    // Once every frame added has been measured.
    Loudness result();

private:
    static constexpr int chunkFrames = 4096;
    static constexpr int numChunks = 6;

    struct Chunk
    {
        juce::AudioBuffer<float> audio;
        int frames = 0;
    };

    void measureQueued();
    void handOver (Chunk* chunk);
    void finish();

    LoudnessMeter meter;
    std::vector<Chunk> chunks;
    Chunk* filling = nullptr;

    std::mutex lock;
    std::condition_variable changed;
    std::deque<Chunk*> queued, available; // under lock
    bool finished = false;                // under lock
    std::thread worker;
};
