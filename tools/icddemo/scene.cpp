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

namespace {

// The palette of the colour-index scene: entry 0 the background, then one ramp of
// kRampLength shades from dark to full for each of kHues hues.
constexpr int kHues = 8, kRampLength = 24, kFirstRamp = 8;

// The torus's colour at a ring: a hue that goes round once.
Vec3 HueColor(float hue) {
    return {0.55f + 0.45f * std::cos(6.2832f * hue), 0.55f + 0.45f * std::cos(6.2832f * (hue - 0.33f)),
            0.55f + 0.45f * std::cos(6.2832f * (hue - 0.67f))};
}
constexpr Vec3 kBackground = {0.08f, 0.1f, 0.18f};

// InitDDContext, state, the clears and the torus's strips. With `index` the vertices carry
// colour indexes into the scene's palette (each strip one hue's ramp, the light choosing
// the shade) instead of packed colours.
int AddTorus(sim::IcdBatch& batch, const SceneWindow& window, uint32_t depthMax, float angle, bool index) {
    batch.addWord(MSG_InitDDContext, 0);
    batch.addWord(MSG_ShadingModel, 0x1D01); // SMOOTH
    batch.addWord(MSG_Enable, 0x40);         // depth test
    if (index)
        batch.add<MsgOneFloat>(MSG_ClearIndex) = {MSG_ClearIndex, 0.0f};
    else
        batch.add<MsgFourFloats>(MSG_ClearColor) = {MSG_ClearColor, {kBackground.x, kBackground.y, kBackground.z, 1.0f}, 0};
    batch.add<MsgClearDepth>(MSG_ClearDepth) = {MSG_ClearDepth, 0, 1.0};
    batch.addWord(MSG_Clear, 0x4100); // colour and depth

    const int rings = 24, sides = 12;
    const float major = 0.62f, minor = 0.26f;
    const float scale = 0.5f * (float)std::min(window.width, window.height) * 0.95f;
    const Vec3 light = {0.45f, 0.6f, 0.66f};
    const uint32_t flags = ICD_VTX_Z | (index ? ICD_VTX_INDEX : ICD_VTX_PACKED);

    // Vertex j of ring i, in the colours of strip `strip`'s hue.
    auto vertex = [&](int i, int j, int strip) {
        const float u = 2.0f * (float)M_PI * (float)(i % rings) / rings;
        const float v = 2.0f * (float)M_PI * (float)(j % sides) / sides;
        Vec3 p{(major + minor * std::cos(v)) * std::cos(u), minor * std::sin(v),
               (major + minor * std::cos(v)) * std::sin(u)};
        Vec3 n{std::cos(v) * std::cos(u), std::sin(v), std::cos(v) * std::sin(u)};
        p = Rotate(p, angle, angle * 0.7f);
        n = Rotate(n, angle, angle * 0.7f);
        const float diffuse = std::max(0.0f, n.x * light.x + n.y * light.y - n.z * light.z);
        IcdVertexData d;
        d.x = (float)window.width * 0.5f + p.x * scale;
        d.y = (float)window.height * 0.5f + p.y * scale;
        // Nearer points (smaller z after rotation) get smaller depth values.
        d.z = (uint32_t)((p.z + 1.0f) * 0.5f * (float)depthMax);
        if (index) {
            const int hue = strip * kHues / rings;
            d.index = (float)(kFirstRamp + hue * kRampLength) + diffuse * (float)(kRampLength - 1);
        } else {
            const float shade = 0.18f + 0.82f * diffuse;
            const Vec3 c = HueColor((float)(i % rings) / rings);
            d.packedColor = Pack(shade * c.x, shade * c.y, shade * c.z);
        }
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
                uint32_t n = IcdWriteVertex(bytes, flags, vertex(i + k, j, i));
                groups.insert(groups.end(), bytes, bytes + n);
            }
        triangles += 2 * sides;
    }
    batch.addPrimitive(MSG_TriangleStrip, rings, groups.data(), (uint32_t)groups.size());
    return triangles;
}

} // namespace

int BuildScene(sim::IcdBatch& batch, const SceneWindow& window, uint32_t depthMax, float angle) {
    const int triangles = AddTorus(batch, window, depthMax, angle, false);
    batch.addWord(MSG_Enable, 0); // the overlay lies over nothing: no depth test
    for (const Stroke& stroke : SceneOverlay(window)) AddStroke(batch, stroke);
    batch.addWord(MSG_GetError, 0);
    return triangles;
}

int BuildIndexScene(sim::IcdBatch& batch, const SceneWindow& window, uint32_t depthMax, float angle) {
    const int triangles = AddTorus(batch, window, depthMax, angle, true);
    batch.addWord(MSG_GetError, 0);
    return triangles;
}

HPALETTE RealizeScenePalette(HDC dc) {
    const std::vector<PALETTEENTRY> entries = ScenePalette();
    std::vector<uint8_t> block(sizeof(LOGPALETTE) + entries.size() * sizeof(PALETTEENTRY));
    auto* palette = reinterpret_cast<LOGPALETTE*>(block.data());
    palette->palVersion = 0x300;
    palette->palNumEntries = (WORD)entries.size();
    memcpy(palette->palPalEntry, entries.data(), entries.size() * sizeof(PALETTEENTRY));
    HPALETTE handle = CreatePalette(palette);
    SelectPalette(dc, handle, FALSE);
    RealizePalette(dc);
    return handle;
}

void ReleaseScenePalette(HDC dc, HPALETTE palette) {
    SelectPalette(dc, (HPALETTE)GetStockObject(DEFAULT_PALETTE), FALSE);
    DeleteObject(palette);
}

std::vector<PALETTEENTRY> ScenePalette() {
    auto entry = [](Vec3 c) {
        auto byte = [](float v) { return (BYTE)(v < 0 ? 0 : v > 1 ? 255 : v * 255.0f + 0.5f); };
        return PALETTEENTRY{byte(c.x), byte(c.y), byte(c.z), 0};
    };
    std::vector<PALETTEENTRY> out(kFirstRamp + kHues * kRampLength, entry(kBackground));
    for (int h = 0; h < kHues; ++h) {
        const Vec3 c = HueColor(((float)h + 0.5f) / kHues);
        for (int s = 0; s < kRampLength; ++s) {
            const float shade = 0.18f + 0.82f * (float)s / (float)(kRampLength - 1);
            out[(size_t)(kFirstRamp + h * kRampLength + s)] = entry({shade * c.x, shade * c.y, shade * c.z});
        }
    }
    return out;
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
