// Scenes: supersampled frames drawn into the 2× buffers and filtered down by the chip in
// tiles, the frame count, the buffers' life, and the catching up after a mode change.
#include <algorithm>
#include <bit>
#include <cmath>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include "d3d_fixture.h"
#include "plat/cardheap.h"
#include "pools.h"
#include "surface.h"

namespace {

constexpr DdSetup kBig{.memorySize = 16u << 20};

// A triangle that faces the viewer, in the default depth and colours.
const std::vector<D3DTLVERTEX> kPlainTriangle = {Vertex(10, 10), Vertex(20, 10), Vertex(10, 20)};

uint32_t BlockSize(uintptr_t address) {
    for (const PlatCardHeapBlock& k : Blocks())
        if (k.offset + gDD.shared->boardBase == address) return k.size;
    return 0;
}

// What the chip's filter made of a 2× colour buffer (at board offset `buffer`, pitch twice
// the target's) in `target`: each target pixel is the mean of its own 2 × 2 block, the
// block's value where the block is of one value, else each channel within one step of the
// block's mean. Counts the pixels of both kinds and the wrong ones, naming the first.
struct FilterCheck {
    size_t uniform = 0, mixed = 0, wrong = 0;
    std::string first;
};

FilterCheck CheckFilteredDown(D3dRig& rig, uint32_t buffer, const sim::DdSurface* target) {
    static const std::vector<uint32_t> k565 = {0xF800, 0x07E0, 0x001F};
    static const std::vector<uint32_t> k8888 = {0xFF000000, 0xFF0000, 0xFF00, 0xFF};
    const std::vector<uint32_t>& fields = rig.board().BytesPerPixel() == 4 ? k8888 : k565;
    FilterCheck c;
    for (uint32_t y = 0; y < target->Height(); ++y)
        for (uint32_t x = 0; x < target->Width(); ++x) {
            uint32_t block[4];
            for (uint32_t k = 0; k < 4; ++k)
                block[k] = rig.board().ReadPixel(buffer, 2 * target->Pitch(), 2 * x + k % 2, 2 * y + k / 2);
            const uint32_t got = rig.Pixel(target, x, y);
            const bool uniform = std::count(block, block + 4, block[0]) == 4;
            bool ok = got == block[0];
            if (uniform) {
                ++c.uniform;
            } else {
                ++c.mixed;
                ok = std::all_of(fields.begin(), fields.end(), [&](uint32_t f) {
                    const int shift = std::countr_zero(f);
                    double mean = 0;
                    for (const uint32_t p : block) mean += double((p & f) >> shift) / 4;
                    return std::abs(double((got & f) >> shift) - mean) <= 1.0;
                });
            }
            if (!ok && c.wrong++ == 0) {
                std::ostringstream os;
                os << std::hex << "(" << std::dec << x << ", " << y << ") = 0x" << std::hex << got << " from 0x" << block[0]
                   << " 0x" << block[1] << " 0x" << block[2] << " 0x" << block[3];
                c.first = os.str();
            }
        }
    return c;
}

// A supersampled scene begun on a 300 × 270 target at the given depth: its 2× buffer is
// filtered in tiles of source columns 512 and 88 and rows 512 and 28, whose seams and
// remainders each filtered pixel may lie on.
struct SupersampledScene {
    D3dRig rig;
    sim::DdSurface* target;
    ULONG_PTR h;
    explicit SupersampledScene(uint32_t bytes) : rig({.bytesPerPixel = bytes}) {
        target = rig.Target(300, 270);
        h = rig.Context(target);
        if (!rig.States(h, {State(D3DRENDERSTATE_ANTIALIAS, 1)}).Ok() ||
            !rig.rt->SceneCapture(h, D3DHAL_SCENE_CAPTURE_START).Ok() || !(rig.Ctx(h).flags & CTX_SUPERSAMPLED))
            throw std::runtime_error("no supersampled scene");
    }
    // Ends the scene and checks what its filter made.
    FilterCheck End() {
        if (!rig.rt->SceneCapture(h, D3DHAL_SCENE_CAPTURE_END).Ok()) throw std::runtime_error("scene end");
        return CheckFilteredDown(rig, rig.SupersampleSpans(rig.Ctx(h))[0].offset, target);
    }
};

TEST(Supersampling, A640x480SceneIsDrawnTwiceAsLargeAndFilteredDownInSixTiles) {
    D3dRig rig(kBig);
    sim::DdSurface* target = rig.Target(640, 480);
    sim::DdSurface* z = rig.ZBuffer(640, 480);
    const ULONG_PTR h = rig.Context(target, z);
    HalContext& x = rig.Ctx(h);
    ASSERT_TRUE(rig.States(h, {State(D3DRENDERSTATE_ANTIALIAS, 1)}).Ok());
    ASSERT_TRUE(rig.rt->SceneCapture(h, D3DHAL_SCENE_CAPTURE_START).Ok());
    ASSERT_TRUE(x.flags & CTX_SUPERSAMPLED);
    const uint32_t size = 4 * 1280 * 480;
    EXPECT_EQ(x.ssBufferSize, size);
    EXPECT_EQ(BlockSize(x.ssColorAddress), size);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(x.ssColorAddress)[size - 1], 0x00);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(x.ssDepthAddress)[size - 1], 0xFF);

    rig.board().ClearLogs();
    ASSERT_TRUE(rig.rt->DrawOnePrimitive(h, D3DPT_TRIANGLELIST, kPlainTriangle.data(), 3).Ok());
    const uint32_t ss = (uint32_t)(x.ssColorAddress - rig.data().boardBase);
    EXPECT_EQ(rig.PacketsReceived()[0], (Packet{0x0C20442C, ss, 2560, 0xB000000}));
    EXPECT_EQ(rig.PacketsReceived()[1], (Packet{0x18003C00, (uint32_t)(x.ssDepthAddress - rig.data().boardBase), 2560, 0}));
    ASSERT_EQ(rig.board().DrawEvents().size(), 1u);
    EXPECT_EQ(rig.board().DrawEvents()[0].VertexFloat(1, 0), 40.0f) << "x twice as far";

    rig.board().ClearLogs();
    ASSERT_TRUE(rig.rt->SceneCapture(h, D3DHAL_SCENE_CAPTURE_END).Ok());
    const std::vector<Packet> p = rig.PacketsReceived();
    ASSERT_EQ(p.size(), 3u + 6 * 13 + 2);
    ExpectPackets({p[0], p[1], p[2]}, {{0x7C6C7074, 0x12990001, 0x960, 0},
                                        {0x0C443820, 0xB000000, 2560, 1280},
                                        {0x0400002C, rig.Offset(target), 0, 0}});
    // Tiles: source columns 512, 512, 256 wide and rows 512, 448 high.
    struct Tile {
        float x0, x1, y0, y1, width, height;
        uint32_t source; // E, w
        uint32_t column, row;
    } tiles[6] = {
        {0, 256, 0, 256, 512, 512, 0, 0, 0},     {256, 512, 0, 256, 512, 512, 0, 512, 0},
        {512, 640, 0, 256, 256, 512, 0, 1024, 0}, {0, 256, 256, 480, 512, 448, 0, 0, 512},
        {256, 512, 256, 480, 512, 448, 0, 512, 512}, {512, 640, 256, 480, 256, 448, 0, 1024, 512},
    };
    const std::vector<sim::DrawEvent> d = rig.board().DrawEvents();
    ASSERT_EQ(d.size(), 12u);
    for (int k = 0; k < 6; ++k) {
        const Tile& t = tiles[k];
        const Packet* tile = &p[3 + 13 * k];
        EXPECT_EQ(tile[0], (Packet{0x08008C48, 10, 0, 0})) << k;
        EXPECT_EQ(tile[1], (Packet{0x04000048, 0xC09, 0, 0})) << k; // the device draws last pixels
        EXPECT_EQ(tile[2], (Packet{0x040000D0, ss + 2 * t.column + 2 * 1280 * t.row, 0, 0})) << k;
        // Texel coordinates from 0.5 to the source span + 0.5: each target pixel between its
        // block's four texels.
        const float s1 = t.width + 0.5f, t1 = t.height + 0.5f;
        const float first[3][4] = {{t.x0, t.y0, 0.5f, 0.5f}, {t.x1, t.y0, s1, 0.5f}, {t.x1, t.y1, s1, t1}};
        const float second[3][4] = {{t.x0, t.y0, 0.5f, 0.5f}, {t.x1, t.y1, s1, t1}, {t.x0, t.y1, 0.5f, t1}};
        for (int v = 0; v < 3; ++v) {
            const int words[4] = {0, 1, 6, 7};
            for (int w = 0; w < 4; ++w) {
                EXPECT_EQ(d[2 * k].VertexFloat(v, words[w]), first[v][w]) << k << " first " << v << "." << w;
                EXPECT_EQ(d[2 * k + 1].VertexFloat(v, words[w]), second[v][w]) << k << " second " << v << "." << w;
            }
        }
    }
    EXPECT_EQ(p[p.size() - 2], (Packet{0x0C20442C, 0, 1280, 0x3000000}));
    EXPECT_EQ(p.back(), (Packet{0x1400006C, 0, 0, 0}));
    EXPECT_EQ(x.flags & 0xD800, 0xD800u);
    EXPECT_EQ(gDD.displayStateRestored, 0u);
}

