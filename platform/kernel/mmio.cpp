// The machine's one register window, installed by the simulated board.
#include "plat/mmio.h"

const MmioWindow* volatile g_platMmioWindow = nullptr; // declared extern "C" in plat/mmio.h

extern "C" __attribute__((visibility("default"))) void PlatSetMmioWindow(const MmioWindow* window) {
    g_platMmioWindow = window;
}
