// A desktop on the simulated machine's screen: a main window with a menu bar and text, and a
// settings window with the standard controls in front of it, painted by the window manager
// through GDI into the board's memory, the shell's taskbar along the bottom with a button for
// each, and written as a PNG.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "machine/machine.h"
#include "output.h"
#include "plat/tray.h"
#include "plat/user.h"
#include "png.h"
#include "win32/gdi.h"
#include "win32/user.h"

namespace fs = std::filesystem;

namespace {

// Answers only WM_PAINT itself and leaves every other message to DefWindowProcA. It paints three
// lines in the stock fixed font, 16 pixels apart from (8, 8), and returns 0 once EndPaint has
// closed the paint.
LRESULT CALLBACK NotesProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_PAINT) return DefWindowProcA(hwnd, msg, wParam, lParam);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    const char* lines[] = {"The screen of the simulated machine:", "windows, frames and controls are drawn",
                           "through GDI into the board's memory."};
    SelectObject(dc, GetStockObject(ANSI_FIXED_FONT));
    for (int i = 0; i < 3; ++i) TextOutA(dc, 8, 8 + 16 * i, lines[i], (int)strlen(lines[i]));
    EndPaint(hwnd, &ps);
    return 0;
}

// The class brush is the system colour index plus one, the Win32 way of naming a system colour as
// a background: COLOR_3DFACE given here paints the settings window in the face colour. The result
// of RegisterClassA is not checked.
void Register(const char* name, WNDPROC proc, int background) {
    WNDCLASSA cls{};
    cls.lpfnWndProc = proc;
    cls.hbrBackground = (HBRUSH)(INT_PTR)(background + 1);
    cls.lpszClassName = name;
    RegisterClassA(&cls);
}

// Each child is made visible with WS_CHILD | WS_VISIBLE added to the given style, with id 0. It
// then gets the shared font through WM_SETFONT with FALSE, so it is not redrawn at once. The font
// stays the caller's to delete.
HWND Control(HWND parent, const char* cls, const char* text, DWORD style, int x, int y, int w, int h, HFONT font,
             DWORD exStyle = 0) {
    HWND c = CreateWindowExA(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent, 0, 0, nullptr);
    SendMessageA(c, WM_SETFONT, (WPARAM)font, FALSE);
    return c;
}

// The class is registered before the window is created, since CreateWindowExA finds it by name.
// The four menu items all carry id 0, and the returned handle is not used by main.
HWND MainWindow() {
    Register("DeskNotes", NotesProc, COLOR_WINDOW);
    HMENU menu = CreateMenu();
    for (const char* item : {"&File", "&Edit", "&View", "&Help"}) AppendMenuA(menu, MF_STRING, 0, item);
    return CreateWindowExA(0, "DeskNotes", "Notes", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_VSCROLL, 24, 24, 380, 260, 0,
                           menu, 0, nullptr);
}