TEST(Supersampling, ThePrimarySurfaceIsNeverSupersampled) {
    D3dRig rig;
    const ULONG_PTR h = rig.Context(rig.Primary(0, DDSCAPS_3DDEVICE).at(0));
    ASSERT_TRUE(rig.States(h, {State(D3DRENDERSTATE_ANTIALIAS, 1)}).Ok());
    ASSERT_TRUE(rig.rt->SceneCapture(h, D3DHAL_SCENE_CAPTURE_START).Ok());
    EXPECT_FALSE(rig.Ctx(h).flags & CTX_SUPERSAMPLED);
    EXPECT_EQ(rig.Ctx(h).ssColorAddress, 0u);
    rig.board().ClearLogs();
    ASSERT_TRUE(rig.rt->SceneCapture(h, D3DHAL_SCENE_CAPTURE_END).Ok());
    EXPECT_TRUE(rig.PacketsReceived().empty());
}

TEST(Supersampling, BuffersGrowWithTheTargetAndStayOtherwise) {
    D3dRig rig;
    sim::DdSurface* small = rig.Target(64, 32);
    sim::DdSurface* large = rig.Target(128, 64);
    const ULONG_PTR h = rig.Context(small);
    HalContext& x = rig.Ctx(h);
    ASSERT_TRUE(rig.States(h, {State(D3DRENDERSTATE_ANTIALIAS, 1)}).Ok());
    ASSERT_TRUE(rig.rt->SceneCapture(h, D3DHAL_SCENE_CAPTURE_START).Ok());
    const uintptr_t first = x.ssColorAddress;
    EXPECT_EQ(BlockSize(first), 4u * 128 * 32);
    ASSERT_TRUE(rig.rt->SceneCapture(h, D3DHAL_SCENE_CAPTURE_END).Ok());
    ASSERT_TRUE(rig.rt->SceneCapture(h, D3DHAL_SCENE_CAPTURE_START).Ok());
    EXPECT_EQ(x.ssColorAddress, first) << "kept across scenes";

    const DWORD free = PlatCardHeapFreeBytes();
    ASSERT_TRUE(rig.rt->SetRenderTarget(h, large, nullptr).Ok());
    ASSERT_TRUE(rig.rt->SceneCapture(h, D3DHAL_SCENE_CAPTURE_START).Ok());
    EXPECT_EQ(BlockSize(x.ssColorAddress), 4u * 256 * 64);
    EXPECT_EQ(BlockSize(x.ssDepthAddress), 4u * 256 * 64);
    EXPECT_EQ(PlatCardHeapFreeBytes(), free + 2 * 4 * 128 * 32 - 2 * 4 * 256 * 64) << "the small ones given back";
    EXPECT_EQ(PlatCardHeapBadFrees(), 0u);

    // Destroying the context gives both back.
    ASSERT_TRUE(rig.rt->ContextDestroy(h).Ok());
    EXPECT_EQ(PlatCardHeapFreeBytes(), free + 2 * 4 * 128 * 32);
}

