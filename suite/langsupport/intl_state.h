// What langsupport keeps per process.
#pragma once

#include "win32/kernel.h"

namespace ls {

// Language choice dialog (template) and its controls.
constexpr UINT kLanguageDialog = 20;
constexpr UINT kFillCommand = 40;
constexpr UINT kFirstButton = 50;
constexpr int kMaxButtons = 16;

// 512 bytes of zero-filled global memory, locked while a function uses it as path buffer.
constexpr SIZE_T kWorkBuffer = 512;

struct State {
    HMODULE own;
    HGLOBAL work;
    HMODULE language; // the loaded language resource library
    int useCount;     // hInstallIntlDLL calls not yet matched by ReleaseIntlDLL
    HMODULE fallback; // the caller's module of the last hInstallIntlDLL or AskForLumetraLanguage
    int16_t x, y;     // where the choice dialog goes
    HWND owner;
    HMODULE chosen;
    HMODULE buttons[kMaxButtons];
    int buttonCount;
};

State& S();

} // namespace ls

// The library's entry: records the module and allocates the work buffer.
BOOL WINAPI LangSupportEntry(HINSTANCE module, DWORD reason, LPVOID reserved);

namespace ls {

} // namespace ls
