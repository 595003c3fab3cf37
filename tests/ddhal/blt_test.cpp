// Blits: fills and same-size copies pixel for pixel on the board model; stretched, rotated
// and YUV blits word for word and as the draw events the board kept.
#include "blt.h"
#include "dd_fixture.h"
#include "pools.h"

namespace {

using Surface = sim::DdSurface;

// Reads the whole surface from the board model as one flat row-major vector, so pixel x, y sits at
// index y * Width + x. The tests use it both for the reference taken before a blit and for the
// result after it.
std::vector<uint32_t> Snapshot(DdRig& rig, const Surface* s) {
    return rig.board().ReadRect(rig.Offset(s), s->Pitch(), 0, 0, s->Width(), s->Height());
}

// Every pixel of the surface against a reference image.
void ExpectImage(DdRig& rig, const Surface* s, const std::vector<uint32_t>& want, const char* what) {
    // Stops at the first pixel that differs and reports it as x, y from the flat index. In a
    // 64-wide surface, index 130 is reported as pixel 2, 2. `want` must hold at least as many
    // entries as the surface.
    const std::vector<uint32_t> got = Snapshot(rig, s);
    for (uint32_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(got[i], want[i]) << what << ": pixel " << i % s->Width() << ", " << i / s->Width();
}

// After any blit the 2D destination registers must point back at the screen (its offset, pitch and
// format from the shared data) and the copy direction must be back at 0. Otherwise later work that
// expects the screen as its destination would land in the blit's surface or run reversed.
void ExpectScreen2D(DdRig& rig) {
    const DriverSharedData& s = rig.data();
    sim::Board& b = rig.board();
    EXPECT_EQ(b.Peek(REG_DEST_OFFSET), s.screenOffset);
    EXPECT_EQ(b.Peek(REG_DEST_PITCH), s.screenPitch);
    EXPECT_EQ(b.Peek(REG_DEST_FORMAT), s.screenDestFormat);
    EXPECT_EQ(b.Peek(REG_2D_DIRECTION), 0u);
}

// ---- fills ------------------------------------------------------------------------------------------

TEST(Blt, FillsWriteExactlyTheirRectangle) {
    // For the two ROP fills the value is unused and the written pixel is all zeros or all sixteen
    // ones. For colour and depth fills the value goes through unchanged.
    struct Case {
        const char* name;
        DWORD flags;
        DWORD rop;
        uint32_t value;    // fill colour or depth
        uint32_t expected; // the pixel written
    } cases[] = {
        {"colour fill", DDBLT_COLORFILL, 0, 0x1234, 0x1234},
        {"depth fill", DDBLT_DEPTHFILL, 0, 0xBEEF, 0xBEEF},
        {"BLACKNESS", DDBLT_ROP, BLACKNESS, 0, 0x0000},
        {"WHITENESS", DDBLT_ROP, WHITENESS, 0, 0xFFFF},
    };
    // Each case gets a fresh rig, so no case sees another's pixels or packets.
    for (const Case& c : cases) {
        DdRig rig;
        Surface* s = rig.Offscreen(64, 48);
        rig.Paint(s, 64, 48);
        std::vector<uint32_t> want = Snapshot(rig, s);
        // Rect takes x, y, width, height here, so Rect(5, 7, 30, 20) covers columns 5..34 and rows
        // 7..26 and nothing else.
        for (uint32_t y = 7; y < 7 + 20; ++y)
            for (uint32_t x = 5; x < 5 + 30; ++x) want[y * 64 + x] = c.expected;
        DDBLTFX fx{};
        fx.dwFillColor = c.value;
        fx.dwROP = c.rop;
        // The destination rectangle is the only geometry passed. Both source arguments are null
        // because a fill reads no surface.
        ASSERT_TRUE(rig.rt->Blt(s, Rect(5, 7, 30, 20), nullptr, nullptr, c.flags, fx).Ok()) << c.name;
        ExpectImage(rig, s, want, c.name);
        ExpectScreen2D(rig);
    }
}

// The third packet carries the size as (30 << 16) | 20 and the origin as (5 << 16) | 7, both taken
// from Rect(5, 7, 30, 20). Its 128 equals 64 pixels at two bytes each. The last packet carries the
// same screen format, offset and pitch that ExpectScreen2D reads back.
TEST(Blt, BlacknessGoesOutAsTheFillPackets) {
    DdRig rig;
    Surface* s = rig.Offscreen(64, 48);
    const DriverSharedData& d = rig.data();
    DDBLTFX fx{};
    fx.dwROP = BLACKNESS;
    ASSERT_TRUE(rig.rt->Blt(s, Rect(5, 7, 30, 20), nullptr, nullptr, DDBLT_ROP, fx).Ok());
    const std::vector<sim::PacketRecord> p = rig.board().Packets();
    // This is an ASSERT rather than an EXPECT, so the indexing of p[0..3] below cannot run past
    // the log.
    ASSERT_EQ(p.size(), 4u);
    const uint32_t want[4][4] = {
        {0x0C742048, 0x10C01, 0x3000000, 0},
        {0x0C68442C, rig.Offset(s), 128, 0},
        {0x1C8C906C, 0, (30u << 16) | 20, (5u << 16) | 7},
        {0x0C442C20, d.screenDestFormat, d.screenOffset, d.screenPitch},
    };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(p[i].header, want[i][0]) << i;
        for (int k = 0; k < 3; ++k) EXPECT_EQ(p[i].data[k], want[i][k + 1]) << i << "." << k;
    }
}

// ---- same-size copies ----------------------------------------------------------------------------------

// Within one surface, overlapping in every direction: the far edge goes first where it must.
TEST(Blt, OverlappingCopiesWithinASurfaceAreExactInEveryDirection) {
    // Each pair is the destination's shift from the source. Ten pixels against a 100-pixel square
    // gives overlap in all eight directions, and 0, 0 copies the square onto itself.
    const int moves[][2] = {{10, 0}, {-10, 0}, {0, 10}, {0, -10}, {10, 10}, {-10, -10}, {10, -10}, {-10, 10}, {0, 0}};
    for (const auto& m : moves) {
        DdRig rig;
        Surface* s = rig.Offscreen(160, 140);
        rig.Paint(s, 160, 140);
        std::vector<uint32_t> want = Snapshot(rig, s);
        // The reference reads from the unchanged copy. Reading from `want` while writing into it
        // would pick up already-moved pixels for overlapping moves, which is the same hazard the
        // driver's copy order must avoid.
        const std::vector<uint32_t> before = want;
        // With the source at 20, 20 and shifts of ±10, both 100 × 100 squares stay inside 10..129
        // on each axis, within the 160 × 140 surface.
        const int sx = 20, sy = 20, dx = sx + m[0], dy = sy + m[1];
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) want[(dy + y) * 160 + dx + x] = before[(sy + y) * 160 + sx + x];
        ASSERT_TRUE(rig.Rop(s, Rect(dx, dy, 100, 100), s, Rect(sx, sy, 100, 100)).Ok());
        ExpectImage(rig, s, want, "copy");
        ExpectScreen2D(rig);
    }
}

