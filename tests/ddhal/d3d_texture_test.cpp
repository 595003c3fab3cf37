// Direct3D textures: the texel format and levels a surface gives, colour-key ranges,
// swapping, destruction and what it gives back, palettes, and the mip levels the chip or
// the processor makes.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "d3d_fixture.h"
#include "plat/cardheap.h"
#include "plat/machine.h"
#include "pools.h"
#include "surface.h"

namespace {

// Builds a pixel format with dwSize set and only the flags, bit count and four masks given, every
// other field left zero.
DDPIXELFORMAT Pf(DWORD flags, DWORD bits, DWORD r, DWORD g, DWORD b, DWORD a) {
    DDPIXELFORMAT f{};
    f.dwSize = sizeof f;
    f.dwFlags = flags;
    f.dwRGBBitCount = bits;
    f.dwRBitMask = r;
    f.dwGBitMask = g;
    f.dwBBitMask = b;
    f.dwRGBAlphaBitMask = a;
    return f;
}
const DDPIXELFORMAT kRgb565 = Pf(DDPF_RGB, 16, 0xF800, 0x7E0, 0x1F, 0);
const DDPIXELFORMAT kArgb1555 = Pf(DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0x7C00, 0x3E0, 0x1F, 0x8000);
const DDPIXELFORMAT kArgb4444 = Pf(DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0xF00, 0xF0, 0xF, 0xF000);
const DDPIXELFORMAT kArgb8332 = Pf(DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0xE0, 0x1C, 0x3, 0xFF00);
// The 8-bit one-bit-alpha layout keeps alpha in the top bit and only two bits of red (0x60) under
// it.
const DDPIXELFORMAT kRgb8A1 = Pf(DDPF_RGB, 8, 0x60, 0x1C, 0x3, 0x80);
const DDPIXELFORMAT kRgb332 = Pf(DDPF_RGB, 8, 0xE0, 0x1C, 0x3, 0);
const DDPIXELFORMAT kRgb555 = Pf(DDPF_RGB, 16, 0x7C00, 0x3E0, 0x1F, 0);
const DDPIXELFORMAT kRgb444 = Pf(DDPF_RGB, 16, 0xF00, 0xF0, 0xF, 0);
// One bit per channel, a layout the cases below expect to map to no texel format (code 0), as do
// the 24-bit masks.
const DDPIXELFORMAT kOdd16 = Pf(DDPF_RGB, 16, 0x1, 0x2, 0x4, 0);
const DDPIXELFORMAT kRgb32 = Pf(DDPF_RGB, 32, 0xFF0000, 0xFF00, 0xFF, 0);
const DDPIXELFORMAT kRgb24 = Pf(DDPF_RGB, 24, 0xFF0000, 0xFF00, 0xFF, 0);

// Finds the record the surface pool keeps for a surface, through the handle the runtime gives that
// surface.
SurfaceRecord* Record(D3dRig& rig, sim::DdSurface* s) {
    return LookupAs<SurfaceRecord>(gDD.surfacePool, rig.rt->RecordHandle(s));
}

// The texel format code sits in the top eight bits of the control word; the tests build expected
// words as code << 24.
uint32_t FormatOf(const HalTexture& t) { return t.controlWord >> 24; }

TEST(TextureCreate, TheTexelFormatFollowsTheSurfacesPixelFormat) {
    struct Case {
        const char* name;
        uint32_t bytesPerPixel, optionBits;
        const DDPIXELFORMAT* format; // null: the screen's
        uint32_t code;
        bool alpha, palettised;
    } cases[] = {
        {"8-bit palette", 2, DDOPT_16BPP_565, &kPal8, TEXFMT_PAL8, false, true},
        {"8-bit one-bit alpha", 2, 0, &kRgb8A1, TEXFMT_RGB8_A1, true, false},
        {"3-3-2", 2, 0, &kRgb332, TEXFMT_RGB332, false, false},
        {"8-3-3-2", 2, 0, &kArgb8332, TEXFMT_ARGB8332, true, false},
        {"4-4-4-4", 2, 0, &kArgb4444, TEXFMT_ARGB4444, true, false},
        {"1-5-5-5", 2, 0, &kArgb1555, TEXFMT_ARGB1555, true, false},
        {"5-6-5", 2, 0, &kRgb565, TEXFMT_RGB565, false, false},
        {"5-5-5 without alpha", 2, 0, &kRgb555, TEXFMT_ARGB1555, false, false},
        {"4-4-4 without alpha", 2, 0, &kRgb444, TEXFMT_ARGB4444, false, false},
        {"unknown 16-bit", 2, 0, &kOdd16, 0, false, false},
        {"32-bit", 2, 0, &kRgb32, TEXFMT_ARGB8888, false, false},
        {"24-bit", 2, 0, &kRgb24, 0, false, false},
        {"screen 5-6-5", 2, DDOPT_16BPP_565, nullptr, TEXFMT_RGB565, false, false},
        {"screen 5-5-5", 2, 0, nullptr, TEXFMT_ARGB1555, true, false},
        {"screen 32-bit", 4, 0, nullptr, TEXFMT_ARGB8888, true, false},
    };
    // Each case gets a fresh rig with its display depth and option bits; a null format takes the
    // screen's, so screen 5-5-5 reports alpha while an explicit 5-5-5 surface does not.
    for (const Case& c : cases) {
        D3dRig rig({.bytesPerPixel = c.bytesPerPixel, .runtime = {.optionBits = c.optionBits}});
        const ULONG_PTR h = rig.Context(rig.Target());
        // Only the first surface of the chain is bound to a texture here.
        const HalTexture& t = rig.Tex(rig.TextureOf(h, rig.Texture(16, 16, c.format).at(0)));
        EXPECT_EQ(FormatOf(t), c.code) << c.name;
        EXPECT_EQ(t.hasAlpha != 0, c.alpha) << c.name;
        EXPECT_EQ(t.palettised != 0, c.palettised) << c.name;
        // A palette buffer address is present exactly when the texture is palettised.
        EXPECT_EQ(t.paletteAddress != 0, c.palettised) << c.name;
    }
}

TEST(TextureCreate, AMipChainTakesOneLevelPerSurfaceUpToTen) {
    D3dRig rig;
    const ULONG_PTR h = rig.Context(rig.Target());
    std::vector<sim::DdSurface*> chain = rig.Texture(256, 64, &kRgb565, 7);
    const DWORD handle = rig.TextureOf(h, chain[0]);
    const HalTexture& t = rig.Tex(handle);
    // The expected word packs the format code in bits 24-31, log2 of the height (64 → 6) in bits
    // 20-23, log2 of the width (256 → 8) in bits 16-19, and the level count less one (7 → 6) in
    // bits 12-15.
    EXPECT_EQ(t.controlWord, (TEXFMT_RGB565 << 24) | 0x6000 | (8 << 16) | (6 << 20));
    EXPECT_EQ(t.levelCount, 7u);
    EXPECT_EQ(t.kind, (uint32_t)TEXKIND_BOARD);
    // Each level's size is its rows times a pitch that halves per level with a floor of 16 bytes:
    // 64 rows of 512 bytes at level 0, down to one 4-texel row (8 bytes) padded to 16.
    const uint32_t sizes[7] = {64 * 512, 32 * 256, 16 * 128, 8 * 64, 4 * 32, 2 * 16, 1 * 16};
    uint32_t total = 0;
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(t.levelOffset[i], rig.Offset(chain[i])) << i;
        EXPECT_EQ(t.levelSize[i], sizes[i]) << i;
        total += sizes[i];
    }
    // Every level here is its own surface, so both the copy and the upload cover the sum of all
    // seven levels.
    EXPECT_EQ(t.copySize, total);
    EXPECT_EQ(t.uploadSize, total);
    // The first surface's record names the texture and its context.
    EXPECT_EQ(Record(rig, chain[0])->textureHandle, handle);
    EXPECT_EQ(Record(rig, chain[0])->contextHandle, h);

