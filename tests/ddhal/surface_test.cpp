// Surfaces and video memory: where each kind of surface is placed, the hidden flip buffers,
// the memory report and the failures.
#include "dd_fixture.h"
#include "drv/cardheap.h"
#include "plat/ddraw.h"
#include "plat/machine.h"
#include "pools.h"
#include "surface.h"

namespace {

const PlatCardHeapBlock* BlockAt(uintptr_t address, const DdRig& rig) {
    // Static so the pointer returned below outlives the call; each call refills the vector, so a
    // pointer from an earlier call must not be used after the next one.
    static std::vector<PlatCardHeapBlock> all;
    all = Blocks();
    // Card-heap blocks are recorded by board offset, so the address is made relative to the
    // board's base before the search.
    const uint32_t offset = (uint32_t)(address - rig.rt->Data()->boardBase);
    for (const PlatCardHeapBlock& b : all)
        if (offset >= b.offset && offset < b.offset + b.size) return &b;
    // No block covers the offset: the caller's ASSERT_NE catches an address outside the card heap.
    return nullptr;
}

DDSURFACEDESC WithFormat(DDSURFACEDESC d, const DDPIXELFORMAT& f) {
    // The flag is what makes the descriptor's pixel format count; setting only the field would
    // leave it ignored.
    d.dwFlags |= DDSD_PIXELFORMAT;
    d.ddpfPixelFormat = f;
    return d;
}

// A FOURCC format with a 16-bit YUV count; the FOURCC code is the only part the cases vary.
DDPIXELFORMAT FourCC(DWORD code) {
    DDPIXELFORMAT f{};
    f.dwSize = sizeof f;
    f.dwFlags = DDPF_FOURCC;
    f.dwFourCC = code;
    f.dwYUVBitCount = 16;
    return f;
}

TEST(CreateSurface, APrimaryChainLiesOnTheScreenAndInBoardMemory) {
    DdRig rig;
    // One back buffer: chain[0] is the front, chain[1] the back buffer.
    auto chain = rig.Primary(1);
    const DriverSharedData& s = rig.data();
    EXPECT_EQ(chain[0]->Address(), s.primaryAddress);
    EXPECT_EQ(chain[0]->Pitch(), 1280u);
    EXPECT_TRUE(chain[0]->lcl.ddsCaps.dwCaps & DDSCAPS_LOCALVIDMEM);
    auto* front = LookupAs<SurfaceRecord>(gDD.surfacePool, rig.rt->RecordHandle(chain[0]));
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(front->memory, 0u) << "the primary has no memory of its own";
    // The back buffer: rows padded to 128 bytes, in a block of size + 128.
    EXPECT_EQ(chain[1]->Pitch(), 1280u);
    EXPECT_EQ(rig.Offset(chain[1]) % 128, 0u);
    const PlatCardHeapBlock* b = BlockAt(chain[1]->Address(), rig);
    ASSERT_NE(b, nullptr);
    // One row of 1280 bytes times 480 rows is 614400 bytes, plus the 128 bytes of slack: 614528.
    EXPECT_EQ(b->size, 1280u * 480 + 128);
    EXPECT_EQ(b->flags, 0x112u);
    // dwReserved1 of the back buffer is where a FlipBufferSet pointer is read in the hidden-buffer
    // test below, so zero here means no set was made.
    EXPECT_EQ(chain[1]->lcl.dwReserved1, 0u) << "no hidden buffers without room";
}

// At 4 bytes per pixel no row may cross a 4 MB boundary: the buffer moves up until a row
// starts exactly on it (and stays where it is when it already starts there).
TEST(CreateSurface, RowsOfWideSurfacesNeverCrossAFourMegabyteBoundary) {
    struct Case {
        uint32_t belowBoundary; // where the allocator's block starts, below 4 MB
        uint32_t expected;      // the surface's board offset
    } cases[] = {{3968, 0x400000 - 3328}, {64, 0x400000}};
    for (const Case& c : cases) {
        DdRig rig({.bytesPerPixel = 4, .memorySize = 16u << 20});
        const uint32_t base = rig.rt->CardHeapOffset();
        // The filler is sized so that, counted from the heap's start, the next block begins
        // c.belowBoundary bytes under 0x400000; the expected offsets rest on that placement.
        const WORD filler = DMMAlloc(0x400000 - c.belowBoundary - base, 0, 0);
        ASSERT_NE(filler, DMM_NO_HANDLE);
        sim::DdSurface* s = rig.Offscreen(800, 600);
        EXPECT_EQ(s->Pitch(), 3328u);
        EXPECT_EQ(rig.Offset(s), c.expected) << c.belowBoundary;
        EXPECT_EQ((0x400000 - rig.Offset(s)) % 3328, 0u);
        const PlatCardHeapBlock* b = BlockAt(s->Address(), rig);
        ASSERT_NE(b, nullptr);
        // 3328 times 600 is 1996800; with 256 bytes of slack and one spare row the block is
        // 2000384. The spare row lets the start move up by up to a pitch and still end inside the
        // block.
        EXPECT_EQ(b->size, 3328u * 600 + 256 + 3328) << "one spare row at 4 bytes per pixel";
        // Moving the start must not push the last row past the end of the block.
        EXPECT_LE(rig.Offset(s) + 3328u * 600, b->offset + b->size);
        DMMFree(filler);
    }
}

TEST(CreateSurface, ATinyTextureStillTakesASixteenByteRow) {
    DdRig rig;
    sim::DdSurface* t = rig.Offscreen(1, 1, DDSCAPS_TEXTURE);
    EXPECT_EQ(t->Gbl()->dwBlockSizeX, 16u);
    EXPECT_EQ(t->Gbl()->dwBlockSizeY, 1u);
    // The reported pitch is the 2 bytes of one 16-bit pixel, while the allocation takes a 16-byte
    // row (dwBlockSizeX) plus 128.
    EXPECT_EQ(t->Pitch(), 2u);
    EXPECT_EQ(rig.Offset(t) % 128, 0u);
    EXPECT_EQ(BlockAt(t->Address(), rig)->size, 16u + 128);
    EXPECT_TRUE(t->lcl.ddsCaps.dwCaps & DDSCAPS_LOCALVIDMEM);
    EXPECT_EQ(t->Gbl()->ddpfSurface.dwRGBBitCount, 16u) << "the display's format";
}

TEST(CreateSurface, AMipChainLiesInOneBlockAndEveryLevelTakesLevelZerosFormat) {
    DdRig rig;
    DDSURFACEDESC d = DdRig::Desc(16, 8, DDSCAPS_TEXTURE | DDSCAPS_MIPMAP | DDSCAPS_COMPLEX);
    d.dwFlags |= DDSD_MIPMAPCOUNT;
    d.dwMipMapCount = 4;
    auto levels = rig.Create(d);
    ASSERT_EQ(levels.size(), 4u);
    const uintptr_t base = levels[0]->Address();
    // Rows of 32, 16, 8→16 and 4→16 bytes; heights 8, 4, 2, 1.
    const uint32_t offsets[] = {0, 256, 256 + 64, 256 + 64 + 32};
    const uint32_t pitches[] = {32, 16, 16, 16};
    for (int i = 0; i < 4; ++i) {
        const DDRAWI_DDRAWSURFACE_GBL* g = levels[i]->Gbl();
        EXPECT_EQ(g->fpVidMem - base, offsets[i]) << i;
        EXPECT_EQ((uint32_t)g->lPitch, pitches[i]) << i;
        EXPECT_EQ(g->ddpfSurface.dwRGBBitCount, 16u) << i;
        // 0xF800 is the red mask of 5-6-5, so each level carries level zero's 16-bit format.
        EXPECT_EQ(g->ddpfSurface.dwRBitMask, 0xF800u) << i;
        // Only level zero's dwReserved1 is nonzero.
        EXPECT_EQ(g->dwReserved1 != 0, i == 0) << "the record hangs on level 0";
    }
    // 256 + 64 + 32 + 16 = 368 bytes of levels, plus 128: all four levels share one 496-byte
    // block.
    EXPECT_EQ(BlockAt(base, rig)->size, 256u + 64 + 32 + 16 + 128);
}

TEST(CreateSurface, ZBuffersAndYuvSurfaces) {
    DdRig rig;
    DDPIXELFORMAT z{};
    z.dwSize = sizeof z;
    z.dwFlags = DDPF_ZBUFFER;
    sim::DdSurface* zs = rig.Create(WithFormat(DdRig::Desc(100, 50, DDSCAPS_ZBUFFER), z)).at(0);
    // 100 pixels at 2 bytes is 200 bytes, and the row comes out at 256.
    EXPECT_EQ(zs->Pitch(), 256u);
    EXPECT_EQ(rig.Offset(zs) % 128, 0u);
    EXPECT_EQ(BlockAt(zs->Address(), rig)->size, 50u * 256 + 128);
    // The format asked for sets no depth, yet the surface reports 16 bits.
    EXPECT_EQ(zs->Gbl()->ddpfSurface.dwZBufferBitDepth, 16u);

    sim::DdSurface* yuv = rig.Create(DdRig::Yuv(FOURCC_UYVY, 64, 32)).at(0);
    auto* r = LookupAs<SurfaceRecord>(gDD.surfacePool, rig.rt->RecordHandle(yuv));
    ASSERT_NE(r, nullptr);
    const uintptr_t board = rig.data().boardBase;
    // The YUV data starts at the record's memory rounded up to 32 bytes, and the surface's address
    // is board base plus half of that offset.
    EXPECT_EQ(yuv->Address(), board + (((r->memory + 31) & ~uintptr_t(31)) - board) / 2) << "half scale";
    EXPECT_EQ(yuv->Pitch(), 128u);
    EXPECT_TRUE(yuv->lcl.ddsCaps.dwCaps & DDSCAPS_WRITEONLY);
    // 64 pixels at 4 bytes make a 256-byte row for the converted 32-bit pixels; 32 rows plus 16
    // bytes.
    EXPECT_EQ(BlockAt(r->memory, rig)->size, 32u * 256 + 16);

    std::vector<sim::DdSurface*> out;
    DDSURFACEDESC other = WithFormat(DdRig::Desc(8, 8, DDSCAPS_OFFSCREENPLAIN), FourCC(MAKEFOURCC('I', 'V', '3', '2')));
    // The refusal comes from the create call itself.
    EXPECT_EQ(rig.rt->CreateSurfaces(other, &out).result, DDERR_INVALIDPIXELFORMAT) << "refused already when asked";
}

// Sizes are computed without overflow. A surface of any size is either made with every row
// inside one block of board memory, or refused: with DDERR_INVALIDPARAMS when it has no
// pixels, with the out-of-memory code when it does not fit. None wraps round to a block too
// small for it, and none is made without pixels.
TEST(CreateSurface, EverySizeIsMadeWholeInsideBoardMemoryOrRefused) {
    // Zero, one, the sides around 4096, and large sides up to 65535: 49 pairs.
    const DWORD sides[] = {0, 1, 4095, 4096, 4097, 32768, 65535};
    std::vector<std::pair<DWORD, DWORD>> sizes;
    for (DWORD w : sides)
        for (DWORD h : sides) sizes.push_back({w, h});
    sizes.insert(sizes.end(), {{35980, 29811}, {32776, 65535}}); // their bytes wrapped at one depth
    struct Kind {
        const char* name;
        DDSURFACEDESC (*desc)(DWORD w, DWORD h);
    } kinds[] = {
        {"off-screen", [](DWORD w, DWORD h) { return DdRig::Desc(w, h, DDSCAPS_OFFSCREENPLAIN); }},
        {"texture", [](DWORD w, DWORD h) { return DdRig::Desc(w, h, DDSCAPS_TEXTURE); }},
        {"mip chain",
         [](DWORD w, DWORD h) {
             DDSURFACEDESC d = DdRig::Desc(w, h, DDSCAPS_TEXTURE | DDSCAPS_MIPMAP | DDSCAPS_COMPLEX);
             d.dwFlags |= DDSD_MIPMAPCOUNT;
             d.dwMipMapCount = 2;
             return d;
         }},
        {"Z buffer", [](DWORD w, DWORD h) { return DdRig::Desc(w, h, DDSCAPS_ZBUFFER); }},
        {"YUV", [](DWORD w, DWORD h) { return DdRig::Yuv(FOURCC_YUY2, w, h); }},
    };
    for (uint32_t bpp : {2u, 4u}) {
        DdRig rig({.bytesPerPixel = bpp});
        // Taken before any attempt so the check at the end catches a block left by a creation,
        // successful or refused.
        const std::set<WORD> before = LiveBlocks();
        for (const Kind& k : kinds)
            for (const auto& [w, h] : sizes) {
                SCOPED_TRACE(testing::Message() << k.name << " " << w << " x " << h << " at " << bpp * 8 << " bits");
                std::vector<sim::DdSurface*> made;
                const sim::DdCall c = rig.rt->CreateSurfaces(k.desc(w, h), &made);
                if (!c.Ok()) {
                    // A refusal must be DDERR_INVALIDPARAMS exactly when a side is zero and the
                    // out-of-memory code otherwise; any other code fails the case.
                    EXPECT_EQ(c.result, w == 0 || h == 0 ? DDERR_INVALIDPARAMS : DDERR_OUTOFVIDEOMEMORY);
                    continue;
                }
                for (const sim::DdSurface* s : made) {
                    // (The runtime gives the levels of a mip chain one pixel each way at least.)
                    ASSERT_TRUE(s->Width() && s->Height()) << "a surface of no pixels was made";
                    // The first and last byte of its rows (a YUV surface's memory holds its
                    // converted 32-bit pixels).
                    uint64_t first = rig.Offset(s);
                    // From the first row's start to the last pixel of the last row: pitch times
                    // (height - 1) plus one row's pixels, in 64 bits so the check cannot wrap
                    // where the driver must not.
                    uint64_t bytes = uint64_t(s->Pitch()) * (s->Height() - 1) + uint64_t(s->Width()) * bpp;
                    // Compared as strings, since k.name is a pointer.
                    if (k.name == std::string("YUV")) {
                        const auto* r = LookupAs<SurfaceRecord>(gDD.surfacePool, rig.rt->RecordHandle(s));
                        first = ((r->memory + 31) & ~uintptr_t(31)) - rig.data().boardBase;
                        // Width times 4 times height: YUV memory holds every pixel at 32 bits.
                        bytes = uint64_t(s->Width()) * 4 * s->Height();
                    }
                    const PlatCardHeapBlock* b = BlockAt(first + rig.data().boardBase, rig);
                    ASSERT_NE(b, nullptr);
                    EXPECT_LE(first + bytes, uint64_t(b->offset) + b->size);
                    EXPECT_LE(first + bytes, rig.board().MemorySize());
                }
                // Each size is destroyed before the next so every attempt sees the same heap.
                rig.rt->DestroySurfaces(made);
            }
        EXPECT_EQ(LiveBlocks(), before);
    }
}

TEST(CanCreateSurface, AcceptsTheFormatsTheDriverCanPlace) {
    struct Case {
        uint32_t bytesPerPixel;
        DWORD caps;
        bool different;
        DWORD fourcc;
        HRESULT expected;
    } cases[] = {
        {2, DDSCAPS_OFFSCREENPLAIN, false, 0, DD_OK},
        {2, DDSCAPS_TEXTURE, true, MAKEFOURCC('A', 'B', 'C', 'D'), DD_OK},
        {2, DDSCAPS_ZBUFFER, true, 0, DD_OK},
        {2, DDSCAPS_OFFSCREENPLAIN, true, FOURCC_YUY2, DD_OK},
        {1, DDSCAPS_OFFSCREENPLAIN, true, FOURCC_UYVY, DDERR_INVALIDPIXELFORMAT},
        {2, DDSCAPS_OFFSCREENPLAIN, true, MAKEFOURCC('A', 'B', 'C', 'D'), DDERR_INVALIDPIXELFORMAT},
    };
    for (const Case& c : cases) {
        DdRig rig({.bytesPerPixel = c.bytesPerPixel});
        DDSURFACEDESC d = DdRig::Desc(8, 8, c.caps);
        // A format is set only for the cases with a FOURCC; the Z buffer case flags a different
        // format without one.
        if (c.fourcc) d = WithFormat(d, FourCC(c.fourcc));
        sim::DdCall call = rig.rt->CanCreateSurface(d, c.different);
        // Refusals too are handled by the driver; only the result differs.
        EXPECT_EQ(call.handled, (DWORD)DDHAL_DRIVER_HANDLED);
        EXPECT_EQ(call.result, c.expected) << std::hex << c.caps << " " << c.fourcc;
    }
}

// ---- hidden flip buffers --------------------------------------------------------------------------

TEST(CreateSurface, HiddenFlipBuffersNeedTheOptionOffThreeDAndRoom) {
    // The back buffer's block size from the primary test above.
    const uint32_t s = 1280 * 480 + 128;
    const uint32_t screenAndReserve = 640 * 480 * 4 + 0x200000;
    struct Case {
        uint16_t flipSync;
        DWORD extraCaps;
        uint32_t driverFree;
        uint32_t buffers; // 0: no set at all
    } cases[] = {
        {0, DDSCAPS_3DDEVICE, screenAndReserve + 2 * s, 2},
        {0, DDSCAPS_3DDEVICE, screenAndReserve + 2 * s - 1, 1},
        {0, DDSCAPS_3DDEVICE, screenAndReserve + s - 1, 0},
        {1, DDSCAPS_3DDEVICE, 16u << 20, 0},
        {0, 0, 16u << 20, 0},
    };
    for (const Case& c : cases) {
        DdRig rig({.runtime = {.flipSyncOption = c.flipSync, .driverFreeBytes = c.driverFree}});
        auto chain = rig.Primary(1, c.extraCaps);
        // The back buffer's dwReserved1 read as a FlipBufferSet pointer; null means no set.
        auto* set = reinterpret_cast<const FlipBufferSet*>(chain[1]->lcl.dwReserved1);
        EXPECT_EQ(set ? set->count : 0u, c.buffers) << c.driverFree;
        if (set) {
            // A hidden buffer takes a block of the back buffer's size.
            EXPECT_EQ(BlockAt(set->address1, rig)->size, s);
        }
    }
}

// ---- memory report and failures ----------------------------------------------------------------------

TEST(GetAvailDriverMemory, ReportsTheAllocatorsShareAndLeavesNonLocalToTheRuntime) {
    DdRig rig;
    DWORD total = 0, free = 0;
    // Non-local memory is left to the runtime.
    EXPECT_EQ(rig.rt->GetAvailDriverMemory(DDSCAPS_NONLOCALVIDMEM, &total, &free).handled,
              (DWORD)DDHAL_DRIVER_NOTHANDLED);
    // The display driver counts its memory in units of 1 KB, its own share included.
    const DWORD own = (DWORD)(rig.data().freeHigh - rig.data().freeLow);
    // The allocator's bytes plus the display driver's own share are rounded down to whole KB, then
    // the share is taken off: with own = 4096 and 10000 bytes, 14096 rounds to 13312 and 9216 is
    // reported.
    const auto report = [own](DWORD allocator) { return (allocator + own) / 1024 * 1024 - own; };
    ASSERT_TRUE(rig.rt->GetAvailDriverMemory(DDSCAPS_LOCALVIDMEM, &total, &free).Ok());
    EXPECT_EQ(total, report(PlatCardHeapSize()));
    // Nothing is allocated yet, so all of the total is free.
    EXPECT_EQ(free, total);
    rig.Offscreen(256, 64);
    ASSERT_TRUE(rig.rt->GetAvailDriverMemory(DDSCAPS_VIDEOMEMORY, &total, &free).Ok());
    EXPECT_EQ(free, report(PlatCardHeapFreeBytes()));
    EXPECT_LT(free, total);
    ASSERT_TRUE(rig.rt->GetAvailDriverMemory(DDSCAPS_SYSTEMMEMORY, &total, &free).Ok());
    // System memory is answered with zero for both counts.
    EXPECT_EQ(total + free, 0u);
}

TEST(GetAvailDriverMemory, ARecordCountingLessThanTheDisplayDriversOwnReportsNothingLeft) {
    DdRig rig;
    DdMemorySizeRecord record{};
    record.unitSize = 1024;
    record.totalUnits = 100;
    record.freeUnits = 100;
    record.freeValid = 0;
    rig.data().memorySizeRecord = reinterpret_cast<uintptr_t>(&record);
    // The display driver's own share is 50 KB of the record's 100 KB, so the total reported is 50
    // KB.
    rig.data().freeHigh = rig.data().freeLow + 50 * 1024;
    DDHAL_GETAVAILDRIVERMEMORYDATA d{rig.rt->Object(), {DDSCAPS_LOCALVIDMEM}, 0, 0, 0, nullptr};
    EXPECT_EQ(GetAvailDriverMemory(&d), (DWORD)DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(d.dwTotal, 50u * 1024);
    // freeValid is 0, so the record's free units are not used: free is 0, not 0 minus 50 KB.
    EXPECT_EQ(d.dwFree, 0u) << "an invalid free count is none, not a wrapped difference";
}

TEST(CreateSurface, FailuresComeBackAsResults) {
    DdRig rig;
    std::vector<sim::DdSurface*> out;
    // The card heap refuses an allocation, so the surface fails with the out-of-memory code.
    PlatCardHeapFailAllocations(0, 1);
    EXPECT_EQ(rig.rt->CreateSurfaces(DdRig::Desc(64, 64, DDSCAPS_OFFSCREENPLAIN), &out).result, DDERR_OUTOFVIDEOMEMORY);
    // Thirty-two surfaces fill the record pool's capacity of 32.
    for (int i = 0; i < 32; ++i) rig.Offscreen(4, 4);
    // The 33rd record needs the pool to grow, and growing fails.
    PlatFailAllocations(0, 2);
    const sim::DdCall c = rig.rt->CreateSurfaces(DdRig::Desc(4, 4, DDSCAPS_OFFSCREENPLAIN), &out);
    // Failures are turned off before the checks so later allocations, the rig's teardown included,
    // succeed.
    PlatFailAllocations(-1, 0);
    EXPECT_EQ(c.result, E_OUTOFMEMORY);
    EXPECT_EQ(gDD.pools[gDD.surfacePool - 1].capacity, 32u) << "a failed growth leaves the pool intact";
    EXPECT_TRUE(out.empty());
}

TEST(DestroySurface, GivesEveryBlockAndRecordBack) {
    // 16 MB of driver memory leaves room for hidden flip buffers on the 3D chain below.
    DdRig rig({.runtime = {.driverFreeBytes = 16u << 20}});
    const DWORD freeBefore = PlatCardHeapFreeBytes();
    auto chain = rig.Primary(1, DDSCAPS_3DDEVICE);
    sim::DdSurface* t = rig.Offscreen(32, 32, DDSCAPS_TEXTURE);
    sim::DdSurface* z = rig.Offscreen(32, 32, DDSCAPS_ZBUFFER);
    // After the flip the front and back records hold each other's memory, so the destroy must free
    // what each record holds now.
    ASSERT_TRUE(rig.rt->Flip(chain).Ok()); // the chain's memory rotates with its records
    ASSERT_TRUE(rig.rt->DestroySurfaces({t}).Ok());
    ASSERT_TRUE(rig.rt->DestroySurfaces({z}).Ok());
    const sim::DdCall c = rig.rt->DestroySurfaces(chain);
    EXPECT_EQ(c.result, DD_OK);
    EXPECT_EQ(PlatCardHeapFreeBytes(), freeBefore);
    EXPECT_EQ(PlatCardHeapBadFrees(), 0u);
    // An empty surface pool: no record handle is left.
    EXPECT_FALSE(HandleFirst(gDD.surfacePool, nullptr)) << "the primary's record went too";
    EXPECT_EQ(rig.board().Display().pendingOffset, 0u) << "the primary is shown again";
}

TEST(DestroySurface, ThePrimaryItselfIsLeftToTheRuntime) {
    DdRig rig;
    // Zero back buffers: the chain is the primary alone.
    auto primary = rig.Primary(0);
    EXPECT_EQ(rig.rt->DestroySurfaces(primary).handled, (DWORD)DDHAL_DRIVER_NOTHANDLED);
}

TEST(CreateSurface, TexturesGoToNonLocalMemoryWhenTheDriverMayPutThemThere) {
    DdRig rig({.runtime = {.heapOptions = DDHEAPOPT_TEXTURES_NONLOCAL, .nonLocalBytes = 1u << 20,
                           .nonLocalBusBase = 0xE0000000}});
    const VIDMEM* heap = rig.rt->NonLocalHeap();
    sim::DdSurface* t = rig.Offscreen(32, 32, DDSCAPS_TEXTURE);
    EXPECT_TRUE(t->lcl.ddsCaps.dwCaps & DDSCAPS_NONLOCALVIDMEM);
    EXPECT_GE(t->Address(), heap->fpStart);
    EXPECT_LE(t->Address(), heap->fpEnd);
    EXPECT_EQ(t->Address() % 128, 0u);
    // The physical address is the bus base plus the surface's offset into the non-local heap.
    EXPECT_EQ(t->more.fpPhysicalVidMem, 0xE0000000 + (t->Address() - heap->fpStart));
    EXPECT_EQ(PlatDdHeapBlockCount(heap), 1u);
    auto* r = LookupAs<SurfaceRecord>(gDD.surfacePool, rig.rt->RecordHandle(t));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->memoryHandle, kNonLocalHeap);
    EXPECT_TRUE(rig.rt->DestroySurfaces({t}).Ok());
    // Destroying the texture gives its block back to the non-local heap.
    EXPECT_EQ(PlatDdHeapBlockCount(heap), 0u);
}

TEST(MipLevelCount, CountsUntilEitherSideWouldVanish) {
    EXPECT_EQ(MipLevelCount(0, 8), 0u);
    EXPECT_EQ(MipLevelCount(1, 1), 1u);
    // 64 halves to 32, 16, 8, 4, 2 and 1: seven levels before the smaller side would reach zero.
    EXPECT_EQ(MipLevelCount(256, 64), 7u);
    // 7 goes to 3 and 1, so three levels though the other side is 300.
    EXPECT_EQ(MipLevelCount(7, 300), 3u);
}

} // namespace
