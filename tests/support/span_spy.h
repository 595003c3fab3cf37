// A span stage that records what reaches it, for the tests of the stages in front of it:
// installed in a slot of a context's span chain, its plain and stippled procedures keep a
// copy of each span, the count and the pass-mask words the call covered. One spy records
// at a time.
#pragma once

#include <vector>

#include "soft/span.h"

namespace spantest {

struct StageCall {
    IcdSpan span; // as it arrived
    int32_t n;
    bool stippled;
    std::vector<uint32_t> mask; // the words covering the n pixels (stippled calls)
};

class StageSpy {
public:
    StageSpy() { current_ = this; }
    ~StageSpy() {
        if (current_ == this) current_ = nullptr;
    }
    StageSpy(const StageSpy&) = delete;
    StageSpy& operator=(const StageSpy&) = delete;

    // Puts the spy into `slot` of the context's chain, plain and stippled.
    void Install(DDContext* dd, SpanStage slot) { SetSpanStage(dd, slot, Plain, Stippled); }

    std::vector<StageCall> calls;

private:
    static void Plain(DDContext*, IcdColorBuffer*, IcdSpan* span, IcdShade*, int32_t n) {
        current_->calls.push_back({*span, n, false, {}});
    }
    static void Stippled(DDContext*, IcdColorBuffer*, IcdSpan* span, IcdShade*, int32_t n, uint32_t* mask) {
        const int32_t words = n > 0 ? (n + 31) / 32 : 0;
        current_->calls.push_back({*span, n, true, std::vector<uint32_t>(mask, mask + words)});
    }

    static inline StageSpy* current_ = nullptr;
};

} // namespace spantest
