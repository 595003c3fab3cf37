// A simulated machine with the DirectDraw runtime model driving the driver's code linked
// into the test (a fresh shared section for each rig), and helpers for surfaces, blits and
// what the board received.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "cmdbuf.h"
#include "ddhal.h"
#include "ddruntime.h"
#include "machine_root.h"
#include "plat/cardheap.h"
#include "ring_protocol.h"

// A spin that would never end fails the test with the board's message.
struct SpinFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct DdSetup {
    uint32_t bytesPerPixel = 2;
    uint32_t memorySize = 8u << 20;
    uint32_t ringBufferSize = 0x10000;
    sim::DdRuntimeConfig runtime{};
    bool linked = true; // the driver's code linked into the test; else the built library
};

inline sim::MachineConfig DdMachine(const DdSetup& s) {
    sim::MachineConfig m;
    m.board.bytesPerPixel = s.bytesPerPixel;
    m.board.memorySize = s.memorySize;
    m.board.ringBufferSize = s.ringBufferSize;
    m.board.screenOffset = 0; // the DirectDraw driver's ring offsets count from board offset 0
    return m;
}

// A ring of small buffers: a wait gives a hung chip up only after the longest list the
// ring can hold has had time to run, so tests that hang the chip keep the lists short.
inline DdSetup SmallRing(DdSetup s = {}) {
    s.ringBufferSize = 0x1000;
    return s;
}

// A runtime that leaves the driver room for two hidden flip buffers.
inline DdSetup HiddenBuffers() {
    DdSetup s;
    s.runtime.driverFreeBytes = 16u << 20;
    return s;
}

class DdRig {
public:
    static constexpr uint32_t kSpinLimit = 100000;
    explicit DdRig(DdSetup s = {}) : machine(DdMachine(s)) {
        board().SetSpinLimit(kSpinLimit);
        board().SetSpinFailureHandler([](const std::string& m) { throw SpinFailure(m); });
        sim::DdRuntimeConfig c = s.runtime;
        if (s.linked) {
            gDD = DdhalGlobals{}; // a fresh shared section, as at the first load
            c.entry = &DdhalDllEntry;
            c.driverInit = &DriverInit;
        } else {
            // The built library from the install image, in the machine's system directory.
            namespace fs = std::filesystem;
            const fs::path dist = fs::path(BuildLibDir()).parent_path() / "dist" / "WINDOWS" / "SYSTEM" / "DDHAL.DLL";
            fs::copy_file(dist, fs::path(machine.root()) / "c" / "WINDOWS" / "SYSTEM" / "DDHAL.DLL");
        }
        rt = std::make_unique<sim::DdRuntime>(machine, c);
        if (!rt->Loaded()) throw std::runtime_error("the driver did not load");
        board().ClearLogs();
    }

    sim::Machine machine;
    std::unique_ptr<sim::DdRuntime> rt;

    sim::Board& board() { return machine.board(); }
    DriverSharedData& data() { return *rt->Data(); }
    DlpControl& ring() { return rt->Data()->ring; }

    // ---- surfaces ----------------------------------------------------------------------------
    std::vector<sim::DdSurface*> Primary(DWORD backBuffers, DWORD extraCaps = 0) {
        DDSURFACEDESC d{};
        d.dwSize = sizeof d;
        d.dwFlags = DDSD_CAPS | (backBuffers ? DDSD_BACKBUFFERCOUNT : 0);
        d.dwBackBufferCount = backBuffers;
        d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | extraCaps |
                           (backBuffers ? DDSCAPS_FLIP | DDSCAPS_COMPLEX : 0);
        return Create(d);
    }
    sim::DdSurface* Offscreen(DWORD width, DWORD height, DWORD caps = DDSCAPS_OFFSCREENPLAIN) {
        return Create(Desc(width, height, caps)).at(0);
    }
    static DDSURFACEDESC Desc(DWORD width, DWORD height, DWORD caps) {
        DDSURFACEDESC d{};
        d.dwSize = sizeof d;
        d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        d.dwWidth = width;
        d.dwHeight = height;
        d.ddsCaps.dwCaps = caps;
        return d;
    }
    // An off-screen YUV surface with its own FOURCC format.
    static DDSURFACEDESC Yuv(DWORD fourcc, DWORD width, DWORD height) {
        DDSURFACEDESC d = Desc(width, height, DDSCAPS_OFFSCREENPLAIN);
        d.dwFlags |= DDSD_PIXELFORMAT;
        d.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
        d.ddpfPixelFormat.dwFlags = DDPF_FOURCC;
        d.ddpfPixelFormat.dwFourCC = fourcc;
        d.ddpfPixelFormat.dwYUVBitCount = 16;
        return d;
    }
    std::vector<sim::DdSurface*> Create(const DDSURFACEDESC& d) {
        std::vector<sim::DdSurface*> out;
        sim::DdCall c = rt->CreateSurfaces(d, &out);
        if (!c.Ok()) throw std::runtime_error("CreateSurface failed");
        return out;
    }
    uint32_t Offset(const sim::DdSurface* s) const { return (uint32_t)(s->Address() - rt->Data()->boardBase); }

