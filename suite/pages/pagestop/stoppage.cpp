// pagestop: the stop box. While it is on, panning of a desktop larger than the monitor stops
// on the chosen axes (hookfilter's view hooks read the two stop words), four thin bars mark
// the monitor area, and the display driver is told where it supports it. The hot key turns
// it on and off; the page picks the axes and the bars' colour.
#include <cstring>
#include <initializer_list>

#include "drv/tuning_escapes.h"
#include "hookfilter.h"
#include "hotkey_display.h"
#include "pageframework.h"
#include "plat/module.h"
#include "plat/resources.h"
#include "skinlook.h"
#include "suite_helpers.h"
#include "win32/gdi.h"

namespace {

// Window class of the standalone options window that ChangeSettings creates; the page definition
// names the same class.
constexpr const char kOwnClass[] = "StopBoxOptions";
// Class of the four bar popups, registered with BarProc when the library is attached and
// unregistered when it is detached.
constexpr const char kBarClass[] = "ColorWnd";
// Thickness of each bar in pixels.
constexpr int kBar = 5;
// Border ids 803..806 pick the four colours of the colour list, 807 means no bars, and 804 (red)
// is the default; Colour and the page's combo map an id to its slot by subtracting 803.
constexpr DWORD kBorderFirst = 803, kBorderNone = 807, kBorderDefault = 804;
// Halt ids whose low two bits are the stopped axes: 1025 sets bit 0 (X only), 1026 sets bit 1 (Y
// only), and 1027 sets both.
constexpr DWORD kHaltFirst = 1025, kHaltLast = 1027, kHaltDefault = 1027;
// Indexed by border id minus 803: 803 white, 804 red, 805 blue, 806 green, and 807 black, which is
// never drawn because 807 turns the bars off.
constexpr COLORREF kColours[5] = {RGB(255, 255, 255), RGB(255, 0, 0), RGB(0, 0, 255), RGB(0, 255, 0), RGB(0, 0, 0)};

// Registry mirrors of the applied border and halt ids; LoadValues reads them and StoreValues
// writes them back.
DWORD g_borderValue = 0, g_haltValue = 0;
// The two values stored for this page, each a 4-byte REG_DWORD under its registry name; the
// all-null entry ends the list.
const PageValue kValues[] = {{&g_borderValue, REG_DWORD, 4, "Border Selection"},
                             {&g_haltValue, REG_DWORD, 4, "Halt Selection"},
                             {nullptr, 0, 0, nullptr}};
// Pairs of a control id and a help topic; the {0, 0} entry ends the table.
const HelpIdEntry kHelpIds[] = {{210, 700},  {786, (DWORD)-1}, {200, 702}, {1000, 704}, {784, 704},
                                {1001, 706}, {817, 706},       {788, 708}, {789, 708},  {785, 710},
                                {790, 710},  {645, 712},       {646, 712}, {0, 0}};

// Applied fields drive the bars, the pan escape and the hook words. Pending fields hold what the
// page shows until OK copies them to the applied fields. The pageOpen field blocks the hot key
// toggle and a second options window.
struct StopState {
    bool on = false, pageOpen = false;
    DWORD appliedBorder = kBorderDefault, appliedHalt = kHaltDefault;
    bool stopX = true, stopY = true, barsWanted = true;
    COLORREF appliedColour = kColours[1];
    DWORD pendingBorder = kBorderDefault, pendingHalt = kHaltDefault;
    COLORREF pendingColour = kColours[1];
    // Bar handles in the order left, top, right, bottom, matching the places array in
    // ShowStopBars; an entry of 0 means no bar.
    HWND bars[4] = {0, 0, 0, 0};
    HWND parent = 0, page = 0, child = 0, own = 0;
} g_stop;

// Callers pass only 803..807, so the index stays within the five colours.
COLORREF Colour(DWORD border) { return kColours[border - kBorderFirst]; }

// A stored value outside the table (a damaged or foreign registry) counts as the default,
// as a missing one does.
void LoadValues() {
    // Fills g_borderValue and g_haltValue; the range checks below then replace any value outside
    // the table with its default.
    ReadPageValues(PageModule());
    g_stop.appliedHalt = g_haltValue >= kHaltFirst && g_haltValue <= kHaltLast ? g_haltValue : kHaltDefault;
    g_stop.stopX = g_stop.appliedHalt & 1;
    g_stop.stopY = (g_stop.appliedHalt & 2) != 0;
    g_stop.appliedBorder = g_borderValue >= kBorderFirst && g_borderValue <= kBorderNone ? g_borderValue : kBorderDefault;
    g_stop.barsWanted = g_stop.appliedBorder != kBorderNone;
    // The pending colour follows the loaded border, so the page opens showing the stored colour.
    g_stop.appliedColour = g_stop.pendingColour = Colour(g_stop.appliedBorder);
}

// Copies the applied ids into the registry mirrors before writing them, so the pending choices on
// an open page are never saved.
void StoreValues() {
    g_borderValue = g_stop.appliedBorder;
    g_haltValue = g_stop.appliedHalt;
    WritePageValues(PageModule());
}

// ---- the bars ----------------------------------------------------------------------------------

LRESULT CALLBACK BarProc(HWND bar, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Window long 0 holds the bar's colour: it is taken from the create parameter here, WM_PAINT
    // reads it, and RecolourBars overwrites it.
    if (msg == WM_CREATE) SetWindowLongA(bar, 0, (LONG_PTR)reinterpret_cast<const CREATESTRUCTA*>(lParam)->lpCreateParams);
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(bar, &ps);
        const COLORREF c = (COLORREF)GetWindowLongA(bar, 0);
        // Pen and brush share the colour, so Rectangle fills the whole update area with no outline
        // of another colour.
        HPEN pen = CreatePen(PS_SOLID, 1, c);
        HBRUSH brush = CreateSolidBrush(c);
        HGDIOBJ oldPen = SelectObject(dc, pen), oldBrush = SelectObject(dc, brush);
        Rectangle(dc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right, ps.rcPaint.bottom);
        // The old pen and brush are selected back in before the new ones are deleted, because a
        // GDI object still selected into a DC should not be deleted.
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
        DeleteObject(pen);
        DeleteObject(brush);
        EndPaint(bar, &ps);
        return 0;
    }
    return DefWindowProcA(bar, msg, wParam, lParam);
}

