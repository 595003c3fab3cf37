// llvmpipe through OSMesa (llvmpipe.h). Built apart from the other benchmark files: GL's
// header defines the names the server's enum header defines.

#include "llvmpipe.h"

#include <cstdlib>

#if CASCADE_BENCH_OSMESA
#include <GL/gl.h>
#include <GL/osmesa.h>
#endif

namespace llvmpipe {

#if CASCADE_BENCH_OSMESA

namespace {

// Scene over an OSMesa context drawing into its own pixel buffer: the constructor binds the
// context and sets the fixed state, Texture adds texturing and optional blend, fog or alpha test,
// and Draw sends the triangles and waits for them; ok() tells Make whether the binding worked.
class OSMesaScene : public Scene {
public:
    OSMesaScene(OSMesaContext context, int width, int height, int bytesPerPixel)
        : context_(context), pixels_((size_t)width * height * bytesPerPixel / 4 + 1) {
        const GLenum type = bytesPerPixel == 2 ? GL_UNSIGNED_SHORT_5_6_5 : GL_UNSIGNED_BYTE;
        // On failure the GL setup is skipped; Make then drops the scene, whose destructor still
        // destroys the context.
        ok_ = OSMesaMakeCurrent(context_, pixels_.data(), type, width, height) == GL_TRUE;
        if (!ok_) return;
        glViewport(0, 0, width, height);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // Window coordinates in, depth 0 to 1 as given.
        glOrtho(0, width, 0, height, 0, -1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glShadeModel(GL_SMOOTH);
        glDisable(GL_DITHER);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glClearColor(0, 0, 0, 1);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        // The clear is finished here, so its work is not counted in the first Draw's wait.
        glFinish();
    }
    ~OSMesaScene() override {
        // A name of 0 means Texture was never called.
        if (texture_) glDeleteTextures(1, &texture_);
        OSMesaDestroyContext(context_);
    }
    bool ok() const { return ok_; }

    void Texture(const std::vector<const std::vector<uint32_t>*>& levels, int size,
                 const TextureState& state) override {
        glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        // Packed ARGB words are B, G, R, A bytes in memory.
        for (size_t level = 0; level < levels.size(); ++level) {
            // Each level halves the side: size 64 gives 64, 32, 16 and so on.
            const int s = size >> level;
            glTexImage2D(GL_TEXTURE_2D, (GLint)level, GL_RGBA8, s, s, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                         levels[level]->data());
        }
        const GLint wrap = state.clamp ? GL_CLAMP : GL_REPEAT;
        const bool nearest = state.filter == Filter::kNearest || state.filter == Filter::kNearestMipmapNearest;
        // Both tables are indexed by the enum's value, so their order must follow Filter's and
        // Env's declarations.
        const GLint min[] = {GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR, GL_NEAREST, GL_NEAREST_MIPMAP_NEAREST};
        const GLint env[] = {GL_MODULATE, GL_DECAL, GL_REPLACE};
        // The chain counts as complete at the last level given, even one above 1 × 1, so mipmap
        // filters still sample.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, (GLint)levels.size() - 1);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, nearest ? GL_NEAREST : GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min[(int)state.filter]);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, env[(int)state.env]);
        glEnable(GL_TEXTURE_2D);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        if (state.blend) {
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glEnable(GL_BLEND);
        }
        if (state.fog) {
            const GLfloat colour[4] = {0.7f, 0.45f, 0.1f, 1.0f};
            glFogi(GL_FOG_MODE, GL_LINEAR);
            glFogf(GL_FOG_START, 0.0f);
            glFogf(GL_FOG_END, 1.0f);
            glFogfv(GL_FOG_COLOR, colour);
            glEnable(GL_FOG);
        }
        if (state.alphaTest) {
            glAlphaFunc(GL_GREATER, 0.5f);
            glEnable(GL_ALPHA_TEST);
        }
        glFinish();
    }

    void Draw(const std::vector<Vertex>& vertices) override {
        // The colours are rebuilt only when the vertex count changes; a list of the same length
        // keeps the earlier bytes. 0xFF102030 becomes R 0x10, G 0x20, B 0x30, A 0xFF.
        if (colours_.size() != vertices.size() * 4) {
            // The colours as R, G, B, A bytes, once for a vertex list.
            colours_.resize(vertices.size() * 4);
            for (size_t i = 0; i < vertices.size(); ++i)
                for (int k = 0; k < 4; ++k)
                    colours_[i * 4 + (size_t)k] = (uint8_t)(vertices[i].argb >> (k == 3 ? 24 : 16 - 8 * k));
        }
        // Positions and texture coordinates are read from the interleaved vertices, the colours
        // from the packed byte array with stride 0.
        glVertexPointer(3, GL_FLOAT, sizeof(Vertex), &vertices[0].x);
        glColorPointer(4, GL_UNSIGNED_BYTE, 0, colours_.data());
        glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), &vertices[0].s);
        glDrawArrays(GL_TRIANGLES, 0, (GLsizei)vertices.size());
        // With no rasterizer threads the drawing is done by this call's thread, so the wait's work
        // shows on its CPU clock.
        glFinish();
    }

    std::string Renderer() const override {
        const GLubyte* name = glGetString(GL_RENDERER);
        // An absent name gives an empty string, which then fails Make's llvmpipe check.
        return name ? reinterpret_cast<const char*>(name) : "";
    }

private:
    OSMesaContext context_;
    std::vector<uint32_t> pixels_;
    std::vector<uint8_t> colours_;
    GLuint texture_ = 0;
    bool ok_ = false;
};

} // namespace

std::unique_ptr<Scene> Scene::Make(int width, int height, int bytesPerPixel, std::string* why) {
    // Asked before the first context: llvmpipe, rasterising on the calling thread.
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    setenv("LP_NUM_THREADS", "0", 1);
    const GLenum format = bytesPerPixel == 2 ? OSMESA_RGB_565 : OSMESA_BGRA;
    // 16-bit depth for 5-6-5, 24-bit otherwise; no stencil or accumulation buffer.
    OSMesaContext context = OSMesaCreateContextExt(format, bytesPerPixel == 2 ? 16 : 24, 0, 0, nullptr);
    if (!context) {
        *why = "OSMesa made no context of this format";
        return nullptr;
    }
    auto scene = std::make_unique<OSMesaScene>(context, width, height, bytesPerPixel);
    if (!scene->ok()) {
        *why = "OSMesa could not draw into the image";
        return nullptr;
    }
    // The renderer name only has to contain "llvmpipe"; any other driver is refused with its name
    // as the reason.
    if (scene->Renderer().find("llvmpipe") == std::string::npos) {
        *why = "OSMesa's renderer is " + scene->Renderer() + ", not llvmpipe";
        return nullptr;
    }
    return scene;
}

#else

// Without OSMesa every call fails with the same reason, so the llvmpipe column is left out.
std::unique_ptr<Scene> Scene::Make(int, int, int, std::string* why) {
    *why = "built without OSMesa (scripts/bench installs libosmesa6-dev)";
    return nullptr;
}

#endif

} // namespace llvmpipe
