// The texture cache: what a texture asks for, the cyclic slots and their serials, the
// retry after a failed allocation, slot numbers that come from the client, the one lock
// around it all; and the hardware lock.

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "held_work.h"
#include "hw_fixture.h"
#include "plat/lock_order.h"
#include "ring_protocol.h"
#include "thread_wait.h"

namespace {

using namespace hwtest;

// A texture as the cache sees it: its information and the two words of its level-0 record.
struct CacheTexture {
    int32_t slot = 0;
    uint32_t serial = 0;
    HwTextureInfo info{};
    CacheTexture(int32_t w, int32_t h, uint32_t format, uint32_t minFilter = GL_LINEAR, int32_t maxLevel = 0) {
        info.width = w;
        info.height = h;
        info.baseFormat = format;
        info.minFilter = minFilter;
        info.magFilter = GL_LINEAR;
        info.maxLevel = maxLevel;
        info.dimension = 2;
        info.cacheSlot = &slot;
        info.downloadSerial = &serial;
    }
    CacheTexture(const CacheTexture&) = delete;
};

uint32_t RequestSize(int32_t w, int32_t h, uint32_t format, uint32_t minFilter, int32_t maxLevel,
                     uint32_t colorBits = 32, uint32_t hwOptions = 0) {
    CacheTexture t(w, h, format, minFilter, maxLevel);
    return HwTextureRequestSize(t.info, HwTexelShift(format, hwOptions, colorBits));
}

TEST(TextureSize, AsTheSizeRuleGivesIt) {
    struct Case {
        const char* what;
        int32_t w, h;
        uint32_t format, minFilter;
        int32_t maxLevel;
        uint32_t colorBits, bytes;
    } cases[] = {
        {"256 x 256 RGBA, mipmapped", 256, 256, GL_RGBA, GL_NEAREST_MIPMAP_NEAREST, 8, 32, 349552},
        {"512 x 512 RGBA, mipmapped", 512, 512, GL_RGBA, GL_NEAREST_MIPMAP_NEAREST, 9, 32, 1398128},
        {"64 x 64 RGBA", 64, 64, GL_RGBA, GL_LINEAR, 0, 32, 16384},
        {"16 x 16 LUMINANCE", 16, 16, GL_LUMINANCE, GL_NEAREST, 0, 32, 256},
        {"256 x 64 RGBA, mipmapped", 256, 64, GL_RGBA, GL_NEAREST_MIPMAP_NEAREST, 8, 32, 87408},
        {"64 x 256 RGBA, mipmapped", 64, 256, GL_RGBA, GL_NEAREST_MIPMAP_NEAREST, 8, 32, 87536},
        {"32 x 32 RGB at 16 bpp", 32, 32, GL_RGB, GL_LINEAR, 0, 16, 2048},
        {"32 x 32 RGB at 32 bpp", 32, 32, GL_RGB, GL_LINEAR, 0, 32, 4096},
        {"16 x 16 LUMINANCE_ALPHA", 16, 16, GL_LUMINANCE_ALPHA, GL_LINEAR, 0, 32, 512},
        {"square chains take the table whatever the texel", 16, 16, GL_ALPHA, GL_NEAREST_MIPMAP_NEAREST, 4, 32, 1392},
        {"1024 x 1024 to level 10: the general rule", 1024, 1024, GL_RGBA, GL_NEAREST_MIPMAP_NEAREST, 10, 32, 5592432},
    };
    for (const Case& k : cases)
        EXPECT_EQ(RequestSize(k.w, k.h, k.format, k.minFilter, k.maxLevel, k.colorBits), k.bytes) << k.what;
}

// Where the download lays out more than the size rule asks for, the request covers the
// download: a one-row image is written as a square of its width, rows are padded to 16
// bytes.
TEST(TextureSize, NeverLessThanTheDownloadWrites) {
    struct Case {
        const char* what;
        int32_t w, h;
        uint32_t format, minFilter;
        int32_t maxLevel;
        uint32_t bytes;
    } cases[] = {
        {"64 x 1 RGBA: 64 rows of 256 bytes", 64, 1, GL_RGBA, GL_LINEAR, 0, 16384},
        {"8 x 1 LUMINANCE: 8 rows of 16 bytes", 8, 1, GL_LUMINANCE, GL_LINEAR, 0, 128},
        {"2 x 2 RGBA: rows of 16 bytes", 2, 2, GL_RGBA, GL_NEAREST, 0, 32},
        {"4 x 4 LUMINANCE: rows of 16 bytes", 4, 4, GL_LUMINANCE, GL_NEAREST, 0, 64},
        {"8 x 4 LUMINANCE, mipmapped: 16-byte rows at every level", 8, 4, GL_LUMINANCE, GL_NEAREST_MIPMAP_NEAREST, 3,
         128},
    };
    for (const Case& k : cases) EXPECT_EQ(RequestSize(k.w, k.h, k.format, k.minFilter, k.maxLevel), k.bytes) << k.what;
}

// ---- slots -------------------------------------------------------------------------------------------

std::vector<int32_t> Frees(Rig& rig) {
    std::vector<int32_t> handles;
    for (const sim::EscapeRecord& e : rig.machine.display().EscapeLog())
        if (e.code == ESC_ICD_FREE_OFFSCREEN) {
            IcdOffscreenBlock b;
            memcpy(&b, e.input.data(), sizeof b);
            handles.push_back(b.handle);
        }
    return handles;
}

TEST(TextureCache, Allocation513EvictsSlot1AndFreesItsBlock) {
    Rig rig;
    std::vector<std::unique_ptr<CacheTexture>> textures;
    for (int i = 0; i < TX_SLOTS; ++i) {
        textures.push_back(std::make_unique<CacheTexture>(2, 2, GL_RGBA));
        CacheTexture& t = *textures.back();
        ASSERT_NE(HwGetTextureBufferFor(&rig.d, t.info, 32), 0u) << i;
        EXPECT_EQ(t.slot, i + 1);
        EXPECT_EQ(t.serial, (uint32_t)i + 1);
    }
    const int32_t firstHandle = Tx[1].handle;
    EXPECT_TRUE(Frees(rig).empty());

    CacheTexture last(2, 2, GL_RGBA);
    const uintptr_t address = HwGetTextureBufferFor(&rig.d, last.info, 32);
    ASSERT_NE(address, 0u);
    EXPECT_EQ(last.slot, 1);
    EXPECT_EQ(last.serial, 513u);
    EXPECT_EQ(CurrentTexture, 1u);
    EXPECT_EQ(Frees(rig), std::vector<int32_t>{firstHandle});
    EXPECT_EQ(rig.machine.display().OffscreenBlocks().size(), 2u + TX_SLOTS) << "back, depth and the textures";
    EXPECT_EQ(address, rig.d.memoryBase + rig.d.textureBlock.offset);
    EXPECT_EQ(Tx[1].handle, rig.d.textureBlock.handle);

    // The first texture's record no longer matches its slot; the second still does.
    EXPECT_EQ(HwCheckTextureCacheFor(&rig.d, textures[0]->info), 0u);
    EXPECT_EQ(textures[0]->slot, 0);
    EXPECT_EQ(textures[0]->serial, 0u);
    EXPECT_EQ(HwCheckTextureCacheFor(&rig.d, textures[1]->info), 1u);
    EXPECT_EQ(rig.d.textureBlock.handle, Tx[2].handle);
}

TEST(TextureCache, AFailedAllocationFreesTheDrawablesTexturesAndRetriesOnce) {
    Rig rig;
    CacheTexture a(4, 4, GL_RGBA), b(4, 4, GL_RGBA), c(4, 4, GL_RGBA);
    ASSERT_NE(HwGetTextureBufferFor(&rig.d, a.info, 64), 0u);
    ASSERT_NE(HwGetTextureBufferFor(&rig.d, b.info, 64), 0u);
    const int32_t ha = Tx[1].handle, hb = Tx[2].handle;
    rig.machine.display().ClearEscapeLog();
    rig.machine.display().FailAllocation(1);
    ASSERT_NE(HwGetTextureBufferFor(&rig.d, c.info, 64), 0u);
    std::vector<int> codes;
    for (const sim::EscapeRecord& e : rig.machine.display().EscapeLog()) codes.push_back(e.code);
    EXPECT_EQ(codes, (std::vector<int>{ESC_ICD_ALLOC_OFFSCREEN, ESC_ICD_FREE_OFFSCREEN, ESC_ICD_FREE_OFFSCREEN,
                                       ESC_ICD_ALLOC_OFFSCREEN}));
    EXPECT_EQ(Frees(rig), (std::vector<int32_t>{ha, hb}));
    EXPECT_EQ(c.slot, 3);
    EXPECT_EQ(Tx[1].handle, 0);
    EXPECT_EQ(Tx[2].handle, 0);
    EXPECT_EQ(Tx[3].handle, rig.d.textureBlock.handle);
    EXPECT_TRUE(rig.machine.display().Errors().empty());
}

TEST(TextureCache, ASecondFailureGivesNothing) {
    Rig rig;
    CacheTexture a(4, 4, GL_RGBA);
    rig.machine.display().SetEscapeHandler(ESC_ICD_ALLOC_OFFSCREEN, [](const sim::EscapeCall& call) {
        IcdOffscreenBlock b;
        memcpy(&b, call.in, sizeof b);
        b.handle = -1;
        memcpy(call.out, &b, sizeof b);
        return 1;
    });
    EXPECT_EQ(HwGetTextureBufferFor(&rig.d, a.info, 64), 0u);
    EXPECT_EQ(rig.d.textureBlock.handle, 0);
    EXPECT_EQ(a.slot, 0);
    EXPECT_EQ(CurrentTexture, (uint32_t)TX_SLOTS + 1);
    int allocations = 0;
    for (const sim::EscapeRecord& e : rig.machine.display().EscapeLog()) allocations += e.code == ESC_ICD_ALLOC_OFFSCREEN;
    EXPECT_EQ(allocations, 2);
}

// The slot number comes from the client's record: outside 1..512 it names no slot.
TEST(TextureCache, SlotNumbersOutsideTheCacheMiss) {
    Rig rig;
    CacheTexture a(4, 4, GL_RGBA);
    ASSERT_NE(HwGetTextureBufferFor(&rig.d, a.info, 64), 0u);
    for (int32_t slot : {0, -1, 513, 0x7FFFFFFF, INT32_MIN}) {
        SCOPED_TRACE(slot);
        CacheTexture t(4, 4, GL_RGBA);
        t.slot = slot;
        t.serial = a.serial;
        rig.d.textureBlock = IcdOffscreenBlock{64, 9, 0x100};
        EXPECT_EQ(HwCheckTextureCacheFor(&rig.d, t.info), 0u);
        EXPECT_EQ(t.slot, 0);
        EXPECT_EQ(t.serial, 0u);
        EXPECT_EQ(rig.d.textureBlock.handle, 0);
        EXPECT_EQ(rig.d.textureBlock.offset, 0u);
    }
}

TEST(TextureCache, AHitFromAnotherDrawableTakesTheSlotOver) {
    Rig rig;
    CacheTexture a(4, 4, GL_RGBA);
    ASSERT_NE(HwGetTextureBufferFor(&rig.d, a.info, 64), 0u);
    IcdDrawable other{};
    EXPECT_EQ(HwCheckTextureCacheFor(&other, a.info), 1u);
    EXPECT_EQ(Tx[1].owner, &other);
    EXPECT_EQ(other.textureBlock.handle, Tx[1].handle);
    EXPECT_EQ(other.textureBlock.offset, Tx[1].offset);
    // The slot's serial moved on: a miss.
    Tx[1].serial = a.serial + 1;
    EXPECT_EQ(HwCheckTextureCacheFor(&rig.d, a.info), 0u);
}

TEST(TextureCache, SerialsSkipZeroAndAllOnes) {
    struct Case {
        uint32_t next, serial, after;
    } cases[] = {{0xFFFFFFFEu, 0xFFFFFFFEu, 0xFFFFFFFFu}, {0xFFFFFFFFu, 1, 2}};
    for (const Case& k : cases) {
        Rig rig;
        CurrentTexId = k.next;
        CacheTexture a(4, 4, GL_RGBA);
        ASSERT_NE(HwGetTextureBufferFor(&rig.d, a.info, 64), 0u);
        EXPECT_EQ(a.serial, k.serial);
        EXPECT_EQ(Tx[a.slot].serial, k.serial);
        EXPECT_EQ(CurrentTexId, k.after);
    }
}

TEST(TextureCache, FreeingTakesTheDrawablesSlotsOnly) {
    Rig rig;
    CacheTexture a(4, 4, GL_RGBA), b(4, 4, GL_RGBA);
    ASSERT_NE(HwGetTextureBufferFor(&rig.d, a.info, 64), 0u);
    ASSERT_NE(HwGetTextureBufferFor(&rig.d, b.info, 64), 0u);
    IcdDrawable other{};
    ASSERT_EQ(HwCheckTextureCacheFor(&other, b.info), 1u);
    rig.machine.display().ClearEscapeLog();
    EXPECT_EQ(HwFreeTextures(&rig.d), 0u);
    EXPECT_EQ(Tx[1].handle, 0);
    EXPECT_EQ(Tx[2].owner, &other);
    EXPECT_EQ(Frees(rig).size(), 1u);
    EXPECT_EQ(rig.d.textureBlock.handle, 0);
}

// Resizes and frees run outside batches: while another thread holds the cache, a free
// waits for it.
TEST(TextureCache, FreesWaitForTheCacheLock) {
    Rig rig;
    CacheTexture a(4, 4, GL_RGBA);
    ASSERT_NE(HwGetTextureBufferFor(&rig.d, a.info, 64), 0u);
    TextureCacheLock();
    std::atomic<bool> done{false};
    WatchedThread t([&] {
        HwFreeTextures(&rig.d);
        done = true;
    });
    EXPECT_TRUE(t.AwaitBlocked());
    EXPECT_FALSE(done.load());
    EXPECT_NE(Tx[1].handle, 0) << "the slot changed under the lock";
    TextureCacheUnlock();
    t.join();
    EXPECT_EQ(Tx[1].handle, 0);
}

// The cache's lock comes after the Win16 lock in the platform's order (validation takes it
// inside a batch, under the hardware lock): an allocation whose eviction, or whose retry
// after a failure, waits for the engine under the hardware lock takes that lock first, and
// the checker knows the cache's lock (a critical section taken under it is out of order).
TEST(TextureCache, ItsLockComesAfterTheWin16Lock) {
    const struct {
        const char* what;
        std::function<void(Rig&, CacheTexture&)> before; // then a further allocation
        int32_t slot;                                    // which lands here
    } kCases[] = {
        {"an eviction", [](Rig& rig, CacheTexture& held) {
             ASSERT_NE(HwGetTextureBufferFor(&rig.d, held.info, 64), 0u);
             CurrentTexture = TX_SLOTS; // the next allocation lands on slot 1, held's
         },
         1},
        {"a failed allocation", [](Rig& rig, CacheTexture& held) {
             ASSERT_NE(HwGetTextureBufferFor(&rig.d, held.info, 64), 0u);
             rig.machine.display().FailAllocation(1);
         },
         2},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        CacheTexture held(4, 4, GL_RGBA), next(4, 4, GL_RGBA);
        // A batch's set-up reads the cache under the hardware lock.
        PlatEnterWin16Lock();
        TextureCacheLock();
        TextureCacheUnlock();
        PlatLeaveWin16Lock();
        c.before(rig, held);
        PlatLockOrderReset();
        ASSERT_NE(HwGetTextureBufferFor(&rig.d, next.info, 64), 0u);
        EXPECT_EQ(next.slot, c.slot);
        EXPECT_NE(Tx[1].serial, held.serial) << "the first texture's block was not given up";
        char first[160];
        EXPECT_EQ(PlatLockOrderFaults(first, sizeof first), 0u) << first;
        EXPECT_EQ(PlatWin16LockDepth(), 0);
    }

    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    PlatLockOrderReset();
    TextureCacheLock();
    EnterCriticalSection(&cs);
    LeaveCriticalSection(&cs);
    TextureCacheUnlock();
    char first[160];
    EXPECT_EQ(PlatLockOrderFaults(first, sizeof first), 1u);
    const std::string fault = first; // the section is known by the place that made it
    EXPECT_EQ(fault.rfind("the critical section made at ", 0), 0u) << fault;
    EXPECT_NE(fault.find(" taken holding a lock under the Win16 lock"), std::string::npos) << fault;
    PlatLockOrderReset();
    DeleteCriticalSection(&cs);
}

// ---- the hardware lock ----------------------------------------------------------------------------

TEST(HardwareLock, IsTheWin16LockThroughKernel32sOrdinals) {
    Rig rig;
    EnterHardwareCriticalSection(&rig.d);
    EXPECT_EQ(PlatWin16LockDepth(), 1);
    EnterHardwareCriticalSection(nullptr);
    EXPECT_EQ(PlatWin16LockDepth(), 2);
    std::atomic<bool> entered{false};
    WatchedThread other([&] {
        EnterHardwareCriticalSection(nullptr);
        entered = true;
        LeaveHardwareCriticalSection(nullptr);
    });
    EXPECT_TRUE(other.AwaitBlocked());
    EXPECT_FALSE(entered.load()) << "another thread took the lock while it was held";
    LeaveHardwareCriticalSection(nullptr);
    LeaveHardwareCriticalSection(&rig.d);
    other.join();
    EXPECT_TRUE(entered.load());
    EXPECT_EQ(PlatWin16LockDepth(), 0);
}

// The drawable's free waits for nothing of the chip, but first hands over what the drawable
// wrote into the ring and has not handed over yet. The DirectDraw driver hands its lists over
// through the same ring record under the hardware lock, so the free's kick changes the record
// only under that lock: while another user of the chip holds it halfway through a list of its
// own, written into a fresh buffer whose start is not yet given, the record stays as that user
// left it.
TEST(HardwareLock, TheDrawablesFreeHandsOverWhatIsPendingOnlyUnderIt) {
    Rig rig({.ringBufferSize = 128, .dlp = true});
    DlpControl& ring = *rig.d.dlpControl;
    ringtest::Wedge(rig.board()); // nothing handed over runs: a free that waited would wait the bound
    rig.d.dlpPending = 1;         // packets written, not yet handed over

    PlatEnterWin16Lock(); // the other user, halfway
    const uint32_t next = (ring.currentBuffer + 1) & 3, start = ring.bufferStart[next];
    ring.currentBuffer = next;
    ring.pendingStart = start;
    ring.limitOffset = start + ring.bufferSize;
    ring.writeOffset = start + 64;
    std::atomic<bool> freed{false};
    const DWORD since = GetTickCount();
    WatchedThread freeing([&] {
        HwFreeBuffers(&rig.d);
        freed = true;
    });
    EXPECT_TRUE(freeing.AwaitBlocked([&] { return freed.load(); })) << "the free did not wait for the lock";
    EXPECT_EQ(ring.writeOffset, start + 64) << "the record changed under the lock's holder";
    EXPECT_EQ(ring.pendingStart, start);
    ring.pendingStart = 0; // the other user's list goes to the chip, and it lets go
    PlatLeaveWin16Lock();
    freeing.join();
    EXPECT_TRUE(freed.load());
    EXPECT_EQ(rig.board().Ring().endOffset, start + 64) << "what was pending was not handed over";
    EXPECT_EQ(rig.d.dlpPending, 0u);
    EXPECT_LT(ringtest::MsSince(since), ChipGraceBound()) << "the free waited for the chip";
    EXPECT_EQ(rig.d.backBlock.handle, 0);
    EXPECT_EQ(PlatWin16LockDepth(), 0);
}

// ---- memory the chip may still use ------------------------------------------------------------

bool Overlap(uint32_t a, uint32_t aBytes, uint32_t b, uint32_t bBytes) { return a < b + bBytes && b < a + aBytes; }

// A block freed while the stopped chip still holds a fill into it (the free's wait gives the
// chip up) is not handed on: the block the display driver gives out next lies apart from it
// and keeps what its owner writes there once the chip runs again, while the fill lands in
// the freed block, which the display driver gives out again at the next allocation after.
TEST(FreedBlock, IsHandedOnOnlyOnceTheChipRanWhatWasQueuedIntoIt) {
    constexpr uint32_t kBytes = 64 * 64 * 2, kFill = 0x1234;
    using ringtest::BlockFree;
    for (const ringtest::BlockFreeCase& k : ringtest::kBlockFrees) {
        SCOPED_TRACE(k.what);
        Rig rig({.ringBufferSize = 0x200, .dlp = true});
        sim::Board& b = rig.board();
        CacheTexture first(64, 64, GL_RGB), next(64, 64, GL_RGB);
        ASSERT_NE(HwGetTextureBufferFor(&rig.d, first.info, kBytes), 0u);
        const IcdOffscreenBlock old = k.free == BlockFree::Buffers ? rig.d.backBlock : rig.d.textureBlock;
        const uint32_t rows = std::min(old.size / 128, 64u); // of 64 pixels
        ringtest::Stop(b);
        ringtest::QueueFill(&rig.d, old.offset, 128, 64, rows, kFill);

        IcdOffscreenBlock fresh{kBytes, 0, 0};
        if (k.free == BlockFree::Eviction) {
            CurrentTexture = (uint32_t)first.slot - 1; // the next download lands on its slot
            ASSERT_NE(HwGetTextureBufferFor(&rig.d, next.info, kBytes), 0u);
            fresh = rig.d.textureBlock;
        } else {
            if (k.free == BlockFree::Buffers)
                HwFreeBuffers(&rig.d);
            else
                HwFreeTextures(&rig.d);
            rig.machine.display().Escape(ESC_ICD_ALLOC_OFFSCREEN, sizeof fresh, &fresh, sizeof fresh, &fresh);
        }
        ASSERT_GT(fresh.handle, 0);
        EXPECT_FALSE(Overlap(old.offset, old.size, fresh.offset, fresh.size)) << "handed on while the chip may write it";
        ringtest::PaintOwnersBlock(b, fresh.offset);

        b.SetMode(sim::EngineMode::Immediate);
        b.RunPending();
        EXPECT_EQ(ringtest::PixelsOffOwnersPaint(b, fresh.offset), 0u) << "the old fill reached the new owner";
        EXPECT_EQ(b.ReadPixel(old.offset, 128, 63, rows - 1), kFill);
        ASSERT_NE(HwGetDepthBuffer(&rig.d, kBytes), nullptr);
        EXPECT_EQ(rig.machine.display().OffscreenWaitingBytes(), 0u) << "the freed block went back once the chip ran";
        EXPECT_TRUE(b.Faults().empty());
    }
}

// A freed block waiting for the chip may be the very memory the next allocation needs: with
// the display driver out of room, the allocation waits for the chip, which runs again
// slowly, and gets the block once the chip has run the fill queued into it.
TEST(FreedBlock, AnAllocationWithNoRoomWaitsForTheChipToGiveBackWhatWaitsForIt) {
    constexpr uint32_t kBytes = 64 * 64 * 2;
    Rig rig({.ringBufferSize = 0x200, .dlp = true});
    sim::Board& b = rig.board();
    ASSERT_NE(HwGetBackBuffer(&rig.d, kBytes), nullptr);
    const IcdOffscreenBlock old = rig.d.backBlock;
    ringtest::Stop(b);
    ringtest::QueueFill(&rig.d, old.offset, 128, 64, 64, 0x1234);
    HwFreeBuffers(&rig.d);
    for (uint32_t size = 1u << 30; size >= kBytes;) { // the rest of off-screen memory, in halving blocks
        IcdOffscreenBlock filler{size, 0, 0};
        rig.machine.display().Escape(ESC_ICD_ALLOC_OFFSCREEN, sizeof filler, &filler, sizeof filler, &filler);
        if (filler.handle == -1) size /= 2;
    }

    ASSERT_GE(rig.machine.display().OffscreenWaitingBytes(), old.size) << "waits while the stopped chip holds the fill";

    ringtest::RunSlowly(b, 20);
    ASSERT_NE(HwGetBackBuffer(&rig.d, kBytes), nullptr) << "refused while the block kept aside waited for a chip that runs";
    EXPECT_EQ(b.Ring().queued, 0u) << "handed on before the chip ran the fill";
    EXPECT_TRUE(b.Faults().empty());
}

// However many blocks are freed on a stopped chip, none is handed on and none is lost: the
// display driver keeps each until the chip is past the work handed over before it.
TEST(FreedBlock, EveryOneFreedOnAStoppedChipComesBackOnceItRuns) {
    Rig rig({.ringBufferSize = 0x200, .dlp = true});
    sim::DisplayDriver& display = rig.machine.display();
    ASSERT_NE(HwGetBackBuffer(&rig.d, 64 * 64 * 2), nullptr);
    const auto alloc = [&](uint32_t bytes) { return OffscreenAlloc(display, bytes); };
    const auto free = [&](int32_t handle) { OffscreenFree(display, handle); };
    const auto waiting = [&] { return display.OffscreenWaitingBytes() / 512; };
    ringtest::ExpectEveryBlockFreedOnAStoppedChipBackOnceItRuns(rig.board(), &rig.d, rig.d.backBlock.offset, 2000,
                                                                512, alloc, free, waiting);
    EXPECT_TRUE(display.Errors().empty());
}

// An allocation that finds no room waits for the oldest freed block only: behind it the
// chip holds many more fills, handed over after the free, and the allocation ends once the
// chip shows it past the block's own fill (it took the start of the buffer after it), with
// the fills of that next buffer still to run. Register-path work the chip ran before the
// fills were handed over is no reason to wait for them either.
TEST(FreedBlock, AnAllocationWaitsForTheOldestFreedBlockNotForEverythingQueuedAfterIt) {
    constexpr uint32_t kBytes = 64 * 64 * 2, kPerBuffer = 0x400 / 48, kLater = 2 * kPerBuffer - 2;
    for (const bool registerWork : {false, true}) {
        SCOPED_TRACE(registerWork ? "after register-path work the chip ran" : "lists alone");
        Rig rig({.ringBufferSize = 0x400, .dlp = true});
        sim::Board& b = rig.board();
        sim::DisplayDriver& display = rig.machine.display();
        IcdOffscreenBlock kept{kBytes, 0, 0};
        display.Escape(ESC_ICD_ALLOC_OFFSCREEN, sizeof kept, &kept, sizeof kept, &kept);
        ASSERT_GT(kept.handle, 0);
        OffscreenTakeTheRest(display);
        if (registerWork) { // the clip registers in the direct form, run at once
            rig.d.HWDlp = 0;
            HwApplyScissors(rig.dd, &rig.d);
            rig.d.HWDlp = 1;
            ASSERT_EQ(b.Ring().queued, 0u);
        }
        ringtest::RunSlowly(b, 200);
        b.ClearLogs();
        HwDLPNextBuffer(&rig.d); // the block's fill opens a buffer, the later fills fill it and the next
        ringtest::QueueFill(&rig.d, kept.offset, 128, 64, 64, 0x1234);
        display.Escape(ESC_ICD_FREE_OFFSCREEN, sizeof kept, &kept, 0, nullptr);
        for (uint32_t i = 0; i < kLater; ++i)
            ringtest::QueueFill(&rig.d, b.ScreenOffset(), b.ScreenPitch(), 8, 8, 0x0F0F);

        const size_t before = b.Packets().size() / 3;
        IcdOffscreenBlock fresh{kBytes, 0, 0};
        display.Escape(ESC_ICD_ALLOC_OFFSCREEN, sizeof fresh, &fresh, sizeof fresh, &fresh);
        ASSERT_GT(fresh.handle, 0) << "refused while the freed block waited for a chip that runs";
        EXPECT_EQ(fresh.offset, kept.offset);
        EXPECT_EQ(b.ReadPixel(kept.offset, 128, 63, 63), 0x1234u) << "handed on before the chip ran the block's fill";
        const size_t ran = b.Packets().size() / 3;
        EXPECT_LE(ran - before, kPerBuffer) << "waited past the block's own buffer";
        EXPECT_GE(1 + kLater - ran, kPerBuffer - 2) << "waited for fills handed over after the free";
        EXPECT_TRUE(b.Faults().empty());
    }
}

// Another program that draws without pause, at its own pace on the machine's clock as this
// thread sees it: the k-th 8 × 8 fill of the screen is due once this test's thread has
// polled the chip's registers k × `polls` times (the program's own polls, made while it
// waits for the chip, are no time of that pace: otherwise it would hand over more whenever
// this thread is not scheduled). While a fill is due and not handed over the chip runs
// nothing, unless the fill cannot be handed over: the poller holds the hardware lock, or the
// program waits for the chip itself (its own polls). So what the chip has run at any point
// is a matter of polls and hand-overs, never of how the threads are scheduled. Each fill is
// handed over under the hardware lock, as every writer does, through a drawable of the
// program's own on the ring.
class ContinuousDrawing {
public:
    ContinuousDrawing(Rig& rig, uint32_t polls) : board_(rig.board()) {
        other_.registerBase = rig.d.registerBase;
        other_.screenBase = rig.d.screenBase;
        other_.memoryBase = rig.d.memoryBase;
        other_.dlpControl = rig.d.dlpControl;
        other_.HWAccel = other_.HWDlp = 1;
        board_.SetSpinLimit(1u << 30); // the chip stands still while the program's fill is due
        thread_ = std::thread([this, polls] {
            program_ = std::this_thread::get_id();
            while (!stop_.load()) {
                if (handed_.load() > polls_.load() / polls) {
                    std::this_thread::yield();
                    continue;
                }
                HardwareLockHold lock(&other_);
                ringtest::QueueFill(&other_, board_.ScreenOffset(), board_.ScreenPitch(), 8, 8, 0x0F0F);
                ++handed_;
            }
        });
        board_.SetRhythm([this, polls] {
            if (std::this_thread::get_id() == program_.load()) return true;
            const uint32_t polled = polls_.fetch_add(1) + 1;
            return PlatWin16LockDepth() > 0 || handed_.load() > polled / polls;
        });
    }
    ~ContinuousDrawing() {
        board_.SetRhythm(nullptr);
        stop_ = true;
        thread_.join();
    }
    // Fills handed over so far.
    uint32_t Handed() const { return handed_.load(); }
    // Waits (up to a minute) until the program has handed over every fill due by now.
    bool AwaitCaughtUp(uint32_t polls) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (handed_.load() <= polls_.load() / polls && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        return handed_.load() > polls_.load() / polls;
    }

private:
    sim::Board& board_;
    IcdDrawable other_{};
    std::atomic<uint32_t> polls_{0}, handed_{0};
    std::atomic<std::thread::id> program_{};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// An allocation that waits for a freed block while another program keeps drawing: the block's
// fill opens a buffer and the other program's fills follow it, twice as fast as the slow chip
// runs them, so while they keep coming the chip never reaches the end, and shows the block's
// fill run only when it takes the next buffer's start, a buffer of fills later. The allocation
// (a back buffer, as a drawable's resize asks for it) waits under the hardware lock, which it
// takes itself, so no fill comes after it asked: it returns once the chip has run the block's
// fill and the fills handed over before it asked, and no more.
TEST(FreedBlock, AnAllocationBehindAnotherProgramsDrawingWaitsOnlyForWhatWasHandedOverBefore) {
    constexpr uint32_t kBytes = 64 * 64 * 2, kFillPackets = 3, kPace = 30;
    Rig rig({.ringBufferSize = 0x400, .dlp = true});
    sim::Board& b = rig.board();
    sim::DisplayDriver& display = rig.machine.display();
    const auto [offset, handle] = OffscreenAlloc(display, kBytes);
    ASSERT_GT(handle, 0);
    OffscreenTakeTheRest(display);
    ringtest::RunSlowly(b, 20); // a fill in 60 polls; the other program hands one over every 30
    HwDLPNextBuffer(&rig.d);
    ringtest::QueueFill(&rig.d, offset, 128, 64, 64, 0x1234);
    OffscreenFree(display, handle);

    size_t ran = 0;
    uint32_t handedBefore = 0;
    uint8_t* block = nullptr;
    {
        ContinuousDrawing other(rig, kPace);
        ASSERT_TRUE(other.AwaitCaughtUp(kPace)) << "the other program never drew";
        handedBefore = other.Handed();
        const size_t before = b.Packets().size();
        block = HwGetBackBuffer(&rig.d, kBytes);
        ran = b.Packets().size() - before;
    }
    ASSERT_NE(block, nullptr) << "refused while the freed block waited for a chip that runs";
    EXPECT_EQ(rig.d.backBlock.offset, offset);
    EXPECT_EQ(b.ReadPixel(offset, 128, 63, 63), 0x1234u) << "handed on before the chip ran the block's fill";
    EXPECT_LE(ran, kFillPackets * (1 + handedBefore)) << "waited for the other program's fills handed over during the wait";
    EXPECT_TRUE(b.Faults().empty());
}

// A block given back behind register-path work the chip has not been seen to run is handed
// on only once the chip shows that work run (tests/support/held_work.h).
TEST(FreedBlock, GivenBackBehindRegisterPathWorkIsHandedOnOnceItRan) {
    Rig rig({.ringBufferSize = 0x400, .dlp = true});
    sim::DisplayDriver& display = rig.machine.display();
    const uint32_t free = display.OffscreenFreeBytes();
    ringtest::ExpectABlockGivenBackBehindRegisterPathWorkHandedOnOnceItRan(
        rig.board(), &rig.d, [&](uint32_t bytes) { return OffscreenAlloc(display, bytes); },
        [&](int32_t handle) { OffscreenFree(display, handle); });
    display.ReclaimOffscreen();
    EXPECT_EQ(display.OffscreenFreeBytes(), free) << "board memory lost on the idle chip";
    EXPECT_TRUE(display.Errors().empty());
}

// A block freed while the stopped chip held a fill into it, the chip then running it while
// nobody asks the display driver for memory for most of a turn of the ring's numbers: the
// block's fence is far behind every number since, and the next allocation gets it back.
TEST(FreedBlock, ComesBackHoweverLongNobodyAskedForMemory) {
    for (const ringtest::NumbersOnCase& k : ringtest::kNumbersOn) {
        SCOPED_TRACE(k.what);
        Rig rig({.ringBufferSize = 0x200, .dlp = true});
        sim::Board& b = rig.board();
        sim::DisplayDriver& display = rig.machine.display();
        const uint32_t free = display.OffscreenFreeBytes();
        const auto [offset, handle] = OffscreenAlloc(display, 64 * 64 * 2);
        ASSERT_GT(handle, 0);
        ringtest::Stop(b);
        ringtest::QueueFill(&rig.d, offset, 128, 64, 64, 0x1234);
        OffscreenFree(display, handle);
        ASSERT_GT(display.OffscreenWaitingBytes(), 0u) << "waits while the stopped chip holds the fill";
        b.SetMode(sim::EngineMode::Immediate);
        b.RunPending();
        ringtest::MoveNumbersOn(DlpProgressOf(*rig.d.dlpControl), k);

        const int32_t small = OffscreenAlloc(display, 512).second;
        EXPECT_GT(small, 0);
        EXPECT_EQ(display.OffscreenWaitingBytes(), 0u) << "the block the chip is past stays aside";
        OffscreenFree(display, small);
        EXPECT_EQ(display.OffscreenFreeBytes(), free) << "board memory lost on the idle chip";
        EXPECT_TRUE(b.Faults().empty());
    }
}

// Blocks given out, painted by their owners and freed with fills still queued into them,
// while the chip stops, slows and runs again at random: no owner's pixel is written by work
// for memory freed before, and nothing is kept once the chip is idle.
TEST(FreedBlock, NoOwnerIsWrittenByWorkForFreedMemoryUnderARandomRhythm) {
    Rig rig({.ringBufferSize = 0x200, .dlp = true});
    sim::DisplayDriver& display = rig.machine.display();
    const auto alloc = [&](uint32_t bytes) { return OffscreenAlloc(display, bytes); };
    const auto free = [&](int32_t handle) { OffscreenFree(display, handle); };
    const auto waiting = [&] { return display.OffscreenWaitingBytes(); };
    ringtest::ExpectNoOwnerWrittenByWorkForFreedMemory(rig.board(), &rig.d, 56, 400, alloc, free, waiting);
    EXPECT_TRUE(display.Errors().empty());
}

} // namespace
