#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "threads/MTRand.h"

// A job receives the generator it must draw from: its own when it was queued with one, else
// the generator of the worker that runs it.
using PoolJob = std::function<void(MTRand& rand)>;

// An empty run is the stop request for one worker. A job with its own generator draws from it
// instead of the worker's, so that what it makes does not depend on the worker that runs it.
struct ThreadPoolJob {
    PoolJob run;
    MTRand* rand;
};

class ThreadPool;

// One worker of a pool; only the pool makes, starts and frees them.
class WorkerThread {
private:
    friend class ThreadPool;
    MTRand _rand;
    unsigned _number = 0;
    ThreadPool* _pool = nullptr;
    // Written under the pool's lock: the thread of a worker is created by its successor's thread.
    std::thread _thread;
    bool _started = false;
    WorkerThread* _launchNext = nullptr;
    static void launch(WorkerThread* worker);
    // Creates the worker's thread and publishes the handle; exits the process with status 1 on failure.
    static void start(WorkerThread* worker);
};

// Fixed set of workers taking jobs from one FIFO queue guarded by one mutex and condition.
// Batch pattern: lock, addJobUnsafe..., unlock, waitUntilEmpty.
class ThreadPool {
public:
    ThreadPool();
    // Joins every worker, also those left running by quit(false).
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // count 0: one worker per processor online, or a single worker when that number is unknown.
    void start(uint64_t count);
    static int countCPUCores();
    // Both refuse (false, with a message) an empty job and any job once quitting.
    bool addJob(PoolJob job);
    // Caller holds the pool's lock; the workers are woken by the next broadcast (waitUntilEmpty).
    // rand, when given, is the job's own generator, used by that job only.
    bool addJobUnsafe(PoolJob job, MTRand* rand = nullptr);
    // Blocks until the queue is empty and no job runs; needs started workers when jobs are queued.
    // Rethrows the first exception a job of the batch let out (the other jobs still ran), so
    // that a failed allocation in a worker ends the run where the batch was issued.
    void waitUntilEmpty();
    bool isIdle();
    // Queues one stop job per worker behind the queued jobs, so the queue drains first.
    // join: waits for every thread and frees the workers. Idempotent.
    void quit(bool join);
    void lock() { _mutex.lock(); }
    void unlock() { _mutex.unlock(); }
    size_t workerCount() const { return _workers.size(); }

private:
    friend class WorkerThread;
    void _spawnWorkers(uint64_t count);
    // shown: what the refusal message prints for the job.
    bool _queue(PoolJob&& job, MTRand* rand, const void* shown);
    // Waits until the worker's thread exists, then joins it.
    void _joinWorker(WorkerThread& worker);

    // _mutex guards every member below. _work announces queued jobs (and stop jobs) to the
    // workers; _changed announces the end of a batch and a started worker to the waiters.
    std::mutex _mutex;
    std::condition_variable _work;
    std::condition_variable _changed;
    std::deque<ThreadPoolJob> _jobs;
    uint64_t _workerTotal = 0;
    bool _quitting = false;
    uint32_t _busy = 0;
    std::exception_ptr _failure;  // the first exception of the current batch
    std::vector<std::unique_ptr<WorkerThread>> _workers;
    // Workers let go by quit(false); still running until they take their stop job.
    std::vector<std::unique_ptr<WorkerThread>> _detached;
};

// Runs job(i) for i = 0 .. count-1 as one batch on the pool, or on the calling thread where the
// pool is missing or has no started workers (a queued batch would never drain), and there too
// for the jobs the queue refuses. For jobs that draw no random numbers.
void runIndexed(ThreadPool* pool, size_t count, const std::function<void(size_t index)>& job);
