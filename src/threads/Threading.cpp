#include "threads/Threading.h"

#include <SDL_mutex.h>
#include <SDL_thread.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <new>

#include "threads/PlatformSpecific.h"
#include "util/Console.h"

Lockable::Lockable() : _mutex(SDL_CreateMutex()) {}

Lockable::~Lockable() { SDL_DestroyMutex(_mutex); }

void Lockable::lock() { SDL_mutexP(_mutex); }

void Lockable::unlock() { SDL_mutexV(_mutex); }

Waitable::Waitable() : _cond(SDL_CreateCond()) {}

Waitable::~Waitable() { SDL_DestroyCond(_cond); }

void Waitable::wait() { SDL_CondWait(_cond, _mutex); }

void Waitable::signal() { SDL_CondSignal(_cond); }

void Waitable::broadcast() { SDL_CondBroadcast(_cond); }

void WorkerThread::_Start(WorkerThread* worker)
{
    SDL_Thread* t = SDL_CreateThread(&WorkerThread::_Launch, worker);
    if (!t) {
        Console::Error("ThreadPool ERROR: Failed to start thread!");
        fflush(stdout);
        exit(1);
    }
    Waitable& sync = worker->_pool->_sync;
    sync.lock();
    worker->_thread = t;
    sync.broadcast();
    sync.unlock();
}

int WorkerThread::_Launch(void* arg)
{
    WorkerThread* self = static_cast<WorkerThread*>(arg);
    ThreadPool* pool = self->_pool;
    Waitable& sync = pool->_sync;
    Console::Info("Worker thread #%u started.\n", self->_number);
    if (self->_launchNext)
        _Start(self->_launchNext);

    bool stop = false;
    while (!stop) {
        sync.lock();
        while (pool->_jobs.empty())
            sync.wait();
        ThreadPoolJob job = pool->_jobs.front();
        pool->_jobs.pop_front();
        ++pool->_busy;
        sync.unlock();

        stop = !job.func;
        bool outOfMemory = false;
        if (!stop) {
            // An allocation that fails in a job is handed to the thread that waits for the
            // batch: left here it would end the program without a word.
            try {
                job.func(job.rand ? *job.rand : self->_rand, job.a, job.b, job.c);
            } catch (const std::bad_alloc&) {
                outOfMemory = true;
            }
        }

        sync.lock();
        pool->_outOfMemory = pool->_outOfMemory || outOfMemory;
        --pool->_busy;
        sync.broadcast();
        sync.unlock();
    }
    Console::Info("Worker thread #%u exiting.\n", self->_number);
    return 0;
}

ThreadPool::ThreadPool() {}

ThreadPool::~ThreadPool()
{
    quit(true);
    for (WorkerThread* w : _detached)
        _joinWorker(w);
}

void ThreadPool::start(uint64_t count)
{
    lock();
    bool quitting = _quitting;
    unlock();
    if (quitting) {
        Console::Warning("ThreadPool: start IGNORED because quitting\n");
        return;
    }
    if (count == 0) {
        int cores = countCPUCores();
        if (cores > 0) {
            Console::Info("ThreadPool: Detected %u CPU cores\n", unsigned(cores));
            count = uint64_t(cores);
        } else {
            Console::Warning("ThreadPool: Could not detect the number of CPU cores, using 1 worker\n");
            count = 1;
        }
    }
    Console::Info("ThreadPool start: %" PRIu64 " workers\n", count);
    _spawnWorkers(count);
}

int ThreadPool::countCPUCores() { return GetNumCPUCores(); }

void ThreadPool::_spawnWorkers(uint64_t count)
{
    MTRand master(MTRand::hash(time(nullptr), clock()));
    lock();
    _workerTotal += count;
    unlock();
    // Each call starts its own chain, so a worker of an earlier call is never started twice.
    WorkerThread* prev = nullptr;
    for (uint64_t k = 0; k < count; ++k) {
        WorkerThread* w = new WorkerThread;
        w->_number = unsigned(_workers.size());
        w->_rand.seed(master.randInt());
        w->_pool = this;
        w->_launchNext = prev;
        _workers.push_back(w);
        prev = w;
    }
    // The last worker starts the one before it, and so on down to the first.
    if (prev)
        WorkerThread::_Start(prev);
}

bool ThreadPool::_queue(JobFunc fn, void* a, void* b, void* c, MTRand* rand)
{
    if (_quitting || !fn) {
        Console::Warning("ThreadPool: AddJob %p -- IGNORED because quitting\n", reinterpret_cast<void*>(fn));
        return false;
    }
    _jobs.push_back(ThreadPoolJob{fn, a, b, c, rand});
    return true;
}

bool ThreadPool::addJob(JobFunc fn, void* a, void* b, void* c)
{
    lock();
    bool ok = _queue(fn, a, b, c, nullptr);
    _sync.broadcast();
    unlock();
    return ok;
}

bool ThreadPool::addJobUnsafe(JobFunc fn, void* a, void* b, void* c, MTRand* rand)
{
    return _queue(fn, a, b, c, rand);
}

void ThreadPool::waitUntilEmpty()
{
    lock();
    _sync.broadcast();
    while (!_jobs.empty() || _busy)
        _sync.wait();
    const bool outOfMemory = _outOfMemory;
    _outOfMemory = false;
    unlock();
    if (outOfMemory)
        throw std::bad_alloc();
}

bool ThreadPool::isIdle()
{
    lock();
    bool idle = _jobs.empty() && !_busy;
    unlock();
    return idle;
}

void ThreadPool::assertIdle()
{
    lock();
    unlock();
}

void ThreadPool::quit(bool join)
{
    lock();
    if (_quitting) {
        unlock();
        return;
    }
    _quitting = true;
    for (size_t i = 0; i < _workers.size(); ++i)
        _jobs.push_back(ThreadPoolJob{nullptr, nullptr, nullptr, nullptr, nullptr});
    _sync.broadcast();
    unlock();

    if (join) {
        for (size_t j = 0; j < _workers.size(); ++j) {
            Console::Info("ThreadPool: Join thread #%u\n", unsigned(j));
            _joinWorker(_workers[j]);
        }
    } else {
        _detached.insert(_detached.end(), _workers.begin(), _workers.end());
    }
    _workers.clear();
}

void ThreadPool::_joinWorker(WorkerThread* worker)
{
    // A quit right after start can come before the chain has created this worker's thread.
    lock();
    while (!worker->_thread)
        _sync.wait();
    SDL_Thread* t = worker->_thread;
    unlock();
    SDL_WaitThread(t, nullptr);
    delete worker;
}
