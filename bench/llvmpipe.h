// A second reference for the software rasterizer's figures: the same scene drawn by Mesa's
// llvmpipe through OSMesa, on the calling thread alone (LP_NUM_THREADS=0: no rasterizer
// threads, so the thread's CPU clock sees all of its work). OSMesa comes from Debian's
// packages (scripts/bench installs libosmesa6-dev); where it was missing when the program
// was built, or llvmpipe is not the driver it gives, Make answers null with the reason and
// the benchmarks leave that column out.
//
// This header names nothing of GL (its header defines the same names as the server's enum
// header), so the benchmarks include it beside the server's headers.

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace llvmpipe {

// A vertex in window coordinates (x right, y up, pixel centres at .5), its depth as a
// fraction of the depth buffer's range, its colour (packed ARGB) and texture coordinates.
struct Vertex {
    float x, y, z;
    uint32_t argb;
    float s, t;
};

enum class Filter { kLinear, kMipmapLinear, kNearest, kNearestMipmapNearest };
enum class Env { kModulate, kDecal, kReplace };

// How the texture is drawn: its filters (magnified LINEAR, or NEAREST with the NEAREST
// filters), REPEAT or CLAMP, the environment, and after it blending (SRC_ALPHA,
// ONE_MINUS_SRC_ALPHA), fog (LINEAR from 0 to 1 of the eye distance) or the alpha test
// (GREATER 0.5).
struct TextureState {
    Filter filter = Filter::kLinear;
    bool clamp = false;
    Env env = Env::kModulate;
    bool blend = false, fog = false, alphaTest = false;
};

class Scene {
public:
    // A width × height image of 2 (5-6-5, 16-bit depth) or 4 (8-8-8-8, 24-bit depth) bytes a
    // pixel drawn with smooth shading, the depth test LEQUAL with writes, no dither, both
    // buffers cleared; null with `why` where llvmpipe cannot be had.
    static std::unique_ptr<Scene> Make(int width, int height, int bytesPerPixel, std::string* why);
    virtual ~Scene() = default;

    // Textures what follows with levels of packed ARGB words (level 0 size × size, each next
    // one half as wide) in `state`.
    virtual void Texture(const std::vector<const std::vector<uint32_t>*>& levels, int size,
                         const TextureState& state) = 0;
    // Draws separate triangles, three vertices each, and waits until they are drawn.
    virtual void Draw(const std::vector<Vertex>& vertices) = 0;
    // The renderer's name as it gives it.
    virtual std::string Renderer() const = 0;
};

} // namespace llvmpipe
