// Dialogs: templates from the modules' tables and in memory, modal loops (nested as deep as
// the program goes), the dialog manager's keyboard (IsDialogMessageA) and DefDlgProcA, and
// the dialog item helpers.
//
// Dialog units: the system font gives base units of 8 x 16 pixels (GetDialogBaseUnits); a
// template's own font of n points gives (3n + 2) / 4 x (13n + 4) / 8, so 6 x 13 for the
// usual 8 points. A template's x and y place the client area, relative to the owner's
// client area unless DS_ABSALIGN.
#include <cstring>
#include <memory>
#include <utility>

#include "plat/guarded.h"
#include "plat/resources.h"
#include "user_internal.h"
#include "look.h"

namespace user {

namespace {

constexpr int kSystemBaseX = 8;
constexpr int kSystemBaseY = 16;

std::string ReadSzOrOrd(const BYTE*& p) {
    WORD first;
    memcpy(&first, p, 2);
    if (first == 0) {
        p += 2;
        return "";
    }
    if (first == 0xFFFF) {
        WORD ord;
        memcpy(&ord, p + 2, 2);
        p += 4;
        return "#" + std::to_string(ord);
    }
    std::vector<WCHAR> s;
    for (;;) {
        WCHAR c;
        memcpy(&c, p, 2);
        p += 2;
        if (!c) break;
        s.push_back(c);
    }
    return Utf16ToAnsi(s.data(), s.size());
}

const BYTE* AlignDword(const BYTE* p, const BYTE* base) {
    size_t off = (size_t)(p - base);
    return base + ((off + 3) & ~(size_t)3);
}

std::string ItemClassName(const std::string& s) {
    static const char* kOrdinals[] = {"BUTTON", "EDIT", "STATIC", "LISTBOX", "SCROLLBAR", "COMBOBOX"};
    if (s.size() > 1 && s[0] == '#') {
        unsigned long n = strtoul(s.c_str() + 1, nullptr, 10);
        if (n >= 0x80 && n <= 0x85) return kOrdinals[n - 0x80];
    }
    return s;
}

template <typename T>
T Read(const BYTE*& p) {
    T v;
    memcpy(&v, p, sizeof v);
    p += sizeof v;
    return v;
}

// The template's own part: styles, place and size, menu, class, caption and font. Returns
// the number of items.
WORD ParseTemplateHeader(const BYTE*& p, bool ex, DialogLayout* layout) {
    if (ex) {
        p += 4;
        layout->helpId = Read<DWORD>(p);
        layout->exStyle = Read<DWORD>(p);
        layout->style = Read<DWORD>(p);
    } else {
        layout->style = Read<DWORD>(p);
        layout->exStyle = Read<DWORD>(p);
    }
    WORD count = Read<WORD>(p);
    layout->x = Read<short>(p);
    layout->y = Read<short>(p);
    layout->cx = Read<short>(p);
    layout->cy = Read<short>(p);
    layout->menu = ReadSzOrOrd(p);
    layout->className = ReadSzOrOrd(p);
    layout->caption = ReadSzOrOrd(p);
    if (layout->caption.size() > 1 && layout->caption[0] == '#') layout->caption.clear();
    if (layout->style & DS_SETFONT) {
        layout->hasFont = true;
        layout->fontSize = Read<WORD>(p);
        if (ex) p += 4; // weight, italic, character set
        layout->fontName = ReadSzOrOrd(p);
    }
    return count;
}

DialogItemRecord ParseTemplateItem(const BYTE*& p, bool ex) {
    DialogItemRecord item;
    if (ex) {
        item.helpId = Read<DWORD>(p);
        item.exStyle = Read<DWORD>(p);
        item.style = Read<DWORD>(p);
    } else {
        item.style = Read<DWORD>(p);
        item.exStyle = Read<DWORD>(p);
    }
    item.x = Read<short>(p);
    item.y = Read<short>(p);
    item.cx = Read<short>(p);
    item.cy = Read<short>(p);
    item.id = ex ? (int)Read<DWORD>(p) : (int)Read<WORD>(p);
    item.className = ItemClassName(ReadSzOrOrd(p));
    item.text = ReadSzOrOrd(p);
    WORD extra = Read<WORD>(p);
    if (extra) {
        item.creationData = p;
        p += extra;
    }
    return item;
}

// Parses DLGTEMPLATE (and the extended form, which starts with version 1 and 0xFFFF).
bool ParseTemplate(const void* data, DialogLayout* layout) {
    const BYTE* base = static_cast<const BYTE*>(data);
    const BYTE* p = base;
    WORD ver, sig;
    memcpy(&ver, p, 2);
    memcpy(&sig, p + 2, 2);
    bool ex = ver == 1 && sig == 0xFFFF;
    WORD count = ParseTemplateHeader(p, ex, layout);
    for (WORD i = 0; i < count; ++i) {
        p = AlignDword(p, base);
        layout->items.push_back(ParseTemplateItem(p, ex));
    }
    return true;
}

bool SpecFromResource(HINSTANCE instance, LPCSTR name, DialogLayout* layout) {
    bool bad = false;
    const ModuleResources* res = ResourcesOf(instance, &bad);
    if (bad) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    for (size_t i = 0; res && i < res->dialogCount; ++i) {
        const ResDialog& d = res->dialogs[i];
        if (!ResourceNameMatches(d.id, d.name, name)) continue;
        layout->style = d.style | (d.fontName ? DS_SETFONT : 0);
        layout->exStyle = d.exStyle;
        layout->x = d.x;
        layout->y = d.y;
        layout->cx = d.cx;
        layout->cy = d.cy;
        layout->caption = d.caption ? d.caption : "";
        layout->className = d.className ? d.className : "";
        layout->hasFont = d.fontName != nullptr;
        layout->fontSize = d.fontSize;
        layout->fontName = d.fontName ? d.fontName : "";
        for (size_t k = 0; k < d.itemCount; ++k) {
            const ResDialogItem& r = d.items[k];
            DialogItemRecord item;
            item.className = r.className ? r.className : "STATIC";
            item.id = r.id;
            item.text = r.text ? r.text : "";
            item.style = r.style;
            item.exStyle = r.exStyle;
            item.x = r.x;
            item.y = r.y;
            item.cx = r.cx;
            item.cy = r.cy;
            layout->items.push_back(item);
        }
        return true;
    }
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return false;
}

struct Snapshot {
    HWND hwnd;
    DWORD style;
    int id;
};

std::vector<Snapshot> Children(HWND dialog) {
    std::vector<Snapshot> out;
    Lock lock;
    Window* d = LiveWindow(dialog);
    if (!d) return out;
    for (Window* c : d->children) out.push_back(Snapshot{c->hwnd, c->style, (int)c->id});
    return out;
}

bool IsDescendant(HWND ancestor, HWND hwnd) {
    Lock lock;
    Window* a = LiveWindow(ancestor);
    return a && IsWithin(LiveWindow(hwnd), a);
}

HWND FirstTabItem(HWND dialog) try {
    return GetNextDlgTabItem(dialog, 0, FALSE);
} catch (...) {
    return plat::CallFailed(0);
}

void RestoreFocus(HWND dialog) {
    HWND save = 0;
    {
        Lock lock;
        if (DialogData* d = DialogOf(dialog)) save = d->focusSave;
    }
    if (save && IsWindow(save) && IsDescendant(dialog, save)) {
        DialogSetFocus(dialog, save);
        return;
    }
    if (HWND first = FirstTabItem(dialog)) DialogSetFocus(dialog, first);
}

void SaveFocus(HWND dialog) {
    Lock lock;
    DialogData* d = DialogOf(dialog);
    Window* dw = LiveWindow(dialog);
    if (d && dw && FocusWithinLocked(dw)) d->focusSave = UserState().focus;
}

DWORD DlgCode(HWND hwnd, MSG* msg) { return (DWORD)SendMessageA(hwnd, WM_GETDLGCODE, msg ? msg->wParam : 0, (LPARAM)msg); }

bool IsPushButton(HWND hwnd) {
    return (DlgCode(hwnd, nullptr) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

} // namespace

DialogData* DialogOf(HWND hwnd) {
    Window* w = LiveWindow(hwnd);
    return w ? w->dlg : nullptr;
}

void DialogSetFocus(HWND dialog, HWND control) {
    if (DlgCode(control, nullptr) & DLGC_HASSETSEL) SendMessageA(control, EM_SETSEL, 0, -1);
    SetFocusInternal(control);
}

namespace {

// Where a dialog goes and how it looks, in pixels, from its template in dialog units.
struct DialogFrame {
    DWORD style, exStyle;
    int baseX = kSystemBaseX, baseY = kSystemBaseY;
    RECT rect; // the window rectangle on the screen (in the parent for a child dialog)
    int X(int units) const { return MulDivRound(units, baseX, 4); }
    int Y(int units) const { return MulDivRound(units, baseY, 8); }
};

DialogFrame FrameOf(const DialogLayout& layout, HWND owner, bool modal, bool menu) {
    DialogFrame f{layout.style, layout.exStyle};
    if (layout.hasFont && layout.fontSize) {
        f.baseX = (layout.fontSize * 3 + 2) / 4;
        f.baseY = (layout.fontSize * 13 + 4) / 8;
    }
    if (f.style & DS_MODALFRAME) f.exStyle |= WS_EX_DLGMODALFRAME;
    if (f.style & DS_CONTEXTHELP) f.exStyle |= WS_EX_CONTEXTHELP;
    if (f.style & DS_CONTROL) {
        f.style &= ~(WS_CAPTION | WS_SYSMENU);
        f.exStyle |= WS_EX_CONTROLPARENT;
    }
    if (modal) f.style &= ~WS_DISABLED;
    RECT r{0, 0, f.X(layout.cx), f.Y(layout.cy)};
    AdjustWindowRectEx(&r, f.style, menu, f.exStyle);
    int w = r.right - r.left, h = r.bottom - r.top;
    POINT at{f.X(layout.x) + r.left, f.Y(layout.y) + r.top};
    if (!(f.style & WS_CHILD) && (f.style & DS_CENTER)) {
        RECT area;
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
        at = POINT{area.left + (area.right - area.left - w) / 2, area.top + (area.bottom - area.top - h) / 2};
    } else if (!(f.style & WS_CHILD) && owner && !(f.style & DS_ABSALIGN)) {
        ClientToScreen(owner, &at);
    }
    f.rect = RECT{at.x, at.y, at.x + w, at.y + h};
    return f;
}

bool AttachDialogData(HWND hwnd, const DialogFrame& f, HINSTANCE instance, bool modal) {
    auto data = std::make_unique<DialogData>();
    data->modal = modal;
    data->baseX = f.baseX;
    data->baseY = f.baseY;
    data->instance = instance;
    Lock lock;
    Window* win = LiveWindow(hwnd);
    if (!win) return false;
    delete win->dlg;
    win->dlg = data.release();
    return true;
}

// The template's font, made for the dialog and kept with it (deleted at WM_NCDESTROY); 0 for
// a template without one.
HFONT AdoptDialogFont(HWND hwnd, const DialogLayout& layout) {
    if (!layout.hasFont || !layout.fontSize) return 0;
    HFONT font = look::CreateDialogFont(layout.fontSize, FW_NORMAL, layout.fontName.c_str());
    {
        Lock lock;
        DialogData* d = DialogOf(hwnd);
        if (d && font) {
            d->font = font;
            return font;
        }
    }
    if (font) DeleteObject(font);
    return 0;
}

// The styles a control of the template is made with. Every program the machine runs is made
// for Windows 95 or NT 4.0, so every dialog has their look (the one DS_3DLOOK asks for in an
// older program's dialog): a bordered control gets the sunken client edge in place of the
// flat black frame. A caption (border and dialog frame together) stays.
void ItemStyles(const DialogItemRecord& item, DWORD* style, DWORD* exStyle) {
    *style = item.style | WS_CHILD;
    *exStyle = item.exStyle | WS_EX_NOPARENTNOTIFY;
    if ((*style & WS_CAPTION) != WS_BORDER) return;
    *style &= ~WS_BORDER;
    *exStyle |= WS_EX_CLIENTEDGE;
}

// The controls of the template; the first default push button becomes the default. False
// when one failed (unless DS_NOFAILCREATE) or the dialog went.
bool CreateDialogItems(HWND hwnd, const DialogLayout& layout, const DialogFrame& f, HINSTANCE instance, HFONT font) {
    for (const DialogItemRecord& item : layout.items) {
        DWORD style, exStyle;
        ItemStyles(item, &style, &exStyle);
        HWND c = CreateWindowExA(exStyle, item.className.c_str(), item.text.c_str(), style, f.X(item.x), f.Y(item.y),
                                 f.X(item.cx), f.Y(item.cy), hwnd, (HMENU)(UINT)(WORD)item.id, instance,
                                 (LPVOID)item.creationData);
        if (c && font) SendMessageA(c, WM_SETFONT, (WPARAM)font, FALSE);
        if (c && item.helpId) SetWindowContextHelpId(c, item.helpId);
        if (!c && !(f.style & DS_NOFAILCREATE)) {
            DestroyWindow(hwnd);
            return false;
        }
        if (!IsWindow(hwnd)) return false;
        if (c && (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON && ItemClassName(item.className) == "BUTTON") {
            Lock lock;
            if (DialogData* d = DialogOf(hwnd))
                if (!d->defId) d->defId = (UINT)(WORD)item.id;
        }
    }
    return true;
}

// WM_INITDIALOG; a nonzero answer asks for the usual focus (the procedure may have changed the
// tab order meanwhile). A control dialog made hidden, such as a property-sheet page or a child
// dialog of one, takes no focus by this: its host decides when it is shown. False when the
// dialog went.
bool InitDialog(HWND hwnd, DWORD style, LPARAM param) {
    HWND focus = FirstTabItem(hwnd);
    const bool takesFocus = !(style & DS_CONTROL) || (style & WS_VISIBLE);
    if (SendMessageA(hwnd, WM_INITDIALOG, focus, param) && IsWindow(hwnd) && takesFocus)
        if ((focus = FirstTabItem(hwnd))) DialogSetFocus(hwnd, focus);
    return IsWindow(hwnd);
}

} // namespace

HWND CreateDialogFromLayout(HINSTANCE instance, const DialogLayout& layout, HWND owner, DLGPROC proc, LPARAM param,
                          bool modal) {
    HMENU menu = 0;
    if (!layout.menu.empty() && !(layout.style & WS_CHILD)) menu = LoadMenuA(instance, layout.menu.c_str());
    DialogFrame f = FrameOf(layout, owner, modal, menu != 0);
    std::string cls = layout.className.empty() ? "#32770" : layout.className;
    const RECT& r = f.rect;
    HWND hwnd = CreateWindowExA(f.exStyle, cls.c_str(), layout.caption.c_str(), f.style & ~WS_VISIBLE, r.left, r.top,
                                r.right - r.left, r.bottom - r.top, owner, (f.style & WS_CHILD) ? 0 : menu, instance,
                                (LPVOID)param);
    if (!hwnd) {
        if (menu) DestroyMenu(menu);
        return 0;
    }
    try {
        if (!AttachDialogData(hwnd, f, instance, modal)) return 0;
        if (layout.helpId) SetWindowContextHelpId(hwnd, layout.helpId);
        const HFONT font = AdoptDialogFont(hwnd, layout);
        SetWindowLongA(hwnd, DWL_DLGPROC, (LONG_PTR)proc);
        if (!CreateDialogItems(hwnd, layout, f, instance, font) || !InitDialog(hwnd, layout.style, param)) return 0;
    } catch (...) {
        DestroyWindow(hwnd); // no half-made dialog stays
        throw;
    }
    if ((layout.style & WS_VISIBLE) && !IsWindowVisible(hwnd) && !(f.style & WS_CHILD)) ShowWindow(hwnd, SW_SHOWNORMAL);
    else if ((layout.style & WS_VISIBLE) && (f.style & WS_CHILD)) ShowWindow(hwnd, SW_SHOWNA);
    return hwnd;
}

INT_PTR RunModalDialog(HWND hwnd, HWND owner) {
    bool disabledOwner = false;
    if (owner && IsWindowEnabled(owner)) {
        EnableWindow(owner, FALSE);
        disabledOwner = true;
    }
    auto ended = [&]() {
        Lock lock;
        DialogData* d = DialogOf(hwnd);
        return !d || d->ended;
    };
    {
        Lock lock;
        if (DialogData* d = DialogOf(hwnd)) d->ownerDisabled = disabledOwner;
    }
    if (!ended() && !IsWindowVisible(hwnd)) ShowWindow(hwnd, SW_SHOWNORMAL);
    MSG msg;
    while (!ended()) {
        if (!GetMessageA(&msg, 0, 0, 0)) {
            // WM_QUIT ends every modal loop on its way out to the program's own loop.
            PostQuitMessage((int)msg.wParam);
            break;
        }
        if (!IsDialogMessageA(hwnd, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    INT_PTR result = -1;
    bool stillDisabled = false;
    {
        Lock lock;
        if (DialogData* d = DialogOf(hwnd)) {
            if (d->ended) result = d->result;
            stillDisabled = d->ownerDisabled;
        } else {
            stillDisabled = disabledOwner;
        }
    }
    if (owner && stillDisabled) EnableWindow(owner, TRUE);
    if (IsWindow(hwnd)) DestroyWindow(hwnd);
    return result;
}

} // namespace user

using namespace user;

namespace {

HWND ModalOwner(HWND owner) {
    Lock lock;
    Window* w = LiveWindow(owner);
    if (!w || w == UserState().desktop) return 0;
    return TopLevelOf(w)->hwnd;
}

} // namespace

WINBASEAPI HWND WINAPI CreateDialogParamA(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param) try {
    DialogLayout layout;
    if (!SpecFromResource(instance, name, &layout)) return 0;
    return CreateDialogFromLayout(instance, layout, owner, proc, param, false);
} catch (...) {
    return plat::CallFailed(0);
}

WINBASEAPI HWND WINAPI CreateDialogIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA tmpl, HWND owner, DLGPROC proc,
                                                  LPARAM param) try {
    DialogLayout layout;
    if (!tmpl || !ParseTemplate(tmpl, &layout)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return CreateDialogFromLayout(instance, layout, owner, proc, param, false);
} catch (...) {
    return plat::CallFailed(0);
}

PLATUSERAPI HWND PlatUserCreateChildDialog(HINSTANCE instance, LPCSTR name, LPCDLGTEMPLATEA tmpl, HWND parent,
                                           DLGPROC proc, LPARAM param) try {
    DialogLayout layout;
    if (name ? !SpecFromResource(instance, name, &layout) : (!tmpl || !ParseTemplate(tmpl, &layout))) {
        if (!name) SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    layout.style &= ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME | WS_VISIBLE | WS_DISABLED);
    layout.style |= WS_CHILD | DS_CONTROL;
    return CreateDialogFromLayout(instance, layout, parent, proc, param, false);
} catch (...) {
    return plat::CallFailed(0);
}

WINBASEAPI INT_PTR WINAPI DialogBoxParamA(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param) try {
    DialogLayout layout;
    if (!SpecFromResource(instance, name, &layout)) return -1;
    owner = ModalOwner(owner);
    HWND hwnd = CreateDialogFromLayout(instance, layout, owner, proc, param, true);
    if (!hwnd) return -1;
    return RunModalDialog(hwnd, owner);
} catch (...) {
    return plat::CallFailed(-1);
}

WINBASEAPI INT_PTR WINAPI DialogBoxIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA tmpl, HWND owner, DLGPROC proc,
                                                  LPARAM param) try {
    DialogLayout layout;
    if (!tmpl || !ParseTemplate(tmpl, &layout)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    owner = ModalOwner(owner);
    HWND hwnd = CreateDialogFromLayout(instance, layout, owner, proc, param, true);
    if (!hwnd) return -1;
    return RunModalDialog(hwnd, owner);
} catch (...) {
    return plat::CallFailed(-1);
}

WINBASEAPI BOOL WINAPI EndDialog(HWND hwnd, INT_PTR result) {
    HWND owner;
    bool reenable;
    {
        Lock lock;
        Window* w = CheckedWindow(hwnd);
        if (!w) return FALSE;
        DialogData* d = w->dlg;
        if (!d) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        d->ended = true;
        d->result = result;
        owner = IsTopLevel(w) ? w->owner : 0;
        reenable = d->modal && d->ownerDisabled;
        d->ownerDisabled = false;
    }
    if (owner && reenable) EnableWindow(owner, TRUE);
    SetWindowPos(hwnd, 0, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    PostMessageA(hwnd, WM_NULL, 0, 0); // wakes the modal loop
    return TRUE;
}

namespace {

// ---- the dialog manager's keys ---------------------------------------------------------------------

// Tab and Shift+Tab move the focus through the tab stops.
void TabKey(HWND dialog) {
    HWND focus = GetFocus();
    if (!IsDescendant(dialog, focus)) focus = 0;
    HWND next = GetNextDlgTabItem(dialog, focus, GetKeyState(VK_SHIFT) < 0);
    if (next) DialogSetFocus(dialog, next);
}

// The arrows move the focus within its group, and the choice of a group of automatic radio
// buttons with it.
void ArrowKey(HWND dialog, WPARAM key) {
    HWND focus = GetFocus();
    if (!IsDescendant(dialog, focus)) return;
    HWND next = GetNextDlgGroupItem(dialog, focus, key == VK_LEFT || key == VK_UP);
    if (!next || next == focus) return;
    DialogSetFocus(dialog, next);
    DWORD style = (DWORD)GetWindowLongA(next, GWL_STYLE);
    if ((DlgCode(next, nullptr) & DLGC_RADIOBUTTON) && (style & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
        SendMessageA(next, BM_CLICK, 0, 0);
}

// Enter clicks the push button with the focus, else the default one (IDOK without one); a
// disabled one beeps.
void ReturnKey(HWND dialog) {
    HWND focus = GetFocus();
    int id;
    HWND item;
    if (focus && IsDescendant(dialog, focus) && IsPushButton(focus) && IsWindowEnabled(focus)) {
        id = GetDlgCtrlID(focus);
        item = focus;
    } else {
        DWORD def = (DWORD)SendMessageA(dialog, DM_GETDEFID, 0, 0);
        id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
        item = GetDlgItem(dialog, id);
    }
    if (item && !IsWindowEnabled(item)) {
        MessageBeep(0);
        return;
    }
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)item);
}

// A key the dialog manager takes; false when the control wants it.
bool DialogKey(HWND dialog, MSG* msg) {
    DWORD code = DlgCode(msg->hwnd, msg);
    if (code & DLGC_WANTMESSAGE) return false;
    switch (msg->wParam) {
    case VK_TAB:
        if (code & DLGC_WANTTAB) return false;
        TabKey(dialog);
        return true;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
        if (code & DLGC_WANTARROWS) return false;
        ArrowKey(dialog, msg->wParam);
        return true;
    case VK_ESCAPE:
    case VK_CANCEL:
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), (LPARAM)GetDlgItem(dialog, IDCANCEL));
        return true;
    case VK_RETURN:
    case VK_EXECUTE:
        ReturnKey(dialog);
        return true;
    }
    return false;
}

} // namespace

WINBASEAPI BOOL WINAPI IsDialogMessageA(HWND dialog, LPMSG msg) {
    if (!msg || !msg->hwnd) return FALSE;
    if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
    if (msg->message == WM_KEYDOWN && DialogKey(dialog, msg)) return TRUE;
    TranslateMessage(msg);
    DispatchMessageA(msg);
    return TRUE;
}

// ---- DefDlgProcA -----------------------------------------------------------------------------------

namespace {

// Messages whose answer is the dialog procedure's own result, not DWL_MSGRESULT.
bool AnswersDirectly(UINT msg) {
    switch (msg) {
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
    case WM_INITDIALOG:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        return true;
    }
    return false;
}

// Calls the dialog procedure (DWL_DLGPROC) with DWL_MSGRESULT cleared; true when it took
// the message, with its answer in `result`.
bool CallDialogProc(Message& m, LRESULT* result) {
    DLGPROC proc = nullptr;
    {
        Lock lock;
        Window* w = LiveWindow(m.hwnd);
        if (!w) {
            *result = 0;
            return true;
        }
        if (w->extra.size() > DWL_DLGPROC / 4) {
            proc = (DLGPROC)w->extra[DWL_DLGPROC / 4];
            w->extra[DWL_MSGRESULT / 4] = 0;
        }
    }
    INT_PTR r = proc ? proc(m.hwnd, m.msg, m.wParam, m.lParam) : 0;
    if (!r) return false;
    *result = r;
    if (AnswersDirectly(m.msg)) return true;
    Lock lock;
    Window* w = LiveWindow(m.hwnd);
    if (w && !w->extra.empty()) *result = w->extra[DWL_MSGRESULT / 4];
    return true;
}

LRESULT OnShowWindow(Message& m) {
    if (!m.wParam) SaveFocus(m.hwnd);
    return DefWindowProcA(m.hwnd, m.msg, m.wParam, m.lParam);
}

LRESULT OnActivate(Message& m) {
    if (LOWORD(m.wParam) != WA_INACTIVE) RestoreFocus(m.hwnd);
    else SaveFocus(m.hwnd);
    return 0;
}

LRESULT OnSetFocus(Message& m) {
    RestoreFocus(m.hwnd);
    return 0;
}

// The old default button turns into a plain push button, the new one into the default.
LRESULT OnSetDefId(Message& m) {
    UINT old = 0;
    {
        Lock lock;
        DialogData* d = DialogOf(m.hwnd);
        if (!d) return FALSE;
        old = std::exchange(d->defId, (UINT)m.wParam);
    }
    if (old && old != m.wParam)
        if (HWND b = GetDlgItem(m.hwnd, (int)old))
            if (DlgCode(b, nullptr) & DLGC_DEFPUSHBUTTON) SendMessageA(b, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    if (HWND b = GetDlgItem(m.hwnd, (int)m.wParam))
        if (DlgCode(b, nullptr) & DLGC_UNDEFPUSHBUTTON) SendMessageA(b, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    return TRUE;
}

// The default set with DM_SETDEFID, else the first default push button.
LRESULT OnGetDefId(Message& m) {
    {
        Lock lock;
        DialogData* d = DialogOf(m.hwnd);
        if (d && d->defId) return MAKELONG(d->defId, DC_HASDEFID);
    }
    for (auto& c : Children(m.hwnd))
        if (DlgCode(c.hwnd, nullptr) & DLGC_DEFPUSHBUTTON) return MAKELONG(c.id, DC_HASDEFID);
    return 0;
}

// To the control named (LOWORD(lParam) set) or the next or previous tab stop.
LRESULT OnNextDlgCtl(Message& m) {
    HWND target;
    if (LOWORD(m.lParam)) {
        target = (HWND)m.wParam;
    } else {
        HWND focus = GetFocus();
        if (!IsDescendant(m.hwnd, focus)) focus = 0;
        target = GetNextDlgTabItem(m.hwnd, focus, m.wParam != 0);
    }
    if (target) DialogSetFocus(m.hwnd, target);
    return 0;
}

// Closing is cancelling, unless the cancel button is disabled.
LRESULT OnClose(Message& m) {
    HWND cancel = GetDlgItem(m.hwnd, IDCANCEL);
    if (!cancel || IsWindowEnabled(cancel))
        PostMessageA(m.hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), (LPARAM)cancel);
    return 0;
}

// The dialog's background: the brush its procedure gives for WM_CTLCOLORDLG (the button face
// by default).
LRESULT OnEraseBackground(Message& m) {
    HDC dc = (HDC)m.wParam;
    HBRUSH brush = (HBRUSH)SendMessageA(m.hwnd, WM_CTLCOLORDLG, m.wParam, (LPARAM)m.hwnd);
    if (!brush) brush = GetSysColorBrush(COLOR_3DFACE);
    RECT rc;
    if (dc && GetClientRect(m.hwnd, &rc)) FillRect(dc, &rc, brush);
    return 1;
}

LRESULT OnGetFont(Message& m) {
    Lock lock;
    DialogData* d = DialogOf(m.hwnd);
    return d ? (LRESULT)d->font : 0;
}

LRESULT OnNcDestroy(Message& m) {
    HFONT font = 0;
    {
        Lock lock;
        if (DialogData* d = DialogOf(m.hwnd)) font = std::exchange(d->font, (HFONT)0);
    }
    if (font) DeleteObject(font);
    return DefWindowProcA(m.hwnd, m.msg, m.wParam, m.lParam);
}

const MessageHandler<Message> kDialogDefaults[] = {
    {WM_ERASEBKGND, OnEraseBackground},
    {WM_SHOWWINDOW, OnShowWindow},
    {WM_ACTIVATE, OnActivate},
    {WM_SETFOCUS, OnSetFocus},
    {DM_SETDEFID, OnSetDefId},
    {DM_GETDEFID, OnGetDefId},
    {WM_NEXTDLGCTL, OnNextDlgCtl},
    {WM_CLOSE, OnClose},
    {WM_GETFONT, OnGetFont},
    {WM_NCDESTROY, OnNcDestroy},
};

} // namespace

WINBASEAPI LRESULT WINAPI DefDlgProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Message m{hwnd, msg, wParam, lParam};
    return plat::Guarded(OutOfMemoryAnswer(msg, 0), [&]() -> LRESULT {
        LRESULT result = 0;
        if (CallDialogProc(m, &result) || !IsWindow(hwnd)) return result;
        auto handle = FindHandler(kDialogDefaults, msg);
        return handle ? handle(m) : DefWindowProcA(hwnd, msg, wParam, lParam);
    });
}

WINBASEAPI HWND WINAPI GetDlgItem(HWND dialog, int id) {
    Lock lock;
    Window* d = CheckedWindow(dialog);
    if (!d) return 0;
    for (Window* c : d->children)
        if ((int)(WORD)c->id == (int)(WORD)id && (c->style & WS_CHILD)) return c->hwnd;
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return 0;
}

WINBASEAPI int WINAPI GetDlgCtrlID(HWND hwnd) {
    return WithWindow(hwnd, 0, [](Window& w) { return (w.style & WS_CHILD) ? (int)w.id : 0; });
}

WINBASEAPI BOOL WINAPI SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
    HWND item = GetDlgItem(dialog, id);
    return item ? SetWindowTextA(item, text) : FALSE;
}

WINBASEAPI UINT WINAPI GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size) {
    HWND item = GetDlgItem(dialog, id);
    if (!item) {
        if (buffer && size > 0) buffer[0] = 0;
        return 0;
    }
    return (UINT)GetWindowTextA(item, buffer, size);
}

WINBASEAPI BOOL WINAPI SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
    char buf[16];
    wsprintfA(buf, isSigned ? "%d" : "%u", value);
    return SetDlgItemTextA(dialog, id, buf);
}

WINBASEAPI UINT WINAPI GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
    if (translated) *translated = FALSE;
    char buf[64];
    HWND item = GetDlgItem(dialog, id);
    if (!item) return 0;
    GetWindowTextA(item, buf, sizeof buf);
    const char* p = buf;
    while (*p == ' ') ++p;
    bool negative = false;
    if (isSigned && *p == '-') {
        negative = true;
        ++p;
    }
    if (*p < '0' || *p > '9') return 0;
    uint64_t v = 0;
    while (*p >= '0' && *p <= '9') {
        v = v * 10 + (uint64_t)(*p - '0');
        if (v > 0xFFFFFFFFull) return 0;
        ++p;
    }
    while (*p == ' ') ++p;
    if (*p) return 0;
    if (isSigned) {
        if (negative ? v > 0x80000000ull : v > 0x7FFFFFFFull) return 0;
        if (translated) *translated = TRUE;
        return negative ? (UINT)(-(int64_t)v) : (UINT)v;
    }
    if (translated) *translated = TRUE;
    return (UINT)v;
}

WINBASEAPI BOOL WINAPI CheckDlgButton(HWND dialog, int id, UINT check) {
    HWND item = GetDlgItem(dialog, id);
    if (!item) return FALSE;
    SendMessageA(item, BM_SETCHECK, check, 0);
    return TRUE;
}

WINBASEAPI UINT WINAPI IsDlgButtonChecked(HWND dialog, int id) {
    HWND item = GetDlgItem(dialog, id);
    return item ? (UINT)SendMessageA(item, BM_GETCHECK, 0, 0) : 0;
}

WINBASEAPI BOOL WINAPI CheckRadioButton(HWND dialog, int first, int last, int check) try {
    bool any = false;
    for (auto& c : Children(dialog)) {
        if (c.id < first || c.id > last) continue;
        SendMessageA(c.hwnd, BM_SETCHECK, c.id == check ? BST_CHECKED : BST_UNCHECKED, 0);
        any = true;
    }
    return any;
} catch (...) {
    return plat::CallFailed(FALSE);
}

WINBASEAPI LRESULT WINAPI SendDlgItemMessageA(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND item = GetDlgItem(dialog, id);
    return item ? SendMessageA(item, msg, wParam, lParam) : 0;
}

WINBASEAPI HWND WINAPI GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
    auto kids = Children(dialog);
    if (kids.empty()) return 0;
    auto usable = [](const Snapshot& s) {
        return (s.style & WS_VISIBLE) && !(s.style & WS_DISABLED) && (s.style & WS_TABSTOP);
    };
    size_t n = kids.size();
    size_t start = n;
    for (size_t i = 0; i < n; ++i)
        if (kids[i].hwnd == control) start = i;
    for (size_t k = 1; k <= n; ++k) {
        size_t i;
        if (start == n) i = previous ? n - k : k - 1;
        else i = previous ? (start + n - k) % n : (start + k) % n;
        if (usable(kids[i])) return kids[i].hwnd;
    }
    return control;
}

