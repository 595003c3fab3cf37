// Blits: solid and depth fills and same-size copies on the 2D engine; stretched, rotated
// and YUV-sourced copies as a textured rectangle drawn from three vertices with the source
// surface as the texture; sources beyond 512 pixels in tiles of up to 256 × 256 source
// pixels. Every blit ends by putting the 2D registers back to the visible screen's values.
#pragma once

#include "ddhal.h"

DWORD WINAPI Blt(DDHAL_BLTDATA* d);
DWORD WINAPI GetBltStatus(DDHAL_GETBLTSTATUSDATA* d);
DWORD WINAPI SetColorKey(DDHAL_SETCOLORKEYDATA* d);

// Job flags.
inline constexpr uint32_t BLT_OP_MASK = 0x7;
inline constexpr uint32_t BLT_FILL = 0x1;
inline constexpr uint32_t BLT_COPY = 0x2;
inline constexpr uint32_t BLT_STRETCH = 0x4;
inline constexpr uint32_t BLT_SOURCE_KEY = 0x8;
inline constexpr uint32_t BLT_DEST_KEY = 0x10;
inline constexpr uint32_t BLT_YUV_SOURCE = 0x20;
inline constexpr uint32_t BLT_TILED = 0x80; // the source reaches beyond 512 pixels
inline constexpr uint32_t BLT_ROTATE_90 = 0x400;
inline constexpr uint32_t BLT_ROTATE_180 = 0x800;
inline constexpr uint32_t BLT_ROTATE_270 = 0x1000;
inline constexpr uint32_t BLT_ROTATION = BLT_ROTATE_90 | BLT_ROTATE_180 | BLT_ROTATE_270;
inline constexpr uint32_t BLT_DEPTH_FILL = 0x4000;
inline constexpr uint32_t BLT_CLIPPED = 0x8000;
inline constexpr uint32_t BLT_WRITTEN = 0x10000;

inline constexpr uint32_t kTextureSpan = 512; // the widest source one textured draw covers
inline constexpr uint32_t kTileSpan = 256;

struct BltRect {
    uint32_t offset, pitch; // board offset and bytes per row of the surface
    uint32_t left, top, width, height;
};

// One blit, built on the stack.
struct BltJob {
    LPDDRAWI_DIRECTDRAW_GBL dd;
    uint32_t bits;         // bits per pixel of the display
    bool is565;
    BltRect src, dst;
    bool sameSurface;
    uint32_t flags;
    uint32_t rop;          // the platform's ROP3 code
    uint32_t chipRop;      // bits 8-11 of REG_CMD_2D
    uintptr_t yuvAddress;
    uint32_t yuvOffset, yuvPitch;
    uint32_t fourcc;
    uint32_t fillColor;
    uint32_t colorKey;
    uint32_t textureOffset, texturePitch; // the effective source of a textured blit
};

bool DispatchBlt(BltJob& j);
uint32_t TranslateRop(uint32_t rop);
void Setup2DFormat(const BltJob& j);
// REG_DEST_FORMAT for the job: the blit format word with the job's colour-key mode.
uint32_t KeyedFormat(const BltJob& j);
void FillBlt(const BltJob& j);
void CopyBlt(BltJob& j);
bool StageOverlappingSource(BltJob& j);
bool RectsOverlap(const BltRect& a, const BltRect& b);
void TexturedBltSetup(BltJob& j);
void TexturedBlt(BltJob& j);
void TiledStretchBlt(BltJob& j);
// The closing packets of every textured blit: the 2D registers back to the screen's values.
void PutScreenRestore();
// Gives the staging buffer of overlapping stretches back (CreateSurface and DestroySurface).
void FreeStagingBuffer();
// The blit words at load.
void ResetBlitState();
