// A context for the rasterizer's road from vertex groups to spans: a zeroed context
// record set up by hand (RGBA, 255 per channel, front and back colour records), whose
// colour records store into a recording image instead of memory, so that every pixel a
// procedure stores, and how often, can be checked.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "ddcontext.h"
#include "icd/icd_context.h"
#include "icd/icd_span.h"
#include "icd/icd_vertex.h"
#include "soft/span.h"

namespace softtest {

// What the colour buffers received, per buffer and pixel.
struct Image {
    int32_t width = 0, height = 0;
    std::vector<int> count;
    std::vector<std::array<float, 4>> color;

    void Reset(int32_t w, int32_t h) {
        width = w;
        height = h;
        count.assign((size_t)w * h, 0);
        color.assign((size_t)w * h, {0, 0, 0, 0});
    }
    bool Inside(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    int At(int32_t x, int32_t y) const { return Inside(x, y) ? count[(size_t)y * width + x] : 0; }
    const std::array<float, 4>& ColorAt(int32_t x, int32_t y) const { return color[(size_t)y * width + x]; }
    int Total() const {
        int t = 0;
        for (int c : count) t += c;
        return t;
    }
};

struct Recorder {
    Image front, back;
    int outside = 0; // stores outside the image
};
inline Recorder* gRecorder = nullptr;

inline void RecordStore(DDContext* dd, IcdColorBuffer* cb, IcdFragment* frag) {
    Image& image = cb == &dd->backColorBuffer ? gRecorder->back : gRecorder->front;
    if (!image.Inside(frag->x, frag->y)) {
        ++gRecorder->outside;
        return;
    }
    const size_t i = (size_t)frag->y * image.width + frag->x;
    ++image.count[i];
    memcpy(image.color[i].data(), frag->color, sizeof(float) * 4);
}

// A context record of its own with the fields the rasterizer reads.
class SoftContext {
public:
    explicit SoftContext(int32_t width = 64, int32_t height = 64)
        : storage_(new uint8_t[sizeof(IcdContext)]()), gc_(reinterpret_cast<IcdContext*>(storage_.get())) {
        DDContext* dd = DD();
        dd->ownerContext = gc_;
        dd->windowWidth = width;
        dd->windowHeight = height;
        dd->rgbaMode = 1;
        dd->doubleBuffered = 1;
        dd->colorBits = 32;
        dd->redBits = dd->greenBits = dd->blueBits = 8;
        dd->clipBox[0] = dd->clipBox[1] = 0;
        dd->clipBox[2] = width;
        dd->clipBox[3] = height;
        dd->frontBuffer = &dd->frontColorBuffer;
        dd->backBuffer = &dd->backColorBuffer;
        for (IcdColorBuffer* cb : {dd->frontBuffer, dd->backBuffer}) {
            cb->head.kind = ICD_BUFFER_RGBA;
            cb->head.owner = dd;
            cb->redMax = cb->greenMax = cb->blueMax = cb->alphaMax = 255;
            cb->redScale = cb->greenScale = cb->blueScale = cb->alphaScale = 255.0f;
            cb->store = RecordStore;
            cb->storeSpan = __glShadeRGBSpan;
            cb->storeStippledSpan = __glStippleShadeRGBSpan;
        }
        dd->drawBuffer = dd->readBuffer = dd->frontBuffer;
        dd->shadeModel = 0x1D01; // SMOOTH
        dd->windowMapping[0] = dd->windowMapping[2] = 1.0f;
        dd->vertexColorShift[0] = 16;
        dd->vertexColorShift[1] = 8;
        dd->vertexColorShift[2] = 0;
        dd->vertexColorShift[3] = 24;
        dd->depthBuffer.maxValue = 0xFFFFF708u;
        dd->errorProc = DDerrorNOP;
        dd->rasterState.drawBufferMode = dd->rasterState.drawBufferMode2 = 0x404;
        dd->readBufferMode[0] = dd->readBufferMode[1] = 0x404;
        for (int i = 0; i < 4; ++i) dd->rasterState.colorMask[i] = 1;
        for (uint32_t& row : dd->polygonStipple) row = 0xFFFFFFFFu;
        // Stage 0 clips, the draw buffer's smooth store span is the last stage.
        dd->spanStages[0] = __glScissorSpan;
        dd->spanStages[1] = __glShadeRGBSpan;
        dd->stippledSpanStages[0] = __glStippleShadeRGBSpan;
        recorder_.front.Reset(width, height);
        recorder_.back.Reset(width, height);
        gRecorder = &recorder_;
    }
    ~SoftContext() {
        gRecorder = nullptr;
        // What validation allocated for the context.
        __glDDFree(gc_, DD()->frontColorBuffer.alphaTestTable);
    }
    SoftContext(const SoftContext&) = delete;
    SoftContext& operator=(const SoftContext&) = delete;

    IcdContext* GC() { return gc_; }
    DDContext* DD() { return &gc_->dd; }
    Recorder& Rec() { return recorder_; }
    Image& Front() { return recorder_.front; }
    Image& Back() { return recorder_.back; }

private:
    std::unique_ptr<uint8_t[]> storage_;
    IcdContext* gc_;
    Recorder recorder_;
};

// Vertex groups as the client writes them.
class GroupWriter {
public:
    // Starts a group; vertices and colour blocks follow.
    GroupWriter& Group(int16_t count, uint16_t flags, uint32_t color = 0) {
        flags_ = flags;
        IcdVertexGroup head{count, flags, color};
        Append(&head, sizeof head);
        ++groups_;
        return *this;
    }
    GroupWriter& Vertex(const IcdVertexData& v) {
        uint8_t bytes[64];
        Append(bytes, IcdWriteVertex(bytes, flags_, v));
        return *this;
    }
    GroupWriter& Vertex(float x, float y, uint32_t packed = 0, uint32_t z = 0) {
        IcdVertexData v;
        v.x = x;
        v.y = y;
        v.packedColor = packed;
        v.z = z;
        v.rgba[0] = x;
        v.rgba[1] = y;
        return Vertex(v);
    }
    GroupWriter& ColorBlock(float r, float g, float b, float a) {
        const float c[4] = {r, g, b, a};
        Append(c, sizeof c);
        return *this;
    }
    void* Data() { return bytes_.data(); }
    uint32_t Groups() const { return groups_; }
    size_t Size() const { return bytes_.size(); }

private:
    void Append(const void* p, size_t n) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        bytes_.insert(bytes_.end(), b, b + n);
    }
    std::vector<uint8_t> bytes_;
    uint16_t flags_ = 0;
    uint32_t groups_ = 0;
};

} // namespace softtest