void DestroyBars() {
    for (HWND& b : g_stop.bars) {
        if (b && IsWindow(b)) DestroyWindow(b);
        // Every slot is zeroed, even a handle that was already dead, so RecolourBars and a later
        // DestroyBars skip it.
        b = 0;
    }
}

void ShowStopBars() {
    // The bars are owned by the resident window rather than the page, so they outlive the page.
    HWND owner = (HWND)(ULONG_PTR)GetLumetraLong(LONG_RESIDENT_WINDOW);
    for (HWND& b : g_stop.bars)
        b = CreateWindowExA(0, kBarClass, "", WS_POPUP, 0, 0, 0, 0, owner, 0, PageModule(),
                            (LPVOID)(ULONG_PTR)g_stop.appliedColour);
    // On a stopped axis the bars frame the view; on a free axis they span the whole primary screen
    // from 0.
    const int x = g_stop.stopX ? GetLumetraWord(WORD_VIEW_X) : 0;
    const int w = g_stop.stopX ? GetLumetraWord(WORD_VIEW_WIDTH) : GetSystemMetrics(SM_CXSCREEN);
    const int y = g_stop.stopY ? GetLumetraWord(WORD_VIEW_Y) : 0;
    const int h = g_stop.stopY ? GetLumetraWord(WORD_VIEW_HEIGHT) : GetSystemMetrics(SM_CYSCREEN);
    // Each RECT holds left, top, width and height, not right and bottom. For x=0, y=0, w=800,
    // h=600: the left bar is at (0,0) 5x600, the top bar at (0,0) 800x5, the right bar at (795,0)
    // 5x600, and the bottom bar at (0,595) 800x5.
    const RECT places[4] = {{x, y, kBar, h}, {x, y, w, kBar}, {x + w - kBar, y, kBar, h}, {x, y + h - kBar, w, kBar}};
    // The bars were created with zero size. SetWindowPos sizes them, shows them and places them at
    // the bottom of the Z order without activating them.
    for (int i = 0; i < 4; ++i)
        SetWindowPos(g_stop.bars[i], HWND_BOTTOM, places[i].left, places[i].top, places[i].right, places[i].bottom,
                     SWP_SHOWWINDOW | SWP_NOACTIVATE);
}

void RecolourBars() {
    for (HWND b : g_stop.bars)
        if (b && IsWindow(b)) {
            SetWindowLongA(b, 0, (LONG_PTR)g_stop.appliedColour);
            InvalidateRect(b, nullptr, TRUE);
        }
}

