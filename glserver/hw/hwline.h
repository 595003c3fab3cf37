// What the line and point emitters of both forms share: their vertex groups, the engine
// coordinates of a line vertex and of a point's corners, the alpha they carry at 16 bits
// per pixel and the 2D form of a vertex.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "hwtri.h"
#include "icd/icd_context.h"
#include "icd/icd_vertex.h"
#include "color_convert.h"

namespace hwline {

using hwtri::EngineVertex;

// A group of lines, polylines or points. A constant-colour group (ICD_VTX_GROUP_COLOR)
// gives every vertex the header's colour; the others carry a packed colour each. A group
// is read at its own layout (record size and field places from its flags); one whose
// records lack a field the member sends (z for the depth members, a colour where the
// group has none), or with colour blocks between its records, draws nothing. Every group
// ends after its `count` records, surplus ones included.
struct Group {
    int32_t count; // 0 when the group draws nothing
    bool constant;
    uint32_t color; // the group colour of a constant-colour group
    const uint8_t* records;
    uint32_t stride;
    uint32_t colorAt;
    const uint8_t* next;
};

template <bool Z>
inline Group ReadGroup(const uint8_t* p, IcdPrimitiveKind kind) {
    IcdVertexGroup head;
    memcpy(&head, p, sizeof head);
    const uint32_t flags = head.flags;
    const bool constant = (flags & ICD_VTX_GROUP_COLOR) != 0;
    const bool drawn = (constant || (flags & ICD_VTX_PACKED)) && (!Z || (flags & ICD_VTX_Z)) &&
                       !((flags & ICD_VTX_FLAT_COLOR) && kind != ICD_PRIM_POLYLINES);
    return {drawn ? head.count : 0,
            constant,
            head.color,
            p + sizeof(IcdVertexGroup),
            IcdVertexSize(flags),
            (flags & ICD_VTX_Z) ? 12u : 8u,
            p + IcdGroupBytes(kind, &head)};
}

// A record in window coordinates, with its depth word and colour.
struct WindowVertex {
    float x, y;
    uint32_t z, argb;
};

template <bool Z>
inline WindowVertex Record(const Group& g, uint32_t i) {
    const uint8_t* r = g.records + (size_t)i * g.stride;
    WindowVertex v;
    memcpy(&v.x, r, 4);
    memcpy(&v.y, r + 4, 4);
    v.z = 0;
    if constexpr (Z) memcpy(&v.z, r + 8, 4);
    if (g.constant)
        v.argb = g.color;
    else
        memcpy(&v.argb, r + g.colorAt, 4);
    return v;
}

// The end b of an axis-parallel separate line moves one pixel towards a, so that two lines
// meeting end to end do not draw their common pixel twice.
inline void PullBack(const WindowVertex& a, WindowVertex* b) {
    if (a.y == b->y && a.x != b->x)
        b->x += a.x > b->x ? 1.0f : -1.0f;
    else if (a.x == b->x && a.y != b->y)
        b->y += a.y > b->y ? 1.0f : -1.0f;
}

// Window coordinates to the engine's with the triangles' biases; the direct emitters clamp
// rows above the window's top, the display-list ones do not.
class LineConverter {
public:
    explicit LineConverter(const DDContext* dd, double xExtra = 0.0) : b_(hwtri::TriangleBiases(dd, xExtra)) {}
    float X(float x) const { return x + b_.x; }
    float Y(float y) const { return b_.y - y; }
    template <bool ClampY>
    EngineVertex Engine(const WindowVertex& v) const {
        const float y = Y(v.y);
        return {FloatWord(X(v.x)), FloatWord(ClampY ? hwtri::ClampRow(y) : y), v.z, v.argb};
    }

private:
    hwtri::EngineBiases b_;
};

// The alpha the lines and points send with REG_ALPHA_REF at 16 bits per pixel: the top
// five bits of the colour's alpha in bits 3-7.
inline uint32_t LineAlpha(uint32_t alphaRef, uint32_t c) { return alphaRef | hwtri::DirectPrimitiveAlpha(c); }

// A float rounded to the nearest integer, halves to even (the processor's rounding),
// saturating like every conversion that may overflow.
inline int32_t RoundToInt(float v) { return ColorTrunc(std::nearbyint(v)); }

// The 2D engine's form of an engine position: x in bits 16-27, y in bits 0-11.
inline uint32_t Point2D(float X, float Y) {
    return (((uint32_t)RoundToInt(X) << 16) | ((uint32_t)RoundToInt(Y) & 0xFFF)) & 0x0FFF0FFFu;
}

// A float depth word clamped to the 24-bit depth range the engine keeps, 0 to 16777212.0
// (0xFFFFFC); a NaN gives 0.
inline uint32_t ClampDepth24(uint32_t z) {
    float f;
    memcpy(&f, &z, 4);
    if (!(f > 0.0f)) return FloatWord(0.0f);
    return FloatWord(f > 16777212.0f ? 16777212.0f : f);
}

// The packed colour of a software vertex (colours on a 0-255 scale), each component
// rounded to the nearest integer.
inline uint32_t SoftwareColor(const IcdVertex* v) {
    return ((uint32_t)RoundToInt(v->color[3]) << 24) + ((uint32_t)RoundToInt(v->color[0]) << 16) +
           ((uint32_t)RoundToInt(v->color[1]) << 8) + (uint32_t)RoundToInt(v->color[2]);
}

// ---- points ----------------------------------------------------------------------------------------
// The corners of a point: a size-1 point is the triangle (X0, Y0), (X1, Yb), (X0, Ya)
// around its pixel's centre; a larger one the square from (X0, Y0) to (X1, Ya). Lower
// edges that would lie above the window's top row are clamped to it.
struct PointCorners {
    float X0, Y0, X1, Ya, Yb;
};

// The points' biases (not the triangles') and the point size, read once per call.
class PointGeometry {
public:
    explicit PointGeometry(const DDContext* dd)
        : fraction_(hwtri::XFraction(dd)), xBias_(fraction_ - (float)dd->windowBiasX),
          yBias_((float)(dd->windowHeight - 1) + (float)dd->windowBiasY), size_(dd->aliasedPointSize),
          half_((float)(dd->aliasedPointSize / 2)) {}