WINBASEAPI HWND WINAPI GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) try {
    auto kids = Children(dialog);
    size_t n = kids.size();
    size_t at = n;
    for (size_t i = 0; i < n; ++i)
        if (kids[i].hwnd == control) at = i;
    if (at == n) return control ? 0 : (n ? kids[0].hwnd : 0);
    size_t begin = at;
    while (begin > 0 && !(kids[begin].style & WS_GROUP)) --begin;
    size_t end = at + 1;
    while (end < n && !(kids[end].style & WS_GROUP)) ++end;
    size_t len = end - begin;
    for (size_t k = 1; k <= len; ++k) {
        size_t off = at - begin;
        size_t i = begin + (previous ? (off + len - k) % len : (off + k) % len);
        if ((kids[i].style & WS_VISIBLE) && !(kids[i].style & WS_DISABLED)) return kids[i].hwnd;
    }
    return control;
} catch (...) {
    return plat::CallFailed(0);
}

WINBASEAPI BOOL WINAPI MapDialogRect(HWND dialog, LPRECT rect) {
    if (!rect) return FALSE;
    int bx, by;
    {
        Lock lock;
        Window* w = CheckedWindow(dialog);
        if (!w || !w->dlg) return FALSE;
        bx = w->dlg->baseX;
        by = w->dlg->baseY;
    }
    rect->left = MulDivRound(rect->left, bx, 4);
    rect->right = MulDivRound(rect->right, bx, 4);
    rect->top = MulDivRound(rect->top, by, 8);
    rect->bottom = MulDivRound(rect->bottom, by, 8);
    return TRUE;
}

WINBASEAPI LONG WINAPI GetDialogBaseUnits(void) { return MAKELONG(kSystemBaseX, kSystemBaseY); }
