#include "BatchRenderer.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace
{
constexpr int tickMilliseconds = 50;

// Calls back on the message thread every few milliseconds.
struct Ticker : juce::Timer
{
    std::function<void()> onTick;
    void timerCallback() override { onTick(); }
};
} // namespace

std::vector<FileResult> renderBatch (const std::vector<RenderJob>& jobs,
                                     std::vector<std::unique_ptr<juce::AudioPluginInstance>>& instances,
                                     const RenderSetup& setup, const std::atomic<bool>& stop,
                                     const std::function<void (const FileResult&)>& onFileDone,
                                     const std::function<void (const BatchProgress&)>& onTick)
{
    std::vector<FileResult> results (jobs.size());
    std::atomic<size_t> nextJob{0};
    std::atomic<juce::int64> microsecondsDone{0};
    std::atomic<int> threadsRunning{(int) instances.size()};

    std::mutex finishedLock;
    std::vector<size_t> finished;         // indices of results not yet reported
    std::vector<bool> done (jobs.size()); // finished, under finishedLock

    std::vector<std::thread> threads;
    for (auto& instance : instances)
        threads.emplace_back (
            [&, plugin = instance.get()]
            {
                for (auto index = nextJob++; index < jobs.size() && !stop; index = nextJob++)
                {
                    results[index] = renderFile (*plugin, jobs[index], setup, microsecondsDone, stop);
                    if (results[index].status == FileResult::Status::interrupted)
                        break;
                    const std::scoped_lock lock (finishedLock);
                    finished.push_back (index);
                    done[index] = true;
                }
                // The last one ends the message loop below.
                if (--threadsRunning == 0)
                    juce::MessageManager::getInstance()->stopDispatchLoop();
            });

    const auto started = juce::Time::getMillisecondCounterHiRes();
    BatchProgress progress;

    const auto reportFinished = [&]
    {
        std::vector<size_t> ready;
        {
            const std::scoped_lock lock (finishedLock);
            ready.swap (finished);
        }
        for (const auto index : ready)
            onFileDone (results[index]);
        progress.filesDone += (int) ready.size();
    };

    // The loop sleeps until a message comes, so that a job's call on the message thread (JUCE's VST3 host
    // prepares a plug-in there) is answered at once; it ends when the last job does.
    Ticker ticker;
    ticker.onTick = [&]
    {
        reportFinished();
        progress.audioSeconds = (double) microsecondsDone.load() * 1.0e-6;
        progress.wallSeconds = (juce::Time::getMillisecondCounterHiRes() - started) * 1.0e-3;
        onTick (progress);
    };
    ticker.startTimer (tickMilliseconds);
    juce::MessageManager::getInstance()->runDispatchLoop();
    ticker.stopTimer();

    for (auto& thread : threads)
        thread.join();
    reportFinished();

    std::vector<FileResult> finishedResults;
    for (size_t index = 0; index < jobs.size(); ++index)
        if (done[index])
            finishedResults.push_back (std::move (results[index]));
    return finishedResults;
}