// The scene end filters the 2× buffer down into the target, tile by tile: every target pixel
// comes from its own 2 × 2 block, exactly where the block is of one colour (inside a
// triangle, around it, and along a rectangle's edges, which lie between blocks), mixed
// within the block along the triangle's slanted edges, across the seams of the tiles.
TEST(Supersampling, TheSceneEndDrawsEachTargetPixelFromItsOwnTwoByTwoBlock) {
    const std::vector<D3DTLVERTEX> scene = {
        Vertex(10, 10), Vertex(290, 40), Vertex(60, 265),
        // A rectangle of another colour over the tiles' corner.
        Vertex(240, 240, 0.5f, 0, 0, 0xFFE0C0A0), Vertex(272, 240, 0.5f, 0, 0, 0xFFE0C0A0),
        Vertex(240, 262, 0.5f, 0, 0, 0xFFE0C0A0), Vertex(272, 240, 0.5f, 0, 0, 0xFFE0C0A0),
        Vertex(272, 262, 0.5f, 0, 0, 0xFFE0C0A0), Vertex(240, 262, 0.5f, 0, 0, 0xFFE0C0A0),
    };
    for (const uint32_t bytes : {2u, 4u}) {
        SCOPED_TRACE(testing::Message() << bytes << " bytes a pixel");
        SupersampledScene ss(bytes);
        D3dRig& rig = ss.rig;
        ASSERT_TRUE(rig.rt->DrawOnePrimitive(ss.h, D3DPT_TRIANGLELIST, scene.data(), (DWORD)scene.size()).Ok());
        const FilterCheck c = ss.End();
        ASSERT_EQ(rig.board().DrawEvents().size(), 3u + 2 * 4) << "the scene and four tiles";
        EXPECT_EQ(c.wrong, 0u) << "first " << c.first;
        EXPECT_GT(c.mixed, 0u);
        // Inside the triangle, inside the rectangle and beside both, at the tiles' far corner.
        const uint32_t colour = rig.Pixel(ss.target, 100, 100), other = rig.Pixel(ss.target, 250, 250);
        EXPECT_NE(colour, 0u);
        EXPECT_NE(other, colour);
        EXPECT_EQ(rig.Pixel(ss.target, 255, 255), other);
        EXPECT_EQ(rig.Pixel(ss.target, 256, 256), other);
        EXPECT_EQ(rig.Pixel(ss.target, 299, 269), 0u);
        EXPECT_TRUE(rig.board().Faults().empty());
    }
}

// Whatever the 2× buffer holds (random pixels, so that a neighbouring block mixed in shows),
// every target pixel is its block's mean, across the tiles' seams.
TEST(Supersampling, EveryTargetPixelIsItsBlocksMean) {
    for (const uint32_t bytes : {2u, 4u}) {
        SCOPED_TRACE(testing::Message() << bytes << " bytes a pixel");
        SupersampledScene ss(bytes);
        const HalContext& x = ss.rig.Ctx(ss.h);
        std::mt19937 random(11);
        auto* buffer = reinterpret_cast<uint8_t*>(x.ssColorAddress);
        for (uint32_t i = 0; i < x.ssBufferSize; ++i) buffer[i] = uint8_t(random());
        const FilterCheck c = ss.End();
        EXPECT_EQ(c.wrong, 0u) << "first " << c.first;
        EXPECT_EQ(c.mixed, 300u * 270);
        EXPECT_TRUE(ss.rig.board().Faults().empty());
    }
}

// A target change inside a supersampled scene ends the scene's supersampling: what the scene
// drew so far is filtered down into the target it was drawn for, the rest is drawn straight
// into the new one (the 2× buffers were made for the old one), and the scene end filters
// nothing. No draw changes a byte beside the two targets and the 2× buffers.
TEST(Supersampling, ATargetChangeInsideASceneFiltersWhatWasDrawnAndDrawsTheRestStraight) {
    D3dRig rig;
    sim::DdSurface* small = rig.Target(32, 16);
    sim::DdSurface* large = rig.Target(128, 64);
    const ULONG_PTR h = rig.Context(small);
    const HalContext& x = rig.Ctx(h);
    ASSERT_TRUE(rig.States(h, {State(D3DRENDERSTATE_ANTIALIAS, 1)}).Ok());
    ASSERT_TRUE(rig.rt->SceneCapture(h, D3DHAL_SCENE_CAPTURE_START).Ok());
    ASSERT_TRUE(x.flags & CTX_SUPERSAMPLED);
    std::vector<DdRig::Span> spans = rig.SupersampleSpans(x);
    spans.push_back(rig.SpanOf(small));
    spans.push_back(rig.SpanOf(large));
    ASSERT_TRUE(rig.rt->DrawOnePrimitive(h, D3DPT_TRIANGLELIST, kPlainTriangle.data(), 3).Ok());

    rig.board().ClearLogs();
    ASSERT_TRUE(rig.rt->SetRenderTarget(h, large, nullptr).Ok());
    EXPECT_FALSE(x.flags & CTX_SUPERSAMPLED);
    const std::vector<sim::DrawEvent> filter = rig.board().DrawEvents();
    const FilterCheck filtered = CheckFilteredDown(rig, spans[0].offset, small);
    EXPECT_EQ(filtered.wrong, 0u) << "first " << filtered.first;
    EXPECT_GT(filtered.mixed, 0u) << "along the triangle's slanted edge";
    EXPECT_NE(rig.Pixel(small, 12, 12), 0u) << "the triangle in the old target";

    const std::vector<D3DTLVERTEX> far = {Vertex(0, 0), Vertex(5000, 0), Vertex(0, 5000)};
    rig.board().ClearLogs();
    EXPECT_EQ(rig.ChangedBeside(spans,
                                [&] {
                                    ASSERT_TRUE(rig.rt->DrawOnePrimitive(h, D3DPT_TRIANGLELIST, far.data(), 3).Ok());
                                    ASSERT_TRUE(rig.rt->SceneCapture(h, D3DHAL_SCENE_CAPTURE_END).Ok());
                                }),
              0u);
    ASSERT_EQ(rig.board().DrawEvents().size(), 1u) << "no down-filter at the scene end";
    EXPECT_EQ(rig.board().DrawEvents()[0].destOffset, rig.Offset(large));
    EXPECT_EQ(rig.board().DrawEvents()[0].destPitch, large->Pitch());
    EXPECT_TRUE(rig.board().Faults().empty());
    ASSERT_EQ(filter.size(), 2u) << "one tile filtered down at the target change";
    EXPECT_EQ(filter[0].destOffset, rig.Offset(small));
    EXPECT_EQ(filter[0].texLevel0, spans[0].offset) << "from the 2× colour buffer";
}

// The 2× buffers of a target wider or taller than 2048 pixels would lie beyond the engine's
// coordinates: its scenes are drawn straight into it. Those of a smaller one are clipped to
// the 2× buffers: a vertex far beyond them changes no byte beside them.
TEST(Supersampling, OnlyBuffersTheEngineCanAddressAreDrawnInto) {
    struct Case {
        DWORD width, height;
        bool supersampled;
    } cases[] = {{2048, 4, true}, {2049, 4, false}, {4, 2049, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.width << " x " << k.height);
        D3dRig rig;
        sim::DdSurface* target = rig.Target(k.width, k.height);
        const ULONG_PTR h = rig.Context(target);
        const HalContext& x = rig.Ctx(h);
        ASSERT_TRUE(rig.States(h, {State(D3DRENDERSTATE_ANTIALIAS, 1)}).Ok());
        ASSERT_TRUE(rig.rt->SceneCapture(h, D3DHAL_SCENE_CAPTURE_START).Ok());
        ASSERT_EQ((x.flags & CTX_SUPERSAMPLED) != 0, k.supersampled);
        std::vector<DdRig::Span> spans = rig.SupersampleSpans(x);
        spans.push_back(rig.SpanOf(target));
        const std::vector<D3DTLVERTEX> far = {Vertex(0, 0), Vertex(5000, 0), Vertex(0, 5000)};
        EXPECT_EQ(rig.ChangedBeside(
                      spans, [&] { ASSERT_TRUE(rig.rt->DrawOnePrimitive(h, D3DPT_TRIANGLELIST, far.data(), 3).Ok()); }),
                  0u);
        EXPECT_TRUE(rig.board().Faults().empty());
    }
}

