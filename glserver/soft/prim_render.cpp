// Primitive groups: vertex unpacking, the group walks of the six primitive kinds and the
// sort by window y that hands triangles to the filler.

#include "soft/prim.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <utility>

#include "icd/icd_span.h"
#include "soft/channels.h"
#include "icd/gl_enums.h"

namespace {

// What every vertex of one render call is read with: the window mapping and the shifts
// that turn a packed colour's bytes into colour-buffer units.
struct VertexMapping {
    float xScale, xOffset, yScale, yOffset;
    uint32_t shift[4];

    explicit VertexMapping(const DDContext* dd)
        : xScale(dd->windowMapping[0]), xOffset(dd->windowMapping[1]), yScale(dd->windowMapping[2]),
          yOffset(dd->windowMapping[3]) {
        // A shift of 32 or more would be undefined; the context holds 0..24.
        for (int i = 0; i < 4; ++i) shift[i] = (uint32_t)dd->vertexColorShift[i] & 31u;
    }
};

// The four channels go to the record in one store: the filler's set-up loads them as one.
inline void UnpackColor(const VertexMapping& m, uint32_t c, float* color) {
    StoreChannels(color, _mm_setr_ps((float)((c & 0x00FF0000u) >> m.shift[0]), (float)((c & 0x0000FF00u) >> m.shift[1]),
                                     (float)((c & 0x000000FFu) >> m.shift[2]),
                                     (float)((c & 0xFF000000u) >> m.shift[3])));
}

inline float LoadFloat(const uint8_t* p) {
    float v;
    memcpy(&v, p, sizeof v);
    return v;
}
inline uint32_t LoadWord(const uint8_t* p) {
    uint32_t v;
    memcpy(&v, p, sizeof v);
    return v;
}

// The seven field flags a vertex layout depends on, folded into a 7-bit index so that a
// reader for every layout can be made ahead of time: 0x2..0x40 → bits 0..5, 0x100 → bit 6.
constexpr uint32_t LayoutIndex(uint32_t flags) { return ((flags >> 1) & 0x3Fu) | ((flags >> 2) & 0x40u); }
constexpr uint32_t LayoutFlags(uint32_t index) { return ((index & 0x3Fu) << 1) | ((index & 0x40u) << 2); }
static_assert(LayoutFlags(LayoutIndex(0x17E)) == 0x17E, "layout index folds every field flag");

typedef const uint8_t* (*VertexReader)(const VertexMapping& m, IcdVertex* v, const uint8_t* p);

// One vertex of layout F into a record: straight-line code per layout, fields absent
// from the layout keep what the record held.
template <uint32_t F>
const uint8_t* ReadVertex(const VertexMapping& m, IcdVertex* v, const uint8_t* p) {
    v->x = LoadFloat(p) * m.xScale + m.xOffset;
    v->y = LoadFloat(p + 4) * m.yScale + m.yOffset;
    p += 8;
    if constexpr ((F & ICD_VTX_Z) != 0) {
        v->z = LoadWord(p);
        p += 4;
    }
    if constexpr ((F & ICD_VTX_PACKED) != 0) {
        const uint32_t c = LoadWord(p);
        v->packedColor = c;
        UnpackColor(m, c, v->color);
        p += 4;
    }
    if constexpr ((F & ICD_VTX_RGBA) != 0) {
        memcpy(v->color, p, 16);
        p += 16;
    }
    if constexpr ((F & ICD_VTX_INDEX) != 0) {
        memcpy(&v->color[0], p, 4);
        p += 4;
    }
    if constexpr ((F & ICD_VTX_TEX4) != 0) {
        v->w = LoadFloat(p);
        v->s = LoadFloat(p + 4);
        v->t = LoadFloat(p + 8);
        v->q = LoadFloat(p + 12);
        p += 16;
    }
    if constexpr ((F & ICD_VTX_TEX3) != 0) {
        v->s = LoadFloat(p);
        v->t = LoadFloat(p + 4);
        v->q = LoadFloat(p + 8);
        p += 12;
    }
    if constexpr ((F & ICD_VTX_FOG) != 0) {
        v->fog = LoadFloat(p);
        p += 4;
    }
    return p;
}

template <size_t... I>
constexpr auto MakeReaders(std::index_sequence<I...>) {
    return std::array<VertexReader, sizeof...(I)>{&ReadVertex<LayoutFlags((uint32_t)I)>...};
}
constexpr auto kReaders = MakeReaders(std::make_index_sequence<128>{});

inline VertexReader ReaderFor(uint32_t flags) { return kReaders[LayoutIndex(flags)]; }

// The head of a group, read without assuming its alignment.
struct Group {
    IcdVertexGroup head;
    int32_t count;
    uint32_t flags;
    const uint8_t* start;
    const uint8_t* vertices;

