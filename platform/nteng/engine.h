// What the engine's areas share: the serialisation of their tables.
#pragma once

#include <mutex>

#include "plat/guarded.h"
#include "plat/lock_order.h"

namespace nteng {

// The engine's tables are touched by the library, by the simulated machine and, in tests,
// by a second client thread; callbacks into the library run outside the lock.
plat::CheckedMutex& Lock();

// The engine's calls answer failure and never throw (a kernel has nothing to catch with):
// `body` runs under the engine's lock, and an exception leaving it (memory ran out) gives
// `failure`, with the last error saying why.
template <class R, class F>
R Locked(R failure, F&& body) noexcept {
    return plat::Guarded(failure, [&]() -> R {
        std::lock_guard hold(Lock());
        return body();
    });
}
template <class F>
void Locked(F&& body) noexcept {
    Locked(false, [&] {
        body();
        return true;
    });
}

void ResetPool();
void ResetSurfaces();
void ResetWindows();

} // namespace nteng

#include <vector>

#include "win32/winddi.h"

namespace nteng {

// The rectangles a clip object lets through (target coordinates): the bounds of a DC_RECT
// clip, the visible rectangles of a window object's DC_COMPLEX clip. Empty for a complex
// clip the engine did not make.
std::vector<RECTL> ClipRectangles(const CLIPOBJ* clip);

} // namespace nteng