void PanStop(uint16_t value) {
    // The escape is sent only when the driver reports that it supports pan escapes; otherwise only
    // the hook words stop panning.
    if (GetLumetraWord(WORD_PAN_ESCAPES) != PAN_ESCAPES_SUPPORTED) return;
    HDC dc = GetDC(0);
    // The value passed to the driver carries bit 0 for X and bit 1 for Y, and 0 lifts the stop.
    ExtEscape(dc, ESC_SET_PAN_STOP, sizeof value, reinterpret_cast<LPCSTR>(&value), 0, nullptr);
    ReleaseDC(0, dc);
}

void ApplyStopBox() {
    // Turning the box off releases the driver, clears both hook words and removes the bars.
    if (!g_stop.on) {
        DestroyBars();
        PanStop(0);
        SetLumetraWord(WORD_STOP_X, 0);
        SetLumetraWord(WORD_STOP_Y, 0);
        return;
    }
    PanStop((uint16_t)((g_stop.stopX ? 1 : 0) | (g_stop.stopY ? 2 : 0)));
    SetLumetraWord(WORD_STOP_X, g_stop.stopX);
    SetLumetraWord(WORD_STOP_Y, g_stop.stopY);
    // The bars are rebuilt on each apply, so a new colour or view geometry replaces the old bars.
    DestroyBars();
    if (g_stop.barsWanted) {
        // The window that is in front is saved before the popups are built and brought back to the
        // front afterwards.
        HWND front = GetForegroundWindow();
        ShowStopBars();
        if (front) SetForegroundWindow(front);
    }
}

// ---- the page ------------------------------------------------------------------------------------


void Text(UINT id, char* buffer, int size) { PageString(id, buffer, size); }

// Runs on every paint and each time the page is activated. CB_RESETCONTENT stops repeated calls
// from adding the axis entries twice.
void SetTexts(HWND child) {
    char text[256];
    // The description string becomes the title of the group that surrounds the page.
    Text(1025, text, sizeof text);
    SetDlgItemTextA(child, 786, text);
    const struct {
        int item;
        UINT text;
    } stripped[] = {{789, 1029}, {790, 1028}, {791, 1027}};
    for (const auto& s : stripped) {
        Text(s.text, text, sizeof text);
        suite::StripAmpersand(text);
        SetDlgItemTextA(child, s.item, text);
    }
    HWND list = GetDlgItem(child, 785);
    SendMessageA(list, CB_RESETCONTENT, 0, 0);
    // The list order is Horizontal, Vertical, Both, so selection index plus 1025 gives the halt id
    // with the matching bits.
    for (UINT id : {1031u, 1032u, 1030u}) {
        Text(id, text, sizeof text);
        suite::StripAmpersand(text);
        SendMessageA(list, CB_ADDSTRING, 0, (LPARAM)text);
    }
    SendMessageA(list, CB_SETCURSEL, g_stop.pendingHalt - kHaltFirst, 0);
}

// The picture of the pending choice: bitmap 111..113 by the axes, less 0, 9, 6, 3 by colour.
void DrawPicture(HWND child, HDC dc) {
    // Indexed by border id minus 803. With no bars (807), or an id outside the range, no picture
    // is drawn.
    static const int kColourOffset[4] = {0, 9, 6, 3};
    if (g_stop.pendingHalt < kHaltFirst || g_stop.pendingHalt > kHaltLast || g_stop.pendingBorder < kBorderFirst ||
        g_stop.pendingBorder >= kBorderNone)
        return;
    // Example: both axes (1027) with blue (805) gives 113 - 2 - 6 = 105; X only (1025) with white
    // gives 113.
    const int id = (int)(113 - (g_stop.pendingHalt - kHaltFirst)) - kColourOffset[g_stop.pendingBorder - kBorderFirst];
    HBITMAP bitmap = LoadBitmapA(PageModule(), MAKEINTRESOURCEA(id));
    if (!bitmap) return;
    BITMAP info{};
    GetObjectA(bitmap, sizeof info, &info);
    RECT rc;
    GetClientRect(child, &rc);
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, bitmap);
    // The bitmap is centred horizontally in the child and drawn 5 pixels from the top.
    BitBlt(dc, (rc.right - rc.left) / 2 - info.bmWidth / 2, 5, info.bmWidth, info.bmHeight, memory, 0, 0, MERGECOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(bitmap);
}