    explicit Group(const uint8_t* p) : start(p), vertices(p + sizeof(IcdVertexGroup)) {
        memcpy(&head, p, sizeof head);
        count = head.count;
        flags = head.flags;
    }
    // Every group holds exactly `count` vertices, whatever its kind draws of them.
    const uint8_t* End(IcdPrimitiveKind kind) const { return start + IcdGroupBytes(kind, &head); }
};

inline void ReadColorBlock(const uint8_t* p, float* color) { memcpy(color, p, 16); }

inline void CopyColor(IcdVertex* to, const IcdVertex* from) { memcpy(to->color, from->color, sizeof to->color); }

// Sorts three records by window y (least first) exactly as the tests below say, sets up
// the edge deltas and the area, and hands the triangle to the filler.
inline void SortAndFill(DDContext* dd, DDTriangleProc fill, IcdShade* shade, IcdVertex* A, IcdVertex* B,
                        IcdVertex* C) {
    IcdVertex *a, *b, *c;
    if (B->y > A->y) {
        if (C->y > B->y) {
            a = A, b = B, c = C;
        } else if (C->y > A->y) {
            a = A, b = C, c = B;
        } else {
            a = C, b = A, c = B;
        }
    } else if (C->y > B->y) {
        if (C->y > A->y) {
            a = B, b = A, c = C;
        } else {
            a = B, b = C, c = A;
        }
    } else {
        a = C, b = B, c = A;
    }
    // dxAC, dxBC, dyAC, dyBC in one store, as the filler's set-up loads them.
    static_assert(offsetof(IcdShade, dyBC) == offsetof(IcdShade, dxAC) + 3 * sizeof(float));
    StoreChannels(&shade->dxAC, _mm_sub_ps(_mm_setr_ps(a->x, b->x, a->y, b->y), _mm_setr_ps(c->x, c->x, c->y, c->y)));
    shade->area = shade->dxAC * shade->dyBC - shade->dxBC * shade->dyAC;
    shade->longEdgeLeft = shade->area > 0.0f ? 1 : 0;
    fill(dd, a, b, c, shade);
}

// The filler of one render call and the set-up record it is handed, value-initialised
// once for the call. A filler writes only the fields its kind of triangle needs, and the
// span stages, picked by rules of their own, may read more: the smooth colour store steps
// by `dcdx`, which the generic filler leaves alone when it fills flat, as it does for a
// shade model that is neither FLAT nor SMOOTH. Such a field reads as 0, never as whatever
// an earlier call left on the stack.
struct TriangleSink {
    DDContext* dd;
    DDTriangleProc fill;
    IcdShade shade{};

    explicit TriangleSink(DDContext* context) : dd(context), fill(context->triangleProc) {}
    void operator()(IcdVertex* A, IcdVertex* B, IcdVertex* C) { SortAndFill(dd, fill, &shade, A, B, C); }
};

// A constant-colour group: the header's colour is every vertex's, read into the records
// the group's vertices go to (their own colour fields are absent).
inline void LoadGroupColor(const VertexMapping& m, const Group& group, IcdVertex* a, IcdVertex* b) {
    a->packedColor = b->packedColor = group.head.color;
    UnpackColor(m, group.head.color, a->color);
    if (b != a) CopyColor(b, a);
}

inline void RestartLineStipple(DDContext* dd) {
    dd->lineStippleIndex = 0;
    dd->lineStippleCount = 0;
}

} // namespace

void __glDDRenderPoints(DDContext* dd, uint32_t groupCount, int32_t, void* firstGroup) {
    const VertexMapping m(dd);
    const DDPointProc point = dd->pointProc;
    IcdVertex* v = &dd->vertices[0];
    const uint8_t* head = static_cast<const uint8_t*>(firstGroup);
    for (uint32_t g = 0; g < groupCount; ++g) {
        const Group group(head);
        const uint8_t* p = group.vertices;
        if (group.flags & ICD_VTX_GROUP_COLOR) LoadGroupColor(m, group, v, v);
        if (group.flags & ICD_VTX_FLAT_COLOR) {
            ReadColorBlock(p, v->color);
            p += ICD_VTX_COLOR_BLOCK;
        }
        const VertexReader read = ReaderFor(group.flags);
        for (int32_t i = 0; i < group.count; ++i) {
            p = read(m, v, p);
            point(dd, v);
        }
        head = group.End(ICD_PRIM_POINTS);
    }
}

void __glDDRenderLines(DDContext* dd, uint32_t groupCount, int32_t, void* firstGroup) {
    const VertexMapping m(dd);
    const DDLineProc line = dd->lineProc;
    IcdVertex* v0 = &dd->vertices[0];
    IcdVertex* v1 = &dd->vertices[1];
    const uint8_t* head = static_cast<const uint8_t*>(firstGroup);
    for (uint32_t g = 0; g < groupCount; ++g) {
        const Group group(head);
        if (group.flags & ICD_VTX_RESTART_STIPPLE) RestartLineStipple(dd);
        if (group.flags & ICD_VTX_GROUP_COLOR) LoadGroupColor(m, group, v0, v1);
        const uint8_t* p = group.vertices;
        const VertexReader read = ReaderFor(group.flags);
        const bool blocks = (group.flags & ICD_VTX_FLAT_COLOR) != 0;
        for (int32_t i = 0; i < group.count / 2; ++i) {
            if (blocks) {
                ReadColorBlock(p, v0->color);
                CopyColor(v1, v0);
                p += ICD_VTX_COLOR_BLOCK;
            }
            p = read(m, v0, p);
            p = read(m, v1, p);
            line(dd, v0, v1);
        }
        head = group.End(ICD_PRIM_LINES);
    }
}

