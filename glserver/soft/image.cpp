// Images of pixels in memory: a rectangle packed tightly, rows one after the other, each
// row `width` element groups of the image's format and type, each element low byte first
// (a bitmap's bits from the most significant bit of each byte). One element group is read
// into, or written from, one IcdPixel: the format says which components the elements hold
// (a layout of constant data), the type how an element converts (one member per type of a
// template family). The pixel rectangles choose both once per rectangle (PixelCodec); the
// one-pixel entries look them up per call.

#include "soft/image.h"

#include <cmath>
#include <cstring>

#include "icd/gl_enums.h"
#include "color_convert.h"

namespace {

// The 32-bit full scale of UNSIGNED_INT elements (INT elements use half of it).
constexpr double kFullScale32 = 4294965000.0;

// ---- group layouts by format ------------------------------------------------------------------
using pixelcodec::GroupLayout;
using pixelcodec::Slot;

constexpr float kUnset = -1.0f; // a component the layout does not preset
constexpr GroupLayout Layout(uint32_t format, uint32_t kind, std::initializer_list<Slot> slots, float r, float g,
                             float b, float a, bool luminance = false) {
    GroupLayout l{format, kind, 0, {Slot::kNone, Slot::kNone, Slot::kNone, Slot::kNone}, {r, g, b, a}, luminance};
    for (Slot s : slots) l.slots[l.count++] = s;
    return l;
}
constexpr Slot R = Slot::kRed, G = Slot::kGreen, B = Slot::kBlue, A = Slot::kAlpha;
constexpr float U = kUnset;
const GroupLayout kLayouts[] = {
    Layout(ICD_PIXEL_INDEX_KIND, ICD_PIXEL_INDEX_KIND, {Slot::kIndex}, U, U, U, U),
    Layout(GL_COLOR_INDEX, GL_COLOR_INDEX, {Slot::kIndex}, U, U, U, U),
    Layout(GL_STENCIL_INDEX, GL_STENCIL_INDEX, {Slot::kIndex}, U, U, U, U),
    Layout(GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT, {Slot::kDepth}, U, U, U, U),
    Layout(GL_RED, GL_RGBA, {R}, U, 0, 0, 1),
    Layout(GL_GREEN, GL_RGBA, {G}, 0, U, 0, 1),
    Layout(GL_BLUE, GL_RGBA, {B}, 0, 0, U, 1),
    Layout(GL_ALPHA, GL_RGBA, {A}, 0, 0, 0, U),
    Layout(GL_RGB, GL_RGBA, {R, G, B}, U, U, U, 1),
    Layout(GL_RGBA, GL_RGBA, {R, G, B, A}, U, U, U, U),
    Layout(GL_LUMINANCE, GL_RGBA, {R}, U, U, U, 1, true),
    Layout(GL_LUMINANCE_ALPHA, GL_RGBA, {R, A}, U, U, U, U, true),
    Layout(GL_BGR_EXT, GL_RGBA, {B, G, R}, U, U, U, 1),
    Layout(GL_BGRA_EXT, GL_RGBA, {B, G, R, A}, U, U, U, U),
};

// The pixel's word of each component slot.
constexpr float IcdPixel::*kSlotWord[] = {&IcdPixel::red,  &IcdPixel::red,   &IcdPixel::green, &IcdPixel::blue,
                                          &IcdPixel::alpha, &IcdPixel::depth, &IcdPixel::red};
inline float& Component(IcdPixel* p, Slot s) { return p->*kSlotWord[(int)s]; }

// ---- elements by type -------------------------------------------------------------------------
template <typename T>
inline T Load(const void* image, int64_t position) {
    T v;
    memcpy(&v, static_cast<const uint8_t*>(image) + position * (int64_t)sizeof(T), sizeof(T));
    return v;
}
template <typename T>
inline void Store(void* image, int64_t position, T v) {
    memcpy(static_cast<uint8_t*>(image) + position * (int64_t)sizeof(T), &v, sizeof(T));
}

inline uint8_t* BitByte(void* image, int64_t position) { return static_cast<uint8_t*>(image) + position / 8; }
inline uint8_t BitOf(int64_t position) { return (uint8_t)(0x80u >> (position % 8)); }

// One type's conversions: an element as a component (0 to 1), as an index and fraction,
// and the element written from a component value or an index. A type without component
// elements (BITMAP) reads none and writes its bit from the index.
template <uint32_t Type>
struct Element {
    static constexpr bool kHasComponents = Type != GL_BITMAP;

