// Orders of make-current, release, window end and delete that the contexts of one window
// go through, for both builds' tests that no context is left naming a freed drawable.
#pragma once

#include <vector>

namespace ctxorder {

enum Op { kCurrent, kRelease, kDestroy, kDelete, kCurrentElsewhere };
struct Step {
    Op op;
    int context; // 0 or 1: the window's first or second context
};
struct Case {
    const char* what;
    std::vector<Step> steps;
};

inline const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"one context", {{kCurrent, 0}, {kRelease, 0}, {kDestroy, 0}, {kDelete, 0}}},
        {"made current twice, released once",
         {{kCurrent, 0}, {kCurrent, 0}, {kRelease, 0}, {kDestroy, 0}, {kDelete, 0}}},
        {"two contexts, both released",
         {{kCurrent, 0}, {kRelease, 0}, {kCurrent, 1}, {kRelease, 1}, {kDestroy, 0}, {kDelete, 0}, {kDelete, 1}}},
        {"two contexts, one released, one bound",
         {{kCurrent, 0}, {kCurrent, 1}, {kRelease, 1}, {kDestroy, 0}, {kDelete, 1}, {kDelete, 0}}},
        {"released, then current on another window",
         {{kCurrent, 0}, {kRelease, 0}, {kDestroy, 0}, {kCurrentElsewhere, 0}, {kDelete, 0}}},
    };
    return cases;
}

} // namespace ctxorder
