// Window objects, driver objects and colour translation.

#include <algorithm>
#include <map>
#include <memory>

#include "engine.h"
#include "plat/handles.h"
#include "plat/lock_order.h"
#include "plat/nteng.h"
#include "plat/user.h"

namespace nteng {
namespace {

// The window object is the record's first member: its clip object, the window object and
// the record share one address, which is how a blit finds a window's rectangles.
struct Window {
    WNDOBJ wo{};
    HWND hwnd = 0;
    WNDOBJCHANGEPROC changeProc = nullptr;
    std::vector<RECTL> visible;
    size_t cursor = 0;
    bool ofUser = false; // a window of the window manager, followed as it changes
};
struct Geometry {
    RECTL client{};
    std::vector<RECTL> visible;
};
struct DriverObject {
    DRIVEROBJ obj{};
    int locks = 0;
};
struct Xlate {
    XLATEOBJ xo{};
    std::vector<ULONG> vector;
};

struct WindowState {
    std::map<HWND, Geometry> geometry;
    std::map<HWND, std::unique_ptr<Window>> windows;
    plat::HandleTable<std::unique_ptr<DriverObject>> driverObjects;
    std::map<const XLATEOBJ*, std::unique_ptr<Xlate>> xlates;
};
WindowState& TheWindows() {
    static WindowState state;
    return state;
}

Window* FindWindowObject(const void* address) {
    for (auto& [h, w] : TheWindows().windows)
        if (static_cast<const void*>(w.get()) == address) return w.get();
    return nullptr;
}

// The client area and clip of a window object from the window's geometry.
void Apply(Window& w, const Geometry& g) {
    w.wo.rclClient = g.client;
    w.visible = g.visible;
    RECTL bounds{0, 0, 0, 0};
    if (!g.visible.empty()) {
        bounds = g.visible.front();
        for (const RECTL& r : g.visible) {
            bounds.left = std::min(bounds.left, r.left);
            bounds.top = std::min(bounds.top, r.top);
            bounds.right = std::max(bounds.right, r.right);
            bounds.bottom = std::max(bounds.bottom, r.bottom);
        }
    }
    w.wo.coClient.rclBounds = bounds;
    w.wo.coClient.iDComplexity = g.visible.size() > 1 ? DC_COMPLEX : DC_RECT;
    ++w.wo.coClient.iUniq;
    w.cursor = 0;
}

// The window object of `window` and its change procedure, looked up under the lock and
// called outside it: the procedure calls back into the engine.
void Notify(HWND window, FLONG flags) {
    WNDOBJ* wo = nullptr;
    WNDOBJCHANGEPROC proc = nullptr;
    Locked([&] {
        auto it = TheWindows().windows.find(window);
        if (it == TheWindows().windows.end()) return;
        wo = &it->second->wo;
        proc = it->second->changeProc;
    });
    if (proc) plat::Guarded(false, [&] {
        proc(wo, flags);
        return true;
    });
}

RECTL Rectl(const RECT& r) { return RECTL{r.left, r.top, r.right, r.bottom}; }

// The client rectangle and visible region the window manager gives a window of its own now;
// false for a handle it does not know (a window the machine places itself).
bool UserGeometry(HWND window, Geometry* g) {
    RECT client;
    const UINT count = PlatUserGetVisibleRegion(window, nullptr, 0);
    if (count == (UINT)-1 || !PlatUserGetWindowRects(window, nullptr, &client)) return false;
    std::vector<RECT> rects(count);
    const UINT now = PlatUserGetVisibleRegion(window, rects.data(), count);
    if (now == (UINT)-1) return false;
    rects.resize(std::min(now, count));
    g->client = Rectl(client);
    g->visible.clear();
    for (const RECT& r : rects) g->visible.push_back(Rectl(r));
    return true;
}

// The window manager's word that a window moved, changed size, was covered or uncovered, or
// went: its window object takes the new client area and clip, or ends.
void FollowUserWindow(void*, HWND window) {
    const bool followed = Locked(false, [&] {
        auto it = TheWindows().windows.find(window);
        return it != TheWindows().windows.end() && it->second->ofUser;
    });
    if (!followed) return;
    Geometry g;
    if (plat::Guarded(false, [&] { return UserGeometry(window, &g); }))
        PlatNtSetWindowClip(window, g.client, g.visible);
    else if (!PlatUserGetChangeCount(window))
        PlatNtDestroyWindow(window);
}

} // namespace

std::vector<RECTL> ClipRectangles(const CLIPOBJ* clip) {
    if (!clip) return {};
    if (clip->iDComplexity == DC_RECT) return {clip->rclBounds};
    std::lock_guard hold(Lock());
    Window* w = FindWindowObject(clip);
    return w ? w->visible : std::vector<RECTL>{};
}

void ResetWindows() {
    std::lock_guard hold(Lock());
    TheWindows().geometry.clear();
    TheWindows().windows.clear();
    TheWindows().driverObjects.Clear();
    TheWindows().xlates.clear();
}

} // namespace nteng