void __glDDRenderPolylines(DDContext* dd, uint32_t groupCount, int32_t, void* firstGroup) {
    const VertexMapping m(dd);
    const DDLineProc line = dd->lineProc;
    const bool flat = dd->shadeModel == GL_FLAT;
    const uint8_t* head = static_cast<const uint8_t*>(firstGroup);
    for (uint32_t g = 0; g < groupCount; ++g) {
        const Group group(head);
        if (group.flags & ICD_VTX_RESTART_STIPPLE) RestartLineStipple(dd);
        IcdVertex* prev = &dd->vertices[0];
        IcdVertex* cur = &dd->vertices[1];
        if (group.flags & ICD_VTX_GROUP_COLOR) LoadGroupColor(m, group, prev, cur);
        if (group.count >= 1) {
            const VertexReader read = ReaderFor(group.flags);
            const uint8_t* p = read(m, prev, group.vertices);
            for (int32_t i = 1; i < group.count; ++i) {
                p = read(m, cur, p);
                if (flat) CopyColor(prev, cur);
                line(dd, prev, cur);
                std::swap(prev, cur);
            }
        }
        head = group.End(ICD_PRIM_POLYLINES);
    }
}

void __glDDRenderTriangles(DDContext* dd, uint32_t groupCount, int32_t, void* firstGroup) {
    const VertexMapping m(dd);
    TriangleSink triangle(dd);
    IcdVertex* r = dd->vertices;
    const uint8_t* head = static_cast<const uint8_t*>(firstGroup);
    for (uint32_t g = 0; g < groupCount; ++g) {
        const Group group(head);
        const uint8_t* p = group.vertices;
        const VertexReader read = ReaderFor(group.flags);
        const bool blocks = (group.flags & ICD_VTX_FLAT_COLOR) != 0;
        for (int32_t i = 0; i < group.count / 3; ++i) {
            if (blocks) {
                ReadColorBlock(p, r[0].color);
                CopyColor(&r[1], &r[0]);
                CopyColor(&r[2], &r[0]);
                p += ICD_VTX_COLOR_BLOCK;
            }
            p = read(m, &r[0], p);
            p = read(m, &r[1], p);
            p = read(m, &r[2], p);
            triangle(&r[0], &r[1], &r[2]);
        }
        head = group.End(ICD_PRIM_TRIANGLES);
    }
}

void __glDDRenderTriangleStrip(DDContext* dd, uint32_t groupCount, int32_t, void* firstGroup) {
    const VertexMapping m(dd);
    TriangleSink triangle(dd);
    const bool flat = dd->shadeModel == GL_FLAT;
    const uint8_t* head = static_cast<const uint8_t*>(firstGroup);
    for (uint32_t g = 0; g < groupCount; ++g) {
        const Group group(head);
        if (group.count >= 3) {
            const VertexReader read = ReaderFor(group.flags);
            IcdVertex* oldest = &dd->vertices[0];
            IcdVertex* middle = &dd->vertices[1];
            IcdVertex* spare = &dd->vertices[2];
            const uint8_t* p = read(m, oldest, group.vertices);
            p = read(m, middle, p);
            for (int32_t i = 2; i < group.count; ++i) {
                p = read(m, spare, p);
                if (flat) {
                    CopyColor(oldest, spare);
                    CopyColor(middle, spare);
                }
                triangle(oldest, middle, spare);
                IcdVertex* newest = spare;
                spare = oldest;
                oldest = middle;
                middle = newest;
            }
        }
        head = group.End(ICD_PRIM_STRIP);
    }
}

void __glDDRenderTriangleFan(DDContext* dd, uint32_t groupCount, int32_t, void* firstGroup) {
    const VertexMapping m(dd);
    TriangleSink triangle(dd);
    const bool flat = dd->shadeModel == GL_FLAT;
    const uint8_t* head = static_cast<const uint8_t*>(firstGroup);
    for (uint32_t g = 0; g < groupCount; ++g) {
        const Group group(head);
        if (group.count >= 3) {
            const VertexReader read = ReaderFor(group.flags);
            IcdVertex* centre = &dd->vertices[0];
            IcdVertex* previous = &dd->vertices[1];
            IcdVertex* spare = &dd->vertices[2];
            const uint8_t* p = read(m, centre, group.vertices);
            p = read(m, previous, p);
            for (int32_t i = 2; i < group.count; ++i) {
                p = read(m, spare, p);
                if (flat) {
                    CopyColor(centre, spare);
                    CopyColor(previous, spare);
                }
                triangle(centre, previous, spare);
                std::swap(previous, spare);
            }
        }
        head = group.End(ICD_PRIM_FAN);
    }
}
