#include <gtest/gtest.h>

#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <new>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/Console.h"
#include "threads/Threading.h"

namespace {

PoolJob countJob(int& slot)
{
    return [&slot](MTRand&) { ++slot; };
}

// Lets the test hold jobs inside a running worker until it has looked at the pool.
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    int arrived = 0;
    int needed = 1;
    bool open = false;

    void arriveAndWait()
    {
        std::unique_lock<std::mutex> l(m);
        ++arrived;
        cv.notify_all();
        cv.wait(l, [this] { return open || arrived >= needed; });
    }
    void waitArrived(int n)
    {
        std::unique_lock<std::mutex> l(m);
        cv.wait(l, [&] { return arrived >= n; });
    }
    void release()
    {
        std::lock_guard<std::mutex> l(m);
        open = true;
        cv.notify_all();
    }
};

PoolJob gateJob(Gate& gate)
{
    return [&gate](MTRand&) { gate.arriveAndWait(); };
}

struct Draw {
    MTRand* rand = nullptr;
    uint32_t value = 0;
};

PoolJob drawJob(Gate& gate, Draw& d)
{
    return [&gate, &d](MTRand& rand) {
        d.rand = &rand;
        d.value = rand.randInt();
        gate.arriveAndWait();
    };
}

// The lines of the captured output that contain needle, in order.
std::vector<std::string> lines(const std::string& text, const std::string& needle)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.find(needle) != std::string::npos)
            out.push_back(line);
    return out;
}

std::string refusedNullLine()
{
    char buf[128];
    snprintf(buf, sizeof buf, "ThreadPool: AddJob %p -- IGNORED because quitting\n", static_cast<void*>(nullptr));
    return buf;
}

// The pool reports on stdout; every test keeps that off the test log and can inspect it.
class ThreadPoolTest : public ::testing::Test {
protected:
    void SetUp() override { korvel_test::startCapture(); }
    // A failure shows what the pool printed.
    void TearDown() override
    {
        std::string out = takeOutput();
        if (HasFailure())
            fputs(out.c_str(), stdout);
    }
    // What was printed since the last call; capturing goes on.
    std::string output()
    {
        std::string out = takeOutput();
        korvel_test::startCapture();
        return out;
    }

private:
    static std::string takeOutput()
    {
        fflush(stdout);
        return korvel_test::stopCapture();
    }
};

}  // namespace

TEST_F(ThreadPoolTest, BatchesRunEveryJobOnceBeforeWaitReturns)
{
    ThreadPool pool;
    pool.start(4);
    pool.waitUntilEmpty();
    EXPECT_TRUE(pool.isIdle());

    std::vector<int> slots(20000, 0);
    for (int round = 1; round <= 3; ++round) {
        pool.lock();
        for (int& s : slots)
            ASSERT_TRUE(pool.addJobUnsafe(countJob(s)));
        pool.unlock();
        pool.waitUntilEmpty();
        EXPECT_TRUE(pool.isIdle());
        for (size_t i = 0; i < slots.size(); ++i)
            ASSERT_EQ(slots[i], round) << "job " << i;
    }
}

TEST_F(ThreadPoolTest, NotIdleWhileAJobRuns)
{
    ThreadPool pool;
    pool.start(2);
    Gate gate;
    gate.needed = 2;  // only release() lets the job go
    ASSERT_TRUE(pool.addJob(gateJob(gate)));
    gate.waitArrived(1);
    EXPECT_FALSE(pool.isIdle());
    gate.release();
    pool.waitUntilEmpty();
    EXPECT_TRUE(pool.isIdle());
}

// Four jobs that wait for each other can only finish on four different workers.
TEST_F(ThreadPoolTest, EachWorkerHandsItsOwnGenerator)
{
    ThreadPool pool;
    pool.start(4);
    Gate gate;
    gate.needed = 4;
    Draw draws[4];
    pool.lock();
    for (Draw& d : draws)
        pool.addJobUnsafe(drawJob(gate, d));
    pool.unlock();
    pool.waitUntilEmpty();

    std::set<MTRand*> gens;
    std::set<uint32_t> values;
    for (const Draw& d : draws) {
        gens.insert(d.rand);
        values.insert(d.value);
    }
    EXPECT_EQ(gens.size(), 4u);
    EXPECT_EQ(values.size(), 4u);
}

