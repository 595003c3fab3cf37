// A fresh 640 × 480 screen of USER's, with a class of plain windows on it.
#pragma once

#include "plat/user.h"
#include "win32/user.h"

inline void FreshScreen(const char* windowClass) {
    PlatUserReset();
    PlatUserSetScreenSize(640, 480);
    WNDCLASSA cls{};
    cls.lpfnWndProc = DefWindowProcA;
    cls.lpszClassName = windowClass;
    RegisterClassA(&cls);
}
