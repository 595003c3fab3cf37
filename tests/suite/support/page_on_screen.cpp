// The screen checks of a sheet page.
#include "page_on_screen.h"

#include <algorithm>
#include <cctype>

#include "top_bitmaps.h"
#include "win32/gdi.h"

namespace {

std::string ClassOf(HWND window) {
    char name[64] = "";
    GetClassNameA(window, name, sizeof name);
    for (char& c : name) c = (char)tolower((unsigned char)c);
    return name;
}

bool Inside(const RECT& outer, const RECT& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

RECT ScreenRect(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}

BOOL CALLBACK PaintNow(HWND window, LPARAM) {
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
    return TRUE;
}

// A window and every window inside it painted now, as the sheet's loop would between clicks.
void Repaint(HWND window) {
    PaintNow(window, 0);
    EnumChildWindows(window, PaintNow, 0);
}

// The window whose surface the page shows: the dialog that holds its controls, or the page.
HWND Surface(HWND page) {
    HWND child = GetWindow(page, GW_CHILD);
    return child && ClassOf(child) == "#32770" ? child : page;
}

std::vector<uint32_t> Pixels(const sim::Board& board, const RECT& r) {
    std::vector<uint32_t> pixels;
    for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, (int)board.Height()); ++y)
        for (int x = std::max<int>(r.left, 0); x < std::min<int>(r.right, (int)board.Width()); ++x)
            pixels.push_back(board.ScreenPixel((uint32_t)x, (uint32_t)y));
    return pixels;
}

// Where a control's text has room, as the controls draw it: a group's title between insets of
// 8 pixels, a check box's or radio button's label beside its box, a push button's inside its
// edges, a static's words wrapped in its rectangle (inside its sunken frame); false for the
// controls that draw no text of their own.
bool TextRoom(HWND control, RECT* room, bool* wraps) {
    const std::string cls = ClassOf(control);
    const DWORD style = (DWORD)GetWindowLongA(control, GWL_STYLE);
    RECT rc;
    GetClientRect(control, &rc);
    *wraps = false;
    if (cls == "static") {
        const DWORD type = style & SS_TYPEMASK;
        if (type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT && type != SS_SIMPLE) return false;
        *wraps = type != SS_SIMPLE;
        const int frame = (style & SS_SUNKEN) ? 2 : 0;
        *room = RECT{0, 0, rc.right - frame, rc.bottom - frame};
        return true;
    }
    if (cls != "button") return false;
    switch (style & BS_TYPEMASK) {
    case BS_GROUPBOX: *room = RECT{0, 0, rc.right - 16, rc.bottom}; return true;
    case BS_CHECKBOX: case BS_AUTOCHECKBOX: case BS_3STATE: case BS_AUTO3STATE:
        *room = RECT{0, 0, rc.right - 17, rc.bottom};
        return true;
    case BS_RADIOBUTTON: case BS_AUTORADIOBUTTON: *room = RECT{0, 0, rc.right - 16, rc.bottom}; return true;
    case BS_PUSHBUTTON: case BS_DEFPUSHBUTTON: *room = RECT{0, 0, rc.right - 4, rc.bottom - 4}; return true;
    }
    return false;
}

// Whether the control's text, in the control's font, fits the room it has.
bool TextFits(HWND control) {
    char text[512] = "";
    GetWindowTextA(control, text, sizeof text);
    RECT room;
    bool wraps;
    if (!text[0] || !TextRoom(control, &room, &wraps)) return true;
    HDC dc = GetDC(control);
    HFONT font = (HFONT)SendMessageA(control, WM_GETFONT, 0, 0);
    HGDIOBJ old = SelectObject(dc, font ? (HGDIOBJ)font : GetStockObject(SYSTEM_FONT));
    RECT needed{0, 0, room.right, 0};
    DrawTextA(dc, text, -1, &needed, DT_CALCRECT | DT_EXPANDTABS | (wraps ? DT_WORDBREAK : DT_SINGLELINE));
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return needed.right <= room.right && needed.bottom <= room.bottom;
}

// Whether the control, taken out of the page for a moment (pages show some controls again as
// they paint), leaves other pixels behind than it shows: what lies there then is the surface.
bool PaintsOverTheSurface(const sim::Board& board, HWND surface, HWND control) {
    const RECT r = ScreenRect(control);
    POINT at{r.left, r.top};
    ScreenToClient(surface, &at);
    const UINT keep = SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
    SetWindowPos(control, 0, -4000, -4000, 0, 0, keep);
    Repaint(surface);
    const std::vector<uint32_t> without = Pixels(board, r);
    SetWindowPos(control, 0, at.x, at.y, 0, 0, keep);
    Repaint(surface);
    return Pixels(board, r) != without;
}

// The colour as a pixel of the board's screen (5-6-5 at 16 bits, else X8R8G8B8).
uint32_t ScreenValue(const sim::Board& board, COLORREF c) {
    const uint32_t r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
    return board.BytesPerPixel() == 2 ? (r >> 3) << 11 | (g >> 2) << 5 | b >> 3 : r << 16 | g << 8 | b;
}

