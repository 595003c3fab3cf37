// The display driver behind GDI's escape call, device capabilities and screen, plugged in by
// the simulated machine.
#pragma once

#include "win32/base.h"

// The screen's pixels where the driver keeps them (the board's memory), as GDI draws into
// them.
struct DisplaySurface {
    BYTE* bits;       // the first pixel of the top row
    int width;
    int height;
    int bitsPerPixel; // 8 (indexes into the system palette), 16 (5-6-5) or 32 (x8r8g8b8)
    int pitch;        // bytes from one row to the next
};

struct DisplayDriverHooks {
    // Answers ExtEscape/Escape on a display DC (QUERYESCSUPPORT included).
    int (*escape)(void* ctx, int escape, int inSize, const void* in, int outSize, void* out);
    // Answers GetDeviceCaps on a display DC.
    int (*deviceCaps)(void* ctx, int index);
    void* ctx;
    // Describes the screen as it is now; FALSE (or no hook) when the driver has none GDI can
    // draw into.
    BOOL (*surface)(void* ctx, DisplaySurface* out);
    // The display's mode `index` (0, 1, ...): FALSE past the last one. May be nullptr.
    BOOL (*enumMode)(void* ctx, DWORD index, struct PlatDisplayMode* mode);
    // Switches the display to `mode` (width, height, bits per pixel); FALSE when the driver
    // cannot. May be nullptr: the display keeps its mode.
    BOOL (*setMode)(void* ctx, const struct PlatDisplayMode* mode);
    // GDI is about to draw on `area` of the screen (screen pixels; nullptr: all of it) or read
    // it: called with the Win16 lock held and none of GDI's own, before the surface is asked
    // for, so that the driver's wait for its own drawing to be done (the chip's work there)
    // holds up only calls that reach those pixels. A call that reaches no pixel of the screen
    // makes none. May be nullptr.
    void (*beforeScreen)(void* ctx, const RECT* area);
};

// One display mode as the driver lists it (EnumDisplaySettingsA).
struct PlatDisplayMode {
    DWORD width;
    DWORD height;
    DWORD bitsPerPixel;
    DWORD frequency;
    DWORD flags; // the driver's display flags
};

extern "C" __attribute__((visibility("default"))) void PlatSetDisplayDriver(const DisplayDriverHooks* hooks);
// The driver's mode `index`; FALSE past its last mode or without a driver.
extern "C" __attribute__((visibility("default"))) BOOL PlatEnumDisplayMode(DWORD index, PlatDisplayMode* mode);
// Has the driver switch the display to `mode`; FALSE without a driver or when it refuses.
extern "C" __attribute__((visibility("default"))) BOOL PlatSetDisplayMode(const PlatDisplayMode* mode);