    // Twelve surfaces are offered but only ten levels are taken: 0x9000 in bits 12-15 is ten less
    // one, and the tenth level comes from the tenth surface.
    std::vector<sim::DdSurface*> twelve = rig.Texture(2048, 2, &kRgb565, 12);
    const HalTexture& ten = rig.Tex(rig.TextureOf(h, twelve[0]));
    EXPECT_EQ(ten.levelCount, 10u);
    EXPECT_EQ(ten.controlWord & 0xF000, 0x9000u);
    EXPECT_EQ(ten.levelOffset[9], rig.Offset(twelve[9]));
}

TEST(TextureCreate, AutomaticMipLevelsFollowLevelZeroInItsBlock) {
    D3dRig rig({.runtime = {.autoMipOption = 1}});
    const ULONG_PTR h = rig.Context(rig.Target()); // sets sceneOptions bit 2
    sim::DdSurface* s = rig.Texture(32, 16, &kRgb565).at(0);
    // 32 × 16 gives five levels, stopping when the shorter side reaches one: 32 × 16, 16 × 8, 8 ×
    // 4, 4 × 2, 2 × 1.
    ASSERT_EQ(Record(rig, s)->autoMipCount, 5u);
    const HalTexture& t = rig.Tex(rig.TextureOf(h, s));
    EXPECT_EQ(t.autoMipCount, 5u);
    // Only one surface backs the texture, so levelCount stays 1 while autoMipCount carries the
    // generated levels.
    EXPECT_EQ(t.levelCount, 1u);
    // The state marks the levels as still to be made; the Mipmaps tests below see them made at
    // binding.
    EXPECT_EQ(t.state, (uint32_t)TEXSTATE_GENERATE_MIPS);
    // Five levels give 0x4000 (five less one), width 32 gives 5 << 16 and height 16 gives 4 << 20.
    EXPECT_EQ(t.controlWord, (TEXFMT_RGB565 << 24) | 0x4000 | (5 << 16) | (4 << 20));
    // Rows of 64, 32, 16, 8 and 4 bytes, the last two floored to 16, times 16, 8, 4, 2 and 1 rows.
    const uint32_t sizes[5] = {16 * 64, 8 * 32, 4 * 16, 2 * 16, 1 * 16};
    // The generated levels lie one after another right after level 0 in the surface's own block.
    uint32_t offset = rig.Offset(s);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(t.levelOffset[i], offset) << i;
        EXPECT_EQ(t.levelSize[i], sizes[i]) << i;
        offset += sizes[i];
    }
    // Only level 0 is uploaded, while the copy takes all five levels: 1024 + 256 + 64 + 32 + 16 =
    // 1392 bytes.
    EXPECT_EQ(t.uploadSize, sizes[0]);
    EXPECT_EQ(t.copySize, 16u * 64 + 256 + 64 + 32 + 16);
}

TEST(TextureCreate, ANonLocalTextureWaitsForItsCopy) {
    D3dRig rig({.runtime = {.heapOptions = DDHEAPOPT_TEXTURES_NONLOCAL, .nonLocalBytes = 1u << 20}});
    const ULONG_PTR h = rig.Context(rig.Target());
    sim::DdSurface* s = rig.Texture(16, 16, &kRgb565).at(0);
    const HalTexture& t = rig.Tex(rig.TextureOf(h, s));
    // With textures placed in non-local memory, the texture starts out needing a copy and an
    // upload.
    EXPECT_EQ(t.kind, (uint32_t)TEXKIND_NONLOCAL);
    EXPECT_EQ(t.state, (uint32_t)(TEXSTATE_NEEDS_COPY | TEXSTATE_UPLOAD));
    // Until that copy, level 0 is addressed at the surface itself, with no board offset and no
    // copy address.
    EXPECT_EQ(t.levelAddress[0], s->Address());
    EXPECT_EQ(t.levelOffset[0], 0u);
    EXPECT_EQ(t.copyAddress, 0u);
}

