// pagepointer.DLL: the colour and size of the board's hardware cursor. Every change goes to
// the display driver at once, so the user sees the cursor change while choosing; Apply stores
// the values and Cancel sends the stored ones again. Loading the library applies the stored
// colour and size, which is how the cursor gets them back after a restart.
#include <cstdio>
#include <cstring>

#include "pageframework.h"
#include "plat/module.h"
#include "plat/resources.h"
#include "suite_helpers.h"
#include "win32/gdi.h"

namespace {

// The escape numbers are passed to ExtEscape as they stand; SendColour and QueryCursorInfo check
// them with suite::EscapeSupported before use, and SendSize does not.
#define ESC_SET_CURSOR_COLOR 91
#define ESC_GET_CURSOR_INFO 104
#define ESC_SET_CURSOR_SIZE 108
#define PAGE_KIND_POINTER 1

#define IDC_RED 1020
#define IDC_GREEN 1023
#define IDC_BLUE 1024
#define IDC_RED_VALUE 1016
#define IDC_SIZE_LARGE 1008
#define IDC_SIZE_SMALL 1009
#define IDC_EXPLAIN 1011

#pragma pack(push, 2)
// Packed to 2 bytes so the structure is 6 bytes, with textFlag straight after the 32-bit field;
// its size is the output size given to the info escape.
struct CursorInfo {
    uint32_t rgbCapability;
    uint16_t textFlag;
};
#pragma pack(pop)

// Stored values start at white and size 0 (small). The kValues table ties each one to its value
// name, and the table closes with an all-null row.
DWORD g_red = 255, g_blue = 255, g_green = 255, g_size = 0;
const PageValue kValues[] = {
    {&g_red, REG_DWORD, 4, "Red Component"},
    {&g_blue, REG_DWORD, 4, "Blue Component"},
    {&g_green, REG_DWORD, 4, "Green Component"},
    {&g_size, REG_DWORD, 4, "Cursor Size"},
    {nullptr, 0, 0, nullptr},
};

// colour and size are what the cursor shows now. The applied pair is what the last Apply or the
// page's opening fixed, which is what Cancel goes back to. sheet is the page's parent and receives
// the PSM_CHANGED and PSM_UNCHANGED messages.
struct PointerPage {
    COLORREF colour, appliedColour;
    DWORD size, appliedSize;
    WORD textFlag;
    HWND page, sheet, child;
};
PointerPage g_pointer;

// One owner-drawn button per colour, used by the palette layout; the ids match the PALETTE_BUTTON
// items in kPaletteItems.
const struct {
    int id;
    COLORREF colour;
} kPalette[] = {
    {1023, RGB(0, 0, 0)},       {1042, RGB(0, 0, 128)},     {1043, RGB(0, 128, 0)},     {1044, RGB(0, 128, 128)},
    {1045, RGB(128, 0, 0)},     {1046, RGB(128, 0, 128)},   {1047, RGB(128, 128, 0)},   {1048, RGB(192, 192, 192)},
    {1049, RGB(128, 128, 128)}, {1050, RGB(0, 0, 255)},     {1051, RGB(0, 255, 0)},     {1052, RGB(0, 255, 255)},
    {1053, RGB(255, 0, 0)},     {1054, RGB(255, 0, 255)},   {1055, RGB(255, 255, 0)},   {1056, RGB(255, 255, 255)},
};
// Index i here is also the byte of the COLORREF that Component reads: 0 red, 1 green, 2 blue.
const int kBars[3] = {IDC_RED, IDC_GREEN, IDC_BLUE};

// COLORREF keeps red in the low byte, so for RGB(10, 20, 30), i = 1 gives 20.
int Component(COLORREF c, int i) { return (int)((c >> (8 * i)) & 0xFF); }

// The driver takes each component sign-extended to 16 bits.
void SendColour(COLORREF colour) {
    HWND window = GetActiveWindow();
    HDC dc = GetDC(window);
    if (suite::EscapeSupported(dc, ESC_SET_CURSOR_COLOR)) {
        int16_t words[3];
        // Words go red, green, blue. For a value above 127 the int8_t cast makes it negative, so
        // 200 is sent as -56 (0xFFC8).
        for (int i = 0; i < 3; ++i) words[i] = (int16_t)(int8_t)Component(colour, i);
        ExtEscape(dc, ESC_SET_CURSOR_COLOR, sizeof words, reinterpret_cast<LPCSTR>(words), 0, nullptr);
    }
    ReleaseDC(window, dc);
}

void SendSize(DWORD size) {
    HWND window = GetActiveWindow();
    HDC dc = GetDC(window);
    ExtEscape(dc, ESC_SET_CURSOR_SIZE, sizeof size, reinterpret_cast<LPCSTR>(&size), 0, nullptr);
    ReleaseDC(window, dc);
    // The new size shows at once.
    HCURSOR cursor = SetCursor(0);
    SetCursor(cursor);
}

// info is zeroed first, so when the escape is missing or fails, the caller reads rgbCapability and
// textFlag as 0.
bool QueryCursorInfo(HDC dc, CursorInfo* info) {
    *info = CursorInfo{};
    return suite::EscapeSupported(dc, ESC_GET_CURSOR_INFO) &&
           ExtEscape(dc, ESC_GET_CURSOR_INFO, 0, nullptr, sizeof *info, reinterpret_cast<LPSTR>(info)) > 0;
}

void LoadAndApplyPointer(HMODULE module) {
    ReadPageValues(module);
    // Only the low byte of each stored value is kept, so a stored red of 300 gives 44.
    g_pointer.colour = RGB(g_red & 0xFF, g_green & 0xFF, g_blue & 0xFF);
    SendColour(g_pointer.colour);
    HWND window = GetActiveWindow();
    HDC dc = GetDC(window);
    // Only the query itself is wanted here; its result is dropped.
    CursorInfo ignored;
    QueryCursorInfo(dc, &ignored);
    ReleaseDC(window, dc);
    // The stored size goes to the driver unchanged; Apply stores only its low 16 bits.
    g_pointer.size = g_size;
    SendSize(g_pointer.size);
}

// Writes only the stored values; the applied copies in g_pointer are left as they are, so callers
// that need Cancel to return here must update those too.
void StorePointerValues(COLORREF colour, DWORD size) {
    g_red = (DWORD)Component(colour, 0);
    g_green = (DWORD)Component(colour, 1);
    g_blue = (DWORD)Component(colour, 2);
    g_size = size & 0xFFFF;
    WritePageValues(PageModule());
}

// Tells the sheet that this page has unapplied changes, so its Apply button is enabled.
void Changed() { SendMessageA(g_pointer.sheet, PSM_CHANGED, (WPARAM)g_pointer.page, 0); }

void SetTexts(HWND dialog) {
    HMODULE language = LoadPageLanguageLibrary();
    char text[200];
    // Text 1058 belongs to drivers without the text flag: the description stands in for it.
    if (suite::LoadSuiteString(language, PageModule(), g_pointer.textFlag ? 1057 : 1058, text, sizeof text) <= 0)
        suite::LoadSuiteString(language, PageModule(), 1057, text, sizeof text);
    // 1057 is the fallback when the first choice loads nothing or fails.
    SetDlgItemTextA(dialog, IDC_EXPLAIN, text);
    suite::LoadSuiteString(language, PageModule(), 1061, text, sizeof text);
    suite::StripAmpersand(text);
    // The group box captions are set from language strings; the size caption loses its ampersand,
    // so "Cursor &Size" shows as "Cursor Size".
    SetDlgItemTextA(dialog, 1025, text);
    suite::LoadSuiteString(language, PageModule(), 305, text, sizeof text);
    SetDlgItemTextA(dialog, 1026, text);
    suite::FreeLibraryIfLoaded(language);
}

// The bar and its number show the same byte. The number labels are IDC_RED_VALUE + i, that is
// 1016, 1017 and 1018.
void ShowComponent(HWND dialog, int i) {
    SetScrollPos(GetDlgItem(dialog, kBars[i]), SB_CTL, Component(g_pointer.colour, i), TRUE);
    SetDlgItemInt(dialog, IDC_RED_VALUE + i, (UINT)Component(g_pointer.colour, i), FALSE);
}

void Scroll(HWND dialog, HWND bar, int code, int thumb) {
    const int id = GetDlgCtrlID(bar);
    int i = 0;
    while (i < 3 && kBars[i] != id) ++i;
    if (i == 3) return;
    int value = Component(g_pointer.colour, i);
    switch (code) {
    case SB_LINELEFT: value -= 1; break;
    case SB_LINERIGHT: value += 1; break;
    case SB_PAGELEFT: value -= 15; break;
    case SB_PAGERIGHT: value += 15; break;
    case SB_THUMBPOSITION:
    // The thumb position comes from WM_HSCROLL's high word, already read as signed.
    case SB_THUMBTRACK: value = thumb; break;
    case SB_LEFT: value = 0; break;
    case SB_RIGHT: value = 255; break;
    // Other codes, such as SB_ENDSCROLL, change nothing and send nothing.
    default: return;
    }
    // Green at 250 with SB_PAGERIGHT gives 265, clamped here to 255.
    value = value < 0 ? 0 : value > 255 ? 255 : value;
    // Only byte i is replaced. For i = 1, the mask ~0xFF00 clears green, and the new value is
    // shifted into bits 8 to 15.
    g_pointer.colour = (g_pointer.colour & ~(0xFFu << (8 * i))) | ((COLORREF)value << (8 * i));
    ShowComponent(dialog, i);
    SendColour(g_pointer.colour);
    Changed();
}

void DrawItem(const DRAWITEMSTRUCT* d) {
    const bool pressed = (d->itemState & ODS_SELECTED) != 0;
    if (d->CtlID == IDC_SIZE_LARGE || d->CtlID == IDC_SIZE_SMALL) {
        // Each size button has a face for up and one for pressed.
        const UINT bitmapId = d->CtlID == IDC_SIZE_LARGE ? (pressed ? 114 : 109) : (pressed ? 110 : 20);
        HBITMAP bitmap = LoadBitmapA(PageModule(), MAKEINTRESOURCEA(bitmapId));
        HDC memory = CreateCompatibleDC(d->hDC);
        HGDIOBJ old = SelectObject(memory, bitmap);
        // The faces are copied at 32 by 32, the size the SIZE_ITEMS buttons are given.
        BitBlt(d->hDC, d->rcItem.left, d->rcItem.top, 32, 32, memory, 0, 0, SRCCOPY);
        SelectObject(memory, old);
        DeleteDC(memory);
        DeleteObject(bitmap);
        // Choosing a size happens while drawing: drawing a button pressed marks the page changed
        // and sends that size (large 1, small 0) at once.
        if (pressed) {
            Changed();
            g_pointer.size = d->CtlID == IDC_SIZE_LARGE ? 1 : 0;
            SendSize(g_pointer.size);
        }
        return;
    }
    for (const auto& p : kPalette) {
        if ((int)d->CtlID != p.id) continue;
        // Each swatch is a rectangle filled with its colour and outlined with the window text
        // colour.
        HBRUSH brush = CreateSolidBrush(p.colour);
        HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWTEXT));
        HGDIOBJ oldBrush = SelectObject(d->hDC, brush), oldPen = SelectObject(d->hDC, pen);
        Rectangle(d->hDC, d->rcItem.left, d->rcItem.top, d->rcItem.right, d->rcItem.bottom);
        SelectObject(d->hDC, oldBrush);
        SelectObject(d->hDC, oldPen);
        DeleteObject(brush);
        DeleteObject(pen);
        // A pressed swatch is passed to the page as WM_COMMAND with its id, and PageCommand's
        // palette loop picks the colour.
        if (pressed) SendMessageA(g_pointer.page, WM_COMMAND, (WPARAM)p.id, 0);
    }
}