    // ---- pixels -----------------------------------------------------------------------------------
    uint32_t Pixel(const sim::DdSurface* s, uint32_t x, uint32_t y) { return board().ReadPixel(Offset(s), s->Pitch(), x, y); }
    void SetPixel(const sim::DdSurface* s, uint32_t x, uint32_t y, uint32_t v) {
        board().WritePixel(Offset(s), s->Pitch(), x, y, v);
    }
    // A pattern no two nearby pixels share.
    static uint32_t Pattern(uint32_t x, uint32_t y) { return (x * 7 + y * 131 + 1) & 0xFFFF; }
    void Paint(const sim::DdSurface* s, uint32_t w, uint32_t h) {
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) SetPixel(s, x, y, Pattern(x, y));
    }

    // ---- blits ---------------------------------------------------------------------------------------
    sim::DdCall Fill(sim::DdSurface* dst, RECT r, uint32_t color) {
        DDBLTFX fx{};
        fx.dwFillColor = color;
        return rt->Blt(dst, r, nullptr, nullptr, DDBLT_COLORFILL, fx);
    }
    sim::DdCall Rop(sim::DdSurface* dst, RECT d, sim::DdSurface* src, RECT s, DWORD rop = SRCCOPY, DWORD flags = 0,
                    DDBLTFX fx = {}) {
        fx.dwROP = rop;
        return rt->Blt(dst, d, src, &s, DDBLT_ROP | flags, fx);
    }

    // ---- board memory a draw may change ----------------------------------------------------------
    // Bytes of board memory from a board offset.
    struct Span {
        uint32_t offset, bytes;
    };
    Span SpanOf(const sim::DdSurface* s) const { return {Offset(s), s->Pitch() * s->Height()}; }
    // Board memory as it stands, with the ring's buffers blanked: every operation writes its
    // packets there.
    std::vector<uint8_t> MemoryNow() {
        sim::Board& b = board();
        std::vector<uint8_t> m(b.Memory(), b.Memory() + b.MemorySize());
        for (int i = 0; i < 4; ++i) {
            const size_t at = std::min<size_t>(b.RingBufferOffset(i), m.size());
            const size_t end = std::min<size_t>(at + b.RingBufferSize() + sim::Board::kRingSlack, m.size());
            std::fill(m.begin() + at, m.begin() + end, 0);
        }
        return m;
    }
    // Bytes that differ between two pictures of board memory, beside the given spans.
    static size_t BytesChanged(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after,
                               const std::vector<Span>& beside = {}) {
        constexpr size_t kBlock = 4096; // compared whole first: most of memory is the same
        const size_t size = std::min(before.size(), after.size());
        const auto inside = [&beside](size_t i) {
            for (const Span& s : beside)
                if (i >= s.offset && i - s.offset < s.bytes) return true;
            return false;
        };
        size_t n = 0;
        for (size_t at = 0; at < size; at += kBlock) {
            const size_t end = std::min(at + kBlock, size);
            if (std::memcmp(before.data() + at, after.data() + at, end - at) == 0) continue;
            for (size_t i = at; i < end; ++i) n += before[i] != after[i] && !inside(i);
        }
        return n;
    }
    // Bytes of board memory that `call` changes beside the given spans.
    template <typename Call>
    size_t ChangedBeside(const std::vector<Span>& spans, Call&& call) {
        const std::vector<uint8_t> before = MemoryNow();
        call();
        return BytesChanged(before, MemoryNow(), spans);
    }

    // ---- a chip that has hung ------------------------------------------------------------------------
    // Every wait on the chip runs out until Resume.
    void Hang() { ringtest::Wedge(board()); }
    void Resume() {
        board().SetSpinLimit(kSpinLimit);
        board().SetMode(sim::EngineMode::Immediate);
    }
    // The next call that takes board memory: a small surface made and destroyed. What the
    // driver kept aside while the chip might still use it goes back there, once the chip has
    // run everything.
    void AllocateOnce() {
        sim::DdSurface* s = Offscreen(8, 8);
        EXPECT_TRUE(rt->DestroySurfaces({s}).Ok());
    }

    // ---- what the board received -------------------------------------------------------------------
    std::vector<uint32_t> Headers() {
        std::vector<uint32_t> h;
        for (const sim::PacketRecord& p : board().Packets()) h.push_back(p.header);
        return h;
    }
    // The register writes of the given source, in order.
    std::vector<sim::RegisterWrite> Writes(sim::WriteSource source) {
        std::vector<sim::RegisterWrite> out;
        for (const sim::RegisterWrite& w : board().Writes())
            if (w.source == source) out.push_back(w);
        return out;
    }
};

// The board-memory allocator's live blocks, by offset, and their handles.
inline std::vector<PlatCardHeapBlock> Blocks() {
    std::vector<PlatCardHeapBlock> b(PlatCardHeapBlocks(nullptr, 0));
    PlatCardHeapBlocks(b.data(), b.size());
    return b;
}
inline std::set<WORD> LiveBlocks() {
    std::set<WORD> handles;
    for (const PlatCardHeapBlock& k : Blocks()) handles.insert(k.handle);
    return handles;
}

inline RECT Rect(LONG left, LONG top, LONG width, LONG height) { return RECT{left, top, left + width, top + height}; }

inline float AsFloat(uint32_t w) {
    float f;
    std::memcpy(&f, &w, sizeof f);
    return f;
}