// Redraws the picture at once through a DC for the child, without waiting for WM_PAINT; it does
// nothing once the child is gone.
void RedrawPicture() {
    if (!g_stop.child) return;
    HDC dc = GetDC(g_stop.child);
    DrawPicture(g_stop.child, dc);
    ReleaseDC(g_stop.child, dc);
}

// Only the standalone window closes itself and tells its parent, sending WM_PAGE_CLOSED with the
// id; inside a property sheet, the sheet handles closing.
void CloseAndReport(HWND window, int id) {
    if (!PageInSheet()) PostMessageA(window, WM_CLOSE, 0, 0);
    HWND parent = GetParent(window);
    if (!PageInSheet() && parent && IsWindow(parent)) PostMessageA(parent, WM_PAGE_CLOSED, (WPARAM)PageModule(), id);
}

void Command(HWND window, UINT id, UINT code) {
    switch (id) {
    case 785:
    case 788: {
        // Only a change of selection counts. The sheet is told the page changed, and the selection
        // is turned into a halt or border id and passed back through Command as if that id had
        // been sent.
        if (code != CBN_SELCHANGE) break;
        SendMessageA(g_stop.parent, PSM_CHANGED, (WPARAM)g_stop.page, 0);
        const int sel = (int)SendDlgItemMessageA(g_stop.child, id, CB_GETCURSEL, 0, 0);
        if (id == 785 && sel >= 0 && sel <= 2) Command(window, kHaltFirst + sel, 0);
        if (id == 788 && sel >= 0 && sel <= 3) Command(window, kBorderFirst + sel, 0);
        return;
    }
    // OK: the pending choice becomes the applied one, is put into effect, is saved, and then the
    // window closes.
    case 1:
        g_stop.appliedColour = g_stop.pendingColour;
        g_stop.appliedHalt = g_stop.pendingHalt;
        g_stop.appliedBorder = g_stop.pendingBorder;
        g_stop.stopX = g_stop.appliedHalt & 1;
        g_stop.stopY = (g_stop.appliedHalt & 2) != 0;
        g_stop.barsWanted = g_stop.appliedBorder != kBorderNone;
        ApplyStopBox();
        StoreValues();
        CloseAndReport(window, 1);
        return;
    // Cancel: the derived flags are rebuilt from the applied ids, because picking a colour already
    // changed barsWanted.
    case 2:
        g_stop.stopX = g_stop.appliedHalt & 1;
        g_stop.stopY = (g_stop.appliedHalt & 2) != 0;
        g_stop.barsWanted = g_stop.appliedBorder != kBorderNone;
        CloseAndReport(window, 2);
        return;
    case 288:
    case 304: ShowPageHelp(window, WM_COMMAND, id, nullptr); return;
    }
    // A direct id changes the pending choice only when it differs, and then the picture is
    // redrawn.
    if (id >= kBorderFirst && id <= kBorderNone) {
        if (id != g_stop.pendingBorder) {
            g_stop.pendingBorder = id;
            g_stop.pendingColour = Colour(id);
            g_stop.barsWanted = id != kBorderNone;
            RedrawPicture();
        }
    } else if (id >= kHaltFirst && id <= kHaltLast) {
        if (id != g_stop.pendingHalt) {
            g_stop.pendingHalt = id;
            RedrawPicture();
        }
    }
}

