// The library's entry, the driver and board checks, the view size and the escapes behind
// the texts.
#include <cstring>

#include "board_state.h"
#include "boardinfont.h"
#include "drv/suite_escapes.h"
#include "suite_helpers.h"
#include "win32/gdi.h"
#include "win32/user.h"

namespace bi {

namespace {
// One state per loaded copy of the library, set on process attach.
State g_state;

// A u32 escape on `dc` after QUERYESCSUPPORT; `fallback` when unsupported.
DWORD AskNumber(HDC dc, int escape, DWORD fallback) {
    // The escape is asked only when supported. value starts at 0, so a reply that writes nothing
    // reads as 0.
    if (!suite::EscapeSupported(dc, escape)) return fallback;
    uint32_t value = 0;
    ExtEscape(dc, escape, 0, nullptr, sizeof value, reinterpret_cast<LPSTR>(&value));
    return value;
}
} // namespace

State& S() { return g_state; }

void TextOrUnknown(int escape, char* buffer, int size) {
    // A missing buffer or non-positive size leaves everything untouched.
    if (!buffer || size <= 0) return;
    HDC dc = GetDC(0);
    if (suite::EscapeSupported(dc, escape)) {
        // The buffer is cleared first, so bytes EscapeText leaves unwritten read as terminators.
        memset(buffer, 0, (size_t)size);
        suite::EscapeText(dc, escape, buffer, size);
    } else {
        // lstrcpynA counts the terminator within size, so short buffers get a truncated word.
        lstrcpynA(buffer, "UNKNOWN", size);
    }
    ReleaseDC(0, dc);
}

DWORD NumberEscape(int escape, DWORD fallback) {
    HDC dc = GetDC(0);
    DWORD value = AskNumber(dc, escape, fallback);
    ReleaseDC(0, dc);
    return value;
}

} // namespace bi

using namespace bi;

BOOL WINAPI WEP(int) { return 1; }

BOOL WINAPI LibMain(HINSTANCE module, DWORD reason, LPVOID) {
    // Only process attach resets the state, clearing the recognition flag.
    if (reason == DLL_PROCESS_ATTACH) S() = State{module, false};
    return 1;
}

DWORD WINAPI CheckDriver(void) {
    HWND window = GetForegroundWindow();
    HDC dc = GetDC(window);
    DWORD identity = AskNumber(dc, ESC_GET_DRIVER_IDENTITY, 0);
    ReleaseDC(window, dc);
    // An unsupported escape yields 0, which never matches the non-zero family value. 0x02130245
    // masks to 0x02000200 and is recognised.
    S().driverRecognised = (identity & BOARDINFO_DRIVER_MASK) == BOARDINFO_DRIVER_FAMILY;
    return S().driverRecognised ? 1 : 0;
}

DWORD WINAPI CheckEnvironment(void) { return 1; }

DWORD WINAPI CheckHardware(void) { return 1; }

DWORD WINAPI GetViewDimensions(void) {
    HWND window = GetForegroundWindow();
    HDC dc = GetDC(window);
    DWORD view = AskNumber(dc, ESC_GET_VIEW_SIZE, MAKELONG(1024, 768));
    ReleaseDC(window, dc);
    // The escape's halves are swapped into width-high order, so the 1024×768 fallback returns 1024
    // << 16 | 768.
    return (DWORD)LOWORD(view) << 16 | HIWORD(view);
}

DWORD WINAPI GetModuleNumber(void) { return 0; }

int WINAPI GetEnvironmentError(LPSTR buffer, int size) {
    if (buffer && size > 0) buffer[0] = 0;
    return 0;
}

WORD WINAPI GetBiosStringTotal(void) { return 0; }

UINT WINAPI GetBiosLabel(int) { return 0; }

int WINAPI GetBiosString(int, HMODULE, LPSTR, int) { return 0; }

DWORD WINAPI DACSpeedFromBIOS(void) { return 0; }
