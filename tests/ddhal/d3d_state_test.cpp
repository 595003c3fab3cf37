// Render states: what each state does to the context's chip words and flags, the texture
// binding, values and types beyond the tables, and the fog tables (on both builds, whose
// x87 arithmetic must give the same bytes).
#include "d3d_fixture.h"

namespace {

using Word = uint32_t HalContext::*;

struct StateCase {
    const char* name;
    DWORD type, value;
    Word word;
    uint32_t before, after; // the word (before is set first)
    bool marks;
};

TEST(RenderState, EachStateEditsItsWordAndMarksWhatTheChipMustBeSent) {
    const StateCase cases[] = {
        {"TEXTUREADDRESS clamp", 3, 3, &HalContext::textureModeWord, 0x80, 0x300, false},
        {"TEXTUREADDRESS wrap", 3, 1, &HalContext::textureModeWord, 0x3FF, 0x7F, false},
        {"TEXTUREPERSPECTIVE", 4, 1, &HalContext::textureModeWord, 0, 0x40, false},
        {"WRAPU off", 5, 0, &HalContext::flags, 0x30, 0x20, false},
        {"WRAPV on", 6, 1, &HalContext::flags, 0, 0x20, false},
        {"FILLMODE", 8, 2, &HalContext::fillMode, 3, 2, false},
        {"SHADEMODE flat", 9, 1, &HalContext::flags, 0, 0x1, true},
        {"SHADEMODE Gouraud", 9, 2, &HalContext::flags, 0x1, 0, true},
        {"ZWRITEENABLE off", 14, 0, &HalContext::renderModeWord, 0, 0x2, true},
        {"ALPHATESTENABLE", 15, 1, &HalContext::fragmentOpsWord, 0, 0x80000, true},
        {"LASTPIXEL on", 16, 1, &HalContext::commandWord, 0x4000C00, 0xC00, false},
        {"TEXTUREMAG linear", 17, 2, &HalContext::textureModeWord, 0x7, 0x3, false},
        {"SRCBLEND SRCALPHA", 19, 5, &HalContext::fragmentOpsWord, 0xFF, 0xF4, true},
        {"DESTBLEND INVSRCALPHA", 20, 6, &HalContext::fragmentOpsWord, 0xFF, 0x5F, true},
        {"SRCBLEND BOTHSRCALPHA", 19, 12, &HalContext::fragmentOpsWord, 0x1FF, 0x154, true},
        {"DESTBLEND SRCCOLOR", 20, 3, &HalContext::fragmentOpsWord, 0x0, 0x20, true},
        {"TEXTUREMAPBLEND MODULATEALPHA (texture)", 21, 4, &HalContext::textureModeWord, 0, 0x20, true},
        {"TEXTUREMAPBLEND MODULATEALPHA (fragment)", 21, 4, &HalContext::fragmentOpsWord, 0x7000000, 0x2000000, true},
        {"TEXTUREMAPBLEND DECALALPHA", 21, 3, &HalContext::fragmentOpsWord, 0x2000000, 0x5000000, true},
        {"CULLMODE", 22, 1, &HalContext::cullMode, 3, 1, false},
        {"ZFUNC LESSEQUAL", 23, 4, &HalContext::renderModeWord, 0xE1, 0x61, true},
        {"ZFUNC 9", 23, 9, &HalContext::renderModeWord, 0xE1, 0x01, true},
        {"ALPHAREF", 24, 0x80, &HalContext::alphaRefWord, 0xFF00FF, 0x8000FF, true},
        {"ALPHAFUNC GREATER", 25, 5, &HalContext::fragmentOpsWord, 0x70000, 0x60000, true},
        {"DITHERENABLE", 26, 1, &HalContext::renderModeWord, 0, 0x10000, true},
        {"BLENDENABLE on", 27, 1, &HalContext::fragmentOpsWord, 0, 0x400, true},
        {"ALPHABLENDENABLE off", 42, 0, &HalContext::fragmentOpsWord, 0x7FF, 0xFF, true},
        {"FOGENABLE", 28, 1, &HalContext::renderModeWord, 0, 0x8000000, true},
        {"ZVISIBLE", 30, 1, &HalContext::zVisible, 0, 1, false},
        {"FOGCOLOR", 34, 0x123456, &HalContext::fogColorWord, 0, 0x123456, true},
        {"FOGTABLEMODE EXP", 35, 1, &HalContext::renderModeWord, 0x8, 0x10, true},
        {"FOGTABLEMODE NONE", 35, 0, &HalContext::renderModeWord, 0x18, 0, true},
        {"COLORKEYENABLE on", 41, 1, &HalContext::renderModeWord, 0x4000, 0x8000, true},
        {"COLORKEYENABLE off", 41, 0, &HalContext::renderModeWord, 0xC001, 0x1, true},
        {"BORDERCOLOR", 43, 0xFF00FF, &HalContext::borderColor, 0, 0xFF00FF, false},
        {"TEXTUREADDRESSU border", 44, 4, &HalContext::textureModeWord, 0, 0x180, false},
        {"TEXTUREADDRESSV clamp", 45, 3, &HalContext::textureModeWord, 0x80, 0x200, false},
        {"ANTIALIAS", 2, 1, &HalContext::antialias, 0, 1, false},
        {"EDGEANTIALIAS is ignored", 40, 1, &HalContext::renderModeWord, 0x5, 0x5, false},
        // Values beyond a table and types beyond 255 change nothing.
        {"TEXTUREADDRESS 5", 3, 5, &HalContext::textureModeWord, 0x80, 0x80, false},
        {"SRCBLEND 14", 19, 14, &HalContext::fragmentOpsWord, 0xFF, 0xFF, false},
        {"ZFUNC 10", 23, 10, &HalContext::renderModeWord, 0xE0, 0xE0, false},
        {"ALPHAREF 0x100", 24, 0x100, &HalContext::alphaRefWord, 0x10000, 0x10000, false},
        {"CULLMODE as type 0x116", 0x116, 1, &HalContext::cullMode, 3, 3, false},
    };
    D3dRig rig;
    sim::DdSurface* target = rig.Target();
    for (const StateCase& c : cases) {
        const ULONG_PTR h = rig.Context(target);
        HalContext& x = rig.Ctx(h);
        x.*c.word = c.before;
        x.flags &= ~CTX_SEND_STATE;
        ASSERT_TRUE(rig.States(h, {State(c.type, c.value)}).Ok()) << c.name;
        const uint32_t after = c.word == &HalContext::flags ? x.flags & ~CTX_SEND_STATE : x.*c.word;
        EXPECT_EQ(after, c.after) << c.name;
        EXPECT_EQ((x.flags & CTX_SEND_STATE) != 0, c.marks) << c.name;
    }
}

TEST(RenderState, TheMipBlendingFiltersTakeTwoPasses) {
    D3dRig rig;
    const ULONG_PTR h = rig.Context(rig.Target());
    HalContext& x = rig.Ctx(h);
    x.textureModeWord = 0;
    ASSERT_TRUE(rig.States(h, {State(D3DRENDERSTATE_TEXTUREMIN, D3DFILTER_LINEARMIPLINEAR)}).Ok());
    EXPECT_EQ(x.textureModeWord, 0x2u) << "0x2, not 0xA";
    EXPECT_TRUE(x.flags & CTX_TWO_PASS);
    ASSERT_TRUE(rig.States(h, {State(D3DRENDERSTATE_TEXTUREMIN, D3DFILTER_NEAREST)}).Ok());
    EXPECT_EQ(x.textureModeWord, 0x10u);
    EXPECT_FALSE(x.flags & CTX_TWO_PASS);
    ASSERT_TRUE(rig.States(h, {State(D3DRENDERSTATE_TEXTUREMIN, D3DFILTER_MIPLINEAR)}).Ok());
    EXPECT_EQ(x.textureModeWord, 0x2u);
    EXPECT_FALSE(x.flags & CTX_TWO_PASS);
}

TEST(RenderState, FogAndSpecularShareOneFlag) {
    D3dRig rig;
    const ULONG_PTR h = rig.Context(rig.Target());
    HalContext& x = rig.Ctx(h);
    struct Step {
        DWORD type, value;
        bool flag;
    } steps[] = {
        {D3DRENDERSTATE_FOGENABLE, 1, true},      {D3DRENDERSTATE_SPECULARENABLE, 1, true},
        {D3DRENDERSTATE_FOGENABLE, 0, true},      // specular keeps it
        {D3DRENDERSTATE_SPECULARENABLE, 0, false}, {D3DRENDERSTATE_SPECULARENABLE, 1, true},
        {D3DRENDERSTATE_FOGENABLE, 1, true},      {D3DRENDERSTATE_FOGTABLEMODE, D3DFOG_EXP, true},
        {D3DRENDERSTATE_SPECULARENABLE, 0, true}, // fog with a table keeps it
        {D3DRENDERSTATE_FOGTABLEMODE, D3DFOG_NONE, false},
    };
    for (const Step& s : steps) {
        ASSERT_TRUE(rig.States(h, {State(s.type, s.value)}).Ok());
        EXPECT_EQ((x.flags & CTX_FOG_OR_SPECULAR) != 0, s.flag) << s.type << "=" << s.value;
    }
}

TEST(RenderState, DepthTestingNeedsAZBuffer) {
    D3dRig rig;
    sim::DdSurface* target = rig.Target();
    const ULONG_PTR without = rig.Context(target), with = rig.Context(target, rig.ZBuffer());
    for (ULONG_PTR h : {without, with}) {
        ASSERT_TRUE(rig.States(h, {State(D3DRENDERSTATE_ZENABLE, 0)}).Ok());
        ASSERT_TRUE(rig.States(h, {State(D3DRENDERSTATE_ZENABLE, 1)}).Ok());
    }
    EXPECT_FALSE(rig.Ctx(without).flags & CTX_ZBUFFER);
    EXPECT_FALSE(rig.Ctx(without).renderModeWord & 1);
    EXPECT_TRUE(rig.Ctx(with).flags & CTX_ZBUFFER);
    EXPECT_TRUE(rig.Ctx(with).renderModeWord & 1);
}

TEST(RenderState, NothingIsAppliedWithoutAnEngineAndABadHandleIsReported) {
    D3dRig rig;
    const ULONG_PTR h = rig.Context(rig.Target());
    EXPECT_EQ(rig.States(h + 1, {State(D3DRENDERSTATE_CULLMODE, 1)}).result, D3DHAL_CONTEXT_BAD);
    rig.board().SetNoEngine(true);
    EXPECT_TRUE(rig.States(h, {State(D3DRENDERSTATE_CULLMODE, 1)}).Ok());
    EXPECT_EQ(rig.Ctx(h).cullMode, 3u);
}

TEST(RenderState, OnlyPairsInsideTheExecuteBufferAreRead) {
    D3dRig rig;
    const ULONG_PTR h = rig.Context(rig.Target());
    // The instruction claims three pairs; the buffer ends after the first.
    sim::DdExecuteBuffer e;
    const D3DSTATE one = State(D3DRENDERSTATE_CULLMODE, 1);
    e.Instruction(D3DOP_STATERENDER, sizeof(D3DSTATE), 3, nullptr);
    e.Raw(&one, sizeof one);
    EXPECT_TRUE(rig.rt->Execute(h, e).Ok());
    EXPECT_EQ(rig.Ctx(h).cullMode, 1u);
}

// ---- the texture binding ------------------------------------------------------------------------------------

TEST(TextureHandle, BindingLoadsTheTextureWordsAndStampsItsBatch) {
    D3dRig rig;
    const ULONG_PTR h = rig.Context(rig.Target());
    HalContext& x = rig.Ctx(h);
    const DWORD t = rig.TextureOf(h, rig.Texture(64, 32).at(0));
    x.textureModeWord = 0xFFFFFFFE;
    x.batchNumber = 7;
    ASSERT_TRUE(rig.States(h, {State(D3DRENDERSTATE_TEXTUREHANDLE, t)}).Ok());
    const HalTexture& r = rig.Tex(t);
    EXPECT_EQ(x.textureModeWord, (0xFFFFFFFEu & 0xC0000FFF) | r.controlWord | 0x80000001);
    EXPECT_EQ(x.texture, t);
    EXPECT_EQ(x.textureHandle, t);
    EXPECT_EQ(x.texturePitch, r.pitch);
    EXPECT_EQ(x.levelOffsets[0], r.levelOffset[0]);
    EXPECT_EQ(x.flags & 0x8808, 0x8808u);
    EXPECT_EQ(r.lastUse, 7u);
    // The same handle again still takes a new batch number.
    ASSERT_TRUE(rig.States(h, {State(D3DRENDERSTATE_TEXTUREHANDLE, t)}).Ok());
    EXPECT_EQ(r.lastUse, 8u);
    EXPECT_EQ(x.batchNumber, 9u);
    // Handle 0 unbinds.
    ASSERT_TRUE(rig.States(h, {State(D3DRENDERSTATE_TEXTUREHANDLE, 0)}).Ok());
    EXPECT_EQ(x.texture, 0u);
    EXPECT_EQ(x.textureHandle, 0u);
    EXPECT_FALSE(x.textureModeWord & 1);
    EXPECT_EQ(x.flags & 0x8008, 0u);
}

TEST(TextureHandle, OnlyThisContextsLiveTexturesAreBound) {
    D3dRig rig;
    sim::DdSurface* target = rig.Target();
    const ULONG_PTR mine = rig.Context(target);
    const DWORD own = rig.TextureOf(mine, rig.Texture(16, 16).at(0));
    const DWORD dead = rig.TextureOf(mine, rig.Texture(16, 16).at(0));
    ASSERT_TRUE(rig.rt->TextureDestroy(mine, dead).Ok());
    rig.rt->StartProcess();
    const DWORD foreign = rig.TextureOf(rig.Context(target), rig.Texture(16, 16).at(0));
    HalContext& x = rig.Ctx(mine);
    for (DWORD handle : {foreign, dead, DWORD(4000)}) {
        ASSERT_TRUE(rig.States(mine, {State(D3DRENDERSTATE_TEXTUREHANDLE, own)}).Ok());
        ASSERT_EQ(x.texture, own);
        ASSERT_TRUE(rig.States(mine, {State(D3DRENDERSTATE_TEXTUREHANDLE, handle)}).Ok());
        EXPECT_EQ(x.texture, 0u) << handle;
        EXPECT_EQ(x.textureHandle, 0u) << handle;
        EXPECT_FALSE(x.textureModeWord & 1) << handle;
    }
}

// The chip reads textures only from board memory. A texture made from a system-memory surface
// has no levels there (its offsets are 0, the screen's), so a draw with it bound is drawn as
// with no texture bound, with the same mode words, while the binding itself stays.
TEST(TextureHandle, ASystemMemoryTextureIsDrawnAsNoTexture) {
    D3dRig rig;
    const ULONG_PTR h = rig.Context(rig.Target());
    sim::DdSurface* s = rig.Texture(16, 16).at(0);
    s->lcl.ddsCaps.dwCaps |= DDSCAPS_SYSTEMMEMORY;
    s->lcl.dwFlags |= DDRAWISURF_HASCKEYSRCBLT; // a key and no alpha: both change the words of a textured draw
    s->lcl.ddckCKSrcBlt.dwColorSpaceLowValue = 0x1F;
    const DWORD t = rig.TextureOf(h, s);
    ASSERT_EQ(rig.Tex(t).kind, (uint32_t)TEXKIND_SYSTEM);
    ASSERT_FALSE(rig.Tex(t).hasAlpha);
    ASSERT_TRUE(rig.States(h, {State(D3DRENDERSTATE_COLORKEYENABLE, 1)}).Ok());
    const std::vector<D3DTLVERTEX> triangle = {Vertex(10, 10, 0.5f, 0, 0), Vertex(20, 10, 0.5f, 1, 0),
                                               Vertex(10, 20, 0.5f, 0, 1)};
    auto drawWith = [&](DWORD handle) {
        if (!rig.States(h, {State(D3DRENDERSTATE_TEXTUREHANDLE, handle)}).Ok()) throw std::runtime_error("bind");
        rig.board().ClearLogs();
        if (!rig.rt->DrawOnePrimitive(h, D3DPT_TRIANGLELIST, triangle.data(), 3).Ok()) throw std::runtime_error("draw");
        return rig.board().DrawEvents().at(0);
    };
    const sim::DrawEvent with = drawWith(t);
    EXPECT_EQ(rig.Ctx(h).texture, t) << "still bound";
    EXPECT_EQ(rig.Ctx(h).textureModeWord & TM_ENABLE, TM_ENABLE);
    const sim::DrawEvent none = drawWith(0);
    EXPECT_EQ(with.textureMode & TM_ENABLE, 0u);
    EXPECT_EQ(with.textureMode, none.textureMode);
    EXPECT_EQ(with.renderMode, none.renderMode);
    EXPECT_EQ(with.fragmentOps, none.fragmentOps);
}

// ---- fog tables -------------------------------------------------------------------------------------------

std::vector<uint8_t> FogTable(uint32_t mode, float density, float start, float end) {
    D3dRig rig;
    HalContext& x = rig.Ctx(rig.Context(rig.Target()));
    std::vector<uint8_t> table(65, 0xAA);
    x.fogTableMode = mode;
    x.fogDensity = density;
    x.fogStart = start;
    x.fogEnd = end;
    x.fogTableAddress = reinterpret_cast<uintptr_t>(table.data());
    BuildFogTable(x);
    EXPECT_EQ(x.fogTableDirty, 0u);
    return table;
}

TEST(FogTable, TheDensityAndLinearRangeEdges) {
    EXPECT_EQ(FogTable(D3DFOG_EXP, 0.0f, 0, 1), std::vector<uint8_t>(65, 255)) << "density 0: no fog";
    const std::vector<uint8_t> exp1 = FogTable(D3DFOG_EXP, 1.0f, 0, 1);
    EXPECT_EQ(exp1[0], 230);
    EXPECT_EQ(exp1[64], 0);
    // start = end divides by zero: the quotient is infinite (or not a number) and clamps.
    const std::vector<uint8_t> flat = FogTable(D3DFOG_LINEAR, 1.0f, 0.5f, 0.5f);
    for (int i = 0; i < 65; ++i) EXPECT_EQ(flat[i], i <= 39 ? 255 : 0) << i;
}

// Whole tables, as the x87 unit makes them at 53-bit precision with e^x as 2^(x · log2 e).
TEST(FogTable, WholeTablesMatchTheX87Arithmetic) {
    const std::vector<uint8_t> exp1 = {
        230, 230, 229, 229, 229, 228, 228, 227, 227, 227, 226, 226, 225, 224, 224, 223, 223, 222, 221, 221, 220, 219,
        219, 218, 217, 216, 215, 214, 213, 212, 211, 210, 209, 207, 206, 205, 203, 201, 200, 198, 196, 194, 191, 189,
        186, 183, 180, 176, 172, 168, 164, 158, 152, 146, 138, 130, 120, 109, 96,  81,  63,  43,  22,  5,   0};
    const std::vector<uint8_t> exp2 = {
        247, 247, 247, 247, 246, 246, 246, 245, 245, 245, 244, 244, 244, 243, 243, 242, 242, 241, 241, 240, 240, 239,
        238, 237, 237, 236, 235, 234, 233, 231, 230, 229, 227, 226, 224, 222, 220, 217, 215, 212, 209, 205, 201, 197,
        192, 186, 180, 173, 164, 155, 145, 133, 119, 104, 87,  69,  50,  32,  16,  5,   0,   0,   0,   0,   0};
    const std::vector<uint8_t> linear = {
        204, 202, 200, 199, 197, 195, 193, 191, 189, 187, 185, 183, 181, 178, 176, 173, 170, 168, 165, 162, 158, 155,
        152, 148, 144, 140, 136, 132, 127, 122, 117, 111, 106, 99,  93,  86,  78,  70,  62,  52,  42,  31,  20,  7,
        0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0};
    EXPECT_EQ(FogTable(D3DFOG_EXP, 1.0f, 0, 1), exp1);
    EXPECT_EQ(FogTable(D3DFOG_EXP2, 1.7f, 0, 1), exp2);
    EXPECT_EQ(FogTable(D3DFOG_LINEAR, 1.0f, 0.1f, 0.6f), linear);
}

TEST(FogTable, ABatchWritesTheTableIntoTheChipsFogMemory) {
    D3dRig rig;
    const ULONG_PTR h = rig.Context(rig.Target());
    auto* fog = reinterpret_cast<const uint8_t*>(rig.data().fogTableBase);
    // The memory the display driver names is the board's, which table-fog draws read.
    EXPECT_EQ(fog, rig.board().FogTable());
    sim::DdExecuteBuffer e;
    e.States({State(D3DRENDERSTATE_FOGTABLEMODE, D3DFOG_EXP), FloatState(D3DRENDERSTATE_FOGTABLEDENSITY, 1.0f)});
    e.vertices = {Vertex(0, 0), Vertex(10, 0), Vertex(0, 10)};
    e.Triangles({{0, 1, 2, 0}});
    e.Exit();
    rig.board().Write(REG_DEST_FORMAT, 0x3000007);
    rig.board().ClearLogs();
    ASSERT_TRUE(rig.rt->Execute(h, e).Ok());
    EXPECT_EQ(fog[0], 230);
    EXPECT_EQ(fog[64], 0);
    EXPECT_EQ(rig.Ctx(h).fogTableDirty, 0u);
    EXPECT_EQ(rig.Ctx(h).fogTableAddress, rig.data().fogTableBase);
    // The fog memory is opened around the writes and the format put back.
    const std::vector<sim::RegisterWrite> direct = rig.Writes(sim::WriteSource::Direct);
    std::vector<uint32_t> formats;
    for (const sim::RegisterWrite& w : direct)
        if (w.reg == REG_DEST_FORMAT) formats.push_back(w.value);
    EXPECT_EQ(formats, (std::vector<uint32_t>{0x20000000, 0x3000007}));
}

} // namespace
