// Board memory and the chip: a block given back goes to the allocator once the chip is past
// the work handed over before it, whatever the chip does meanwhile (busy, stopped, in a
// random rhythm), whoever gave it back (a process that ended among them), and an allocation
// that finds no room waits for the oldest waiting block's work alone.
#include <cstring>
#include <iterator>
#include <random>

#include "boardmem.h"
#include "d3d_fixture.h"
#include "plat/cardheap.h"

namespace {

DDBLTFX FillOf(uint32_t value) {
    DDBLTFX fx{};
    fx.dwFillColor = value;
    fx.dwFillDepth = value;
    return fx;
}

// The kinds of surface the tests make, fill and destroy: an off-screen surface, a Z buffer
// (a depth fill) and a texture.
struct SurfaceKind {
    const char* name;
    DWORD caps;
    DWORD fill;
    bool destroyWaits; // for the engine, as the display leaves the surface first
};
constexpr SurfaceKind kSurfaceKinds[] = {
    {"off-screen surface", DDSCAPS_OFFSCREENPLAIN, DDBLT_COLORFILL, true},
    {"Z buffer", DDSCAPS_ZBUFFER, DDBLT_DEPTHFILL, false},
    {"texture", DDSCAPS_TEXTURE, DDBLT_COLORFILL, false},
};
constexpr const SurfaceKind& kTextureKind = kSurfaceKinds[2];

// One surface of a kind, or null when the driver refused it.
sim::DdSurface* MakeSurface(DdRig& rig, const SurfaceKind& k, DWORD width, DWORD height) {
    std::vector<sim::DdSurface*> out;
    return rig.rt->CreateSurfaces(DdRig::Desc(width, height, k.caps), &out).Ok() ? out[0] : nullptr;
}

sim::DdCall FillWhole(DdRig& rig, sim::DdSurface* s, const SurfaceKind& k, uint32_t value) {
    return rig.rt->Blt(s, Rect(0, 0, (LONG)s->Width(), (LONG)s->Height()), nullptr, nullptr, k.fill, FillOf(value));
}

// How many 32 x 32 textures fit in board memory now; they go again.
size_t TexturesThatFit(DdRig& rig) {
    std::vector<sim::DdSurface*> made;
    while (sim::DdSurface* s = MakeSurface(rig, kTextureKind, 32, 32)) made.push_back(s);
    for (sim::DdSurface* s : made) EXPECT_TRUE(rig.rt->DestroySurfaces({s}).Ok());
    return made.size();
}

// A board-memory allocator of `bytes`, which the tests fill.
DdSetup SmallHeap(uint32_t bytes, DdSetup s = {}) {
    s.runtime.cardHeapBytes = bytes;
    return s;
}

// ---- a busy chip, a stopped one ------------------------------------------------------------------

// 1,500 rounds of a surface made, filled and destroyed, sizes varying, for each kind, while
// the chip stays 64 packets behind its writer (a program bound by the chip), in buffers
// large enough that it shows no list done before it has run them all: however many blocks
// wait, none is lost; an allocation with no room waits for the oldest and gets it; once the
// chip has run everything no byte is held, and as many 32 x 32 textures fit as before.
TEST(BoardMemory, RoundsOnABusyChipLoseNothing) {
    for (const SurfaceKind& k : kSurfaceKinds) {
        SCOPED_TRACE(k.name);
        DdRig rig(SmallHeap(2u << 20, DdSetup{.ringBufferSize = 0x40000}));
        const size_t fitted = TexturesThatFit(rig);
        sim::Board& b = rig.board();
        b.SetRasterise(false);
        b.SetPacketsBehind(64);
        b.SetPollsPerStep(1000); // the driver's own looks hardly move it on
        b.SetMode(sim::EngineMode::Behind);
        rig.ring().writeOffset = rig.ring().limitOffset; // the rounds start a buffer of their own
        for (uint32_t n = 0; n < 1500; ++n) {
            const DWORD side = 16 + n * 7 % 16;
            sim::DdSurface* s = MakeSurface(rig, k, side, side);
            ASSERT_NE(s, nullptr) << "round " << n;
            ASSERT_TRUE(FillWhole(rig, s, k, n).Ok()) << "round " << n;
            ASSERT_TRUE(rig.rt->DestroySurfaces({s}).Ok()) << "round " << n;
        }
        if (!k.destroyWaits) {
            EXPECT_NE(b.Ring().queued, 0u) << "the chip ran dry";
        }
        b.SetMode(sim::EngineMode::Immediate);
        BoardMemGiveBackPast();
        EXPECT_EQ(Blocks().size(), 0u);
        EXPECT_EQ(TexturesThatFit(rig), fitted);
        EXPECT_EQ(PlatCardHeapBadFrees(), 0u);
    }
}

// 2,000 16 x 16 textures filled and destroyed on a stopped chip: each block waits, none is
// dropped however many wait, and once the chip runs again the next look gives every one back.
TEST(BoardMemory, BlocksFreedOnAStoppedChipAllComeBackOnceItRuns) {
    DdRig rig(DdSetup{.ringBufferSize = 0x40000}); // 2,000 fills fit one buffer
    sim::Board& b = rig.board();
    b.SetRasterise(false);
    rig.ring().writeOffset = rig.ring().limitOffset; // the fills start a buffer of their own
    ringtest::Stop(b);
    for (uint32_t n = 0; n < 2000; ++n) {
        sim::DdSurface* s = MakeSurface(rig, kTextureKind, 16, 16);
        ASSERT_NE(s, nullptr) << n;
        ASSERT_TRUE(FillWhole(rig, s, kTextureKind, n).Ok()) << n;
        ASSERT_TRUE(rig.rt->DestroySurfaces({s}).Ok()) << n;
    }
    EXPECT_EQ(Blocks().size(), 2000u) << "given back before the chip ran the fills";
    rig.Resume();
    BoardMemGiveBackPast();
    EXPECT_EQ(Blocks().size(), 0u);
    EXPECT_EQ(b.Packets().size(), 2000u * 4) << "every fill ran";
    EXPECT_EQ(PlatCardHeapBadFrees(), 0u);
}

// ---- the last process ------------------------------------------------------------------------------

// An OpenGL program takes a back buffer from the display driver and gives it back, with no
// DirectDraw process about: the display driver's allocation path and its free.
void DisplayDriverAllocates(DdRig& rig) {
    sim::DisplayDriver& display = rig.machine.display();
    IcdOffscreenBlock block{4096, 0, 0};
    ASSERT_EQ(display.Escape(ESC_ICD_ALLOC_OFFSCREEN, sizeof block, &block, sizeof block, &block), 1);
    ASSERT_EQ(display.Escape(ESC_ICD_FREE_OFFSCREEN, sizeof block, &block, 0, nullptr), 1);
}

// The next DirectDraw program starts, with the driver still loaded, and makes one surface.
void NextProgramAllocates(DdRig& rig) {
    ASSERT_NE(rig.rt->StartProcess(), 0u);
    sim::DdSurface* s = MakeSurface(rig, kTextureKind, 16, 16);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(rig.rt->DestroySurfaces({s}).Ok());
}

// The driver unloaded and loaded again by the next DirectDraw program: a fresh image of its
// data, an attach and DriverInit; the program makes one surface.
void ReloadAndAllocate(DdRig& rig) {
    gDD = DdhalGlobals{};
    ASSERT_NE(rig.rt->StartProcess(), 0u);
    ASSERT_EQ(rig.rt->Reinitialise(), 1u);
    sim::DdSurface* s = MakeSurface(rig, kTextureKind, 16, 16);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(rig.rt->DestroySurfaces({s}).Ok());
}

// The last process ends while the chip holds its last work (stopped, or slow): its textures
// and Z buffers wait in the list the display driver keeps. Nothing comes back while the chip
// holds the work, nor when the display driver takes and gives back memory of its own (it
// does not look at that list); once the chip has run, the next DirectDraw program's first
// allocation gives everything back, with the driver still loaded or loaded again: the
// allocator ends as it began.
TEST(BoardMemory, TheLastProcessEndingOnAChipThatHoldsItsWorkLosesNothing) {
    struct Case {
        const char* name;
        bool stopped;
        void (*next)(DdRig&);
    } cases[] = {
        {"stopped chip, then the next program allocates", true, &NextProgramAllocates},
        {"slow chip, then the next program allocates", false, &NextProgramAllocates},
        {"stopped chip, then the driver is loaded again", true, &ReloadAndAllocate},
        {"slow chip, then the driver is loaded again", false, &ReloadAndAllocate},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        DdRig rig(SmallHeap(64u << 10));
        sim::Board& b = rig.board();
        b.SetRasterise(false);
        const DWORD freeAtStart = PlatCardHeapFreeBytes();
        const size_t fitted = TexturesThatFit(rig);
        std::vector<sim::DdSurface*> held;
        for (int i = 0; i < 6; ++i) held.push_back(MakeSurface(rig, kSurfaceKinds[1 + i % 2], 48, 48));
        if (k.stopped)
            ringtest::Stop(b);
        else
            ringtest::RunSlowly(b, 1000);
        for (size_t i = 0; i < held.size(); ++i)
            ASSERT_TRUE(FillWhole(rig, held[i], kSurfaceKinds[1 + i % 2], 7).Ok());

        rig.rt->EndProcess(rig.rt->CurrentProcess());
        EXPECT_EQ(Blocks().size(), held.size()) << "given back while the chip held work for them";
        DisplayDriverAllocates(rig);
        EXPECT_EQ(Blocks().size(), held.size()) << "given back while the chip held work for them";
        rig.Resume();
        b.RunPending();
        DisplayDriverAllocates(rig);
        EXPECT_EQ(Blocks().size(), held.size()) << "the display driver gave back the DirectDraw driver's memory";
        k.next(rig);
        EXPECT_EQ(Blocks().size(), 0u) << "held on an idle chip";
        EXPECT_EQ(PlatCardHeapFreeBytes(), freeAtStart);
        EXPECT_EQ(TexturesThatFit(rig), fitted);
        EXPECT_EQ(PlatCardHeapBadFrees(), 0u);
    }
}

// ---- an allocation with no room -------------------------------------------------------------------

// The allocator is full but for a texture destroyed while 4 fills into it are queued, and
// another program has queued 150 fills after them; the chip is slow. An allocation of that
// texture's size waits until the chip is past its 4 fills, and returns with the other
// program's fills still queued: the chip ran the waiting block's work (and took the start of
// the list after it, which shows that work done), not the 150 behind it.
TEST(BoardMemory, AnAllocationWithNoRoomWaitsForTheOldestBlocksWorkAlone) {
    DdRig rig(SmallHeap(64u << 10));
    sim::Board& b = rig.board();
    b.SetRasterise(false);
    const DWORD mine = rig.rt->CurrentProcess();
    const DWORD theirs = rig.rt->StartProcess();
    sim::DdSurface* other = rig.Offscreen(16, 16);
    rig.rt->SwitchProcess(mine);
    sim::DdSurface* kept = MakeSurface(rig, kTextureKind, 64, 64);
    ASSERT_NE(kept, nullptr);
    while (MakeSurface(rig, kTextureKind, 16, 16)) {
    }

    ringtest::RunSlowly(b, 1000);
    rig.ring().writeOffset = rig.ring().limitOffset; // the fills into `kept` begin a buffer
    for (uint32_t i = 0; i < 4; ++i) ASSERT_TRUE(FillWhole(rig, kept, kTextureKind, i).Ok());
    ASSERT_TRUE(rig.rt->DestroySurfaces({kept}).Ok());
    rig.ring().writeOffset = rig.ring().limitOffset; // and the other program's the next one
    rig.rt->SwitchProcess(theirs);
    for (uint32_t i = 0; i < 150; ++i) ASSERT_TRUE(rig.Fill(other, Rect(0, 0, 16, 16), i).Ok());
    rig.rt->SwitchProcess(mine);
    const size_t before = b.Packets().size();

    EXPECT_NE(MakeSurface(rig, kTextureKind, 64, 64), nullptr);
    const size_t ran = b.Packets().size() - before;
    EXPECT_GE(ran, 4u * 4) << "the waiting block's fills";
    EXPECT_LT(ran, 4u * 4 + 4) << "the chip ran the other program's fills too";
    EXPECT_FALSE(ChipGivenUp());
}

// ---- a display-mode change ---------------------------------------------------------------------------

// A mode change, caught up with by the context's next scene start.
void ChangeMode(D3dRig& rig, ULONG_PTR context) {
    rig.data().revalidate = 1;
    ASSERT_TRUE(rig.rt->SceneCapture(context, D3DHAL_SCENE_CAPTURE_START).Ok());
}

// Pixels of a painted surface that no longer show the pattern.
uint32_t PixelsOff(DdRig& rig, const sim::DdSurface* s) {
    uint32_t off = 0;
    for (uint32_t y = 0; y < s->Height(); ++y)
        for (uint32_t x = 0; x < s->Width(); ++x) off += rig.Pixel(s, x, y) != DdRig::Pattern(x, y);
    return off;
}

// Whether the allocator holds a block at the linear address.
bool BlockHolds(DdRig& rig, uintptr_t address) {
    const uint64_t offset = address - rig.data().boardBase;
    for (const PlatCardHeapBlock& b : Blocks())
        if (b.offset <= offset && offset < uint64_t(b.offset) + b.size) return true;
    return false;
}

// The application locks a surface, and the display mode changes: the scene start that
// catches up with it gives the surface new memory. Surfaces that got new memory in the
// change, and one made after it, are painted; then the application writes through its lock,
// as it may until the Unlock. No painted pixel changes: the old block stays taken until the
// Unlock and goes back after it; the allocator ends with the free memory it began with.
TEST(BoardMemory, ALockHeldAcrossAModeChangeKeepsItsMemoryUntilTheUnlock) {
    struct Size {
        DWORD width, height;
    };
    struct Case {
        const char* name;
        uint32_t bytesPerPixel;
        Size locked;
        std::vector<Size> others; // made after the locked one, painted after the change
        Size made;                // made and painted after the change
    } cases[] = {
        {"32 x 32, then a new 32 x 32", 2, {32, 32}, {}, {32, 32}},
        {"2047 x 1 among many, a live 52 x 55", 4, {2047, 1}, {{52, 55}, {17, 9}, {3, 100}, {200, 2}}, {9, 9}},
        {"2047 x 1 among many, a new 52 x 55", 4, {2047, 1}, {{17, 9}, {64, 64}, {3, 100}}, {52, 55}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        D3dRig rig({.bytesPerPixel = k.bytesPerPixel});
        const DWORD freeAtStart = PlatCardHeapFreeBytes();
        sim::DdSurface* target = rig.Target();
        const ULONG_PTR h = rig.Context(target);
        sim::DdSurface* locked = rig.Offscreen(k.locked.width, k.locked.height);
        std::vector<sim::DdSurface*> painted;
        for (const Size& o : k.others) painted.push_back(rig.Offscreen(o.width, o.height));
        void* address = nullptr;
        ASSERT_TRUE(rig.rt->Lock(locked, nullptr, &address).Ok());
        const size_t bytes = size_t(locked->Pitch()) * locked->Height();

        ChangeMode(rig, h);
        painted.push_back(rig.Offscreen(k.made.width, k.made.height));
        for (const sim::DdSurface* s : painted) rig.Paint(s, s->Width(), s->Height());
        std::memset(address, 0xA5, bytes);
        for (const sim::DdSurface* s : painted) EXPECT_EQ(PixelsOff(rig, s), 0u) << s->Width() << " x " << s->Height();
        EXPECT_TRUE(BlockHolds(rig, uintptr_t(address))) << "given back before the Unlock";

        rig.rt->Unlock(locked);
        BoardMemGiveBackPast();
        EXPECT_FALSE(BlockHolds(rig, uintptr_t(address))) << "kept after the Unlock";
        ASSERT_TRUE(rig.rt->ContextDestroy(h).Ok());
        for (sim::DdSurface* s : painted) ASSERT_TRUE(rig.rt->DestroySurfaces({s}).Ok());
        ASSERT_TRUE(rig.rt->DestroySurfaces({locked}).Ok());
        ASSERT_TRUE(rig.rt->DestroySurfaces({target}).Ok());
        BoardMemGiveBackPast();
        EXPECT_EQ(PlatCardHeapFreeBytes(), freeAtStart);
        EXPECT_EQ(PlatCardHeapBadFrees(), 0u);
    }
}

// A surface locked across a mode change and destroyed without an Unlock (its process ends),
// or across two mode changes before its Unlock: every block it held goes back once, and the
// allocator ends with the free memory it began with.
TEST(BoardMemory, MemoryALockHeldGoesBackWithTheSurfaceOrAfterSeveralModeChanges) {
    for (const bool unlocked : {false, true}) {
        SCOPED_TRACE(unlocked ? "two mode changes, then the Unlock" : "destroyed while locked");
        D3dRig rig;
        const DWORD freeAtStart = PlatCardHeapFreeBytes();
        rig.rt->StartProcess();
        const ULONG_PTR h = rig.Context(rig.Target());
        sim::DdSurface* s = rig.Offscreen(40, 20);
        void* address = nullptr;
        ASSERT_TRUE(rig.rt->Lock(s, nullptr, &address).Ok());
        ASSERT_TRUE(rig.rt->Lock(s, nullptr, &address).Ok()); // two locks, two Unlocks
        ChangeMode(rig, h);
        ChangeMode(rig, h);
        if (unlocked) {
            rig.rt->Unlock(s);
            EXPECT_TRUE(BlockHolds(rig, uintptr_t(address))) << "one lock still held";
            rig.rt->Unlock(s);
            BoardMemGiveBackPast();
            EXPECT_FALSE(BlockHolds(rig, uintptr_t(address)));
        }
        rig.rt->EndProcess(rig.rt->CurrentProcess());
        BoardMemGiveBackPast();
        EXPECT_EQ(PlatCardHeapFreeBytes(), freeAtStart);
        EXPECT_EQ(PlatCardHeapBadFrees(), 0u);
    }
}

// ---- locks on chains and mip levels ----------------------------------------------------------------

// What a lock script makes: a primary chain (hidden buffers behind its one back buffer, which
// only a 3D back buffer has) or a 32 x 32 mip chain.
struct LockSubject {
    DWORD backBuffers;
    uint32_t hidden;
    DWORD mipLevels;
};

DdSetup LockRig(const LockSubject& s) {
    DdSetup setup;
    setup.bytesPerPixel = s.mipLevels ? 4 : 2;
    // Room for the screen at 4 bytes a pixel, 2 MB and the back buffer beside each hidden
    // buffer (640 x 480 at 2 bytes a pixel takes 614,528 bytes), and half a buffer more.
    setup.runtime.driverFreeBytes = 640 * 480 * 4 + (2u << 20) + 614528 * (s.hidden + 1) + 614528 / 2;
    // A few hundred small surfaces fill the allocator.
    if (s.mipLevels) setup.runtime.cardHeapBytes = 48u << 10;
    return setup;
}

// A lock the script holds: the surface it was handed out on and the bytes it reaches.
struct HeldLock {
    sim::DdSurface* surface;
    uint8_t* address;
    size_t bytes;
};

// The flips, locks and mode changes of a script on one rig: F flips the chain, M changes the
// mode, a digit locks that member of the chain (that level of the mip chain) whole, u ends
// the latest lock.
struct LockScript {
    LockScript(D3dRig& r, const LockSubject& s) : rig(r), subject(s) {
        target = rig.Target();
        context = rig.Context(target);
        made = Make();
    }
    // Surfaces of the subject's kind and size.
    std::vector<sim::DdSurface*> Make() {
        if (subject.mipLevels) return rig.Texture(32, 32, nullptr, subject.mipLevels);
        return rig.Primary(subject.backBuffers, subject.hidden ? DDSCAPS_3DDEVICE : 0);
    }
    // New surfaces until the allocator is full: of the chain's size, or Z buffers whose rows
    // fill all but 16 bytes of their blocks (128 bytes a block at 4 bytes a pixel), so that
    // no 64 bytes of memory given back lie outside every new surface.
    std::vector<sim::DdSurface*> Fill() {
        const DDSURFACEDESC d = subject.mipLevels ? DdRig::Desc(4, 7, DDSCAPS_ZBUFFER)
                                                   : DdRig::Desc(made[0]->Width(), made[0]->Height(),
                                                                 DDSCAPS_OFFSCREENPLAIN);
        std::vector<sim::DdSurface*> filled, out;
        while (rig.rt->CreateSurfaces(d, &out).Ok()) filled.push_back(out[0]);
        return filled;
    }
    void Run(const char* script) {
        for (const char* c = script; *c; ++c) {
            switch (*c) {
            case 'F': ASSERT_TRUE(rig.rt->Flip(made).Ok()); break;
            case 'M': ChangeMode(rig, context); break;
            case 'u': Unlock(); break;
            default: Lock(made.at(size_t(*c - '0')));
            }
        }
    }
    void Lock(sim::DdSurface* s) {
        ASSERT_NE(s->Address(), rig.data().primaryAddress) << "the scripts lock board memory";
        void* address = nullptr;
        ASSERT_TRUE(rig.rt->Lock(s, nullptr, &address).Ok());
        held.push_back({s, static_cast<uint8_t*>(address), size_t(s->Pitch()) * s->Height()});
    }
    void Unlock() {
        rig.rt->Unlock(held.back().surface);
        held.pop_back();
    }
    // The memory of every surface of the rig: the context's target, the subject and its
    // hidden buffers, and `later`.
    std::vector<DdRig::Span> LiveSpans(const std::vector<sim::DdSurface*>& later) const {
        std::vector<DdRig::Span> spans = {rig.SpanOf(target)};
        for (const auto* list : {&made, &later})
            for (const sim::DdSurface* s : *list) spans.push_back(rig.SpanOf(s));
        const auto* set = subject.hidden ? reinterpret_cast<const FlipBufferSet*>(made[1]->lcl.dwReserved1) : nullptr;
        const uint32_t bytes = rig.SpanOf(made[0]).bytes;
        if (set && set->count >= 1) spans.push_back({uint32_t(set->address1 - rig.data().boardBase), bytes});
        if (set && set->count >= 2) spans.push_back({uint32_t(set->address2 - rig.data().boardBase), bytes});
        return spans;
    }
    void DestroyAll() {
        ASSERT_TRUE(rig.rt->ContextDestroy(context).Ok());
        rig.rt->DestroySurfaces(made);
        rig.rt->DestroySurfaces({target});
    }

    D3dRig& rig;
    const LockSubject subject;
    sim::DdSurface* target = nullptr;
    ULONG_PTR context = 0;
    std::vector<sim::DdSurface*> made; // the subject
    std::vector<HeldLock> held;
};

// The chip has run everything, and what waited for it is back with the allocator.
void GiveBackAtIdle(DdRig& rig) {
    rig.board().RunPending();
    BoardMemGiveBackPast();
}

// The bytes of board memory in each span.
std::vector<std::vector<uint8_t>> BytesIn(DdRig& rig, const std::vector<DdRig::Span>& spans) {
    const uint8_t* memory = rig.board().Memory();
    std::vector<std::vector<uint8_t>> out;
    out.reserve(spans.size());
    for (const DdRig::Span& s : spans) out.emplace_back(memory + s.offset, memory + s.offset + s.bytes);
    return out;
}

// Bytes of the spans that differ from what they held.
size_t BytesChangedIn(DdRig& rig, const std::vector<DdRig::Span>& spans,
                      const std::vector<std::vector<uint8_t>>& before) {
    const uint8_t* memory = rig.board().Memory();
    size_t n = 0;
    for (size_t k = 0; k < spans.size(); ++k) {
        const uint8_t* now = memory + spans[k].offset;
        if (std::memcmp(now, before[k].data(), spans[k].bytes) == 0) continue;
        for (size_t i = 0; i < spans[k].bytes; ++i) n += now[i] != before[k][i];
    }
    return n;
}

// Whatever surface of a chain, flip position or mip level a lock was handed out on, its bytes
// stay allocated until its Unlock: after flips and mode changes that move the memory between
// the chain's surfaces (and its hidden buffers), new surfaces that fill the allocator,
// written through every lock still held, keep every byte of every live surface. After the
// Unlocks nothing stays parked: a further mode change gives back a block for each it takes, and
// once everything is destroyed (locked or not: the runtime ends a surface's locks as it goes)
// the allocator has the free memory it began with. The scripts with u flip a locked surface
// before its Unlock.
TEST(BoardMemory, ALockKeepsTheBlockItsBytesLieInWhicheverSurfaceHandedItOut) {
    struct Case {
        const char* name;
        LockSubject subject;
        const char* script;
        bool destroyedLocked = false;
    } cases[] = {
        {"back buffer over the hidden buffer after a flip", {1, 1, 0}, "F1M"},
        {"back buffer over one of two hidden buffers after a flip", {1, 2, 0}, "F1M"},
        {"front over a hidden buffer after two flips", {1, 1, 0}, "FF0M"},
        {"front over one of two hidden buffers after two flips", {1, 2, 0}, "FF0M"},
        {"back buffer over a hidden buffer, three flips after the change", {1, 2, 0}, "F1MFFF"},
        {"front of two after flips across two changes", {1, 0, 0}, "FMF0M"},
        {"back of two after flips across two changes", {1, 0, 0}, "FMFF1M"},
        {"front of three after flips across two changes", {2, 0, 0}, "FMF0M"},
        {"first back of three after flips across two changes", {2, 0, 0}, "FMF1M"},
        {"front of three after more flips across two changes", {2, 0, 0}, "FMFF0M"},
        {"second back of three after more flips across two changes", {2, 0, 0}, "FMFF2M"},
        {"mip level 1", {0, 0, 4}, "1M"},
        {"mip level 2", {0, 0, 4}, "2M"},
        {"mip level 3", {0, 0, 4}, "3M"},
        {"back buffer flipped while locked, then a change", {1, 0, 0}, "1FM"},
        {"back buffer flipped while locked and unlocked", {1, 0, 0}, "1FuM"},
        {"back buffer with hidden buffers flipped while locked and unlocked", {1, 2, 0}, "1FuM"},
        {"back buffer over a hidden buffer, destroyed locked", {1, 2, 0}, "F1M", true},
        {"mip level 2, destroyed locked", {0, 0, 4}, "2M", true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        D3dRig rig(LockRig(k.subject));
        const DWORD freeAtStart = PlatCardHeapFreeBytes();
        LockScript script(rig, k.subject);
        script.Run(k.script);
        GiveBackAtIdle(rig);
        const std::vector<sim::DdSurface*> later = script.Fill();

        const std::vector<DdRig::Span> live = script.LiveSpans(later);
        const std::vector<std::vector<uint8_t>> before = BytesIn(rig, live);
        for (const HeldLock& l : script.held) std::memset(l.address, 0xA5, l.bytes);
        EXPECT_EQ(BytesChangedIn(rig, live, before), 0u)
            << "of " << later.size() << " new surfaces and the others";
        for (const HeldLock& l : script.held)
            EXPECT_TRUE(BlockHolds(rig, uintptr_t(l.address))) << "given back before the Unlock";

        for (sim::DdSurface* s : later) rig.rt->DestroySurfaces({s});
        if (!k.destroyedLocked) {
            while (!script.held.empty()) script.Unlock();
            GiveBackAtIdle(rig);
            const size_t blocks = Blocks().size();
            script.Run("M");
            GiveBackAtIdle(rig);
            EXPECT_EQ(Blocks().size(), blocks) << "blocks parked while nothing is locked";
        }
        script.DestroyAll();
        GiveBackAtIdle(rig);
        EXPECT_EQ(PlatCardHeapFreeBytes(), freeAtStart);
        EXPECT_EQ(PlatCardHeapBadFrees(), 0u);
    }
}

// A mode change on a full allocator: the surfaces take their new memory one after another,
// and the first ones find no room while the blocks the later ones give back are still to
// come. None is lost: once all have given theirs back, those left without memory ask again.
TEST(BoardMemory, AModeChangeOnAFullAllocatorLosesNoSurfaceThatFitsOnceTheOldBlocksAreBack) {
    D3dRig rig(SmallHeap(64u << 10));
    const DWORD freeAtStart = PlatCardHeapFreeBytes();
    std::vector<sim::DdSurface*> surfaces = {rig.Target(64, 40)};
    const ULONG_PTR h = rig.Context(surfaces[0]);
    const DWORD sizes[][2] = {{100, 7}, {33, 33}, {16, 90}, {64, 64}, {48, 20}};
    for (uint32_t n = 0;; ++n) {
        std::vector<sim::DdSurface*> out;
        const DWORD* size = sizes[n % std::size(sizes)];
        if (!rig.rt->CreateSurfaces(DdRig::Desc(size[0], size[1], DDSCAPS_OFFSCREENPLAIN), &out).Ok()) break;
        surfaces.push_back(out[0]);
    }
    ASSERT_GE(surfaces.size(), 5u);

    ChangeMode(rig, h);
    size_t lost = 0;
    for (const sim::DdSurface* s : surfaces) lost += s->Address() == 0;
    EXPECT_EQ(lost, 0u) << "of " << surfaces.size() << "; free afterwards: " << PlatCardHeapFreeBytes();
    for (const sim::DdSurface* s : surfaces)
        if (s->Address()) rig.Paint(s, s->Width(), s->Height());
    for (const sim::DdSurface* s : surfaces)
        EXPECT_TRUE(!s->Address() || PixelsOff(rig, s) == 0) << s->Width() << " x " << s->Height() << " overlaps";

    ASSERT_TRUE(rig.rt->ContextDestroy(h).Ok());
    for (sim::DdSurface* s : surfaces) ASSERT_TRUE(rig.rt->DestroySurfaces({s}).Ok());
    BoardMemGiveBackPast();
    EXPECT_EQ(PlatCardHeapFreeBytes(), freeAtStart);
}

// The allocator is full but for a texture whose fill ran at once. On the now slow chip the
// OpenGL server on the same board starts a fill of the texture's memory straight in the
// registers (register-path work, numbered as that server numbers it) when the texture is
// destroyed, and another program then queues 8 fills, none waiting for that work. The count
// shows it run only once those fills have run too: an allocation of the texture's size waits
// until it does, and gets the memory with the register-path fill in it, never before.
TEST(BoardMemory, ABlockGivenBackBehindRegisterPathWorkIsHandedOnOnceItRan) {
    constexpr uint32_t kDirectFill = 0xF0F0;
    DdRig rig(SmallHeap(64u << 10));
    sim::Board& b = rig.board();
    b.SetRasterise(false);
    const DWORD mine = rig.rt->CurrentProcess();
    const DWORD theirs = rig.rt->StartProcess();
    sim::DdSurface* other = rig.Offscreen(16, 16);
    rig.rt->SwitchProcess(mine);
    sim::DdSurface* kept = MakeSurface(rig, kTextureKind, 64, 64);
    ASSERT_NE(kept, nullptr);
    ASSERT_TRUE(FillWhole(rig, kept, kTextureKind, 1).Ok());
    while (MakeSurface(rig, kTextureKind, 16, 16)) {
    }
    const uint32_t offset = rig.Offset(kept), pitch = kept->Pitch();

    ringtest::RunSlowly(b, 200);
    const uintptr_t regs = b.RegisterBase();
    RegWrite32(regs, REG_DEST_OFFSET, offset);
    RegWrite32(regs, REG_DEST_PITCH, pitch);
    RegWrite32(regs, REG_FG_COLOR, kDirectFill);
    RegWrite32(regs, sim::reg::PLANE_MASK, 0xFFFFFFFFu);
    RegWrite32(regs, REG_CMD_2D, CMD_2D_FILL);
    RegWrite32(regs, REG_2D_SIZE, Pack2D(64, 64));
    RegWrite32(regs, REG_2D_DST_XY, 0);
    ChipDirectGiven(DlpProgressOf(rig.ring()));
    ASSERT_GT(b.Ring().queued, 0u) << "the register-path work ran at once";
    ASSERT_TRUE(rig.rt->DestroySurfaces({kept}).Ok());
    rig.rt->SwitchProcess(theirs);
    for (uint32_t i = 0; i < 8; ++i) ASSERT_TRUE(rig.Fill(other, Rect(0, 0, 16, 16), i).Ok());
    rig.rt->SwitchProcess(mine);
    ASSERT_NE(b.ReadPixel(offset, pitch, 63, 63), kDirectFill) << "the register-path work ran before the allocation";

    sim::DdSurface* fresh = MakeSurface(rig, kTextureKind, 64, 64);
    ASSERT_NE(fresh, nullptr) << "refused while the freed block waited for a chip that runs";
    EXPECT_EQ(rig.Offset(fresh), offset);
    EXPECT_EQ(b.ReadPixel(offset, pitch, 63, 63), kDirectFill) << "handed on before the chip ran the register-path fill";
    EXPECT_FALSE(ChipGivenUp());
}

// ---- a chip in a random rhythm ----------------------------------------------------------------------

// A chip that stops, slows down and runs again in a random rhythm, while round after round a
// surface of each kind is filled and destroyed, and a new one is made and painted by the
// processor, as its new owner would. Every call answers as the chip's waits allow; once the
// chip has run everything, no pixel of a live surface holds what work queued for freed
// memory wrote, and the next look leaves nothing waiting.
TEST(BoardMemory, ARhythmicChipNeverDrawsIntoANewOwnersMemory) {
    DdRig rig({.bytesPerPixel = 2, .memorySize = 8u << 20, .ringBufferSize = 0x100});
    sim::Board& b = rig.board();
    ringtest::RunFarBehind(b);
    b.SetPollsPerStep(1);
    ringtest::Rhythm rhythm(56, ChipGraceBound(), ChipWaitBound());
    b.SetRhythm(std::ref(rhythm));
    std::vector<sim::DdSurface*> live;
    for (uint32_t n = 0; n < 240; ++n) {
        const SurfaceKind& k = kSurfaceKinds[n % 3];
        if (sim::DdSurface* doomed = MakeSurface(rig, k, 16, 16)) {
            FillWhole(rig, doomed, k, 0x5A5A);
            EXPECT_TRUE(rig.rt->DestroySurfaces({doomed}).Ok()) << n;
        }
        if (sim::DdSurface* s = MakeSurface(rig, k, 16, 16)) {
            rig.Paint(s, 16, 16);
            live.push_back(s);
        }
        if (live.size() > 24) { // an old owner goes too
            EXPECT_TRUE(rig.rt->DestroySurfaces({live.front()}).Ok()) << n;
            live.erase(live.begin());
        }
    }
    b.SetRhythm(nullptr);
    b.RunPending();
    ASSERT_FALSE(live.empty());
    for (const sim::DdSurface* s : live) {
        uint32_t off = 0;
        for (uint32_t y = 0; y < 16; ++y)
            for (uint32_t x = 0; x < 16; ++x) off += rig.Pixel(s, x, y) != DdRig::Pattern(x, y);
        EXPECT_EQ(off, 0u) << "pixels of a live surface that work for freed memory reached";
    }
    BoardMemGiveBackPast();
    EXPECT_TRUE(rig.rt->BoardMemWaiting().Empty());
    EXPECT_EQ(Blocks().size(), live.size());
    EXPECT_TRUE(b.Faults().empty());
    EXPECT_EQ(PlatCardHeapBadFrees(), 0u);
}

} // namespace
