// The NT display engine's services as a kernel-mode display library meets them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "failing_allocations.h"
#include "ntdriver/client_memory.h"
#include "plat/nteng.h"
#include "plat/user.h"
#include "win32/user.h"
#include "win32/winddi.h"

namespace {

constexpr ULONG kTag = 0x4C474F53; // "SOGL"

// Every test runs between two calls to PlatNtReset, so counters such as failed probes, bad frees
// and pool blocks read by one test start from the reset state and are not carried over from
// another test.
class NtEngine : public ::testing::Test {
protected:
    void SetUp() override { PlatNtReset(); }
    void TearDown() override { PlatNtReset(); }
};

// A call to PlatNtFailPoolAllocations refuses a set number of the following allocations and no
// more; after those, allocation works again.
TEST_F(NtEngine, PoolBlocksAreCountedByTagZeroedOnRequestAndFreedOnce) {
    auto* zeroed = static_cast<uint8_t*>(EngAllocMem(FL_ZERO_MEMORY, 64, kTag));
    void* plain = EngAllocMem(0, 16, kTag);
    void* other = EngAllocMem(0, 8, 0x1234);
    ASSERT_TRUE(zeroed && plain && other);
    EXPECT_EQ(std::vector<uint8_t>(zeroed, zeroed + 64), std::vector<uint8_t>(64, 0));
    // The two kTag blocks count 64 + 16 = 80 bytes; the 8-byte block under tag 0x1234 is counted
    // under its own tag only.
    EXPECT_EQ(PlatNtPoolBlocks(kTag), 2u);
    EXPECT_EQ(PlatNtPoolBytes(kTag), 80u);
    // A zero-byte request returns null even with FL_ZERO_MEMORY set.
    EXPECT_EQ(EngAllocMem(FL_ZERO_MEMORY, 0, kTag), nullptr);

    EngFreeMem(zeroed);
    EngFreeMem(plain);
    EngFreeMem(plain); // a second free is the caller's fault, counted and ignored
    EngFreeMem(nullptr);
    EXPECT_EQ(PlatNtPoolBlocks(kTag), 0u);
    EXPECT_EQ(PlatNtPoolBlocks(0x1234), 1u);
    EXPECT_EQ(PlatNtBadFrees(), 1u);

    PlatNtFailPoolAllocations(1);
    EXPECT_EQ(EngAllocMem(0, 4, kTag), nullptr);
    EXPECT_NE(EngAllocMem(0, 4, kTag), nullptr);
}

struct ProbeCase {
    const char* what;
    // Because offsets start at rw.data(), a negative offset points before the client range.
    ptrdiff_t offset; // from the start of the 64-byte read-write range
    uint64_t length;
    ULONG alignment;
    bool write;
    bool passes;
};

TEST_F(NtEngine, ProbesPassOnlyWholeRangesWithTheirRightsAndAlignment) {
    sim::ClientMemory rw(64);
    sim::ClientMemory ro(64, PlatNtAccess::Read);
    const ProbeCase cases[] = {
        {"all of it", 0, 64, 8, true, true},
        {"the last byte", 63, 1, 1, true, true},
        {"one byte past the end", 1, 64, 1, false, false},
        {"before the start", -4, 8, 4, false, false},
        {"misaligned", 2, 4, 4, false, false},
        {"a length that wraps the address space", 8, UINT64_MAX - 4, 1, false, false},
        {"a length of 0 anywhere", -4096, 0, 1, true, true},
    };
    for (const ProbeCase& c : cases) {
        SCOPED_TRACE(c.what);
        void* at = rw.data() + c.offset;
        // The lambda picks the read-only or read-write probe from c.write, so each case checks the
        // rights it names.
        auto probe = [&] {
            if (c.write) EngProbeForReadAndWrite(at, (SIZE_T)c.length, c.alignment);
            else EngProbeForRead(at, (SIZE_T)c.length, c.alignment);
        };
        // A probe that fails raises EngProbeFault rather than returning a status, so failure is
        // tested with EXPECT_THROW.
        if (c.passes) EXPECT_NO_THROW(probe());
        else EXPECT_THROW(probe(), EngProbeFault);
    }
    EXPECT_NO_THROW(EngProbeForRead(ro.data(), 64, 4));
    EXPECT_THROW(EngProbeForReadAndWrite(ro.data(), 4, 4), EngProbeFault) << "read-only memory";
    // A local variable lies outside every ClientMemory range, so probing it fails whatever its
    // length and alignment.
    uint32_t server = 0;
    EXPECT_THROW(EngProbeForRead(&server, 4, 4), EngProbeFault) << "not the client's memory";
    EXPECT_EQ(PlatNtFailedProbes(), 6u);
}

TEST_F(NtEngine, SecuredRangesAreHeldUntilReleasedAndRefusalsAreInjectable) {
    sim::ClientMemory client(128);
    HANDLE a = EngSecureMem(client.data(), 128);
    // Ranges may overlap: each secure request gets its own handle and its own count.
    HANDLE b = EngSecureMem(client.data() + 64, 16);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_EQ(PlatNtSecuredRanges(), 2u);
    EngUnsecureMem(a);
    // The count stays at 1, so the first release removed handle a and the repeated release changed
    // nothing.
    EngUnsecureMem(a); // stale: nothing
    EXPECT_EQ(PlatNtSecuredRanges(), 1u);
    EngUnsecureMem(b);
    // 129 bytes from the start run one byte past the 128-byte client range, so no handle is
    // issued.
    EXPECT_EQ(EngSecureMem(client.data(), 129), 0u) << "past the client's memory";
    PlatNtFailSecure(1);
    EXPECT_EQ(EngSecureMem(client.data(), 4), 0u);
    HANDLE c = EngSecureMem(client.data(), 4);
    EXPECT_NE(c, 0u);
    EngUnsecureMem(c);
    EXPECT_EQ(PlatNtSecuredRanges(), 0u);
}

// A 4 x 3 32-bit target, a source of distinct pixels, a window object whose visible part is
// two rectangles: the copy lands only inside them.
TEST_F(NtEngine, CopyBlitReachesOnlyTheWindowsVisibleRectangles) {
    std::vector<uint32_t> screen(4 * 3, 0);
    // Four 4-byte pixels make each 16-byte row, so the stride passed is 16.
    HSURF screenSurface = PlatNtCreateDeviceSurface(nullptr, 4, 3, BMF_32BPP, screen.data(), 16);
    HSURF back = EngCreateBitmap({4, 3}, 0, BMF_32BPP, BMF_TOPDOWN, nullptr);
    SURFOBJ* target = EngLockSurface(screenSurface);
    SURFOBJ* source = EngLockSurface(back);
    ASSERT_TRUE(target && source);
    EXPECT_EQ(PlatNtLockedSurfaces(), 2u);
    // Pixel i gets 0x100 + i, so each value on screen shows which source pixel was copied. The
    // loop writes 12 pixels in a row from pvScan0, which treats the top-down rows as 16 bytes
    // apart.
    for (int i = 0; i < 12; ++i) static_cast<uint32_t*>(source->pvScan0)[i] = 0x100u + i;

    const HWND hwnd = 0x20000001;
    // The client area is the whole 4 x 3 screen, while only {0,0,2,1} and {1,2,4,3} are visible.
    PlatNtSetWindowClip(hwnd, {0, 0, 4, 3}, {{0, 0, 2, 1}, {1, 2, 4, 3}});
    WNDOBJ* wo = EngCreateWnd(target, hwnd, nullptr, WO_RGN_CLIENT, 1);
    ASSERT_NE(wo, nullptr);
    // Two visible rectangles make the clip complex, so the blit must walk them.
    EXPECT_EQ(wo->coClient.iDComplexity, DC_COMPLEX);
    RECTL to = wo->rclClient;
    POINTL from{0, 0};
    EXPECT_FALSE(EngBitBlt(target, source, nullptr, &wo->coClient, nullptr, &to, &from, nullptr, nullptr, nullptr,
                           0xF0F0));
    EXPECT_EQ(screen, std::vector<uint32_t>(12, 0)) << "only the copy is served";
    ASSERT_TRUE(EngBitBlt(target, source, nullptr, &wo->coClient, nullptr, &to, &from, nullptr, nullptr, nullptr,
                          ROP4_SRCCOPY));
    // Trace: the first rectangle covers row 0, columns 0–1, giving 0x100 and 0x101. The second
    // covers row 2, columns 1–3, which are indices 9–11, giving 0x109 to 0x10B. Every other pixel
    // stays 0.
    EXPECT_EQ(screen, (std::vector<uint32_t>{0x100, 0x101, 0, 0, 0, 0, 0, 0, 0, 0x109, 0x10A, 0x10B}));

    EngUnlockSurface(source);
    EngUnlockSurface(target);
    EXPECT_EQ(PlatNtLockedSurfaces(), 0u);
    EXPECT_TRUE(EngDeleteSurface(back));
    // After deletion the handle is dead: deleting again answers FALSE and locking answers null.
    EXPECT_FALSE(EngDeleteSurface(back));
    EXPECT_EQ(EngLockSurface(back), nullptr);
}

TEST_F(NtEngine, BottomUpBitmapsStartWithTheirLastRow) {
    std::vector<uint8_t> bits(2 * 4 * 3);
    // Each row of 2 32-bit pixels is 8 bytes. Without BMF_TOPDOWN the bitmap is bottom-up, so
    // pvScan0 is the last row at 2 * 8 = 16 and lDelta is -8.
    HSURF h = EngCreateBitmap({2, 3}, 8, BMF_32BPP, 0, bits.data());
    SURFOBJ* so = EngLockSurface(h);
    ASSERT_NE(so, nullptr);
    EXPECT_EQ(so->lDelta, -8);
    EXPECT_EQ(so->pvScan0, bits.data() + 16);
    EngUnlockSurface(so);
    // A 4-byte stride cannot hold an 8-byte row, so creation returns 0.
    EXPECT_EQ(EngCreateBitmap({2, 3}, 4, BMF_32BPP, 0, nullptr), 0u) << "a stride shorter than a row";
    EXPECT_EQ(EngCreateBitmap({2, 3}, 0, 7, 0, nullptr), 0u) << "no such format";
}

// This records, in order, the flags each change notification passes to RecordChange.
std::vector<FLONG> gChanges;
void WINAPI RecordChange(WNDOBJ* wo, FLONG flags) { gChanges.push_back(flags); }

TEST_F(NtEngine, WindowObjectsEnumerateTheirRectanglesOneAtATimeTheLastWithFalse) {
    gChanges.clear();
    SURFOBJ owner{};
    const HWND hwnd = 0x20000002;
    WNDOBJ* wo = EngCreateWnd(&owner, hwnd, RecordChange, WO_RGN_CLIENT, 1);
    ASSERT_NE(wo, nullptr);
    // A second window object for the same window is refused with (WNDOBJ*)-1, not null.
    EXPECT_EQ(EngCreateWnd(&owner, hwnd, RecordChange, WO_RGN_CLIENT, 1), reinterpret_cast<WNDOBJ*>(intptr_t{-1}));
    // Setting the clip after creation updates rclClient, which shows the object reads its window's
    // state.
    PlatNtSetWindowClip(hwnd, {10, 20, 50, 60}, {{10, 20, 50, 30}, {10, 30, 20, 60}, {30, 30, 50, 60}});
    EXPECT_EQ(wo->rclClient.right, 50);

    EXPECT_EQ(WNDOBJ_cEnumStart(wo, CT_RECTANGLES, CD_ANY, 0), 3u);
    ENUMRECTS er{};
    std::vector<std::pair<BOOL, ULONG>> steps;
    // ENUMRECTS as sized here holds one rectangle, so each call returns at most one. The third
    // call returns the last rectangle together with FALSE, and the fourth returns none.
    for (int i = 0; i < 4; ++i) {
        BOOL more = WNDOBJ_bEnum(wo, sizeof er, reinterpret_cast<ULONG*>(&er));
        steps.push_back({more, er.c});
    }
    EXPECT_EQ(steps, (std::vector<std::pair<BOOL, ULONG>>{{TRUE, 1}, {TRUE, 1}, {FALSE, 1}, {FALSE, 0}}));
    EXPECT_EQ(er.arcl[0].left, 30) << "the last rectangle came with FALSE";

    WNDOBJ_vSetConsumer(wo, &owner);
    EXPECT_EQ(wo->pvConsumer, &owner);
    PlatNtDestroyWindow(hwnd);
    EXPECT_EQ(gChanges, (std::vector<FLONG>{WOC_RGN_CLIENT, WOC_DELETE}));
    EXPECT_EQ(PlatNtWindowObjects(), 0u);
}

// The rectangles a window object enumerates, as {left, top, right, bottom}.
std::vector<std::vector<LONG>> Enumerated(WNDOBJ* wo) {
    // Each batch's er.c rectangles are collected before the loop checks the flag, because the
    // final rectangle arrives with FALSE.
    std::vector<std::vector<LONG>> out;
    WNDOBJ_cEnumStart(wo, CT_RECTANGLES, CD_ANY, 0);
    ENUMRECTS er{};
    for (BOOL more = TRUE; more;) {
        more = WNDOBJ_bEnum(wo, sizeof er, reinterpret_cast<ULONG*>(&er));
        for (ULONG i = 0; i < er.c; ++i) out.push_back({er.arcl[i].left, er.arcl[i].top, er.arcl[i].right, er.arcl[i].bottom});
    }
    return out;
}

// The window object of a window of the window manager takes its client area and clip from
// USER, and follows the window as it is covered, moved and resized, until DestroyWindow ends
// it.
TEST_F(NtEngine, TheWindowObjectOfAUserWindowFollowsItUntilItIsDestroyed) {
    // This test also uses the window manager, so USER state is reset here and again at the end,
    // beyond the fixture's engine reset.
    PlatUserReset();
    PlatUserSetScreenSize(640, 480);
    gChanges.clear();
    WNDCLASSA cls{};
    cls.lpfnWndProc = DefWindowProcA;
    cls.lpszClassName = "EngineFollows";
    RegisterClassA(&cls);
    auto popup = [](int x, int y, int w, int h) {
        return CreateWindowExA(0, "EngineFollows", "", WS_POPUP | WS_VISIBLE, x, y, w, h, 0, 0, 0, nullptr);
    };
    // A 40 x 30 popup at (10,20) has the client area {10,20,50,50}.
    const HWND hwnd = popup(10, 20, 40, 30);
    SURFOBJ owner{};
    WNDOBJ* wo = EngCreateWnd(&owner, hwnd, RecordChange, WO_RGN_CLIENT, 1);
    ASSERT_NE(wo, nullptr);
    HWND over = 0;
    struct Step {
        const char* what;
        std::function<void()> act;
        std::vector<LONG> client;
        std::vector<std::vector<LONG>> visible;
    };
    // Step one: the covering popup spans x 30–70 and y 0–30, hiding x 30–50 and y 20–30 of the
    // window. That leaves {10,20,30,30} above and a full-width band {10,30,50,50} below. Step two:
    // 60 x 20 at (100,120) gives {100,120,160,140}, clear of the popup. Step three: hiding keeps
    // the client area but leaves nothing visible.
    const Step steps[] = {
        {"a window over its top right", [&] { over = popup(30, 0, 40, 30); }, {10, 20, 50, 50},
         {{10, 20, 30, 30}, {10, 30, 50, 50}}},
        {"moved clear and resized", [&] { MoveWindow(hwnd, 100, 120, 60, 20, TRUE); }, {100, 120, 160, 140},
         {{100, 120, 160, 140}}},
        {"hidden", [&] { ShowWindow(hwnd, SW_HIDE); }, {100, 120, 160, 140}, {}},
    };
    auto client = [&] {
        return std::vector<LONG>{wo->rclClient.left, wo->rclClient.top, wo->rclClient.right, wo->rclClient.bottom};
    };
    EXPECT_EQ(client(), (std::vector<LONG>{10, 20, 50, 50})) << "as created";
    EXPECT_EQ(Enumerated(wo), (std::vector<std::vector<LONG>>{{10, 20, 50, 50}})) << "as created";
    for (const Step& step : steps) {
        gChanges.clear();
        step.act();
        EXPECT_EQ(client(), step.client) << step.what;
        EXPECT_EQ(Enumerated(wo), step.visible) << step.what;
        // Each change must notify at least once, and every notification must be WOC_RGN_CLIENT.
        EXPECT_FALSE(gChanges.empty()) << step.what;
        EXPECT_EQ(std::count(gChanges.begin(), gChanges.end(), (FLONG)WOC_RGN_CLIENT), (long)gChanges.size())
            << step.what;
    }
    DestroyWindow(hwnd);
    ASSERT_FALSE(gChanges.empty());
    // The last notification is WOC_DELETE, after any region changes that DestroyWindow caused.
    EXPECT_EQ(gChanges.back(), (FLONG)WOC_DELETE);
    EXPECT_EQ(PlatNtWindowObjects(), 0u);
    DestroyWindow(over);
    PlatUserReset();
}

// Each freed object adds the int it points to, so the total shows which ones were freed: 1 for a,
// 10 for b.
int gFreed = 0;
BOOL WINAPI CountFree(DRIVEROBJ* d) {
    gFreed += *static_cast<int*>(d->pvObj);
    return TRUE;
}

TEST_F(NtEngine, DriverObjectsAreFreedAtProcessEndUnlessDeletedBefore) {
    gFreed = 0;
    int one = 1, ten = 10;
    HDRVOBJ a = EngCreateDriverObj(&one, CountFree, 0);
    HDRVOBJ b = EngCreateDriverObj(&ten, CountFree, 0);
    DRIVEROBJ* d = EngLockDriverObj(b);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->pvObj, &ten);
    // A driver object locked through EngLockDriverObj cannot be deleted until it is unlocked.
    EXPECT_FALSE(EngDeleteDriverObj(b, FALSE, FALSE)) << "locked by somebody else";
    EXPECT_TRUE(EngUnlockDriverObj(b));
    EXPECT_TRUE(EngDeleteDriverObj(b, FALSE, FALSE));
    EXPECT_FALSE(EngDeleteDriverObj(b, FALSE, FALSE));
    EXPECT_EQ(EngLockDriverObj(b), nullptr);
    EXPECT_EQ(EngLockDriverObj(0x12345678), nullptr);
    PlatNtEndProcess();
    // A total of 1 shows that deleting b with bCallBack FALSE skipped its free routine, and that
    // ending the process ran a's.
    EXPECT_EQ(gFreed, 1) << "only the object still registered";
    EXPECT_EQ(PlatNtDriverObjects(), 0u);
    EXPECT_EQ(EngLockDriverObj(a), nullptr);
}

