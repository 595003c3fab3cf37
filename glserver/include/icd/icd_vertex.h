// Vertex groups: the payload of the six primitive messages (points, lines, polylines,
// separate triangles, strips, fans). The client writes them, the software render
// procedures and the hardware emitters read them. A group is an 8-byte header followed
// by its vertices (and, for some kinds, colour blocks between them); groups follow one
// another without padding. Little-endian, no addresses: the same bytes on both builds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Group flags.
#define ICD_VTX_FLAT_COLOR 0x001u      // 16-byte RGBA colour blocks before each point group / line / triangle
#define ICD_VTX_INDEX 0x002u           // colour index (32 bits)
#define ICD_VTX_RGBA 0x004u            // red, green, blue, alpha as floats, colour-buffer units
#define ICD_VTX_Z 0x008u               // z, depth-buffer units, copied bit for bit
#define ICD_VTX_TEX4 0x010u            // w (perspective weight), s, t, q
#define ICD_VTX_TEX3 0x020u            // s, t, q
#define ICD_VTX_FOG 0x040u             // fog value
#define ICD_VTX_RESTART_STIPPLE 0x080u // lines and polylines: restart the line stipple before the group
#define ICD_VTX_PACKED 0x100u          // packed ARGB colour
#define ICD_VTX_GROUP_COLOR 0x200u     // the header's colour is every vertex's colour (points, lines, polylines)

// The header of one group.
struct IcdVertexGroup {
    int16_t count;  // vertices of the group
    uint16_t flags;
    uint32_t color; // packed ARGB, read only with ICD_VTX_GROUP_COLOR
    // the vertices follow
};
static_assert(sizeof(IcdVertexGroup) == 8, "vertex group header is 8 bytes");

// The bytes of a colour block (ICD_VTX_FLAT_COLOR).
#define ICD_VTX_COLOR_BLOCK 16u

// Bytes of one vertex for a group's flags: x, y, then each present field in the order
// z, packed colour, RGBA, index, w/s/t/q, s/t/q, fog.
constexpr uint32_t IcdVertexSize(uint32_t flags) {
    return 8u + ((flags & ICD_VTX_Z) ? 4u : 0u) + ((flags & ICD_VTX_PACKED) ? 4u : 0u) +
           ((flags & ICD_VTX_RGBA) ? 16u : 0u) + ((flags & ICD_VTX_INDEX) ? 4u : 0u) +
           ((flags & ICD_VTX_TEX4) ? 16u : 0u) + ((flags & ICD_VTX_TEX3) ? 12u : 0u) +
           ((flags & ICD_VTX_FOG) ? 4u : 0u);
}
static_assert(IcdVertexSize(0x108) == 16 && IcdVertexSize(0x100) == 12 && IcdVertexSize(0x158) == 36,
              "vertex sizes of the catalogue's examples");

// The primitive kinds, for the group walking rule below.
enum IcdPrimitiveKind : uint32_t {
    ICD_PRIM_POINTS,
    ICD_PRIM_LINES,
    ICD_PRIM_POLYLINES,
    ICD_PRIM_TRIANGLES,
    ICD_PRIM_STRIP,
    ICD_PRIM_FAN,
};

// Vertices a primitive of a kind takes from a group with colour blocks, one block per
// primitive: points 0 (one block per group), lines 2, triangles 3; other kinds carry none.
constexpr uint32_t IcdVerticesPerColorBlock(IcdPrimitiveKind kind) {
    return kind == ICD_PRIM_LINES ? 2u : kind == ICD_PRIM_TRIANGLES ? 3u : 0u;
}

// Bytes a group occupies, header included. Every group holds exactly `count` vertices
// (none for a count of 0 or less). Separate lines draw count / 2 lines and separate
// triangles count / 3, each after its colour block when the group has them; vertices
// left over after the whole primitives carry no block and are stepped over. A point
// group with colour blocks has one, before its vertices, even with no vertex.
inline uint32_t IcdGroupBytes(IcdPrimitiveKind kind, const IcdVertexGroup* group) {
    const uint32_t count = group->count > 0 ? (uint32_t)group->count : 0u;
    uint32_t bytes = (uint32_t)sizeof(IcdVertexGroup) + count * IcdVertexSize(group->flags);
    if (group->flags & ICD_VTX_FLAT_COLOR) {
        if (kind == ICD_PRIM_POINTS)
            bytes += ICD_VTX_COLOR_BLOCK;
        else if (uint32_t per = IcdVerticesPerColorBlock(kind))
            bytes += (count / per) * ICD_VTX_COLOR_BLOCK;
    }
    return bytes;
}

// One vertex as a producer has it; IcdWriteVertex lays out the fields the flags name.
struct IcdVertexData {
    float x = 0, y = 0;
    uint32_t z = 0;
    uint32_t packedColor = 0;
    float rgba[4] = {0, 0, 0, 0};
    float index = 0;
    float wstq[4] = {1, 0, 0, 1}; // w, s, t, q
    float stq[3] = {0, 0, 1};
    float fog = 0;
};

// Writes one vertex at `out` in the layout of `flags`; gives the bytes written.
inline uint32_t IcdWriteVertex(uint8_t* out, uint32_t flags, const IcdVertexData& v) {
    uint8_t* p = out;
    auto put = [&p](const void* field, size_t bytes) {
        memcpy(p, field, bytes);
        p += bytes;
    };
    put(&v.x, 4);
    put(&v.y, 4);
    if (flags & ICD_VTX_Z) put(&v.z, 4);
    if (flags & ICD_VTX_PACKED) put(&v.packedColor, 4);
    if (flags & ICD_VTX_RGBA) put(v.rgba, 16);
    if (flags & ICD_VTX_INDEX) put(&v.index, 4);
    if (flags & ICD_VTX_TEX4) put(v.wstq, 16);
    if (flags & ICD_VTX_TEX3) put(v.stq, 12);
    if (flags & ICD_VTX_FOG) put(&v.fog, 4);
    return (uint32_t)(p - out);
}

// The server's copy of a vertex in window coordinates: one of the three vertex records
// of DDContext. A field whose flag a group lacks keeps what the record last held.
struct IcdVertex {
    float x, y;           // window coordinates (windowMapping applied)
    uint32_t z;           // depth-buffer units
    float w;              // perspective weight, first of the four texture words
    float color[4];       // red (or the index), green, blue, alpha, colour-buffer units
    float s, t;
    uint32_t unused;      // not written
    float q;
    float fog;
    uint32_t packedColor; // the packed colour as received
};
static_assert(sizeof(IcdVertex) == 56, "vertex record is 56 bytes");