TEST(Supersampling, WithoutBothBuffersTheSceneIsDrawnStraightIntoTheTarget) {
    D3dRig rig;
    sim::DdSurface* target = rig.Target();
    const ULONG_PTR h = rig.Context(target);
    HalContext& x = rig.Ctx(h);
    ASSERT_TRUE(rig.States(h, {State(D3DRENDERSTATE_ANTIALIAS, 1)}).Ok());
    PlatCardHeapFailAllocations(1, 1); // the colour buffer, not the depth buffer
    ASSERT_TRUE(rig.rt->SceneCapture(h, D3DHAL_SCENE_CAPTURE_START).Ok());
    PlatCardHeapFailAllocations(-1, 0);
    EXPECT_FALSE(x.flags & CTX_SUPERSAMPLED);
    const uintptr_t colour = x.ssColorAddress;
    EXPECT_NE(colour, 0u);
    EXPECT_EQ(x.ssDepthAddress, 0u);
    rig.board().ClearLogs();
    ASSERT_TRUE(rig.rt->DrawOnePrimitive(h, D3DPT_TRIANGLELIST, kPlainTriangle.data(), 3).Ok());
    EXPECT_EQ(rig.PacketsReceived()[0].a, rig.Offset(target));
    ASSERT_TRUE(rig.rt->SceneCapture(h, D3DHAL_SCENE_CAPTURE_END).Ok());
    EXPECT_EQ(rig.board().DrawEvents().size(), 1u) << "no down-filter";
    // The next scene completes the pair, keeping the colour buffer it had.
    ASSERT_TRUE(rig.rt->SceneCapture(h, D3DHAL_SCENE_CAPTURE_START).Ok());
    EXPECT_TRUE(x.flags & CTX_SUPERSAMPLED);
    EXPECT_EQ(x.ssColorAddress, colour);
    // Antialiasing switched off: the next scene draws into the target again.
    ASSERT_TRUE(rig.rt->SceneCapture(h, D3DHAL_SCENE_CAPTURE_END).Ok());
    ASSERT_TRUE(rig.States(h, {State(D3DRENDERSTATE_ANTIALIAS, 0)}).Ok());
    ASSERT_TRUE(rig.rt->SceneCapture(h, D3DHAL_SCENE_CAPTURE_START).Ok());
    EXPECT_FALSE(x.flags & CTX_SUPERSAMPLED);
    rig.board().ClearLogs();
    ASSERT_TRUE(rig.rt->DrawOnePrimitive(h, D3DPT_TRIANGLELIST, kPlainTriangle.data(), 3).Ok());
    EXPECT_EQ(rig.PacketsReceived()[0], (Packet{0x0C20442C, rig.Offset(target), 128, 0xB000000}));
}

TEST(SceneCapture, EveryEndCountsAFrameEvenWithABadHandle) {
    D3dRig rig;
    const ULONG_PTR h = rig.Context(rig.Target());
    gDD.displayStateRestored = 2;
    EXPECT_EQ(rig.rt->SceneCapture(h + 1, D3DHAL_SCENE_CAPTURE_END).result, D3DHAL_CONTEXT_BAD);
    EXPECT_EQ(gDD.d3d.frameCounter, 1u);
    EXPECT_EQ(gDD.displayStateRestored, 0u);
    EXPECT_EQ(rig.rt->SceneCapture(h + 1, D3DHAL_SCENE_CAPTURE_START).result, D3DHAL_CONTEXT_BAD);
    EXPECT_TRUE(rig.rt->SceneCapture(h, D3DHAL_SCENE_CAPTURE_END).Ok());
    EXPECT_EQ(gDD.d3d.frameCounter, 2u);
    // The flip count starts again with the first scene after a context is made.
    gDD.flipCounter = 5;
    ASSERT_TRUE(rig.rt->SceneCapture(h, D3DHAL_SCENE_CAPTURE_START).Ok());
    EXPECT_EQ(gDD.flipCounter, 5u);
    rig.Context(rig.Target());
    gDD.flipCounter = 5;
    ASSERT_TRUE(rig.rt->SceneCapture(h, D3DHAL_SCENE_CAPTURE_START).Ok());
    EXPECT_EQ(gDD.flipCounter, 0u);
}

TEST(SceneCapture, AModeChangeGivesThisProcessesSurfacesNewMemoryAndEveryTextureANewUpload) {
    D3dRig rig({.runtime = {.heapOptions = DDHEAPOPT_TEXTURES_NONLOCAL, .nonLocalBytes = 1u << 20}});
    sim::DdSurface* target = rig.Target();
    const DWORD first = rig.rt->CurrentProcess();
    const ULONG_PTR h = rig.Context(target);
    const DWORD mine = rig.TextureOf(h, rig.Texture(16, 16).at(0));
    ASSERT_TRUE(rig.States(h, {State(D3DRENDERSTATE_TEXTUREHANDLE, mine)}).Ok());
    ASSERT_NE(rig.Tex(mine).copyAddress, 0u);

    rig.rt->StartProcess();
    sim::DdSurface* theirs = rig.Target();
    const DWORD theirTexture = rig.TextureOf(rig.Context(theirs), rig.Texture(16, 16).at(0));
    const uintptr_t theirAddress = theirs->Address();
    rig.rt->SwitchProcess(first);

    const uintptr_t old = target->Address();
    rig.data().revalidate = 1;
    rig.Ctx(h).flags &= ~(CTX_SEND_TARGET | CTX_SEND_TEXTURE);
    ASSERT_TRUE(rig.rt->SceneCapture(h, D3DHAL_SCENE_CAPTURE_START).Ok());
    EXPECT_EQ(rig.data().revalidate, 0u);
    EXPECT_NE(target->Address(), old);
    EXPECT_EQ(target->Address() % 128, 0u);
    const SurfaceRecord* r = LookupAs<SurfaceRecord>(gDD.surfacePool, rig.rt->RecordHandle(target));
    EXPECT_EQ(target->Address(), (r->memory + 128) & ~uintptr_t(127));
    EXPECT_EQ(BlockSize(r->memory), 128u * 32 + 128);
    EXPECT_EQ(theirs->Address(), theirAddress) << "another process's surface keeps its memory";
    for (DWORD t : {mine, theirTexture}) {
        EXPECT_EQ(rig.Tex(t).copyAddress, 0u) << t;
        EXPECT_EQ(rig.Tex(t).state, (uint32_t)(TEXSTATE_NEEDS_COPY | TEXSTATE_UPLOAD)) << t;
    }
    EXPECT_EQ(rig.Ctx(h).flags & (CTX_SEND_TARGET | CTX_WITH_Z | CTX_SEND_TEXTURE),
              CTX_SEND_TARGET | CTX_WITH_Z | CTX_SEND_TEXTURE);
}

