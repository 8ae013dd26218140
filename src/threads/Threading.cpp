/*
 * Runs queued jobs on a set of worker threads and stops them with empty jobs. The caller creates
 * only the newest worker's thread; each worker then creates the one made before it. A batch is
 * over when the queue is empty and no worker is busy, and the first exception a job let out is
 * then rethrown in the waiting thread.
 */
#include "threads/Threading.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <system_error>

#include "threads/PlatformSpecific.h"
#include "util/Console.h"

void WorkerThread::start(WorkerThread* worker)
{
    std::thread t;
    try {
        t = std::thread(&WorkerThread::launch, worker);
    } catch (const std::system_error&) {
        Console::Error("ThreadPool ERROR: Failed to start thread!");
        fflush(stdout);
        exit(1);
    }
    ThreadPool& pool = *worker->_pool;
    // The new thread may already be running here, so its handle is published under the lock, and
    // _started tells a joiner that the handle is ready.
    std::lock_guard<std::mutex> hold(pool._mutex);
    worker->_thread = std::move(t);
    worker->_started = true;
    pool._changed.notify_all();
}

void WorkerThread::launch(WorkerThread* self)
{
    ThreadPool* pool = self->_pool;
    Console::Info("Worker thread #%u started.\n", self->_number);
    // Done before the first job is taken: a worker that met its stop job first would otherwise
    // exit and leave the rest of the chain without threads.
    if (self->_launchNext)
        start(self->_launchNext);

    bool stop = false;
    while (!stop) {
        std::unique_lock<std::mutex> hold(pool->_mutex);
        pool->_work.wait(hold, [pool] { return !pool->_jobs.empty(); });
        ThreadPoolJob job = std::move(pool->_jobs.front());
        pool->_jobs.pop_front();
        // Raised under the same lock as the pop; otherwise a waiter could see an empty queue and
        // no busy worker while this job is still to run.
        ++pool->_busy;
        hold.unlock();

        stop = !job.run;
        std::exception_ptr failure;
        if (!stop) {
            // An exception left here would end the program without a word (a failed
            // allocation above all): it is handed to the thread that waits for the batch.
            try {
                job.run(job.rand ? *job.rand : self->_rand);
            } catch (...) {
                failure = std::current_exception();
            }
        }

        hold.lock();
        if (failure && !pool->_failure)
            pool->_failure = failure;
        --pool->_busy;
        // Only the end of a batch concerns the waiter; the other workers wait for jobs.
        if (pool->_jobs.empty() && !pool->_busy)
            pool->_changed.notify_all();
    }
    Console::Info("Worker thread #%u exiting.\n", self->_number);
}

ThreadPool::ThreadPool() {}

ThreadPool::~ThreadPool()
{
    // After an earlier quit(false) this returns at once, and the loop below joins the workers left
    // running then.
    quit(true);
    for (const auto& w : _detached)
        _joinWorker(*w);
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
    // Worker generators are seeded from the clock, so a job that must repeat its draws from run to
    // run needs a generator of its own.
    MTRand master(MTRand::hash(time(nullptr), clock()));
    lock();
    _workerTotal += count;
    unlock();
    // Each call starts its own chain, so a worker of an earlier call is never started twice.
    WorkerThread* prev = nullptr;
    // For a first call with count 3, worker 2 points to 1, 1 to 0, and 0 to nothing; starting
    // worker 2 therefore brings up all three.
    for (uint64_t k = 0; k < count; ++k) {
        auto w = std::make_unique<WorkerThread>();
        w->_number = unsigned(_workers.size());
        w->_rand.seed(master.randInt());
        w->_pool = this;
        w->_launchNext = prev;
        prev = w.get();
        _workers.push_back(std::move(w));
    }
    // The last worker starts the one before it, and so on down to the first.
    if (prev)
        WorkerThread::start(prev);
}

bool ThreadPool::_queue(PoolJob&& job, MTRand* rand, const void* shown)
{
    if (_quitting || !job) {
        Console::Warning("ThreadPool: AddJob %p -- IGNORED because quitting\n", shown);
        return false;
    }
    _jobs.push_back(ThreadPoolJob{std::move(job), rand});
    return true;
}

bool ThreadPool::addJob(PoolJob job)
{
    std::lock_guard<std::mutex> hold(_mutex);
    const void* shown = job ? &job : nullptr;
    bool ok = _queue(std::move(job), nullptr, shown);
    _work.notify_one();
    return ok;
}

bool ThreadPool::addJobUnsafe(PoolJob job, MTRand* rand)
{
    const void* shown = job ? &job : nullptr;
    return _queue(std::move(job), rand, shown);
}

void ThreadPool::waitUntilEmpty()
{
    std::unique_lock<std::mutex> hold(_mutex);
    // addJobUnsafe wakes nobody, so without this broadcast sleeping workers would leave the batch
    // in the queue and the wait would not end.
    _work.notify_all();
    _changed.wait(hold, [this] { return _jobs.empty() && !_busy; });
    std::exception_ptr failure = _failure;
    // Cleared under the lock so that a later batch does not report this failure again.
    _failure = nullptr;
    hold.unlock();
    if (failure)
        std::rethrow_exception(failure);
}

bool ThreadPool::isIdle()
{
    std::lock_guard<std::mutex> hold(_mutex);
    return _jobs.empty() && !_busy;
}

void ThreadPool::quit(bool join)
{
    {
        std::lock_guard<std::mutex> hold(_mutex);
        if (_quitting)
            return;
        // Set under the same lock that queues the stop jobs, so no job can land behind them. A
        // worker exits after one stop job, so four workers need four.
        _quitting = true;
        for (size_t i = 0; i < _workers.size(); ++i)
            _jobs.push_back(ThreadPoolJob{PoolJob(), nullptr});
        _work.notify_all();
    }

    if (join) {
        for (size_t j = 0; j < _workers.size(); ++j) {
            Console::Info("ThreadPool: Join thread #%u\n", unsigned(j));
            _joinWorker(*_workers[j]);
        }
    } else {
        // The running threads still use their WorkerThread objects, so these are kept; destroying
        // a joinable std::thread would also terminate the program.
        for (auto& w : _workers)
            _detached.push_back(std::move(w));
    }
    _workers.clear();
}

void ThreadPool::_joinWorker(WorkerThread& worker)
{
    // A quit right after start can come before the chain has created this worker's thread.
    std::unique_lock<std::mutex> hold(_mutex);
    _changed.wait(hold, [&worker] { return worker._started; });
    // The lock must be free before the join, because the worker takes it again to finish its last
    // job.
    hold.unlock();
    worker._thread.join();
}

// On the calling thread an exception stops the loop at that index; on the pool the other queued
// jobs still run before it is rethrown.
void runIndexed(ThreadPool* pool, size_t count, const std::function<void(size_t index)>& job)
{
    if (!pool || pool->workerCount() == 0) {
        for (size_t i = 0; i < count; ++i)
            job(i);
        return;
    }
    std::vector<size_t> refused;
    pool->lock();
    // The job is captured by reference, which holds because waitUntilEmpty does not return before
    // the queued calls are done.
    for (size_t i = 0; i < count; ++i)
        if (!pool->addJobUnsafe([&job, i](MTRand&) { job(i); }))
            refused.push_back(i);
    pool->unlock();
    pool->waitUntilEmpty();
    // Refused jobs run only after the lock is released and the batch has ended; if the wait
    // rethrows, they do not run.
    for (size_t i : refused)
        job(i);
}
