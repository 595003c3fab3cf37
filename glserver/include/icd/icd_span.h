// The records every span procedure receives: the span itself (first pixel and its
// values) and the set-up record of the triangle being filled. Both live on the caller's
// stack for one call; neither is seen by the client, so their layout is ours.
#pragma once

#include <cstdint>

// Pass masks: 32 pixels a word, the span's first pixel in bit 31 of word 0. Every stage
// keeps its masks in an array of this many words, which bounds a span's length.
#define ICD_SPAN_MASK_WORDS 64
#define ICD_SPAN_MAX_PIXELS (ICD_SPAN_MASK_WORDS * 32)

// The bit of pixel i in its mask word.
inline constexpr uint32_t SpanMaskBit(int32_t i) { return 0x80000000u >> (i & 31); }
// Whether pixel i of the span is set in the masks.
inline bool SpanMaskHas(const uint32_t* mask, int32_t i) { return (mask[i >> 5] & SpanMaskBit(i)) != 0; }

// A colour record: red (or the index), green, blue, alpha in colour-buffer units and a
// fifth word that is copied along but never read. The read spans fill arrays of them.
struct IcdColor {
    float color[5];
};

struct IcdSpan {
    int32_t x;      // window column of the first pixel
    int32_t y;      // window row
    uint32_t z;     // depth of the first pixel, depth-buffer units (when the shade's depthTested is set)
    float color[5]; // red (or the index), green, blue, alpha, and a fifth word no span procedure reads
    float s;        // homogeneous texture coordinates of the first pixel (s·w, t·w, q·w)
    float t;
    float q;
    float fog;      // fog factor, or the eye distance when the fog hint is NICEST
};

// One pixel on its way to the buffers: what points, line pixels, bitmaps, pixel
// rectangles and the colour store spans hand to the fragment store procedures and the
// colour buffers' store. The caller owns it; the stores only read it.
struct IcdFragment {
    int32_t x;      // window column, biased like clipBox
    int32_t y;      // window row, bottom-up
    uint32_t z;     // depth-buffer units; read only by the procedures that test depth
    float color[5]; // red (or the index), green, blue, alpha in colour-buffer units, a fifth word
};

struct IcdShade {
    float leftX;          // x of the left edge at yStart
    float rightX;         // x of the right edge at yStart
    int32_t leftXFixed;   // current left edge: 16.16 fixed point plus 0x7FFF
    int32_t rightXFixed;  // current right edge, same form
    float leftSlope;      // dx/dy of the left edge
    float rightSlope;     // dx/dy of the right edge
    float yStart;         // window y where the part begins
    float yEnd;           // window y where the part ends
    float firstRowOffset; // firstRow + 0.5 − yStart
    int32_t firstRow;     // first pixel row of the part
    int32_t endRow;       // row after the last pixel row of the part
    float area;           // (a.x − c.x)(b.y − c.y) − (b.x − c.x)(a.y − c.y)
    float dxAC;
    float dxBC;
    float dyAC;
    float dyBC;
    float color[4];       // at the left edge of the current row; the constant colour when flat
    float dcdx[4];        // per pixel in x
    float dcdy[4];        // per unit of y
    float dcEdge[4];      // from one row to the next along the left edge
    uint32_t z;           // depth at the left edge of the current row
    float zOffset;        // polygon offset, depth-buffer units
    int32_t dzdy;
    int32_t dzdx;
    int32_t dzEdge;
    float stq[3];         // s·w, t·w, q·w at the left edge of the current row
    float dstqdx[3];
    float dstqdy[3];
    float dstqEdge[3];
    float fog;
    float dfogdy;
    float dfogdx;
    float dfogEdge;
    uint8_t longEdgeLeft; // area > 0: the edge a–c is the left edge of both parts
    uint8_t smoothShaded;
    uint8_t depthTested;
    uint8_t textured;
    uint8_t fogged;
};

// Moves a span's start `pixels` columns to the right, stepping the per-pixel values the
// shade says are interpolated (as clipping the left end of a span does). Green, blue
// and alpha step only in an RGBA context.
inline void IcdSpanAdvance(IcdSpan* span, const IcdShade* shade, int32_t pixels, bool rgba) {
    span->x += pixels;
    const float d = (float)pixels;
    if (shade->smoothShaded) {
        span->color[0] += d * shade->dcdx[0];
        if (rgba)
            for (int i = 1; i < 4; ++i) span->color[i] += d * shade->dcdx[i];
    }
    if (shade->depthTested) span->z += (uint32_t)pixels * (uint32_t)shade->dzdx;
    if (shade->textured) {
        span->s += d * shade->dstqdx[0];
        span->t += d * shade->dstqdx[1];
        span->q += d * shade->dstqdx[2];
    }
    if (shade->fogged) span->fog += d * shade->dfogdx;
}