TEST(Blt, ACopyMovedRightStartsFromTheRightEdges) {
    DdRig rig;
    Surface* s = rig.Offscreen(160, 120);
    // The destination is 10 pixels right of the source on the same rows, so the copy must read
    // each row from its right end.
    ASSERT_TRUE(rig.Rop(s, Rect(30, 10, 100, 100), s, Rect(20, 10, 100, 100)).Ok());
    const std::vector<sim::PacketRecord> p = rig.board().Packets();
    ASSERT_EQ(p.size(), 6u);
    EXPECT_EQ(p[0].header, 0x0C742048u);
    EXPECT_EQ(p[0].data[0], 0xC01u);
    EXPECT_EQ(p[1].header, 0x08004028u);
    EXPECT_EQ(p[2].header, 0x0C94442Cu);
    EXPECT_EQ(p[2].data[2], 2u) << "right to left";
    EXPECT_EQ(p[3].header, 0x0C8C8890u);
    EXPECT_EQ(p[3].data[0], (100u << 16) | 100);
    // The corners are inclusive. The source's right edge is 20 + 100 - 1 = 119 and the
    // destination's is 30 + 100 - 1 = 129, both on row 10.
    EXPECT_EQ(p[3].data[1], (119u << 16) | 10) << "the source's right edge";
    EXPECT_EQ(p[3].data[2], (129u << 16) | 10) << "the destination's right edge";
    EXPECT_EQ(p[4].header, 0x0C402820u);
    EXPECT_EQ(p[5].header, 0x0C442C94u);
    EXPECT_EQ(p[5].data[0], 0u);
}

// Reference model of each raster operation on 16-bit pixels. The forms with ~ are masked to 0xFFFF
// because ~ on a uint32_t also sets the upper 16 bits; for example NOTSRCCOPY of 0x1234 gives
// 0xEDCB. XOR, AND and OR of 16-bit inputs cannot leave 16 bits. The default returns the source,
// which covers SRCCOPY.
uint32_t Apply(DWORD rop, uint32_t s, uint32_t d) {
    switch (rop) {
    case NOTSRCERASE: return ~(s | d) & 0xFFFF;
    case NOTSRCCOPY: return ~s & 0xFFFF;
    case SRCERASE: return s & ~d & 0xFFFF;
    case DSTINVERT: return ~d & 0xFFFF;
    case SRCINVERT: return s ^ d;
    case SRCAND: return s & d;
    case MERGEPAINT: return (~s | d) & 0xFFFF;
    case SRCPAINT: return s | d;
    default: return s;
    }
}