TEST(TextureCreate, FailuresAreReportedWithTheTextureCodes) {
    D3dRig rig;
    const ULONG_PTR h = rig.Context(rig.Target());
    sim::DdSurface* s = rig.Texture(16, 16).at(0);
    DWORD out = 0;
    // h + 1 names no context, so creation stops with the context error before any texture is made.
    EXPECT_EQ(rig.rt->TextureCreate(h + 1, s, &out).result, D3DHAL_CONTEXT_BAD);
    // These 256 textures fill the texture pool.
    for (int i = 0; i < 256; ++i) rig.TextureOf(h, s);
    PlatFailAllocations(0, 1); // the full pool cannot grow
    EXPECT_EQ(rig.rt->TextureCreate(h, s, &out).result, E_OUTOFMEMORY);
    // Lifting the failure lets the pool grow, and the 257th texture gets handle 257.
    PlatFailAllocations(-1, 0);
    EXPECT_TRUE(rig.rt->TextureCreate(h, s, &out).Ok());
    EXPECT_EQ(out, 257u);

    // A palettised texture without its palette buffer would never show its colours: it is
    // not made, and leaves no handle, no link from its surface and no board memory behind.
    sim::DdSurface* indexed = rig.Texture(16, 16, &kPal8).at(0);
    // The board heap's free bytes are noted so that a failed creation can be shown to give back
    // what it took.
    const DWORD free = PlatCardHeapFreeBytes();
    PlatCardHeapFailAllocations(0, 1);
    EXPECT_EQ(rig.rt->TextureCreate(h, indexed, &out).result, E_OUTOFMEMORY);
    PlatCardHeapFailAllocations(-1, 0);
    // Handle 258 stays unassigned after the failure, and the retry below is given it.
    EXPECT_EQ(LookupTexture(258), nullptr);
    EXPECT_EQ(Record(rig, indexed)->textureHandle, 0u);
    EXPECT_EQ(PlatCardHeapFreeBytes(), free);
    EXPECT_TRUE(rig.rt->TextureCreate(h, indexed, &out).Ok());
    EXPECT_EQ(out, 258u);
    EXPECT_NE(rig.Tex(out).paletteAddress, 0u);
}

// ---- colour keys ---------------------------------------------------------------------------------------

TEST(ColorKey, EachFormatKeysTheRangeOfColoursItsTexelsCanHold) {
    D3dRig rig;
    // A bare texture is enough here: ColorKeyToTexelRange reads only its control word and palette
    // address.
    HalTexture t{};
    uint32_t palette[256] = {};
    palette[5] = 0xFF563412; // blue 0x12, green 0x34, red 0x56
    struct Case {
        const char* name;
        uint32_t format;
        bool withPalette;
        uint32_t key, low, high;
    } cases[] = {
        {"1-5-5-5", TEXFMT_ARGB1555, false, 0x7C00, 0xF80000, 0xFF0707},
        {"5-6-5", TEXFMT_RGB565, false, 0xF81F, 0xF800F8, 0xFF03FF},
        {"4-4-4-4", TEXFMT_ARGB4444, false, 0x0F0A, 0xF000A0, 0xFF0FAF},
        {"3-3-2", TEXFMT_RGB332, false, 0xE3, 0xE000C0, 0xFF1FFF},
        {"8-3-3-2", TEXFMT_ARGB8332, false, 0xE3, 0xE000C0, 0xFF1FFF},
        {"8-8-8-8", TEXFMT_ARGB8888, false, 0x123456, 0x123456, 0x123456},
        {"palette", TEXFMT_PAL8, true, 5, 0x503410, 0x573717},
        {"palette, index past 255", TEXFMT_PAL8, true, 0x105, 0x503410, 0x573717},
        {"palette without a buffer", TEXFMT_PAL8, false, 5, 5, 5},
        {"palette, 24-bit compare", TEXFMT_PAL_RGB888, true, 5, 0x563412, 0x563412},
        {"palette, upper 4 bits", TEXFMT_PAL_RGB444, true, 5, 0x503010, 0x5F3F1F},
        {"one-bit alpha", TEXFMT_RGB8_A1, false, 0x12, 0, 0},
    };
    // Each key channel is widened to eight bits with its unknown low bits spanning the range:
    // 1-5-5-5 red 0x1F gives 0xF8 to 0xFF, green and blue 0 give 0x00 to 0x07; a palette index is
    // masked to eight bits and its entry compared on its upper five bits (red 0x56 → 0x50 to
    // 0x57).
    for (const Case& c : cases) {
        // Only the format code is set in the control word, which is all the range depends on
        // besides the palette.
        t.controlWord = c.format << 24;
        // Without a palette buffer a palettised key comes back unchanged as both ends of the
        // range.
        t.paletteAddress = c.withPalette ? reinterpret_cast<uintptr_t>(palette) : 0;
        const KeyRange r = ColorKeyToTexelRange(t, c.key);
        EXPECT_EQ(r.low, c.low) << c.name;
        EXPECT_EQ(r.high, c.high) << c.name;
    }
}

