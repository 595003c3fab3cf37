#include "scene.h"

#include <cmath>
#include <cstring>
#include <tuple>
#include <vector>

#include "icd/icd_vertex.h"

namespace demo {

namespace {

struct Vec3 {
    float x, y, z;
};

Vec3 Rotate(Vec3 v, float ax, float ay) {
    const float cy = std::cos(ay), sy = std::sin(ay), cx = std::cos(ax), sx = std::sin(ax);
    Vec3 r{v.x * cy + v.z * sy, v.y, -v.x * sy + v.z * cy};
    return {r.x, r.y * cx - r.z * sx, r.y * sx + r.z * cx};
}

// Appends one constant-colour group of the stroke's vertices as its message.
void AddStroke(sim::IcdBatch& batch, const Stroke& stroke) {
    const uint32_t flags = ICD_VTX_GROUP_COLOR;
    IcdVertexGroup head{(int16_t)stroke.vertices.size(), (uint16_t)flags, stroke.color};
    std::vector<uint8_t> group(sizeof head);
    memcpy(group.data(), &head, sizeof head);
    for (const auto& [x, y] : stroke.vertices) {
        IcdVertexData d;
        d.x = x;
        d.y = y;
        uint8_t bytes[64];
        const uint32_t n = IcdWriteVertex(bytes, flags, d);
        group.insert(group.end(), bytes, bytes + n);
    }
    uint32_t code = MSG_Points;
    if (stroke.kind == StrokeKind::Polyline) code = MSG_PolyLine;
    if (stroke.kind == StrokeKind::Lines) code = MSG_Lines;
    if (stroke.kind == StrokeKind::Points) {
        const float size = (float)stroke.pointSize;
        batch.add<MsgPointSize>(MSG_PointSize) = {MSG_PointSize, size, stroke.pointSize, size};
    }
    batch.addPrimitive(code, 1, group.data(), (uint32_t)group.size());
}

uint32_t Pack(float r, float g, float b) {
    auto c = [](float v) { return (uint32_t)(v < 0 ? 0 : v > 1 ? 255 : v * 255.0f + 0.5f); };
    return 0xFF000000u | c(r) << 16 | c(g) << 8 | c(b);
}

} // namespace

int BuildScene(sim::IcdBatch& batch, const SceneWindow& window, uint32_t depthMax, float angle) {
    batch.addWord(MSG_InitDDContext, 0);
    batch.addWord(MSG_ShadingModel, 0x1D01); // SMOOTH
    batch.addWord(MSG_Enable, 0x40);         // depth test
    batch.add<MsgFourFloats>(MSG_ClearColor) = {MSG_ClearColor, {0.08f, 0.1f, 0.18f, 1.0f}, 0};
    batch.add<MsgClearDepth>(MSG_ClearDepth) = {MSG_ClearDepth, 0, 1.0};
    batch.addWord(MSG_Clear, 0x4100); // colour and depth

    const int rings = 24, sides = 12;
    const float major = 0.62f, minor = 0.26f;
    const float scale = 0.5f * (float)std::min(window.width, window.height) * 0.95f;
    const Vec3 light = {0.45f, 0.6f, 0.66f};
    const uint32_t flags = ICD_VTX_Z | ICD_VTX_PACKED;

    auto vertex = [&](int i, int j) {
        const float u = 2.0f * (float)M_PI * (float)(i % rings) / rings;
        const float v = 2.0f * (float)M_PI * (float)(j % sides) / sides;
        Vec3 p{(major + minor * std::cos(v)) * std::cos(u), minor * std::sin(v),
               (major + minor * std::cos(v)) * std::sin(u)};
        Vec3 n{std::cos(v) * std::cos(u), std::sin(v), std::cos(v) * std::sin(u)};
        p = Rotate(p, angle, angle * 0.7f);
        n = Rotate(n, angle, angle * 0.7f);
        const float diffuse = std::max(0.0f, n.x * light.x + n.y * light.y - n.z * light.z);
        const float hue = (float)(i % rings) / rings;
        IcdVertexData d;
        d.x = (float)window.width * 0.5f + p.x * scale;
        d.y = (float)window.height * 0.5f + p.y * scale;
        // Nearer points (smaller z after rotation) get smaller depth values.
        d.z = (uint32_t)((p.z + 1.0f) * 0.5f * (float)depthMax);
        const float shade = 0.18f + 0.82f * diffuse;
        d.packedColor = Pack(shade * (0.55f + 0.45f * std::cos(6.2832f * hue)),
                             shade * (0.55f + 0.45f * std::cos(6.2832f * (hue - 0.33f))),
                             shade * (0.55f + 0.45f * std::cos(6.2832f * (hue - 0.67f))));
        return d;
    };

    // One strip per ring of the tube: 2 × (sides + 1) vertices.
    std::vector<uint8_t> groups;
    int triangles = 0;
    for (int i = 0; i < rings; ++i) {
        IcdVertexGroup head{(int16_t)(2 * (sides + 1)), (uint16_t)flags, 0};
        const uint8_t* h = reinterpret_cast<const uint8_t*>(&head);
        groups.insert(groups.end(), h, h + sizeof head);
        for (int j = 0; j <= sides; ++j)
            for (int k = 0; k < 2; ++k) {
                uint8_t bytes[64];
                uint32_t n = IcdWriteVertex(bytes, flags, vertex(i + k, j));
                groups.insert(groups.end(), bytes, bytes + n);
            }
        triangles += 2 * sides;
    }
    batch.addPrimitive(MSG_TriangleStrip, rings, groups.data(), (uint32_t)groups.size());

    batch.addWord(MSG_Enable, 0); // the overlay lies over nothing: no depth test
    for (const Stroke& stroke : SceneOverlay(window)) AddStroke(batch, stroke);
    batch.addWord(MSG_GetError, 0);
    return triangles;
}

std::vector<Stroke> SceneOverlay(const SceneWindow& window) {
    std::vector<Stroke> out;
    // The cube: a 32-pixel front square, the back one 12 pixels right and up, left of the
    // torus and centred on the window's middle row.
    const float x0 = 8.5f, y0 = (float)(window.height / 2 - 20) + 0.5f, side = 32.0f, depth = 12.0f;
    auto square = [&](float dx, uint32_t color) {
        const float l = x0 + dx, b = y0 + dx, r = l + side, t = b + side;
        return Stroke{StrokeKind::Polyline, 0, color, {{l, b}, {r, b}, {r, t}, {l, t}, {l, b}}};
    };
    out.push_back(square(depth, 0xFF3C78C8u));
    Stroke edges{StrokeKind::Lines, 0, 0xFFC8C8C8u, {}};
    for (float cx : {x0, x0 + side})
        for (float cy : {y0, y0 + side}) {
            edges.vertices.push_back({cx, cy});
            edges.vertices.push_back({cx + depth, cy + depth});
        }
    out.push_back(edges);
    out.push_back(square(0.0f, 0xFFFFD040u));

    // The cloud: points on pixel centres in a 44 × 100 box right of the torus, from a
    // fixed sequence so that every run draws the same cloud.
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % range;
    };
    const float left = (float)(window.width - 52) + 0.5f, bottom = (float)(window.height / 2 - 50) + 0.5f;
    for (auto [size, count, color] : {std::tuple{1, 30, 0xFFFF6060u}, std::tuple{3, 10, 0xFF60FF90u}}) {
        Stroke points{StrokeKind::Points, size, color, {}};
        for (int i = 0; i < count; ++i) {
            const float x = left + (float)next(44);
            points.vertices.push_back({x, bottom + (float)next(100)});
        }
        out.push_back(points);
    }
    return out;
}

} // namespace demo
