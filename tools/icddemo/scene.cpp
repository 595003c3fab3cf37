#include "scene.h"

#include <cmath>
#include <vector>

#include "icd/icd_vertex.h"
#include "machine/machine.h"
#include "png.h"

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
    batch.addWord(MSG_GetError, 0);
    return triangles;
}

bool DumpScreen(sim::Machine& machine, const std::string& path) {
    sim::Board& board = machine.board();
    const uint32_t w = board.Width(), h = board.Height(), bpp = board.BytesPerPixel();
    std::vector<uint8_t> rgb((size_t)w * h * 3);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t p = board.ScreenPixel(x, y);
            uint8_t* o = &rgb[((size_t)y * w + x) * 3];
            if (bpp == 2) {
                o[0] = (uint8_t)(((p >> 11) & 31) * 255 / 31);
                o[1] = (uint8_t)(((p >> 5) & 63) * 255 / 63);
                o[2] = (uint8_t)((p & 31) * 255 / 31);
            } else {
                o[0] = (uint8_t)(p >> 16);
                o[1] = (uint8_t)(p >> 8);
                o[2] = (uint8_t)p;
            }
        }
    return tools::WritePng(path, w, h, rgb);
}

} // namespace demo
