// A board with its ring record and a context and drawable wired to it, as a hardware
// batch leaves them for the triangle emitters: register block, board addresses, the
// ring described as the display driver describes it, and the context's state words.
// Vertex groups of the emitters' layouts are built by `Groups`.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "drawable.h"
#include "drv/vx4_ring.h"
#include "glgenwin.h"
#include "hw/hw_regs.h"
#include "icd/icd_context.h"
#include "icd/icd_vertex.h"
#include "plat/mmio.h"
#include "vx4/board.h"

namespace tritest {

inline constexpr uint32_t kGLFront = 0x404, kGLBack = 0x405;

// The context's state words the emitters combine with their primitive bits.
inline constexpr uint32_t kPrimCmdWord = 0x400000;     // clip on
inline constexpr uint32_t kRenderModeWord = 0x5000961; // Gouraud reset value, depth LEQUAL
inline constexpr uint32_t kPlaneMaskWord = 0x07E007E0;
inline constexpr uint32_t kAlphaRefWord = 0x800000;
inline constexpr uint32_t kFragmentOpsWord = 0x2000400;  // texture colour and alpha, blending
inline constexpr uint32_t kTextureModeWord = 0xD4680020; // 256 x 64 ARGB, linear, MODULATE

inline sim::BoardConfig BoardFor(uint32_t ringBytes, uint32_t bytesPerPixel) {
    sim::BoardConfig c;
    c.ringBufferSize = ringBytes;
    c.bytesPerPixel = bytesPerPixel;
    c.screenOffset = 0x30000; // not at board offset 0
    return c;
}

class Rig {
public:
    explicit Rig(uint32_t ringBytes = 0x10000, uint32_t bytesPerPixel = 4)
        : board_(BoardFor(ringBytes, bytesPerPixel)), storage_(new uint8_t[sizeof(IcdContext)]()) {
        PlatSetMmioWindow(board_.Window());
        // The ring record as the display driver sets it up: buffer 0 already given to the
        // chip, so the first kick only moves the end.
        const uint32_t screen = board_.ScreenOffset();
        ring_.control.bufferSize = board_.RingBufferSize();
        for (int k = 0; k < 4; ++k) ring_.control.bufferStart[k] = board_.RingBufferOffset(k) - screen;
        ring_.control.writeOffset = ring_.control.bufferStart[0];
        ring_.control.limitOffset = ring_.control.bufferStart[0] + ring_.control.bufferSize;
        board_.Write(sim::reg::DLP_START, ring_.control.bufferStart[0]);
        board_.Write(sim::reg::DLP_END, ring_.control.bufferStart[0]);
        board_.ClearLogs();

        window_.clip.bounds = {40, 30, 140, 130};
        window_.clip.clipComplexity = DC_TRIVIAL;
        drawable_.window = &window_;
        drawable_.HWAccel = 1;
        drawable_.HWDlp = 1;
        drawable_.screenPitch = board_.ScreenPitch();
        drawable_.bytesPerPixel = bytesPerPixel;
        drawable_.memoryBase = board_.MemoryBase();
        drawable_.registerBase = board_.RegisterBase();
        drawable_.screenBase = board_.ScreenBase();
        drawable_.dlpControl = &ring_.control;
        ModuleChipWatch() = ChipWatchRecord{}; // the library's data as at its load
        ChipWaitKnowRing(DlpLongestList(ring_.control.bufferSize), ring_.watch); // as the drawable's creation tells them

        DDContext* dd = DD();
        dd->drawable = &drawable_;
        dd->windowWidth = 100;
        dd->windowHeight = 100;
        dd->clipBox[2] = dd->clipBox[3] = 100; // the whole window, as the server's resize sets it
        dd->rgbaMode = 1;
        dd->colorBits = bytesPerPixel * 8;
        dd->rasterState.drawBufferMode = kGLBack;
        dd->hw.regBlock = dd->hw.vertexRegBlock = board_.RegisterBase() + REG_BASE;
        dd->hw.primCmdWord = kPrimCmdWord;
        dd->hw.renderModeWord = kRenderModeWord;
        dd->hw.planeMaskWord = kPlaneMaskWord;
        dd->hw.alphaRefWord = kAlphaRefWord;
        dd->hw.fragmentOpsWord = kFragmentOpsWord;
        dd->hw.textureModeWord = kTextureModeWord;
        // Linear fog from 0 to 20: the fog inputs of the vertices give distinct words.
        dd->fogState.mode = 0x2601;
        dd->fogState.start = 0.0f;
        dd->fogState.end = 20.0f;
        dd->fogState.density = 1.0f;
        // The words the state set-up loaded, which the emitters that do not send them keep.
        for (const auto& [reg, value] : {std::pair<uint32_t, uint32_t>{REG_FRAGMENT_OPS, kFragmentOpsWord},
                                         {REG_TEXTURE_MODE, kTextureModeWord},
                                         {REG_PLANE_MASK, kPlaneMaskWord},
                                         {REG_ALPHA_REF, kAlphaRefWord}})
            board_.Write(reg, value);
        board_.ClearLogs();
    }
    ~Rig() { PlatSetMmioWindow(nullptr); }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    sim::Board& Board() { return board_; }
    DlpControl& Ring() { return ring_.control; }
    IcdDrawable& Drawable() { return drawable_; }
    IcdWindow& Window() { return window_; }
    DDContext* DD() { return &reinterpret_cast<IcdContext*>(storage_.get())->dd; }

