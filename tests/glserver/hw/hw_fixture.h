// A context and a hardware drawable on the simulated machine, built by hand so that each
// test chooses the colour depth, the ring size, the form (direct or display list), the
// window and its clip; a probe between the system and the register block that logs every
// access and can answer polls; and the packets the board executed, as decoded words.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "drawable.h"
#include "drv/vx4_ring.h"
#include "glgenwin.h"
#include "hw/hw_ring.h"
#include "hw/hw_state.h"
#include "hw/hwmem.h"
#include "icd/gl_enums.h"
#include "machine/machine.h"
#include "plat/mmio.h"
#include "plat/win16.h"
#include "server.h"

namespace hwtest {

// ---- the register probe --------------------------------------------------------------------------
struct Access {
    bool write;
    uint32_t reg;   // the register (offset rounded down to the word)
    uint32_t value; // the word read or written (a byte read gives the whole register)
    uint32_t width;
    int lockDepth;  // the calling thread's hold on the Win16 lock at the access
};

// Sits in the MMIO window for its lifetime: logs every access, forwards it to the board,
// and can make the next reads of a register show given values instead.
class RegisterProbe {
public:
    explicit RegisterProbe(sim::Board& board) : board_(board) {
        const MmioWindow* w = board.Window();
        window_ = MmioWindow{w->base, w->size, &Read, &Write, this};
        PlatSetMmioWindow(&window_);
    }
    ~RegisterProbe() { PlatSetMmioWindow(board_.Window()); }
    RegisterProbe(const RegisterProbe&) = delete;
    RegisterProbe& operator=(const RegisterProbe&) = delete;

    // The next reads of `reg` show these words, one per read, then the board's again.
    void Hold(uint32_t reg, std::vector<uint32_t> words) {
        for (uint32_t w : words) held_[reg].push_back(w);
    }
    std::vector<Access> log;

    // The accesses to one register.
    std::vector<Access> Of(uint32_t reg) const {
        std::vector<Access> out;
        for (const Access& a : log)
            if (a.reg == reg) out.push_back(a);
        return out;
    }

private:
    static uint32_t Read(void* ctx, uint32_t offset, uint32_t width) {
        auto* p = static_cast<RegisterProbe*>(ctx);
        const uint32_t reg = offset & ~3u;
        uint32_t word;
        auto it = p->held_.find(reg);
        if (it != p->held_.end() && !it->second.empty()) {
            word = it->second.front();
            it->second.pop_front();
        } else {
            word = p->board_.Read(reg, 4);
        }
        p->log.push_back({false, reg, word, width, PlatWin16LockDepth()});
        const uint32_t shift = (offset & 3) * 8;
        return width == 4 ? word : (word >> shift) & (width == 1 ? 0xFFu : 0xFFFFu);
    }
    static void Write(void* ctx, uint32_t offset, uint32_t value, uint32_t width) {
        auto* p = static_cast<RegisterProbe*>(ctx);
        p->log.push_back({true, offset & ~3u, value, width, PlatWin16LockDepth()});
        p->board_.Write(offset, value, width);
    }

