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

// One batch: the render threads, one per instance, each taking the next job until none is left or stop is
// set; the finished files, handed from the output placer's thread to the message thread, which reports them.
class BatchRun
{
public:
    BatchRun (const std::vector<RenderJob>& jobsToRender, const RenderSetup& renderSetup,
              const std::atomic<bool>& stopFlag, const std::function<void (const FileResult&)>& whenFileDone,
              const std::function<void (const BatchProgress&)>& whenTicked)
        : jobs (jobsToRender), setup (renderSetup), stop (stopFlag), onFileDone (whenFileDone),
          onTick (whenTicked), results (jobs.size()), done (jobs.size())
    {
    }

    std::vector<FileResult> run (std::vector<std::unique_ptr<juce::AudioPluginInstance>>& instances)
    {
        threadsRunning = (int) instances.size();
        std::vector<std::thread> threads;
        for (auto& instance : instances)
            threads.emplace_back ([this, plugin = instance.get()] { renderJobs (*plugin); });

        runMessageLoop();
        for (auto& thread : threads)
            thread.join();
        reportFinished();
        return finishedInJobOrder();
    }

private:
    void renderJobs (juce::AudioPluginInstance& plugin)
    {
        for (auto index = nextJob++; index < jobs.size() && !stop; index = nextJob++)
        {
            auto rendered = renderFile (plugin, jobs[index], setup, microsecondsDone, stop);
            if (rendered.result.status == FileResult::Status::interrupted)
                break;
            placer.add (index, std::move (rendered));
        }
        // The last one ends the message loop, once the outputs are in place.
        if (--threadsRunning == 0)
        {
            placer.finish();
            juce::MessageManager::getInstance()->stopDispatchLoop();
        }
    }

    // The loop sleeps until a message comes, so that a job's call on the message thread (JUCE's VST3 host
    // prepares a plug-in there) is answered at once; it ends when the last job does.
    void runMessageLoop()
    {
        const auto started = juce::Time::getMillisecondCounterHiRes();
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
    }

    void placed (size_t index, FileResult result)
    {
        const std::scoped_lock hold (finishedLock);
        results[index] = std::move (result);
        unreported.push_back (index);
        done[index] = true;
    }

    void reportFinished()
    {
        std::vector<size_t> ready;
        {
            const std::scoped_lock hold (finishedLock);
            ready.swap (unreported);
        }
        for (const auto index : ready)
            onFileDone (results[index]);
        progress.filesDone += (int) ready.size();
    }

    std::vector<FileResult> finishedInJobOrder()
    {
        std::vector<FileResult> finished;
        for (size_t index = 0; index < jobs.size(); ++index)
            if (done[index])
                finished.push_back (std::move (results[index]));
        return finished;
    }

    const std::vector<RenderJob>& jobs;
    const RenderSetup& setup;
    const std::atomic<bool>& stop;
    const std::function<void (const FileResult&)>& onFileDone;
    const std::function<void (const BatchProgress&)>& onTick;

    std::atomic<size_t> nextJob{0};
    std::atomic<int> threadsRunning{0};
    std::atomic<juce::int64> microsecondsDone{0};
    BatchProgress progress; // on the message thread

    std::mutex finishedLock;
    std::vector<FileResult> results; // each written once, under finishedLock
    std::vector<size_t> unreported;  // under finishedLock
    std::vector<bool> done;          // under finishedLock

    // Last: its thread calls placed() from the start.
    OutputPlacer placer{setup.overwrite,
                        [this] (size_t index, FileResult result) { placed (index, std::move (result)); }};
};
} // namespace

std::vector<FileResult> renderBatch (const std::vector<RenderJob>& jobs,
                                     std::vector<std::unique_ptr<juce::AudioPluginInstance>>& instances,
                                     const RenderSetup& setup, const std::atomic<bool>& stop,
                                     const std::function<void (const FileResult&)>& onFileDone,
                                     const std::function<void (const BatchProgress&)>& onTick)
{
    return BatchRun (jobs, setup, stop, onFileDone, onTick).run (instances);
}
