// What the library keeps: its module and whether the last CheckDriver recognised the driver.
#pragma once

#include "win32/kernel.h"

namespace bi {

struct State {
    HMODULE own;
    bool driverRecognised; // false until CheckDriver runs
};
State& S();

// Text escapes on the screen: the driver's text, or "UNKNOWN" when it does not answer the
// escape; terminated inside the buffer either way.
void TextOrUnknown(int escape, char* buffer, int size);
// A u32 escape on the screen; `fallback` when unsupported.
DWORD NumberEscape(int escape, DWORD fallback);

} // namespace bi