TEST(Blt, EveryAnnouncedRasterOperationCombinesSourceAndDestination) {
    for (DWORD rop : {NOTSRCERASE, NOTSRCCOPY, SRCERASE, DSTINVERT, SRCINVERT, SRCAND, MERGEPAINT, SRCCOPY, SRCPAINT}) {
        DdRig rig;
        Surface* src = rig.Offscreen(32, 16);
        Surface* dst = rig.Offscreen(32, 16);
        rig.Paint(src, 32, 16);
        for (uint32_t y = 0; y < 16; ++y)
            for (uint32_t x = 0; x < 32; ++x) rig.SetPixel(dst, x, y, (x * 977 + y * 31) & 0xFFFF);
        std::vector<uint32_t> want = Snapshot(rig, dst);
        const std::vector<uint32_t> s = Snapshot(rig, src);
        // One index serves both images because both surfaces are 32 × 16 and both rectangles cover
        // them whole.
        for (uint32_t i = 0; i < want.size(); ++i) want[i] = Apply(rop, s[i], want[i]);
        ASSERT_TRUE(rig.Rop(dst, Rect(0, 0, 32, 16), src, Rect(0, 0, 32, 16), rop).Ok());
        ExpectImage(rig, dst, want, "raster operation");
    }
}

TEST(Blt, ColourKeysLeaveTheKeyedPixels) {
    for (bool sourceKey : {true, false}) {
        DdRig rig;
        Surface* src = rig.Offscreen(16, 16);
        Surface* dst = rig.Offscreen(16, 16);
        // The key can only match where the pattern places it. Source pixels elsewhere are 0x1000 +
        // x (0x1000..0x100F) and destination pixels 0x2000 + y, neither of which can equal 0x0F0F.
        const uint32_t key = 0x0F0F;
        for (uint32_t y = 0; y < 16; ++y)
            for (uint32_t x = 0; x < 16; ++x) {
                rig.SetPixel(src, x, y, (x + y) % 3 == 0 ? key : 0x1000 + x);
                rig.SetPixel(dst, x, y, (x + 2 * y) % 4 == 0 ? key : 0x2000 + y);
            }
        std::vector<uint32_t> want = Snapshot(rig, dst);
        const std::vector<uint32_t> s = Snapshot(rig, src);
        // With a source key every source pixel except the key is copied. With a destination key
        // only destination pixels equal to the key are replaced.
        for (uint32_t i = 0; i < want.size(); ++i)
            if (sourceKey ? s[i] != key : want[i] == key) want[i] = s[i];
        // Only the low value of the key is set, and the high value stays 0.
        DDBLTFX fx{};
        (sourceKey ? fx.ddckSrcColorkey : fx.ddckDestColorkey).dwColorSpaceLowValue = key;
        ASSERT_TRUE(rig.Rop(dst, Rect(0, 0, 16, 16), src, Rect(0, 0, 16, 16), SRCCOPY,
                            sourceKey ? DDBLT_KEYSRCOVERRIDE : DDBLT_KEYDESTOVERRIDE, fx)
                        .Ok());
        ExpectImage(rig, dst, want, sourceKey ? "source key" : "destination key");
        // The low three bits of the first packet's second word must differ between the two modes:
        // 4 for a source key and 7 for a destination key.
        EXPECT_EQ(rig.board().Packets().at(0).data[1] & 7, sourceKey ? 4u : 7u);
    }
}

// ---- textured blits -------------------------------------------------------------------------------------

struct Corners {
    // One entry per vertex of the first three vertices. As the expected values show, vertex 0 is
    // the top-left corner, vertex 1 the top-right and vertex 2 the bottom-left. S and T are in
    // source pixels, not normalised.
    float x[3], y[3], s[3], t[3];
};

// Reads float slots 0 and 1 (position) and slots 6 and 7 (texture coordinates) of each vertex the
// board recorded for the draw.
Corners CornersOf(const sim::DrawEvent& e) {
    Corners c;
    for (int k = 0; k < 3; ++k) {
        c.x[k] = e.VertexFloat(k, 0);
        c.y[k] = e.VertexFloat(k, 1);
        c.s[k] = e.VertexFloat(k, 6);
        c.t[k] = e.VertexFloat(k, 7);
    }
    return c;
}

