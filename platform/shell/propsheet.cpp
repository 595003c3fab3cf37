// COMCTL32 property sheets. A page handle holds a copy of the caller's page record; the
// modal sheet is a dialog with a caption help button, a tab strip and OK, Cancel, Apply and
// Help under it. The strip, a child window of the sheet, holds a row of tabs (the pages'
// titles, wrapped into more rows when they do not fit, each row then stretched to the full
// width and the current tab's row next to the pane; the current tab raised) over a raised
// pane, inside which the current page lies. A click on a tab shows its page and leaves the
// focus on the strip, which marks the current tab with a focus rectangle; there the arrow keys
// move from tab to tab. The sheet shows one page at a time (each page's dialog is made, as a
// child of the sheet over the strip, the first time it is shown) and talks to the pages through
// WM_NOTIFY. The sheet destroys its pages when it closes.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "plat/comctl.h"
#include "plat/guarded.h"
#include "plat/handles.h"
#include "plat/lock_order.h"
#include "plat/user.h"
#include "sys_paint.h"
#include "win32/commctrl.h"
#include "win32/gdi.h"

namespace {

using plat::HandleKind;

struct Page {
    PROPSHEETPAGEA record; // handed to the page's procedure at WM_INITDIALOG
    HWND window = 0;
};

plat::CheckedMutex& Lock() {
    static PlatLockClass sheets{kLockRankTable, "the property sheets' table", 0};
    static auto* m = new plat::CheckedMutex(sheets);
    return *m;
}
plat::HandleTable<std::unique_ptr<Page>>& Pages() {
    static auto* t = new plat::HandleTable<std::unique_ptr<Page>>;
    return *t;
}

Page* FindPage(HPROPSHEETPAGE handle) {
    std::lock_guard lock(Lock());
    std::unique_ptr<Page>* p = Pages().Find(handle, HandleKind::PropertySheetPage);
    return p ? p->get() : nullptr;
}

// ---- the sheet's state --------------------------------------------------------------------

struct Sheet {
    const PROPSHEETHEADERA* header;
    std::vector<HPROPSHEETPAGE> pages;
    int current = -1;
    std::set<HWND> changed;
    bool applied = false;
    INT_PTR restart = 0; // ID_PSRESTARTWINDOWS or ID_PSREBOOTSYSTEM once a page asked
    HWND window = 0;
    HWND strip = 0;           // the tab strip: the tab rows and the pane, in its client area
    std::vector<RECT> tabs;   // each page's tab in the strip, not raised
    std::vector<int> tabRows; // the row each tab was laid out in, the first row 0
    int rowCount = 0, rowHeight = 0;
    RECT pane{};              // the pane's outer edge in the strip, under the tab rows
    RECT pageArea{};          // where the pages lie in the sheet, inside the pane's edge
};

// Live sheets by window, for the simulated user.
std::map<HWND, Sheet*>& Sheets() {
    static auto* m = new std::map<HWND, Sheet*>;
    return *m;
}

Sheet* SheetOf(HWND window) { return reinterpret_cast<Sheet*>(GetWindowLongA(window, DWL_USER)); }

HWND PageWindow(const Sheet& s, int index) {
    if (index < 0 || index >= (int)s.pages.size()) return 0;
    Page* p = FindPage(s.pages[index]);
    return p ? p->window : 0;
}

// A page's tab text: the record's title, else the page dialog's own caption once it is made.
std::string PageTitle(HPROPSHEETPAGE handle) {
    PROPSHEETPAGEA record;
    HWND page;
    {
        std::lock_guard lock(Lock());
        std::unique_ptr<Page>* p = Pages().Find(handle, HandleKind::PropertySheetPage);
        if (!p) return {};
        record = (*p)->record;
        page = (*p)->window;
    }
    char title[256] = "";
    if (!(record.dwFlags & PSP_USETITLE)) {
        if (page) GetWindowTextA(page, title, sizeof title);
    } else if (IS_INTRESOURCE(record.pszTitle)) {
        LoadStringA(record.hInstance, (UINT)(ULONG_PTR)record.pszTitle, title, sizeof title);
    } else if (record.pszTitle) {
        lstrcpynA(title, record.pszTitle, sizeof title);
    }
    return title;
}

// A notification to a page; the page's answer.
LRESULT Notify(const Sheet& s, HWND page, UINT code, LPARAM lParam = 0) {
    PSHNOTIFY n{{s.window, 0, code}, lParam};
    return SendMessageA(page, WM_NOTIFY, 0, (LPARAM)&n);
}

// ---- layout (dialog units of the sheet) -----------------------------------------------------

constexpr int kMargin = 7, kButtonWidth = 50, kButtonHeight = 14, kButtonGap = 4, kTabHeight = 12;
constexpr int kTabPadding = 6; // pixels each side of a tab's title
constexpr int kRaise = 2;      // pixels the current tab stands out above and beside its place
constexpr int kPaneEdge = 2;   // the pane's raised edge
constexpr int kStripId = 0x3020;
constexpr char kStripClass[] = "ComCtlSheetTabStrip";
// The page area is never smaller than the standard small property page, whatever the pages'
// templates say: a sheet sizes its pages, not the other way round.
constexpr int kPageWidth = 212, kPageHeight = 188;
const int kButtons[] = {IDOK, IDCANCEL, ID_APPLY_NOW, IDHELP};
const char* const kButtonTexts[] = {"OK", "Cancel", "&Apply", "Help"};
constexpr int kButtonCount = 4;

RECT Units(HWND sheet, int left, int top, int right, int bottom) {
    RECT r{left, top, right, bottom};
    MapDialogRect(sheet, &r);
    return r;
}

// Widens the tabs of one row (first to last - 1) to fill `width` from `left`, the pixels left
// over going one each to its first tabs.
void StretchRow(Sheet& s, size_t first, size_t last, int left, int width) {
    int natural = 0;
    for (size_t i = first; i < last; ++i) natural += s.tabs[i].right - s.tabs[i].left;
    const int count = (int)(last - first), extra = std::max(0, width - natural);
    int x = left;
    for (size_t i = first; i < last; ++i) {
        const int w = s.tabs[i].right - s.tabs[i].left + extra / count + ((int)(i - first) < extra % count ? 1 : 0);
        s.tabs[i].left = x;
        s.tabs[i].right = x += w;
    }
}

// Lays the tabs out left to right from `left`, a new row where one does not fit in `width`;
// with more than one row, every row is stretched to the full width. Gives the rows' height.
int LayOutTabs(Sheet& s, int left, int width, int rowHeight) {
    HDC dc = GetDC(s.window);
    HGDIOBJ old = SelectObject(dc, (HGDIOBJ)SendMessageA(s.window, WM_GETFONT, 0, 0));
    s.tabs.clear();
    s.tabRows.clear();
    int x = left, row = 0;
    for (HPROPSHEETPAGE page : s.pages) {
        const std::string title = PageTitle(page);
        SIZE size{0, 0};
        GetTextExtentPoint32A(dc, title.c_str(), (int)title.size(), &size);
        const int w = std::min((int)size.cx + 2 * kTabPadding, width);
        if (x > left && x + w > left + width) {
            x = left;
            ++row;
        }
        s.tabs.push_back(RECT{x, 0, x + w, rowHeight});
        s.tabRows.push_back(row);
        x += w;
    }
    SelectObject(dc, old);
    ReleaseDC(s.window, dc);
    s.rowCount = s.tabs.empty() ? 0 : row + 1;
    s.rowHeight = rowHeight;
    for (size_t first = 0, last; s.rowCount > 1 && first < s.tabs.size(); first = last) {
        for (last = first; last < s.tabs.size() && s.tabRows[last] == s.tabRows[first];) ++last;
        StretchRow(s, first, last, left, width);
    }
    return s.rowCount * rowHeight;
}

// The row holding the current tab lies next to the pane and the rows keep their turn round
// it: going up from the pane, the rows after it, then the rows from the first on. The rows'
// open bottoms reach over the pane's top line, which only the current tab breaks.
void PlaceRows(Sheet& s) {
    const int current = s.current >= 0 && s.current < (int)s.tabs.size() ? s.tabRows[s.current] : 0;
    for (size_t i = 0; i < s.tabs.size(); ++i) {
        const int fromPage = (s.tabRows[i] - current + s.rowCount) % s.rowCount;
        s.tabs[i].top = s.pane.top + 1 - (fromPage + 1) * s.rowHeight;
        s.tabs[i].bottom = s.tabs[i].top + s.rowHeight;
    }
}

// Sizes the page area round the largest page so far (at least the standard page) inside the
// pane under the tab rows, gives every page that size and place, sizes the strip and the sheet
// round them and lines the buttons up under them.
void Layout(Sheet& s) {
    const RECT unit = Units(s.window, kMargin, kButtonHeight, kButtonWidth, kButtonGap);
    const int margin = unit.left, buttonHeight = unit.top, buttonWidth = unit.right, gap = unit.bottom;
    const int tabHeight = Units(s.window, 0, 0, 0, kTabHeight).bottom;
    const RECT standard = Units(s.window, 0, 0, kPageWidth, kPageHeight);
    int pageWidth = standard.right, pageHeight = standard.bottom;
    for (size_t i = 0; i < s.pages.size(); ++i) {
        RECT r;
        if (HWND w = PageWindow(s, (int)i); w && GetWindowRect(w, &r)) {
            pageWidth = std::max(pageWidth, (int)(r.right - r.left));
            pageHeight = std::max(pageHeight, (int)(r.bottom - r.top));
        }
    }
    const int rowWidth = kButtonCount * buttonWidth + (kButtonCount - 1) * gap;
    const int width = 2 * margin + std::max(pageWidth + 2 * kPaneEdge, rowWidth);
    const int stripWidth = width - 2 * margin;
    const int rowsBottom = kRaise + LayOutTabs(s, kRaise, stripWidth - 2 * kRaise, tabHeight);
    s.pane = RECT{0, rowsBottom - 1, stripWidth, rowsBottom - 1 + pageHeight + 2 * kPaneEdge};
    s.pageArea = RECT{margin + kPaneEdge, margin + s.pane.top + kPaneEdge, width - margin - kPaneEdge,
                      margin + s.pane.bottom - kPaneEdge};
    PlaceRows(s);
    MoveWindow(s.strip, margin, margin, stripWidth, s.pane.bottom, TRUE);
    for (size_t i = 0; i < s.pages.size(); ++i)
        if (HWND w = PageWindow(s, (int)i))
            SetWindowPos(w, 0, s.pageArea.left, s.pageArea.top, s.pageArea.right - s.pageArea.left, pageHeight,
                         SWP_NOZORDER | SWP_NOACTIVATE);
    const int height = margin + s.pane.bottom + margin + buttonHeight + margin;
    RECT frame{0, 0, width, height};
    AdjustWindowRectEx(&frame, (DWORD)GetWindowLongA(s.window, GWL_STYLE), FALSE,
                       (DWORD)GetWindowLongA(s.window, GWL_EXSTYLE));
    SetWindowPos(s.window, 0, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    int x = width - margin - rowWidth;
    for (int id : kButtons) {
        MoveWindow(GetDlgItem(s.window, id), x, height - margin - buttonHeight, buttonWidth, buttonHeight, FALSE);
        x += buttonWidth + gap;
    }
}

// The sheet's own template: a captioned modal frame with its four buttons (placed by Layout).
std::vector<WORD> SheetTemplate() {
    std::vector<WORD> t;
    auto dword = [&t](DWORD v) {
        t.push_back(LOWORD(v));
        t.push_back(HIWORD(v));
    };
    auto text = [&t](const char* s) {
        while (*s) t.push_back((WORD)(unsigned char)*s++);
        t.push_back(0);
    };
    dword(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CONTEXTHELP);
    dword(WS_EX_CONTROLPARENT);
    t.insert(t.end(), {(WORD)kButtonCount, 0, 0, 212, 188, 0, 0, 0}); // count, x, y, cx, cy, menu, class, title
    t.push_back(8);
    text("MS Sans Serif");
    for (int i = 0; i < kButtonCount; ++i) {
        if (t.size() % 2) t.push_back(0); // items start on 4 bytes
        DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (kButtons[i] == IDOK ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        if (kButtons[i] == ID_APPLY_NOW || kButtons[i] == IDHELP) style |= WS_DISABLED;
        dword(style);
        dword(0);
        t.insert(t.end(), {0, 0, (WORD)kButtonWidth, (WORD)kButtonHeight, (WORD)kButtons[i], 0xFFFF, 0x0080});
        text(kButtonTexts[i]);
        t.push_back(0); // no creation data
    }
    return t;
}

// ---- pages ------------------------------------------------------------------------------------

HWND MakePageWindow(Sheet& s, int index) {
    Page* p = FindPage(s.pages[index]);
    if (!p) return 0;
    if (p->window) return p->window;
    const PROPSHEETPAGEA& r = p->record;
    const bool inMemory = (r.dwFlags & PSP_DLGINDIRECT) != 0;
    p->window = PlatUserCreateChildDialog(r.hInstance, inMemory ? nullptr : r.pszTemplate,
                                          inMemory ? r.pResource : nullptr, s.window, r.pfnDlgProc, (LPARAM)&p->record);
    if (!p->window) return 0;
    // Over the strip, which keeps out of it; first in the tab order, before the buttons.
    SetWindowPos(p->window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    Layout(s);
    return p->window;
}

void InvalidateTabs(const Sheet& s) { InvalidateRect(s.strip, nullptr, TRUE); }

// The tab of page `index` as it is drawn: the current one raised.
RECT DrawnTab(const Sheet& s, int index) {
    RECT r = s.tabs[index];
    if (index == s.current) r = RECT{r.left - kRaise, r.top - kRaise, r.right + kRaise, r.bottom + 1};
    return r;
}

// Where a tab's title is drawn, a little higher on the raised tab.
RECT TitleRect(const Sheet& s, int index) {
    RECT text = s.tabs[index];
    if (index == s.current) OffsetRect(&text, 0, -kRaise / 2);
    return text;
}

// A tab: light top and left, dark right side, the title centred; open at the bottom.
void DrawTab(HDC dc, const Sheet& s, int index) {
    const RECT r = DrawnTab(s, index);
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    shell::SysLine(dc, r.left, r.top + 1, r.left + 1, r.bottom, COLOR_BTNHIGHLIGHT);
    shell::SysLine(dc, r.left + 1, r.top, r.right - 1, r.top + 1, COLOR_BTNHIGHLIGHT);
    shell::SysLine(dc, r.right - 2, r.top + 1, r.right - 1, r.bottom, COLOR_BTNSHADOW);
    shell::SysLine(dc, r.right - 1, r.top + 2, r.right, r.bottom, COLOR_3DDKSHADOW);
    RECT text = TitleRect(s, index);
    const std::string title = PageTitle(s.pages[index]);
    DrawTextA(dc, title.c_str(), (int)title.size(), &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

// The focus rectangle round a tab's title, a pixel clear of the text above and below and two
// beside it.
RECT FocusRect(HDC dc, const Sheet& s, int index) {
    const RECT t = TitleRect(s, index);
    const std::string title = PageTitle(s.pages[index]);
    SIZE size{0, 0};
    GetTextExtentPoint32A(dc, title.c_str(), (int)title.size(), &size);
    const int x = t.left + (t.right - t.left - (int)size.cx) / 2, y = t.top + (t.bottom - t.top - (int)size.cy) / 2;
    return RECT{std::max(x - 2, (int)t.left + 1), y - 1, std::min(x + (int)size.cx + 2, (int)t.right - 1),
                y + (int)size.cy + 1};
}

// The pane's raised edge: white and light grey on the top and left, black and dark grey on
// the bottom and right.
void DrawPane(HDC dc, const RECT& a) {
    shell::SysLine(dc, a.left, a.top, a.right - 1, a.top + 1, COLOR_BTNHIGHLIGHT);
    shell::SysLine(dc, a.left, a.top, a.left + 1, a.bottom - 1, COLOR_BTNHIGHLIGHT);
    shell::SysLine(dc, a.left + 1, a.top + 1, a.right - 2, a.top + 2, COLOR_3DLIGHT);
    shell::SysLine(dc, a.left + 1, a.top + 1, a.left + 2, a.bottom - 2, COLOR_3DLIGHT);
    shell::SysLine(dc, a.left, a.bottom - 1, a.right, a.bottom, COLOR_3DDKSHADOW);
    shell::SysLine(dc, a.right - 1, a.top, a.right, a.bottom, COLOR_3DDKSHADOW);
    shell::SysLine(dc, a.left + 1, a.bottom - 2, a.right - 1, a.bottom - 1, COLOR_BTNSHADOW);
    shell::SysLine(dc, a.right - 2, a.top + 1, a.right - 1, a.bottom - 1, COLOR_BTNSHADOW);
}

bool PageHasHelp(const Sheet& s, int index) {
    Page* p = index >= 0 && index < (int)s.pages.size() ? FindPage(s.pages[index]) : nullptr;
    return p && (p->record.dwFlags & PSP_HASHELP);
}

// Leaves the current page (which may refuse) for page `index`, which may refuse to be shown.
bool SelectPage(Sheet& s, int index) {
    if (index < 0 || index >= (int)s.pages.size()) return false;
    if (index == s.current) return true;
    HWND old = PageWindow(s, s.current);
    if (old && Notify(s, old, PSN_KILLACTIVE)) return false;
    HWND next = MakePageWindow(s, index);
    if (!next || Notify(s, next, PSN_SETACTIVE) == -1) return false;
    if (old) ShowWindow(old, SW_HIDE);
    ShowWindow(next, SW_SHOW);
    s.current = index;
    PlaceRows(s);
    InvalidateTabs(s); // the raised tab, and its row, move
    EnableWindow(GetDlgItem(s.window, IDHELP), PageHasHelp(s, index));
    return true;
}

int IndexOf(const Sheet& s, HPROPSHEETPAGE page) {
    auto it = std::find(s.pages.begin(), s.pages.end(), page);
    return it == s.pages.end() ? -1 : (int)(it - s.pages.begin());
}

// OK and Apply: every page made so far applies; one that finds its values invalid keeps the
// sheet open (and is shown, unless it asks not to change pages).
bool Apply(Sheet& s, bool closing) {
    if (HWND cur = PageWindow(s, s.current); cur && Notify(s, cur, PSN_KILLACTIVE)) return false;
    for (size_t i = 0; i < s.pages.size(); ++i) {
        HWND w = PageWindow(s, (int)i);
        if (!w) continue;
        LRESULT r = Notify(s, w, PSN_APPLY, closing);
        if (r == PSNRET_INVALID || r == PSNRET_INVALID_NOCHANGEPAGE) {
            if (r == PSNRET_INVALID) SelectPage(s, (int)i);
            return false;
        }
    }
    s.changed.clear();
    s.applied = true;
    EnableWindow(GetDlgItem(s.window, ID_APPLY_NOW), FALSE);
    return true;
}

INT_PTR Result(const Sheet& s) { return s.restart ? s.restart : s.applied ? 1 : 0; }

void Cancel(Sheet& s) {
    if (HWND cur = PageWindow(s, s.current); cur && Notify(s, cur, PSN_QUERYCANCEL)) return;
    for (size_t i = 0; i < s.pages.size(); ++i)
        if (HWND w = PageWindow(s, (int)i)) Notify(s, w, PSN_RESET);
    EndDialog(s.window, Result(s));
}

void MarkChanged(Sheet& s, HWND page, bool changed) {
    if (changed) s.changed.insert(page);
    else s.changed.erase(page);
    const bool any = !s.changed.empty() && !(s.header->dwFlags & PSH_NOAPPLYNOW);
    EnableWindow(GetDlgItem(s.window, ID_APPLY_NOW), any);
}

// ---- the sheet's procedure, one handler per message ----------------------------------------------

INT_PTR Answer(HWND sheet, LRESULT value) {
    SetWindowLongA(sheet, DWL_MSGRESULT, value);
    return TRUE;
}

std::string Caption(const PROPSHEETHEADERA& h) {
    char text[256] = "";
    if (IS_INTRESOURCE(h.pszCaption)) LoadStringA(h.hInstance, (UINT)(ULONG_PTR)h.pszCaption, text, sizeof text);
    else if (h.pszCaption) lstrcpynA(text, h.pszCaption, sizeof text);
    return (h.dwFlags & PSH_PROPTITLE) ? std::string(text) + " Properties" : std::string(text);
}

// The sheet's own small icon, which its caption and taskbar button show: the header's icon,
// or its module's icon that it names; none when it asks for neither.
void SetSheetIcon(HWND sheet, const PROPSHEETHEADERA& h) {
    HICON icon = 0;
    if (h.dwFlags & PSH_USEHICON) icon = h.hIcon;
    else if (h.dwFlags & PSH_USEICONID) icon = LoadIconA(h.hInstance, h.pszIcon); // a shared icon: never destroyed
    if (icon) SendMessageA(sheet, WM_SETICON, ICON_SMALL, (LPARAM)icon);
}

INT_PTR OnInitDialog(HWND sheet, WPARAM, LPARAM lParam) {
    Sheet& s = *reinterpret_cast<Sheet*>(lParam);
    s.window = sheet;
    SetWindowLongA(sheet, DWL_USER, (LONG_PTR)&s);
    {
        std::lock_guard lock(Lock());
        Sheets()[sheet] = &s;
    }
    SetWindowTextA(sheet, Caption(*s.header).c_str());
    SetSheetIcon(sheet, *s.header);
    s.strip = CreateWindowExA(0, kStripClass, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS, 0, 0, 0, 0,
                              sheet, (HMENU)(UINT_PTR)kStripId, 0, nullptr);
    UINT start = s.header->nStartPage < s.pages.size() ? s.header->nStartPage : 0;
    if (!s.strip || !SelectPage(s, (int)start)) EndDialog(sheet, -1);
    SetFocus(s.strip);
    return FALSE;
}

INT_PTR OnCommand(HWND sheet, WPARAM wParam, LPARAM) {
    Sheet& s = *SheetOf(sheet);
    switch (LOWORD(wParam)) {
    case IDOK:
        if (Apply(s, true)) EndDialog(sheet, Result(s));
        return TRUE;
    case IDCANCEL:
        Cancel(s);
        return TRUE;
    case ID_APPLY_NOW:
        Apply(s, false);
        return TRUE;
    case IDHELP:
        if (HWND cur = PageWindow(s, s.current)) Notify(s, cur, PSN_HELP);
        return TRUE;
    }
    return FALSE;
}

INT_PTR OnSetCurSel(HWND sheet, WPARAM wParam, LPARAM lParam) {
    Sheet& s = *SheetOf(sheet);
    int index = lParam ? IndexOf(s, (HPROPSHEETPAGE)lParam) : (int)wParam;
    return Answer(sheet, SelectPage(s, index));
}

INT_PTR OnChanged(HWND sheet, WPARAM wParam, LPARAM) {
    MarkChanged(*SheetOf(sheet), (HWND)wParam, true);
    return Answer(sheet, 0);
}

INT_PTR OnUnchanged(HWND sheet, WPARAM wParam, LPARAM) {
    MarkChanged(*SheetOf(sheet), (HWND)wParam, false);
    return Answer(sheet, 0);
}

INT_PTR OnPressButton(HWND sheet, WPARAM wParam, LPARAM) {
    static const std::pair<WPARAM, int> kPress[] = {
        {PSBTN_OK, IDOK}, {PSBTN_CANCEL, IDCANCEL}, {PSBTN_APPLYNOW, ID_APPLY_NOW}, {PSBTN_HELP, IDHELP}};
    for (const auto& [button, id] : kPress) {
        HWND control = GetDlgItem(sheet, id);
        if (button == wParam && IsWindowEnabled(control))
            PostMessageA(sheet, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), control);
    }
    return Answer(sheet, 0);
}

INT_PTR OnGetCurrentPage(HWND sheet, WPARAM, LPARAM) {
    const Sheet& s = *SheetOf(sheet);
    return Answer(sheet, PageWindow(s, s.current));
}

INT_PTR OnApply(HWND sheet, WPARAM, LPARAM) { return Answer(sheet, Apply(*SheetOf(sheet), false)); }

INT_PTR OnRestartWindows(HWND sheet, WPARAM, LPARAM) {
    SheetOf(sheet)->restart = ID_PSRESTARTWINDOWS;
    return Answer(sheet, 0);
}

INT_PTR OnRebootSystem(HWND sheet, WPARAM, LPARAM) {
    SheetOf(sheet)->restart = ID_PSREBOOTSYSTEM;
    return Answer(sheet, 0);
}

INT_PTR OnDestroy(HWND sheet, WPARAM, LPARAM) {
    std::lock_guard lock(Lock());
    Sheets().erase(sheet);
    return FALSE;
}

struct SheetHandler {
    UINT message;
    INT_PTR (*handle)(HWND sheet, WPARAM wParam, LPARAM lParam);
};
const SheetHandler kSheetHandlers[] = {
    {WM_INITDIALOG, OnInitDialog},     {WM_COMMAND, OnCommand},
    {PSM_SETCURSEL, OnSetCurSel},      {PSM_CHANGED, OnChanged},
    {PSM_UNCHANGED, OnUnchanged},      {PSM_PRESSBUTTON, OnPressButton},
    {PSM_GETCURRENTPAGEHWND, OnGetCurrentPage}, {PSM_APPLY, OnApply},
    {PSM_RESTARTWINDOWS, OnRestartWindows},     {PSM_REBOOTSYSTEM, OnRebootSystem},
    {WM_DESTROY, OnDestroy},
};

INT_PTR CALLBACK SheetProc(HWND sheet, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_INITDIALOG && !SheetOf(sheet)) return FALSE;
    for (const SheetHandler& h : kSheetHandlers)
        if (h.message == message) return h.handle(sheet, wParam, lParam);
    return FALSE;
}

// ---- the tab strip, one handler per message -----------------------------------------------------------

Sheet* SheetOfStrip(HWND strip) {
    HWND sheet = GetParent(strip);
    return sheet ? SheetOf(sheet) : nullptr;
}

// The tab rows over the pane; the current tab last, so that it stands over its neighbours and
// breaks the pane's top edge, with the focus rectangle round its title while the strip has
// the focus.
LRESULT OnStripPaint(HWND strip, Sheet& s, WPARAM, LPARAM) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(strip, &ps);
    RECT client;
    GetClientRect(strip, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    HGDIOBJ font = SelectObject(dc, (HGDIOBJ)SendMessageA(s.window, WM_GETFONT, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    for (int i = 0; i < (int)s.tabs.size(); ++i)
        if (i != s.current) DrawTab(dc, s, i);
    DrawPane(dc, s.pane);
    if (s.current >= 0 && s.current < (int)s.tabs.size()) {
        DrawTab(dc, s, s.current);
        if (GetFocus() == strip) {
            const RECT focus = FocusRect(dc, s, s.current);
            DrawFocusRect(dc, &focus);
        }
    }
    SelectObject(dc, font);
    EndPaint(strip, &ps);
    return 0;
}

// A click on a tab takes the focus and shows the tab's page.
LRESULT OnStripButtonDown(HWND strip, Sheet& s, WPARAM, LPARAM lParam) {
    SetFocus(strip);
    const POINT at{(SHORT)LOWORD(lParam), (SHORT)HIWORD(lParam)};
    for (int i = 0; i < (int)s.tabs.size(); ++i) {
        const RECT tab = DrawnTab(s, i);
        if (PtInRect(&tab, at)) {
            SelectPage(s, i);
            break;
        }
    }
    return 0;
}

// The arrows show the page of the tab before or after the current one.
LRESULT OnStripKeyDown(HWND, Sheet& s, WPARAM key, LPARAM) {
    if (key == VK_LEFT || key == VK_UP) SelectPage(s, s.current - 1);
    if (key == VK_RIGHT || key == VK_DOWN) SelectPage(s, s.current + 1);
    return 0;
}

LRESULT OnStripFocus(HWND, Sheet& s, WPARAM, LPARAM) {
    InvalidateTabs(s);
    return 0;
}

LRESULT OnStripDlgCode(HWND, Sheet&, WPARAM, LPARAM) { return DLGC_WANTARROWS; }

struct StripHandler {
    UINT message;
    LRESULT (*handle)(HWND strip, Sheet& s, WPARAM wParam, LPARAM lParam);
};
const StripHandler kStripHandlers[] = {
    {WM_PAINT, OnStripPaint},     {WM_LBUTTONDOWN, OnStripButtonDown}, {WM_KEYDOWN, OnStripKeyDown},
    {WM_SETFOCUS, OnStripFocus},  {WM_KILLFOCUS, OnStripFocus},        {WM_GETDLGCODE, OnStripDlgCode},
};

LRESULT CALLBACK StripProc(HWND strip, UINT message, WPARAM wParam, LPARAM lParam) {
    if (Sheet* s = SheetOfStrip(strip))
        for (const StripHandler& h : kStripHandlers)
            if (h.message == message) return h.handle(strip, *s, wParam, lParam);
    return DefWindowProcA(strip, message, wParam, lParam);
}

// The pages a header names, made from records where it gives records.
std::vector<HPROPSHEETPAGE> HeaderPages(const PROPSHEETHEADERA& h) {
    std::vector<HPROPSHEETPAGE> pages;
    for (UINT i = 0; i < h.nPages; ++i) {
        HPROPSHEETPAGE page = 0;
        if (h.dwFlags & PSH_PROPSHEETPAGE) {
            const BYTE* records = reinterpret_cast<const BYTE*>(h.ppsp);
            page = CreatePropertySheetPageA(
                reinterpret_cast<LPCPROPSHEETPAGEA>(records + (size_t)i * (h.ppsp ? h.ppsp->dwSize : 0)));
        } else if (h.phpage) {
            page = h.phpage[i];
        }
        if (FindPage(page)) pages.push_back(page);
    }
    return pages;
}

} // namespace

void RegisterSheetTabStripClass() {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = StripProc;
    wc.hCursor = LoadCursorA(0, IDC_ARROW);
    wc.lpszClassName = kStripClass;
    PlatUserRegisterSystemClass(&wc);
}

HPROPSHEETPAGE WINAPI CreatePropertySheetPageA(LPCPROPSHEETPAGEA record) try {
    if (!record || record->dwSize < PROPSHEETPAGEA_V1_SIZE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto page = std::make_unique<Page>();
    memcpy(&page->record, record, sizeof page->record);
    page->record.dwSize = PROPSHEETPAGEA_V1_SIZE; // what this sheet knows of the record
    if ((record->dwFlags & PSP_USECALLBACK) && record->pfnCallback &&
        !record->pfnCallback(0, PSPCB_CREATE, &page->record))
        return 0;
    HPROPSHEETPAGE handle;
    {
        std::lock_guard lock(Lock());
        handle = Pages().Add(HandleKind::PropertySheetPage, std::move(page));
    }
    if (!handle) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    if ((record->dwFlags & PSP_USEREFPARENT) && record->pcRefParent) ++*record->pcRefParent;
    return handle;
} catch (...) {
    return plat::CallFailed(0);
}

BOOL WINAPI DestroyPropertySheetPage(HPROPSHEETPAGE handle) {
    std::unique_ptr<Page> page;
    {
        std::lock_guard lock(Lock());
        auto taken = Pages().Take(handle, HandleKind::PropertySheetPage);
        if (!taken) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        page = std::move(*taken);
    }
    if (page->window && IsWindow(page->window)) DestroyWindow(page->window);
    PROPSHEETPAGEA& r = page->record;
    if ((r.dwFlags & PSP_USECALLBACK) && r.pfnCallback) r.pfnCallback(0, PSPCB_RELEASE, &r);
    if ((r.dwFlags & PSP_USEREFPARENT) && r.pcRefParent) --*r.pcRefParent;
    return TRUE;
}

INT_PTR WINAPI PropertySheetA(LPCPROPSHEETHEADERA header) try {
    if (!header || header->dwSize < sizeof(PROPSHEETHEADERA) || (header->dwFlags & PSH_MODELESS)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    Sheet s{header, HeaderPages(*header)};
    INT_PTR result = -1;
    if (!s.pages.empty()) {
        std::vector<WORD> tmpl = SheetTemplate();
        result = DialogBoxIndirectParamA(header->hInstance, reinterpret_cast<LPCDLGTEMPLATEA>(tmpl.data()),
                                         header->hwndParent, SheetProc, (LPARAM)&s);
    }
    for (HPROPSHEETPAGE page : s.pages) DestroyPropertySheetPage(page);
    return result;
} catch (...) {
    return plat::CallFailed(-1);
}

// ---- for the simulated user --------------------------------------------------------------------

BOOL PlatIsPropertySheet(HWND window) {
    std::lock_guard lock(Lock());
    return Sheets().count(window) != 0;
}

UINT PlatPropertySheetPageCount(HWND window) {
    std::lock_guard lock(Lock());
    auto it = Sheets().find(window);
    return it == Sheets().end() ? 0 : (UINT)it->second->pages.size();
}

BOOL PlatPropertySheetPageTitle(HWND window, UINT index, LPSTR title, UINT size) {
    HPROPSHEETPAGE page;
    {
        std::lock_guard lock(Lock());
        auto it = Sheets().find(window);
        if (it == Sheets().end() || index >= it->second->pages.size() || !title || size == 0) return FALSE;
        page = it->second->pages[index];
    }
    lstrcpynA(title, PageTitle(page).c_str(), (int)size);
    return TRUE;
}

BOOL PlatPropertySheetTabRect(HWND window, UINT index, RECT* rect) {
    HWND strip;
    {
        std::lock_guard lock(Lock());
        auto it = Sheets().find(window);
        if (it == Sheets().end() || index >= it->second->tabs.size() || !rect) return FALSE;
        *rect = DrawnTab(*it->second, (int)index);
        strip = it->second->strip;
    }
    POINT corner{rect->left, rect->top};
    ClientToScreen(strip, &corner);
    OffsetRect(rect, corner.x - rect->left, corner.y - rect->top);
    return TRUE;
}
