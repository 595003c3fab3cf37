// The display driver behind GDI's escape call and device capabilities, plugged in by the
// simulated machine.
#pragma once

#include "win32/base.h"

struct DisplayDriverHooks {
    // Answers ExtEscape/Escape on a display DC (QUERYESCSUPPORT included).
    int (*escape)(void* ctx, int escape, int inSize, const void* in, int outSize, void* out);
    // Answers GetDeviceCaps on a display DC.
    int (*deviceCaps)(void* ctx, int index);
    void* ctx;
};

extern "C" __attribute__((visibility("default"))) void PlatSetDisplayDriver(const DisplayDriverHooks* hooks);
