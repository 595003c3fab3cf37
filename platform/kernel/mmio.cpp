// The machine's one register window, installed by the simulated board.
#include "plat/mmio.h"

const MmioWindow* volatile g_platMmioWindow = nullptr; // declared extern "C" in plat/mmio.h
std::atomic<uint32_t> g_platMmioWaitWords[kMmioWaitWords] = {};

namespace {
// The register block of the window installed last (0: none). Kept apart from the window,
// whose owner may have gone with it.
uintptr_t g_windowBase = 0;
} // namespace

extern "C" __attribute__((visibility("default"))) void PlatSetMmioWindow(const MmioWindow* window) {
    // A window onto the same registers (a test's probe in front of the board) is the same chip.
    const uintptr_t base = window ? window->base : 0;
    if (!base || base != g_windowBase)
        for (std::atomic<uint32_t>& w : g_platMmioWaitWords) w.store(0, std::memory_order_relaxed);
    g_windowBase = base;
    g_platMmioWindow = window;
}