    static float ReadComponent(const void* image, int64_t p) {
        switch (Type) {
        case GL_BYTE: return (2.0f * (float)Load<int8_t>(image, p) + 1.0f) / 255.0f;
        case GL_UNSIGNED_BYTE: return (float)Load<uint8_t>(image, p) / 255.0f;
        case GL_SHORT: return (2.0f * (float)Load<int16_t>(image, p) + 1.0f) / 65535.0f;
        case GL_UNSIGNED_SHORT: return (float)Load<uint16_t>(image, p) / 65535.0f;
        case GL_INT: return (float)((2.0 * (double)Load<int32_t>(image, p) + 1.0) / kFullScale32);
        case GL_UNSIGNED_INT: return (float)((double)Load<uint32_t>(image, p) / kFullScale32);
        case GL_FLOAT: return Load<float>(image, p);
        default: return 0.0f;
        }
    }
    static void ReadIndex(const void* image, int64_t p, int32_t* index, int32_t* fraction) {
        *fraction = 0;
        switch (Type) {
        case GL_BYTE: *index = Load<int8_t>(image, p); break;
        case GL_UNSIGNED_BYTE: *index = Load<uint8_t>(image, p); break;
        case GL_SHORT: *index = Load<int16_t>(image, p); break;
        case GL_UNSIGNED_SHORT: *index = Load<uint16_t>(image, p); break;
        case GL_INT: *index = Load<int32_t>(image, p); break;
        case GL_UNSIGNED_INT: *index = (int32_t)Load<uint32_t>(image, p); break;
        case GL_FLOAT: {
            const float f = Load<float>(image, p);
            *index = ColorTrunc(std::floor(f));
            *fraction = GetFrac(f);
            break;
        }
        case GL_BITMAP: *index = (static_cast<const uint8_t*>(image)[p / 8] & BitOf(p)) ? 1 : 0; break;
        default: *index = 0; break;
        }
    }
    static void WriteComponent(void* image, int64_t p, float value) {
        const double v = value;
        switch (Type) {
        case GL_BYTE: Store<uint8_t>(image, p, (uint8_t)ColorTrunc(std::floor(v * 255.0 * 0.5))); break;
        case GL_UNSIGNED_BYTE: Store<uint8_t>(image, p, (uint8_t)ColorTrunc(v * 255.0 + 0.5)); break;
        case GL_SHORT: Store<uint16_t>(image, p, (uint16_t)ColorTrunc(std::floor(v * 65535.0 * 0.5))); break;
        case GL_UNSIGNED_SHORT: Store<uint16_t>(image, p, (uint16_t)ColorTrunc(v * 65535.0 + 0.5)); break;
        case GL_INT: Store<int32_t>(image, p, ColorTrunc(std::floor(v * kFullScale32 * 0.5))); break;
        case GL_UNSIGNED_INT: Store<uint32_t>(image, p, ColorTruncUnsigned(v * kFullScale32 + 0.5)); break;
        case GL_FLOAT: Store<float>(image, p, value); break;
        default: break;
        }
    }
    static void WriteIndex(void* image, int64_t p, int32_t index, int32_t fraction) {
        switch (Type) {
        case GL_BYTE:
        case GL_UNSIGNED_BYTE: Store<uint8_t>(image, p, (uint8_t)index); break;
        case GL_SHORT:
        case GL_UNSIGNED_SHORT: Store<uint16_t>(image, p, (uint16_t)index); break;
        case GL_INT:
        case GL_UNSIGNED_INT: Store<int32_t>(image, p, index); break;
        case GL_FLOAT: Store<float>(image, p, (float)index + (float)fraction * (1.0f / 65536.0f)); break;
        case GL_BITMAP: {
            uint8_t* byte = BitByte(image, p);
            *byte = index ? (uint8_t)(*byte | BitOf(p)) : (uint8_t)(*byte & ~BitOf(p));
            break;
        }
        default: break;
        }
    }
};

// The group of element e: read into a pixel, or written from one.
template <uint32_t Type>
void ExtractGroup(const GroupLayout& l, const void* image, int64_t e, IcdPixel* p) {
    using E = Element<Type>;
    if (l.slots[0] == Slot::kIndex) {
        E::ReadIndex(image, e, &p->index, &p->indexFraction);
        p->kind = l.kind;
        return;
    }
    // Bitmaps must have an index format: the pixel is left as it was.
    if (!E::kHasComponents) return;
    float* preset[4] = {&p->red, &p->green, &p->blue, &p->alpha};
    for (int c = 0; c < 4; ++c)
        if (l.preset[c] != kUnset) *preset[c] = l.preset[c];
    for (int32_t i = 0; i < l.count; ++i) Component(p, l.slots[i]) = E::ReadComponent(image, e + i);
    if (l.luminance) p->green = p->blue = p->red;
    p->kind = l.kind;
}

template <uint32_t Type>
void InsertGroup(const GroupLayout& l, void* image, int64_t e, const IcdPixel* p) {
    using E = Element<Type>;
    for (int32_t i = 0; i < l.count; ++i) {
        const Slot s = l.slots[i];
        if (s == Slot::kIndex || !E::kHasComponents) {
            // A bitmap written from a component format takes its bit from the index all the same.
            E::WriteIndex(image, e + i, p->index, p->indexFraction);
            continue;
        }
        float v = Component(const_cast<IcdPixel*>(p), s);
        if (l.luminance && s == Slot::kRed) {
            const float sum = p->red + p->green + p->blue;
            v = sum > 1.0f ? 1.0f : (sum < 0.0f ? 0.0f : sum);
        }
        E::WriteComponent(image, e + i, v);
    }
}

struct TypeMembers {
    uint32_t type;
    pixelcodec::ExtractProc extract;
    pixelcodec::InsertProc insert;
};
#define TYPE_MEMBERS(T) {T, ExtractGroup<T>, InsertGroup<T>}
const TypeMembers kTypes[] = {
    TYPE_MEMBERS(GL_BYTE),  TYPE_MEMBERS(GL_UNSIGNED_BYTE), TYPE_MEMBERS(GL_SHORT), TYPE_MEMBERS(GL_UNSIGNED_SHORT),
    TYPE_MEMBERS(GL_INT),   TYPE_MEMBERS(GL_UNSIGNED_INT),  TYPE_MEMBERS(GL_FLOAT), TYPE_MEMBERS(GL_BITMAP),
};
// Any other type reads components (and indexes) as 0 and writes nothing.
const TypeMembers kOtherType = TYPE_MEMBERS(0u);
#undef TYPE_MEMBERS

} // namespace