TEST_F(NtEngine, TranslationVectorsComeFromTheObjectOrItsIndexedPalette) {
    ULONG own[2] = {7, 8};
    // The fields are iUniq, flXlate, iSrcType, iDstType, cEntries and pulXlate. With XO_TABLE set,
    // the object's own table is returned.
    XLATEOBJ withTable{0, XO_TABLE, 0, 0, 2, own};
    EXPECT_EQ(XLATEOBJ_piVector(&withTable), own);
    XLATEOBJ* indexed = PlatNtCreateIndexedXlate({3, 2, 1});
    ASSERT_NE(XLATEOBJ_piVector(indexed), nullptr);
    EXPECT_EQ(XLATEOBJ_piVector(indexed)[0], 3u);
    indexed->iSrcType = 0;
    // With the indexed source type cleared, no vector comes from the palette.
    EXPECT_EQ(XLATEOBJ_piVector(indexed), nullptr) << "not an indexed palette";
    XLATEOBJ stranger{};
    EXPECT_EQ(XLATEOBJ_piVector(&stranger), nullptr);
    EXPECT_EQ(XLATEOBJ_piVector(nullptr), nullptr);
}

// The engine's calls that allocate answer failure (0, FALSE, null) when memory runs out,
// never an exception, and leave nothing half made: no pool block, surface, window object,
// driver object, secured range or client range, and no memory (the leak checker sees it).
TEST_F(NtEngine, CallsThatAllocateAnswerFailureWhenMemoryRunsOut) {
    sim::ClientMemory client(64);
    const HWND hwnd = 0x20000002;
    std::vector<uint32_t> screen(4 * 3, 0);
    HSURF screenSurface = PlatNtCreateDeviceSurface(nullptr, 4, 3, BMF_32BPP, screen.data(), 16);
    SURFOBJ* target = EngLockSurface(screenSurface);
    ASSERT_NE(target, nullptr);
    PlatNtSetWindowClip(hwnd, {0, 0, 4, 3}, {{0, 0, 2, 1}, {1, 2, 4, 3}});
    // Counts of everything a call may leave behind.
    auto counts = [] {
        return std::vector<size_t>{PlatNtPoolBlocks(kTag), PlatNtSurfaces(), PlatNtWindowObjects(),
                                   PlatNtDriverObjects(), PlatNtSecuredRanges()};
    };
    const std::vector<ULONG> vector = {1, 2, 3};
    struct Case {
        const char* name;
        // The handle or pointer is returned as an integer so that every call can share one shape.
        std::function<uintptr_t()> attempt; // nonzero on success
        std::function<void(uintptr_t)> undo;
    };
    const Case cases[] = {
        {"EngAllocMem", [] { return (uintptr_t)EngAllocMem(FL_ZERO_MEMORY, 64, kTag); },
         [](uintptr_t p) { EngFreeMem((PVOID)p); }},
        {"EngCreateBitmap", [] { return (uintptr_t)EngCreateBitmap({8, 8}, 0, BMF_32BPP, BMF_TOPDOWN, nullptr); },
         [](uintptr_t h) { EngDeleteSurface((HSURF)h); }},
        {"PlatNtCreateDeviceSurface",
         [&] { return (uintptr_t)PlatNtCreateDeviceSurface(nullptr, 4, 3, BMF_32BPP, screen.data(), 16); },
         [](uintptr_t h) { EngDeleteSurface((HSURF)h); }},
        {"EngCreateWnd", [&] { return (uintptr_t)EngCreateWnd(target, hwnd, nullptr, WO_RGN_CLIENT, 1); },
         [&](uintptr_t) { PlatNtDestroyWindow(hwnd); PlatNtSetWindowClip(hwnd, {0, 0, 4, 3}, {{0, 0, 2, 1}, {1, 2, 4, 3}}); }},
        {"EngCreateDriverObj", [] { return (uintptr_t)EngCreateDriverObj(nullptr, nullptr, 0); },
         [](uintptr_t h) { EngDeleteDriverObj((HDRVOBJ)h, FALSE, FALSE); }},
        {"EngSecureMem", [&] { return (uintptr_t)EngSecureMem(client.data(), 64); },
         [](uintptr_t h) { EngUnsecureMem((HANDLE)h); }},
        {"PlatNtCreateIndexedXlate", [&] { return (uintptr_t)PlatNtCreateIndexedXlate(vector); },
         [](uintptr_t x) { PlatNtDeleteXlate((XLATEOBJ*)x); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<size_t> before = counts();
        int refusals = 0;
        // An exception is recorded as a failure and then treated as a refusal, so the count check
        // below still runs.
        auto attempt = [&]() -> uintptr_t {
            try {
                return c.attempt();
            } catch (...) {
                ADD_FAILURE() << "an exception left the call";
                return 0;
            }
        };
        // Each success is undone at once, so the counts do not grow. Each refusal must leave every
        // count exactly as before the call.
        const int allocations = SweepAllocationFailures(attempt, [&](uintptr_t result, bool) {
            if (result) return c.undo(result);
            ++refusals;
            EXPECT_EQ(counts(), before);
        });
        // The call must have allocated, and at least one refusal must have been seen, or the sweep
        // tested nothing.
        EXPECT_GT(allocations, 0);
        EXPECT_GT(refusals, 0);
    }
    // A blit through a complex clip copies its rectangles out of the engine.
    HSURF back = EngCreateBitmap({4, 3}, 0, BMF_32BPP, BMF_TOPDOWN, nullptr);
    SURFOBJ* source = EngLockSurface(back);
    WNDOBJ* wo = EngCreateWnd(target, hwnd, nullptr, WO_RGN_CLIENT, 1);
    ASSERT_TRUE(source && wo);
    RECTL to = wo->rclClient;
    // The next allocation is refused. With two visible rectangles the blit must allocate, and it
    // answers FALSE instead of drawing part of the copy.
    FailAllocationAfter(0);
    EXPECT_FALSE(EngBitBlt(target, source, nullptr, &wo->coClient, nullptr, &to, nullptr, nullptr, nullptr, nullptr,
                           ROP4_SRCCOPY));
    EXPECT_TRUE(AllocationFailed());
    EngUnlockSurface(source);
    EngUnlockSurface(target);
}

} // namespace
