/*
 * Opens the scene's window by registering a window class whose procedure only defers to
 * DefWindowProcA, then creating a captioned frame sized so its client area lands exactly at
 * `place`.
 */
#include "scene.h"

#include "win32/user.h"

namespace demo {

namespace {

// The scene's pixels are the server's: the window paints no background over them.
LRESULT CALLBACK SceneWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

} // namespace

HWND OpenSceneWindow(const char* title, const SceneWindow& place) {
    // Zero-initialised, so the class has no background brush and erasing paints nothing over the
    // server's pixels.
    WNDCLASSA cls{};
    cls.lpfnWndProc = SceneWindowProc;
    cls.lpszClassName = "DemoWindow";
    RegisterClassA(&cls);
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE;
    RECT frame{place.left, place.top, place.left + place.width, place.top + place.height};
    // Grows the client rectangle outward by the caption and border sizes of `style`.
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    HWND hwnd = CreateWindowExA(0, "DemoWindow", title, style, frame.left, frame.top, frame.right - frame.left,
                                frame.bottom - frame.top, 0, 0, 0, nullptr);
    UpdateWindow(hwnd);
    return hwnd;
}

} // namespace demo