namespace pixelcodec {

const GroupLayout* LayoutOf(uint32_t format) {
    for (const GroupLayout& l : kLayouts)
        if (l.format == format) return &l;
    return nullptr;
}

PixelCodec::PixelCodec(uint32_t type, uint32_t format, int32_t width) : layout(LayoutOf(format)) {
    const TypeMembers* members = &kOtherType;
    for (const TypeMembers& t : kTypes)
        if (t.type == type) members = &t;
    extract = members->extract;
    insert = members->insert;
    n = __glElementsPerGroup(format);
    const double b = __glBytesPerElement(type);
    rowElements = (int64_t)(std::ceil((double)n * b * (double)width) / b);
}

} // namespace pixelcodec

int32_t GetFrac(float f) { return ColorTrunc((f - std::floor(f)) * 65536.0f); }

int32_t __glElementsPerGroup(uint32_t format) {
    switch (format) {
    case GL_RGB:
    case GL_BGR_EXT: return 3;
    case GL_RGBA:
    case GL_BGRA_EXT: return 4;
    case GL_LUMINANCE_ALPHA: return 2;
    default: return 1;
    }
}

float __glBytesPerElement(uint32_t type) {
    switch (type) {
    case GL_BYTE:
    case GL_UNSIGNED_BYTE: return 1.0f;
    case GL_SHORT:
    case GL_UNSIGNED_SHORT: return 2.0f;
    case GL_BITMAP: return 0.125f;
    default: return 4.0f;
    }
}

void __glDDExtractPixel(DDContext*, IcdPixel* pixel, int32_t column, int32_t row, uint32_t type, uint32_t format,
                        int32_t width, int32_t, const void* image) {
    pixelcodec::PixelCodec(type, format, width).Extract(image, column, row, pixel);
}

void __glDDInsertPixel(DDContext*, const IcdPixel* pixel, int32_t column, int32_t row, uint32_t type,
                       uint32_t format, int32_t width, int32_t, void* image) {
    pixelcodec::PixelCodec(type, format, width).Insert(image, column, row, pixel);
}
