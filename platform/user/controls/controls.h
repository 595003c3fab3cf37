// The standard controls' window procedures and what they share.
#pragma once

#include <string>
#include <vector>

#include "../user_internal.h"
#include "win32/gdi.h"

namespace user {

LRESULT CALLBACK ButtonWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK StaticWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK EditWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ScrollBarWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ListBoxWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ComboBoxWndProc(HWND, UINT, WPARAM, LPARAM);

// A click on a window's own scroll bar (WS_HSCROLL/WS_VSCROLL): WM_HSCROLL/WM_VSCROLL to the
// window with the part hit, then SB_ENDSCROLL.
void WindowScrollBarClick(HWND hwnd, int bar, POINT screenPt);

// The control's state object, made at WM_NCCREATE and freed with the window.
template <typename T>
T* ControlState(HWND hwnd) {
    Lock lock;
    Window* w = LiveWindow(hwnd);
    return w ? static_cast<T*>(w->ctl) : nullptr;
}

template <typename T>
T* NewControlState(HWND hwnd) {
    Lock lock;
    Window* w = LiveWindow(hwnd);
    if (!w) return nullptr;
    if (w->ctl && w->ctlFree) w->ctlFree(w->ctl);
    T* t = new T;
    w->ctl = t;
    w->ctlFree = [](void* p) { delete static_cast<T*>(p); };
    return t;
}

DWORD StyleOf(HWND hwnd);

// A message to a control, with the control's state and style as they were when it came. The
// state goes with the window: after anything that calls out (notifications to the parent,
// focus and capture changes, painting), look it up again with Refresh().
template <typename State>
struct ControlCall {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    State* state;
    DWORD style;

    State* Refresh() { return state = ControlState<State>(hwnd); }
    LRESULT Default() const { return DefWindowProcA(hwnd, msg, wParam, lParam); }
};

template <typename State>
using ControlHandler = MessageHandler<ControlCall<State>>;

// A control's window procedure: WM_NCCREATE makes the control's state; every message with a
// handler in `table` goes to it, the others to DefWindowProcA. When memory runs out the
// message gets `outOfMemory` (LB_ERRSPACE, CB_ERRSPACE …).
template <typename State, size_t N>
LRESULT ControlProc(const ControlHandler<State> (&table)[N], LRESULT outOfMemory, HWND hwnd, UINT msg, WPARAM wParam,
                    LPARAM lParam) {
    return plat::Guarded(OutOfMemoryAnswer(msg, outOfMemory), [&]() -> LRESULT {
        State* state = msg == WM_NCCREATE ? NewControlState<State>(hwnd) : ControlState<State>(hwnd);
        auto handle = state ? FindHandler(table, msg) : nullptr;
        if (!handle) return DefWindowProcA(hwnd, msg, wParam, lParam);
        ControlCall<State> call{hwnd, msg, wParam, lParam, state, StyleOf(hwnd)};
        return handle(call);
    });
}

int ControlId(HWND hwnd);
HWND ParentOfControl(HWND hwnd);
// Sends WM_DRAWITEM to the parent, on a DC of the control with the control's font in it.
void DrawItem(HWND hwnd, UINT ctlType, UINT itemId, UINT action, UINT state, const RECT& rc, ULONG_PTR data);

// Which part of a scroll bar a point along it hits, with the thumb's place: the arrows are
// as long as the bar is thick, the thumb is as long as the page's share of the track (at
// least 8 pixels; as long as the bar is thick without a page).
enum class ScrollPart { None, LineUp, PageUp, Thumb, PageDown, LineDown };
struct ScrollGeometry {
    int arrow, trackStart, trackEnd, thumbPos, thumbSize;
};
ScrollGeometry MeasureScroll(const ScrollState& s, int length, int thickness);
ScrollPart HitScroll(const ScrollGeometry& g, int along);
// The position for a thumb whose leading edge lies at `thumbPos`.
int ScrollPosFromThumb(const ScrollState& s, const ScrollGeometry& g, int thumbPos);

// ---- painting (painter.cpp) -------------------------------------------------------------------------
// The colours a control paints with: WM_CTLCOLOR* to its parent (DefWindowProcA's when the
// parent gives no brush) sets the DC's text and background colours and gives the brush.
HBRUSH ControlColors(HWND control, HDC dc, UINT msg);
// The control's font: WM_SETFONT keeps it, WM_GETFONT tells it; painting selects it (the
// system font while none is set) and gives the font it replaced.
void SetControlFont(HWND control, HFONT font, bool redraw);
HFONT ControlFont(HWND control);
HGDIOBJ SelectControlFont(HWND control, HDC dc);

template <typename State>
LRESULT OnSetFont(ControlCall<State>& c) {
    SetControlFont(c.hwnd, (HFONT)c.wParam, LOWORD(c.lParam) != 0);
    return 0;
}
template <typename State>
LRESULT OnGetFont(ControlCall<State>& c) {
    return (LRESULT)ControlFont(c.hwnd);
}

struct ButtonFace {
    UINT type;  // BS_PUSHBUTTON …
    DWORD style;
    UINT check; // BST_*
    bool pushed, focused, enabled;
};
void PaintButton(HWND hwnd, HDC dc, const ButtonFace& face);
void PaintStatic(HWND hwnd, HDC dc, HANDLE image, UINT imageType);
struct EditFace {
    const std::string& text;
    UINT selStart, selEnd;
    bool focused;
};
void PaintEdit(HWND hwnd, HDC dc, const EditFace& face);
// A list box item (or the combo box field's) that is not owner-drawn, with ODS_* state.
void PaintListItem(HWND hwnd, HDC dc, const RECT& r, const std::string& text, UINT state);
// The combo box's selection field: a sunken edge, the text and the drop button.
void PaintComboField(HWND hwnd, HDC dc, const RECT& field, const std::string& text, bool focused, bool ownerDrawn);
// A scroll bar along `bar`: the arrows, the track and the thumb.
void PaintScrollBar(HDC dc, const RECT& bar, bool vertical, const ScrollState& s, bool enabled);

// The items of a list box or of a combo box's list: strings and/or item data, sorted by
// text or through WM_COMPAREITEM to the owner's parent, WM_DELETEITEM when they go.
struct ListItem {
    std::string text;
    ULONG_PTR data = 0;
    bool selected = false;
    UINT height = 0;
};

class ItemList {
public:
    HWND control = 0;
    UINT ctlType = ODT_LISTBOX;
    bool hasStrings = true;
    bool sorted = false;
    bool ownerDraw = false;
    bool variable = false;
    UINT itemHeight = 13;
    std::vector<ListItem> items;

