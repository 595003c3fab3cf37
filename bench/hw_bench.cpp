// Display-list strip emission: the display-list strip emitters turning vertices into ring
// packets, in turns with a plain copy of the packet bytes each writes into the same ring
// buffers (the table of ratios at the end, bench/ratios.h). The ring and the register
// block are plain memory here (no board model executes the packets), so only the
// processor's side is measured, as on the real board where the chip reads the ring by
// itself.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "hw/emitters.h"
#include "drawable.h"
#include "glgenwin.h"
#include "hw/hw_ring.h"
#include "icd/icd_context.h"
#include "icd/icd_vertex.h"
#include "ratios.h"

namespace {

constexpr uint32_t kBufferSize = 0x10000; // bytes of each of the four ring buffers
constexpr uint32_t kSlack = 32;           // the kick's tail words past the last packet
constexpr uint32_t kVerticesPerCall = 1152;
// Ring offsets count from the screen's first pixel, so no buffer starts at 0.
constexpr uint32_t kFirstBuffer = 0x1000;

// A context and drawable over plain memory standing for the board: a register block and
// four ring buffers.
class Rig {
public:
    Rig()
        : regs_(new uint32_t[0x10000 / 4]()), ring_(new uint8_t[kFirstBuffer + 4 * (kBufferSize + kSlack)]()),
          storage_(new uint8_t[sizeof(IcdContext)]()) {
        for (uint32_t k = 0; k < 4; ++k) control_.control.bufferStart[k] = kFirstBuffer + k * (kBufferSize + kSlack);
        control_.control.bufferSize = kBufferSize;
        control_.control.writeOffset = kFirstBuffer;
        control_.control.limitOffset = kFirstBuffer + kBufferSize;
        window_.clip.bounds = {0, 0, 640, 480};
        drawable_.window = &window_;
        drawable_.HWAccel = drawable_.HWDlp = 1;
        drawable_.registerBase = reinterpret_cast<uintptr_t>(regs_.get());
        drawable_.screenBase = reinterpret_cast<uintptr_t>(ring_.get());
        drawable_.memoryBase = drawable_.screenBase;
        drawable_.dlpControl = &control_.control;
        DDContext* dd = DD();
        dd->drawable = &drawable_;
        dd->windowWidth = 640;
        dd->windowHeight = 480;
        dd->colorBits = 16;
        dd->rasterState.drawBufferMode = 0x405;
        dd->hw.regBlock = dd->hw.vertexRegBlock = drawable_.registerBase + REG_BASE;
        dd->hw.renderModeWord = 0x5000961;
        dd->hw.planeMaskWord = 0xFFFFFFFF;
        dd->hw.alphaRefWord = 0x800000;
    }
    DDContext* DD() { return &reinterpret_cast<IcdContext*>(storage_.get())->dd; }
    uint8_t* Ring() { return ring_.get(); }
    const DlpControl& Control() const { return control_.control; }

private:
    std::unique_ptr<uint32_t[]> regs_;
    std::unique_ptr<uint8_t[]> ring_;
    std::unique_ptr<uint8_t[]> storage_;
    DlpRingRecord control_{};
    IcdWindow window_{};
    IcdDrawable drawable_{};
};

// Strips of `length` vertices, kVerticesPerCall vertices in all, in the layout of the
// depth-tested (16-byte) or plain (12-byte) members.
std::vector<uint8_t> Strips(uint32_t length, bool depth, uint32_t* groups) {
    const uint32_t flags = ICD_VTX_PACKED | (depth ? ICD_VTX_Z : 0u);
    std::vector<uint8_t> bytes;
    *groups = kVerticesPerCall / length;
    for (uint32_t g = 0; g < *groups; ++g) {
        IcdVertexGroup head{(int16_t)length, (uint16_t)flags, 0};
        const uint8_t* h = reinterpret_cast<const uint8_t*>(&head);
        bytes.insert(bytes.end(), h, h + sizeof head);
        for (uint32_t i = 0; i < length; ++i) {
            IcdVertexData v;
            v.x = 20.0f + (float)(i / 2) * 3.0f;
            v.y = 40.0f + (float)g * 7.0f + (float)(i & 1) * 6.0f;
            v.z = 0x8000 + i * 16;
            v.packedColor = 0xFF000000u | (i * 0x010305u);
            uint8_t rec[64];
            const uint32_t n = IcdWriteVertex(rec, flags, v);
            bytes.insert(bytes.end(), rec, rec + n);
        }
    }
    return bytes;
}

// The emitter's calls (b) in turns with a copy of the packet bytes one call writes into
// the same ring buffers (a): a/b is the emitter's speed against the copy. Argument:
// vertices per strip.
template <DDRenderProc Emit, bool Depth>
void BM_DlpStrip(benchmark::State& state) {
    Rig rig;
    uint32_t groups;
    std::vector<uint8_t> input = Strips((uint32_t)state.range(0), Depth, &groups);
    // One call from the ring's start stays in buffer 0.
    Emit(rig.DD(), groups, 0, input.data());
    const uint32_t bytes = rig.Control().writeOffset - kFirstBuffer;
    std::vector<uint8_t> packets(rig.Ring() + kFirstBuffer, rig.Ring() + kFirstBuffer + bytes);
    // The copies land where the emitter's packets do, call after call: on through a buffer,
    // and into the next of the four when the one in use lacks room.
    uint32_t buffer = 0, offset = 0;
    bench::Pair(
        state, 64,
        [&] {
            if (offset + bytes > kBufferSize) {
                buffer = (buffer + 1) & 3;
                offset = 0;
            }
            memcpy(rig.Ring() + rig.Control().bufferStart[buffer] + offset, packets.data(), bytes);
            offset += bytes;
            benchmark::ClobberMemory();
        },
        [&] {
            Emit(rig.DD(), groups, 0, input.data());
            benchmark::ClobberMemory();
        });
    state.counters["packet bytes"] = bytes;
}

BENCHMARK_TEMPLATE(BM_DlpStrip, HwDLPFillZGouraudStrip, true)->Arg(18)->Arg(1152);
BENCHMARK_TEMPLATE(BM_DlpStrip, HwDLPFillGouraudStrip, false)->Arg(18)->Arg(1152);
BENCHMARK_TEMPLATE(BM_DlpStrip, HwDLPFillFlatStrip, false)->Arg(18)->Arg(1152);

// The copy's time over the emitter's (aim >= 0.5).
bench::Ratio Row(const char* label, const std::string& emit, const std::string& depth, const char* length) {
    return {label, {"BM_DlpStrip<" + emit + ", " + depth + ">/" + length, "a/b"}};
}
const std::vector<bench::Ratio> kRatios = {
    Row("depth Gouraud strips of 18: copy / emitter (aim >= 0.5)", "HwDLPFillZGouraudStrip", "true", "18"),
    Row("depth Gouraud strips of 1152: copy / emitter (aim >= 0.5)", "HwDLPFillZGouraudStrip", "true", "1152"),
    Row("Gouraud strips of 18: copy / emitter (aim >= 0.5)", "HwDLPFillGouraudStrip", "false", "18"),
    Row("Gouraud strips of 1152: copy / emitter (aim >= 0.5)", "HwDLPFillGouraudStrip", "false", "1152"),
    Row("flat strips of 18: copy / emitter (aim >= 0.5)", "HwDLPFillFlatStrip", "false", "18"),
    Row("flat strips of 1152: copy / emitter (aim >= 0.5)", "HwDLPFillFlatStrip", "false", "1152"),
};

} // namespace

int main(int argc, char** argv) { return bench::RunWithRatios(argc, argv, kRatios); }
