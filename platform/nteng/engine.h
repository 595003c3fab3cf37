// What the engine's areas share: the serialisation of their tables.
#pragma once

#include <mutex>

namespace nteng {

// The engine's tables are touched by the library, by the simulated machine and, in tests,
// by a second client thread; callbacks into the library run outside the lock.
std::mutex& Lock();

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