// A mode change gives back every block of board memory it replaces: those of the calling
// process's surfaces (two 64 x 64 off-screen surfaces, a flip chain's back buffer and its
// hidden buffers) and of every process's texture copies and palette buffers; another
// process's surfaces keep theirs. Once every surface and context is gone, the allocator
// holds nothing, and no block went back twice.
TEST(SceneCapture, AModeChangeGivesBackTheMemoryItReplaces) {
    DdSetup setup = HiddenBuffers();
    setup.runtime.heapOptions = DDHEAPOPT_TEXTURES_NONLOCAL;
    setup.runtime.nonLocalBytes = 1u << 20;
    D3dRig rig(setup);
    const DWORD first = rig.rt->CurrentProcess();
    std::vector<sim::DdSurface*> mine = rig.Primary(1, DDSCAPS_3DDEVICE);
    ASSERT_NE(mine[1]->lcl.dwReserved1, 0u) << "hidden buffers";
    for (int i = 0; i < 2; ++i) mine.push_back(rig.Offscreen(64, 64));
    const ULONG_PTR h = rig.Context(mine[1]);
    sim::DdPalette pal;
    sim::DdSurface* texture = nullptr;
    const DWORD t = rig.IndexedTexture(h, pal, &texture);
    ASSERT_TRUE(rig.States(h, {State(D3DRENDERSTATE_TEXTUREHANDLE, t)}).Ok());
    ASSERT_NE(rig.Tex(t).copyAddress, 0u);

    const DWORD other = rig.rt->StartProcess();
    sim::DdSurface* theirs = rig.Target();
    const ULONG_PTR theirContext = rig.Context(theirs);
    sim::DdSurface* theirTexture = rig.Texture(16, 16).at(0);
    const DWORD u = rig.TextureOf(theirContext, theirTexture);
    ASSERT_TRUE(rig.States(theirContext, {State(D3DRENDERSTATE_TEXTUREHANDLE, u)}).Ok());
    const WORD theirBlock = [&] {
        for (const PlatCardHeapBlock& b : Blocks())
            if (b.offset <= rig.Offset(theirs) && rig.Offset(theirs) < b.offset + b.size) return b.handle;
        return DMM_NO_HANDLE;
    }();
    rig.rt->SwitchProcess(first);

    rig.data().revalidate = 1;
    ASSERT_TRUE(rig.rt->SceneCapture(h, D3DHAL_SCENE_CAPTURE_START).Ok());
    ASSERT_EQ(rig.Tex(u).copyAddress, 0u);
    EXPECT_EQ(LiveBlocks().count(theirBlock), 1u) << "another process's surface keeps its block";

    rig.rt->EndProcess(other);
    ASSERT_TRUE(rig.rt->ContextDestroy(h).Ok());
    ASSERT_TRUE(rig.rt->DestroySurfaces({texture}).Ok());
    ASSERT_TRUE(rig.rt->DestroySurfaces({mine[0], mine[1]}).Ok());
    ASSERT_TRUE(rig.rt->DestroySurfaces({mine[2]}).Ok());
    ASSERT_TRUE(rig.rt->DestroySurfaces({mine[3]}).Ok());
    EXPECT_EQ(Blocks().size(), 0u) << "blocks the mode change replaced stayed taken";
    EXPECT_EQ(PlatCardHeapBadFrees(), 0u);
}

// Board memory that cannot be had again after a mode change leaves a surface with none: it
// is lost until the application restores it. Locks, blits and draws say so; none of them
// hands address 0 to the application or offset 0 (the screen) to the chip, and no flip
// shows it.
TEST(SceneCapture, ASurfaceLeftWithoutMemoryByAModeChangeIsLost) {
    D3dRig rig;
    std::vector<sim::DdSurface*> screen = rig.Primary(1);
    sim::DdSurface* target = rig.Target();
    const ULONG_PTR h = rig.Context(target);
    rig.data().revalidate = 1;
    PlatCardHeapFailAllocations(0, 4); // the back buffer's and the target's, asked twice each
    ASSERT_TRUE(rig.rt->SceneCapture(h, D3DHAL_SCENE_CAPTURE_START).Ok());
    PlatCardHeapFailAllocations(-1, 0);
    ASSERT_EQ(target->Address(), 0u);
    ASSERT_EQ(screen[1]->Address(), 0u);
    ASSERT_NE(screen[0]->Address(), 0u);
    rig.board().ClearLogs();

    void* address = nullptr;
    EXPECT_EQ(rig.rt->Lock(target, nullptr, &address).result, DDERR_SURFACELOST);
    EXPECT_EQ(rig.Fill(target, Rect(0, 0, 4, 4), 0x1234).result, DDERR_SURFACELOST);
    EXPECT_EQ(rig.Rop(target, Rect(0, 0, 8, 8), screen[0], Rect(0, 0, 8, 8)).result, DDERR_SURFACELOST);
    EXPECT_EQ(rig.Rop(screen[0], Rect(0, 0, 8, 8), target, Rect(0, 0, 8, 8)).result, DDERR_SURFACELOST);
    EXPECT_EQ(rig.Rop(screen[0], Rect(0, 0, 16, 16), target, Rect(0, 0, 8, 8)).result, DDERR_SURFACELOST);
    EXPECT_EQ(rig.rt->DrawOnePrimitive(h, D3DPT_TRIANGLELIST, kPlainTriangle.data(), 3).result, DDERR_SURFACELOST);
    EXPECT_EQ(rig.rt->Flip(screen).result, DDERR_SURFACELOST);
    ASSERT_TRUE(rig.rt->SceneCapture(h, D3DHAL_SCENE_CAPTURE_END).Ok());
    EXPECT_TRUE(rig.board().Writes().empty());
    EXPECT_TRUE(rig.board().DrawEvents().empty());
    EXPECT_TRUE(rig.board().Faults().empty());
}