// Equality is exact because every expected corner is a whole number that the driver must reproduce
// without rounding.
void ExpectCorners(const sim::DrawEvent& e, const Corners& want, const std::string& what) {
    const Corners got = CornersOf(e);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(got.x[k], want.x[k]) << what << " X" << k;
        EXPECT_EQ(got.y[k], want.y[k]) << what << " Y" << k;
        EXPECT_EQ(got.s[k], want.s[k]) << what << " S" << k;
        EXPECT_EQ(got.t[k], want.t[k]) << what << " T" << k;
    }
}

TEST(Blt, AStretchDrawsOneTexturedRectangle) {
    DdRig rig;
    auto screen = rig.Primary(0);
    Surface* src = rig.Offscreen(128, 128);
    // Rect(8, 4, 100, 100) is stretched to Rect(40, 30, 200, 150): twice as wide and one and a
    // half times as tall.
    ASSERT_TRUE(rig.Rop(screen[0], Rect(40, 30, 200, 150), src, Rect(8, 4, 100, 100)).Ok());
    EXPECT_EQ(rig.Headers(), (std::vector<uint32_t>{0x08008C48, 0x0C848048, 0x0CD07420, 0x0C442C38, 0x7C74706C,
                                                     0x70B4D494, 0x70D8B898, 0x709CBC7C, 0x70C0A080, 0x140000DC,
                                                     0x1C28206C, 0x0C40442C}));
    const std::vector<sim::PacketRecord> p = rig.board().Packets();
    EXPECT_EQ(p[1].data[0], 0x400C09u);
    EXPECT_EQ(p[1].data[1], (40u << 16) | 30);
    // The packet's bottom-right corner is inclusive: 40 + 200 - 1 = 239 and 30 + 150 - 1 = 179.
    // The vertices below use the exclusive edges 240 and 180 instead.
    EXPECT_EQ(p[1].data[2], (239u << 16) | 179);
    EXPECT_EQ(p[2].data[2], rig.Offset(src)) << "the texture is the source";
    EXPECT_EQ(p[3].data[0], src->Pitch());
    EXPECT_EQ(p[4].data[1], 0x10000000u);
    EXPECT_EQ(p[4].data[2], 0x12990001u) << "a 512 × 512 texture of 5-6-5 texels";
    const auto draws = rig.board().DrawEvents();
    ASSERT_EQ(draws.size(), 1u);
    // S runs 8..108 and T runs 4..104, exactly the source rectangle, read from a texture based at
    // the source surface itself.
    ExpectCorners(draws[0], {{40, 240, 40}, {30, 30, 180}, {8, 108, 8}, {4, 4, 104}}, "stretch");
    EXPECT_EQ(draws[0].texLevel0, rig.Offset(src));
    ExpectScreen2D(rig);
}

