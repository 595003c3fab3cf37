// Automatic mip levels: each texel of a level is the mean of a 2 × 2 block of the level
// before it, made by the chip (16-bit 1-5-5-5 and 5-6-5, 32-bit textures: the previous
// level bound as a texture and drawn bilinearly at half size, sampled between the block's
// four texels) or by the processor (4-4-4-4).
#include <algorithm>
#include <cstring>

#include "cmdbuf.h"
#include "d3d.h"

namespace {

constexpr uint32_t kMipReserve = 2000;
constexpr uint32_t kCmdMipDraw = 0xC09;
constexpr uint32_t kLevelBits = 0xF000; // the level-count field of the control word

// The destination format and the texture word of one engine-made format.
struct EngineFormat {
    uint32_t texel;
    uint32_t destFormat;
    uint32_t textureWord; // REG_TEXTURE_MODE without the sizes
};
constexpr EngineFormat kEngineFormats[] = {
    {TEXFMT_ARGB1555, DEST_FORMAT_555, 0x91000001},
    {TEXFMT_RGB565, DEST_FORMAT_565, 0x92000001},
    {TEXFMT_ARGB8888, DEST_FORMAT_32BPP, 0x94000001},
};

constexpr uint32_t kMipSetup = DdHeader(REG_RENDER_MODE, REG_FRAGMENT_OPS, REG_DEST_FORMAT);
constexpr uint32_t kMipClear = DdHeader(REG_CMD_2D, REG_2D_DST_XY, REG_CMD_2D);
constexpr uint32_t kMipSource = DdHeader(REG_TEXTURE_MODE, REG_TEX_LEVEL0, REG_TEX_PITCH);
constexpr uint32_t kMipDest = DdHeader(REG_DEST_OFFSET, REG_DEST_PITCH);
// Two triangles over the new level: slots 0, 1, 2 at its top-left, top-right and
// bottom-right corners, then slot 1 moved to the bottom-left corner.
constexpr uint32_t kV0XYS = DdHeader(REG_V0_X, REG_V0_Y, REG_V0_S);
constexpr uint32_t kV0TV1XY = DdHeader(REG_V0_T, REG_V1_X, REG_V1_Y);
constexpr uint32_t kV1STV2X = DdHeader(REG_V1_S, REG_V1_T, REG_V2_X);
constexpr uint32_t kV2YST = DdHeader(REG_V2_Y, REG_V2_S, REG_V2_T);
constexpr uint32_t kV1XYS = DdHeader(REG_V1_X, REG_V1_Y, REG_V1_S);
constexpr uint32_t kV1TDraw = DdHeader(REG_V1_T, REG_DRAW);
static_assert(kMipSetup == 0x3C206C70 && kMipClear == 0x0C488C48 && kMipSource == 0x1C38D074);
static_assert(kMipDest == 0x0800442C && kV0XYS == 0x7C94807C && kV0TV1XY == 0x7CA09C98);
static_assert(kV1STV2X == 0x7CBCB8B4 && kV2YST == 0x7CD8D4C0 && kV1XYS == 0x7CB4A09C && kV1TDraw == 0x3800DCB8);

struct Level {
    uint32_t width, height;
    Level Next() const { return {width / 2, height / 2}; }
};

// The chip samples a pixel at its centre, the vertices' whole coordinates, and a normalised
// texture's texel i at (i + 0.5) / size. Pixel x of the new level must sample the previous
// level at (2x + 1) / w, between the two texels of its block, so that the bilinear filter
// weighs the 2 × 2 block's four texels alike: the coordinates run from one texel (1 / w)
// at the level's left edge to 1 + 1 / w at its right edge, and the same down the level.
void PutMipLevel(const EngineFormat& f, const HalTexture& t, uint32_t i, const Level& prev) {
    const float w = float(prev.width), h = float(prev.height);
    const float u0 = 1.0f / w, v0 = 1.0f / h, u1 = 1.0f + u0, v1 = 1.0f + v0;
    const float right = w * 0.5f, bottom = h * 0.5f;
    CmdPut(kMipClear, CMD_TEXTURE_STATE, 0, kCmdMipDraw);
    CmdPut(kMipSource, (Log2Size(prev.height) << 20) + (Log2Size(prev.width) << 16) + f.textureWord, t.levelOffset[i - 1],
           LevelRowBytes(t.pitch, i - 1));
    CmdPut(kMipDest, t.levelOffset[i], LevelRowBytes(t.pitch, i));
    CmdPutFloats(kV0XYS, 0.0f, 0.0f, u0);
    CmdPutFloats(kV0TV1XY, v0, right, 0.0f);
    CmdPutFloats(kV1STV2X, u1, v0, right);
    CmdPutFloats(kV2YST, bottom, u1, v1);
    CmdPut(kDraw);
    CmdPutFloats(kV1XYS, 0.0f, bottom, u0);
    CmdPut(kV1TDraw, FloatWord(v1), 0);
}

void EngineMipmaps(const EngineFormat& f, const HalTexture& t) {
    CmdReserve(kMipReserve);
    CmdPut(kMipSetup, RM_ENGINE_DRAW, 0, f.destFormat);
    Level prev{t.width, t.height};
    for (uint32_t i = 1; i < t.autoMipCount; ++i, prev = prev.Next()) PutMipLevel(f, t, i, prev);
    PutDisplayRestore();
    CmdKick();
    ++gDD.d3d.destinationRestores;
}

// Each 4-bit component of the output texel is the mean of the four texels', rounded to the
// nearest step.
uint16_t MeanOf4444(const uint16_t block[4]) {
    uint16_t out = 0;
    for (uint32_t shift = 0; shift < 16; shift += 4) {
        uint32_t sum = 2;
        for (uint32_t k = 0; k < 4; ++k) sum += (block[k] >> shift) & 0xF;
        out |= uint16_t(sum / 4 << shift);
    }
    return out;
}

uint16_t Texel16(const uint8_t* row, uint32_t x) {
    uint16_t v;
    std::memcpy(&v, row + 2 * x, 2);
    return v;
}

// Output texel k of a row averages the 2 × 2 block at texel 2k of source rows `top` and
// `below`; a level one texel wide or high repeats its last column or row.
void PutMeanRow(const uint8_t* top, const uint8_t* below, uint8_t* dst, uint32_t width) {
    for (uint32_t k = 0; k < (width + 1) / 2; ++k) {
        const uint32_t x0 = 2 * k, x1 = std::min(2 * k + 1, width - 1);
        const uint16_t block[4] = {Texel16(top, x0), Texel16(top, x1), Texel16(below, x0), Texel16(below, x1)};
        const uint16_t out = MeanOf4444(block);
        std::memcpy(dst + 2 * k, &out, 2);
    }
}

void ProcessorMipmaps(const HalTexture& t) {
    const uintptr_t base = Shared().boardBase;
    Level prev{t.width, t.height};
    for (uint32_t i = 1; i < t.autoMipCount; ++i, prev = prev.Next()) {
        auto* src = reinterpret_cast<const uint8_t*>(base + t.levelOffset[i - 1]);
        auto* dst = reinterpret_cast<uint8_t*>(base + t.levelOffset[i]);
        const uint32_t srcPitch = LevelRowBytes(t.pitch, i - 1);
        const uint32_t dstStep = LevelRowBytes(t.pitch, i);
        for (uint32_t row = 0; row < (prev.height + 1) / 2; ++row, dst += dstStep) {
            const uint8_t* top = src + 2 * row * srcPitch;
            const uint8_t* below = src + std::min(2 * row + 1, prev.height - 1) * srcPitch;
            PutMeanRow(top, below, dst, prev.width);
        }
    }
}

} // namespace

void GenerateMipmaps(HalTexture& t) {
    if (t.autoMipCount == 0) return;
    // Levels are written in board memory: a non-local texture's are made once it has its
    // copy there, a board texture's once its surface has memory; a system-memory texture has
    // none.
    if (t.kind == TEXKIND_SYSTEM || LacksBoardCopy(t) || TextureSurfaceLost(t)) return;
    const uint32_t format = (t.controlWord & TEXMODE_FORMAT_MASK) >> TEXMODE_FORMAT_SHIFT;
    const EngineFormat* engine = nullptr;
    for (const EngineFormat& f : kEngineFormats)
        if (f.texel == format) engine = &f;
    if (engine) {
        EngineMipmaps(*engine, t);
    } else if (format == TEXFMT_ARGB4444) {
        // The levels may be read by draws the chip still holds (the chip's own levels queue
        // behind them).
        AwaitDrawsHandedOver();
        ProcessorMipmaps(t);
    } else {
        t.autoMipCount = 0;
        t.controlWord &= ~kLevelBits;
    }
    t.state &= ~TEXSTATE_GENERATE_MIPS;
    gDD.displayStateRestored = 1;
}