TEST(ColorKey, BindingLoadsTheSurfacesSourceKey) {
    D3dRig rig;
    const ULONG_PTR h = rig.Context(rig.Target());
    sim::DdSurface* keyed = rig.Texture(16, 16, &kArgb1555).at(0);
    sim::DdSurface* plain = rig.Texture(16, 16, &kArgb1555).at(0);
    // The source blit key 0x7C00 is full red in 1-5-5-5, the same key whose range the case table
    // above expects.
    ASSERT_TRUE(rig.rt->SetColorKey(keyed, DDCKEY_SRCBLT, DDCOLORKEY{0x7C00, 0x7C00}).Ok());
    const DWORD tk = rig.TextureOf(h, keyed), tp = rig.TextureOf(h, plain);
    // A reference, so the context's key fields are read as each binding leaves them.
    HalContext& x = rig.Ctx(h);
    ASSERT_TRUE(rig.States(h, {State(D3DRENDERSTATE_TEXTUREHANDLE, tk)}).Ok());
    EXPECT_EQ(x.textureHasColorKey, 1u);
    EXPECT_EQ(x.colorKeyLow, 0xF80000u);
    EXPECT_EQ(x.colorKeyHigh, 0xFF0707u);
    // Binding a texture whose surface has no key clears the context's key flag.
    ASSERT_TRUE(rig.States(h, {State(D3DRENDERSTATE_TEXTUREHANDLE, tp)}).Ok());
    EXPECT_EQ(x.textureHasColorKey, 0u);
}

// ---- swap, surface and destruction ---------------------------------------------------------------------

TEST(TextureSwap, ExchangesTheRecordsAndTheSurfacesFollow) {
    D3dRig rig;
    const ULONG_PTR h = rig.Context(rig.Target());
    sim::DdSurface* sa = rig.Texture(16, 16, &kRgb565).at(0);
    sim::DdSurface* sb = rig.Texture(32, 32, &kArgb4444).at(0);
    const DWORD a = rig.TextureOf(h, sa), b = rig.TextureOf(h, sb);
    const uint32_t wordA = rig.Tex(a).controlWord, wordB = rig.Tex(b).controlWord;
    // The send flag is cleared first so that the swap can be seen setting it again.
    rig.Ctx(h).flags &= ~CTX_SEND_TEXTURE;
    ASSERT_TRUE(rig.rt->TextureSwap(h, a, b).Ok());
    EXPECT_EQ(rig.Tex(a).controlWord, wordB);
    EXPECT_EQ(rig.Tex(b).controlWord, wordA);
    // Handle a now carries b's record, surface included.
    EXPECT_EQ(rig.Tex(a).surface, sb->Interface());
    EXPECT_TRUE(rig.Ctx(h).flags & CTX_SEND_TEXTURE);
    // Each surface names the handle its texture now has: a lock of sb marks texture a.
    EXPECT_EQ(Record(rig, sa)->textureHandle, b);
    EXPECT_EQ(Record(rig, sb)->textureHandle, a);
    LPDDRAWI_DDRAWSURFACE_INT got = nullptr;
    ASSERT_TRUE(rig.rt->TextureGetSurf(h, a, &got).Ok());
    EXPECT_EQ(got, sb->Interface());

    EXPECT_EQ(rig.rt->TextureSwap(h + 1, a, b).result, D3DHAL_CONTEXT_BAD);
    // An unknown handle is refused as a bad parameter, while a bad context gives its own code.
    EXPECT_EQ(rig.rt->TextureSwap(h, a, 999).result, DDERR_INVALIDPARAMS);
    EXPECT_EQ(rig.rt->TextureGetSurf(h, 999, &got).result, DDERR_INVALIDPARAMS);
}

TEST(TextureDestroy, GivesThePaletteBackAndUnlinksTheSurface) {
    D3dRig rig;
    const ULONG_PTR h = rig.Context(rig.Target());
    sim::DdSurface* s = rig.Texture(16, 16, &kPal8).at(0);
    // Measured before the texture is made, since creating a palettised texture takes its palette
    // buffer from the board heap.
    const DWORD before = PlatCardHeapFreeBytes();
    const DWORD t = rig.TextureOf(h, s);
    ASSERT_NE(rig.Tex(t).paletteAddress, 0u);
    EXPECT_LT(PlatCardHeapFreeBytes(), before);
    ASSERT_TRUE(rig.rt->TextureDestroy(h, t).Ok());
    EXPECT_EQ(PlatCardHeapFreeBytes(), before);
    EXPECT_EQ(Record(rig, s)->textureHandle, 0u);
    // A second destroy of the same handle finds no texture.
    EXPECT_EQ(rig.rt->TextureDestroy(h, t).result, DDERR_INVALIDPARAMS);
    // The context is checked before the handle: the texture is already gone, yet the bad context
    // is what gets reported.
    EXPECT_EQ(rig.rt->TextureDestroy(h + 1, t).result, D3DHAL_CONTEXT_BAD);
    // The heap recorded no bad frees, so the palette buffer was given back exactly once.
    EXPECT_EQ(PlatCardHeapBadFrees(), 0u);
}

TEST(TextureDestroy, AContextsTexturesAndTheirPalettesGoWithIt) {
    D3dRig rig;
    sim::DdSurface* target = rig.Target();
    sim::DdSurface* s = rig.Texture(16, 16, &kPal8).at(0);
    sim::DdSurface* s2 = rig.Texture(8, 8, &kPal8).at(0);
    // Measured before the context exists, so the check after ContextDestroy covers both palette
    // buffers.
    const DWORD before = PlatCardHeapFreeBytes();
    const ULONG_PTR h = rig.Context(target);
    const DWORD t1 = rig.TextureOf(h, s), t2 = rig.TextureOf(h, s2);
    ASSERT_LT(PlatCardHeapFreeBytes(), before);
    // Destroying the context takes its textures with it, freeing both handles, their palettes and
    // the surface's link.
    ASSERT_TRUE(rig.rt->ContextDestroy(h).Ok());
    EXPECT_EQ(LookupTexture(t1), nullptr);
    EXPECT_EQ(LookupTexture(t2), nullptr);
    EXPECT_EQ(Record(rig, s)->textureHandle, 0u);
    EXPECT_EQ(PlatCardHeapFreeBytes(), before);
}

