/*
 * Exercises a pool that cuts small blocks from chunks by size class, the sized byte buffers, and
 * the helpers that turn stored big-endian data into host values. Each pool test makes a pool of
 * its own and compares the addresses it returns, so the results depend on the order of the calls
 * within that test. A block is freed with its size given again, and that size has to lead to the
 * same class as the one it was allocated with.
 */
#include "control/ByteBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "plugin/ByteOrder.h"

namespace orvex {
namespace {

TEST(SmallBlockPoolTest, BlocksOfAClassAreCutFromOneChunkAndReused) {
    SmallBlockPool pool;
    auto* first = static_cast<unsigned char*>(pool.Allocate(8));
    auto* second = static_cast<unsigned char*>(pool.Allocate(8));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(second, first + 8);
    pool.Free(first, 8);
    // Sizes 5 to 8 share a class, so the freed block is handed out again before a fresh one is
    // cut.
    EXPECT_EQ(pool.Allocate(5), first);  // class 2 as well
    EXPECT_NE(pool.Allocate(6), first);
}

TEST(SmallBlockPoolTest, ClassesKeepSeparateFreeLists) {
    SmallBlockPool pool;
    void* small = pool.Allocate(4);  // class 1
    void* twelve = pool.Allocate(12);  // class 3
    pool.Free(small, 4);
    pool.Free(twelve, 12);
    // Sizes round up to a multiple of four to find their class: 9 becomes 12 (class 3) and 1
    // becomes 4 (class 1).
    EXPECT_EQ(pool.Allocate(9), twelve);
    EXPECT_EQ(pool.Allocate(1), small);
}

TEST(SmallBlockPoolTest, EveryBlockHoldsAPointerAligned) {
    // The free-list link is a pointer on this machine, so no block is smaller
    // than one and every block starts pointer-aligned.
    EXPECT_EQ(SmallBlockPool::BlockBytes(1), 8u);
    EXPECT_EQ(SmallBlockPool::BlockBytes(2), 8u);
    EXPECT_EQ(SmallBlockPool::BlockBytes(3), 16u);
    // Class 63 serves up to 252 bytes, which pointer alignment rounds up to 256.
    EXPECT_EQ(SmallBlockPool::BlockBytes(63), 256u);
    SmallBlockPool pool;
    for (int32_t size : {1, 12, 3, 20, 252}) {
        void* block = pool.Allocate(size);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignof(void*), 0u) << size;
        std::memset(block, 0xA5, static_cast<size_t>(size));
    }
}

TEST(SmallBlockPoolTest, SizesOutsideTheClasses) {
    SmallBlockPool pool;
    EXPECT_EQ(pool.Allocate(0), nullptr);
    EXPECT_EQ(pool.Allocate(-4), nullptr);
    // Class 64 and up come from the general allocator and go back to it.
    void* large = pool.Allocate(253);
    ASSERT_NE(large, nullptr);
    std::memset(large, 0, 253);
    pool.Free(large, 253);
    pool.Free(nullptr, 8);
}

TEST(SmallBlockPoolTest, ANewChunkWhenTheCurrentOneIsUsedUp) {
    SmallBlockPool pool;
    // 8192 bytes hold 32 blocks of 256 bytes; the 33rd starts a new chunk.
    unsigned char* first = static_cast<unsigned char*>(pool.Allocate(250));
    for (int i = 1; i < 32; ++i) EXPECT_EQ(pool.Allocate(250), first + 256 * i);
    void* next = pool.Allocate(250);
    ASSERT_NE(next, nullptr);
    // The new chunk may lie on either side of the old one in memory.
    EXPECT_TRUE(next < first || next >= first + 8192);
}

TEST(ByteBufferTest, NewSizeDispose) {
    ByteBuffer* buffer = NewByteBuffer(100);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(ByteBufferSize(buffer), 100u);
    ASSERT_NE(buffer->data, nullptr);
    std::memset(buffer->data, 1, 100);
    DisposeByteBuffer(buffer);
    EXPECT_EQ(ByteBufferSize(nullptr), 0u);
    DisposeByteBuffer(nullptr);

    // A size of zero still yields a buffer that has to be disposed of; it is not reported as null.
    ByteBuffer* empty = NewByteBuffer(0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(ByteBufferSize(empty), 0u);
    DisposeByteBuffer(empty);
}

TEST(ByteOrderTest, BigEndianWords) {
    const unsigned char stored16[2] = {0x12, 0x34};
    uint16_t word16;
    // Copying the bytes keeps their memory order, so the expected value is the same whatever the
    // host's byte order.
    std::memcpy(&word16, stored16, 2);
    EXPECT_EQ(FromBigEndian16(word16), 0x1234);

    const unsigned char stored32[4] = {0x12, 0x34, 0x56, 0x78};
    uint32_t word32;
    std::memcpy(&word32, stored32, 4);
    EXPECT_EQ(FromBigEndian32(word32), 0x12345678u);
}

TEST(ByteOrderTest, ReverseBytes) {
    unsigned char odd[5] = {1, 2, 3, 4, 5};
    ReverseBytes(odd, 5);
    EXPECT_EQ(std::memcmp(odd, "\5\4\3\2\1", 5), 0);
    unsigned char even[4] = {1, 2, 3, 4};
    ReverseBytes(even, 4);
    EXPECT_EQ(std::memcmp(even, "\4\3\2\1", 4), 0);
    // A count of zero and a null pointer must both leave everything alone, so the first byte is
    // still the 4 from the reversal above.
    ReverseBytes(even, 0);
    ReverseBytes(nullptr, 3);
    EXPECT_EQ(even[0], 4);
}

}  // namespace
}  // namespace orvex