// Draws one entry of the owner-drawn colour list. Item data is the COLORREF that was added with
// CB_ADDSTRING, since the list stores no strings.
void DrawColourItem(const DRAWITEMSTRUCT* d) {
    RECT r = d->rcItem;
    // A full draw fills the item 1 pixel inside its edges with its colour.
    if (d->itemAction & ODA_DRAWENTIRE) {
        RECT inner{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
        HBRUSH b = CreateSolidBrush((COLORREF)d->itemData);
        FillRect(d->hDC, &inner, b);
        DeleteObject(b);
    }
    // The outer edge is black while the item is selected; otherwise it is painted over in the
    // window colour.
    if (d->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
        HBRUSH b = d->itemState & ODS_SELECTED ? (HBRUSH)GetStockObject(BLACK_BRUSH) : GetSysColorBrush(COLOR_WINDOW);
        FrameRect(d->hDC, &r, b);
    }
    // The inner edge is grey while the item has the focus; otherwise it gets the window colour.
    if (d->itemAction & (ODA_DRAWENTIRE | ODA_FOCUS)) {
        RECT inner{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
        HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
        FrameRect(d->hDC, &inner, d->itemState & ODS_FOCUS ? grey : GetSysColorBrush(COLOR_WINDOW));
        DeleteObject(grey);
    }
}

INT_PTR CALLBACK ChildProc(HWND child, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG: {
        // The values are loaded again so the dialog starts from the stored settings, and the
        // pending choice is copied from them.
        g_stop.child = child;
        LoadValues();
        g_stop.pendingBorder = g_stop.appliedBorder;
        g_stop.pendingHalt = g_stop.appliedHalt;
        g_stop.pendingColour = g_stop.appliedColour;
        g_stop.pageOpen = true;
        SetTexts(child);
        HWND colours = GetDlgItem(child, 788);
        // The colour list gets only the first four colours, so a selection of 0..3 maps to border
        // ids 803..806.
        for (int i = 0; i < 4; ++i) SendMessageA(colours, CB_ADDSTRING, 0, (LPARAM)kColours[i]);
        SendMessageA(colours, CB_SETCURSEL, g_stop.pendingBorder - kBorderFirst, 0);
        suite::PrepareHotKeyDisplay(child);
        ShowWindow(child, SW_SHOW);
        UpdateWindow(child);
        return TRUE;
    }
    // Each paint refreshes the texts and the shown hot key, then the look paints the page and
    // calls DrawPicture for the picture.
    case WM_PAINT:
        SetTexts(child);
        suite::ShowAssignedHotKey(child, PageModule());
        PaintPageLook(child, PAGE_KIND_STOPBOX, DrawPicture);
        return TRUE;
    case WM_MEASUREITEM:
        // Each entry of the owner-drawn colour list is 20 pixels high.
        reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = 20;
        return TRUE;
    case WM_DRAWITEM: DrawColourItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)); return TRUE;
    // Commands are handled as if they came from the page window, so OK and Cancel close the page
    // and not just the child.
    case WM_COMMAND: Command(g_stop.page, LOWORD(wParam), HIWORD(wParam)); return TRUE;
    case WM_DESTROY:
        // The handle is cleared only if it still belongs to this child, so a newer child is never
        // forgotten.
        if (g_stop.child == child) g_stop.child = 0;
        return FALSE;
    }
    return FALSE;
}

void Create(HWND window, LPARAM) {
    g_stop.page = window;
    g_stop.parent = GetParent(window);
    // If the look cannot be loaded, the page stays without a child and without loaded values.
    if (!LoadPageLook(window)) return;
    LoadValues();
    g_stop.pendingBorder = g_stop.appliedBorder;
    g_stop.pendingHalt = g_stop.appliedHalt;
    g_stop.pendingColour = g_stop.appliedColour;
    g_stop.pageOpen = true;
    CreatePageChild(window, 101, 115, ChildProc);
}

void PageCommand(HWND window, WPARAM wParam, LPARAM) { Command(window, LOWORD(wParam), HIWORD(wParam)); }

void SetActive(HWND) {
    if (g_stop.child) {
        suite::ShowAssignedHotKey(g_stop.child, PageModule());
        SetTexts(g_stop.child);
    }
}

// Applying from the sheet is OK without closing, since CloseAndReport does nothing inside a sheet;
// the sheet is then told the page has no unsaved changes.
void Apply(HWND window, BOOL) {
    Command(window, 1, 0);
    SendMessageA(g_stop.parent, PSM_UNCHANGED, (WPARAM)window, 0);
}

void Reset(HWND window) { Command(window, 2, 0); }

void Destroy(HWND window) {
    QuitPageHelp(window);
    // On close the bars are repainted in the applied colour, and the hot key can toggle the box
    // again.
    RecolourBars();
    g_stop.pageOpen = false;
    FreeLookLibrary();
    if (g_stop.own == window) g_stop.own = 0;
    if (g_stop.page == window) g_stop.page = 0;
}

BOOL WINAPI StopEntry(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        // The bar class has to exist before any bar can be created, and the stored values are
        // loaded so the hot key works before the page is ever opened.
        RegisterPageClass(module, BarProc, {kBarClass}, 0, 4);
        LoadValues();
        return 1;
    }
    if (reason == DLL_PROCESS_DETACH) {
        // On detach the applied values are saved and the bars are removed before their class is
        // unregistered.
        StoreValues();
        DestroyBars();
        UnregisterClassA(kBarClass, module);
    }
    return 1;
}

} // namespace