// A surface that goes before the textures made from it is forgotten by every one of them, not
// only by the last one made: binding and destroying them reach no surface, one bound draws as
// no texture, and a mode change, which walks the textures, reaches nothing that went.
TEST(TextureDestroy, ASurfaceThatGoesFirstIsForgottenByItsTextures) {
    D3dRig rig;
    const ULONG_PTR h = rig.Context(rig.Target());
    std::vector<sim::DdSurface*> s = rig.Texture(16, 16, &kPal8);
    // Two textures from the same surface, so that forgetting it only in the last one made would
    // show in first.
    const DWORD first = rig.TextureOf(h, s[0]), last = rig.TextureOf(h, s[0]);
    ASSERT_TRUE(rig.States(h, {State(D3DRENDERSTATE_TEXTUREHANDLE, first)}).Ok());
    ASSERT_TRUE(rig.rt->DestroySurfaces(s).Ok());
    for (DWORD t : {first, last}) EXPECT_EQ(rig.Tex(t).surface, nullptr) << t;

    rig.board().ClearLogs();
    const std::vector<D3DTLVERTEX> v = {Vertex(10, 10), Vertex(20, 10), Vertex(10, 20)};
    ASSERT_TRUE(rig.rt->DrawOnePrimitive(h, D3DPT_TRIANGLELIST, v.data(), 3).Ok());
    // The bound texture has no surface left, so the one draw goes out with texturing off.
    ASSERT_EQ(rig.board().DrawEvents().size(), 1u);
    EXPECT_EQ(rig.board().DrawEvents()[0].textureMode & TM_ENABLE, 0u);
    // Setting revalidate before the scene starts is how this test brings on the mode change named
    // above, which walks every texture.
    rig.data().revalidate = 1;
    EXPECT_TRUE(rig.rt->SceneCapture(h, D3DHAL_SCENE_CAPTURE_START).Ok());
    // Binding and destroying each texture must still succeed with its surface gone.
    for (DWORD t : {first, last}) {
        EXPECT_TRUE(rig.States(h, {State(D3DRENDERSTATE_TEXTUREHANDLE, t)}).Ok()) << t;
        EXPECT_TRUE(rig.rt->TextureDestroy(h, t).Ok()) << t;
    }
}

// Destroying the texture a context draws with unbinds it there: the context keeps neither
// its handle nor its levels, so a texture made later under the same handle is not drawn
// until it is bound, and nothing is drawn from the memory the old one had.
TEST(TextureDestroy, UnbindsTheTextureFromTheContextDrawingWithIt) {
    D3dRig rig;
    const ULONG_PTR h = rig.Context(rig.Target());
    const std::vector<D3DTLVERTEX> v = {Vertex(10, 10), Vertex(20, 10), Vertex(10, 20)};
    // Draws one triangle and returns the level-0 offset the board drew from, or 0 when the single
    // draw had texturing off.
    auto drawnFrom = [&]() {
        rig.board().ClearLogs();
        EXPECT_TRUE(rig.rt->DrawOnePrimitive(h, D3DPT_TRIANGLELIST, v.data(), 3).Ok());
        const std::vector<sim::DrawEvent> e = rig.board().DrawEvents();
        return e.size() == 1 && (e[0].textureMode & TM_ENABLE) ? e[0].texLevel0 : 0u;
    };
    std::vector<sim::DdSurface*> old = rig.Texture(16, 16);
    const DWORD t = rig.TextureOf(h, old[0]);
    ASSERT_TRUE(rig.States(h, {State(D3DRENDERSTATE_TEXTUREHANDLE, t)}).Ok());
    ASSERT_EQ(drawnFrom(), rig.Offset(old[0]));

    // The texture goes before its surfaces, so the unbinding comes from the destroy itself.
    ASSERT_TRUE(rig.rt->TextureDestroy(h, t).Ok());
    ASSERT_TRUE(rig.rt->DestroySurfaces(old).Ok());
    EXPECT_EQ(rig.Ctx(h).texture, 0u);
    EXPECT_EQ(rig.Ctx(h).levelOffsets[0], 0u);
    sim::DdSurface* fresh = rig.Texture(32, 32).at(0);
    // The freed handle is given again to the next texture made.
    ASSERT_EQ(rig.TextureOf(h, fresh), t) << "the handle comes back";
    // The reused handle is not bound in the context until a state sets it.
    EXPECT_EQ(drawnFrom(), 0u) << "no texture is bound";
    ASSERT_TRUE(rig.States(h, {State(D3DRENDERSTATE_TEXTUREHANDLE, t)}).Ok());
    EXPECT_EQ(drawnFrom(), rig.Offset(fresh));
}

// ---- palettes --------------------------------------------------------------------------------------------

