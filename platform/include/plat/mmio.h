// Register access. In the product these are volatile loads and stores into the chip's
// register block; here an address inside a block registered by the simulated machine
// goes to its handler, and any other address is a plain volatile access.
#pragma once

#include "win32/base.h"

struct MmioWindow {
    uintptr_t base;   // first byte of the register block
    uintptr_t size;   // bytes
    uint32_t (*read)(void* ctx, uint32_t offset, uint32_t width);          // width 1, 2 or 4
    void (*write)(void* ctx, uint32_t offset, uint32_t value, uint32_t width);
    void* ctx;
};

// The one register window of the machine (nullptr when none is mapped).
extern "C" __attribute__((visibility("default"))) const MmioWindow* volatile g_platMmioWindow;
extern "C" __attribute__((visibility("default"))) void PlatSetMmioWindow(const MmioWindow* window);

namespace mmio_detail {
inline const MmioWindow* Hit(uintptr_t addr) {
    const MmioWindow* w = g_platMmioWindow;
    return (w && addr - w->base < w->size) ? w : nullptr;
}
} // namespace mmio_detail

inline uint32_t RegRead32(uintptr_t block, uint32_t offset) {
    uintptr_t a = block + offset;
    if (const MmioWindow* w = mmio_detail::Hit(a)) return w->read(w->ctx, (uint32_t)(a - w->base), 4);
    return *reinterpret_cast<volatile uint32_t*>(a);
}
inline uint8_t RegRead8(uintptr_t block, uint32_t offset) {
    uintptr_t a = block + offset;
    if (const MmioWindow* w = mmio_detail::Hit(a)) return (uint8_t)w->read(w->ctx, (uint32_t)(a - w->base), 1);
    return *reinterpret_cast<volatile uint8_t*>(a);
}
inline void RegWrite32(uintptr_t block, uint32_t offset, uint32_t value) {
    uintptr_t a = block + offset;
    if (const MmioWindow* w = mmio_detail::Hit(a)) {
        w->write(w->ctx, (uint32_t)(a - w->base), value, 4);
        return;
    }
    *reinterpret_cast<volatile uint32_t*>(a) = value;
}
inline void RegWrite8(uintptr_t block, uint32_t offset, uint8_t value) {
    uintptr_t a = block + offset;
    if (const MmioWindow* w = mmio_detail::Hit(a)) {
        w->write(w->ctx, (uint32_t)(a - w->base), value, 1);
        return;
    }
    *reinterpret_cast<volatile uint8_t*>(a) = value;
}