WINEXPORT DWORD WINAPI FeatureVersion(void) { return 1; }
// The library starts only when the driver word reports the driver is ready; that value is returned
// as is.
WINEXPORT DWORD WINAPI Initialize(DWORD) { return GetLumetraWord(WORD_DRIVER_OK); }
// Low word: id of the description string; high word: id of the name string.
WINEXPORT DWORD WINAPI GetStringIds(void) { return MAKELONG(1025, 1024); }

WINEXPORT DWORD WINAPI Activate(void) {
    // The hot key toggles the box only while the page is closed, so a pending choice is never
    // applied behind the user's back.
    if (!g_stop.pageOpen) {
        g_stop.on = !g_stop.on;
        ApplyStopBox();
    }
    return 1;
}

WINEXPORT void WINAPI ViewReset(void) {
    // After the view changes, the box is applied again so the bars and the stop follow the new
    // view. Then control 784 in the first child of the window titled "Lumetra 95" is repainted.
    ApplyStopBox();
    HWND other = FindWindowA(nullptr, "Lumetra 95");
    HWND first = other ? GetWindow(other, GW_CHILD) : 0;
    HWND control = first ? GetDlgItem(first, 784) : 0;
    if (control) InvalidateRect(control, nullptr, TRUE);
}

// Holds the cursor inside the view on the stopped axes; the page binds no panning, so the
// free axes are only reported.
WINEXPORT DWORD WINAPI StopBoxScroll(int, int) {
    POINT p;
    GetCursorPos(&p);
    POINT held = p;
    if (g_stop.stopX) {
        // The cursor is held 4 pixels inside the view. Example: view x 800 and width 640 give a
        // range of 804..1436, so a cursor at 1500 moves to 1436.
        const int lo = GetLumetraWord(WORD_VIEW_X) + 4, hi = GetLumetraWord(WORD_VIEW_X) + GetLumetraWord(WORD_VIEW_WIDTH) - 4;
        held.x = held.x < lo ? lo : held.x > hi ? hi : held.x;
    }
    if (g_stop.stopY) {
        const int lo = GetLumetraWord(WORD_VIEW_Y) + 4, hi = GetLumetraWord(WORD_VIEW_Y) + GetLumetraWord(WORD_VIEW_HEIGHT) - 4;
        held.y = held.y < lo ? lo : held.y > hi ? hi : held.y;
    }
    if (held.x != p.x || held.y != p.y) SetCursorPos(held.x, held.y);
    // The high word is 1 when X is free and the low word is 1 when Y is free. With X stopped and Y
    // free the result is 0x00000001.
    return (DWORD)((g_stop.stopX ? 0 : 1) << 16 | (g_stop.stopY ? 0 : 1));
}

WINEXPORT DWORD WINAPI ChangeSettings(HWND parent) {
    // While the page is open, no second window is made.
    if (g_stop.pageOpen) return 1;
    const int vw = GetLumetraWord(WORD_VIEW_WIDTH), vh = GetLumetraWord(WORD_VIEW_HEIGHT);
    // The larger size is used only when the view is larger on both axes. Example: a 640x480 view
    // is not large, so the window is 472x460 at vx+84, vy+10.
    const bool large = vw > 528 && vh > 500;
    const int width = large ? 528 : 472, height = large ? 500 : 460;
    const int vx = GetLumetraWord(WORD_VIEW_X), vy = GetLumetraWord(WORD_VIEW_Y);
    // If the window is larger than the view, the offset is not positive and the window starts at
    // the view's corner.
    const int hx = (vw - width) / 2, hy = (vh - height) / 2;
    char title[64] = "";
    LoadStringA(PageModule(), PAGE_STRING_TITLE, title, sizeof title);
    g_stop.own = CreateWindowExA(0, kOwnClass, title, WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                                 hx > 0 ? vx + hx : vx, hy > 0 ? vy + hy : vy, width, height, parent, 0, PageModule(),
                                 nullptr);
    if (g_stop.own) {
        ShowWindow(g_stop.own, SW_SHOW);
        UpdateWindow(g_stop.own);
    }
    return 1;
}