    // Every executed packet lay inside one ring buffer, and the chip found nothing wrong.
    void ExpectPacketsInsideBuffers() {
        for (const sim::PacketRecord& p : board_.Packets()) {
            bool inside = false;
            for (uint32_t start : ring_.control.bufferStart)
                inside |= p.ringOffset >= start && p.ringOffset + 16 <= start + ring_.control.bufferSize;
            EXPECT_TRUE(inside) << "packet at ring offset 0x" << std::hex << p.ringOffset;
        }
        EXPECT_TRUE(board_.Faults().empty()) << board_.Faults().front();
    }

private:
    sim::Board board_;
    DlpRingRecord ring_{};
    IcdWindow window_{};
    IcdDrawable drawable_{};
    std::unique_ptr<uint8_t[]> storage_;
};

// One source vertex, with what the engine should receive for it.
struct SourceVertex {
    float x, y;
    uint32_t z, argb;
    float w, s, t, fog; // textured and fogged layouts
};

// What the engine should receive for a vertex (window height 100, no window bias, back
// buffer): x moved by the bias and by any extra an emitter adds, y flipped from the top row.
inline uint32_t EngineX(const SourceVertex& v, double xExtra = 0.0) {
    return FloatWord(v.x + (float)(-0.4995 + xExtra));
}
inline uint32_t EngineY(const SourceVertex& v) { return FloatWord((float)(99.0 + 0.5002) - v.y); }

// Vertex groups in the emitters' layouts: x, y, then z (depth), the packed colour, w, s, t,
// q (textured) and the fog input (fogged); constant-colour groups (0x200) leave the colour
// out. Vertices are numbered across all groups.
class Groups {
public:
    explicit Groups(bool depth, bool textured = false, bool fogged = false)
        : depth_(depth), flags_((uint16_t)(ICD_VTX_PACKED | (depth ? ICD_VTX_Z : 0u) |
                                           (textured ? ICD_VTX_TEX4 : 0u) | (fogged ? ICD_VTX_FOG : 0u))) {}

    // A group of `count` new vertices (all distinct); gives the index of its first.
    size_t Add(int16_t count) { return AddGroup(count, false, 0); }
    // A constant-colour group: every vertex has the group's colour.
    size_t AddConstant(int16_t count, uint32_t color) { return AddGroup(count, true, color); }

    uint32_t Count() const { return count_; }
    void* Data() { return bytes_.data(); }
    size_t Bytes() const { return bytes_.size(); }
    const std::vector<SourceVertex>& Vertices() const { return vertices_; }

private:
    size_t AddGroup(int16_t count, bool constant, uint32_t groupColor) {
        const size_t first = vertices_.size();
        const uint16_t flags = constant ? (uint16_t)((flags_ & ~ICD_VTX_PACKED) | ICD_VTX_GROUP_COLOR) : flags_;
        IcdVertexGroup head{count, flags, groupColor};
        const uint8_t* h = reinterpret_cast<const uint8_t*>(&head);
        bytes_.insert(bytes_.end(), h, h + sizeof head);
        for (int i = 0; i < count; ++i) {
            const size_t n = vertices_.size();
            // Distinct positions on a spiral inside the window, distinct depths and colours.
            const uint32_t alpha = (uint32_t)(n * 37 % 256), grey = (uint32_t)(n * 11 % 256);
            SourceVertex v{10.0f + (float)(n % 13) * 6.25f + (float)(n / 13) * 0.5f,
                           8.0f + (float)(n % 7) * 11.5f + (float)(n / 7) * 0.25f,
                           0x1000u + 0x111u * (uint32_t)n,
                           (alpha << 24) + 0x00010101u * grey + 0x00102030u,
                           1.0f + (float)n / 64.0f,
                           (float)n * 0.125f,
                           1.0f - (float)n * 0.0625f,
                           (float)(n % 23) * 1.5f - 4.0f};
            if (constant) v.argb = groupColor;
            vertices_.push_back(v);
            IcdVertexData d;
            d.x = v.x;
            d.y = v.y;
            d.z = v.z;
            d.packedColor = v.argb;
            d.wstq[0] = v.w;
            d.wstq[1] = v.s;
            d.wstq[2] = v.t;
            d.fog = v.fog;
            uint8_t rec[64];
            const uint32_t size = IcdWriteVertex(rec, head.flags, d);
            bytes_.insert(bytes_.end(), rec, rec + size);
        }
        ++count_;
        return first;
    }

    bool depth_;
    uint16_t flags_;
    uint32_t count_ = 0;
    std::vector<uint8_t> bytes_;
    std::vector<SourceVertex> vertices_;
};

// A software line vertex, the record the line procedures hand to a line emitter: colours
// in the colour buffer's scale.
inline IcdVertex LineVertex(float x, float y, uint32_t z, float r, float g, float b, float a) {
    IcdVertex v{};
    v.x = x;
    v.y = y;
    v.z = z;
    v.color[0] = r;
    v.color[1] = g;
    v.color[2] = b;
    v.color[3] = a;
    return v;
}

// ---- the words the emitters send ---------------------------------------------------------------
inline constexpr uint32_t kUnwritten = 0xA5A5A5A5u; // what the ring held before

// One packet: its header and the data words of the slots that carry something; the words
// of empty slots must be left as they were.
struct Packet {
    uint32_t header;
    std::vector<uint32_t> data;
};

// One register store of a direct member.
struct Store {
    uint32_t reg, value;
    bool operator==(const Store&) const = default;
};
inline void PrintTo(const Store& s, std::ostream* os) { *os << std::hex << "{0x" << s.reg << ", 0x" << s.value << "}"; }

// The stores the system made directly since the board's logs were last cleared.
inline std::vector<Store> DirectStores(const sim::Board& board) {
    std::vector<Store> out;
    for (const sim::RegisterWrite& w : board.Writes())
        if (w.source == sim::WriteSource::Direct) out.push_back({w.reg, w.value});
    return out;
}

} // namespace tritest