// A texture in board memory reads its surface's memory. When a mode change gives the surface
// new memory, every level moves with it to where TextureCreate lays it out (the mip chain's
// surfaces, or the levels the driver generates behind level 0) inside the new block, the
// context it is bound to draws from there, and generated levels are made there again at the
// next binding.
TEST(SceneCapture, ABoardTexturesLevelsFollowItsSurfaceIntoItsNewMemory) {
    struct Case {
        const char* name;
        DWORD chain;      // surfaces of a mip chain; 0: one surface
        uint16_t autoMips;
        uint32_t levels;
    } cases[] = {{"one level", 0, 0, 1}, {"mip chain", 4, 0, 4}, {"generated levels", 0, 1, 5}};
    for (const Case& k : cases) {
        D3dRig rig({.runtime = {.autoMipOption = k.autoMips}});
        const ULONG_PTR h = rig.Context(rig.Target());
        std::vector<sim::DdSurface*> levels = rig.Texture(32, 16, nullptr, k.chain);
        const DWORD t = rig.TextureOf(h, levels[0]);
        ASSERT_TRUE(rig.States(h, {State(D3DRENDERSTATE_TEXTUREHANDLE, t)}).Ok()) << k.name;
        const HalTexture& x = rig.Tex(t);
        ASSERT_EQ(x.kind, (uint32_t)TEXKIND_BOARD) << k.name;
        ASSERT_EQ(x.state, 0u) << k.name;
        const uint32_t before = x.levelOffset[0];

        rig.data().revalidate = 1;
        ASSERT_TRUE(rig.rt->SceneCapture(h, D3DHAL_SCENE_CAPTURE_START).Ok()) << k.name;
        const SurfaceRecord* r = LookupAs<SurfaceRecord>(gDD.surfacePool, rig.rt->RecordHandle(levels[0]));
        ASSERT_NE(levels[0]->Address(), 0u) << k.name;
        EXPECT_NE(x.levelOffset[0], before) << k.name;
        uint32_t offset = rig.Offset(levels[0]);
        for (uint32_t i = 0; i < k.levels; ++i) {
            if (k.chain) {
                EXPECT_EQ(rig.Offset(levels[i]), offset) << k.name << " surface " << i;
            }
            EXPECT_EQ(x.levelOffset[i], offset) << k.name << " level " << i;
            EXPECT_EQ(rig.Ctx(h).levelOffsets[i], offset) << k.name << " bound level " << i;
            offset += x.levelSize[i];
        }
        EXPECT_LE(offset, r->memory - rig.data().boardBase + BlockSize(r->memory)) << k.name << ": inside the block";
        EXPECT_EQ(x.state, k.autoMips ? (uint32_t)TEXSTATE_GENERATE_MIPS : 0u) << k.name;

        rig.board().ClearLogs();
        ASSERT_TRUE(rig.rt->DrawOnePrimitive(h, D3DPT_TRIANGLELIST, kPlainTriangle.data(), 3).Ok()) << k.name;
        ASSERT_EQ(rig.board().DrawEvents().size(), 1u) << k.name;
        EXPECT_EQ(rig.board().DrawEvents()[0].texLevel0, rig.Offset(levels[0])) << k.name;

        rig.board().ClearLogs();
        ASSERT_TRUE(rig.States(h, {State(D3DRENDERSTATE_TEXTUREHANDLE, t)}).Ok()) << k.name;
        std::vector<uint32_t> made; // the destination of each generated level
        for (const Packet& p : rig.PacketsReceived())
            if (p.header == 0x0800442C) made.push_back(p.a);
        EXPECT_EQ(made, std::vector<uint32_t>(x.levelOffset + 1, x.levelOffset + (k.autoMips ? k.levels : 1))) << k.name;
        EXPECT_EQ(x.state, 0u) << k.name;
    }
}

// A texture whose surface a mode change left without memory is lost with it: a draw with it
// says so and draws nothing, binding it makes no levels at offset 0 (the screen), and a later
// mode change that finds memory gives it its levels back.
TEST(SceneCapture, ABoardTextureWhoseSurfaceGotNoMemoryIsNotReadFromTheScreen) {
    D3dRig rig({.runtime = {.autoMipOption = 1}});
    sim::DdSurface* target = rig.Target();
    const ULONG_PTR h = rig.Context(target);
    sim::DdSurface* s = rig.Texture(32, 16).at(0);
    const DWORD t = rig.TextureOf(h, s);
    ASSERT_TRUE(rig.States(h, {State(D3DRENDERSTATE_TEXTUREHANDLE, t)}).Ok());
    rig.data().revalidate = 1;
    PlatCardHeapFailAllocations(1, 2); // the texture's, after the target's, asked twice
    ASSERT_TRUE(rig.rt->SceneCapture(h, D3DHAL_SCENE_CAPTURE_START).Ok());
    PlatCardHeapFailAllocations(-1, 0);
    ASSERT_NE(target->Address(), 0u);
    ASSERT_EQ(s->Address(), 0u);

    rig.board().ClearLogs();
    EXPECT_EQ(rig.rt->DrawOnePrimitive(h, D3DPT_TRIANGLELIST, kPlainTriangle.data(), 3).result, DDERR_SURFACELOST);
    ASSERT_TRUE(rig.States(h, {State(D3DRENDERSTATE_TEXTUREHANDLE, t)}).Ok());
    EXPECT_EQ(rig.rt->DrawOnePrimitive(h, D3DPT_TRIANGLELIST, kPlainTriangle.data(), 3).result, DDERR_SURFACELOST);
    EXPECT_TRUE(rig.board().Packets().empty());
    EXPECT_TRUE(rig.board().Faults().empty());

    rig.data().revalidate = 1;
    ASSERT_TRUE(rig.rt->SceneCapture(h, D3DHAL_SCENE_CAPTURE_START).Ok());
    ASSERT_NE(s->Address(), 0u);
    rig.board().ClearLogs();
    ASSERT_TRUE(rig.rt->DrawOnePrimitive(h, D3DPT_TRIANGLELIST, kPlainTriangle.data(), 3).Ok());
    ASSERT_EQ(rig.board().DrawEvents().size(), 1u);
    EXPECT_EQ(rig.board().DrawEvents()[0].texLevel0, rig.Offset(s));
}

