// DCIMAN32's window watching: a watch remembers the window's change count as it was
// when the clip list was last read or the status last asked.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "plat/guarded.h"
#include "plat/handles.h"
#include "plat/lock_order.h"
#include "plat/module.h"
#include "plat/user.h"
#include "win32/dci.h"

namespace {

struct Watch {
    HWND window;
    DWORD seenChanges;
};

PlatLockClass g_dciClass{kLockRankTable, "DCI's window watches", 0};
plat::CheckedMutex g_mu{g_dciClass};
plat::HandleTable<Watch> g_watches;

bool Lookup(HWINWATCH handle, Watch* out) {
    std::lock_guard lock(g_mu);
    const Watch* w = g_watches.Find(handle, plat::HandleKind::WindowWatch);
    if (!w) return false;
    *out = *w;
    return true;
}

void MarkSeen(HWINWATCH handle, DWORD changes) {
    std::lock_guard lock(g_mu);
    if (Watch* w = g_watches.Find(handle, plat::HandleKind::WindowWatch)) w->seenChanges = changes;
}

// The visible rectangles, cut to `area` when given; false when the window is gone.
bool VisibleRects(HWND window, const RECT* area, std::vector<RECT>* rects) {
    UINT n = PlatUserGetVisibleRegion(window, nullptr, 0);
    if (n == (UINT)-1) return false;
    rects->resize(n);
    if (n) {
        UINT again = PlatUserGetVisibleRegion(window, rects->data(), n);
        if (again == (UINT)-1) return false;
        rects->resize(std::min(again, n));
    }
    if (area) {
        std::vector<RECT> cut;
        for (const RECT& r : *rects) {
            RECT c{std::max(r.left, area->left), std::max(r.top, area->top), std::min(r.right, area->right),
                   std::min(r.bottom, area->bottom)};
            if (c.left < c.right && c.top < c.bottom) cut.push_back(c);
        }
        *rects = std::move(cut);
    }
    return true;
}

} // namespace

HWINWATCH WINAPI WinWatchOpen(HWND window) try {
    DWORD changes = PlatUserGetChangeCount(window);
    if (!changes) return 0;
    std::lock_guard lock(g_mu);
    return g_watches.Add(plat::HandleKind::WindowWatch, Watch{window, changes});
} catch (...) {
    return plat::CallFailed(0);
}

void WINAPI WinWatchClose(HWINWATCH watch) {
    std::lock_guard lock(g_mu);
    g_watches.Remove(watch, plat::HandleKind::WindowWatch);
}

UINT WINAPI WinWatchGetClipList(HWINWATCH handle, LPRECT area, UINT size, LPRGNDATA buffer) try {
    Watch watch;
    if (!Lookup(handle, &watch)) return 0;
    DWORD changes = PlatUserGetChangeCount(watch.window);
    std::vector<RECT> rects;
    if (!changes || !VisibleRects(watch.window, area, &rects)) return 0;

    const UINT needed = (UINT)(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
    if (!buffer || size < needed) return needed;

    RGNDATAHEADER head{};
    head.dwSize = sizeof(RGNDATAHEADER);
    head.iType = RDH_RECTANGLES;
    head.nCount = (DWORD)rects.size();
    head.nRgnSize = (DWORD)(rects.size() * sizeof(RECT));
    if (!rects.empty()) {
        head.rcBound = rects[0];
        for (const RECT& r : rects) {
            head.rcBound.left = std::min(head.rcBound.left, r.left);
            head.rcBound.top = std::min(head.rcBound.top, r.top);
            head.rcBound.right = std::max(head.rcBound.right, r.right);
            head.rcBound.bottom = std::max(head.rcBound.bottom, r.bottom);
        }
    }
    auto* bytes = reinterpret_cast<uint8_t*>(buffer);
    memcpy(bytes, &head, sizeof head);
    if (!rects.empty()) memcpy(bytes + sizeof head, rects.data(), rects.size() * sizeof(RECT));
    MarkSeen(handle, changes);
    return needed;
} catch (...) {
    return plat::CallFailed(0);
}

BOOL WINAPI WinWatchDidStatusChange(HWINWATCH handle) {
    Watch watch;
    if (!Lookup(handle, &watch)) return FALSE;
    DWORD changes = PlatUserGetChangeCount(watch.window);
    if (!changes || changes == watch.seenChanges) return FALSE;
    MarkSeen(handle, changes);
    return TRUE;
}

DECLARE_MODULE("DCIMAN32.DLL", nullptr,
               MODULE_EXPORT_FN(0, WinWatchClose),
               MODULE_EXPORT_FN(0, WinWatchDidStatusChange),
               MODULE_EXPORT_FN(0, WinWatchGetClipList),
               MODULE_EXPORT_FN(0, WinWatchOpen))
