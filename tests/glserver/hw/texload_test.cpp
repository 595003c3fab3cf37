// Texture download: the texels in the chip's formats at their places in board memory, the
// registers that point the chip at them in both forms, the validation that decides which
// textures go to the chip, and the reload at every hardware batch.

#include <gtest/gtest.h>

#include <cmath>

#include "hw/emitters.h"
#include "hw/pick.h"
#include "hw/texload.h"
#include "hw_fixture.h"
#include "ring_protocol.h"
#include "soft/pick.h"
#include "soft/prim.h"
#include "texture_levels.h"

namespace {

using hwtest::Rig;
using hwtest::RigConfig;
using textest::Level;
using textest::Texture;

RigConfig Config(uint32_t bytesPerPixel, bool dlp = false) {
    RigConfig c;
    c.bytesPerPixel = bytesPerPixel;
    c.dlp = dlp;
    c.back = true;
    return c;
}

// A texture made current on the rig's context, with its block from the cache.
class Download {
public:
    Download(Rig& rig, Texture& t) : rig_(rig) {
        rig.dd->currentTexture = t.Machine();
        rig.dd->texturing = 1;
    }
    // Allocates the block and loads the texture into it; gives the block's bytes.
    const uint8_t* Load() {
        EXPECT_NE(HwGetTextureBuffer(rig_.dd, &rig_.d), 0u);
        HwLoadTexture(rig_.dd, &rig_.d, 1);
        return Block();
    }
    const uint8_t* Block() const { return rig_.board().Memory() + rig_.d.textureBlock.offset; }
    uint32_t Word(uint32_t at) const {
        uint32_t w;
        memcpy(&w, Block() + at, 4);
        return w;
    }

private:
    Rig& rig_;
};

// Level k of a square chain: texel (r, c) = 0xFF, k, r, c.
uint32_t ChainTexel(int32_t k, int32_t r, int32_t c) {
    return 0xFF000000u | (uint32_t)k << 16 | (uint32_t)(r & 255) << 8 | (uint32_t)(c & 255);
}

TEST(TextureDownload, AChainOf256SquareLevels) {
    Rig rig(Config(4));
    Texture t;
    t.Machine()->params.minFilter = GL_NEAREST_MIPMAP_NEAREST;
    for (int32_t k = 0, size = 256; size >= 1; ++k, size >>= 1)
        t.Add(std::make_unique<Level>(GL_RGBA, size, size, 0,
                                      textest::Words([k](int32_t r, int32_t c) { return ChainTexel(k, r, c); })));
    ASSERT_EQ(t.Machine()->maxLevel, 8);
    Download download(rig, t);
    download.Load();
    const uint32_t block = rig.d.textureBlock.offset;
    sim::Board& b = rig.board();
    EXPECT_EQ(b.Peek(REG_TEX_LEVEL0), block);
    EXPECT_EQ(b.Peek(REG_TEX_PITCH), 1024u);
    // Level k + 1 after level k's pitch × rows; the pitch halves down to 16 bytes.
    const uint32_t offsets[] = {0, 262144, 327680, 344064, 348160, 349184, 349440, 349504, 349536};
    for (int32_t k = 0; k <= 8; ++k) {
        EXPECT_EQ(b.Peek(REG_TEX_LEVEL(k)), block + offsets[k]) << "level " << k;
        EXPECT_EQ(download.Word(offsets[k]), ChainTexel(k, 0, 0)) << "level " << k;
    }
    EXPECT_EQ(b.Peek(REG_TEX_LEVEL(9)), 0u) << "beyond the chain";
    EXPECT_EQ(download.Word(5 * 1024 + 4 * 7), ChainTexel(0, 5, 7));
    EXPECT_EQ(download.Word(offsets[7] + 16 + 4), ChainTexel(7, 1, 1)) << "a 2 x 2 level at a 16-byte pitch";
    EXPECT_EQ(rig.dd->hw.texOffsetWord, block);
    EXPECT_EQ(rig.dd->hw.texPitchWord, 1024u);
}

// One level of each texel format: its pitch and a texel's bytes.
TEST(TextureDownload, TexelFormatsAndPitches) {
    struct Case {
        const char* what;
        uint32_t bytesPerPixel;
        uint32_t base;
        int32_t width, height;
        uint32_t minFilter;
        float value, second; // float formats: the texel's component(s)
        uint32_t pitch;
        std::vector<uint8_t> texel; // texel (1, 1) in board memory
    } cases[] = {
        {"RGB at 16 bpp: 5-6-5", 2, GL_RGB, 64, 64, GL_LINEAR, 0, 0, 128, {0xD0, 0x87}},
        {"RGB at 32 bpp: the word", 4, GL_RGB, 64, 64, GL_LINEAR, 0, 0, 256, {0x84, 0xF8, 0x80, 0xFF}},
        {"LUMINANCE_ALPHA: luminance then alpha", 4, GL_LUMINANCE_ALPHA, 8, 8, GL_LINEAR, 0.5f, 1.0f, 16, {128, 255}},
        {"a single LUMINANCE level: v × 255 + 0.5 to nearest", 4, GL_LUMINANCE, 16, 16, GL_NEAREST, 0.2f, 0, 16, {52}},
        {"a LUMINANCE chain: v × 255 to nearest, low byte", 4, GL_LUMINANCE, 16, 16, GL_NEAREST_MIPMAP_NEAREST, 1.5f, 0,
         16, {126}},
        {"ALPHA: low byte", 4, GL_ALPHA, 16, 16, GL_LINEAR, 0.2f, 0, 16, {51}},
        {"INTENSITY", 4, GL_INTENSITY, 32, 32, GL_LINEAR, 1.0f, 0, 32, {255}},
    };
    for (const Case& c : cases) {
        Rig rig(Config(c.bytesPerPixel));
        Texture t;
        t.Machine()->params.minFilter = c.minFilter;
        const uint32_t word = 0xFF80F884u; // red 0x80, green 0xF8, blue 0x84
        Level::Fill fill = [&](int32_t, int32_t, uint32_t* texel) {
            if (c.base == GL_RGB) {
                *texel = word;
            } else {
                texel[0] = textest::FloatBits(c.value);
                if (c.base == GL_LUMINANCE_ALPHA) texel[1] = textest::FloatBits(c.second);
            }
        };
        t.Add(std::make_unique<Level>(c.base, c.width, c.height, 0, fill));
        Download download(rig, t);
        const uint8_t* block = download.Load();
        EXPECT_EQ(rig.board().Peek(REG_TEX_PITCH), c.pitch) << c.what;
        const size_t at = c.pitch + c.texel.size();
        EXPECT_EQ(std::vector<uint8_t>(block + at, block + at + c.texel.size()), c.texel) << c.what;
    }
}

TEST(TextureDownload, AOneRowImageIsRepeatedIntoASquare) {
    Rig rig(Config(4));
    Texture t(1);
    t.Machine()->params.minFilter = GL_LINEAR;
    t.Add(std::make_unique<Level>(GL_RGBA, 8, 1, 0, textest::Words([](int32_t, int32_t c) { return 0x11000000u + (uint32_t)c; })));
    Download download(rig, t);
    download.Load();
    for (uint32_t row = 0; row < 8; ++row) EXPECT_EQ(download.Word(row * 32 + 4 * 5), 0x11000005u) << row;
}

TEST(TextureDownload, ACacheHitWritesOnlyTheRegisters) {
    Rig rig(Config(4));
    Texture t;
    t.Machine()->params.minFilter = GL_LINEAR;
    t.Add(std::make_unique<Level>(GL_RGBA, 4, 4, 0, textest::Words([](int32_t, int32_t) { return 0x12345678u; })));
    Download download(rig, t);
    download.Load();
    uint8_t* block = rig.board().Memory() + rig.d.textureBlock.offset;
    memset(block, 0xAB, 64);
    rig.board().ClearLogs();
    HwLoadTexture(rig.dd, &rig.d, 0);
    EXPECT_EQ(download.Word(0), 0xABABABABu);
    // The direct form: a one-pixel 2D operation around the texture registers.
    const uint32_t o = rig.d.textureBlock.offset;
    const std::vector<hwtest::Write> want = {
        {REG_FG_COLOR, 0},     {REG_CMD_2D, 0x10A01}, {REG_2D_PARAM0, 0}, {REG_2D_SIZE, 0x10001},
        {REG_2D_DST_XY, 0},    {REG_SRC_PITCH, 16},   {REG_TEX_PITCH, 16}, {REG_TEX_LEVEL0, o},
        {REG_CMD_2D, 0x10A01}, {REG_2D_SIZE, 0x10001}, {REG_2D_DST_XY, 0}, {REG_CMD_2D, 0xA},
        {REG_2D_DST_XY, 0},    {REG_CMD_2D, 0x10A01}, {REG_2D_SIZE, 0x10001}, {REG_2D_DST_XY, 0},
    };
    EXPECT_EQ(hwtest::DirectWrites(rig.board()), want);
}

// The direct form's load starts the engine, so it is register-path work as any: numbered
// once its writes are made, the drawable's own work, and memory given back after it waits
// until the chip has run it.
TEST(TextureDownload, TheDirectLoadIsRegisterPathWork) {
    Rig rig(Config(4));
    sim::DisplayDriver& display = rig.machine.display();
    Texture t;
    t.Machine()->params.minFilter = GL_LINEAR;
    t.Add(std::make_unique<Level>(GL_RGBA, 4, 4, 0, nullptr));
    Download download(rig, t);
    const DlpProgress& numbers = DlpProgressOf(*rig.d.dlpControl);
    const uint32_t direct = numbers.direct;
    ringtest::Stop(rig.board());
    download.Load();
    EXPECT_EQ(numbers.direct, direct + 1);
    EXPECT_EQ(rig.d.chipWork.direct, numbers.direct);
    EXPECT_EQ(rig.d.engineBusy, 1u);
    hwtest::OffscreenFree(display, rig.d.textureBlock.handle);
    EXPECT_GT(display.OffscreenWaitingBytes(), 0u) << "given back before the chip ran the load";
    rig.d.textureBlock = IcdOffscreenBlock{};
    rig.board().SetMode(sim::EngineMode::Immediate);
    rig.board().RunPending();
    display.ReclaimOffscreen();
    EXPECT_EQ(display.OffscreenWaitingBytes(), 0u);
    EXPECT_TRUE(rig.board().Faults().empty());
}

TEST(TextureDownload, TheDisplayListLoadsAChainInElevenPackets) {
    Rig rig(Config(4, true));
    Texture t;
    t.Machine()->params.minFilter = GL_LINEAR_MIPMAP_NEAREST;
    for (int32_t size = 4; size >= 1; size >>= 1) t.Add(std::make_unique<Level>(GL_RGBA, size, size, 0, nullptr));
    Download download(rig, t);
    download.Load();
    const uint32_t o = rig.d.textureBlock.offset;
    using hwtest::Packet;
    const Packet pair[2] = {{0x00944868, {0, 0x10A01, 0}}, {0x008C8C90, {0x10001, 0, 0}}};
    const std::vector<Packet> want = {
        pair[0], pair[1], {0x00D03840, {16, 16, o}}, {0x00DCD8D4, {o + 64, o + 96, 0}}, {0x00E8E4E0, {0, 0, 0}},
        {0x00F4F0EC, {0, 0, 0}}, pair[0], pair[1], {0x000C8C48, {0xA, 0}}, pair[0], pair[1],
    };
    EXPECT_EQ(hwtest::Executed(rig.board()), want);
    EXPECT_EQ(rig.d.dlpPending, 0u);
}

// ---- which textures go to the chip ----------------------------------------------------------------

TEST(TextureDownload, ValidationDownloadsOnlyWhatTheChipCanDraw) {
    struct Case {
        const char* what;
        int32_t width, height;
        uint32_t minFilter, magFilter, wrap;
        bool downloaded;
    } cases[] = {
        {"512 x 512", 512, 512, GL_NEAREST, GL_NEAREST, GL_REPEAT, true},
        {"513 x 512", 513, 512, GL_NEAREST, GL_NEAREST, GL_REPEAT, false},
        {"CLAMP with a LINEAR magnification", 8, 8, GL_NEAREST, GL_LINEAR, GL_CLAMP, false},
        {"CLAMP, nearest", 8, 8, GL_NEAREST, GL_NEAREST, GL_CLAMP, true},
        {"between two mipmap levels", 1, 1, GL_NEAREST_MIPMAP_LINEAR, GL_NEAREST, GL_REPEAT, false},
        {"the nearest mipmap level", 1, 1, GL_LINEAR_MIPMAP_NEAREST, GL_NEAREST, GL_REPEAT, true},
    };
    for (const Case& c : cases) {
        Rig rig(Config(4));
        Texture t;
        t.Machine()->params.minFilter = c.minFilter;
        t.Machine()->params.magFilter = c.magFilter;
        t.Machine()->params.wrapS = c.wrap;
        t.Add(std::make_unique<Level>(GL_RGB, c.width, c.height, 0, nullptr));
        Download download(rig, t);
        HwDownloadTexture(rig.dd);
        EXPECT_EQ(rig.d.textureBlock.handle != 0, c.downloaded) << c.what;
    }
}

// Textured triangles go to the chip only with their texture in board memory; the family
// follows fog and the depth test.
TEST(TextureDownload, TheTrianglePickerChoosesTheTexturedFamilies) {
    struct Case {
        uint32_t enables;
        bool dlp;
        DDRenderProc strip;
    } cases[] = {
        {0, false, HwFillTexturedStrip},
        {ENABLE_DEPTH_TEST, true, HwDLPFillZTexturedStrip},
        {ENABLE_FOG, true, HwDLPFogTexturedStrip},
        {ENABLE_FOG | ENABLE_DEPTH_TEST, false, HwFogZTexturedStrip},
    };
    for (const Case& c : cases) {
        Rig rig(Config(4, c.dlp));
        Texture t;
        t.Add(std::make_unique<Level>(GL_RGB, 4, 4, 0, nullptr));
        Download download(rig, t);
        rig.dd->enableFlags = c.enables;
        rig.dd->fogState.mode = GL_LINEAR;
        __glDDGenericPickTriangleProcs(rig.dd);
        EXPECT_EQ(rig.dd->renderStrip, __glDDRenderTriangleStrip) << "nothing in board memory yet";
        HwDownloadTexture(rig.dd);
        __glDDGenericPickTriangleProcs(rig.dd);
        EXPECT_EQ(rig.dd->renderStrip, c.strip) << std::hex << c.enables;
    }
}

// The registers that point the chip at the texture are loaded again at every hardware
// batch: other drawables load theirs meanwhile. A texture gone from the cache since its
// download keeps the triangles in software.
TEST(TextureDownload, EveryBatchReloadsTheTextureOrFallsBackToSoftware) {
    Rig rig(Config(4));
    Texture t;
    t.Add(std::make_unique<Level>(GL_RGB, 4, 4, 0, nullptr));
    Download download(rig, t);
    __glDDInitPickProcs(rig.dd);
    HwDownloadTexture(rig.dd);
    const uint32_t block = rig.d.textureBlock.offset;
    ASSERT_NE(rig.d.textureBlock.handle, 0);

    rig.board().Poke(REG_TEX_LEVEL0, 0); // another drawable's texture
    rig.board().ClearLogs();
    HwSetupBeforeBuffer(rig.dd);
    EXPECT_EQ(rig.board().Peek(REG_TEX_LEVEL0), block);
    EXPECT_EQ(rig.dd->renderStrip, HwFillTexturedStrip);
    HwRestoreAfterBuffer(rig.dd);

    // Another download takes the slot over.
    Tx[t.levels[0]->image.cacheSlot].serial += 1000;
    rig.board().ClearLogs();
    HwSetupBeforeBuffer(rig.dd);
    EXPECT_EQ(rig.d.textureBlock.handle, 0);
    EXPECT_EQ(rig.dd->renderStrip, __glDDRenderTriangleStrip);
    for (const hwtest::Write& w : hwtest::DirectWrites(rig.board())) EXPECT_NE(w.reg, REG_TEX_LEVEL0);
    HwRestoreAfterBuffer(rig.dd);
}

} // namespace
