// Handle pools on the shared heap, and the heap's life across the processes that load the
// driver.
#include "dd_fixture.h"
#include "plat/machine.h"
#include "pools.h"

namespace {

TEST(HandlePool, HandlesStartAtOneAndTheLowestFreeOneComesBack) {
    DdRig rig;
    uint32_t pool = 0, a = 0, b = 0, c = 0;
    // Capacity 4 and a growth of 0 make a fixed pool; the 12-byte record size is rounded up to 16
    // between records.
    ASSERT_TRUE(PoolCreate(4, 12, 0, &pool));
    ASSERT_TRUE(HandleAlloc(pool, &a));
    ASSERT_TRUE(HandleAlloc(pool, &b));
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, 2u);
    // Records 1 and 2 are 16 bytes apart, the 12 asked rounded up to a multiple of 8.
    EXPECT_EQ(static_cast<uint8_t*>(HandleLookup(pool, 2)) - static_cast<uint8_t*>(HandleLookup(pool, 1)), 16)
        << "records are 8-byte strided";
    ASSERT_TRUE(HandleFree(pool, 1));
    // A handle already freed is refused, so a double free is reported and not counted twice.
    EXPECT_FALSE(HandleFree(pool, 1));
    ASSERT_TRUE(HandleAlloc(pool, &c));
    // The lowest free handle is handed out first: 1 is free again while 2 is still held.
    EXPECT_EQ(c, 1u);
    // A fixed pool that is full stays full.
    ASSERT_TRUE(HandleAlloc(pool, &c));
    ASSERT_TRUE(HandleAlloc(pool, &c));
    // Handles 1 to 4 are all held, and a growth of 0 never enlarges the pool, so the fifth
    // allocation fails.
    EXPECT_FALSE(HandleAlloc(pool, &c));
    EXPECT_TRUE(PoolDestroy(pool));
    // A destroyed pool id is refused, so destroying it a second time fails.
    EXPECT_FALSE(PoolDestroy(pool));
}

TEST(HandlePool, LookupsRefuseWhatIsNotInUse) {
    DdRig rig;
    uint32_t pool = 0, h = 0;
    // Capacity 8 with a growth of 8: growing happens only on allocation, never on lookup.
    ASSERT_TRUE(PoolCreate(8, 16, 8, &pool));
    ASSERT_TRUE(HandleAlloc(pool, &h));
    EXPECT_NE(HandleLookup(pool, h), nullptr);
    EXPECT_EQ(HandleLookup(pool, 0), nullptr);
    EXPECT_EQ(HandleLookup(pool, 2), nullptr);     // never allocated
    // Handle 9 lies past the capacity of 8, so the lookup returns null instead of reading past the
    // records.
    EXPECT_EQ(HandleLookup(pool, 9), nullptr);     // beyond the capacity
    EXPECT_EQ(HandleLookup(pool + 20, 1), nullptr); // no such pool
    // Pool ids start at 1, so id 0 never names a pool.
    EXPECT_EQ(HandleLookup(0, 1), nullptr);
    HandleFree(pool, h);
    EXPECT_EQ(HandleLookup(pool, h), nullptr);
    PoolDestroy(pool);
    // Once the pool is destroyed, its old handles find nothing.
    EXPECT_EQ(HandleLookup(pool, h), nullptr);
}

TEST(HandlePool, TheThirtyThirdSurfaceRecordGrowsThePoolAndKeepsTheOthers) {
    DdRig rig;
    const DDSURFACEDESC d = DdRig::Desc(8, 8, DDSCAPS_OFFSCREENPLAIN);
    std::vector<sim::DdSurface*> made;
    for (int i = 0; i < 33; ++i) made.push_back(rig.Create(d).at(0));
    EXPECT_EQ(rig.rt->RecordHandle(made[32]), 33u);
    // The directory is indexed by pool id minus one; the 33rd record leaves the capacity at 64.
    EXPECT_EQ(gDD.pools[gDD.surfacePool - 1].capacity, 64u);
    for (int i = 0; i < 33; ++i) {
        // Handles stay valid across the growth, and each record keeps the contents it had before.
        auto* r = LookupAs<SurfaceRecord>(gDD.surfacePool, rig.rt->RecordHandle(made[i]));
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->local, &made[i]->lcl) << "record " << i + 1 << " moved with its contents";
    }
}

// The user word carries a pointer to the vector of seen handles; the visitor asks to stop once two
// are recorded.
int CountUntil(void* record, uint32_t handle, uintptr_t user) {
    auto* seen = reinterpret_cast<std::vector<uint32_t>*>(user);
    seen->push_back(handle);
    return seen->size() >= 2 ? kVisitStop : kVisitContinue;
}
// Its answer is taken as a failure, so HandleEnumerate returns false.
int Fail(void*, uint32_t, uintptr_t) { return 3; }