namespace {

// Ids 1024 and 1025 are the name and description that GetStringIds reports; ids 1027..1032 are the
// texts SetTexts puts into the controls.
const ResString kStrings[] = {
    {16, "Stop Box"},
    {161, "LUMETRA.HLP"},
    {436, "Unable to load Lumetra Motif."},
    {1024, "QX Stop Box"},
    {1025, "Limits virtual panning to the current monitor area."},
    {1027, "Assigned StopBox Lumetra Key limits hardware panning.  Program from Lumetra Key Panel."},
    {1028, "Stop Direction:"},
    {1029, "Border Color:"},
    {1030, "Both"},
    {1031, "Horizontal"},
    {1032, "Vertical"},
};

// The group around everything is as wide as its title, the page's description, needs.
#define STOP_ITEMS                                                                                            \
    {"BUTTON", 786, "", WS_VISIBLE | BS_GROUPBOX, 4, 60, 240, 110, 0},                                        \
        {"BUTTON", 790, "Stop Direction:", WS_VISIBLE | BS_GROUPBOX, 10, 72, 106, 34, 0},                     \
        {"COMBOBOX", 785, "", WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, 16, 84, 94, 60, 0},     \
        {"BUTTON", 789, "Border Color:", WS_VISIBLE | BS_GROUPBOX, 128, 72, 106, 34, 0},                      \
        {"COMBOBOX", 788, "", WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | WS_VSCROLL,   \
         134, 84, 94, 80, 0},                                                                                 \
        {"msctls_hotkey32", 645, "", WS_VISIBLE | WS_BORDER, 16, 124, 94, 14, 0},                             \
        {"STATIC", 791, "", WS_VISIBLE | SS_SUNKEN, 128, 114, 106, 50, 0}

// The page dialog adds a "Lumetra Key" group around the hot key control; dialog 115 has the same
// controls without it, in a System font.
const ResDialogItem kItems101[] = {STOP_ITEMS,
                                   {"BUTTON", 646, "Lumetra Key", WS_VISIBLE | BS_GROUPBOX, 10, 112, 106, 32, 0}};
const ResDialogItem kItems115[] = {STOP_ITEMS};
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE | DS_CONTROL;
const ResDialog kDialogs[] = {
    {101, nullptr, kChild, 0, 0, 0, kPageDialogWidth, kPageDialogHeight, nullptr, "MS Sans Serif", 8,
     RES_LIST(kItems101), nullptr},
    {115, nullptr, kChild, 0, 0, 0, 248, 176, nullptr, "System", 10, RES_LIST(kItems115), nullptr},
};

// The pictures 102..113: the screen with the stop bars of the border's colour on the stopped
// edges, drawn when the library is built (suite/artwork/pages.cpp). Bitmap id
// 113 - (halt - 1025) - offset(colour): white 0, red 9, blue 6, green 3.
#include "pagestop_art.inc"

// The icons, drawn when the module is built (suite/artwork/icons.cpp).
const ResIcon kIcons[] = {{200, nullptr, 32, 32, kArtworkIconStopSign, kArtworkIconStopSignSmall},
                          {210, nullptr, 32, 32, kArtworkIconStopSign, kArtworkIconStopSignSmall}};
const ModuleResources kResources = {RES_LIST(kStrings), RES_LIST(kDialogs), RES_NONE,
                                    RES_LIST(kArtwork), RES_LIST(kIcons),   RES_NONE};

} // namespace

// The two stored values come from kValues; the page's help command is id 304, and both help topics
// are 60.
const PageDefinition g_pageDefinition = {
    .classId = PAGE_CLASS_ID(7), .location = "", .helpIds = kHelpIds, .values = kValues, .entry = StopEntry,
    .ownWindow = {kOwnClass, PageBrush::Window, "OPTIONS_MENU", true},
    .create = Create, .command = PageCommand, .apply = Apply, .reset = Reset, .setActive = SetActive,
    .destroy = Destroy,
    .commandHelp = CommandHelp::Listed, .commandIds = {304, 0}, .commandTopic = 60, .psnHelpTopic = 60,
    .valueWriterAccess = KEY_ALL_ACCESS,
};

// Besides the framework exports, Activate is exported as ordinal 20 and StopBoxScroll as ordinal
// 31.
DECLARE_MODULE_WITH_RESOURCES("pagestop.DLL", PageDllMain, &kResources, PAGE_FRAMEWORK_EXPORTS(6),
                              PAGE_CONTRACT_EXPORTS, MODULE_EXPORT_FN(20, Activate),
                              MODULE_EXPORT_FN(31, StopBoxScroll), PAGE_MESSAGE_PROC_EXPORT(35, PageWindowProc))