INT_PTR CALLBACK ChildProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG:
        for (int i = 0; i < 3; ++i) {
            // The bars run 0 to 255, one step per colour level.
            SetScrollRange(GetDlgItem(dialog, kBars[i]), SB_CTL, 0, 255, FALSE);
            ShowComponent(dialog, i);
        }
        return ShowPageChild(dialog);
    case WM_PAINT: {
        // Texts are loaded again on every paint, so they follow the current language library.
        SetTexts(dialog);
        PaintPageLook(dialog, PAGE_KIND_POINTER);
        return TRUE;
    }
    case WM_HSCROLL: Scroll(dialog, (HWND)lParam, LOWORD(wParam), (short)HIWORD(wParam)); return TRUE;
    case WM_DRAWITEM: DrawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)); return TRUE;
    }
    // Messages not handled here return 0 inside a sheet and go to DefWindowProcA otherwise.
    return PageInSheet() ? 0 : DefWindowProcA(dialog, msg, wParam, lParam);
}

void CreatePageWindow(HWND page, LPARAM) {
    g_pointer.page = page;
    g_pointer.sheet = GetParent(page);
    LoadLookLibrary();
    // The stored values must be loaded and sent before the applied copies below are taken, so
    // Cancel returns to what was stored when the page opened.
    LoadAndApplyPointer(PageModule());
    HDC dc = GetDC(0);
    const int bits = GetDeviceCaps(dc, BITSPIXEL);
    CursorInfo info;
    QueryCursorInfo(dc, &info);
    ReleaseDC(0, dc);
    g_pointer.textFlag = info.textFlag;
    g_pointer.appliedColour = g_pointer.colour;
    g_pointer.appliedSize = g_pointer.size;
    // Scroll bars need the driver to report an RGB capability or the screen to have more than 8
    // bits per pixel. For example, a 16-bit screen gets the bars, and an 8-bit screen whose driver
    // reports 0 gets the 16-colour palette.
    const bool rgb = info.rgbCapability != 0 || bits > 8;
    // The two ids of each pair are the same layout in MS Sans Serif (100, 101) and in System (141,
    // 140), as set out in kDialogs.
    g_pointer.child = CreatePageChild(page, rgb ? 101 : 100, rgb ? 140 : 141, ChildProc);
}

