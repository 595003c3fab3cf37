// What the controls share: notifications, owner drawing, scroll-bar geometry and item lists.
#include <algorithm>
#include <cstring>

#include "controls.h"
#include "win32/gdi.h"

namespace user {

// Each lookup takes the lock and goes through LiveWindow, so a handle whose window is gone yields
// a style of 0 instead of reaching freed state.
DWORD StyleOf(HWND hwnd) {
    Lock lock;
    Window* w = LiveWindow(hwnd);
    return w ? w->style : 0;
}

int ControlId(HWND hwnd) {
    Lock lock;
    Window* w = LiveWindow(hwnd);
    return w ? (int)w->id : 0;
}

// Only a child window that has a parent gets one here. A top-level window gives 0, and then
// notifications, owner drawing and the measure, compare and delete messages all go nowhere.
HWND ParentOfControl(HWND hwnd) {
    Lock lock;
    Window* w = LiveWindow(hwnd);
    if (!w || !(w->style & WS_CHILD) || !w->parent) return 0;
    return w->parent->hwnd;
}

// WM_COMMAND carries the control's id in the low word and the code in the high word. The parent
// may destroy the control while it handles this, which is why callers check IsWindow afterwards.
void NotifyParent(HWND control, UINT code) {
    HWND parent = ParentOfControl(control);
    if (!parent) return;
    SendMessageA(parent, WM_COMMAND, MAKEWPARAM(ControlId(control), code), (LPARAM)control);
}

void DrawItem(HWND hwnd, UINT ctlType, UINT itemId, UINT action, UINT state, const RECT& rc, ULONG_PTR data) {
    HWND parent = ParentOfControl(hwnd);
    if (!parent) return;
    // The control's own font is selected before the send and the previous one is put back
    // afterwards, so the DC returns to ReleaseDC as it came.
    HDC dc = GetDC(hwnd);
    // The owner draws in the control's font, as it would measure the item's text.
    HGDIOBJ font = SelectControlFont(hwnd, dc);
    DRAWITEMSTRUCT dis{ctlType, (UINT)ControlId(hwnd), itemId, action, state, hwnd, dc, rc, data};
    SendMessageA(parent, WM_DRAWITEM, (WPARAM)dis.CtlID, (LPARAM)&dis);
    SelectObject(dc, font);
    ReleaseDC(hwnd, dc);
}

// The last position still shows a whole page. With min 0, max 99 and page 10, positions clamp to
// 0..90; without a page they clamp to min..max. maxPos never falls below min, even when the page
// is larger than the range.
int ClampScrollPos(const ScrollState& s, int pos) {
    int page = s.page ? (int)s.page - 1 : 0;
    int maxPos = std::max(s.min, s.max - page);
    return std::clamp(pos, s.min, maxPos);
}

ScrollGeometry MeasureScroll(const ScrollState& s, int length, int thickness) {
    ScrollGeometry g{};
    // Short bars split their length between the two arrows: a length of 30 with a thickness of 17
    // gives arrows of 15 and no track.
    g.arrow = std::min(thickness, length / 2);
    g.trackStart = g.arrow;
    g.trackEnd = length - g.arrow;
    int track = std::max(0, g.trackEnd - g.trackStart);
    int range = s.max - s.min + 1;
    if (range <= 0 || track <= 0) {
        g.thumbPos = g.trackStart;
        g.thumbSize = 0;
        return g;
    }
    // For example, a track of 100 with range 0..99 and page 25 gives a thumb of 25 (never under
    // 8); with no page the thumb is as long as the bar is thick.
    g.thumbSize = s.page ? std::max(8, (int)((int64_t)track * std::min<int64_t>(s.page, range) / range))
                         : std::min(thickness, track);
    g.thumbSize = std::min(g.thumbSize, track);
    int maxPos = ClampScrollPos(s, s.max);
    int pos = s.tracking ? s.trackPos : s.pos;
    g.thumbPos = g.trackStart;
    if (maxPos > s.min)
        g.thumbPos += (int)((int64_t)(track - g.thumbSize) * (pos - s.min) / (maxPos - s.min));
    return g;
}

ScrollPart HitScroll(const ScrollGeometry& g, int along) {
    if (along < 0 || along >= g.trackEnd + g.arrow) return ScrollPart::None;
    if (along < g.trackStart) return ScrollPart::LineUp;
    if (along >= g.trackEnd) return ScrollPart::LineDown;
    if (g.thumbSize == 0) return ScrollPart::None;
    if (along < g.thumbPos) return ScrollPart::PageUp;
    if (along >= g.thumbPos + g.thumbSize) return ScrollPart::PageDown;
    return ScrollPart::Thumb;
}

// This undoes the placement in MeasureScroll with rounding: 75 pixels of free track, maxPos 75 and
// a thumb 30 pixels in give position 30.
int ScrollPosFromThumb(const ScrollState& s, const ScrollGeometry& g, int thumbPos) {
    int track = g.trackEnd - g.trackStart - g.thumbSize;
    int maxPos = ClampScrollPos(s, s.max);
    if (track <= 0 || maxPos <= s.min) return s.min;
    int off = std::clamp(thumbPos - g.trackStart, 0, track);
    return s.min + MulDivRound(off, maxPos - s.min, track);
}

// ---- item lists -----------------------------------------------------------------------------------

ListItem ItemList::Make(LPARAM value) const {
    ListItem item;
    if (hasStrings) item.text = value ? reinterpret_cast<const char*>(value) : "";
    else item.data = (ULONG_PTR)value;
    item.height = itemHeight;
    return item;
}

// Without a parent the result is 1, so a sorted insert passes every item and appends.
int ItemList::Compare(const ListItem& a, int indexB) {
    if (hasStrings) return CompareStringsNoCase(a.text.c_str(), items[(size_t)indexB].text.c_str());
    HWND parent = ParentOfControl(control);
    if (!parent) return 1;
    COMPAREITEMSTRUCT cis{ctlType,    (UINT)ControlId(control), control, (UINT)-1,
                          a.data,     (UINT)indexB,             items[(size_t)indexB].data, 0x0409};
    return (int)SendMessageA(parent, WM_COMPAREITEM, (WPARAM)cis.CtlID, (LPARAM)&cis);
}

// A variable-height list asks the parent for each new item's height, passing the index it will
// take. Callers keep index within 0..Count.
int ItemList::InsertAt(int index, ListItem item) {
    if (variable) {
        HWND parent = ParentOfControl(control);
        MEASUREITEMSTRUCT mis{ctlType, (UINT)ControlId(control), (UINT)index, 0, itemHeight, item.data};
        if (parent) SendMessageA(parent, WM_MEASUREITEM, (WPARAM)mis.CtlID, (LPARAM)&mis);
        item.height = mis.itemHeight;
    }
    items.insert(items.begin() + index, std::move(item));
    return index;
}

int ItemList::Add(LPARAM value) {
    ListItem item = Make(value);
    int index = Count();
    if (sorted) {
        // A binary search; an equal item keeps the new one in front of it.
        int lo = 0, hi = Count();
        while (lo < hi) {
            int mid = (lo + hi) / 2;
            int r = Compare(item, mid);
            if (r == 0) {
                hi = mid;
                break;
            }
            if (r > 0) lo = mid + 1;
            else hi = mid;
        }
        index = std::min(hi, Count());
    }
    return InsertAt(index, std::move(item));
}

// Inserting at an index ignores sorting. Indices below -1 or past the count fail with -1.
int ItemList::Insert(int index, LPARAM value) {
    if (index < -1 || index > Count()) return -1;
    if (index == -1) index = Count();
    return InsertAt(index, Make(value));
}

int ItemList::Delete(int index) {
    if (!Valid(index)) return -1;
    // The item is copied, and validity is rechecked before erasing, because the parent's
    // WM_DELETEITEM handler can change the list.
    ListItem item = items[(size_t)index];
    if (ownerDraw || item.data) {
        HWND parent = ParentOfControl(control);
        DELETEITEMSTRUCT dis{ctlType, (UINT)ControlId(control), (UINT)index, control, item.data};
        if (parent) SendMessageA(parent, WM_DELETEITEM, (WPARAM)dis.CtlID, (LPARAM)&dis);
    }
    if (Valid(index)) items.erase(items.begin() + index);
    return Count();
}

// Deleting from the end keeps every index sent with WM_DELETEITEM correct while the list shrinks.
void ItemList::Reset() {
    while (Count() > 0) Delete(Count() - 1);
}

int ItemList::Find(int start, LPARAM value, bool exact) {
    int n = Count();
    if (n == 0) return -1;
    // A start outside -1..n-1 counts as -1, so the search begins at item 0. With n 3 and start 1
    // it visits 2, 0, then 1.
    if (start < -1 || start >= n) start = -1;
    for (int k = 1; k <= n; ++k) {
        int i = (start + k) % n;
        const ListItem& it = items[(size_t)i];
        if (!hasStrings) {
            if (sorted) {
                ListItem probe = Make(value);
                if (Compare(probe, i) == 0) return i;
            } else if (it.data == (ULONG_PTR)value) {
                return i;
            }
            continue;
        }
        const char* s = value ? reinterpret_cast<const char*>(value) : "";
        size_t len = strlen(s);
        if (exact) {
            if (CompareStringsNoCase(it.text.c_str(), s) == 0) return i;
        } else if (it.text.size() >= len && CompareStringsNoCase(it.text.substr(0, len).c_str(), s) == 0) {
            return i;
        }
    }
    return -1;
}

int ItemList::GetText(int index, char* buffer) const {
    if (!Valid(index) || !buffer) return -1;
    const ListItem& it = items[(size_t)index];
    if (!hasStrings) {
        // There is no buffer size, so the buffer must hold the text and its terminator, or the raw
        // bytes of the data.
        memcpy(buffer, &it.data, sizeof it.data);
        return (int)sizeof it.data;
    }
    memcpy(buffer, it.text.c_str(), it.text.size() + 1);
    return (int)it.text.size();
}

int ItemList::TextLength(int index) const {
    if (!Valid(index)) return -1;
    return hasStrings ? (int)items[(size_t)index].text.size() : (int)sizeof(ULONG_PTR);
}

} // namespace user