// A palettised texture's palette buffer goes with the old mode too. The context it is bound to
// loads its palette from the new buffer before its next draw, with the palette copied into it
// again, whether or not it had loaded the old one yet; without a new buffer it loads none,
// never the old one's, and the next mode change gives it one.
TEST(SceneCapture, ABoundPalettisedTextureLoadsItsPaletteFromItsNewBuffer) {
    struct Case {
        const char* name;
        bool drawnBefore; // the old palette loaded before the mode change
        bool buffer;      // a new palette buffer can be had
    } cases[] = {{"loaded", true, true}, {"not loaded yet", false, true}, {"no new buffer", false, false}};
    for (const Case& k : cases) {
        D3dRig rig;
        const ULONG_PTR h = rig.Context(rig.Target());
        sim::DdPalette pal;
        pal.Set(0, {{0x10, 0x20, 0x30, 0}, {0x40, 0x50, 0x60, 0}});
        const DWORD t = rig.IndexedTexture(h, pal);
        ASSERT_TRUE(rig.States(h, {State(D3DRENDERSTATE_TEXTUREHANDLE, t)}).Ok()) << k.name;
        if (k.drawnBefore) {
            ASSERT_TRUE(rig.rt->DrawOnePrimitive(h, D3DPT_TRIANGLELIST, kPlainTriangle.data(), 3).Ok()) << k.name;
        }
        const uintptr_t old = rig.Tex(t).paletteAddress;

        rig.data().revalidate = 1;
        if (!k.buffer) PlatCardHeapFailAllocations(2, 1); // after the target's and the texture's memory
        ASSERT_TRUE(rig.rt->SceneCapture(h, D3DHAL_SCENE_CAPTURE_START).Ok()) << k.name;
        PlatCardHeapFailAllocations(-1, 0);
        const uintptr_t fresh = rig.Tex(t).paletteAddress;
        ASSERT_EQ(fresh != 0, k.buffer) << k.name;
        ASSERT_NE(fresh, old) << k.name;

        rig.board().ClearLogs();
        ASSERT_TRUE(rig.rt->DrawOnePrimitive(h, D3DPT_TRIANGLELIST, kPlainTriangle.data(), 3).Ok()) << k.name;
        std::vector<Packet> loads;
        for (const Packet& p : rig.PacketsReceived())
            if (p.header == 0x1C8C4818) loads.push_back(p);
        if (!k.buffer) {
            EXPECT_TRUE(loads.empty()) << k.name;
            rig.data().revalidate = 1;
            ASSERT_TRUE(rig.rt->SceneCapture(h, D3DHAL_SCENE_CAPTURE_START).Ok()) << k.name;
            EXPECT_NE(rig.Tex(t).paletteAddress, 0u) << k.name << ": the next mode change";
            continue;
        }
        EXPECT_EQ(loads, (std::vector<Packet>{{0x1C8C4818, (uint32_t)(fresh - rig.data().boardBase), 11, 0}})) << k.name;
        const auto* entries = reinterpret_cast<const uint8_t*>(fresh);
        EXPECT_EQ(std::vector<uint8_t>(entries, entries + 8),
                  (std::vector<uint8_t>{0x30, 0x20, 0x10, 255, 0x60, 0x50, 0x40, 255})) << k.name;
    }
}