// 640 × 480 into 320 × 240: tiles of 128 then 256 columns and 224 then 256 rows, each drawn
// from a texture that starts on its 256-column boundary and its first row.
TEST(Blt, AWideStretchGoesOutInTiles) {
    DdRig rig;
    auto screen = rig.Primary(0);
    Surface* src = rig.Offscreen(640, 480);
    // This halves both sides: 640 × 480 into 320 × 240.
    ASSERT_TRUE(rig.Rop(screen[0], Rect(0, 0, 320, 240), src, Rect(0, 0, 640, 480)).Ok());
    const auto draws = rig.board().DrawEvents();
    ASSERT_EQ(draws.size(), 6u);
    // Each tile's S and T are relative to its texture origin. For tile 2 the origin is column 256,
    // so S = 128 is source column 384, drawn at x = 384 / 2 = 192. Leading with a 128-column tile
    // makes the later 256-column tiles end on the source's right edge.
    struct Tile {
        float x0, x1, y0, y1, s0, s1, t0, t1;
        uint32_t originX, originY;
    } tiles[] = {
        {0, 64, 0, 112, 0, 128, 0, 224, 0, 0},       {64, 192, 0, 112, 128, 384, 0, 224, 0, 0},
        {192, 320, 0, 112, 128, 384, 0, 224, 256, 0}, {0, 64, 112, 240, 0, 128, 0, 256, 0, 224},
        {64, 192, 112, 240, 128, 384, 0, 256, 0, 224}, {192, 320, 112, 240, 128, 384, 0, 256, 256, 224},
    };
    for (int i = 0; i < 6; ++i) {
        const Tile& t = tiles[i];
        ExpectCorners(draws[i], {{t.x0, t.x1, t.x0}, {t.y0, t.y0, t.y1}, {t.s0, t.s1, t.s0}, {t.t0, t.t0, t.t1}},
                      "tile " + std::to_string(i));
        // The tile's texture base moves two bytes per column and one pitch per row. For tile 5
        // that is 256 × 2 = 512 bytes plus 224 pitches past the source's offset.
        EXPECT_EQ(draws[i].texLevel0, rig.Offset(src) + t.originX * 2 + t.originY * src->Pitch()) << i;
    }
    const std::vector<uint32_t> h = rig.Headers();
    const std::vector<uint32_t> tile = {0x70B4D494, 0x70D8B898, 0x7C9C807C, 0x7CC0BCA0, 0x2800DCD0, 0x0C508C50};
    // The expected count is 5 setup headers, then six headers for each of the 6 tiles, then 2
    // headers at the end: 43 in all.
    ASSERT_EQ(h.size(), 5 + 6 * 6 + 2u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(std::vector<uint32_t>(h.begin() + 5 + 6 * i, h.begin() + 11 + 6 * i), tile) << i;
    const std::vector<sim::PacketRecord> p = rig.board().Packets();
    EXPECT_EQ(p[10].data[0], 10u);
    EXPECT_EQ(p[10].data[2], 9u);
    ExpectScreen2D(rig);
}

// A side that is a multiple of 256 starts with a whole tile (not an empty one).
TEST(Blt, TilesOfASideThatIsAMultipleOf256AreWhole) {
    DdRig rig;
    auto screen = rig.Primary(0);
    Surface* src = rig.Offscreen(768, 256);
    // The source is 768 = 3 × 256 columns wide, so it splits into exactly three 256-column tiles,
    // each drawn 128 columns wide on screen.
    ASSERT_TRUE(rig.Rop(screen[0], Rect(0, 0, 384, 128), src, Rect(0, 0, 768, 256)).Ok());
    const auto draws = rig.board().DrawEvents();
    ASSERT_EQ(draws.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        ExpectCorners(draws[i], {{128.f * i, 128.f * (i + 1), 128.f * i}, {0, 0, 128}, {0, 256, 0}, {0, 0, 256}},
                      "tile " + std::to_string(i));
        // Each tile's texture starts 256 columns (512 bytes) after the last, on the same first
        // row.
        EXPECT_EQ(draws[i].texLevel0, rig.Offset(src) + 256u * i * 2);
    }
}

TEST(Blt, RotatedCopiesTakeTheirCornersFromTheRotation) {
    // The source rectangle spans S 2..66 and T 4..36. Each rotation picks which source corner
    // lands on each screen corner. At 90°, the top-left takes 2, 36 (the source's bottom-left),
    // the top-right takes 2, 4 and the bottom-left takes 66, 36.
    struct Case {
        DWORD fx;
        Corners st; // only S and T are checked here
    } cases[] = {
        {DDBLTFX_ROTATE90, {{}, {}, {2, 2, 66}, {36, 4, 36}}},
        {DDBLTFX_ROTATE180, {{}, {}, {66, 2, 66}, {36, 36, 4}}},
        {DDBLTFX_ROTATE270, {{}, {}, {66, 66, 2}, {4, 36, 4}}},
    };
    for (const Case& c : cases) {
        DdRig rig;
        auto screen = rig.Primary(0);
        Surface* src = rig.Offscreen(128, 64);
        DDBLTFX fx{};
        fx.dwDDFX = c.fx;
        ASSERT_TRUE(rig.Rop(screen[0], Rect(10, 20, 64, 32), src, Rect(2, 4, 64, 32), SRCCOPY, DDBLT_DDFX, fx).Ok());
        const auto draws = rig.board().DrawEvents();
        ASSERT_EQ(draws.size(), 1u);
        const Corners got = CornersOf(draws[0]);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(got.s[k], c.st.s[k]) << c.fx << " S" << k;
            EXPECT_EQ(got.t[k], c.st.t[k]) << c.fx << " T" << k;
        }
        // Rotation leaves the destination corners alone: the top-right X is still 10 + 64 = 74.
        EXPECT_EQ(got.x[1], 74.f);
        // The corners went straight into the registers, not into packets.
        bool direct = false;
        // Scans the board's log for a write of the first vertex's S register made straight to the
        // register rather than through a packet.
        for (const sim::RegisterWrite& w : rig.board().Writes())
            direct |= w.reg == REG_V0_S && w.source == sim::WriteSource::Direct;
        EXPECT_TRUE(direct);
        // Compared with the stretch in AStretchDrawsOneTexturedRectangle, this list lacks exactly
        // two headers, 0x70B4D494 and 0x70D8B898. Every other header is the same and in the same
        // order.
        EXPECT_EQ(rig.Headers(), (std::vector<uint32_t>{0x08008C48, 0x0C848048, 0x0CD07420, 0x0C442C38, 0x7C74706C,
                                                         0x709CBC7C, 0x70C0A080, 0x140000DC, 0x1C28206C, 0x0C40442C}));
    }
}