void PageCommand(HWND page, WPARAM wParam, LPARAM) {
    const int id = LOWORD(wParam);
    // Palette choices take effect at once and mark the page changed; they are not stored until
    // Apply or the window is left.
    for (const auto& p : kPalette)
        if (p.id == id) {
            Changed();
            g_pointer.colour = p.colour;
            SendColour(g_pointer.colour);
            return;
        }
    switch (id) {
    // Cancel: the applied values go back to the driver, then fall through so they are also stored.
    case 2:
        g_pointer.colour = g_pointer.appliedColour;
        g_pointer.size = g_pointer.appliedSize;
        SendColour(g_pointer.colour);
        SendSize(g_pointer.size);
        [[fallthrough]];
    // Stores the current values without making them the applied ones.
    case 1: StorePointerValues(g_pointer.colour, g_pointer.size); break;
    case 288: OpenPageHelp(page, HELP_CONTENTS, 0); break;
    case 304: OpenPageHelp(page, HELP_CONTEXT, 70); break;
    case 516: ShowResidentWindow(); break;
    }
}

// The applied copies are updated first, so a later Cancel returns to these values.
void Apply(HWND page, BOOL) {
    g_pointer.appliedColour = g_pointer.colour;
    g_pointer.appliedSize = g_pointer.size;
    StorePointerValues(g_pointer.colour, g_pointer.size);
    SendMessageA(g_pointer.sheet, PSM_UNCHANGED, (WPARAM)page, 0);
}

