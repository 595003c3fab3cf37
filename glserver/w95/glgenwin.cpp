// Window records: one per window that received a pixel format, in a list under a lock.
// The clip list comes from the DCI window watcher; the window is subclassed so that the
// server sees its destruction and palette changes.

#include "glgenwin.h"

#include <cstring>

#include "ddcontext.h"
#include "drawable.h"
#include "server.h"
#include "win32/gdi.h"

IcdWindow gwndHeader;

namespace {

// Without a clip list nothing of the window may be drawn.
void EmptyClip(IcdWindow* window) {
    window->clip.bounds = RECT{0, 0, 0, 0};
    window->clip.clipComplexity = DC_RECT;
    window->clip.clipShape = FC_RECT;
}

void FreeClipList(IcdWindow* window) {
    if (window->clipList) LocalFree(window->clipList);
    window->clipList = nullptr;
    window->clipSize = 0;
}

uint32_t BitmapFormatFromBitCount(DWORD bits) {
    if (bits <= 1) return BMF_1BPP;
    if (bits <= 4) return BMF_4BPP;
    if (bits <= 8) return BMF_8BPP;
    if (bits <= 16) return BMF_16BPP;
    if (bits <= 24) return BMF_24BPP;
    return BMF_32BPP;
}

bool Contains(const RECT& outer, const RECT& inner) {
    return outer.left <= inner.left && outer.right >= inner.right && outer.top <= inner.top &&
           outer.bottom >= inner.bottom;
}

} // namespace

void GLInitializeWindowList() {
    InitializeCriticalSection(&gwndHeader.lock);
    gwndHeader.next = &gwndHeader;
}

void GLUnInitializeWindowList() { DeleteCriticalSection(&gwndHeader.lock); }

// Every record still listed goes: its window gets back the procedure it had before the
// server subclassed it, and its drawable's memory goes back to the heap and the display
// driver. The contexts were deleted before; a node left behind is only freed.
void GLReleaseWindows() {
    EnterCriticalSection(&gwndHeader.lock);
    while (gwndHeader.next != &gwndHeader) {
        IcdWindow* window = gwndHeader.next;
        gwndHeader.next = window->next;
        if (IcdDrawable* d = window->drawable) {
            while (IcdContextNode* node = d->contexts) {
                d->contexts = node->next;
                __glDDFree(nullptr, node);
            }
            __glDrvFreeDrawable(d);
        }
        if (window->hwnd) {
            SetWindowLongA(window->hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(window->oldWndProc));
            WinWatchClose(window->watch);
        }
        FreeClipList(window);
        DeleteCriticalSection(&window->lock);
        LocalFree(window);
    }
    LeaveCriticalSection(&gwndHeader.lock);
}

IcdWindow* pwndNew(IcdWindow* templ) {
    if (templ->hwnd) {
        templ->watch = WinWatchOpen(templ->hwnd);
        if (!templ->watch) return nullptr;
    }
    auto* window = static_cast<IcdWindow*>(LocalAlloc(LMEM_FIXED, sizeof(IcdWindow)));
    if (window && templ->hwnd && !wglGetClipList(templ)) {
        LocalFree(window);
        window = nullptr;
    }
    if (!window) {
        FreeClipList(templ);
        if (templ->watch) WinWatchClose(templ->watch);
        return nullptr;
    }
    memcpy(window, templ, sizeof *window);

    IcdSurface& s = window->screenSurface;
    const DCISURFACEINFO* d = window->surfaceDescription;
    s = IcdSurface{};
    s.sizlBitmap[0] = (int32_t)d->dwWidth;
    s.sizlBitmap[1] = (int32_t)d->dwHeight;
    s.cjBits = d->dwHeight * (uint32_t)d->lStride;
    s.pvBits = reinterpret_cast<void*>(d->dwOffSurface);
    s.pvScan0 = s.pvBits;
    s.lDelta = d->lStride;
    s.iBitmapFormat = BitmapFormatFromBitCount(d->dwBitCount);
    s.iType = STYPE_BITMAP;
    s.fjBitmap = BMF_TOPDOWN;

    window->translation.pulXlate = window->paletteVector;
    InitializeCriticalSection(&window->lock);

    EnterCriticalSection(&gwndHeader.lock);
    window->next = gwndHeader.next;
    gwndHeader.next = window;
    LeaveCriticalSection(&gwndHeader.lock);
    return window;
}

void pwndFree(IcdWindow* window) {
    if (!window) return;
    EnterCriticalSection(&gwndHeader.lock);
    IcdWindow* prev = &gwndHeader;
    while (prev->next != &gwndHeader && prev->next != window) prev = prev->next;
    if (prev->next == window) {
        prev->next = window->next;
        if (window->hwnd) WinWatchClose(window->watch);
        FreeClipList(window);
        SetWindowLongA(window->hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(window->oldWndProc));
        DeleteCriticalSection(&window->lock);
        LocalFree(window);
    }
    LeaveCriticalSection(&gwndHeader.lock);
}

IcdWindow* pwndGetFromHWND(HWND hwnd) {
    EnterCriticalSection(&gwndHeader.lock);
    IcdWindow* found = nullptr;
    for (IcdWindow* w = gwndHeader.next; w != &gwndHeader; w = w->next) {
        if (w->hwnd == hwnd) {
            found = w;
            break;
        }
    }
    LeaveCriticalSection(&gwndHeader.lock);
    return found;
}