    // How the list keeps and draws its items, from the control's style at creation: an
    // owner-drawn list keeps strings only when asked to.
    void Setup(HWND owner, UINT type, bool fixed, bool varying, bool strings, bool sort) {
        control = owner;
        ctlType = type;
        ownerDraw = fixed || varying;
        variable = varying;
        hasStrings = !ownerDraw || strings;
        sorted = sort;
    }
    // Adds (sorted when the list sorts) or inserts at `index` (-1: at the end). `value` is
    // the text, or the item data of an owner-drawn list without strings. Returns the index.
    int Add(LPARAM value);
    int Insert(int index, LPARAM value);
    // Removes an item (WM_DELETEITEM first); the count left, or -1.
    int Delete(int index);
    void Reset();
    // Finds from after `start` (wrapping): a prefix of the text ignoring case, the whole
    // text with `exact`; item data for lists without strings. -1 when none.
    int Find(int start, LPARAM value, bool exact);
    // Copies an item's text (or data); its length, or -1.
    int GetText(int index, char* buffer) const;
    int TextLength(int index) const;
    bool Valid(int index) const { return index >= 0 && (size_t)index < items.size(); }
    int Count() const { return (int)items.size(); }

private:
    ListItem Make(LPARAM value) const;
    int Compare(const ListItem& a, int indexB);
    int InsertAt(int index, ListItem item);
};

// The item messages a list box and a combo box's list answer alike (LB_GETTEXT and
// CB_GETLBTEXT …): the control's state keeps its items in `list`; `kError` is LB_ERR or CB_ERR.
template <typename State, LRESULT kError>
struct ItemMessages {
    using Call = ControlCall<State>;

    static LRESULT Count(Call& c) { return c.state->list.Count(); }
    static LRESULT Text(Call& c) {
        const ItemList& list = c.state->list;
        return list.Valid((int)c.wParam) ? list.GetText((int)c.wParam, reinterpret_cast<char*>(c.lParam)) : kError;
    }
    static LRESULT TextLength(Call& c) {
        const ItemList& list = c.state->list;
        return list.Valid((int)c.wParam) ? list.TextLength((int)c.wParam) : kError;
    }
    static LRESULT Data(Call& c) {
        const ItemList& list = c.state->list;
        return list.Valid((int)c.wParam) ? (LRESULT)list.items[c.wParam].data : kError;
    }
    static LRESULT SetData(Call& c) {
        ItemList& list = c.state->list;
        if (!list.Valid((int)c.wParam)) return kError;
        list.items[c.wParam].data = (ULONG_PTR)c.lParam;
        return TRUE;
    }
    // The exact form (LB_FINDSTRINGEXACT, CB_FINDSTRINGEXACT) compares the whole text.
    static LRESULT Find(Call& c) {
        bool exact = c.msg == LB_FINDSTRINGEXACT || c.msg == CB_FINDSTRINGEXACT;
        int i = c.state->list.Find((int)c.wParam, c.lParam, exact);
        return i < 0 ? kError : i;
    }
};

} // namespace user