    int32_t Size() const { return size_; }

    // Every intermediate value is a float32, as the formulas group them.
    PointCorners Of(float x, float y) const {
        PointCorners c;
        const float size = (float)size_;
        if (size_ == 1) {
            c.X0 = xBias_ + Fl(x) - 0.2f;
            if (c.X0 < fraction_) c.X0 = fraction_;
            c.Y0 = yBias_ - Fl(y) + 0.5f;
            c.X1 = c.X0 + 0.4f;
            c.Ya = AtOrBelowTop(c.Y0 - 1.0f);
            c.Yb = AtOrBelowTop(c.Y0 - 0.5f);
            return c;
        }
        if (size_ & 1) {
            c.X0 = xBias_ + (Fl(x) - half_) - 0.5f;
            c.Y0 = yBias_ - (Fl(y) - half_) + 0.5f;
        } else {
            c.X0 = (Fl(x + 0.5f) - half_ + 0.5f) + xBias_ - 0.5f;
            c.Y0 = yBias_ - (std::trunc(y) - half_ + 0.5f) + 0.5f;
        }
        c.X1 = c.X0 + size;
        c.Ya = AtOrBelowTop(c.Y0 - size);
        c.Yb = c.Ya;
        return c;
    }

private:
    // v rounded down, for all but values within float precision of an integer.
    static constexpr float kJustBelowHalf = 0.49999997f;
    static_assert(std::bit_cast<uint32_t>(kJustBelowHalf) == 0x3EFFFFFFu);
    static float Fl(float v) { return std::nearbyint(v - kJustBelowHalf); }
    static float AtOrBelowTop(float y) { return y < 0.0f ? 0.0f : y; }

    float fraction_, xBias_, yBias_;
    int32_t size_;
    float half_;
};

} // namespace hwline