void Reset(HWND page) { PageCommand(page, 2, 0); }

// Posted rather than handled here, so the context help opens from PageCommand's 304 case once the
// current message is done.
void Help(HWND page) { PostMessageA(page, WM_COMMAND, 304, 0); }

void SetActive(HWND) {
    if (g_pointer.child) SetTexts(g_pointer.child);
}

void Close(HWND page) { CloseOwnWindow(page, nullptr, 0); }

// Leaving the window keeps the colour and size; the focus goes to its first button.
LRESULT Message(HWND page, UINT msg, WPARAM wParam, LPARAM, bool* handled) {
    *handled = msg == WM_SETFOCUS;
    // The applied copies are not touched, so Cancel still returns to the values of the last Apply.
    if (msg == WM_ACTIVATE && LOWORD(wParam) == WA_INACTIVE) StorePointerValues(g_pointer.colour, g_pointer.size);
    if (!*handled) return 0;
    SetFocus(GetDlgItem(page, 1));
    return TRUE;
}

BOOL WINAPI PointerEntry(HINSTANCE module, DWORD reason, LPVOID) {
    // Loading the library sends the stored colour and size to the driver.
    if (reason == DLL_PROCESS_ATTACH) LoadAndApplyPointer(module);
    else if (reason == DLL_PROCESS_DETACH) FreeLookLibrary();
    return TRUE;
}