// Created after the main window, so it lies in front of it and is the active one on the taskbar.
// The controls are placed in its client coordinates.
HWND SettingsWindow(HFONT font) {
    Register("DeskSettings", DefWindowProcA, COLOR_3DFACE);
    HWND w = CreateWindowExA(WS_EX_DLGMODALFRAME, "DeskSettings", "Display Settings",
                             WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 250, 130, 360, 300, 0, 0, 0, nullptr);
    Control(w, "BUTTON", "Options", BS_GROUPBOX, 10, 8, 160, 98, font);
    HWND check = Control(w, "BUTTON", "&Show hardware cursor", BS_AUTOCHECKBOX, 20, 26, 145, 18, font);
    SendMessageA(check, BM_SETCHECK, BST_CHECKED, 0);
    Control(w, "BUTTON", "Use &large fonts", BS_AUTOCHECKBOX, 20, 44, 145, 18, font);
    // WS_GROUP starts a group, so the two auto radio buttons that follow exclude each other; 60 Hz
    // is the one checked.
    HWND radio = Control(w, "BUTTON", "60 Hz", BS_AUTORADIOBUTTON | WS_GROUP, 20, 62, 70, 18, font);
    SendMessageA(radio, BM_SETCHECK, BST_CHECKED, 0);
    Control(w, "BUTTON", "75 Hz", BS_AUTORADIOBUTTON, 20, 80, 70, 18, font);
    Control(w, "STATIC", "Desktop area:", SS_LEFT, 184, 12, 150, 14, font);
    Control(w, "EDIT", "640 by 480 pixels", ES_AUTOHSCROLL, 184, 28, 158, 21, font, WS_EX_CLIENTEDGE);
    Control(w, "STATIC", "Colour palette:", SS_LEFT, 184, 56, 150, 14, font);
    HWND combo = Control(w, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL, 184, 72, 158, 120, font);
    for (const char* item : {"256 Color", "High Color (16 bit)", "True Color (32 bit)"})
        SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)item);
    // The index counts from zero, so 2 selects the third string added, the 32-bit entry.
    SendMessageA(combo, CB_SETCURSEL, 2, 0);
    HWND list = Control(w, "LISTBOX", "", LBS_NOTIFY | WS_VSCROLL, 10, 116, 332, 90, font, WS_EX_CLIENTEDGE);
    for (const char* item : {"Cascade VX4 (primary display)", "Refresh rate: optimal", "Gamma: 1.0", "Zoom: off"})
        SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)item);
    SendMessageA(list, LB_SETCURSEL, 0, 0);
    Control(w, "STATIC", "", SS_ETCHEDHORZ, 10, 216, 332, 2, font);
    Control(w, "BUTTON", "OK", BS_DEFPUSHBUTTON, 112, 232, 75, 23, font);
    Control(w, "BUTTON", "Cancel", BS_PUSHBUTTON, 192, 232, 75, 23, font);
    // Apply is created disabled, so it paints greyed.
    Control(w, "BUTTON", "&Apply", BS_PUSHBUTTON | WS_DISABLED, 272, 232, 75, 23, font);
    return w;
}

// Drains the queue without waiting, since PeekMessageA gives false once it is empty. The pending
// paints are thus dispatched and drawn into the board before main reads the screen.
void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

} // namespace

int main(int argc, char** argv) {
    const fs::path out = tools::OutputFolder(argc, argv);

    sim::MachineConfig config;
    config.board.bytesPerPixel = 4;
    config.root = tools::MachineRootOption(argc, argv);
    config.sharedScreen = !config.root.empty();
    sim::Machine machine(config);
    // The window manager is reset before the screen size is set and the taskbar shown, and reset
    // again at the end.
    PlatUserReset();
    PlatUserSetScreenSize((int)config.board.width, (int)config.board.height);
    PlatShowTaskbar();
    // A negative height asks GDI for a character height of 11 pixels rather than a cell height.
    HFONT font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
    MainWindow();
    SettingsWindow(font);
    Pump();

    const fs::path png = out / "desktop.png";
    // Read only after Pump, so the PNG holds both painted windows and the taskbar; a failed write
    // ends with exit code 1.
    if (!tools::WriteScreenPng(png.string())) {
        fprintf(stderr, "deskdemo: cannot write %s\n", png.c_str());
        return 1;
    }
    printf("Desktop with two windows written to %s\n", png.filename().c_str());
    tools::ListPicture(out, png, "The window manager's desktop: the window \"Notes\" with its menu bar, its text and "
                                 "a scroll bar, and over it the dialog \"Display Settings\" with check boxes, radio "
                                 "buttons, an edit field, a drop-down list, a list and push buttons, painted through "
                                 "GDI into the board's memory; the shell's taskbar along the bottom: the Start "
                                 "button, a button for each window, the active \"Display Settings\" pushed in, and "
                                 "the clock");
    // The font is deleted last, after the window manager has been reset.
    PlatUserReset();
    DeleteObject(font);
    return 0;
}
