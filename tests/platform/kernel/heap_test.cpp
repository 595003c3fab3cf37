// The local heap: fixed blocks, resizing, zeroing and allocation-failure injection.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "plat/machine.h"
#include "win32/kernel.h"

namespace {

// Checks the half-open range [from, to); an empty range counts as a match.
bool AllBytes(const void* p, size_t from, size_t to, BYTE value) {
    const BYTE* b = static_cast<const BYTE*>(p);
    for (size_t i = from; i < to; ++i)
        if (b[i] != value) return false;
    return true;
}

// Leaves freed, dirty memory of this size behind, so that a block that is not zeroed shows.
void Dirty(SIZE_T bytes) {
    // If the allocation fails, ASSERT_NE returns from this void helper before the memset.
    HLOCAL p = LocalAlloc(LMEM_FIXED, bytes);
    ASSERT_NE(p, nullptr);
    memset(p, 0xEE, bytes);
    LocalFree(p);
}

// Records the local block count before each test. TearDown first turns injection off, so a test
// that failed midway cannot spoil the next one, and then requires the count to be back where it
// started.
class LocalHeap : public ::testing::Test {
protected:
    void SetUp() override { blocksBefore_ = PlatLocalBlockCount(); }
    void TearDown() override {
        PlatFailAllocations(-1, 0);
        EXPECT_EQ(PlatLocalBlockCount(), blocksBefore_) << "blocks leaked";
    }
    size_t blocksBefore_ = 0;
};

// The sizes lie on both sides of 16-byte steps. Dirtying the same size just before makes a
// recycled block show 0xEE if LPTR, which includes LMEM_ZEROINIT, did not zero it.
TEST_F(LocalHeap, BlocksAreAlignedSizedWritableAndZeroedOnRequest) {
    for (SIZE_T n : {1u, 3u, 16u, 17u, 100u, 4000u}) {
        SCOPED_TRACE(n);
        Dirty(n);
        HLOCAL p = LocalAlloc(LPTR, n);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
        // LocalSize reports exactly the size asked for, with no rounding up to the alignment.
        EXPECT_EQ(LocalSize(p), n);
        EXPECT_TRUE(AllBytes(p, 0, n, 0));
        memset(p, 0x5A, n); // the whole block is the caller's
        EXPECT_EQ(PlatLocalBlockCount(), blocksBefore_ + 1);
        // LocalFree returns NULL on success.
        EXPECT_EQ(LocalFree(p), nullptr);
    }
}

// Each case fills the old block, dirties memory of the new size so a recycled block would show,
// resizes, then checks the size, the kept bytes and, with LMEM_ZEROINIT, the grown part.
TEST_F(LocalHeap, ReAllocKeepsContentsAndZeroesOnlyTheGrownPart) {
    struct Case {
        SIZE_T from, to;
        UINT flags;
    } cases[] = {
        {64, 8, 0},                               // shrink in place
        {16, 4096, LMEM_MOVEABLE},                // grow, free to move
        {16, 4096, LMEM_MOVEABLE | LMEM_ZEROINIT},
        {100, 3000, LMEM_MOVEABLE | LMEM_ZEROINIT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to << " flags " << c.flags);
        HLOCAL p = LocalAlloc(LMEM_FIXED, c.from);
        ASSERT_NE(p, nullptr);
        // A byte pattern unlike 0xEE and 0. The value wraps at 256: i = 40 gives 281, stored as
        // 25.
        for (SIZE_T i = 0; i < c.from; ++i) static_cast<BYTE*>(p)[i] = (BYTE)(i * 7 + 1);
        Dirty(c.to);
        HLOCAL q = LocalReAlloc(p, c.to, c.flags);
        ASSERT_NE(q, nullptr);
        // Without LMEM_MOVEABLE the block must stay where it is; in this table that is the shrink
        // case.
        if (!(c.flags & LMEM_MOVEABLE)) {
            EXPECT_EQ(q, p);
        }
        EXPECT_EQ(reinterpret_cast<uintptr_t>(q) % 16, 0u);
        EXPECT_EQ(LocalSize(q), c.to);
        // Only min(from, to) bytes must survive: 8 for the shrink, 16 or 100 for the grows.
        SIZE_T kept = c.from < c.to ? c.from : c.to;
        for (SIZE_T i = 0; i < kept; ++i) ASSERT_EQ(static_cast<BYTE*>(q)[i], (BYTE)(i * 7 + 1)) << i;
        // Without LMEM_ZEROINIT the grown part may hold anything, so it is checked only with the
        // flag.
        if ((c.flags & LMEM_ZEROINIT) && c.to > c.from) {
            EXPECT_TRUE(AllBytes(q, c.from, c.to, 0));
        }
        memset(q, 0x33, c.to);
        EXPECT_EQ(PlatLocalBlockCount(), blocksBefore_ + 1);
        LocalFree(q);
    }
}

TEST_F(LocalHeap, RegrowingInPlaceZeroesWhatTheShrinkLeftBehind) {
    HLOCAL p = LocalAlloc(LMEM_FIXED, 48);
    ASSERT_NE(p, nullptr);
    memset(p, 0xFF, 48);
    // The shrink is in place, and bytes 2..47 still hold 0xFF from before.
    ASSERT_EQ(LocalReAlloc(p, 2, 0), p);
    SetLastError(0);
    // Without LMEM_MOVEABLE, growing back may fail, so both outcomes are accepted and each is
    // checked.
    HLOCAL q = LocalReAlloc(p, 48, LMEM_ZEROINIT);
    if (q) {
        // Without LMEM_MOVEABLE a success can only be in place.
        EXPECT_EQ(q, p);
        EXPECT_TRUE(AllBytes(q, 0, 2, 0xFF));
        // The tail left by the shrink must be zeroed, not come back as the old 0xFF.
        EXPECT_TRUE(AllBytes(q, 2, 48, 0));
        EXPECT_EQ(LocalSize(q), 48u);
    } else {
        // On failure, the block stays at its shrunk size.
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_ENOUGH_MEMORY);
        EXPECT_EQ(LocalSize(p), 2u);
    }
    LocalFree(q ? q : p);
}

