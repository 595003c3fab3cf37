// Textured blits: stretched, rotated and YUV-sourced copies drawn as a textured rectangle
// from three vertices (vertex 0 the destination's top-left corner, 1 its top-right, 2 its
// bottom-left), with the source surface as a 512 × 512 texture; sources beyond 512 pixels
// in tiles of up to 256 × 256 source pixels.
#include "blt.h"

#include <algorithm>

#include "cmdbuf.h"
#include "fpu.h"

namespace {

constexpr uint32_t kCmdTexturedDraw = 0x400009; // REG_CMD_2D of a textured draw, the ROP in bits 8-15
constexpr uint32_t kYuvRenderBit = 0x10000;     // YUV sources at 16 bits per pixel
constexpr uint32_t kTileStepBefore = 10, kTileStepAfter = 9;
constexpr uint32_t kSetupBytes = 7 * kPacketBytes;
constexpr uint32_t kTexturedBytes = 8 * kPacketBytes;
constexpr uint32_t kTileBytes = 6 * kPacketBytes;
constexpr uint32_t kRestoreBytes = 2 * kPacketBytes;

struct Corner {
    float s, t;
};

// Texture coordinates of vertices 0, 1 and 2 for a rotated copy of the source rectangle.
void RotatedCorners(const BltJob& j, Corner out[3]) {
    const float l = float(j.src.left), r = float(j.src.left + j.src.width);
    const float t = float(j.src.top), b = float(j.src.top + j.src.height);
    if (j.flags & BLT_ROTATE_90) {
        out[0] = {l, b}, out[1] = {l, t}, out[2] = {r, b};
    } else if (j.flags & BLT_ROTATE_180) {
        out[0] = {r, b}, out[1] = {l, b}, out[2] = {r, t};
    } else {
        out[0] = {r, t}, out[1] = {r, b}, out[2] = {l, t};
    }
}

// The rotated coordinates go straight into the vertex registers.
void WriteRotatedCorners(const BltJob& j) {
    Corner c[3];
    RotatedCorners(j, c);
    for (uint32_t k = 0; k < 3; ++k) {
        WriteReg(REG_VERTEX(k) + VS_S, FloatWord(c[k].s));
        WriteReg(REG_VERTEX(k) + VS_T, FloatWord(c[k].t));
    }
}

void PutTexCoords(float s0, float s1, float t0, float t1) {
    CmdPutFloats(DdHeaderAll(REG_V0_S, REG_V2_S, REG_V1_S), s0, s0, s1);
    CmdPutFloats(DdHeaderAll(REG_V0_T, REG_V1_T, REG_V2_T), t0, t0, t1);
}

void BltTexCoords(const BltJob& j) {
    PutTexCoords(float(j.src.left), float(j.src.left + j.src.width), float(j.src.top),
                 float(j.src.top + j.src.height));
}

// Where the tiles of one axis start and end: the first tile absorbs the remainder, so that
// every further tile starts on a 256-pixel boundary of the source.
uint32_t FirstTileSpan(uint32_t size) { return (size - 1) % kTileSpan + 1; }

struct TileAxis {
    float srcScale, dstScale; // destination/source and source/destination
    float srcStart, srcEnd;
    int32_t dstStart, dstEnd;

    // The tile's destination end, rounded toward +infinity; the source end then follows from
    // it, so that neighbouring tiles meet exactly.
    void Close() {
        dstEnd = RoundUpToInt((long double)(srcEnd - srcStart) * srcScale + dstStart);
        srcEnd = (float)((long double)(dstEnd - dstStart) * dstScale + srcStart);
    }
    void Next() {
        srcStart = srcEnd;
        srcEnd = srcStart + gDD.stretchTileSpan;
        dstStart = dstEnd;
    }
};

TileAxis FirstTile(uint32_t srcPos, uint32_t srcSize, uint32_t dstPos, uint32_t dstSize) {
    TileAxis a;
    a.srcScale = float(dstSize) / float(srcSize);
    a.dstScale = float(srcSize) / float(dstSize);
    a.srcStart = float(srcPos);
    a.srcEnd = float(srcPos + FirstTileSpan(srcSize));
    a.dstStart = int32_t(dstPos);
    a.dstEnd = 0;
    return a;
}

void PutTile(const BltJob& j, const TileAxis& x, const TileAxis& y, uint32_t bytesPerPixel) {
    // The tile's texture starts at its source x rounded down to 256 and at its source y.
    const int32_t originX = TruncateToInt(x.srcStart) & ~int32_t(kTileSpan - 1);
    const int32_t originY = TruncateToInt(y.srcStart);
    const uint32_t level0 = j.textureOffset + uint32_t(originX) * bytesPerPixel + uint32_t(originY) * j.texturePitch;
    CmdContinue(kTileBytes);
    PutTexCoords(x.srcStart - float(originX), x.srcEnd - float(originX), y.srcStart - float(originY),
                 y.srcEnd - float(originY));
    CmdPutFloats(DdHeader(REG_V0_X, REG_V0_Y, REG_V1_X), float(x.dstStart), float(y.dstStart), float(x.dstEnd));
    CmdPutFloats(DdHeader(REG_V1_Y, REG_V2_X, REG_V2_Y), float(y.dstStart), float(x.dstStart), float(y.dstEnd));
    CmdPut(DdHeader(REG_TEX_LEVEL0, REG_DRAW), level0, 0);
    CmdPut(DdHeader(REG_TILE_STEP, REG_2D_DST_XY, REG_TILE_STEP), kTileStepBefore, kTileStepBefore, kTileStepAfter);
}

} // namespace

