// The program start and the background window that carries the installation.
#include <cstdio>
#include <cstring>

#include "langsupport.h"
#include "plat/program.h"
#include "setup.h"
#include "win32/commctrl.h"
#include "win32/gdi.h"

namespace setup {

namespace {

// The class name that WinMain registers and that CreateWindowExA names; the two must stay the same
// string.
constexpr const char* kBackgroundClass = "Corvane Setup Background";
// Band i is painted with blue 255 - i, so the 250 bands run from blue 255 at the top down to 6 at
// the bottom.
constexpr int kBands = 250;

// The single State behind S(); every part of setup reads and writes it through that accessor.
State g_state;

// Shown when LUMETRA.CFG is not beside the program. The title is built with an empty substitution,
// and the text puts the missing-file message and the no-board message one blank line apart.
void NoConfiguration(HWND window) {
    State& s = S();
    char title[kTitleLength + 1];
    char text[kTextBuffer], line[kTextBuffer];
    LoadStringA(s.instance, kTxtTitle, text, sizeof text);
    IntlSubstituteParameters(text, "", nullptr, nullptr, nullptr);
    CopyCut(title, sizeof title, text);
    BuildText(text, kTxtCannotFind, 0, 0, title, "LUMETRA.CFG");
    BuildText(line, kTxtNoBoard, kTxtNoBoard + 1);
    AppendCut(text, sizeof text, "\n\n");
    AppendCut(text, sizeof text, line);
    MessageBoxA(window, text, title, MB_OK | MB_ICONEXCLAMATION);
    // Destroying the window sends WM_DESTROY, which posts the quit that ends WinMain's message
    // loop.
    DestroyWindow(window);
}

} // namespace

State& S() { return g_state; }

// The black fill lies under the bands, and each band's brush is deleted right after use, so
// painting holds no GDI objects. The +1 makes the bands reach at least the screen's height: for
// 768 rows, band = 768 / 250 + 1 = 4, so the bands end at row 1000.
void PaintBackground(HDC dc, const RECT& client, int screenHeight) {
    FillRect(dc, &client, (HBRUSH)GetStockObject(BLACK_BRUSH));
    const int band = screenHeight / kBands + 1;
    for (int i = 0; i < kBands; ++i) {
        RECT r{client.left, i * band, client.right, (i + 1) * band};
        HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255 - i));
        FillRect(dc, &r, brush);
        DeleteObject(brush);
    }
}

} // namespace setup

using namespace setup;

LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        // Posting rather than acting here lets CreateWindowExA return and ShowWindow run first, so
        // the installation or the error starts from the message loop with the background already
        // shown.
        PostMessageA(window, WM_COMMAND, LocateConfiguration() ? kCmdInstall : kCmdNoConfiguration, 0);
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == kCmdInstall) {
            // Memory that runs out while the registration builds its paths ends the
            // installation here rather than unwinding through the window manager.
            try {
                RunInstallation();
            } catch (...) {
            }
            // Posted whether the installation finished or threw; the WM_DESTROY case below turns
            // it into the quit that ends the loop.
            PostMessageA(window, WM_DESTROY, 0, 0);
        } else if (LOWORD(wParam) == kCmdNoConfiguration) {
            NoConfiguration(window);
        }
        return 0;
    case WM_ERASEBKGND: {
        RECT client;
        GetClientRect(window, &client);
        // wParam carries the DC to paint. The bands follow the screen's height, not the client's.
        PaintBackground((HDC)wParam, client, GetSystemMetrics(SM_CYSCREEN));
        // A nonzero result tells Windows the background is erased, so nothing paints over the
        // bands.
        return 1;
    }
    case WM_QUERYENDSESSION:
        // Agrees to the session ending and asks the message loop to stop.
        PostMessageA(window, WM_DESTROY, 0, 0);
        return TRUE;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand) {
    // main passes 0 here, so this return happens only for a caller that passes a previous
    // instance.
    if (previous) return 0;
    State& s = S();
    InitCommonControls();
    s.intlTextMessage = RegisterWindowMessageA("QX_INIT_INTL_TEXT");
    s.instance = instance;
    s.commandLine = commandLine ? commandLine : "";
    // LPTR gives fixed, zeroed memory, so each buffer starts as an empty string.
    for (char*& text : s.text) text = static_cast<char*>(LocalAlloc(LPTR, kTextBuffer));
    if (!s.text[0] || !s.text[1] || !s.text[2]) {
        MessageBoxA(0, "Cannot allocate memory for International Language", "Corvane Setup 95", MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    WNDCLASSA wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = WndProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(kIcoProgram));
    wc.hCursor = LoadCursorA(0, IDC_ARROW);
    wc.lpszClassName = kBackgroundClass;
    RegisterClassA(&wc);

    // ReadConfiguration reads from the configPath this fills, and ChooseFolders runs after the
    // board name is read, so this order is needed. The result is not checked here because
    // WM_CREATE checks it again.
    LocateConfiguration();
    ReadConfiguration();
    ChooseFolders();
    char text[kTextBuffer];
    LoadStringA(instance, kTxtTitle, text, sizeof text);
    s.intlLibrary = hInstallIntlDLL(instance);
    IntlSubstituteParameters(text, s.config.setupName, nullptr, nullptr, nullptr);
    CopyCut(s.title, sizeof s.title, text);

    // WM_CREATE arrives during this call. The window covers the whole screen and is disabled, so
    // it takes no input.
    s.background = CreateWindowExA(0, kBackgroundClass, s.title, WS_POPUP | WS_DISABLED | WS_MAXIMIZE, 0, 0,
                                   GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), 0, 0, instance, nullptr);
    ShowWindow(s.background, showCommand);
    MSG msg;
    while (GetMessageA(&msg, 0, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    for (char*& t : s.text) LocalFree(t);
    // The exit code is the wParam of WM_QUIT; PostQuitMessage(0) makes it 0.
    return (int)msg.wParam;
}
