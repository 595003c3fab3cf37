// The pixel formats of each screen depth, the same in both builds, and the table in use.

#include <algorithm>
#include <cstring>

#include "backend.h"
#include "drawable.h"
#include "glgenwin.h"
#include "pixelfmt.h"
#include "server.h"
#include "surface.h"

namespace {

constexpr DWORD kSingle = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_GDI | PFD_SUPPORT_OPENGL;
constexpr DWORD kDouble = kSingle | PFD_DOUBLEBUFFER;

// Fills a descriptor from its bit counts and shifts; a nonzero accum gives each accumulation
// channel 16 bits, so 64 splits as 16 per channel, while zero gives none.
constexpr PIXELFORMATDESCRIPTOR Pfd(DWORD flags, BYTE type, BYTE colorBits, BYTE r, BYTE rs, BYTE g, BYTE gs, BYTE b,
                                    BYTE bs, BYTE a, BYTE as, BYTE accum, BYTE depth, BYTE stencil) {
    PIXELFORMATDESCRIPTOR p{};
    p.nSize = sizeof(PIXELFORMATDESCRIPTOR);
    p.nVersion = 1;
    p.dwFlags = flags;
    p.iPixelType = type;
    p.cColorBits = colorBits;
    p.cRedBits = r;
    p.cRedShift = rs;
    p.cGreenBits = g;
    p.cGreenShift = gs;
    p.cBlueBits = b;
    p.cBlueShift = bs;
    p.cAlphaBits = a;
    p.cAlphaShift = as;
    p.cAccumBits = accum;
    const BYTE channel = accum ? 16 : 0;
    p.cAccumRedBits = p.cAccumGreenBits = p.cAccumBlueBits = p.cAccumAlphaBits = channel;
    p.cDepthBits = depth;
    p.cStencilBits = stencil;
    return p;
}

} // namespace

// Each table pairs a single- and a double-buffered entry. The 8-bit RGBA pair puts red at bits 5
// to 7, green at 2 to 4 and blue at 0 to 1 and needs a palette, while the colour-index pair has no
// accumulation buffer.
PIXELFORMATDESCRIPTOR __glPFD8[4] = {
    Pfd(kSingle | PFD_NEED_PALETTE, PFD_TYPE_RGBA, 8, 3, 5, 3, 2, 2, 0, 0, 0, 64, 16, 8),
    Pfd(kDouble | PFD_NEED_PALETTE, PFD_TYPE_RGBA, 8, 3, 5, 3, 2, 2, 0, 0, 0, 64, 16, 8),
    Pfd(kSingle, PFD_TYPE_COLORINDEX, 8, 8, 0, 0, 0, 0, 0, 0, 0, 0, 16, 8),
    Pfd(kDouble, PFD_TYPE_COLORINDEX, 8, 8, 0, 0, 0, 0, 0, 0, 0, 0, 16, 8),
};
PIXELFORMATDESCRIPTOR __glPFD16[2] = {
    Pfd(kSingle, PFD_TYPE_RGBA, 16, 5, 11, 6, 5, 5, 0, 0, 0, 64, 16, 8),
    Pfd(kDouble, PFD_TYPE_RGBA, 16, 5, 11, 6, 5, 5, 0, 0, 0, 64, 16, 8),
};
PIXELFORMATDESCRIPTOR __glPFD32[2] = {
    Pfd(kSingle, PFD_TYPE_RGBA, 32, 8, 16, 8, 8, 8, 0, 8, 24, 64, 24, 8),
    Pfd(kDouble, PFD_TYPE_RGBA, 32, 8, 16, 8, 8, 8, 0, 8, 24, 64, 24, 8),
};

// Until __glDrvSetPFDTable is called, the 32-bit table with its two formats is the one in use.
const PIXELFORMATDESCRIPTOR* __glPFDTable = __glPFD32;
int32_t __glNumPFD = 2;
uint32_t gflEnablePixelFormat = 1;

// Keeps the caller's pointer rather than a copy, so the table must outlive its use; count is not
// checked.
void __glDrvSetPFDTable(const PIXELFORMATDESCRIPTOR* table, int32_t count) {
    __glPFDTable = table;
    __glNumPFD = count;
}