// A rotation reads the source through one 512 × 512 texture: a source beyond that is left to
// the runtime, whether the blit stretches or not.
TEST(Blt, RotationsOfSourcesBeyond512AreNotHandled) {
    DdRig rig;
    auto screen = rig.Primary(0);
    Surface* src = rig.Offscreen(600, 64);
    DDBLTFX fx{};
    fx.dwDDFX = DDBLTFX_ROTATE180;
    // Width 600 is a same-size copy and width 300 a stretch. The logs are cleared each time so the
    // empty-packet check sees only that call.
    for (LONG width : {600, 300}) {
        rig.board().ClearLogs();
        const sim::DdCall c = rig.Rop(screen[0], Rect(0, 0, width, 64), src, Rect(0, 0, 600, 64), SRCCOPY, DDBLT_DDFX, fx);
        EXPECT_EQ(c.handled, (DWORD)DDHAL_DRIVER_NOTHANDLED) << width;
        EXPECT_TRUE(rig.board().Packets().empty());
    }
}

TEST(Blt, YuvSourcesAreReadAsTheirConvertedPixels) {
    DdRig rig;
    auto screen = rig.Primary(0);
    Surface* yuv = rig.Create(DdRig::Yuv(FOURCC_YUY2, 64, 32)).at(0);
    // The surface's record from the pool gives the address where the texture is read, which is
    // turned into a board offset below.
    auto* r = LookupAs<SurfaceRecord>(gDD.surfacePool, rig.rt->RecordHandle(yuv));
    ASSERT_TRUE(rig.Rop(screen[0], Rect(100, 50, 64, 32), yuv, Rect(0, 0, 64, 32)).Ok());
    EXPECT_EQ(rig.Headers(), (std::vector<uint32_t>{0x08008C48, 0x0C848048, 0x0CD07420, 0x0C442C38, 0x7C74706C,
                                                     0x70B4D494, 0x70D8B898, 0x709CBC7C, 0x70C0A080, 0x140000DC,
                                                     0x1C28206C, 0x0C40442C}));
    const auto draws = rig.board().DrawEvents();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].texLevel0, (uint32_t)(r->memory - rig.data().boardBase));
    // Each row of the texture is read at four bytes a texel, 256 bytes for 64 pixels, which
    // matches the ARGB8888 format checked next.
    EXPECT_EQ(draws[0].texPitch, 64u * 4);
    EXPECT_EQ(draws[0].renderMode, 0x10010000u);
    EXPECT_EQ(draws[0].textureMode >> 24, TEXFMT_ARGB8888);
    // Same size: 64 × 32 at 100, 50 gives X 100..164 and Y 50..82, while S and T cover the source
    // whole.
    ExpectCorners(draws[0], {{100, 164, 100}, {50, 50, 82}, {0, 64, 0}, {0, 0, 32}}, "yuv");

    // Wider than 512: tiles (four-byte texels), even at the same size.
    Surface* wide = rig.Create(DdRig::Yuv(FOURCC_YUY2, 600, 16)).at(0);
    // Only the wide surface's draws should be counted, so the earlier draw is cleared from the log
    // first.
    rig.board().ClearLogs();
    ASSERT_TRUE(rig.Rop(screen[0], Rect(0, 100, 600, 16), wide, Rect(0, 0, 600, 16)).Ok());
    const auto tiles = rig.board().DrawEvents();
    ASSERT_EQ(tiles.size(), 3u);
    auto* wr = LookupAs<SurfaceRecord>(gDD.surfacePool, rig.rt->RecordHandle(wide));
    // 344 / 256 is 1 in integer arithmetic, so the third tile's texture starts 256 texels, or
    // 1,024 bytes, past the start of that memory.
    EXPECT_EQ(tiles[2].texLevel0, (uint32_t)(wr->memory - rig.data().boardBase) + 344 / 256 * 256 * 4);
}

