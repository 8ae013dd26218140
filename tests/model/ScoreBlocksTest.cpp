#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <thread>
#include <vector>

#include "model/ScoreBlocks.h"

namespace {

// A block goes back to the store only when its last holder gives it, and is then the next
// one handed out; blocks are aligned to their size in every element size.
TEST(ScoreBlocks, ABlockReturnsWhenItsLastHolderGivesIt)
{
    for (const size_t element : {2u, 4u, 8u}) {
        ScoreBlocks& store = ScoreBlocks::of(element);
        ASSERT_EQ(store.blockBytes(), element * ScoreBlocks::BLOCK);
        char* blocks[3];
        store.take(blocks, 3);
        EXPECT_EQ(std::set<char*>(blocks, blocks + 3).size(), 3u) << element;
        for (char* block : blocks)
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % store.blockBytes(), 0u) << element;
        store.share(blocks[1]);
        const char* all[3] = {blocks[0], blocks[1], blocks[2]};
        store.give(all, 3);
        char* again[2];
        store.take(again, 2);
        EXPECT_EQ(std::set<char*>(again, again + 2), (std::set<char*>{blocks[0], blocks[2]})) << element;
        const char* second[1] = {blocks[1]};
        store.give(second, 1);
        char* last[1];
        store.take(last, 1);
        EXPECT_EQ(last[0], blocks[1]) << element;
        const char* rest[3] = {again[0], again[1], last[0]};
        store.give(rest, 3);
    }
}

// Holders on several threads share and give the same blocks at once: the counts stay exact, so
// that the blocks come back only with the last holder's give.
TEST(ScoreBlocks, CountsStayExactAcrossThreads)
{
    ScoreBlocks& store = ScoreBlocks::of(4);
    std::vector<char*> blocks(200);
    store.take(blocks.data(), blocks.size());
    const std::vector<const char*> held(blocks.begin(), blocks.end());
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < 6; ++t)
        threads.emplace_back([&] {
            for (unsigned round = 0; round < 200; ++round) {
                for (const char* block : held)
                    store.share(block);
                store.give(held.data(), held.size());
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    // Still held once: a block taken now is none of them.
    char* other[1];
    store.take(other, 1);
    EXPECT_EQ(std::find(blocks.begin(), blocks.end(), other[0]), blocks.end());
    store.give(held.data(), held.size());
    std::vector<char*> again(blocks.size());
    store.take(again.data(), again.size());
    EXPECT_EQ(std::set<char*>(again.begin(), again.end()), std::set<char*>(blocks.begin(), blocks.end()));
    const std::vector<const char*> all(again.begin(), again.end());
    store.give(all.data(), all.size());
    const char* one[1] = {other[0]};
    store.give(one, 1);
}

} // namespace