using namespace nteng;

WINBASEAPI WNDOBJ* WINAPI EngCreateWnd(SURFOBJ* surface, HWND window, WNDOBJCHANGEPROC changeProc, FLONG flags,
                                       int pixelFormat) {
    if (!surface || !window) return nullptr;
    // A window of the window manager has its client area and clip from it, now and whenever
    // they change (USER forgets its listeners when reset, so the engine asks again each time).
    Geometry ofUser;
    const bool user = plat::Guarded(false, [&] { return UserGeometry(window, &ofUser); });
    if (user) {
        PlatUserRemoveChangeListener(FollowUserWindow, nullptr);
        PlatUserAddChangeListener(FollowUserWindow, nullptr);
    }
    return Locked<WNDOBJ*>(nullptr, [&]() -> WNDOBJ* {
        auto& windows = TheWindows().windows;
        if (windows.count(window)) return reinterpret_cast<WNDOBJ*>(intptr_t{-1});
        auto w = std::make_unique<Window>();
        w->hwnd = window;
        w->changeProc = changeProc;
        w->wo.psoOwner = surface;
        w->ofUser = user;
        Geometry& g = TheWindows().geometry[window];
        if (user) g = std::move(ofUser);
        Apply(*w, g);
        WNDOBJ* wo = &w->wo;
        windows.emplace(window, std::move(w));
        return wo;
    });
}

WINBASEAPI VOID WINAPI WNDOBJ_vSetConsumer(WNDOBJ* pwo, PVOID consumer) {
    Locked([&] {
        if (Window* w = FindWindowObject(pwo)) w->wo.pvConsumer = consumer;
    });
}

WINBASEAPI ULONG WINAPI WNDOBJ_cEnumStart(WNDOBJ* pwo, ULONG type, ULONG direction, ULONG limit) {
    return Locked<ULONG>(0, [&]() -> ULONG {
        Window* w = FindWindowObject(pwo);
        if (!w || type != CT_RECTANGLES) return 0;
        w->cursor = 0;
        return (ULONG)w->visible.size();
    });
}

WINBASEAPI BOOL WINAPI WNDOBJ_bEnum(WNDOBJ* pwo, ULONG size, ULONG* buffer) {
    return Locked<BOOL>(FALSE, [&]() -> BOOL {
        Window* w = FindWindowObject(pwo);
        if (!w || !buffer || size < sizeof(ENUMRECTS)) return FALSE;
        auto* out = reinterpret_cast<ENUMRECTS*>(buffer);
        const size_t room = (size - sizeof(ULONG)) / sizeof(RECTL);
        size_t n = 0;
        while (n < room && w->cursor < w->visible.size()) out->arcl[n++] = w->visible[w->cursor++];
        out->c = (ULONG)n;
        return w->cursor < w->visible.size();
    });
}

WINBASEAPI void PlatNtSetWindowClip(HWND window, const RECTL& client, const std::vector<RECTL>& visible) {
    const bool known = Locked(false, [&] {
        Geometry& g = TheWindows().geometry[window];
        g = {client, visible};
        auto it = TheWindows().windows.find(window);
        if (it == TheWindows().windows.end()) return false;
        Apply(*it->second, g);
        return true;
    });
    if (known) Notify(window, WOC_RGN_CLIENT);
}

WINBASEAPI void PlatNtNotifyWindow(HWND window, FLONG flags) { Notify(window, flags); }

WINBASEAPI void PlatNtDestroyWindow(HWND window) {
    Notify(window, WOC_DELETE);
    Locked([&] {
        TheWindows().windows.erase(window);
        TheWindows().geometry.erase(window);
    });
}

WINBASEAPI WNDOBJ* PlatNtWindowObject(HWND window) {
    return Locked<WNDOBJ*>(nullptr, [&]() -> WNDOBJ* {
        auto it = TheWindows().windows.find(window);
        return it == TheWindows().windows.end() ? nullptr : &it->second->wo;
    });
}

