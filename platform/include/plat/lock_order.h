// The one lock order of the platform. A thread that holds some of these locks takes a further
// one only if it comes later in this list, or one of the same kind (a critical section within
// another, GDI's drawing side under its DC table), or takes again one of the recursive ones it
// already holds (the loader's, a critical section, the Win16 lock, GDI's drawing side):
//
//   1. the loader lock         LoadLibraryA, FreeLibrary, GetProcAddress, GetModuleHandleA …;
//                              every DLL entry runs under it
//   2. critical sections       the product's own locks (the OpenGL server's escape lock,
//                              window list and window records)
//   3. the Win16 lock          the chip and the screen: an OpenGL batch or swap, a
//                              DirectDraw call, a change of window positions, visibility or
//                              clip regions and the painting of what it uncovers, GDI's
//                              drawing on the screen
//   4. a library's locks       a library's own lock over what it keeps of the board for the
//      under the Win16 lock    chip's users (a cache of board memory): a path that needs
//                              both takes the Win16 lock first
//   5. USER's lock             the window manager's tables
//   6. GDI's locks             the DC table, then the drawing side (gdi_internal.h)
//
// So nothing calls the loader holding a critical section or the Win16 lock (a library
// resolves what it needs when it attaches), a window procedure, hook or other call-out of USER
// is never made with the Win16 lock held, and a code path that needs both the chip and a
// window's layout takes the Win16 lock first.
//
// Each lock tells the checker below when it is taken and let go. A lock taken out of order
// is a fault: the process counts it and keeps the first one's description, which the tests'
// drivers and stresses check after every call (a timed wait would only find the deadlock
// when it happens).
#pragma once

#include "win32/kernel.h"

enum PlatLockRank {
    kLockRankLoader = 1,
    kLockRankSection = 2,
    kLockRankWin16 = 3,
    kLockRankUnderWin16 = 4,
    kLockRankUser = 5,
    kLockRankGdi = 6,
};

// Before blocking on a lock of `rank`: checks the order against what the thread holds.
extern "C" __attribute__((visibility("default"))) void PlatLockTaking(int rank);
// After letting go of one.
extern "C" __attribute__((visibility("default"))) void PlatLockReleased(int rank);
// The order faults the process has seen; the first one's description goes into `first`
// (`size` bytes, zero-terminated) when given.
extern "C" __attribute__((visibility("default"))) unsigned PlatLockOrderFaults(char* first, unsigned size);
// Forgets the faults seen (a test that makes one on purpose).
extern "C" __attribute__((visibility("default"))) void PlatLockOrderReset(void);

namespace plat {

// Notes a lock of `rank` held for the object's life (around a lock that is not the
// platform's own, or one taken with a plain guard).
struct RankedHold {
    explicit RankedHold(int rank) : rank_(rank) { PlatLockTaking(rank); }
    ~RankedHold() { PlatLockReleased(rank_); }
    RankedHold(const RankedHold&) = delete;
    RankedHold& operator=(const RankedHold&) = delete;

private:
    int rank_;
};

} // namespace plat
