// 16:16 addresses of the simulated 16-bit side (win32/kernel_thunk.h, plat/thunk.h).
// Selectors are handed out as a descriptor table would: 0x0117, 0x011F, … (index × 8 plus
// the local-table and ring-3 bits), never reused while the process lives.
#include <map>
#include <mutex>

#include "plat/lock_order.h"
#include "plat/thunk.h"
#include "win32/kernel_thunk.h"
#include "plat/guarded.h"

namespace {

struct Segment {
    const void* base;
    DWORD size;
};

PlatLockClass g_segmentsClass{kLockRankTable, "the segments' table", 0};
plat::CheckedMutex g_mu{g_segmentsClass};
std::map<WORD, Segment> g_segments;
WORD g_nextSelector = 0x0117;

} // namespace

extern "C" DWORD PlatRegisterSegment(const void* base, DWORD size) try {
    if (!base || size == 0 || size > 0x10000) return 0;
    std::lock_guard lock(g_mu);
    if (g_nextSelector > 0xFFF7) return 0;
    const WORD selector = g_nextSelector;
    g_nextSelector += 8;
    g_segments[selector] = Segment{base, size};
    return (DWORD)selector << 16;
} catch (...) {
    return plat::CallFailed(0u);
}

extern "C" void PlatUnregisterSegment(DWORD segmentedAddress) {
    std::lock_guard lock(g_mu);
    g_segments.erase((WORD)(segmentedAddress >> 16));
}

WINBASEAPI LPVOID WINAPI MapSLFix(DWORD segmentedAddress) {
    std::lock_guard lock(g_mu);
    auto it = g_segments.find((WORD)(segmentedAddress >> 16));
    const DWORD offset = segmentedAddress & 0xFFFF;
    if (it == g_segments.end() || offset >= it->second.size) return nullptr;
    return const_cast<BYTE*>(static_cast<const BYTE*>(it->second.base) + offset);
}