WINBASEAPI size_t PlatNtWindowObjects() {
    return Locked<size_t>(0, [] { return TheWindows().windows.size(); });
}

WINBASEAPI HDRVOBJ WINAPI EngCreateDriverObj(PVOID object, FREEOBJPROC freeProc, HDEV device) {
    return Locked<HDRVOBJ>(0, [&] {
        auto d = std::make_unique<DriverObject>();
        d->obj = {object, freeProc, device, nullptr};
        return TheWindows().driverObjects.Add(plat::HandleKind::EngDriverObject, std::move(d));
    });
}

// With `callBack` the free procedure runs first (outside the engine's lock) and may refuse.
// An object somebody holds locked is deleted only by its holder (`locked`).
WINBASEAPI BOOL WINAPI EngDeleteDriverObj(HDRVOBJ object, BOOL callBack, BOOL locked) {
    DRIVEROBJ copy;
    const bool deletable = Locked(false, [&] {
        auto* d = TheWindows().driverObjects.Find(object, plat::HandleKind::EngDriverObject);
        if (!d || ((*d)->locks > 0 && !locked)) return false;
        copy = (*d)->obj;
        return true;
    });
    if (!deletable) return FALSE;
    if (callBack && copy.pFreeObjProc && !plat::Guarded<BOOL>(FALSE, [&] { return copy.pFreeObjProc(&copy); }))
        return FALSE;
    return Locked<BOOL>(FALSE,
                        [&] { return TheWindows().driverObjects.Remove(object, plat::HandleKind::EngDriverObject); });
}

WINBASEAPI DRIVEROBJ* WINAPI EngLockDriverObj(HDRVOBJ object) {
    return Locked<DRIVEROBJ*>(nullptr, [&]() -> DRIVEROBJ* {
        auto* d = TheWindows().driverObjects.Find(object, plat::HandleKind::EngDriverObject);
        if (!d) return nullptr;
        ++(*d)->locks;
        return &(*d)->obj;
    });
}

WINBASEAPI BOOL WINAPI EngUnlockDriverObj(HDRVOBJ object) {
    return Locked<BOOL>(FALSE, [&]() -> BOOL {
        auto* d = TheWindows().driverObjects.Find(object, plat::HandleKind::EngDriverObject);
        if (!d || (*d)->locks == 0) return FALSE;
        --(*d)->locks;
        return TRUE;
    });
}

WINBASEAPI void PlatNtEndProcess() {
    std::vector<HDRVOBJ> handles;
    Locked([&] {
        for (auto& [h, d] : TheWindows().driverObjects) handles.push_back(h);
    });
    for (HDRVOBJ h : handles) {
        if (EngDeleteDriverObj(h, TRUE, TRUE)) continue;
        // The process is gone whatever its free procedure answered.
        Locked([&] { TheWindows().driverObjects.Remove(h, plat::HandleKind::EngDriverObject); });
    }
}

WINBASEAPI size_t PlatNtDriverObjects() {
    return Locked<size_t>(0, [] { return TheWindows().driverObjects.Size(); });
}

WINBASEAPI ULONG* WINAPI XLATEOBJ_piVector(XLATEOBJ* xlate) {
    if (!xlate) return nullptr;
    if (xlate->pulXlate) return xlate->pulXlate;
    return Locked<ULONG*>(nullptr, [&]() -> ULONG* {
        auto it = TheWindows().xlates.find(xlate);
        if (it == TheWindows().xlates.end() || !(xlate->iSrcType & PAL_INDEXED)) return nullptr;
        return it->second->vector.data();
    });
}

WINBASEAPI XLATEOBJ* PlatNtCreateIndexedXlate(const std::vector<ULONG>& vector) {
    return Locked<XLATEOBJ*>(nullptr, [&] {
        auto x = std::make_unique<Xlate>();
        x->vector = vector;
        x->xo.iSrcType = PAL_INDEXED;
        x->xo.cEntries = (ULONG)vector.size();
        XLATEOBJ* xo = &x->xo;
        TheWindows().xlates.emplace(xo, std::move(x));
        return xo;
    });
}

WINBASEAPI void PlatNtDeleteXlate(XLATEOBJ* xlate) {
    Locked([&] { TheWindows().xlates.erase(xlate); });
}