TEST(HandlePool, EnumerationWalksInOrderAndStopsWhereTheVisitorSays) {
    DdRig rig;
    uint32_t pool = 0, h = 0;
    ASSERT_TRUE(PoolCreate(8, 8, 0, &pool));
    for (int i = 0; i < 4; ++i) HandleAlloc(pool, &h);
    // Handles 1, 3 and 4 stay live, so the walk has a gap to skip.
    HandleFree(pool, 2);
    std::vector<uint32_t> seen;
    // Stopping at the visitor's request still counts as success, and the freed handle 2 is
    // skipped.
    EXPECT_TRUE(HandleEnumerate(pool, &CountUntil, reinterpret_cast<uintptr_t>(&seen)));
    EXPECT_EQ(seen, (std::vector<uint32_t>{1, 3}));
    EXPECT_FALSE(HandleEnumerate(pool, &Fail, 0));
    EXPECT_FALSE(HandleEnumerate(pool, nullptr, 0));
    uint32_t first = 0, next = 0;
    EXPECT_TRUE(HandleFirst(pool, &first));
    EXPECT_TRUE(HandleNext(pool, 3, &next));
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(next, 4u);
    // Handle 4 is the last live one, so there is no next handle; the null out-pointer is never
    // written.
    EXPECT_FALSE(HandleNext(pool, 4, nullptr));
}

TEST(HandlePool, TheDirectoryGrowsByEightAndKeepsItsPools) {
    DdRig rig;
    std::vector<uint32_t> ids;
    for (int i = 0; i < 6; ++i) {
        uint32_t id = 0;
        ASSERT_TRUE(PoolCreate(2, 8, 0, &id));
        ids.push_back(id);
    }
    // The fixture already holds pools 1 to 3, so six more take ids 4 to 9, and id 9 pushes the
    // directory past its 8 entries.
    EXPECT_EQ(ids.back(), 9u);
    EXPECT_EQ(gDD.poolCount, 16u);
    uint32_t h = 0;
    // Pools made before the directory grew still allocate and look up handles.
    EXPECT_TRUE(HandleAlloc(gDD.surfacePool, &h));
    EXPECT_NE(HandleLookup(gDD.surfacePool, h), nullptr);
}

// ---- the shared heap across processes -----------------------------------------------------------

TEST(ProcessAttach, PoolsOutliveEveryDetachButTheLast) {
    DdRig rig;
    const DWORD first = rig.rt->CurrentProcess();
    const uint32_t surfacePool = gDD.surfacePool;
    auto kept = rig.Primary(1);
    const DWORD second = rig.rt->StartProcess();
    ASSERT_NE(second, 0u);
    EXPECT_EQ(gDD.attachCount, 2u);
    EXPECT_EQ(gDD.surfacePool, surfacePool) << "a second process shares the pools";
    // Surfaces made now belong to the second process, which is the current one after StartProcess.
    auto theirs = rig.Offscreen(16, 16);
    EXPECT_EQ(theirs->lcl.dwProcessId, second);
    rig.rt->EndProcess(second);
    EXPECT_EQ(gDD.attachCount, 1u);
    ASSERT_NE(gDD.heap, 0u);
    // Ending the second process makes the first one current again.
    EXPECT_EQ(rig.rt->CurrentProcess(), first);
    // The first process's records are still there, and its chain still flips.
    EXPECT_NE(LookupAs<SurfaceRecord>(gDD.surfacePool, rig.rt->RecordHandle(kept[1])), nullptr);
    EXPECT_TRUE(rig.rt->Flip(kept).Ok());
}

TEST(ProcessAttach, TheLastDetachDestroysTheHeapAndTheNextAttachStartsAfresh) {
    DdRig rig;
    const HANDLE heap = gDD.heap;
    rig.rt->EndProcess(GetCurrentProcessId());
    EXPECT_EQ(gDD.attachCount, 0u);
    EXPECT_EQ(gDD.heap, 0u);
    // The old heap handle no longer allocates, so the heap was destroyed and not just forgotten.
    EXPECT_FALSE(HeapAlloc(heap, 0, 8)) << "the heap is gone";
    ASSERT_NE(rig.rt->StartProcess(), 0u);
    EXPECT_NE(gDD.heap, 0u);
    // A fresh attach builds the directory of 8 again and recreates the three standard pools as ids
    // 1 to 3.
    EXPECT_EQ(gDD.poolCount, 8u);
    EXPECT_EQ(gDD.contextPool, 1u);
    EXPECT_EQ(gDD.texturePool, 2u);
    EXPECT_EQ(gDD.surfacePool, 3u);
}

TEST(ProcessAttach, AFailedAttachLeavesNothingBehind) {
    // Each of the five allocations of the first attach in turn: the heap's own record, the
    // directory, then the records and flags of the context pool.
    for (int successes : {0, 1, 2, 3, 4}) {
        DdRig rig;
        rig.rt->EndProcess(GetCurrentProcessId());
        // The block count is taken after the detach, so every block the failed attach made must be
        // freed again.
        const size_t blocks = PlatLocalBlockCount();
        // The first `successes` allocations succeed and the next one fails, so each step of the
        // attach gets its turn to fail.
        PlatFailAllocations(successes, 1);
        EXPECT_EQ(rig.rt->StartProcess(), 0u) << successes;
        // Restores normal allocation before the checks and the next pass.
        PlatFailAllocations(-1, 0);
        EXPECT_EQ(gDD.heap, 0u);
        EXPECT_EQ(gDD.attachCount, 0u);
        EXPECT_EQ(PlatLocalBlockCount(), blocks) << "everything made so far is gone";
    }
}

} // namespace