TEST(TexturePalette, BindingCopiesAChangedPaletteAsBlueGreenRedAndFull) {
    D3dRig rig;
    const ULONG_PTR h = rig.Context(rig.Target());
    sim::DdPalette pal;
    // Entries 0 and 1 are set as red, green, blue, flags.
    pal.Set(0, {{0x10, 0x20, 0x30, 0}, {0x40, 0x50, 0x60, 0}});
    sim::DdSurface* s = nullptr;
    const DWORD t = rig.IndexedTexture(h, pal, &s);
    HalContext& x = rig.Ctx(h);
    auto* buffer = reinterpret_cast<uint8_t*>(rig.Tex(t).paletteAddress);
    auto bind = [&] { ASSERT_TRUE(rig.States(h, {State(D3DRENDERSTATE_TEXTUREHANDLE, t)}).Ok()); };
    bind();
    // Each entry is written as blue, green, red and an alpha of 255: red 0x10, green 0x20, blue
    // 0x30 become 0x30, 0x20, 0x10, 255.
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 8), (std::vector<uint8_t>{0x30, 0x20, 0x10, 255, 0x60, 0x50, 0x40, 255}));
    EXPECT_TRUE(x.flags & CTX_LOAD_PALETTE);
    // The context holds the palette's place as an offset from the board's base rather than as an
    // address.
    EXPECT_EQ(x.paletteOffset, (uint32_t)(rig.Tex(t).paletteAddress - rig.data().boardBase));
    // The same contents are not copied again; new contents are.
    buffer[0] = 0;
    bind();
    EXPECT_EQ(buffer[0], 0);
    // Changing entry 1 makes the next binding copy the whole palette again, restoring entry 0's
    // blue and writing entry 1's blue, 3, at byte 4.
    pal.Set(1, {{1, 2, 3, 0}});
    bind();
    EXPECT_EQ(buffer[0], 0x30);
    EXPECT_EQ(buffer[4], 3);

    // A 16-entry palette fills 16 entries.
    sim::DdPalette small(true);
    // All 256 entries are given, but a 16-entry palette copies only the first 16.
    small.Set(0, std::vector<PALETTEENTRY>(256, PALETTEENTRY{9, 9, 9, 0}));
    small.gbl.dwContentsStamp = 10; // newer than what the texture copied
    small.AttachTo(s);
    bind();
    EXPECT_EQ(buffer[4 * 15], 9);
    EXPECT_EQ(buffer[4 * 16], 0) << "entry 16 keeps the first palette's colour";
    // Without a palette there is none to load.
    s->lcl.lpDDPalette = nullptr;
    bind();
    EXPECT_FALSE(x.flags & CTX_LOAD_PALETTE);
}

// ---- mip generation --------------------------------------------------------------------------------------

TEST(Mipmaps, TheChipDrawsEachLevelFromTheOneBefore) {
    D3dRig rig({.runtime = {.autoMipOption = 1}});
    const ULONG_PTR h = rig.Context(rig.Target());
    // An 8 × 4 texture gets three levels: 8 × 4, 4 × 2 and 2 × 1.
    sim::DdSurface* s = rig.Texture(8, 4, &kArgb1555).at(0);
    const DWORD t = rig.TextureOf(h, s);
    const uint32_t o0 = rig.Offset(s);
    ASSERT_EQ(rig.Tex(t).autoMipCount, 3u);
    rig.board().ClearLogs();
    ASSERT_TRUE(rig.States(h, {State(D3DRENDERSTATE_TEXTUREHANDLE, t)}).Ok());
    const uint32_t one = Bits(1.0f);
    // One pass per generated level, each reading the level before: level 1 is drawn at o0 + 64
    // (four rows of 16 bytes) from level 0, then level 2 at o0 + 96 from level 1 (two rows of 16
    // bytes).
    ExpectPackets(rig.PacketsReceived(),
                  {
                      {0x3C206C70, 0x960, 0, 0x1000000},
                      {0x0C488C48, 10, 0, 0xC09},
                      {0x1C38D074, 0x91230001, o0, 16},
                      {0x0800442C, o0 + 64, 16, 0},
                      // Level 1 (4 × 2) from the 8 × 4 level 0: s from 1 / 8 to 1 + 1 / 8,
                      // t from 1 / 4 to 1 + 1 / 4.
                      {0x7C94807C, 0, 0, Bits(0.125f)},
                      {0x7CA09C98, Bits(0.25f), Bits(4.0f), 0},
                      {0x7CBCB8B4, Bits(1.125f), Bits(0.25f), Bits(4.0f)},
                      {0x7CD8D4C0, Bits(2.0f), Bits(1.125f), Bits(1.25f)},
                      {0x140000DC, 0, 0, 0},
                      {0x7CB4A09C, 0, Bits(2.0f), Bits(0.125f)},
                      {0x3800DCB8, Bits(1.25f), 0, 0},
                      {0x0C488C48, 10, 0, 0xC09},
                      {0x1C38D074, 0x91120001, o0 + 64, 16},
                      {0x0800442C, o0 + 96, 16, 0},
                      {0x7C94807C, 0, 0, Bits(0.25f)},
                      {0x7CA09C98, Bits(0.5f), Bits(2.0f), 0},
                      {0x7CBCB8B4, Bits(1.25f), Bits(0.5f), Bits(2.0f)},
                      {0x7CD8D4C0, one, Bits(1.25f), Bits(1.5f)},
                      {0x140000DC, 0, 0, 0},
                      {0x7CB4A09C, 0, one, Bits(0.25f)},
                      {0x3800DCB8, Bits(1.5f), 0, 0},
                      {0x0C20442C, 0, 1280, 0x3000000},
                      {0x1400006C, 0, 0, 0},
                  });
    // Once the levels are drawn the texture no longer waits for generation.
    EXPECT_EQ(rig.Tex(t).state & TEXSTATE_GENERATE_MIPS, 0u);
    // The display state the passes changed is restored once they are done.
    EXPECT_EQ(gDD.displayStateRestored, 1u);
    EXPECT_EQ(rig.board().DrawEvents().size(), 4u);
}

// A texture's level as the chip reads it: texels of `bytes` bytes, rows of level 0's pitch,
// halved (16 bytes at least) at each further level.
struct LevelReader {
    D3dRig& rig;
    const HalTexture& t;
    uint32_t pitch0, bytes;
    uint32_t operator()(uint32_t level, uint32_t x, uint32_t y) const {
        // Level 0 keeps its own pitch; later levels halve it down to 16 bytes: a 64-byte pitch
        // gives 32 at level 1 and 16 from level 2 on.
        const uint32_t pitch = level ? std::max(pitch0 >> level, 16u) : pitch0;
        uint32_t v = 0;
        // The level's offset is relative to the board's base, so the reader adds that base to
        // reach the texel.
        const uintptr_t at = rig.data().boardBase + t.levelOffset[level] + y * pitch + x * bytes;
        std::memcpy(&v, reinterpret_cast<const void*>(at), bytes);
        return v;
    }
};