const ResString kStrings[] = {
    {PAGE_STRING_TITLE, "Tintel Cursor"},
    {PAGE_STRING_HELP_FILE, "LUMETRA.HLP"},
    {305, "Color"},
    {1056, "Tintel Cursor"},
    {1057, "Sets your hardware cursor color and size."},
    {1061, "Cursor &Size"},
};

// The page's layout keeps clear of the look's pictures (the banner at the top left, the
// page's picture at the top right, the logo low at the right): the explanation under the
// banner, the colour group below both pictures, the size group under it.
#define EXPLAIN_ITEM {"STATIC", IDC_EXPLAIN, "", WS_VISIBLE | SS_LEFT, 8, 44, 138, 20, 0}
// A 90-wide group with the large button 6 units in from x and the small one 48 units in; both sit
// 12 units below the group's top.
#define SIZE_ITEMS(x, y)                                                                                    \
    {"BUTTON", 1025, "Cursor Size", WS_VISIBLE | BS_GROUPBOX, x, y, 90, 50, 0},                             \
        {"BUTTON", IDC_SIZE_LARGE, "", WS_VISIBLE | BS_OWNERDRAW | WS_TABSTOP, x + 6, y + 12, 32, 32, 0},   \
    {                                                                                                       \
        "BUTTON", IDC_SIZE_SMALL, "", WS_VISIBLE | BS_OWNERDRAW | WS_TABSTOP, x + 48, y + 12, 32, 32, 0     \
    }
// Rows are 18 units apart. Row 0 has its mark at y 86 and its bar at 88, and row 2 has them at 122
// and 124. The number label sits right of the bar with id IDC_RED_VALUE + i.
#define RGB_ROW(i, bar, bitmap)                                                                               \
    {"STATIC", 1030 + i, bitmap, WS_VISIBLE | SS_BITMAP, 10, (short)(86 + 18 * i), 16, 16, 0},                  \
        {"SCROLLBAR", bar, "", WS_VISIBLE | SBS_HORZ, 30, (short)(88 + 18 * i), 130, 10, 0},                  \
    {                                                                                                         \
        "STATIC", IDC_RED_VALUE + i, "", WS_VISIBLE | SS_LEFT, 166, (short)(88 + 18 * i), 24, 10, 0           \
    }
const ResDialogItem kRgbItems[] = {
    EXPLAIN_ITEM,
    {"BUTTON", 1026, "Color", WS_VISIBLE | BS_GROUPBOX, 4, 72, 192, 70, 0},
    RGB_ROW(0, IDC_RED, "#134"),
    RGB_ROW(1, IDC_GREEN, "#133"),
    RGB_ROW(2, IDC_BLUE, "#132"),
    SIZE_ITEMS(4, 148),
};
// Four columns 20 units apart and rows 18 apart. For i = 6: column 2 and row 1 give x 50 and y
// 104.
#define PALETTE_BUTTON(i, id) \
    {"BUTTON", id, "", WS_VISIBLE | BS_OWNERDRAW, (short)(10 + (i % 4) * 20), (short)(86 + (i / 4) * 18), 16, 14, 0}