    sim::Board& board_;
    MmioWindow window_;
    std::map<uint32_t, std::deque<uint32_t>> held_;
};

// ---- decoded packets -------------------------------------------------------------------------------
// A packet as the packet tables give it: the header and the values of its named slots.
struct Packet {
    uint32_t header;
    std::vector<uint32_t> values;
    bool operator==(const Packet&) const = default;
};

inline void PrintTo(const Packet& p, std::ostream* os) {
    char buf[32];
    snprintf(buf, sizeof buf, "0x%08X {", p.header);
    *os << buf;
    for (uint32_t v : p.values) {
        snprintf(buf, sizeof buf, " 0x%X", v);
        *os << buf;
    }
    *os << " }";
}

inline bool SlotEmpty(uint32_t header, int k) {
    return ((header >> (8 * k)) & 0xFF) == 0x0C && !((header >> (28 + k)) & 1);
}

// What the board's processor executed since its logs were last cleared.
inline std::vector<Packet> Executed(const sim::Board& board) {
    std::vector<Packet> out;
    for (const sim::PacketRecord& r : board.Packets()) {
        Packet p{r.header, {}};
        for (int k = 0; k < 3; ++k)
            if (r.marker || !SlotEmpty(r.header, k)) p.values.push_back(r.data[k]);
        out.push_back(p);
    }
    return out;
}

struct Write {
    uint32_t reg, value;
    bool operator==(const Write&) const = default;
};
inline void PrintTo(const Write& w, std::ostream* os) {
    char buf[40];
    snprintf(buf, sizeof buf, "{0x%04X, 0x%X}", w.reg, w.value);
    *os << buf;
}

// The register writes the system made directly since the logs were last cleared.
inline std::vector<Write> DirectWrites(const sim::Board& board) {
    std::vector<Write> out;
    for (const sim::RegisterWrite& w : board.Writes())
        if (w.source == sim::WriteSource::Direct) out.push_back({w.reg, w.value});
    return out;
}

// ---- the rig ------------------------------------------------------------------------------------------
struct RigConfig {
    uint32_t bytesPerPixel = 2;
    uint32_t ringBufferSize = 0x10000;
    bool dlp = false;
    RECT client = {37, 20, 37 + 48, 20 + 32}; // the window's client rectangle on the screen
    bool back = false;                        // the context draws into the back buffer
    bool depth = true;                        // the format has a depth buffer
};

// A spin that would never end fails the test with the board's message.
struct SpinFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

inline sim::MachineConfig MachineFor(const RigConfig& c) {
    sim::MachineConfig m;
    m.board.bytesPerPixel = c.bytesPerPixel;
    m.board.ringBufferSize = c.ringBufferSize;
    return m;
}

class Rig {
public:
    explicit Rig(const RigConfig& c = {}) : config(c), machine(MachineFor(c)) {
        sim::Board& b = board();
        b.SetSpinLimit(10000);
        b.SetSpinFailureHandler([](const std::string& m) { throw SpinFailure(m); });
        ResetTextureCache();
        ResolveHardwareLock(); // as the library's attach does

        gc = std::make_unique<IcdContext>();
        dd = &gc->dd;
        const int32_t w = Width(), h = Height();
        dd->drawable = &d;
        dd->windowWidth = w;
        dd->windowHeight = h;
        dd->rgbaMode = 1;
        dd->doubleBuffered = 1;
        dd->hasDepthBuffer = c.depth;
        dd->colorBits = c.bytesPerPixel * 8;
        for (uint8_t& m : dd->rasterState.colorMask) m = 1;
        dd->rasterState.drawBufferMode = dd->rasterState.drawBufferMode2 = c.back ? GL_BACK : GL_FRONT;
        dd->rasterState.alphaFunc = GL_ALWAYS;
        dd->rasterState.blendSrc = GL_ONE;
        dd->rasterState.blendDst = GL_ZERO;
        dd->shadeModel = GL_SMOOTH;
        dd->depthState.depthFunc = GL_LESS;
        dd->depthState.depthWriteEnable = 1;
        dd->clipBox[2] = w;
        dd->clipBox[3] = h;
        dd->hw.regBlock = dd->hw.vertexRegBlock = b.RegisterBase() + REG_BASE;

        window.clip.bounds = c.client;
        window.clip.clipComplexity = DC_TRIVIAL;
        window.clip.clipShape = FC_RECT;
        window.clientRect = c.client;
        window.drawable = &d;

        d.window = &window;
        d.windowWidth = w;
        d.windowHeight = h;
        d.HWAccel = 1;
        d.HWDlp = c.dlp;
        d.screenPitch = b.ScreenPitch();
        d.bytesPerPixel = b.BytesPerPixel();
        d.memoryBase = b.MemoryBase();
        d.registerBase = b.RegisterBase();
        d.screenBase = b.ScreenBase();
        d.dlpControl = machine.display().RingControl();
        ModuleChipWatch() = ChipWatchRecord{}; // the library's data as at its load
        ChipWaitKnowRing(DlpLongestList(d.dlpControl->bufferSize), ChipBoardWatchOf(*d.dlpControl)); // as the drawable's creation tells them
        pitch = (w + 64) & ~63;
        if (!HwGetBackBuffer(&d, (uint32_t)(pitch * h) * c.bytesPerPixel)) throw std::runtime_error("no back block");
        d.backWidth = pitch;
        d.backHeight = h;
        if (c.depth) {
            if (!HwGetDepthBuffer(&d, (uint32_t)(pitch * h) * c.bytesPerPixel))
                throw std::runtime_error("no depth block");
            d.depthWidth = pitch;
            d.depthHeight = h;
        }
        b.ClearLogs();
        machine.display().ClearEscapeLog();
    }
    ~Rig() { ResetTextureCache(); }