// The texels of a level (size × size) with a field more than one step off the mean of their
// 2 × 2 block in the level before, and the first of them.
struct OffTheMean {
    size_t count = 0;
    std::string first;
};
OffTheMean TexelsOffTheirBlocksMean(const LevelReader& texel, uint32_t level, uint32_t size,
                                    const std::vector<uint32_t>& fields) {
    OffTheMean off;
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x)
            for (const uint32_t f : fields) {
                // The field's lowest set bit gives the shift that brings its value down to start
                // at bit 0.
                const int shift = std::countr_zero(f);
                double mean = 0;
                // k % 2 and k / 2 walk the 2 × 2 block at (2x, 2y), (2x + 1, 2y), (2x, 2y + 1) and
                // (2x + 1, 2y + 1), each weighted a quarter.
                for (uint32_t k = 0; k < 4; ++k) mean += double((texel(level - 1, 2 * x + k % 2, 2 * y + k / 2) & f) >> shift) / 4;
                const double value = (texel(level, x, y) & f) >> shift;
                // A tolerance of one step allows for rounding; every texel off the mean is counted
                // but only the first is described.
                if (std::abs(value - mean) > 1.0 && off.count++ == 0)
                    off.first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") field " + std::to_string(f) + ": " +
                                std::to_string(value) + " for a mean of " + std::to_string(mean);
            }
    return off;
}