const ResDialogItem kPaletteItems[] = {
    EXPLAIN_ITEM,
    {"BUTTON", 1026, "Color", WS_VISIBLE | BS_GROUPBOX, 4, 72, 90, 90, 0},
    PALETTE_BUTTON(0, 1023),  PALETTE_BUTTON(1, 1042),  PALETTE_BUTTON(2, 1043),  PALETTE_BUTTON(3, 1044),
    PALETTE_BUTTON(4, 1045),  PALETTE_BUTTON(5, 1046),  PALETTE_BUTTON(6, 1047),  PALETTE_BUTTON(7, 1048),
    PALETTE_BUTTON(8, 1049),  PALETTE_BUTTON(9, 1050),  PALETTE_BUTTON(10, 1051), PALETTE_BUTTON(11, 1052),
    PALETTE_BUTTON(12, 1053), PALETTE_BUTTON(13, 1054), PALETTE_BUTTON(14, 1055), PALETTE_BUTTON(15, 1056),
    {"STATIC", 1013, "", WS_VISIBLE | SS_LEFT, 100, 76, 96, 20, 0},
    SIZE_ITEMS(100, 104),
};
#undef EXPLAIN_ITEM
#undef SIZE_ITEMS
#undef RGB_ROW
#undef PALETTE_BUTTON
// Every template is a child control of the page, with no caption or frame style.
constexpr DWORD kChild = DS_CONTROL | WS_CHILD;
const ResDialog kDialogs[] = {
    {100, nullptr, kChild, 0, 0, 0, kPageDialogWidth, kPageDialogHeight, nullptr, "MS Sans Serif", 8,
     RES_LIST(kPaletteItems), nullptr},
    {101, nullptr, kChild, 0, 0, 0, kPageDialogWidth, kPageDialogHeight, nullptr, "MS Sans Serif", 8,
     RES_LIST(kRgbItems), nullptr},
    {140, nullptr, kChild, 0, 0, 0, kPageDialogWidth, kPageDialogHeight, nullptr, "System", 8, RES_LIST(kRgbItems),
     nullptr},
    {141, nullptr, kChild, 0, 0, 0, kPageDialogWidth, kPageDialogHeight, nullptr, "System", 8,
     RES_LIST(kPaletteItems), nullptr},
};

// The size buttons' faces (large 109, pressed 114; small 20, pressed 110) and the marks of the
// red, green and blue scroll bars (134, 133, 132), drawn when the library is built
// (suite/artwork/pages.cpp).
#include "pagepointer_art.inc"

// The icons, drawn when the module is built (suite/artwork/icons.cpp).
const ResIcon kIcons[] = {{PAGE_ICON_SHELL, nullptr, 32, 32, kArtworkIconPointer, kArtworkIconPointerSmall}};
const ModuleResources kResources = {RES_LIST(kStrings), RES_LIST(kDialogs), RES_NONE, RES_LIST(kArtwork),
                                    RES_LIST(kIcons),   RES_NONE};

// Pairs of control id and help id, closed by {0, 0}.
const HelpIdEntry kHelpIds[] = {{210, 300},  {1029, 300}, {200, 302},  {1011, (DWORD)-1}, {1025, 304},
                                {1008, 304}, {1009, 304}, {1026, 306}, {1030, (DWORD)-1}, {1031, (DWORD)-1},
                                {1032, (DWORD)-1}, {1020, 308}, {1023, 310}, {1024, 312}, {0, 0}};

} // namespace

WINEXPORT WORD WINAPI CcDialogVersion() { return 289; }
WINEXPORT DWORD WINAPI Initialize(DWORD) { return GetLumetraWord(WORD_DRIVER_OK); }
WINEXPORT void WINAPI ViewReset() {}
// MAKELONG puts 1057 in the low word and 1056 in the high word.
WINEXPORT DWORD WINAPI GetStringIds() { return MAKELONG(1057, 1056); }

// Connects the handlers above to the page framework, together with the value table, the help ids
// and the entry point run when the library is loaded.
const PageDefinition g_pageDefinition = {
    .classId = PAGE_CLASS_ID(3), .location = "Keyboard", .helpIds = kHelpIds, .values = kValues, .entry = PointerEntry,
    .create = CreatePageWindow, .command = PageCommand, .apply = Apply, .reset = Reset, .help = Help,
    .setActive = SetActive, .close = Close, .destroy = QuitPageHelp, .message = Message,
    .commandHelp = CommandHelp::Listed, .commandIds = {304, 0}, .commandTopic = 70, .psnHelpTopic = 30,
    .valueWriterAccess = KEY_SET_VALUE,
};

DECLARE_MODULE_WITH_RESOURCES("pagepointer.DLL", PageDllMain, &kResources,
                              PAGE_FRAMEWORK_EXPORTS(FEATURE_ORD_GETCLSIDLOCATIONSTRING),
                              PAGE_MESSAGE_PROC_EXPORT(7, PageMessageProc),
                              MODULE_EXPORT_FN(FEATURE_ORD_VERSION, CcDialogVersion),
                              MODULE_EXPORT_FN(FEATURE_ORD_INITIALIZE, Initialize),
                              MODULE_EXPORT_FN(FEATURE_ORD_VIEWRESET, ViewReset),
                              MODULE_EXPORT_FN(FEATURE_ORD_GETSTRINGIDS, GetStringIds))