TEST_F(ThreadPoolTest, StartAndJoinMessages)
{
    {
        ThreadPool pool;
        pool.start(4);
        pool.quit(true);
        EXPECT_EQ(pool.workerCount(), 0u);
        std::string out = output();

        EXPECT_EQ(out.compare(0, 28, "ThreadPool start: 4 workers\n"), 0) << out;
        // Each worker announces itself before it starts the one below it.
        EXPECT_EQ(lines(out, " started."),
                  (std::vector<std::string>{"Worker thread #3 started.", "Worker thread #2 started.",
                                            "Worker thread #1 started.", "Worker thread #0 started."}));
        EXPECT_EQ(lines(out, "Join"),
                  (std::vector<std::string>{"ThreadPool: Join thread #0", "ThreadPool: Join thread #1",
                                            "ThreadPool: Join thread #2", "ThreadPool: Join thread #3"}));
        // Joined threads have ended, so every exit line is already out.
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(lines(out, "Worker thread #" + std::to_string(k) + " exiting.").size(), 1u) << k;

        pool.quit(true);
        pool.quit(false);
        EXPECT_EQ(output(), "");
    }
    EXPECT_EQ(output(), "");
}

TEST_F(ThreadPoolTest, StartWithZeroUsesOneWorkerPerCore)
{
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    ASSERT_GT(online, 0);
    EXPECT_EQ(ThreadPool::countCPUCores(), int(online));

    ThreadPool pool;
    pool.start(0);
    EXPECT_EQ(pool.workerCount(), size_t(online));
    pool.quit(true);
    std::string out = output();
    std::string head = "ThreadPool: Detected " + std::to_string(online) + " CPU cores\nThreadPool start: " +
                       std::to_string(online) + " workers\n";
    EXPECT_EQ(out.compare(0, head.size(), head), 0) << out;
}

TEST_F(ThreadPoolTest, QuitRunsQueuedJobsThenRefusesNewOnes)
{
    ThreadPool pool;
    pool.start(3);
    std::vector<int> slots(5000, 0);
    pool.lock();
    for (int& s : slots)
        pool.addJobUnsafe(countJob(s));
    pool.unlock();
    pool.quit(true);
    for (size_t i = 0; i < slots.size(); ++i)
        ASSERT_EQ(slots[i], 1) << "job " << i;

    output();
    int slot = 0;
    EXPECT_FALSE(pool.addJob(countJob(slot)));
    EXPECT_FALSE(pool.addJobUnsafe(countJob(slot)));
    pool.start(2);
    EXPECT_EQ(pool.workerCount(), 0u);
    pool.waitUntilEmpty();
    EXPECT_EQ(slot, 0);
    // A refused job is shown by an address of no further meaning.
    const std::string out = output();
    EXPECT_TRUE(std::regex_match(out, std::regex("(ThreadPool: AddJob 0x[0-9a-f]+ -- IGNORED because quitting\n){2}"
                                                 "ThreadPool: start IGNORED because quitting\n")))
        << out;
}

TEST_F(ThreadPoolTest, NullJobRefusedWhileRunning)
{
    ThreadPool pool;
    pool.start(1);
    // After a finished job the worker's start line is out and cannot mix with what follows.
    int slot = 0;
    pool.addJob(countJob(slot));
    pool.waitUntilEmpty();
    output();
    EXPECT_FALSE(pool.addJob(nullptr));
    pool.lock();
    EXPECT_FALSE(pool.addJobUnsafe(nullptr));
    pool.unlock();
    EXPECT_EQ(output(), refusedNullLine() + refusedNullLine());

    // The pool keeps its worker: a null job must not have been taken as a stop request.
    EXPECT_TRUE(pool.addJob(countJob(slot)));
    pool.waitUntilEmpty();
    EXPECT_EQ(slot, 2);
}