BOOL wglGetClipList(IcdWindow* window) {
    const UINT size = WinWatchGetClipList(window->watch, nullptr, 0, nullptr);
    if (size < sizeof(RGNDATAHEADER)) {
        EmptyClip(window);
        return FALSE;
    }
    if (window->clipSize < size || !window->clipList) {
        FreeClipList(window);
        window->clipList = static_cast<RGNDATA*>(LocalAlloc(LMEM_FIXED, size));
        if (!window->clipList) {
            EmptyClip(window);
            return FALSE;
        }
        window->clipSize = size;
    }
    if (!WinWatchGetClipList(window->watch, nullptr, window->clipSize, window->clipList)) {
        EmptyClip(window);
        return FALSE;
    }

    const RGNDATAHEADER& head = window->clipList->rdh;
    window->clip.bounds = head.rcBound;

    RECT client{};
    GetClientRect(window->hwnd, &client);
    POINT origin{client.left, client.top};
    ClientToScreen(window->hwnd, &origin);
    window->clientRect = RECT{origin.x, origin.y, origin.x + (client.right - client.left),
                              origin.y + (client.bottom - client.top)};

    const DWORD n = head.nCount;
    if (n >= 2) {
        window->clip.clipComplexity = DC_COMPLEX;
        window->clip.clipShape = n <= 4 ? FC_RECT4 : FC_COMPLEX;
    } else if (n == 1) {
        window->clip.clipShape = FC_RECT;
        window->clip.clipComplexity = Contains(ClipRects(window)[0], window->clientRect) ? DC_TRIVIAL : DC_RECT;
    } else {
        window->clip.clipComplexity = DC_RECT;
        window->clip.clipShape = FC_RECT;
    }
    return TRUE;
}

BOOL GetNewPaletteEntries(HDC dc, IcdWindow* window) {
    HPALETTE logical = (HPALETTE)GetCurrentObject(dc, OBJ_PAL);
    UINT a = GetPaletteEntries(logical, 0, ICD_PALETTE_ENTRIES, nullptr);
    UINT s = GetSystemPaletteEntries(dc, 0, 0, nullptr);
    // The vectors hold 256 entries.
    if (a > ICD_PALETTE_ENTRIES) a = ICD_PALETTE_ENTRIES;
    if (s > ICD_PALETTE_ENTRIES) s = ICD_PALETTE_ENTRIES;

    auto* block = static_cast<LOGPALETTE*>(LocalAlloc(LMEM_FIXED, 8 + 4 * (a + s)));
    if (!block) return FALSE;
    PALETTEENTRY* entries = block->palPalEntry;
    bool done = false;
    UINT gotSystem = GetSystemPaletteEntries(dc, 0, s, entries);
    UINT gotLogical = GetPaletteEntries(logical, 0, a, entries + s);
    if (gotSystem && gotLogical) {
        block->palVersion = 0x300;
        block->palNumEntries = (WORD)s;
        for (UINT i = 0; i < s; ++i) entries[i].peFlags = 0;
        if (HPALETTE system = CreatePalette(block)) {
            for (UINT i = 0; i < a; ++i) {
                const PALETTEENTRY& e = entries[s + i];
                window->paletteVector[i] = GetNearestPaletteIndex(system, RGB(e.peRed, e.peGreen, e.peBlue));
            }
            DeleteObject(system);
            done = true;
        }
    }
    LocalFree(block);
    if (!done) return FALSE;

    IcdXlate& x = window->translation;
    x.iUniq += 1;
    x.cEntries = a;
    bool identity = true;
    for (UINT i = 0; i < a; ++i)
        if (window->paletteVector[i] != i) identity = false;
    x.flXlate = identity ? XO_TRIVIAL : XO_TABLE;
    return TRUE;
}

LRESULT CALLBACK wglDCIWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // After the detach no window keeps this procedure; a call that still comes has no
    // record to find.
    if (!GLServerAttached()) return DefWindowProcA(hwnd, message, wParam, lParam);
    IcdWindow* window = pwndGetFromHWND(hwnd);
    if (!window) return 0;
    auto passOn = [&]() -> LRESULT {
        return window->oldWndProc ? CallWindowProcA(window->oldWndProc, hwnd, message, wParam, lParam) : 0;
    };
    switch (message) {
    case WM_DESTROY: {
        LRESULT result = passOn();
        // Contexts, drawables and the window list are what escape calls work on.
        EnterCriticalSection(&gEscapeLock);
        EnterCriticalSection(&window->lock);
        if (window->drawable) {
            __glDrvUnbindLiveContexts(window->drawable);
            __glDrvFreeDrawable(window->drawable);
        }
        window->drawable = nullptr;
        LeaveCriticalSection(&window->lock);
        pwndFree(window);
        LeaveCriticalSection(&gEscapeLock);
        return result;
    }
    case WM_PALETTECHANGED: {
        // Batches read the palette vector under the escape lock: it changes under the same
        // lock, so no batch sees half of a new palette.
        EnterCriticalSection(&gEscapeLock);
        EnterCriticalSection(&window->lock);
        IcdThreadRecord* thread = GetThreadRecord();
        IcdContext* gc = thread ? thread->currentContext : nullptr;
        if (__glDrvIsLiveContext(gc)) GetNewPaletteEntries(DDOf(gc)->contextDC, window);
        LeaveCriticalSection(&window->lock);
        LeaveCriticalSection(&gEscapeLock);
        return passOn();
    }
    default:
        return passOn();
    }
}

IcdSurface* WindowScreenSurface(IcdWindow* window) { return &window->screenSurface; }
void* WindowTranslation(IcdWindow* window) { return &window->translation; }

void WindowRefreshClip(IcdWindow* window) {
    if (!WinWatchDidStatusChange(window->watch)) return;
    wglGetClipList(window);
    if (IcdDrawable* d = window->drawable) {
        d->windowWidth = window->clientRect.right - window->clientRect.left;
        d->windowHeight = window->clientRect.bottom - window->clientRect.top;
    }
}
