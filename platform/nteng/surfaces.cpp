// Surfaces: engine bitmaps, the display driver's device surfaces, locks and copies.

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine.h"
#include "plat/handles.h"
#include "plat/lock_order.h"
#include "plat/nteng.h"

namespace nteng {
namespace {

struct Surface {
    SURFOBJ so{};
    std::vector<uint8_t> owned; // the bits of a bitmap the engine allocated
    int locks = 0;
};

struct SurfaceState {
    plat::HandleTable<std::unique_ptr<Surface>> surfaces;
};
SurfaceState& TheSurfaces() {
    static SurfaceState state;
    return state;
}

ULONG BytesPerPixel(ULONG format) {
    switch (format) {
    case BMF_8BPP: return 1;
    case BMF_16BPP: return 2;
    case BMF_24BPP: return 3;
    case BMF_32BPP: return 4;
    default: return 0;
    }
}

HSURF AddSurface(std::unique_ptr<Surface> s) {
    Surface* raw = s.get();
    HSURF h = TheSurfaces().surfaces.Add(plat::HandleKind::EngSurface, std::move(s));
    raw->so.hsurf = h;
    return h;
}

Surface* Find(HSURF h) {
    auto* s = TheSurfaces().surfaces.Find(h, plat::HandleKind::EngSurface);
    return s ? s->get() : nullptr;
}

// The surface record behind a SURFOBJ the engine handed out; null for any other address.
Surface* FindObject(const SURFOBJ* so) {
    if (!so) return nullptr;
    Surface* s = Find(so->hsurf);
    return s && &s->so == so ? s : nullptr;
}

RECTL Intersect(const RECTL& a, const RECTL& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

uint8_t* PixelAt(const SURFOBJ& so, LONG x, LONG y, ULONG bpp) {
    return static_cast<uint8_t*>(so.pvScan0) + (intptr_t)y * so.lDelta + (intptr_t)x * bpp;
}

// Copies `r` of the target (already inside it) from the source at the same displacement
// as targetRect to sourcePoint, cut to the source's own size.
void CopyRect(const SURFOBJ& dst, const SURFOBJ& src, RECTL r, LONG dx, LONG dy, ULONG bpp) {
    r = Intersect(r, {-dx, -dy, src.sizlBitmap.cx - dx, src.sizlBitmap.cy - dy});
    if (r.left >= r.right || r.top >= r.bottom) return;
    const size_t bytes = (size_t)(r.right - r.left) * bpp;
    for (LONG y = r.top; y < r.bottom; ++y)
        memmove(PixelAt(dst, r.left, y, bpp), PixelAt(src, r.left + dx, y + dy, bpp), bytes);
}

} // namespace

void ResetSurfaces() {
    std::lock_guard hold(Lock());
    TheSurfaces().surfaces.Clear();
}

} // namespace nteng

using namespace nteng;

WINBASEAPI HSURF WINAPI EngCreateBitmap(SIZEL size, LONG width, ULONG format, FLONG flags, PVOID bits) {
    const ULONG bpp = BytesPerPixel(format);
    if (!bpp || size.cx <= 0 || size.cy <= 0) return 0;
    const LONG stride = width ? width : (LONG)((size.cx * bpp + 3) & ~3u);
    if (stride < size.cx * (LONG)bpp) return 0;
    return Locked<HSURF>(0, [&] {
        auto s = std::make_unique<Surface>();
        const size_t bytes = (size_t)stride * size.cy;
        if (!bits) {
            s->owned.assign(bytes, 0);
            bits = s->owned.data();
        }
        SURFOBJ& so = s->so;
        so.sizlBitmap = size;
        so.cjBits = (ULONG)bytes;
        so.pvBits = bits;
        so.iBitmapFormat = format;
        so.iType = STYPE_BITMAP;
        so.fjBitmap = (USHORT)(flags & BMF_TOPDOWN);
        // A bottom-up bitmap starts with its last row.
        so.lDelta = (flags & BMF_TOPDOWN) ? stride : -stride;
        so.pvScan0 = (flags & BMF_TOPDOWN) ? bits : static_cast<uint8_t*>(bits) + bytes - stride;
        return AddSurface(std::move(s));
    });
}

WINBASEAPI HSURF PlatNtCreateDeviceSurface(DHPDEV device, LONG width, LONG height, ULONG format, void* bits,
                                           LONG stride) {
    return Locked<HSURF>(0, [&] {
        auto s = std::make_unique<Surface>();
        SURFOBJ& so = s->so;
        so.dhpdev = device;
        so.sizlBitmap = {width, height};
        so.cjBits = (ULONG)(stride * height);
        so.pvBits = so.pvScan0 = bits;
        so.lDelta = stride;
        so.iBitmapFormat = format;
        so.iType = STYPE_DEVICE;
        so.fjBitmap = (USHORT)BMF_TOPDOWN;
        return AddSurface(std::move(s));
    });
}

WINBASEAPI BOOL WINAPI EngDeleteSurface(HSURF surface) {
    return Locked<BOOL>(FALSE, [&] { return TheSurfaces().surfaces.Remove(surface, plat::HandleKind::EngSurface); });
}

WINBASEAPI SURFOBJ* WINAPI EngLockSurface(HSURF surface) {
    return Locked<SURFOBJ*>(nullptr, [&]() -> SURFOBJ* {
        Surface* s = Find(surface);
        if (!s) return nullptr;
        ++s->locks;
        return &s->so;
    });
}

WINBASEAPI VOID WINAPI EngUnlockSurface(SURFOBJ* surface) {
    Locked([&] {
        if (Surface* s = FindObject(surface); s && s->locks > 0) --s->locks;
    });
}

WINBASEAPI size_t PlatNtLockedSurfaces() {
    return Locked<size_t>(0, [] {
        size_t n = 0;
        for (auto& [h, s] : TheSurfaces().surfaces) n += s->locks > 0;
        return n;
    });
}

WINBASEAPI size_t PlatNtSurfaces() {
    return Locked<size_t>(0, [] { return TheSurfaces().surfaces.Size(); });
}

// Copies only (raster operation 0xCCCC) between surfaces of one format, through no
// translation but the trivial one; anything else is refused.
WINBASEAPI BOOL WINAPI EngBitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                                 RECTL* targetRect, POINTL* sourcePoint, POINTL* maskPoint, void* brush,
                                 POINTL* brushOrigin, ROP4 rop) try {
    if (rop != ROP4_SRCCOPY || mask || !target || !source || !targetRect) return FALSE;
    if (xlate && !(xlate->flXlate & XO_TRIVIAL)) return FALSE;
    if (target->iBitmapFormat != source->iBitmapFormat) return FALSE;
    const ULONG bpp = BytesPerPixel(target->iBitmapFormat);
    if (!bpp) return FALSE;
    const POINTL from = sourcePoint ? *sourcePoint : POINTL{0, 0};
    const LONG dx = from.x - targetRect->left;
    const LONG dy = from.y - targetRect->top;
    const RECTL within = Intersect(*targetRect, {0, 0, target->sizlBitmap.cx, target->sizlBitmap.cy});
    std::vector<RECTL> rects = ClipRectangles(clip);
    if (!clip || clip->iDComplexity == DC_TRIVIAL) rects = {within};
    for (const RECTL& r : rects) CopyRect(*target, *source, Intersect(r, within), dx, dy, bpp);
    return TRUE;
} catch (...) {
    return plat::CallFailed<BOOL>(FALSE);
}

WINBASEAPI BOOL WINAPI EngCopyBits(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate,
                                   RECTL* targetRect, POINTL* sourcePoint) {
    return EngBitBlt(target, source, nullptr, clip, xlate, targetRect, sourcePoint, nullptr, nullptr, nullptr,
                     ROP4_SRCCOPY);
}