// The chain of thread starts may still be running when quit comes.
TEST_F(ThreadPoolTest, QuitRightAfterStartJoinsEveryThread)
{
    for (int round = 0; round < 20; ++round) {
        ThreadPool pool;
        pool.start(8);
        pool.quit(true);
        EXPECT_EQ(pool.workerCount(), 0u);
    }
    std::string out = output();
    EXPECT_EQ(lines(out, "Join thread").size(), 160u);
    EXPECT_EQ(lines(out, " exiting.").size(), 160u);
}

TEST_F(ThreadPoolTest, DestructorJoinsWorkersLeftByQuitWithoutJoin)
{
    std::vector<int> slots(3000, 0);
    {
        ThreadPool pool;
        pool.start(3);
        pool.lock();
        for (int& s : slots)
            pool.addJobUnsafe(countJob(s));
        pool.unlock();
        pool.quit(false);
        EXPECT_EQ(pool.workerCount(), 0u);
    }
    for (size_t i = 0; i < slots.size(); ++i)
        ASSERT_EQ(slots[i], 1) << "job " << i;
    std::string out = output();
    EXPECT_TRUE(lines(out, "Join").empty()) << out;
    EXPECT_EQ(lines(out, " exiting.").size(), 3u);
}

// An exception that leaves a job must not end the worker nor be lost: the waiting thread gets
// it once the rest of the batch has run, and the next batch starts clean.
TEST_F(ThreadPoolTest, WorkerBadAllocReachesTheWaitingThread)
{
    ThreadPool pool;
    pool.start(3);
    std::vector<int> slots(500, 0);
    pool.lock();
    for (size_t i = 0; i < slots.size(); ++i) {
        if (i == 100) {
            ASSERT_TRUE(pool.addJobUnsafe([](MTRand&) { throw std::bad_alloc(); }));
        }
        ASSERT_TRUE(pool.addJobUnsafe(countJob(slots[i])));
    }
    pool.unlock();
    EXPECT_THROW(pool.waitUntilEmpty(), std::bad_alloc);
    for (size_t i = 0; i < slots.size(); ++i)
        ASSERT_EQ(slots[i], 1) << "job " << i;

    ASSERT_TRUE(pool.addJob(countJob(slots[0])));
    EXPECT_NO_THROW(pool.waitUntilEmpty());
    EXPECT_EQ(slots[0], 2);
    EXPECT_EQ(pool.workerCount(), 3u);
}

// A job queued with a generator of its own draws from it, whichever worker runs it.
TEST_F(ThreadPoolTest, CallableJobWithOwnGeneratorDrawsFromIt)
{
    ThreadPool pool;
    pool.start(2);
    std::vector<MTRand> own(50);
    std::vector<MTRand*> used(own.size(), nullptr);
    pool.lock();
    for (size_t i = 0; i < own.size(); ++i)
        pool.addJobUnsafe([&used, i](MTRand& rand) { used[i] = &rand; }, &own[i]);
    pool.unlock();
    pool.waitUntilEmpty();
    for (size_t i = 0; i < own.size(); ++i)
        EXPECT_EQ(used[i], &own[i]) << "job " << i;
}

// Every index runs exactly once, on the workers or, where they cannot take it, on the caller:
// no pool, a pool never started (a queued batch would never drain), a quitting pool.
TEST_F(ThreadPoolTest, RunIndexedRunsEveryIndexOnceWhereverItCan)
{
    enum Kind { NONE, NOT_STARTED, STARTED, QUITTING };
    for (Kind kind : {NONE, NOT_STARTED, STARTED, QUITTING}) {
        ThreadPool pool;
        if (kind == STARTED || kind == QUITTING)
            pool.start(3);
        if (kind == QUITTING)
            pool.quit(false);
        std::vector<int> slots(3000, 0);
        runIndexed(kind == NONE ? nullptr : &pool, slots.size(), [&slots](size_t i) { ++slots[i]; });
        for (size_t i = 0; i < slots.size(); ++i)
            ASSERT_EQ(slots[i], 1) << "kind " << kind << ", index " << i;
    }
}
