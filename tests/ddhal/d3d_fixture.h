// The Direct3D side on the simulated machine: a DirectDraw rig with render targets, Z
// buffers, textures and contexts made through the runtime model, transformed vertices, and
// what the board received as packets to compare word for word.
#pragma once

#include <cstring>
#include <initializer_list>
#include <vector>

#include "d3d.h"
#include "dd_fixture.h"

// A packet as the board executed it: header and the three data words.
struct Packet {
    uint32_t header, a, b, c;
    bool operator==(const Packet&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Packet& p) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "{0x%08X, 0x%X, 0x%X, 0x%X}", p.header, p.a, p.b, p.c);
    return os << buf;
}

inline uint32_t Bits(float f) {
    uint32_t w;
    std::memcpy(&w, &f, 4);
    return w;
}

inline D3DTLVERTEX Vertex(float x, float y, float z = 0.5f, float u = 0, float v = 0, uint32_t colour = 0xFF204060,
                          uint32_t specular = 0x80000000) {
    return D3DTLVERTEX{x, y, z, 1.0f, colour, specular, u, v};
}

// 8-bit palette indices.
inline const DDPIXELFORMAT kPal8 = [] {
    DDPIXELFORMAT f{};
    f.dwSize = sizeof f;
    f.dwFlags = DDPF_RGB | DDPF_PALETTEINDEXED8;
    f.dwRGBBitCount = 8;
    return f;
}();

inline D3DSTATE State(DWORD type, DWORD value) { return D3DSTATE{type, value}; }
inline D3DSTATE FloatState(DWORD type, float value) { return D3DSTATE{type, Bits(value)}; }

class D3dRig : public DdRig {
public:
    explicit D3dRig(DdSetup s = {}) : DdRig(s) {}

    // A surface the chip can draw into, a Z buffer and a texture (with its own pixel format
    // when `format` names one).
    sim::DdSurface* Target(DWORD w = 64, DWORD h = 32) {
        return Offscreen(w, h, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE);
    }
    sim::DdSurface* ZBuffer(DWORD w = 64, DWORD h = 32) { return Create(Desc(w, h, DDSCAPS_ZBUFFER)).at(0); }
    std::vector<sim::DdSurface*> Texture(DWORD w, DWORD h, const DDPIXELFORMAT* format = nullptr, DWORD levels = 0) {
        DDSURFACEDESC d = Desc(w, h, DDSCAPS_TEXTURE | (levels ? DDSCAPS_MIPMAP | DDSCAPS_COMPLEX : 0));
        if (format) {
            d.dwFlags |= DDSD_PIXELFORMAT;
            d.ddpfPixelFormat = *format;
        }
        if (levels) {
            d.dwFlags |= DDSD_MIPMAPCOUNT;
            d.dwMipMapCount = levels;
        }
        return Create(d);
    }

    ULONG_PTR Context(sim::DdSurface* target, sim::DdSurface* z = nullptr) {
        ULONG_PTR h = 0;
        const sim::DdCall c = rt->ContextCreate(target, z, &h);
        if (!c.Ok()) throw std::runtime_error("ContextCreate failed");
        return h;
    }
    static HalContext& Ctx(ULONG_PTR h) { return *LookupContext(h); }
    // The context's 2× colour and depth buffers in board memory (empty spans without them).
    std::vector<Span> SupersampleSpans(const HalContext& c) {
        const auto span = [&](uintptr_t a) {
            return a ? Span{uint32_t(a - data().boardBase), c.ssBufferSize} : Span{};
        };
        return {span(c.ssColorAddress), span(c.ssDepthAddress)};
    }

    DWORD TextureOf(ULONG_PTR context, sim::DdSurface* surface) {
        DWORD h = 0;
        if (!rt->TextureCreate(context, surface, &h).Ok()) throw std::runtime_error("TextureCreate failed");
        return h;
    }
    static HalTexture& Tex(DWORD h) { return *LookupTexture(h); }
    // A 16 × 16 texture of 8-bit palette indices showing `palette`, made for the context.
    DWORD IndexedTexture(ULONG_PTR context, sim::DdPalette& palette, sim::DdSurface** surface = nullptr) {
        sim::DdSurface* s = Texture(16, 16, &kPal8).at(0);
        palette.AttachTo(s);
        if (surface) *surface = s;
        return TextureOf(context, s);
    }

    // Render states through an execute buffer.
    sim::DdCall States(ULONG_PTR context, std::initializer_list<D3DSTATE> states) {
        sim::DdExecuteBuffer e;
        e.States(states);
        e.Exit();
        return rt->Execute(context, e);
    }

    // ---- what the board received -------------------------------------------------------------------
    std::vector<Packet> PacketsReceived() {
        std::vector<Packet> out;
        for (const sim::PacketRecord& p : board().Packets()) out.push_back({p.header, p.data[0], p.data[1], p.data[2]});
        return out;
    }
};

// The packets against a list of literal words.
inline void ExpectPackets(const std::vector<Packet>& got, const std::vector<Packet>& want, const char* what = "") {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], want[i]) << what << ": packet " << i;
}
