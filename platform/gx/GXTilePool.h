// The tile threads: a pool of workers that draw a run's jobs (a frame's tiles, a copy's bands) beside the
// thread that hands the run over, polling for the next run for a bounded share of their work and sleeping
// between streams.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <thread>
#include <vector>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace gx
{

// A thread out of work polls for the next run before it sleeps only while the GPU runs a stream of commands
// (KeepTileThreadsPolling: its runs then follow each other within tens to hundreds of microseconds; between
// streams lies the game's own work). While the others draw the last tiles of the run it drew in, it polls
// for that run's end (the next run follows within microseconds), no longer than it drew in the run nor than
// WAIT_POLL. From there on it polls POLL_AT_LEAST (the runs that follow each other back to back, nearly half
// of a frame's, come within 10 microseconds; a sleep and a wake-up cost the two threads tens of
// microseconds, hundreds on a loaded machine), and beyond that only as long as it has earned: its drawing
// earns a share of its time (1 / POLL_SHARE), kept up to POLL_AT_MOST. Polling so costs the threads a bounded
// share of the work they draw (a run's tail at most as long again), however busy the machine, while the
// runs of a busy stream find the threads that draw them awake. (Polling longer kept the frames no shorter on
// this machine: the polling cores are time the drawing ones lose to the machine's other work.) The last
// thread polling keeps watch WATCH_POLL longer (one core, not all of them): the map scene's stream pauses
// 15 to 60 microseconds between runs a few times a frame, and a run that comes within the watch finds a
// poller, which wakes the sleepers in the stead of the thread that begins it (the one the frame waits for,
// whose call takes 5 to 12 microseconds a sleeper on this machine).
constexpr std::chrono::nanoseconds POLL_AT_LEAST = std::chrono::microseconds{15};
constexpr int POLL_SHARE = 8;
constexpr std::chrono::nanoseconds POLL_AT_MOST = std::chrono::microseconds{250};
constexpr std::chrono::nanoseconds WATCH_POLL = std::chrono::microseconds{100};
// How long the thread that began a run polls for its last tiles, which the others are drawing, before it
// sleeps: it waits for one tile's drawing at most, and it is the thread the frame waits for.
constexpr std::chrono::nanoseconds WAIT_POLL = std::chrono::microseconds{250};

// Polls `ready` (with a pause between polls) for at most `limit`, and no longer than `polling` holds where
// one is given: true once `ready` holds.
template <class Ready>
bool PollUntil(const Ready& ready, std::chrono::nanoseconds limit, const std::atomic<bool>* polling = nullptr)
{
    if (ready())
        return true;
    const auto start = std::chrono::steady_clock::now();
    for (;;)
    {
        if (std::chrono::steady_clock::now() - start >= limit ||
            (polling && !polling->load(std::memory_order_relaxed)))
            return ready();
        for (int poll = 0; poll < 32; ++poll)
        {
            if (ready())
                return true;
#if defined(__SSE2__)
            _mm_pause();
#endif
        }
    }
}

class TilePool
{
public:
    ~TilePool() { Stop(); }

    void SetThreads(int threads)
    {
        threads = threads < 1 ? 1 : (threads > MAX_THREADS ? MAX_THREADS : threads);
        if (threads == m_threads)
            return;
        Stop();
        m_threads = threads;
        m_stop.store(false);
        for (int i = 1; i < threads; ++i)
            m_workers.emplace_back([this, i] { WorkerLoop(i); });
    }
    int Threads() const { return m_threads; }

    // Calls job(tile) once for every tile index below count (below 65,536), spread over the threads: the
    // first `leads` indices (the longest jobs, which would hold up the run's end if taken last) go first, one
    // at a time to whichever thread comes; then each thread takes the tiles of its own band of the
    // consecutive indices after them in order (the same band every run, so a tile's pixels mostly stay in
    // one core's cache), then helps with the others' bands from their ends. It returns once every tile is
    // done, without waiting for workers that have not woken yet (they find nothing left to take).
    template <class Job> void Run(int count, const Job& job, int leads = 0)
    {
        Wait();
        if (m_threads == 1)
        {
            for (int tile = 0; tile < count; ++tile)
                job(tile);
            return;
        }
        Begin(count, leads, job);
        Wait();
    }

    // Run() on the workers alone (at least two threads), returning at once: `job` lives until Wait().
    template <class Job> void Start(int count, const Job& job, int leads = 0)
    {
        Wait();
        Begin(count, leads, job);
    }

    // Takes what is left of the last run's tiles, and returns once they are all done (polling a moment for
    // the last tiles the others draw before it sleeps).
    void Wait()
    {
        if (!m_running)
            return;
        const uint32_t generation = m_generation.load();
        TakeTiles(0, generation, m_job.load(), m_context.load(), m_count);
        auto done = [&] { return m_finished.load() == generation; };
        if (!PollUntil(done, WAIT_POLL))
            for (uint32_t finished; (finished = m_finished.load()) != generation;)
                m_finished.wait(finished);
        m_running = false;
    }

    bool Idle() const { return !m_running || m_finished.load() == m_generation.load(); }

    // Whether threads out of work poll for the next run before they sleep (POLL_SHARE).
    void KeepPolling(bool polling) { m_streaming.store(polling, std::memory_order_relaxed); }

private:
    static constexpr int MAX_THREADS = 64;

    // A run's range of tiles on a line of its own: the run's generation above its first untaken tile and
    // its end.
    struct alignas(64) Band
    {
        std::atomic<uint64_t> m_range{0};
    };

    // Hands the run to the workers, without a lock: those still polling see its generation at once, those
    // asleep are woken (none asleep, no system call). A run of fewer tiles than threads is spread over as
    // many threads as it has tiles, and only they are woken. A run begins only once the last one's tiles
    // are all done, so a worker that reads the job of one run and the generation of another finds no tile
    // of that generation. Where a worker still polls, the first worker to see the run wakes the sleepers
    // in this thread's stead (m_wakeDuty), so this thread starts on its tiles without a system call: a
    // worker that finished its tiles early in the last run's tail has often polled out its share and
    // sleeps by the next run, though others poll on. The duty is set before the generation and the pollers
    // read after it, and a poller leaves the count before it reads the generation to sleep, so either this
    // thread finds no poller and takes the duty back, or a poller sees the run.
    template <class Job> void Begin(int count, int leads, const Job& job)
    {
        m_job.store([](const void* context, int tile) { (*static_cast<const Job*>(context))(tile); });
        m_context.store(&job);
        m_count = count;
        m_runCount.store(count);
        m_completed.store(0);
        const uint32_t generation = m_generation.load() + 1;
        const int threads = std::max(1, std::min(m_threads, count));
        m_runThreads.store(threads);
        leads = std::clamp(leads, 0, count);
        m_leads.m_range.store(static_cast<uint64_t>(generation) << 32 | static_cast<uint64_t>(leads));
        const uint64_t banded = static_cast<uint64_t>(count - leads);
        for (int band = 0; band < m_threads; ++band)
        {
            const uint64_t front = band < threads ? leads + banded * band / threads : 0;
            const uint64_t back = band < threads ? leads + banded * (band + 1) / threads : 0;
            m_bands[band].m_range.store(static_cast<uint64_t>(generation) << 32 | front << 16 | back);
        }
        if (count == 0)
            m_finished.store(generation); // a run of no tiles is done as it begins
        m_running = true;
        m_wakeDuty.store(generation);
        m_generation.store(generation);
        if (m_pollers.load() == 0)
            TakeWakeDuty(0, generation, threads);
    }

    // Wakes the workers the run of `generation` is spread over that sleep, unless another thread has taken
    // the duty (thread `self` takes its own band's tiles itself, so they are woken only while tiles of the
    // leading ones or another band are left). One system call wakes them all: a sleeping thread takes some
    // 50 microseconds to come after its wake-up on this machine, so the rounds of knocks that woke two
    // workers a waker (the seventh worker of eight three rounds, some 150 microseconds, into the run) cost
    // the frame's first run, which finds every worker asleep, a third of its threads' time.
    void TakeWakeDuty(int self, uint32_t generation, int threads)
    {
        uint32_t duty = generation;
        if (!m_wakeDuty.compare_exchange_strong(duty, 0))
            return;
        uint32_t sleepers = 0;
        for (int helper = 1; helper < threads; ++helper)
            if (m_doors[helper].m_asleep.load())
                sleepers |= SleeperBit(helper);
        if (sleepers != 0 && TilesLeft(generation, self))
            Wake(sleepers);
    }

    // Whether the leading tiles or a band of the run of `generation` but band `except` have a tile no thread
    // has taken.
    bool TilesLeft(uint32_t generation, int except) const
    {
        auto left = [&](const Band& band)
        {
            const uint64_t value = band.m_range.load();
            return value >> 32 == generation && (value >> 16 & 0xFFFF) < (value & 0xFFFF);
        };
        if (left(m_leads))
            return true;
        for (int band = 0; band < m_threads; ++band)
            if (band != except && left(m_bands[band]))
                return true;
        return false;
    }

    // The bit a worker sleeps under on the bell (workers 32 apart share one, and wake together).
    static uint32_t SleeperBit(int worker) { return 1u << (worker % 32); }

    // Wakes the workers asleep under the bits of `sleepers` in one system call.
    void Wake(uint32_t sleepers)
    {
        m_bell.fetch_add(1);
        syscall(SYS_futex, &m_bell, FUTEX_WAKE_BITSET_PRIVATE, INT_MAX, nullptr, nullptr, sleepers);
    }

    // Sleeps until a run after `seen` begins (or the pool stops), on the bell under its own bit. The bell
    // is read before it says it sleeps and the generation after, so a thread that begins a run either finds
    // it asleep and rings (its wait then returns at once, or wakes) or the worker finds the run; a wait
    // that returns for another reason looks again.
    void Sleep(int self, uint32_t seen)
    {
        Door& door = m_doors[self];
        for (;;)
        {
            const uint32_t bell = m_bell.load();
            door.m_asleep.store(true);
            if (m_stop.load() || m_generation.load() != seen)
                break;
            syscall(SYS_futex, &m_bell, FUTEX_WAIT_BITSET_PRIVATE, bell, nullptr, nullptr, SleeperBit(self));
        }
        door.m_asleep.store(false);
    }

    // Takes a band's first tile (its own thread, or any from the leading tiles) or its last (a helper), or -1
    // when none is left: the band's range holds the run's generation above its first and its end, so a
    // worker that woke for an earlier run takes nothing of a later one.
    int TakeTile(Band& band, uint32_t generation, bool first)
    {
        std::atomic<uint64_t>& range = band.m_range;
        uint64_t value = range.load();
        uint64_t taken;
        do
        {
            const uint64_t front = value >> 16 & 0xFFFF, back = value & 0xFFFF;
            if (value >> 32 != generation || front >= back)
                return -1;
            taken = first ? front : back - 1;
        } while (!range.compare_exchange_weak(value, first ? value + (1u << 16) : value - 1));
        return static_cast<int>(taken);
    }

    // Thread `self` takes leading tiles while any is left, then its own band's tiles, then those left in the
    // bands after it, and counts the tiles it drew once none is left to take (one addition a thread, not one a
    // tile on a line every thread writes); the addition that completes the run marks it finished (and wakes
    // the thread waiting for it, if it sleeps). Returns how many tiles it drew.
    int TakeTiles(int self, uint32_t generation, void (*job)(const void*, int), const void* context, int count)
    {
        int drawn = 0;
        for (int tile; (tile = TakeTile(m_leads, generation, true)) >= 0; ++drawn)
            job(context, tile);
        for (int step = 0; step < m_threads; ++step)
        {
            const int band = (self + step) % m_threads;
            for (int tile; (tile = TakeTile(m_bands[band], generation, step == 0)) >= 0; ++drawn)
                job(context, tile);
        }
        if (drawn > 0 && m_completed.fetch_add(drawn) + drawn == count)
        {
            m_finished.store(generation);
            m_finished.notify_all();
        }
        return drawn;
    }

    void WorkerLoop(int self)
    {
        using Clock = std::chrono::steady_clock;
        uint32_t seen = 0;
        std::chrono::nanoseconds earned{0}; // how long it may poll (POLL_SHARE)
        std::chrono::nanoseconds drew{0};   // how long it drew in the run it saw last
        for (;;)
        {
            // Polls for the next run while the GPU runs a stream of commands: first while the others draw
            // the last tiles of the run it drew in (for no longer than it drew, nor than WAIT_POLL: the
            // next run follows that run's end within microseconds), then POLL_AT_LEAST or as long as it has
            // earned, or WATCH_POLL more where no other thread polls, then sleeps until it comes: a busy
            // machine keeps its cores.
            auto next = [&] { return m_stop.load() || m_generation.load() != seen; };
            auto runDone = [&] { return next() || m_finished.load() == seen; };
            m_pollers.fetch_add(1);
            PollUntil(runDone, std::min(drew, WAIT_POLL), &m_streaming);
            const auto polled = Clock::now();
            bool found = PollUntil(next, std::max(POLL_AT_LEAST, earned), &m_streaming);
            if (!found && m_pollers.load() == 1)
                found = PollUntil(next, WATCH_POLL, &m_streaming);
            m_pollers.fetch_sub(1);
            earned -= std::min(earned, std::chrono::nanoseconds{Clock::now() - polled});
            if (!found)
                Sleep(self, seen);
            if (m_stop.load())
                return;
            // The run's job as one generation gave it (read again where a new run began meanwhile).
            void (*job)(const void*, int);
            const void* context;
            int count, threads;
            do
            {
                seen = m_generation.load();
                job = m_job.load(), context = m_context.load(), count = m_runCount.load();
                threads = m_runThreads.load();
            } while (m_generation.load() != seen);
            TakeWakeDuty(self, seen, threads);
            const auto began = Clock::now();
            const bool drawn = TakeTiles(self, seen, job, context, count) > 0;
            drew = drawn ? std::chrono::nanoseconds{Clock::now() - began} : std::chrono::nanoseconds{0};
            earned = std::min(POLL_AT_MOST, earned + drew / POLL_SHARE);
        }
    }

    void Stop()
    {
        Wait();
        m_stop.store(true);
        m_generation.fetch_add(1);
        Wake(UINT32_MAX);
        for (std::thread& worker : m_workers)
            worker.join();
        m_workers.clear();
        m_threads = 1;
    }

    int m_threads = 1;
    std::vector<std::thread> m_workers;
    int m_count = 0;        // the last run's tiles, as the thread that begins runs knows them
    bool m_running = false; // a run was begun and not yet waited for
    // What the workers poll between runs, apart from what the tiles change: the run's generation (the
    // tiles' ranges hold it too) and its job.
    alignas(64) std::atomic<uint32_t> m_generation{0};
    std::atomic<void (*)(const void*, int)> m_job{nullptr};
    std::atomic<const void*> m_context{nullptr};
    std::atomic<int> m_runCount{0};
    std::atomic<int> m_runThreads{1}; // the threads the run is spread over
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_streaming{false};
    std::atomic<int> m_pollers{0};       // workers polling for the next run
    std::atomic<uint32_t> m_wakeDuty{0}; // the run whose first wake-ups no thread has taken on yet
    // Each band's range on a line of its own: its thread writes it with every tile it takes. The leading
    // tiles' range is taken from its front by every thread.
    Band m_bands[MAX_THREADS];
    Band m_leads;
    // Whether each worker sleeps, on a line of its own, and the bell they sleep on (rung once a wake-up).
    struct alignas(64) Door
    {
        std::atomic<bool> m_asleep{false};
    } m_doors[MAX_THREADS];
    alignas(64) std::atomic<uint32_t> m_bell{0};
    static_assert(sizeof(m_bell) == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free,
                  "the bell is the futex word itself");
    alignas(64) std::atomic<int> m_completed{0};
    std::atomic<uint32_t> m_finished{0}; // the generation of the last run whose tiles are all done
};

} // namespace gx