// The destination Rect(20, 10, 120, 60) covers columns 20..139 and rows 10..69. That overlaps the
// source Rect(0, 0, 100, 50) in the same surface, including the source's last pixel, 99, 49.
TEST(Blt, AStretchOverlappingItsSourceReadsAStagedCopy) {
    DdRig rig;
    Surface* s = rig.Offscreen(200, 100);
    rig.Paint(s, 200, 100);
    const uint32_t before = rig.Pixel(s, 99, 49); // the stretch then draws over it
    ASSERT_TRUE(rig.Rop(s, Rect(20, 10, 120, 60), s, Rect(0, 0, 100, 50)).Ok());
    ASSERT_NE(gDD.stagingAddress, 0u);
    // The staging buffer's offset is its aligned address less the board's base.
    const uint32_t staging = (uint32_t)(gDD.stagingAligned - rig.data().boardBase);
    const std::vector<sim::PacketRecord> p = rig.board().Packets();
    ASSERT_GE(p.size(), 3u);
    EXPECT_EQ(p[0].header, 0x0C282048u);
    EXPECT_EQ(p[0].data[0], 0xC01u);
    EXPECT_EQ(p[1].header, 0x0C442C40u);
    EXPECT_EQ(p[1].data[1], staging);
    // Rows of 100 pixels at two bytes are 200 bytes; rounded up to a 16-byte step that gives 208.
    EXPECT_EQ(p[1].data[2], 208u) << "rows of 16-byte steps";
    EXPECT_EQ(p[2].data[2], 0u);
    const auto draws = rig.board().DrawEvents();
    ASSERT_EQ(draws.size(), 1u);
    // The draw reads the staged copy, not the surface it is drawing into.
    EXPECT_EQ(draws[0].texLevel0, staging);
    EXPECT_EQ(draws[0].VertexFloat(0, 6), 0.f) << "the copy starts at 0, 0";
    // The staged pixels are the source's as they were.
    EXPECT_EQ(rig.board().ReadPixel(staging, 208, 99, 49), before);
    // Creating a surface gives the staging buffer back.
    rig.Offscreen(8, 8);
    // After the Offscreen call the staging address is back at 0.
    EXPECT_EQ(gDD.stagingAddress, 0u);
}

// ---- what is refused ---------------------------------------------------------------------------------------

TEST(Blt, WhatTheDriverRefusesOrLeavesToTheRuntime) {
    // The rig gets 1 MB of non-local memory so that a non-local surface can be made below.
    DdRig rig({.runtime = {.nonLocalBytes = 1u << 20}});
    Surface* s = rig.Offscreen(32, 32);
    DDBLTFX fx{};
    // Flags of 0 name neither a fill nor a raster operation.
    EXPECT_EQ(rig.rt->Blt(s, Rect(0, 0, 4, 4), nullptr, nullptr, 0, fx).handled, (DWORD)DDHAL_DRIVER_NOTHANDLED);
    Surface* agp = rig.Offscreen(32, 32, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_NONLOCALVIDMEM);
    EXPECT_EQ(rig.Fill(agp, Rect(0, 0, 4, 4), 1).handled, (DWORD)DDHAL_DRIVER_NOTHANDLED);
    EXPECT_EQ(rig.Rop(s, Rect(0, 0, 4, 4), agp, Rect(0, 0, 4, 4)).handled, (DWORD)DDHAL_DRIVER_NOTHANDLED);
    // The flag is set only for the next call and cleared right after, so the calls that follow see
    // the surface as before.
    s->lcl.dwFlags |= DDRAWISURF_HASPIXELFORMAT;
    EXPECT_EQ(rig.Rop(s, Rect(0, 0, 4, 4), s, Rect(4, 4, 4, 4)).result, DDERR_INVALIDPIXELFORMAT);
    s->lcl.dwFlags &= ~DDRAWISURF_HASPIXELFORMAT;
    rig.board().ClearLogs();
    // 0x00AA0029 is not among the operations listed in
    // EveryAnnouncedRasterOperationCombinesSourceAndDestination.
    const sim::DdCall other = rig.Rop(s, Rect(0, 0, 4, 4), s, Rect(4, 4, 4, 4), 0x00AA0029);
    EXPECT_TRUE(other.Ok()) << "an operation the driver does not announce draws nothing";
    EXPECT_TRUE(rig.board().Packets().empty());
    // After these calls the surface's record must show a blitMark of 1.
    EXPECT_TRUE(rig.rt->GetBltStatus(s, DDGBS_ISBLTDONE).Ok());
    auto* r = LookupAs<SurfaceRecord>(gDD.surfacePool, rig.rt->RecordHandle(s));
    EXPECT_EQ(r->blitMark, 1u);
}

