#include "BatchRenderer.h"

#include <atomic>
#include <condition_variable>
#include <deque>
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

// Puts the jobs' finished outputs in place one after the other on a thread of its own, so that a job goes
// on with its next file while the file system takes its time over the last one.
class OutputPlacer
{
public:
    // Called with each file's final result.
    OutputPlacer (bool replaceExisting, std::function<void (size_t, FileResult)> whenPlaced)
        : overwrite (replaceExisting), onPlaced (std::move (whenPlaced)), worker ([this] { run(); })
    {
    }

    ~OutputPlacer() { finish(); }

    void add (size_t index, RenderedFile file)
    {
        const std::scoped_lock hold (lock);
        queued.emplace_back (index, std::move (file));
        changed.notify_one();
    }

    // Returns once everything added is in place.
    void finish()
    {
        {
            const std::scoped_lock hold (lock);
            finished = true;
            changed.notify_one();
        }
        if (worker.joinable())
            worker.join();
    }

private:
    void run()
    {
        for (;;)
        {
            std::unique_lock hold (lock);
            changed.wait (hold, [this] { return finished || !queued.empty(); });
            if (queued.empty())
                return;
            auto [index, file] = std::move (queued.front());
            queued.pop_front();
            hold.unlock();
            onPlaced (index, putInPlace (std::move (file), overwrite));
        }
    }

    const bool overwrite;
    const std::function<void (size_t, FileResult)> onPlaced;
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::pair<size_t, RenderedFile>> queued; // under lock
    bool finished = false;                              // under lock
    std::thread worker;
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

    OutputPlacer placer (setup.overwrite,
                         [&] (size_t index, FileResult result)
                         {
                             results[index] = std::move (result);
                             const std::scoped_lock lock (finishedLock);
                             finished.push_back (index);
                             done[index] = true;
                         });

    std::vector<std::thread> threads;
    for (auto& instance : instances)
        threads.emplace_back (
            [&, plugin = instance.get()]
            {
                for (auto index = nextJob++; index < jobs.size() && !stop; index = nextJob++)
                {
                    auto rendered = renderFile (*plugin, jobs[index], setup, microsecondsDone, stop);
                    if (rendered.result.status == FileResult::Status::interrupted)
                        break;
                    placer.add (index, std::move (rendered));
                }
                // The last one ends the message loop below, once the outputs are in place.
                if (--threadsRunning == 0)
                {
                    placer.finish();
                    juce::MessageManager::getInstance()->stopDispatchLoop();
                }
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
