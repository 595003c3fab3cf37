// A context for the depth procedures: a zeroed context record with the fields they
// read, depth memory of its own, a counting stencil record and a store stage that records
// what reaches it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "depth/depth.h"
#include "drawable.h"
#include "span_spy.h"

namespace depthtest {

// Per pixel of the span (indexed by x − first x): how often each stencil operation ran.
struct StencilLog {
    std::vector<int> depthPass;
    std::vector<int> depthFail;
    int calls = 0;
};

struct Recorder {
    StencilLog stencil;
    int32_t firstX = 0;
};

inline Recorder* gRecorder = nullptr;

inline bool Bit(const uint32_t* mask, int32_t i) { return (mask[i / 32] >> (31 - i % 32)) & 1u; }

inline void Touch(std::vector<int>& v, int32_t i) {
    if ((size_t)i >= v.size()) v.resize(i + 1);
    ++v[i];
}

// The stencil span operations, counting what each pixel receives.
inline void DepthPass(DDContext*, IcdColorBuffer*, IcdSpan* span, IcdShade*, int32_t n) {
    ++gRecorder->stencil.calls;
    for (int32_t i = 0; i < n; ++i) Touch(gRecorder->stencil.depthPass, span->x - gRecorder->firstX + i);
}
inline void PassDepthFail(DDContext*, IcdColorBuffer*, IcdSpan* span, IcdShade*, int32_t n) {
    ++gRecorder->stencil.calls;
    for (int32_t i = 0; i < n; ++i) Touch(gRecorder->stencil.depthFail, span->x - gRecorder->firstX + i);
}
inline void StippleDepthPass(DDContext*, IcdColorBuffer*, IcdSpan* span, IcdShade*, int32_t n, uint32_t* mask) {
    ++gRecorder->stencil.calls;
    for (int32_t i = 0; i < n; ++i)
        if (Bit(mask, i)) Touch(gRecorder->stencil.depthPass, span->x - gRecorder->firstX + i);
}
inline void StipplePassDepthFail(DDContext*, IcdColorBuffer*, IcdSpan* span, IcdShade*, int32_t n,
                                 uint32_t* mask) {
    ++gRecorder->stencil.calls;
    for (int32_t i = 0; i < n; ++i)
        if (!Bit(mask, i)) Touch(gRecorder->stencil.depthFail, span->x - gRecorder->firstX + i);
}

enum class Bits { k16 = 16, k24 = 24, k32 = 32 };

class DepthContext : public ::testing::Test {
protected:
    static constexpr int32_t kWidth = 80;
    static constexpr int32_t kHeight = 12;
    static constexpr int32_t kPitch = 96; // elements per row, wider than the window

    void SetUp() override {
        gc_ = std::make_unique<IcdContext>();
        dd = &gc_->dd;
        db = &dd->depthBuffer;
        drawable_ = std::make_unique<IcdDrawable>();
        dd->drawable = drawable_.get();
        dd->windowWidth = kWidth;
        dd->windowHeight = kHeight;
        dd->hasDepthBuffer = 1;
        dd->depthState.depthFunc = GL_LESS;
        dd->depthState.depthClear = 1.0;
        dd->depthState.depthWriteEnable = 1;
        dd->enableFlags = ENABLE_DEPTH_TEST;
        store.Install(dd, SPAN_STORE);
        IcdStencilBuffer& sb = dd->stencilBuffer;
        sb.depthPassSpan = DepthPass;
        sb.passDepthFailSpan = PassDepthFail;
        sb.stippledDepthPassSpan = StippleDepthPass;
        sb.stippledPassDepthFailSpan = StipplePassDepthFail;
        gRecorder = &rec;
        Init(Bits::k32);
    }
    void TearDown() override { gRecorder = nullptr; }

    // Initialises the record for a format and binds it to fresh memory filled with `fill`.
    void Init(Bits bits, uint32_t fill = 0) {
        switch (bits) {
            case Bits::k16: __glDDInitDepth16(dd, db, gc_->depthDescription); break;
            case Bits::k24: __glDDInitDepth24(dd, db, gc_->depthDescription); break;
            case Bits::k32: __glDDInitDepth32(dd, db, gc_->depthDescription); break;
        }
        memory_.assign((size_t)kPitch * kHeight * 4 + 16, 0);
        // One element of slack in front, so that a stray write before element 0 shows.
        db->rawBlock = memory_.data();
        db->base = memory_.data() + 8;
        db->width = kWidth;
        db->height = kHeight;
        db->outerWidth = kPitch;
        db->xBias = 0;
        db->yBias = 0;
        FillAll(fill);
    }

    // Forgets what the stencil operations and the store stage saw.
    void ResetLogs() {
        rec = {};
        store.calls.clear();
    }

    bool Wide() const { return db->elementSize == 4; }
    size_t Elements() const { return (size_t)kPitch * kHeight; }
    uint32_t At(size_t i) const {
        if (Wide()) return reinterpret_cast<const uint32_t*>(db->base)[i];
        return reinterpret_cast<const uint16_t*>(db->base)[i];
    }
    void Set(size_t i, uint32_t v) {
        if (Wide()) reinterpret_cast<uint32_t*>(db->base)[i] = v;
        else reinterpret_cast<uint16_t*>(db->base)[i] = (uint16_t)v;
    }
    void FillAll(uint32_t v) {
        for (size_t i = 0; i < Elements(); ++i) Set(i, v);
    }
    // Index of window pixel (x, y): rows run top-down from the window's top row.
    size_t Index(int32_t x, int32_t y) const {
        const int32_t row = dd->windowHeight - 1 - (y - dd->windowBiasY) + db->yBias;
        const int32_t column = x - dd->windowBiasX + db->xBias;
        return (size_t)row * kPitch + column;
    }
    std::vector<uint32_t> Snapshot() const {
        std::vector<uint32_t> v(Elements());
        for (size_t i = 0; i < v.size(); ++i) v[i] = At(i);
        return v;
    }
    // The slack words in front of and behind the buffer stay zero.
    void ExpectNoStrayWrites() const {
        for (int i = 0; i < 8; ++i) EXPECT_EQ(memory_[i], 0) << "before the buffer";
        const size_t end = 8 + Elements() * db->elementSize;
        for (size_t i = end; i < memory_.size(); ++i) ASSERT_EQ(memory_[i], 0) << "after the buffer";
    }

    std::unique_ptr<IcdContext> gc_;
    std::unique_ptr<IcdDrawable> drawable_;
    std::vector<uint8_t> memory_;
    DDContext* dd = nullptr;
    IcdDepthBuffer* db = nullptr;
    Recorder rec;
    spantest::StageSpy store; // what the depth test hands on
};

}  // namespace depthtest
