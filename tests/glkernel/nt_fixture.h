// A simulated machine with the NT display driver bound to this build's exports, a fresh
// display engine, and windows placed through the engine.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "drv/vx4_ring.h"
#include "machine/machine.h"
#include "nt_exports.h"
#include "nt_services.h"
#include "ntdriver/ntdriver.h"
#include "plat/nteng.h"

namespace nttest {

constexpr ULONG kPoolTag = 0x4C474F53; // "SOGL"

inline sim::NtIcdExports Exports() {
    return {IcdCheckVersion, IcdDescribePixelFormat, IcdEscape,     IcdFreeAllBuffers,
            IcdSetMode,      IcdSetPixelFormat,      IcdSwapBuffers};
}

inline sim::MachineConfig Board(uint32_t bytesPerPixel, uint32_t ringBufferSize = 0x10000) {
    sim::MachineConfig c;
    c.board.bytesPerPixel = bytesPerPixel;
    c.board.ringBufferSize = ringBufferSize;
    return c;
}

// The engine is reset before the driver makes its screen surface, and the library's data
// is as at its load (nothing remembered of an earlier chip).
struct FreshEngine {
    FreshEngine() {
        PlatNtReset();
        ModuleChipWatch() = ChipWatchRecord{};
    }
};

class NtFixture : public ::testing::Test {
protected:
    explicit NtFixture(uint32_t bytesPerPixel = 2, const sim::NtDriverOptions& options = {},
                       uint32_t ringBufferSize = 0x10000)
        : machine_(Board(bytesPerPixel, ringBufferSize)), driver_(machine_.board(), Exports(), options) {}

    // What a test leaves is given back as the system would: the client process ends (its
    // contexts go through their driver objects) and its windows are destroyed.
    void TearDown() override {
        PlatNtEndProcess();
        for (HWND hwnd : windows_) driver_.destroyWindow(hwnd);
    }

    // A window whose whole client rectangle is visible.
    HWND Window(LONG x, LONG y, LONG w, LONG h) {
        const HWND hwnd = 0x20000100 + (HWND)windows_.size() + 1;
        windows_.push_back(hwnd);
        driver_.placeWindow(hwnd, {x, y, x + w, y + h}, {{x, y, x + w, y + h}});
        return hwnd;
    }
    IcdDrawable* DrawableOf(HWND hwnd) {
        WNDOBJ* wo = PlatNtWindowObject(hwnd);
        return wo ? static_cast<IcdDrawable*>(wo->pvConsumer) : nullptr;
    }
    // The first pixel format with (or without) double buffering.
    int32_t Format(bool doubleBuffered) {
        const int32_t n = driver_.describePixelFormat(1, 0, nullptr);
        for (int32_t i = 1; i <= n; ++i) {
            PIXELFORMATDESCRIPTOR pfd{};
            driver_.describePixelFormat(i, sizeof pfd, &pfd);
            if (((pfd.dwFlags & PFD_DOUBLEBUFFER) != 0) == doubleBuffered && pfd.iPixelType == PFD_TYPE_RGBA) return i;
        }
        return 0;
    }

    FreshEngine engine_;
    sim::Machine machine_;
    sim::NtDisplayDriver driver_;
    std::vector<HWND> windows_;
};

} // namespace nttest