// Every rectangle is checked against its surface before a word goes to the chip: one
// that is inverted, empty, starts before the surface or reaches past it is refused, whatever
// the blit; one that covers the surface to its last pixel is drawn.
TEST(Blt, RectanglesOutsideTheirSurfaceAreRefusedBeforeTheChipSeesThem) {
    enum Kind { Fill, Copy, Keyed };
    // This is the largest LONG. As a left edge of -kHuge, the width right - left overflows; as a
    // right edge with left 0, the width is 2^31 - 1.
    constexpr LONG kHuge = 0x7FFFFFFF;
    // Here the RECTs are left, top, right, bottom, unlike Rect above. An inverted rectangle has
    // right < left, an empty one has left == right, and {63, 47, 64, 48} is exactly the last pixel
    // of the 64 × 48 surface.
    struct Case {
        const char* name;
        Kind kind;
        RECT dst, src;
        HRESULT result;
    } cases[] = {
        {"inverted fill", Fill, {50, 20, 10, 5}, {}, DDERR_INVALIDRECT},
        {"fill from a negative origin", Fill, {-10, -10, 5, 5}, {}, DDERR_INVALIDRECT},
        {"fill whose width overflows", Fill, {-kHuge, 0, 4, 4}, {}, DDERR_INVALIDRECT},
        {"fill past the right edge", Fill, {60, 0, 65, 8}, {}, DDERR_INVALIDRECT},
        {"empty fill", Fill, {5, 5, 5, 9}, {}, DDERR_INVALIDRECT},
        {"fill of the whole surface", Fill, {0, 0, 64, 48}, {}, DD_OK},
        {"fill of the last pixel", Fill, {63, 47, 64, 48}, {}, DD_OK},
        {"copy from an inverted source", Copy, {0, 0, 40, 15}, {50, 20, 10, 5}, DDERR_INVALIDRECT},
        {"copy to a negative origin", Copy, {-10, -10, 5, 5}, {0, 0, 15, 15}, DDERR_INVALIDRECT},
        {"copy from past the bottom", Copy, {0, 0, 8, 8}, {0, 44, 8, 52}, DDERR_INVALIDRECT},
        {"copy of the whole surface", Copy, {0, 0, 64, 48}, {0, 0, 64, 48}, DD_OK},
        {"stretch from a source 2^31 wide", Copy, {0, 0, 32, 8}, {0, 0, kHuge, 8}, DDERR_INVALIDRECT},
        {"stretch to an inverted destination", Copy, {50, 20, 10, 5}, {0, 0, 8, 8}, DDERR_INVALIDRECT},
        {"stretch from a source whose width overflows", Copy, {0, 0, 8, 8}, {-kHuge, 0, 4, 4}, DDERR_INVALIDRECT},
        {"stretch of the whole surface into a corner", Copy, {32, 24, 64, 48}, {0, 0, 64, 48}, DD_OK},
        {"keyed copy from a negative origin", Keyed, {0, 0, 5, 5}, {-1, 0, 4, 5}, DDERR_INVALIDRECT},
        {"keyed copy past the bottom", Keyed, {0, 45, 4, 49}, {0, 0, 4, 4}, DDERR_INVALIDRECT},
        {"keyed copy to the far corner", Keyed, {60, 44, 64, 48}, {0, 0, 4, 4}, DD_OK},
    };
    for (const Case& c : cases) {
        DdRig rig;
        Surface* dst = rig.Offscreen(64, 48);
        Surface* src = rig.Offscreen(64, 48);
        rig.board().ClearLogs();
        DDBLTFX fx{};
        fx.ddckSrcColorkey.dwColorSpaceLowValue = 0x0F0F;
        // Every case sets a source key in the effects, but only the keyed cases pass the flag that
        // makes the blit read it.
        const sim::DdCall call = c.kind == Fill ? rig.Fill(dst, c.dst, 0x1234)
                                                : rig.Rop(dst, c.dst, src, c.src, SRCCOPY,
                                                          c.kind == Keyed ? DDBLT_KEYSRCOVERRIDE : 0, fx);
        // Refusals still count as handled: the refusal comes back in `result`, not as a hand-off
        // to the runtime.
        EXPECT_EQ(call.handled, (DWORD)DDHAL_DRIVER_HANDLED) << c.name;
        EXPECT_EQ(call.result, c.result) << c.name;
        // Packets appear exactly when the rectangle is accepted.
        EXPECT_EQ(rig.board().Packets().empty(), c.result != DD_OK) << c.name;
        // Register writes and faults are checked too, so a refused rectangle must touch nothing on
        // the board.
        EXPECT_TRUE(rig.board().Writes().empty() || c.result == DD_OK) << c.name;
        EXPECT_TRUE(rig.board().Faults().empty()) << c.name;
    }
}

TEST(SetColorKey, StoresEachKeyTheFlagsName) {
    DdRig rig;
    Surface* s = rig.Offscreen(8, 8);
    // The two values of DDCOLORKEY are the low value then the high value. One call with both flags
    // must store both keys and set both of the surface's has-key flags.
    ASSERT_TRUE(rig.rt->SetColorKey(s, DDCKEY_SRCBLT | DDCKEY_DESTBLT, DDCOLORKEY{0x1F, 0x3F}).Ok());
    EXPECT_EQ(s->lcl.ddckCKSrcBlt.dwColorSpaceLowValue, 0x1Fu);
    EXPECT_EQ(s->lcl.ddckCKDestBlt.dwColorSpaceHighValue, 0x3Fu);
    EXPECT_EQ(s->lcl.dwFlags & (DDRAWISURF_HASCKEYSRCBLT | DDRAWISURF_HASCKEYDESTBLT),
              (DWORD)(DDRAWISURF_HASCKEYSRCBLT | DDRAWISURF_HASCKEYDESTBLT));
}

} // namespace
