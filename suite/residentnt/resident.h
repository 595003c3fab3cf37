// residentnt: the suite's resident program for Windows NT. A hidden window of class
// "LumetraClass" with an icon in the notification area owns the hot keys, receives the
// suite's registered messages and calls the feature libraries' exports, opens the property
// sheet through the applet, re-reads the visible view after display changes, and tells the
// display driver when it ends.
#pragma once

#include "resident_window.h"
#include "win32/user.h"

namespace resident {

// The window's title (two blanks), which the focus hand-over also skips.
constexpr const char* kWindowTitle = "Lumetra  NT";

// Resources of the program.
constexpr UINT kIcon = 200;
constexpr UINT kMenu = 106;
constexpr UINT kStringTitle = 16;    // "Lumetra NT"
constexpr UINT kStringVersion = 17;  // "2.50"
constexpr UINT kTextOpenSheet = 1107;
constexpr UINT kTextShutDown = 1108;
constexpr UINT kTextAbout = 1109;
constexpr UINT kTextOk = 272;
constexpr UINT kTextAboutCaption = 274;
constexpr UINT kTextVersion = 288;
constexpr UINT kTextMaker = 353;
constexpr const char* kAboutBox = "AboutBox";
constexpr int kAboutProduct = 320, kAboutVersion = 321, kAboutMaker = 257;
constexpr UINT kTrayIcon = 1995;

struct State {
    HINSTANCE instance = 0;
    HWND window = 0;
    HMENU menu = 0;
    bool aboutOpen = false;
    // Registered message numbers; 0 until known, and never matched then.
    WORD msgInitIntlText = 0;
    WORD msgChangeZoom = 0;
    UINT msgActivate = 0;
    UINT msgViewReset = 0;
    UINT msgZoomReset = 0;
    UINT msgZoomReinit = 0;
};
State& S();

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK AboutProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam);

// A text of the language resource library, else of the program, with #P1 filled in.
void LoadText(UINT id, char* text, int size, const char* p1 = nullptr);
// The visible view from the mode-list library into the settings block, then the view-change
// notification.
void QueryView();

} // namespace resident
