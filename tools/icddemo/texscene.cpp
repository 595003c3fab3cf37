/*
 * Builds the textured scene's batch. Two patterned square textures are mipmapped in client memory,
 * then bound and uploaded level by level. The upload messages carry the addresses of the client's
 * level records, so each SceneTexture in `textures` must outlive the batch. Camera projects
 * eye-space points into vertices with packed grey colour, texture coordinates, a perspective
 * weight and fog distance. Strips accumulates group headers and those vertices into one
 * triangle-strip primitive per object.
 */
#include "texscene.h"

#include <cmath>
#include <cstring>

#include "icd/gl_enums.h"
#include "icd/icd_vertex.h"

namespace demo {

namespace {

// A square mipmapped RGBA texture from its level-0 texels, each further level the average
// of four texels of the one before.
std::unique_ptr<SceneTexture> Mipmapped(int32_t size, uint32_t (*texel)(int32_t row, int32_t column)) {
    auto t = std::make_unique<SceneTexture>();
    std::vector<uint32_t> level((size_t)size * size);
    for (int32_t r = 0; r < size; ++r)
        for (int32_t c = 0; c < size; ++c) level[(size_t)r * size + c] = texel(r, c);
    // Each pass stores the current level before halving it, so size 64 yields seven levels: 64,
    // 32, 16, 8, 4, 2 and 1.
    for (int32_t s = size; s >= 1; s >>= 1) {
        t->texels.push_back(level);
        if (s == 1) break;
        std::vector<uint32_t> next((size_t)(s / 2) * (s / 2));
        for (int32_t r = 0; r < s / 2; ++r)
            for (int32_t c = 0; c < s / 2; ++c) {
                uint32_t sum[4] = {};
                for (int32_t k = 0; k < 4; ++k) {
                    // k/2 and k%2 pick the row and column within the 2 × 2 block at (2r, 2c); each
                    // byte channel is summed separately and later divided by 4, truncating.
                    const uint32_t p = level[(size_t)(2 * r + k / 2) * s + 2 * c + k % 2];
                    for (int32_t b = 0; b < 4; ++b) sum[b] += (p >> (8 * b)) & 255;
                }
                uint32_t out = 0;
                for (int32_t b = 0; b < 4; ++b) out |= (sum[b] / 4) << (8 * b);
                next[(size_t)r * (s / 2) + c] = out;
            }
        level = std::move(next);
    }
    // Runs only after every level has been pushed, so the data pointers into `texels` are taken
    // once that vector no longer reallocates. widthLog2 counts halvings from zero: 64 gives 6.
    for (size_t k = 0, s = (size_t)size; k < t->texels.size(); ++k, s >>= 1) {
        TextureImage image{};
        image.data = t->texels[k].data();
        image.width = image.height = image.fullWidth = image.fullHeight = (int32_t)s;
        image.widthF = image.heightF = (float)s;
        for (size_t w = s; w > 1; w >>= 1) ++image.widthLog2;
        image.requestedFormat = image.baseFormat = image.storageFormat = GL_RGBA;
        t->levels.push_back(image);
    }
    return t;
}

// Alternates 8-texel squares, darkening each square's first row and column: at (0, 0), which is
// light, red 0xF0−0x30=0xC0, green 0xF0−0x18=0xD8, blue 0xE0.
uint32_t Checker(int32_t r, int32_t c) {
    const bool dark = ((r / 8) + (c / 8)) & 1;
    const uint32_t v = dark ? 0x50 : 0xF0, edge = (r % 8 == 0 || c % 8 == 0) ? 0x30 : 0;
    return 0xFF000000u | (v - edge) << 16 | (v - edge / 2) << 8 | (dark ? 0x60u : 0xE0u);
}

uint32_t Stripes(int32_t r, int32_t c) {
    // Bands are 4 rows tall and shift by one row every 4 columns, so they run diagonally; for
    // example r=5, c=8 gives (5+2)/4=1, the second colour.
    const uint32_t band = (uint32_t)((r + c / 4) / 4) % 3;
    const uint32_t colours[3] = {0xFFFFD060u, 0xFFF0F0F0u, 0xFF60A0FFu};
    return colours[band];
}

// Binds `name`, sets filtering and wrapping for GL_TEXTURE_2D, then sends one image message per
// level. maxLevel is the last level index, and levelRecord points at the client's TextureImage for
// that level.
void AddTexture(sim::IcdBatch& batch, uint32_t name, SceneTexture& t) {
    batch.add<MsgBindTexture>(MSG_BindTexture) = {MSG_BindTexture, 1, name, name};
    const struct {
        uint32_t pname;
        float value;
    } params[] = {{GL_TEXTURE_MIN_FILTER, (float)GL_LINEAR_MIPMAP_NEAREST},
                  {GL_TEXTURE_MAG_FILTER, (float)GL_LINEAR},
                  {GL_TEXTURE_WRAP_S, (float)GL_REPEAT},
                  {GL_TEXTURE_WRAP_T, (float)GL_REPEAT}};
    for (const auto& p : params) {
        auto& m = batch.add<MsgTexParameterfv>(MSG_TexParameterfv);
        m.target = GL_TEXTURE_2D;
        m.pname = p.pname;
        m.values[0] = p.value;
    }
    for (size_t k = 0; k < t.levels.size(); ++k) {
        auto& m = batch.add<MsgTexImage2D>(MSG_TexImage2D);
        m.target = GL_TEXTURE_2D;
        m.level = (uint32_t)k;
        m.components = 4;
        m.width = t.levels[k].width;
        m.height = t.levels[k].height;
        m.format = GL_RGBA;
        m.type = GL_UNSIGNED_BYTE;
        m.maxLevel = (uint32_t)t.levels.size() - 1;
        m.levelRecord = reinterpret_cast<uintptr_t>(&t.levels[k]);
    }
}

// Eye space: x right, y up, z into the screen; the window's centre at the horizon.
struct Camera {
    float cx, cy, focal, near, far;
    uint32_t depthMax;

