// Window records of the NT build: the shared code's record of each window object, read
// from the object's client rectangle and clip rectangles, and the swap's walk over those
// rectangles.

#include <cstring>
#include <map>
#include <vector>

#include "ddcontext.h"
#include "hw/hw_state.h"
#include "hw/hwmem.h"
#include "nt_services.h"

namespace {

std::map<WNDOBJ*, NtWindow*> gWindows;

RECT ToRect(const RECTL& r) { return RECT{r.left, r.top, r.right, r.bottom}; }

// The window object's rectangles, a 20-byte fetch at a time as the engine hands them out.
std::vector<RECT> Enumerate(WNDOBJ* wo) {
    std::vector<RECT> rects;
    WNDOBJ_cEnumStart(wo, CT_RECTANGLES, CD_ANY, 0);
    BOOL more;
    do {
        ENUMRECTS fetch{};
        more = WNDOBJ_bEnum(wo, sizeof fetch, reinterpret_cast<ULONG*>(&fetch));
        if (fetch.c) rects.push_back(ToRect(fetch.arcl[0]));
    } while (more);
    return rects;
}

} // namespace

NtWindow* NtWindowFor(WNDOBJ* wo) {
    if (!wo) return nullptr;
    auto it = gWindows.find(wo);
    if (it != gWindows.end()) return it->second;
    auto* w = static_cast<NtWindow*>(__glDDCalloc(nullptr, 1, sizeof(NtWindow)));
    if (!w) return nullptr;
    w->wo = wo;
    w->record.translation.iUniq = 1;
    w->record.translation.flXlate = XO_TRIVIAL;
    w->record.translation.pulXlate = w->record.paletteVector;
    gWindows[wo] = w;
    return w;
}

bool NtRefreshWindow(NtWindow* w) {
    WNDOBJ* wo = w->wo;
    IcdWindow& r = w->record;
    const CLIPOBJ& clip = wo->coClient;
    r.clip.iUniq = clip.iUniq;
    r.clip.bounds = ToRect(clip.rclBounds);
    r.clip.clipComplexity = clip.iDComplexity;
    r.clip.clipShape = clip.iFComplexity;
    r.clientRect = ToRect(wo->rclClient);
    const std::vector<RECT> rects = clip.iDComplexity == DC_COMPLEX ? Enumerate(wo) : std::vector<RECT>{};
    const uint32_t bytes = (uint32_t)(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
    auto* list = static_cast<RGNDATA*>(__glDDCalloc(nullptr, 1, bytes));
    if (!list) return false;
    list->rdh = RGNDATAHEADER{sizeof(RGNDATAHEADER), RDH_RECTANGLES, (DWORD)rects.size(),
                              (DWORD)(rects.size() * sizeof(RECT)), r.clip.bounds};
    if (!rects.empty()) memcpy(list->Buffer, rects.data(), rects.size() * sizeof(RECT));
    __glDDFree(nullptr, r.clipList);
    r.clipList = list;
    r.clipSize = bytes;
    return true;
}

void NtForgetWindow(WNDOBJ* wo) {
    auto it = gWindows.find(wo);
    if (it == gWindows.end()) return;
    __glDDFree(nullptr, it->second->record.clipList);
    __glDDFree(nullptr, it->second);
    gWindows.erase(it);
}

// The display engine's surface seen through the shared code's surface record: same pixels,
// same device.
IcdSurface* NtScreenSurface(NtWindow* w, SURFOBJ* so) {
    IcdSurface& s = w->record.screenSurface;
    s.hsurf = so->hsurf;
    s.dhpdev = reinterpret_cast<uintptr_t>(so->dhpdev);
    s.sizlBitmap[0] = so->sizlBitmap.cx;
    s.sizlBitmap[1] = so->sizlBitmap.cy;
    s.cjBits = so->cjBits;
    s.pvBits = so->pvBits;
    s.pvScan0 = so->pvScan0;
    s.lDelta = so->lDelta;
    s.iBitmapFormat = so->iBitmapFormat;
    s.iType = so->iType;
    s.fjBitmap = so->fjBitmap;
    return &s;
}

// One blit per rectangle the window object hands out; the last blit's result, 0 when the
// last fetch brought no rectangle.
uint32_t NtEnumClippers(IcdDrawable* drawable, NtWindow* w) {
    uint32_t result = 0;
    WNDOBJ_cEnumStart(w->wo, CT_RECTANGLES, CD_ANY, 0);
    BOOL more;
    do {
        ENUMRECTS fetch{};
        more = WNDOBJ_bEnum(w->wo, sizeof fetch, reinterpret_cast<ULONG*>(&fetch));
        result = 0;
        if (fetch.c) {
            const RECT r = ToRect(fetch.arcl[0]);
            result = HwBltSwapRegion(drawable, &w->record, &r);
        }
    } while (more);
    return result;
}

void HwEnumClippers(IcdDrawable* drawable, IcdWindow* window) { NtEnumClippers(drawable, NtWindowOf(window)); }

// The display driver serialises its calls with the display engine's own drawing and window
// changes, and the attention read the window object at the call's start: nothing to take
// or read again here.
void RefreshClipUnderLock(IcdDrawable*) {}
void HoldScreen(IcdDrawable*) {}