void PutScreenRestore() {
    const DriverSharedData& s = Shared();
    CmdPut(DdHeader(REG_FRAGMENT_OPS, REG_DEST_FORMAT, REG_SRC_OFFSET), s.fragmentOps2D, s.screenDestFormat,
           s.screenOffset);
    CmdPut(DdHeader(REG_DEST_OFFSET, REG_DEST_PITCH, REG_SRC_PITCH), s.screenOffset, s.screenPitch, s.screenPitch);
}

void TexturedBltSetup(BltJob& j) {
    ResetFpu();
    const bool yuv = (j.flags & BLT_YUV_SOURCE) != 0;
    j.textureOffset = yuv ? j.yuvOffset : j.src.offset;
    j.texturePitch = yuv ? j.yuvPitch : j.src.pitch;
    uint32_t render = gDD.blitRenderMode, texture = gDD.blitTextureMode;
    if (yuv && j.bits == 16) render += kYuvRenderBit;
    if (yuv) texture = (texture & ~TEXMODE_FORMAT_MASK) | (TEXFMT_ARGB8888 << TEXMODE_FORMAT_SHIFT);
    const BltRect& d = j.dst;
    CmdReserve(kSetupBytes);
    CmdPut(DdHeader(REG_CMD_2D, REG_2D_DST_XY), CMD_TEXTURE_STATE, CMD_TEXTURE_STATE);
    CmdPut(DdHeader(REG_CMD_2D, REG_CLIP_MIN, REG_CLIP_MAX), kCmdTexturedDraw | j.chipRop, Pack2D(d.left, d.top),
           Pack2D(d.left + d.width - 1, d.top + d.height - 1));
    CmdPut(DdHeader(REG_DEST_FORMAT, REG_COLOR_KEY, REG_TEX_LEVEL0), KeyedFormat(j), j.colorKey, j.textureOffset);
    CmdPut(DdHeader(REG_TEX_PITCH, REG_DEST_OFFSET, REG_DEST_PITCH), j.texturePitch, d.offset, d.pitch);
    CmdPut(DdHeader(REG_FRAGMENT_OPS, REG_RENDER_MODE, REG_TEXTURE_MODE), 0, render, texture);
    CmdKick();
}

void TexturedBlt(BltJob& j) {
    TexturedBltSetup(j);
    const bool rotated = (j.flags & BLT_ROTATION) != 0;
    if (rotated) {
        // Nothing may still be drawing from the vertex registers.
        WaitEngineIdle();
        WriteRotatedCorners(j);
    }
    const BltRect& d = j.dst;
    CmdReserve(kTexturedBytes);
    if (!rotated) BltTexCoords(j);
    CmdPutFloats(DdHeaderAll(REG_V0_X, REG_V2_X, REG_V1_X), float(d.left), float(d.left), float(d.left + d.width));
    CmdPutFloats(DdHeaderAll(REG_V0_Y, REG_V1_Y, REG_V2_Y), float(d.top), float(d.top), float(d.top + d.height));
    CmdPut(DdHeader(REG_DRAW), 0);
    PutScreenRestore();
    CmdKick();
}

void TiledStretchBlt(BltJob& j) {
    const uint32_t bytesPerPixel = (j.flags & BLT_YUV_SOURCE) ? 4 : j.bits / 8;
    const uint32_t across = (j.src.width + kTileSpan - 1) / kTileSpan;
    const uint32_t down = (j.src.height + kTileSpan - 1) / kTileSpan;
    if (across == 0 || down == 0) return;
    TexturedBltSetup(j);
    // The whole stretch in one reservation when a buffer holds it; otherwise it goes out in
    // several kicks as the buffers fill.
    const uint32_t total = across * down * kTileBytes + 5 * kPacketBytes;
    CmdReserve(std::min(total, Ring().bufferSize - kRingSlack));
    TileAxis y = FirstTile(j.src.top, j.src.height, j.dst.top, j.dst.height);
    for (uint32_t row = 0; row < down; ++row, y.Next()) {
        y.Close();
        TileAxis x = FirstTile(j.src.left, j.src.width, j.dst.left, j.dst.width);
        for (uint32_t col = 0; col < across; ++col, x.Next()) {
            x.Close();
            PutTile(j, x, y, bytesPerPixel);
        }
    }
    CmdContinue(kRestoreBytes);
    PutScreenRestore();
    CmdKick();
}
