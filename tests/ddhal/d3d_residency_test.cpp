// Texture residency: non-local textures copied into board memory by the bus master when
// they are bound, and the choice of the copy to give up when board memory runs out.
#include <algorithm>
#include <cstring>

#include "boardmem.h"
#include "d3d_fixture.h"
#include "plat/cardheap.h"

namespace {

DdSetup NonLocal() {
    return DdSetup{.runtime = {.heapOptions = DDHEAPOPT_TEXTURES_NONLOCAL, .nonLocalBytes = 1u << 20,
                               .nonLocalBusBase = 0xE0000000}};
}

struct Resident {
    sim::DdSurface* surface;
    DWORD handle;
};

Resident BindNew(D3dRig& rig, ULONG_PTR context, DWORD size) {
    sim::DdSurface* s = rig.Texture(size, size).at(0);
    const DWORD t = rig.TextureOf(context, s);
    if (!rig.States(context, {State(D3DRENDERSTATE_TEXTUREHANDLE, t)}).Ok()) throw std::runtime_error("bind");
    return {s, t};
}

// A triangle that reads the texture bound.
const std::vector<D3DTLVERTEX> kTriangle = {Vertex(10, 10, 0.5f, 0, 0), Vertex(20, 10, 0.5f, 1, 0),
                                            Vertex(10, 20, 0.5f, 0, 1)};

TEST(Residency, BindingCopiesTheTexelsWithTheBusMaster) {
    D3dRig rig(NonLocal());
    const ULONG_PTR h = rig.Context(rig.Target());
    sim::DdSurface* s = rig.Texture(16, 16).at(0);
    for (uint32_t i = 0; i < 16 * 32; ++i) reinterpret_cast<uint8_t*>(s->Address())[i] = uint8_t(i * 7);
    const DWORD t = rig.TextureOf(h, s);
    HalContext& x = rig.Ctx(h);
    x.flags &= ~CTX_SEND_TEXTURE;
    rig.board().ClearLogs();
    ASSERT_TRUE(rig.States(h, {State(D3DRENDERSTATE_TEXTUREHANDLE, t)}).Ok());
    const HalTexture& r = rig.Tex(t);
    ASSERT_NE(r.copyAddress, 0u);
    const uint32_t copy = (uint32_t)(r.copyAddress - rig.data().boardBase);
    EXPECT_EQ(r.levelOffset[0], copy);
    const uint32_t bus = 0xE0000000 + (uint32_t)(s->Address() - rig.data().nonLocalBase);
    EXPECT_EQ(rig.Writes(sim::WriteSource::Direct),
              (std::vector<sim::RegisterWrite>{{REG_BM_SOURCE, bus, sim::WriteSource::Direct},
                                               {REG_BM_DEST, copy, sim::WriteSource::Direct},
                                               {REG_BM_CONTROL, 512 / 8 + 0x1000000, sim::WriteSource::Direct}}));
    EXPECT_EQ(std::memcmp(reinterpret_cast<const void*>(r.copyAddress), reinterpret_cast<const void*>(s->Address()), 512),
              0);
    EXPECT_EQ(r.state, 0u);
    EXPECT_EQ(x.levelOffsets[0], copy);
    EXPECT_TRUE(x.flags & CTX_SEND_TEXTURE);
    EXPECT_TRUE(rig.board().Faults().empty());
}

TEST(Residency, TheVictimIsTheLatestUsedOfThoseTheChipFinishedWithLongAgo) {
    struct Case {
        const char* name;
        uint32_t fence;
        uint32_t lastUse[3];
        uint32_t size; // the copy wanted
        int victim;    // index of the texture chosen
    } cases[] = {
        {"11 over 5", 20, {5, 11, 0}, 512, 1},
        {"11 before 5", 20, {11, 5, 0}, 512, 0},
        {"19 is too recent", 20, {5, 19, 0}, 512, 0},
        {"the first whatever its age", 20, {19, 18, 17}, 512, 0},
        {"big enough only", 21, {5, 11, 12}, 2048, 2},
    };
    for (const Case& c : cases) {
        D3dRig rig(NonLocal());
        const ULONG_PTR h = rig.Context(rig.Target());
        Resident r[3] = {BindNew(rig, h, 16), BindNew(rig, h, 16), BindNew(rig, h, 32)};
        for (int i = 0; i < 3; ++i) rig.Tex(r[i].handle).lastUse = c.lastUse[i];
        rig.board().Poke(REG_FENCE, c.fence);
        EXPECT_EQ(ChooseEvictionVictim(c.size), &rig.Tex(r[c.victim].handle)) << c.name;
    }
}

// Choosing a victim and giving its copy up wait for nothing, whether the chip finished with
// it long ago or its last batch may still run: the copy, which a draw the stopped chip holds
// still reads, goes back to the allocator once the chip has run that draw, and not before.
TEST(Residency, AVictimsCopyGoesBackOnceTheChipHasRunItsDrawsAndNothingIsDrained) {
    for (bool recent : {true, false}) {
        SCOPED_TRACE(recent ? "last use + 1 >= fence" : "finished long ago");
        D3dRig rig(SmallRing(NonLocal()));
        const ULONG_PTR h = rig.Context(rig.Target());
        const Resident r = BindNew(rig, h, 16);
        HalTexture& t = rig.Tex(r.handle);
        const WORD copy = (WORD)t.copyHandle;
        ringtest::Stop(rig.board());
        ASSERT_TRUE(rig.rt->DrawOnePrimitive(h, D3DPT_TRIANGLELIST, kTriangle.data(), 3).Ok());
        const size_t held = rig.board().Ring().queued;
        ASSERT_NE(held, 0u);
        t.lastUse = 4;
        rig.board().Poke(REG_FENCE, recent ? 5 : 6);

        ASSERT_EQ(ChooseEvictionVictim(64), &t);
        EvictTexture(t);
        EXPECT_EQ(rig.board().Ring().queued, held) << "drained";
        EXPECT_FALSE(ChipGivenUp());
        EXPECT_EQ(LiveBlocks().count(copy), 1u) << "handed on while the held draw reads it";
        rig.Resume();
        BoardMemGiveBackPast();
        EXPECT_EQ(LiveBlocks().count(copy), 0u);
    }
}

// While the chip is given up, a texture that finds no room takes no other texture's copy: a
// copy given up could not come back before the chip works again, so the binding leaves every
// copy where it is and the texture waiting for the next one.
TEST(Residency, OnAChipGivenUpNoCopyIsGivenUpInVain) {
    D3dRig rig(SmallRing(NonLocal()));
    const ULONG_PTR h = rig.Context(rig.Target());
    const Resident a = BindNew(rig, h, 16), b = BindNew(rig, h, 16);
    ringtest::Stop(rig.board());
    ASSERT_TRUE(rig.rt->DrawOnePrimitive(h, D3DPT_TRIANGLELIST, kTriangle.data(), 3).Ok());
    EXPECT_THROW(WaitEngineIdle(), ChipTimeout);
    ASSERT_TRUE(ChipGivenUp());

    const DWORD t = rig.TextureOf(h, rig.Texture(16, 16).at(0));
    PlatCardHeapFailAllocations(0, 1000);
    EXPECT_TRUE(rig.States(h, {State(D3DRENDERSTATE_TEXTUREHANDLE, t)}).Ok());
    PlatCardHeapFailAllocations(-1, 0);
    EXPECT_EQ(rig.Tex(t).copyAddress, 0u);
    EXPECT_NE(rig.Tex(a.handle).copyAddress, 0u);
    EXPECT_NE(rig.Tex(b.handle).copyAddress, 0u);
}

TEST(Residency, NoMemoryEvictsAnotherCopyOrLeavesTheTextureWaiting) {
    D3dRig rig(NonLocal());
    const ULONG_PTR h = rig.Context(rig.Target());
    const Resident old = BindNew(rig, h, 16);
    const uint32_t blocks = (uint32_t)PlatCardHeapBlocks(nullptr, 0);

    // The first allocation fails: the old copy goes and the new one takes its place.
    sim::DdSurface* s = rig.Texture(16, 16).at(0);
    const DWORD t = rig.TextureOf(h, s);
    PlatCardHeapFailAllocations(0, 1);
    ASSERT_TRUE(rig.States(h, {State(D3DRENDERSTATE_TEXTUREHANDLE, t)}).Ok());
    EXPECT_EQ(rig.Tex(old.handle).copyAddress, 0u);
    EXPECT_EQ(rig.Tex(old.handle).state, (uint32_t)(TEXSTATE_NEEDS_COPY | TEXSTATE_UPLOAD));
    EXPECT_EQ(rig.Tex(old.handle).lastUse, 0u);
    EXPECT_NE(rig.Tex(t).copyAddress, 0u);
    EXPECT_EQ(PlatCardHeapBlocks(nullptr, 0), blocks);

    // No memory and nothing else to give up: drawn without a copy, tried again next time.
    ASSERT_TRUE(rig.rt->TextureDestroy(h, t).Ok());
    PlatCardHeapFailAllocations(0, 1);
    ASSERT_TRUE(rig.States(h, {State(D3DRENDERSTATE_TEXTUREHANDLE, old.handle)}).Ok());
    EXPECT_EQ(rig.Tex(old.handle).copyAddress, 0u);
    EXPECT_EQ(rig.Tex(old.handle).state, (uint32_t)(TEXSTATE_NEEDS_COPY | TEXSTATE_UPLOAD));
    PlatCardHeapFailAllocations(-1, 0);
    ASSERT_TRUE(rig.States(h, {State(D3DRENDERSTATE_TEXTUREHANDLE, old.handle)}).Ok());
    EXPECT_NE(rig.Tex(old.handle).copyAddress, 0u);
    EXPECT_EQ(PlatCardHeapBadFrees(), 0u);
}

// A textured draw whose non-local texture has no copy in board memory would read whatever
// lies at the copy's offsets: the screen at 0 when no copy was ever made, another texture's
// copy after an eviction. Such a draw makes the copy first; without memory for it the
// primitives are not drawn and the call says so.
using DrawCall = sim::DdCall (*)(D3dRig&, ULONG_PTR);
const struct {
    const char* name;
    DrawCall draw;
} kDrawCalls[] = {
    {"DrawOnePrimitive",
     [](D3dRig& rig, ULONG_PTR h) { return rig.rt->DrawOnePrimitive(h, D3DPT_TRIANGLELIST, kTriangle.data(), 3); }},
    {"DrawPrimitives",
     [](D3dRig& rig, ULONG_PTR h) {
         sim::DdPrimitiveStream stream;
         stream.Add(D3DPT_TRIANGLELIST, {}, kTriangle);
         stream.End();
         return rig.rt->DrawPrimitives(h, stream);
     }},
    {"execute buffer",
     [](D3dRig& rig, ULONG_PTR h) {
         sim::DdExecuteBuffer e;
         e.vertices = kTriangle;
         e.Triangles({{0, 1, 2, 0}});
         e.Exit();
         return rig.rt->Execute(h, e);
     }},
};

TEST(Residency, ATextureWithoutACopyIsNeverDrawnFromTheScreen) {
    for (const auto& call : kDrawCalls) {
        D3dRig rig(NonLocal());
        const ULONG_PTR h = rig.Context(rig.Target());
        const DWORD t = rig.TextureOf(h, rig.Texture(16, 16).at(0));
        PlatCardHeapFailAllocations(0, 1000);
        ASSERT_TRUE(rig.States(h, {State(D3DRENDERSTATE_TEXTUREHANDLE, t)}).Ok()) << call.name;
        ASSERT_EQ(rig.Tex(t).copyAddress, 0u);
        rig.board().ClearLogs();
        EXPECT_EQ(call.draw(rig, h).result, DDERR_OUTOFVIDEOMEMORY) << call.name;
        EXPECT_TRUE(rig.board().DrawEvents().empty()) << call.name;

        // With memory again the draw makes the copy and reads it.
        PlatCardHeapFailAllocations(-1, 0);
        rig.board().ClearLogs();
        EXPECT_TRUE(call.draw(rig, h).Ok()) << call.name;
        const std::vector<sim::DrawEvent> draws = rig.board().DrawEvents();
        ASSERT_EQ(draws.size(), 1u) << call.name;
        EXPECT_NE(rig.Tex(t).copyAddress, 0u) << call.name;
        EXPECT_EQ(draws[0].texLevel0, (uint32_t)(rig.Tex(t).copyAddress - rig.data().boardBase)) << call.name;
        EXPECT_TRUE(rig.board().Faults().empty()) << call.name;
    }
}

TEST(Residency, ATextureEvictedWhileBoundIsCopiedAgainBeforeItIsDrawn) {
    D3dRig rig(NonLocal());
    const ULONG_PTR mine = rig.Context(rig.Target());
    const ULONG_PTR theirs = rig.Context(rig.Target());
    const Resident bound = BindNew(rig, mine, 16);
    // The other context's texture finds no memory and takes the bound one's copy.
    PlatCardHeapFailAllocations(0, 1);
    const Resident other = BindNew(rig, theirs, 16);
    PlatCardHeapFailAllocations(-1, 0);
    ASSERT_EQ(rig.Tex(bound.handle).copyAddress, 0u);
    const uint32_t taken = rig.Tex(other.handle).levelOffset[0];
    rig.board().ClearLogs();
    ASSERT_TRUE(rig.rt->DrawOnePrimitive(mine, D3DPT_TRIANGLELIST, kTriangle.data(), 3).Ok());
    const std::vector<sim::DrawEvent> draws = rig.board().DrawEvents();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_NE(draws[0].texLevel0, taken) << "not the other texture's copy";
    EXPECT_EQ(draws[0].texLevel0, rig.Tex(bound.handle).levelOffset[0]);
    EXPECT_NE(rig.Tex(bound.handle).copyAddress, 0u);
}

TEST(Residency, AResidentTextureMarkedAgainGetsANewCopy) {
    D3dRig rig(NonLocal());
    const ULONG_PTR h = rig.Context(rig.Target());
    const Resident r = BindNew(rig, h, 16);
    HalTexture& t = rig.Tex(r.handle);
    const DWORD free = PlatCardHeapFreeBytes();
    t.state |= TEXSTATE_NEEDS_COPY;
    rig.board().ClearLogs();
    ASSERT_TRUE(rig.States(h, {State(D3DRENDERSTATE_TEXTUREHANDLE, r.handle)}).Ok());
    EXPECT_NE(t.copyAddress, 0u);
    EXPECT_EQ(PlatCardHeapFreeBytes(), free) << "the old copy was given back";
    EXPECT_EQ(rig.Writes(sim::WriteSource::Direct).size(), 3u) << "uploaded again";
    // Destroying the context gives the copy back.
    ASSERT_TRUE(rig.rt->ContextDestroy(h).Ok());
    EXPECT_EQ(PlatCardHeapFreeBytes(), free + 512) << "the copy of 16 x 16 texels";
}

TEST(Residency, ALockMarksTheTextureForUploadAgain) {
    D3dRig rig(NonLocal());
    const ULONG_PTR h = rig.Context(rig.Target());
    const Resident r = BindNew(rig, h, 16);
    void* address = nullptr;
    ASSERT_TRUE(rig.rt->Lock(r.surface, nullptr, &address).Ok());
    ASSERT_TRUE(rig.rt->Unlock(r.surface).handled == DDHAL_DRIVER_NOTHANDLED);
    EXPECT_TRUE(rig.Tex(r.handle).state & TEXSTATE_UPLOAD);
    rig.board().ClearLogs();
    ASSERT_TRUE(rig.States(h, {State(D3DRENDERSTATE_TEXTUREHANDLE, r.handle)}).Ok());
    EXPECT_EQ(rig.Tex(r.handle).state, 0u);
    EXPECT_EQ(rig.Writes(sim::WriteSource::Direct).size(), 3u);
}

// Texels written again while the stopped chip holds a draw that reads the copy: the copy
// keeps the texels that draw was given until the chip has run it (the binding that would
// upload the new ones waits, and gives up on a chip that never runs), then takes the new.
TEST(Residency, TexelsWrittenAgainReachTheCopyOnlyOnceTheChipRanTheDrawsThatReadIt) {
    D3dRig rig(SmallRing(NonLocal()));
    const ULONG_PTR h = rig.Context(rig.Target());
    const Resident r = BindNew(rig, h, 16);
    const auto write = [&](uint8_t byte) {
        void* address = nullptr;
        ASSERT_TRUE(rig.rt->Lock(r.surface, nullptr, &address).Ok());
        std::memset(address, byte, 16 * 32);
        rig.rt->Unlock(r.surface);
    };
    const auto copyHolds = [&](uint8_t byte) {
        const auto* copy = reinterpret_cast<const uint8_t*>(rig.Tex(r.handle).copyAddress);
        return std::all_of(copy, copy + 16 * 32, [byte](uint8_t b) { return b == byte; });
    };
    write(0x5A);
    ASSERT_TRUE(rig.States(h, {State(D3DRENDERSTATE_TEXTUREHANDLE, r.handle)}).Ok());
    ASSERT_TRUE(copyHolds(0x5A));
    ringtest::Stop(rig.board());
    ASSERT_TRUE(rig.rt->DrawOnePrimitive(h, D3DPT_TRIANGLELIST, kTriangle.data(), 3).Ok());
    ASSERT_NE(rig.board().Ring().queued, 0u);

    write(0xC3);
    rig.States(h, {State(D3DRENDERSTATE_TEXTUREHANDLE, r.handle)});
    EXPECT_TRUE(copyHolds(0x5A)) << "written while the chip held a draw that reads it";
    rig.Resume();
    rig.board().RunPending();
    ASSERT_TRUE(rig.States(h, {State(D3DRENDERSTATE_TEXTUREHANDLE, r.handle)}).Ok());
    EXPECT_TRUE(copyHolds(0xC3));
    EXPECT_TRUE(rig.board().Faults().empty());
}

} // namespace
