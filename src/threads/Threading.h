#pragma once
#include <cstdint>
#include <deque>
#include <vector>

#include "threads/MTRand.h"

struct SDL_mutex;
struct SDL_cond;
struct SDL_Thread;

class Lockable {
public:
    Lockable();
    virtual ~Lockable();
    Lockable(const Lockable&) = delete;
    Lockable& operator=(const Lockable&) = delete;
    void lock();
    void unlock();

protected:
    SDL_mutex* _mutex;
};

class Waitable : public Lockable {
public:
    Waitable();
    ~Waitable() override;
    // Caller holds the lock.
    void wait();
    void signal();
    void broadcast();

private:
    SDL_cond* _cond;
};

typedef void (*JobFunc)(MTRand& rand, void* a, void* b, void* c);

// A null func is the stop request for one worker. A job with its own generator draws from it
// instead of the worker's, so that what it makes does not depend on the worker that runs it.
struct ThreadPoolJob {
    JobFunc func;
    void* a;
    void* b;
    void* c;
    MTRand* rand;
};

class ThreadPool;

class WorkerThread {
public:
    MTRand _rand;
    unsigned _number = 0;
    ThreadPool* _pool = nullptr;
    // Written under the pool's lock: the thread of a worker is created by its successor's thread.
    SDL_Thread* _thread = nullptr;
    WorkerThread* _launchNext = nullptr;
    static int _Launch(void* worker);

private:
    friend class ThreadPool;
    // Creates the worker's thread and publishes the handle; exits the process with status 1 on failure.
    static void _Start(WorkerThread* worker);
};

// Fixed set of workers taking jobs from one FIFO queue guarded by one mutex and condition.
// Batch pattern: assertIdle, lock, addJobUnsafe..., unlock, waitUntilEmpty.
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
    // Both refuse (false, with a message) a null fn and any job once quitting.
    bool addJob(JobFunc fn, void* a = nullptr, void* b = nullptr, void* c = nullptr);
    // Caller holds the pool's lock; the workers are woken by the next broadcast (waitUntilEmpty).
    // rand, when given, is the job's own generator, used by that job only.
    bool addJobUnsafe(JobFunc fn, void* a = nullptr, void* b = nullptr, void* c = nullptr,
                      MTRand* rand = nullptr);
    // Blocks until the queue is empty and no job runs; needs started workers when jobs are queued.
    // Throws std::bad_alloc when a job of the batch failed to allocate (the others still ran).
    void waitUntilEmpty();
    bool isIdle();
    void assertIdle();
    // Queues one stop job per worker behind the queued jobs, so the queue drains first.
    // join: waits for every thread and frees the workers. Idempotent.
    void quit(bool join);
    void lock() { _sync.lock(); }
    void unlock() { _sync.unlock(); }
    size_t workerCount() const { return _workers.size(); }

private:
    friend class WorkerThread;
    void _spawnWorkers(uint64_t count);
    bool _queue(JobFunc fn, void* a, void* b, void* c, MTRand* rand);
    void _joinWorker(WorkerThread* worker);

    std::deque<ThreadPoolJob> _jobs;
    Waitable _sync;
    uint64_t _workerTotal = 0;
    bool _quitting = false;
    uint32_t _busy = 0;
    bool _outOfMemory = false;  // a job of the current batch failed to allocate
    std::vector<WorkerThread*> _workers;
    // Workers let go by quit(false); still running until they take their stop job.
    std::vector<WorkerThread*> _detached;
};