// Each texel of every generated level is the mean of its 2 × 2 block of the level before,
// each channel within one step of its field (random texels, so that a neighbouring block
// mixed in shows): by the chip, in the texture's format whatever the display's depth, and by
// the processor for 4-4-4-4; a texture whose rows are shorter than 16 bytes keeps them
// unpadded in level 0, where the generation must read them.
TEST(Mipmaps, EveryTexelOfAGeneratedLevelIsItsBlocksMean) {
    const DDPIXELFORMAT argb8888 = Pf(DDPF_RGB | DDPF_ALPHAPIXELS, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
    const std::vector<uint32_t> fields1555{0x1F, 0x3E0, 0x7C00, 0x8000}, fields565{0x1F, 0x7E0, 0xF800},
        fields8888{0xFF, 0xFF00, 0xFF0000, 0xFF000000}, fields4444{0xF, 0xF0, 0xF00, 0xF000};
    struct Case {
        const char* name;
        uint32_t bytesPerPixel; // of the display
        const DDPIXELFORMAT* format;
        const std::vector<uint32_t>& fields; // masks of the texel's channels
        uint32_t size;                       // of the square texture
    } cases[] = {
        {"1-5-5-5 at 16 bpp", 2, &kArgb1555, fields1555, 32},
        {"5-6-5 at 16 bpp", 2, &kRgb565, fields565, 32},
        {"8-8-8-8 at 32 bpp", 4, &argb8888, fields8888, 32},
        {"8-8-8-8 at 16 bpp", 2, &argb8888, fields8888, 32},
        {"5-6-5 at 32 bpp", 4, &kRgb565, fields565, 32},
        {"4-4-4-4 by the processor", 2, &kArgb4444, fields4444, 32},
        {"5-6-5, rows of 8 bytes", 2, &kRgb565, fields565, 4},
        {"8-8-8-8, rows of 8 bytes", 4, &argb8888, fields8888, 2},
        {"4-4-4-4, rows of 8 bytes", 2, &kArgb4444, fields4444, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        D3dRig rig({.bytesPerPixel = c.bytesPerPixel, .runtime = {.autoMipOption = 1}});
        const ULONG_PTR h = rig.Context(rig.Target());
        sim::DdSurface* s = rig.Texture(c.size, c.size, c.format).at(0);
        // Texel size in bytes comes from the format's bit count: 16 bits give 2, 32 give 4.
        const uint32_t bytes = c.format->dwRGBBitCount / 8;
        // A fixed seed makes the random texels the same on every run.
        std::mt19937 random(7);
        for (uint32_t y = 0; y < c.size; ++y)
            for (uint32_t x = 0; x < c.size; ++x) {
                const uint32_t texel = random();
                // Only the low `bytes` bytes of each random value are written, placed by the
                // surface's own pitch.
                std::memcpy(reinterpret_cast<void*>(s->Address() + y * s->Pitch() + x * bytes), &texel, bytes);
            }
        const DWORD t = rig.TextureOf(h, s);
        // A square texture keeps halving down to 1 × 1: 32 gives six levels and 4 gives three, the
        // bit width of its side.
        ASSERT_EQ(rig.Tex(t).autoMipCount, uint32_t(std::bit_width(c.size)));
        ASSERT_TRUE(rig.States(h, {State(D3DRENDERSTATE_TEXTUREHANDLE, t)}).Ok());
        // The surface's pitch is level 0's pitch, which for rows under 16 bytes is the unpadded
        // row length.
        const LevelReader texel{rig, rig.Tex(t), s->Pitch(), bytes};
        // Each generated level is checked against the one before, from half the side down to 1 ×
        // 1.
        for (uint32_t level = 1, size = c.size / 2; size >= 1; ++level, size /= 2) {
            const OffTheMean off = TexelsOffTheirBlocksMean(texel, level, size, c.fields);
            EXPECT_EQ(off.count, 0u) << "level " << level << ", first " << off.first;
        }
        // The chip reported no faults while making the levels.
        EXPECT_TRUE(rig.board().Faults().empty());
    }
}

// Each 4-bit field of a 4-4-4-4 level is its block's mean rounded to the nearest step, with
// no packet sent.
TEST(Mipmaps, TheProcessorAveragesEachBlockOf4444Texels) {
    D3dRig rig({.runtime = {.autoMipOption = 1}});
    const ULONG_PTR h = rig.Context(rig.Target());
    sim::DdSurface* s = rig.Texture(8, 2, &kArgb4444).at(0);
    const DWORD t = rig.TextureOf(h, s);
    // 8 × 2 gives two levels: 8 × 2 and 4 × 1.
    ASSERT_EQ(rig.Tex(t).autoMipCount, 2u);
    // Only four texels per row are listed, so the last four of each row are zero; the memcpy
    // writes all 16 bytes.
    const uint16_t rows[2][8] = {{0x0F20, 0xF140, 0x8888, 0x2222}, {0x1F21, 0xF342, 0x8888, 0x6666}};
    for (uint32_t y = 0; y < 2; ++y) std::memcpy(reinterpret_cast<void*>(s->Address() + y * s->Pitch()), rows[y], 16);
    rig.board().ClearLogs();
    ASSERT_TRUE(rig.States(h, {State(D3DRENDERSTATE_TEXTUREHANDLE, t)}).Ok());
    uint16_t level1[2];
    std::memcpy(level1, reinterpret_cast<const void*>(rig.data().boardBase + rig.Tex(t).levelOffset[1]), 4);
    // The first block, 0x0F20, 0xF140, 0x1F21 and 0xF342, averages alpha to 31 / 4 → 8, red to 34
    // / 4 → 9, green to 12 / 4 → 3 and blue to 3 / 4 → 1.
    EXPECT_EQ(level1[0], 0x8931) << "blue: 3 / 4 rounds up to 1";
    // 8, 2, 8 and 6 in every field average to 6.
    EXPECT_EQ(level1[1], 0x6666);
    // The 4-4-4-4 levels are made by the processor, so the board receives no packets.
    EXPECT_TRUE(rig.PacketsReceived().empty());
}

// Level 0 written again while the stopped chip holds a draw that reads the levels made from
// the old texels: the processor makes the new levels only once the chip has run that draw
// (the binding waits, and gives up on a chip that never runs).
TEST(Mipmaps, TheProcessorRewritesLevelsOnlyOnceTheChipRanTheDrawsThatReadThem) {
    D3dRig rig(SmallRing({.runtime = {.autoMipOption = 1}}));
    const ULONG_PTR h = rig.Context(rig.Target());
    sim::DdSurface* s = rig.Texture(8, 2, &kArgb4444).at(0);
    const DWORD t = rig.TextureOf(h, s);
    // Fills 16 bytes of both rows through a lock, so level 0 counts as written again.
    const auto write = [&](uint8_t byte) {
        void* address = nullptr;
        ASSERT_TRUE(rig.rt->Lock(s, nullptr, &address).Ok());
        for (uint32_t y = 0; y < 2; ++y) std::memset(static_cast<uint8_t*>(address) + y * s->Pitch(), byte, 16);
        rig.rt->Unlock(s);
    };
    // Reads the first texel of level 1 from board memory.
    const auto level1 = [&] {
        uint16_t texels[4];
        std::memcpy(texels, reinterpret_cast<const void*>(rig.data().boardBase + rig.Tex(t).levelOffset[1]), 8);
        return texels[0];
    };
    write(0x11);
    ASSERT_TRUE(rig.States(h, {State(D3DRENDERSTATE_TEXTUREHANDLE, t)}).Ok());
    // Every 4-bit field of level 0 is 1, so each field's mean is 1 as well.
    ASSERT_EQ(level1(), 0x1111u);
    write(0x66); // the levels are made again at the next binding
    ringtest::Stop(rig.board());
    const std::vector<D3DTLVERTEX> triangle = {Vertex(10, 10, 0.5f, 0, 0), Vertex(20, 10, 0.5f, 1, 0),
                                               Vertex(10, 20, 0.5f, 0, 1)};
    // With the chip stopped the draw stays queued, still to read the levels made from the 0x11
    // texels.
    ASSERT_TRUE(rig.rt->DrawOnePrimitive(h, D3DPT_TRIANGLELIST, triangle.data(), 3).Ok());
    ASSERT_NE(rig.board().Ring().queued, 0u);

    // The result is not checked: with the chip never running the draw, this binding waits and
    // gives up.
    rig.States(h, {State(D3DRENDERSTATE_TEXTUREHANDLE, t)});
    EXPECT_EQ(level1(), 0x1111u) << "written while the chip held a draw that reads it";
    rig.Resume();
    // Once the held draw has run, the next binding may make the levels from the new texels.
    rig.board().RunPending();
    ASSERT_TRUE(rig.States(h, {State(D3DRENDERSTATE_TEXTUREHANDLE, t)}).Ok());
    EXPECT_EQ(level1(), 0x6666u);
    EXPECT_TRUE(rig.board().Faults().empty());
}

TEST(Mipmaps, OtherFormatsGiveUpTheirAutomaticLevels) {
    D3dRig rig({.runtime = {.autoMipOption = 1}});
    const ULONG_PTR h = rig.Context(rig.Target());
    const DWORD t = rig.TextureOf(h, rig.Texture(8, 8, &kArgb8332).at(0));
    // Before binding, the 8 × 8 texture carries four automatic levels, 0x3000 being four less one.
    ASSERT_EQ(rig.Tex(t).controlWord & 0xF000, 0x3000u);
    ASSERT_TRUE(rig.States(h, {State(D3DRENDERSTATE_TEXTUREHANDLE, t)}).Ok());
    // Binding drops the automatic levels for this format: no count, no level bits and no pending
    // generation.
    EXPECT_EQ(rig.Tex(t).autoMipCount, 0u);
    EXPECT_EQ(rig.Tex(t).controlWord & 0xF000, 0u);
    EXPECT_EQ(rig.Tex(t).state, 0u);
}

} // namespace