// The number of pixels of the page area that no control covers and that show the bare face.
int BarePixels(const sim::Board& board, const RECT& area, const std::vector<HWND>& shown) {
    const uint32_t bare = ScreenValue(board, GetSysColor(COLOR_3DFACE));
    int n = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) {
            const POINT at{x, y};
            bool onControl = false;
            for (HWND c : shown) {
                const RECT r = ScreenRect(c);
                onControl = onControl || PtInRect(&r, at);
            }
            n += !onControl && board.ScreenPixel((uint32_t)x, (uint32_t)y) == bare;
        }
    return n;
}

// A picture the look library draws on the page's surface, on the screen.
struct LookPicture {
    std::string name;
    RECT at;
};

std::string PictureName(UINT id) {
    using namespace look;
    if (id == kBanner96 || id == kBanner) return "the banner";
    if (id == kLogo) return "the logo";
    if (id == kMonitorSecond96 || id == kMonitorSecond || id == kZoomSecond96 || id == kZoomSecond)
        return "the page's second picture";
    return "the page's picture";
}

// The pictures DrawTopBitmaps draws for `kind` on the client area of `surface`, placed by the
// library's own table with the sizes of its bitmaps.
std::vector<LookPicture> LookPictures(HWND surface, UINT kind) {
    std::vector<LookPicture> pictures;
    HMODULE library = GetModuleHandleA("skinlook.DLL");
    if (!library) return pictures;
    RECT client;
    GetClientRect(surface, &client);
    const bool at96 = look::TopBitmapsAt96();
    for (const look::TopBitmap& t : look::TopBitmapsOf(kind)) {
        HBITMAP bitmap = LoadBitmapA(library, MAKEINTRESOURCEA(t.Id(at96)));
        BITMAP bm{};
        const bool sized = bitmap && GetObjectA(bitmap, sizeof bm, &bm) == (int)sizeof bm;
        if (bitmap) DeleteObject(bitmap);
        if (!sized) continue;
        const POINT corner = t.Corner(client, at96, bm.bmWidth);
        RECT at{corner.x, corner.y, corner.x + bm.bmWidth, corner.y + bm.bmHeight};
        MapWindowPoints(surface, 0, reinterpret_cast<POINT*>(&at), 2);
        pictures.push_back({PictureName(t.Id(at96)), at});
    }
    return pictures;
}

} // namespace

std::vector<std::string> PageOnScreenProblems(const sim::Board& board, HWND page, const std::string& title,
                                              std::optional<UINT> lookKind,
                                              const std::vector<HiddenOnPurpose>& hidden) {
    std::vector<std::string> problems;
    auto problem = [&](const std::string& what) { problems.push_back(title + ": " + what); };
    // A face colour that no picture of the look holds: where it shows, no surface lies.
    const INT face = COLOR_3DFACE;
    const COLORREF usual = GetSysColor(COLOR_3DFACE), bare = RGB(0x12, 0x9A, 0x56);
    SetSysColors(1, &face, &bare);
    Repaint(page);
    const HWND surface = Surface(page);
    RECT area;
    GetClientRect(page, &area);
    MapWindowPoints(page, 0, reinterpret_cast<POINT*>(&area), 2);
    const std::vector<LookPicture> pictures = lookKind ? LookPictures(surface, *lookKind) : std::vector<LookPicture>{};
    if (lookKind && pictures.empty()) problem("the look library's pictures cannot be found");
    std::vector<HWND> shown;
    for (HWND c = GetWindow(surface, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        const int id = GetDlgCtrlID(c);
        bool onPurpose = false;
        for (const HiddenOnPurpose& h : hidden) onPurpose = onPurpose || (title == h.page && id == h.control);
        if (onPurpose) continue;
        const std::string name = "control " + std::to_string(id);
        if (!IsWindowVisible(c)) {
            problem(name + " is hidden");
            continue;
        }
        shown.push_back(c);
        if (!Inside(area, ScreenRect(c))) problem(name + " reaches out of the page area");
        if (!TextFits(c)) problem(name + "'s text does not fit it");
        if (!PaintsOverTheSurface(board, surface, c)) problem(name + " paints nothing over the page's surface");
        for (const LookPicture& p : pictures) {
            const RECT r = ScreenRect(c);
            RECT both;
            if (IntersectRect(&both, &r, &p.at)) problem(name + " lies over " + p.name);
        }
    }
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j) {
            const RECT a = ScreenRect(shown[i]), b = ScreenRect(shown[j]);
            RECT both;
            if (IntersectRect(&both, &a, &b) && !Inside(a, b) && !Inside(b, a))
                problem("controls " + std::to_string(GetDlgCtrlID(shown[i])) + " and " +
                        std::to_string(GetDlgCtrlID(shown[j])) + " lie over each other");
        }
    if (const int n = BarePixels(board, area, shown)) problem(std::to_string(n) + " pixels of the page area show no surface");
    SetSysColors(1, &face, &usual);
    Repaint(page);
    return problems;
}