TEST_F(LocalHeap, GrowingWithoutMoveableFailsAndLeavesTheBlockAlone) {
    HLOCAL p = LocalAlloc(LMEM_FIXED, 16);
    ASSERT_NE(p, nullptr);
    memset(p, 0x42, 16);
    SetLastError(0);
    // Growing by 1 MiB without LMEM_MOVEABLE must fail, and the 16-byte block must keep both its
    // size and its 0x42 bytes.
    EXPECT_EQ(LocalReAlloc(p, 1 << 20, LMEM_ZEROINIT), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(LocalSize(p), 16u);
    EXPECT_TRUE(AllBytes(p, 0, 16, 0x42));
    LocalFree(p);
}

TEST_F(LocalHeap, InjectedFailuresCountAllocAndReAllocAlike) {
    // As this test uses it, the first argument is how many allocations succeed first and the
    // second is how many fail after them. LocalAlloc and LocalReAlloc count alike.
    PlatFailAllocations(2, 2);
    HLOCAL a = LocalAlloc(LPTR, 32);                 // success 1
    ASSERT_NE(a, nullptr);
    memset(a, 0x21, 32);
    HLOCAL b = LocalReAlloc(a, 64, LMEM_MOVEABLE);    // success 2
    ASSERT_NE(b, nullptr);
    SetLastError(0);
    EXPECT_EQ(LocalAlloc(LPTR, 8), nullptr);          // failure 1
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_ENOUGH_MEMORY);
    SetLastError(0);
    EXPECT_EQ(LocalReAlloc(b, 4096, LMEM_MOVEABLE), nullptr); // failure 2
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_ENOUGH_MEMORY);
    // The failed ReAlloc leaves b at 64 bytes with its first 32 bytes intact.
    EXPECT_EQ(LocalSize(b), 64u);
    EXPECT_TRUE(AllBytes(b, 0, 32, 0x21));
    HLOCAL c = LocalAlloc(LPTR, 8);                   // injection spent: back to normal
    EXPECT_NE(c, nullptr);
    // Two blocks are live: b, which replaced a, and c.
    EXPECT_EQ(PlatLocalBlockCount(), blocksBefore_ + 2);
    LocalFree(c);
    LocalFree(b);
}

