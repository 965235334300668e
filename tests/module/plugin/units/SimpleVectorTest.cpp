/*
 * Checks how the growable array changes its capacity and keeps its entries in order. A vector
 * starts zeroed, and growthStep is set before the first Append because it governs both growing and
 * shrinking. Append may enlarge the storage and RemoveAt may reduce it, so items can move on
 * either. The tests end by calling Release to give the storage back.
 */
#include "plugin/SimpleVector.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace orvex {
namespace {

// Step 16 adds 16 entries at a time and step 0 doubles, in both cases from a first capacity of 16.
// Step 8 also starts at 16 and goes to 32.
struct Growth {
    uint32_t step;
    std::vector<std::pair<uint32_t, uint32_t>> capacityAfterAppend;  // (n-th append, capacity)
};

void PrintTo(const Growth& g, std::ostream* os) { *os << "step" << g.step; }

class SimpleVectorGrowthTest : public ::testing::TestWithParam<Growth> {};

TEST_P(SimpleVectorGrowthTest, CapacityAfterAppends) {
    const Growth& g = GetParam();
    SimpleVector<uint32_t> v{};
    v.growthStep = g.step;
    uint32_t appended = 0;
    // n counts from the first append of the test, not from the previous pair. Each value equals
    // its index, so the loop at the end can tell whether growing kept the entries.
    for (auto [n, capacity] : g.capacityAfterAppend) {
        while (appended < n) ASSERT_TRUE(v.Append(appended++));
        EXPECT_EQ(v.capacity, capacity) << "after append " << n;
    }
    EXPECT_EQ(v.count, appended);
    for (uint32_t i = 0; i < appended; ++i) EXPECT_EQ(v.Get(i), i);
    v.Release();
}

INSTANTIATE_TEST_SUITE_P(Steps, SimpleVectorGrowthTest,
                         ::testing::Values(Growth{16, {{1, 16}, {16, 16}, {17, 32}, {33, 48}}},
                                           Growth{0, {{1, 16}, {17, 32}, {33, 64}, {65, 128}}},
                                           Growth{8, {{1, 16}, {17, 32}}}));

// What decides is the free room, capacity minus count, after a removal.
struct Shrinking {
    uint32_t step;
    uint32_t filled;      // entries appended first
    uint32_t removeDownTo;
    uint32_t capacity;    // after the removals
};

void PrintTo(const Shrinking& s, std::ostream* os) {
    *os << "step" << s.step << "_from" << s.filled << "_to" << s.removeDownTo;
}

class SimpleVectorShrinkTest : public ::testing::TestWithParam<Shrinking> {};

// Entries are taken from the end, so those left are still 0, 1, 2 and so on, and a shrink that
// lost one would show.
TEST_P(SimpleVectorShrinkTest, CapacityAfterRemovals) {
    const Shrinking& s = GetParam();
    SimpleVector<uint32_t> v{};
    v.growthStep = s.step;
    for (uint32_t i = 0; i < s.filled; ++i) ASSERT_TRUE(v.Append(i));
    while (v.count > s.removeDownTo) v.RemoveAt(v.count - 1);
    EXPECT_EQ(v.capacity, s.capacity);
    for (uint32_t i = 0; i < v.count; ++i) EXPECT_EQ(v.Get(i), i);
    v.Release();
}

// With a step, storage shrinks once the free room exceeds twice the step; with step 0, once it
// exceeds twice the count. At 64 with 22 left, 42 is free and the limit is 44, so it stays; with
// 21 left, 43 exceeds 42 and it drops to 32.
INSTANTIATE_TEST_SUITE_P(Steps, SimpleVectorShrinkTest,
                         ::testing::Values(Shrinking{8, 32, 15, 16},   // free 17 > 16
                                           Shrinking{8, 32, 16, 32},   // free 16
                                           Shrinking{16, 48, 16, 48},  // free 32
                                           Shrinking{16, 48, 15, 16},  // free 33 > 32
                                           Shrinking{0, 64, 22, 64},   // free 42, not above 44
                                           Shrinking{0, 64, 21, 32},   // free 43 > 42
                                           Shrinking{0, 64, 20, 32}));

TEST(SimpleVectorTest, RemoveAtMovesLaterEntriesDown) {
    SimpleVector<uint32_t> v{};
    v.growthStep = 16;
    for (uint32_t i : {10u, 11u, 12u, 13u}) v.Append(i);
    EXPECT_EQ(v.RemoveAt(1), 11u);
    EXPECT_EQ(v.count, 3u);
    EXPECT_EQ(v.Get(0), 10u);
    EXPECT_EQ(v.Get(1), 12u);
    EXPECT_EQ(v.Get(2), 13u);
    // Outside the entries nothing is read or changed.
    EXPECT_EQ(v.RemoveAt(3), 0u);
    // 0 is also a value an entry can hold, so a caller has to check the index against count to
    // tell the two apart.
    EXPECT_EQ(v.Get(3), 0u);
    EXPECT_FALSE(v.Set(3, 1));
    EXPECT_EQ(v.count, 3u);
    v.Release();
}

TEST(SimpleVectorTest, RemoveValueTakesTheLastOccurrence) {
    SimpleVector<uintptr_t> v{};
    v.growthStep = 16;
    for (uintptr_t i : {7u, 5u, 7u, 9u}) v.Append(i);
    // Taking the first 7 instead would leave 5, 7, 9.
    EXPECT_TRUE(v.RemoveValue(7));
    ASSERT_EQ(v.count, 3u);
    EXPECT_EQ(v.Get(0), 7u);
    EXPECT_EQ(v.Get(1), 5u);
    EXPECT_EQ(v.Get(2), 9u);
    EXPECT_FALSE(v.RemoveValue(42));
    EXPECT_EQ(v.count, 3u);
    v.Release();
}

TEST(SimpleVectorTest, CopyTakesStepCountAndCapacityIntoOwnStorage) {
    SimpleVector<uint32_t> source{};
    source.growthStep = 8;
    for (uint32_t i = 0; i < 20; ++i) source.Append(i);
    SimpleVector<uint32_t> copy{};
    copy.growthStep = 16;
    // Gives the target contents and a step of its own, so the assignment has something to replace.
    copy.Append(99);
    copy = source;
    EXPECT_EQ(copy.growthStep, 8u);
    EXPECT_EQ(copy.count, 20u);
    // 20 entries with step 8 have grown the source to 32, and the copy takes that capacity, not
    // just enough for its count.
    EXPECT_EQ(copy.capacity, source.capacity);
    EXPECT_NE(copy.items, source.items);
    // Changing the source afterwards shows that the two share no storage.
    source.Set(0, 1000);
    EXPECT_EQ(copy.Get(0), 0u);

    // An empty source still gives the copy storage of its own.
    SimpleVector<uint32_t> empty{};
    copy = empty;
    EXPECT_EQ(copy.count, 0u);
    EXPECT_EQ(copy.capacity, 0u);
    // The pointer is set although the capacity is 0, so a non-null items does not mean there is
    // room. The next Append still has to grow, to the first capacity of 16.
    EXPECT_NE(copy.items, nullptr);
    EXPECT_TRUE(copy.Append(5));
    EXPECT_EQ(copy.capacity, 16u);
    copy.Release();
    source.Release();
}

}  // namespace
}  // namespace orvex
