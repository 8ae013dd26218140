#pragma once
#include <cstdint>
#include <list>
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

struct ThreadPoolJob {
    JobFunc func;
    void* a;
    void* b;
    void* c;
};

class ThreadPool;

class WorkerThread {
public:
    MTRand _rand;
    unsigned _number = 0;
    ThreadPool* _pool = nullptr;
    SDL_Thread* _thread = nullptr;
    WorkerThread* _launchNext = nullptr;
    static int _Launch(void* worker);
};

// Fixed set of workers taking jobs from one FIFO queue guarded by one mutex and condition.
// Batch pattern: assertIdle, lock, addJobUnsafe..., unlock, waitUntilEmpty.
class ThreadPool {
public:
    ThreadPool();
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    void start(uint64_t count);
    static int countCPUCores();
    bool addJob(JobFunc fn, void* a = nullptr, void* b = nullptr, void* c = nullptr);
    bool addJobUnsafe(JobFunc fn, void* a = nullptr, void* b = nullptr, void* c = nullptr);
    void waitUntilEmpty();
    bool isIdle();
    void assertIdle();
    void quit(bool join);
    void lock() { _sync.lock(); }
    void unlock() { _sync.unlock(); }
    size_t workerCount() const { return _workers.size(); }

private:
    friend class WorkerThread;
    void _spawnWorkers(uint64_t count);

    std::list<ThreadPoolJob*> _jobs;
    Waitable _sync;
    uint64_t _workerTotal = 0;
    bool _quitting = false;
    uint32_t _busy = 0;
    std::vector<WorkerThread*> _workers;
};