TEST_F(LocalHeap, InjectionCanStartAtOnceAndBeTurnedOff) {
    // With 0 successes, the very first allocation fails; failed allocations add no blocks.
    PlatFailAllocations(0, 100);
    EXPECT_EQ(LocalAlloc(LPTR, 8), nullptr);
    EXPECT_EQ(LocalAlloc(LPTR, 8), nullptr);
    EXPECT_EQ(PlatLocalBlockCount(), blocksBefore_);
    PlatFailAllocations(-1, 0);
    HLOCAL p = LocalAlloc(LPTR, 8);
    EXPECT_NE(p, nullptr);
    LocalFree(p);
}

} // namespace

// ---- private heaps ------------------------------------------------------------------------------

namespace {

// Covers zeroed allocation, frees through the wrong heap and repeated frees, use after destroy,
// and that destroying both heaps brings the local block count back to where it was.
TEST(PrivateHeap, DestroyingItFreesEveryBlockAndTheHandle) {
    const size_t before = PlatLocalBlockCount();
    HANDLE heap = HeapCreate(HEAP_SHARED, 8192, 0);
    ASSERT_NE(heap, 0u);
    Dirty(64);
    auto* zeroed = static_cast<BYTE*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, 64));
    ASSERT_NE(zeroed, nullptr);
    EXPECT_TRUE(AllBytes(zeroed, 0, 64, 0));
    // This block is never freed on its own; HeapDestroy must take it with the heap for the final
    // count to match.
    ASSERT_NE(HeapAlloc(heap, 0, 1000), nullptr);
    HANDLE other = HeapCreate(0, 0, 0);
    // A block belongs to the heap that made it; another heap refuses to free it.
    EXPECT_FALSE(HeapFree(other, 0, zeroed)) << "a block of another heap";
    EXPECT_TRUE(HeapFree(heap, 0, zeroed));
    EXPECT_FALSE(HeapFree(heap, 0, zeroed));
    EXPECT_TRUE(HeapDestroy(heap));
    EXPECT_FALSE(HeapDestroy(heap));
    // A destroyed heap handle is invalid: HeapAlloc fails with ERROR_INVALID_HANDLE.
    EXPECT_EQ(HeapAlloc(heap, 0, 8), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
    EXPECT_TRUE(HeapDestroy(other));
    EXPECT_EQ(PlatLocalBlockCount(), before);
}

TEST(PrivateHeap, KeepsItsMaximumAndFailsWhereTheLocalHeapWould) {
    // A maximum of 100 bytes: one 60-byte block fits, and a second would go past it.
    HANDLE heap = HeapCreate(0, 0, 100);
    ASSERT_NE(heap, 0u);
    void* a = HeapAlloc(heap, 0, 60);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(HeapAlloc(heap, 0, 60), nullptr);
    EXPECT_TRUE(HeapFree(heap, 0, a));
    // Freeing the first block makes room again.
    EXPECT_NE(HeapAlloc(heap, 0, 60), nullptr);
    // Injected failures reach HeapAlloc and HeapCreate as well. Each call is given one failure,
    // and injection is turned off before the heap is destroyed.
    PlatFailAllocations(0, 1);
    EXPECT_EQ(HeapAlloc(heap, 0, 8), nullptr);
    PlatFailAllocations(0, 1);
    EXPECT_EQ(HeapCreate(0, 0, 0), 0u);
    PlatFailAllocations(-1, 0);
    EXPECT_TRUE(HeapDestroy(heap));
}

} // namespace