// The runtime frees a surface's objects whatever DestroySurface answers, so nothing of the
// surface may stay behind it: neither when a mode change had left it without memory nor when
// the wait for a hung chip runs out (both destroys answer DD_OK). Its record goes, every block
// it held goes back (on a hung chip once the chip has run again), and the next mode change,
// which walks the records, finds none of it.
TEST(SceneCapture, ADestroyedSurfaceLeavesNoRecordForTheNextModeChange) {
    struct Case {
        const char* name;
        std::vector<sim::DdSurface*> (*make)(D3dRig&);
        bool hung; // else a mode change left it without memory
    } cases[] = {
        {"texture left without memory", [](D3dRig& r) { return r.Texture(32, 16); }, false},
        {"mip chain left without memory", [](D3dRig& r) { return r.Texture(32, 16, nullptr, 3); }, false},
        {"Z buffer left without memory", [](D3dRig& r) { return std::vector{r.ZBuffer()}; }, false},
        {"off-screen surface left without memory", [](D3dRig& r) { return std::vector{r.Offscreen(32, 16)}; }, false},
        {"off-screen surface on a hung chip", [](D3dRig& r) { return std::vector{r.Offscreen(32, 16)}; }, true},
        {"flip chain with hidden buffers on a hung chip", [](D3dRig& r) { return r.Primary(1, DDSCAPS_3DDEVICE); },
         true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        D3dRig rig(SmallRing(HiddenBuffers()));
        const ULONG_PTR h = rig.Context(rig.Target());
        const std::set<WORD> before = LiveBlocks();
        std::vector<sim::DdSurface*> made = k.make(rig);
        std::vector<uint32_t> records;
        for (const sim::DdSurface* s : made) records.push_back(rig.rt->RecordHandle(s));
        if (made[0]->lcl.ddsCaps.dwCaps & DDSCAPS_TEXTURE) rig.TextureOf(h, made[0]); // a texture views it
        std::set<WORD> left = before;
        if (k.hung) {
            // Each surface on its own, with a fill into it that the hung chip holds (no flip
            // has moved the chain's memory round).
            ringtest::Stop(rig.board());
            for (sim::DdSurface* s : made) {
                ASSERT_TRUE(rig.Fill(s, Rect(0, 0, 4, 4), 1).Ok());
                EXPECT_EQ(rig.rt->DestroySurfaces({s}).result, DD_OK);
            }
            EXPECT_NE(LiveBlocks(), left) << "waiting while the chip may still draw into it";
        } else {
            rig.data().revalidate = 1;
            PlatCardHeapFailAllocations(1, 2); // the target's memory, not this surface's (asked twice)
            ASSERT_TRUE(rig.rt->SceneCapture(h, D3DHAL_SCENE_CAPTURE_START).Ok());
            PlatCardHeapFailAllocations(-1, 0);
            ASSERT_EQ(made[0]->Address(), 0u);
            left = LiveBlocks(); // the mode change gave its old block back
            EXPECT_TRUE(rig.rt->DestroySurfaces(made).Ok());
        }
        rig.Resume();
        if (k.hung) rig.AllocateOnce();
        for (uint32_t r : records) EXPECT_EQ(HandleLookup(gDD.surfacePool, r), nullptr) << "record " << r;
        EXPECT_EQ(LiveBlocks(), left);
        EXPECT_EQ(PlatCardHeapBadFrees(), 0u);

        rig.data().revalidate = 1;
        EXPECT_TRUE(rig.rt->SceneCapture(h, D3DHAL_SCENE_CAPTURE_START).Ok());
        EXPECT_TRUE(rig.board().Faults().empty());
    }
}

// A surface of no pixels is refused. Every other one keeps memory of its own through a mode
// change: what the mode change gives a target lies apart from the surfaces made after it,
// and a draw on the target changes no byte beside it.
TEST(SceneCapture, ATargetsNewMemoryIsItsOwnAndADrawStaysInside) {
    D3dRig rig;
    std::vector<sim::DdSurface*> none;
    EXPECT_EQ(rig.rt->CreateSurfaces(DdRig::Desc(34, 0, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE), &none).result,
              DDERR_INVALIDPARAMS);
    EXPECT_TRUE(none.empty());
    sim::DdSurface* target = rig.Target(34, 1);
    const ULONG_PTR h = rig.Context(target);
    rig.data().revalidate = 1;
    ASSERT_TRUE(rig.rt->SceneCapture(h, D3DHAL_SCENE_CAPTURE_START).Ok());
    sim::DdSurface* texture = rig.Texture(32, 16).at(0);
    const DdRig::Span t = rig.SpanOf(target), x = rig.SpanOf(texture);
    EXPECT_TRUE(t.offset + t.bytes <= x.offset || x.offset + x.bytes <= t.offset)
        << "target at " << t.offset << ", texture at " << x.offset;

    const std::vector<uint8_t> before = rig.MemoryNow();
    const std::vector<D3DTLVERTEX> tall = {Vertex(0, 0), Vertex(34, 0), Vertex(0, 40)};
    ASSERT_TRUE(rig.rt->DrawOnePrimitive(h, D3DPT_TRIANGLELIST, tall.data(), 3).Ok());
    ASSERT_EQ(rig.board().DrawEvents().size(), 1u);
    EXPECT_EQ(DdRig::BytesChanged(before, rig.MemoryNow(), {t}), 0u);
}

// A scene begin whose wait for the engine runs out on a hung chip answers the error and
// leaves the mode change to be caught up with: the next scene begin, with the chip running,
// gives the surfaces their new memory.
TEST(SceneCapture, AModeChangeAHungChipHeldUpIsCaughtUpWithLater) {
    D3dRig rig(SmallRing());
    sim::DdSurface* target = rig.Target();
    const ULONG_PTR h = rig.Context(target);
    const uintptr_t old = target->Address();
    rig.data().revalidate = 1;
    rig.Hang();
    EXPECT_EQ(rig.rt->SceneCapture(h, D3DHAL_SCENE_CAPTURE_START).result, DDERR_GENERIC);
    rig.Resume();
    EXPECT_EQ(rig.data().revalidate, 1u);
    ASSERT_TRUE(rig.rt->SceneCapture(h, D3DHAL_SCENE_CAPTURE_START).Ok());
    EXPECT_EQ(rig.data().revalidate, 0u);
    EXPECT_NE(target->Address(), old);
}

// The hidden buffers that rotate behind a back buffer lose their memory in a mode change as
// the back buffer does, and take new memory with it: the chain's flips then take turns among
// the screen, the new back buffer and the new hidden buffers, never showing or drawing into
// memory the mode change took, nor the screen from two places.
TEST(SceneCapture, AModeChangeGivesTheHiddenFlipBuffersNewMemory) {
    D3dRig rig(HiddenBuffers());
    std::vector<sim::DdSurface*> chain = rig.Primary(1, DDSCAPS_3DDEVICE);
    const auto* set = reinterpret_cast<const FlipBufferSet*>(chain[1]->lcl.dwReserved1);
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->count, 2u);
    const ULONG_PTR h = rig.Context(chain[1]);
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(rig.rt->Flip(chain).Ok());
    const std::set<uintptr_t> old = {chain[0]->Address(), chain[1]->Address(), set->address1, set->address2};
    ASSERT_EQ(old.size(), 4u);

    rig.data().revalidate = 1;
    ASSERT_TRUE(rig.rt->SceneCapture(h, D3DHAL_SCENE_CAPTURE_START).Ok());
    const uintptr_t screen = rig.data().primaryAddress;
    ASSERT_EQ(chain[0]->Address(), screen);
    ASSERT_EQ(set->count, 2u);
    const std::set<uintptr_t> fresh = {screen, chain[1]->Address(), set->address1, set->address2};
    EXPECT_EQ(fresh.size(), 4u);
    for (uintptr_t m : {chain[1]->Address(), set->address1, set->address2}) EXPECT_EQ(old.count(m), 0u) << m;

    std::set<uintptr_t> shown;
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(rig.rt->Flip(chain).Ok()) << i;
        EXPECT_NE(chain[0]->Address(), chain[1]->Address()) << i;
        shown.insert(chain[0]->Address());
    }
    EXPECT_EQ(shown, fresh);
}

// Flips hand the global objects round the chain, so the back buffer may carry the primary's
// record when the mode changes or when the chain goes. Whatever the flips did before and
// after, the front shows the screen, the mode change gives back each block it replaces, and
// destroying the chain gives back every block the mode change took, once, and frees nothing
// the driver did not take (the screen lies at board offset 0 here, where a handle that names
// no block seems to lie too).
TEST(SceneCapture, AfterFlipsAndAModeChangeDestroyingTheChainFreesExactlyTheNewBlocks) {
    struct Case {
        int before, after; // flips
        bool hidden;       // hidden flip buffers behind the back buffer
    } cases[] = {{0, 0, false}, {1, 0, false}, {1, 1, false}, {0, 1, false}, {1, 0, true}, {1, 1, true}};
    for (const Case& k : cases) {
        const std::string name = std::to_string(k.before) + " + " + std::to_string(k.after) +
                                 (k.hidden ? " flips, hidden buffers" : " flips");
        D3dRig rig(k.hidden ? HiddenBuffers() : DdSetup{});
        const std::set<WORD> before = LiveBlocks();
        std::vector<sim::DdSurface*> chain = rig.Primary(1, DDSCAPS_3DDEVICE);
        ASSERT_EQ(chain[1]->lcl.dwReserved1 != 0, k.hidden) << name;
        const ULONG_PTR h = rig.Context(chain[1]);
        for (int i = 0; i < k.before; ++i) ASSERT_TRUE(rig.rt->Flip(chain).Ok()) << name;
        const size_t held = LiveBlocks().size();

        rig.data().revalidate = 1;
        ASSERT_TRUE(rig.rt->SceneCapture(h, D3DHAL_SCENE_CAPTURE_START).Ok()) << name;
        EXPECT_EQ(chain[0]->Address(), rig.data().primaryAddress) << name;
        EXPECT_EQ(LiveBlocks().size(), held) << name << ": the blocks replaced went back";
        for (int i = 0; i < k.after; ++i) ASSERT_TRUE(rig.rt->Flip(chain).Ok()) << name;

        ASSERT_TRUE(rig.rt->ContextDestroy(h).Ok()) << name;
        rig.rt->DestroySurfaces(chain);
        EXPECT_EQ(PlatCardHeapBadFrees(), 0u) << name;
        EXPECT_EQ(LiveBlocks(), before) << name;
        EXPECT_FALSE(HandleFirst(gDD.surfacePool, nullptr)) << name;
    }
}

} // namespace
