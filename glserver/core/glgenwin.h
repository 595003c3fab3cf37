// Window records: what the NT display engine would hand a driver about a window (clip
// head and list, palette translation, screen surface), kept by the server itself for
// every window that received a pixel format.
#pragma once

#include "surface.h"
#include "win32/dci.h"
#include "win32/kernel.h"
#include "win32/user.h"

struct IcdDrawable;

#define ICD_PALETTE_ENTRIES 256

// The head of a window record, laid out like the NT clip object's.
struct IcdClipHead {
    uint32_t iUniq;
    RECT bounds;             // bounding rectangle of the clip list, screen pixels
    uint8_t clipComplexity;  // DC_TRIVIAL, DC_RECT or DC_COMPLEX
    uint8_t clipShape;       // FC_RECT, FC_RECT4 or FC_COMPLEX
    uint8_t mode;
    uint8_t options;
};

// The palette translation, laid out like the NT translation object.
struct IcdXlate {
    uint32_t iUniq;      // change counter: 1 at creation, +1 at every palette re-read
    uint32_t flXlate;    // XO_TRIVIAL or XO_TABLE
    uint16_t iSrcType;
    uint16_t iDstType;
    uint32_t cEntries;
    uint32_t* pulXlate;  // always the window record's paletteVector
};

struct IcdWindow {
    IcdClipHead clip;
    IcdDrawable* drawable;   // 0 until created
    RECT clientRect;         // client rectangle in screen pixels
    uint32_t unused1;
    IcdWindow* next;         // the window list
    HWND hwnd;
    uint32_t zero;
    int32_t pixelFormat;
    WNDPROC oldWndProc;      // the procedure before subclassing
    uint32_t unused2;
    CRITICAL_SECTION lock;
    HWINWATCH watch;
    uint32_t clipSize;       // bytes of the clip-list buffer
    RGNDATA* clipList;
    IcdXlate translation;
    uint32_t paletteVector[ICD_PALETTE_ENTRIES]; // logical index → nearest system index
    const DCISURFACEINFO* surfaceDescription;
    IcdSurface screenSurface;
};

// The list sentinel: laid out like a record; `next` links the list, `lock` guards it.
extern IcdWindow gwndHeader;

void GLInitializeWindowList();
void GLUnInitializeWindowList();

IcdWindow* pwndNew(IcdWindow* templ);
void pwndFree(IcdWindow* window);
IcdWindow* pwndGetFromHWND(HWND hwnd);
BOOL wglGetClipList(IcdWindow* window);
BOOL GetNewPaletteEntries(HDC dc, IcdWindow* window);
LRESULT CALLBACK wglDCIWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The rectangles of a window's clip list.
inline const RECT* ClipRects(const IcdWindow* window) {
    return reinterpret_cast<const RECT*>(reinterpret_cast<const uint8_t*>(window->clipList) + sizeof(RGNDATAHEADER));
}
