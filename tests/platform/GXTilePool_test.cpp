// The tile threads' pool: the threads a run wakes, and the jobs every run calls.
#include "GXFixture.h"
#include "gx/GXInternal.h"
#include "gx/GXTilePool.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

using GXTileThreads = GXFixture;

// A run handed to sleeping tile threads wakes a thread for each of its jobs, up to every thread (all at once,
// by the thread that begins it): jobs that each wait until as many threads as there are jobs have joined are
// all taken by their own threads, after a pause long enough for every worker to sleep and back to back; runs
// of fewer jobs than threads too. The same while the threads poll between runs (a stream of commands), where
// a run back to back finds some polling and others asleep, and a polling one wakes the sleepers in the place
// of the thread that began the run, as does the one left keeping watch after a pause past the others' polls;
// and where one job of every run outlasts the others, so that the threads that drew the others poll through
// its tail before the next run comes.
TEST_F(GXTileThreads, ARunWakesAThreadForEachJob)
{
    constexpr int THREADS = 8;
    constexpr auto TAIL = std::chrono::microseconds{300};
    HostGXSetThreadCount(THREADS);
    for (bool polling : {false, true})
        for (bool tail : {false, true})
            for (int jobs : {THREADS, 2, 3, 5})
                for (int round = 0; round < 6; ++round)
                {
                    gx::KeepTileThreadsPolling(polling);
                    // Every worker asleep, none, or all but the one keeping watch (gx::WATCH_POLL).
                    const std::chrono::nanoseconds PAUSES[] = {std::chrono::milliseconds{20},
                                                               std::chrono::nanoseconds{0},
                                                               gx::POLL_AT_LEAST + gx::WATCH_POLL / 4};
                    if (PAUSES[round % 3].count() > 0)
                        std::this_thread::sleep_for(PAUSES[round % 3]);
                    std::mutex lock;
                    std::set<std::thread::id> joined;
                    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                    gx::RunOnThreads(jobs,
                                     [&](int job)
                                     {
                                         const auto joinedAt = std::chrono::steady_clock::now();
                                         {
                                             std::lock_guard<std::mutex> hold(lock);
                                             joined.insert(std::this_thread::get_id());
                                         }
                                         for (;;)
                                         {
                                             {
                                                 std::lock_guard<std::mutex> hold(lock);
                                                 if (joined.size() == static_cast<size_t>(jobs) &&
                                                     (!tail || job > 0 ||
                                                      std::chrono::steady_clock::now() - joinedAt > TAIL))
                                                     return;
                                             }
                                             if (std::chrono::steady_clock::now() > deadline)
                                                 return;
                                             std::this_thread::yield();
                                         }
                                     });
                    EXPECT_EQ(joined.size(), static_cast<size_t>(jobs))
                        << jobs << " jobs, round " << round << (polling ? ", polling" : "")
                        << (tail ? ", a tail" : "");
                }
    gx::KeepTileThreadsPolling(false);
}

// A run's leading jobs and its banded ones are each called once, however many lead (none, some, every job,
// more than there are, which counts as every job), on one thread and on four.
TEST(TilePool, EveryJobOfARunWithLeadingJobsIsCalledOnce)
{
    constexpr int JOBS = 37;
    for (int threads : {1, 4})
    {
        gx::TilePool pool;
        pool.SetThreads(threads);
        for (int leads : {0, 1, 5, JOBS, JOBS + 3})
        {
            std::vector<std::atomic<int>> calls(JOBS);
            auto call = [&](int job) { calls[static_cast<size_t>(job)].fetch_add(1); };
            pool.Run(JOBS, call, leads);
            for (int job = 0; job < JOBS; ++job)
                EXPECT_EQ(calls[static_cast<size_t>(job)].load(), 1)
                    << "job " << job << ", " << leads << " leading, " << threads << " threads";
        }
    }
}

// Workers 32 apart sleep under the same bit of the bell (a wake-up for one wakes both): a run spread over
// more than 32 threads wakes every worker it is spread over, those past the 32nd among them, as do shorter
// runs.
TEST(TilePool, ARunWakesWorkersPastTheBellsBits)
{
    constexpr int THREADS = 40;
    gx::TilePool pool;
    pool.SetThreads(THREADS);
    for (int jobs : {THREADS, 34, 33, 2})
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::mutex lock;
        std::set<std::thread::id> joined;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        pool.Run(jobs,
                 [&](int)
                 {
                     {
                         std::lock_guard<std::mutex> hold(lock);
                         joined.insert(std::this_thread::get_id());
                     }
                     for (;;)
                     {
                         {
                             std::lock_guard<std::mutex> hold(lock);
                             if (joined.size() == static_cast<size_t>(jobs))
                                 return;
                         }
                         if (std::chrono::steady_clock::now() > deadline)
                             return;
                         std::this_thread::yield();
                     }
                 });
        EXPECT_EQ(joined.size(), static_cast<size_t>(jobs)) << jobs << " jobs";
    }
}