    static void ResetTextureCache() {
        for (TextureCacheSlot& s : Tx) s = TextureCacheSlot{};
        CurrentTexture = TX_SLOTS + 1;
        CurrentTexId = 1;
    }

    sim::Board& board() { return machine.board(); }
    int32_t Width() const { return config.client.right - config.client.left; }
    int32_t Height() const { return config.client.bottom - config.client.top; }
    uint32_t ScreenOffset() { return board().ScreenOffset(); }
    uint32_t BackPitchBytes() const { return (uint32_t)pitch * config.bytesPerPixel; }

    // The visible part of the window: one rectangle (it need not cover the client area).
    void Visible(const RECT& r) {
        window.clip.bounds = r;
        window.clip.clipComplexity = DC_RECT;
    }
    // A clip list of several rectangles, with their bounding box.
    void Complex(const std::vector<RECT>& rects) {
        region.assign(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT), 0);
        RGNDATAHEADER head{};
        head.dwSize = sizeof head;
        head.iType = RDH_RECTANGLES;
        head.nCount = (DWORD)rects.size();
        RECT box = rects.front();
        for (const RECT& r : rects) {
            box.left = std::min(box.left, r.left);
            box.top = std::min(box.top, r.top);
            box.right = std::max(box.right, r.right);
            box.bottom = std::max(box.bottom, r.bottom);
        }
        head.rcBound = box;
        memcpy(region.data(), &head, sizeof head);
        memcpy(region.data() + sizeof head, rects.data(), rects.size() * sizeof(RECT));
        window.clipList = reinterpret_cast<RGNDATA*>(region.data());
        window.clip.bounds = box;
        window.clip.clipComplexity = DC_COMPLEX;
    }

    // Pixels of the back and depth blocks (rows top-down) and of the screen.
    uint32_t BackAt(uint32_t x, uint32_t y) { return board().ReadPixel(d.backBlock.offset, BackPitchBytes(), x, y); }
    void FillBack(uint32_t (*value)(uint32_t x, uint32_t y)) {
        for (int32_t y = 0; y < Height(); ++y)
            for (int32_t x = 0; x < pitch; ++x) board().WritePixel(d.backBlock.offset, BackPitchBytes(), x, y, value(x, y));
    }

    RigConfig config;
    sim::Machine machine;
    std::unique_ptr<IcdContext> gc;
    DDContext* dd = nullptr;
    IcdDrawable d{};
    IcdWindow window{};
    int32_t pitch = 0; // elements per row of the back and depth blocks
    std::vector<uint8_t> region;
};

// ---- what the pixel and stream tests share ---------------------------------------------------------
// What the screen and the blocks hold before a test draws.
inline constexpr uint32_t kBackground = 0x5A5A5A5A;
// The default rig's screen (16 bits per pixel): its board offset and its pitch in bytes.
inline constexpr uint32_t kScreen = 0x20000, kPitch = 1280;

// The colour depth and the form (direct registers or display list) a test runs in.
struct Form {
    uint32_t bytesPerPixel;
    bool dlp;
};

inline std::string FormName(const ::testing::TestParamInfo<Form>& i) {
    return std::to_string(i.param.bytesPerPixel * 8) + (i.param.dlp ? "bppList" : "bppDirect");
}

// The display driver's off-screen memory through the server's escapes: a block's board offset
// (0: none) and handle; its free; and the rest of the memory taken, in halving blocks.
inline std::pair<uint32_t, int32_t> OffscreenAlloc(sim::DisplayDriver& display, uint32_t bytes) {
    IcdOffscreenBlock block{bytes, 0, 0};
    display.Escape(ESC_ICD_ALLOC_OFFSCREEN, sizeof block, &block, sizeof block, &block);
    return {block.handle > 0 ? block.offset : 0u, block.handle};
}
inline void OffscreenFree(sim::DisplayDriver& display, int32_t handle) {
    IcdOffscreenBlock block{0, handle, 0};
    display.Escape(ESC_ICD_FREE_OFFSCREEN, sizeof block, &block, 0, nullptr);
}
inline void OffscreenTakeTheRest(sim::DisplayDriver& display) {
    for (uint32_t size = 1u << 30; size >= 16;)
        if (!OffscreenAlloc(display, size).first) size /= 2;
}

} // namespace hwtest