    // Perspective divide by z, so z must be positive. Depth is linear in z and clamped: z=1 maps
    // to 0, z=8.5 to half of depthMax, and z=16 or beyond to depthMax.
    IcdVertexData Project(float x, float y, float z, float s, float t, uint32_t color) const {
        IcdVertexData v;
        v.x = cx + focal * x / z;
        v.y = cy + focal * y / z;
        const float d = (z - near) / (far - near);
        v.z = (uint32_t)((d < 0 ? 0 : d > 1 ? 1 : d) * (float)depthMax);
        v.packedColor = color;
        v.wstq[0] = 1.0f / z; // the perspective weight the texture coordinates are interpolated by
        v.wstq[1] = s;
        v.wstq[2] = t;
        v.wstq[3] = 1.0f;
        v.fog = z; // eye distance
        return v;
    }
};

// Clamps to [0, 1] and rounds to a byte, which is repeated in all three channels with opaque
// alpha.
uint32_t Grey(float v) {
    const uint32_t g = (uint32_t)(v < 0 ? 0 : v > 1 ? 255 : v * 255.0f + 0.5f);
    return 0xFF000000u | g << 16 | g << 8 | g;
}

constexpr uint32_t kFlags = ICD_VTX_Z | ICD_VTX_PACKED | ICD_VTX_TEX4 | ICD_VTX_FOG;

// `groups` counts Begin calls and becomes the primitive's group count. Each Begin's count must
// equal the vertices the caller then adds.
struct Strips {
    std::vector<uint8_t> bytes;
    uint32_t groups = 0;
    void Begin(int16_t count) {
        IcdVertexGroup head{count, (uint16_t)kFlags, 0};
        const uint8_t* h = reinterpret_cast<const uint8_t*>(&head);
        bytes.insert(bytes.end(), h, h + sizeof head);
        ++groups;
    }
    void Vertex(const IcdVertexData& v) {
        uint8_t b[64];
        bytes.insert(bytes.end(), b, b + IcdWriteVertex(b, kFlags, v));
    }
};

} // namespace

int BuildTexturedScene(sim::IcdBatch& batch, const SceneWindow& window, uint32_t depthMax,
                       std::vector<std::unique_ptr<SceneTexture>>& textures) {
    textures.push_back(Mipmapped(64, Checker));
    textures.push_back(Mipmapped(32, Stripes));
    const float sky[3] = {0.62f, 0.68f, 0.78f};

    batch.addWord(MSG_InitDDContext, 0);
    batch.addWord(MSG_ShadingModel, 0x1D01); // SMOOTH
    batch.addWord(MSG_Enable, ENABLE_DEPTH_TEST | ENABLE_TEXTURE_2D | ENABLE_FOG);
    // Linear fog over eye distances 3 to 14, in the sky's colour (8-bit units).
    FogState fog{GL_LINEAR, {sky[0] * 255, sky[1] * 255, sky[2] * 255, 255}, 0, 1.0f, 3.0f, 14.0f, 0.0f};
    auto& fogMessage = batch.add<MsgFog>(MSG_Fog);
    memcpy(fogMessage.block, &fog, sizeof fog);
    batch.add<MsgFourFloats>(MSG_ClearColor) = {MSG_ClearColor, {sky[0], sky[1], sky[2], 1.0f}, 0};
    batch.add<MsgClearDepth>(MSG_ClearDepth) = {MSG_ClearDepth, 0, 1.0};
    batch.addWord(MSG_Clear, 0x4100);

    // The centre x is at half the width and the horizon at 0.62 of the height. With width 320 the
    // focal length is 288.
    const Camera cam{(float)window.width * 0.5f, (float)window.height * 0.62f, (float)window.width * 0.9f, 1.0f, 16.0f,
                     depthMax};
    int triangles = 0;

    // The floor: rows of quads from near to far, one strip a row, four texture repeats a
    // quad of 2 × 2 units.
    AddTexture(batch, 1, *textures[0]);
    Strips floor;
    const int columns = 12, rows = 12;
    for (int r = 0; r < rows; ++r) {
        floor.Begin((int16_t)(2 * (columns + 1)));
        for (int c = 0; c <= columns; ++c)
            for (int k = 1; k >= 0; --k) {
                const float x = -12.0f + 2.0f * (float)c, z = 1.5f + 1.25f * (float)(r + k);
                // s advances by 1 per 2-unit column and t by 0.625 per 1.25-unit row, with
                // GL_REPEAT tiling the pattern.
                floor.Vertex(cam.Project(x, -1.2f, z, 0.5f * x, 0.5f * z, Grey(1.0f)));
            }
        triangles += 2 * columns;
    }
    batch.addPrimitive(MSG_TriangleStrip, floor.groups, floor.bytes.data(), (uint32_t)floor.bytes.size());

    // The torus, lit from the upper left, its stripes running round the tube.
    AddTexture(batch, 2, *textures[1]);
    Strips torus;
    const int rings = 24, sides = 12;
    const float major = 1.1f, minor = 0.42f, ay = 0.5f, ax = 0.9f;
    auto vertex = [&](int i, int j) {
        // i reaches `rings` for the last strip. u then wraps to the first ring's position, while s
        // reaches 4, so the stripes repeat four times round without a jump.
        const float u = 6.2831853f * (float)i / rings, v = 6.2831853f * (float)j / sides;
        float px = (major + minor * std::cos(v)) * std::cos(u), py = minor * std::sin(v);
        float pz = (major + minor * std::cos(v)) * std::sin(u);
        float nx = std::cos(v) * std::cos(u), ny = std::sin(v), nz = std::cos(v) * std::sin(u);
        auto rotate = [&](float& x, float& y, float& z) {
            const float x1 = x * std::cos(ay) + z * std::sin(ay), z1 = -x * std::sin(ay) + z * std::cos(ay);
            const float y2 = y * std::cos(ax) - z1 * std::sin(ax), z2 = y * std::sin(ax) + z1 * std::cos(ax);
            x = x1;
            y = y2;
            z = z2;
        };
        rotate(px, py, pz);
        rotate(nx, ny, nz);
        // Ambient 0.25 plus 0.75 times the clamped dot product with (−0.45, 0.6, −0.66), whose
        // negative z faces the viewer.
        const float light = 0.25f + 0.75f * std::fmax(0.0f, -0.45f * nx + 0.6f * ny - 0.66f * nz);
        // Moved 5.5 into the screen, so z stays between about 3.98 and 7.02 (radius at most 1.52).
        // It is always positive and inside the fog range.
        return cam.Project(px, py - 0.05f, pz + 5.5f, 4.0f * (float)i / rings, 2.0f * (float)j / sides, Grey(light));
    };
    // Each ring gives 26 vertices and 24 triangles, 576 for the torus, which added to the floor's
    // 288 returns 864.
    for (int i = 0; i < rings; ++i) {
        torus.Begin((int16_t)(2 * (sides + 1)));
        for (int j = 0; j <= sides; ++j) {
            torus.Vertex(vertex(i, j));
            torus.Vertex(vertex(i + 1, j));
        }
        triangles += 2 * sides;
    }
    batch.addPrimitive(MSG_TriangleStrip, torus.groups, torus.bytes.data(), (uint32_t)torus.bytes.size());
    batch.addWord(MSG_GetError, 0);
    return triangles;
}

} // namespace demo
