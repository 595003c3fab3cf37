// The process's bitmap objects (plat/bitmap.h) and GDI's ways of making them: CreateBitmap,
// CreateCompatibleBitmap, CreateDIBSection. USER32's LoadBitmapA makes its bitmaps here too.
// Pixels keep the bitmap's own format; drawing reads and writes them as colours.
#include <cstring>
#include <vector>

#include "gdi_internal.h"
#include "plat/guarded.h"
#include "plat/handles.h"
#include "win32/kernel.h"

namespace gdi {

namespace {

struct Bitmap {
    int width = 0, height = 0, bpp = 0;
    UINT stride = 0;
    std::vector<BYTE> bits;
    std::vector<DWORD> palette;
    bool bottomUp = false;
    bool dibSection = false;
    bool rgb555 = false; // 16-bit DIB sections; other 16-bit bitmaps are 5-6-5
    bool stock = false;
};

struct Table {
    plat::HandleTable<Bitmap> bitmaps;
    HBITMAP stock = 0;
};

Table& Bitmaps() {
    static Table* t = new Table;
    return *t;
}

// Why a bitmap cannot be made (ERROR_SUCCESS when it can): a depth GDI does not keep, or a
// size beyond the platform's picture limit.
DWORD MakeError(int64_t width, int64_t height, int bpp) {
    switch (bpp) {
    case 1: case 4: case 8: case 16: case 24: case 32: return PlatPictureSizeError(width, height, bpp);
    default: return ERROR_INVALID_PARAMETER;
    }
}

// Under Lock.
HBITMAP Insert(Bitmap b) {
    HBITMAP h = Bitmaps().bitmaps.Add(plat::HandleKind::Bitmap, std::move(b));
    if (!h) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return h;
}

Bitmap* Find(HBITMAP h) { return Bitmaps().bitmaps.Find(h, plat::HandleKind::Bitmap); }

COLORREF FromRgb(DWORD rgb) { return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

} // namespace

// ---- pixels as colours ------------------------------------------------------------------------------

namespace {

// The colour of palette index i; a bitmap of up to 8 bits without a colour table is a grey ramp
// (black and white at 1 bit).
COLORREF IndexColor(const PixelView& v, UINT i) {
    if (v.palette) return i < v.paletteCount ? FromRgb(v.palette[i]) : 0;
    const UINT top = (1u << v.bpp) - 1;
    const BYTE g = (BYTE)(i * 255 / top);
    return RGB(g, g, g);
}

UINT NearestIndex(const PixelView& v, COLORREF c) {
    const UINT n = v.palette ? v.paletteCount : (1u << v.bpp);
    UINT best = 0;
    int bestDistance = -1;
    for (UINT i = 0; i < n; ++i) {
        const COLORREF e = IndexColor(v, i);
        const int dr = GetRValue(e) - GetRValue(c), dg = GetGValue(e) - GetGValue(c), db = GetBValue(e) - GetBValue(c);
        const int d = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
            if (!d) break;
        }
    }
    return best;
}

// The same, remembering the last colour asked: a fill asks for one colour per pixel.
UINT CachedIndex(const PixelView& v, COLORREF c) {
    if (c != v.cachedColor) {
        v.cachedIndex = NearestIndex(v, c);
        v.cachedColor = c;
    }
    return v.cachedIndex;
}

BYTE Expand5(UINT v) { return (BYTE)((v << 3) | (v >> 2)); }
BYTE Expand6(UINT v) { return (BYTE)((v << 2) | (v >> 4)); }

} // namespace

COLORREF PixelView::Get(int x, int y) const {
    const BYTE* row = bits + (size_t)(bottomUp ? height - 1 - y : y) * stride;
    switch (bpp) {
    case 1: return IndexColor(*this, (row[x >> 3] >> (7 - (x & 7))) & 1);
    case 4: return IndexColor(*this, (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF);
    case 8: return IndexColor(*this, row[x]);
    case 16: {
        const UINT p = row[2 * x] | (UINT)row[2 * x + 1] << 8;
        if (rgb555)
            return RGB(Expand5((p >> 10) & 31), Expand5((p >> 5) & 31), Expand5(p & 31));
        return RGB(Expand5((p >> 11) & 31), Expand6((p >> 5) & 63), Expand5(p & 31));
    }
    case 24: return RGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    case 32: return RGB(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
    }
    return 0;
}

void PixelView::Put(int x, int y, COLORREF c) {
    BYTE* row = bits + (size_t)(bottomUp ? height - 1 - y : y) * stride;
    switch (bpp) {
    case 1: {
        const BYTE bit = (BYTE)(0x80 >> (x & 7));
        if (CachedIndex(*this, c)) row[x >> 3] |= bit;
        else row[x >> 3] &= (BYTE)~bit;
        return;
    }
    case 4: {
        const BYTE i = (BYTE)CachedIndex(*this, c);
        BYTE& b = row[x >> 1];
        b = (x & 1) ? (BYTE)((b & 0xF0) | i) : (BYTE)((b & 0x0F) | (i << 4));
        return;
    }
    case 8: row[x] = (BYTE)CachedIndex(*this, c); return;
    case 16: {
        UINT p;
        if (rgb555)
            p = (UINT)(GetRValue(c) >> 3) << 10 | (UINT)(GetGValue(c) >> 3) << 5 | (GetBValue(c) >> 3);
        else
            p = (UINT)(GetRValue(c) >> 3) << 11 | (UINT)(GetGValue(c) >> 2) << 5 | (GetBValue(c) >> 3);
        row[2 * x] = (BYTE)p;
        row[2 * x + 1] = (BYTE)(p >> 8);
        return;
    }
    case 24:
        row[3 * x] = GetBValue(c);
        row[3 * x + 1] = GetGValue(c);
        row[3 * x + 2] = GetRValue(c);
        return;
    case 32:
        row[4 * x] = GetBValue(c);
        row[4 * x + 1] = GetGValue(c);
        row[4 * x + 2] = GetRValue(c);
        row[4 * x + 3] = 0;
        return;
    }
}

COLORREF PixelView::Representable(COLORREF c) const {
    c &= 0x00FFFFFF;
    switch (bpp) {
    case 1: case 4: case 8: return IndexColor(*this, NearestIndex(*this, c));
    case 16:
        if (rgb555)
            return RGB(Expand5(GetRValue(c) >> 3), Expand5(GetGValue(c) >> 3), Expand5(GetBValue(c) >> 3));
        return RGB(Expand5(GetRValue(c) >> 3), Expand6(GetGValue(c) >> 2), Expand5(GetBValue(c) >> 3));
    default: return c;
    }
}

// ---- the table -----------------------------------------------------------------------------------------

bool ViewBitmap(HBITMAP h, PixelView* v) {
    Bitmap* b = Find(h);
    if (!b) return false;
    v->width = b->width;
    v->height = b->height;
    v->bpp = b->bpp;
    v->stride = b->stride;
    v->bits = b->bits.data();
    v->bottomUp = b->bottomUp;
    v->mono = b->bpp == 1 && b->palette.empty();
    v->palette = b->palette.empty() ? nullptr : b->palette.data();
    v->paletteCount = (UINT)b->palette.size();
    v->rgb555 = b->rgb555;
    return true;
}

bool IsBitmap(HBITMAP h) {
    Lock lock;
    return Find(h) != nullptr;
}

HBITMAP StockBitmap() {
    Lock lock;
    Table& t = Bitmaps();
    if (!t.stock) {
        Bitmap b;
        b.width = b.height = b.bpp = 1;
        b.stride = 4;
        b.bits.assign(4, 0);
        b.stock = true;
        t.stock = Insert(std::move(b));
    }
    return t.stock;
}

bool IsStockBitmap(HBITMAP h) {
    Lock lock;
    return h && h == Bitmaps().stock;
}

BOOL DeleteBitmapObject(HBITMAP h) {
    Lock lock;
    Bitmap* b = Find(h);
    if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (b->stock) return TRUE;
    if (SelectedAnywhere(h)) return FALSE;
    Bitmaps().bitmaps.Remove(h, plat::HandleKind::Bitmap);
    return TRUE;
}

UINT BitmapCount() {
    Lock lock;
    UINT n = 0;
    for (const auto& [h, b] : Bitmaps().bitmaps) n += b.stock ? 0 : 1;
    return n;
}

HBITMAP NewBitmap(int64_t width, int64_t height, int bpp, const void* pixels, UINT stride, const DWORD* palette,
                  UINT paletteCount, bool bottomUp, bool dibSection) {
    if (const DWORD error = MakeError(width, height, bpp)) {
        SetLastError(error);
        return 0;
    }
    Bitmap b;
    b.width = (int)width;
    b.height = (int)height;
    b.bpp = bpp;
    b.stride = (UINT)PlatPictureRowBytes(width, bpp);
    b.bits.assign((size_t)b.stride * (size_t)height, 0);
    b.bottomUp = bottomUp;
    b.dibSection = dibSection;
    b.rgb555 = dibSection && bpp == 16;
    if (pixels) {
        const UINT from = stride ? stride : b.stride;
        const UINT row = from < b.stride ? from : b.stride;
        for (int y = 0; y < height; ++y)
            memcpy(b.bits.data() + (size_t)y * b.stride, static_cast<const BYTE*>(pixels) + (size_t)y * from, row);
    }
    if (palette && bpp <= 8) {
        const UINT n = paletteCount < (1u << bpp) ? paletteCount : (1u << bpp);
        b.palette.assign(palette, palette + n);
    }
    Lock lock;
    return Insert(std::move(b));
}

int DescribeBitmap(HBITMAP h, int size, void* out) {
    Lock lock;
    Bitmap* b = Find(h);
    if (!b) return 0;
    if (!out) return (int)sizeof(BITMAP);
    if (size < (int)sizeof(BITMAP)) return 0;
    BITMAP bm{};
    bm.bmType = 0;
    bm.bmWidth = b->width;
    bm.bmHeight = b->height;
    // Device-dependent bitmaps count their rows in 16-bit steps; DIB sections in 32-bit steps.
    bm.bmWidthBytes = b->dibSection ? (LONG)b->stride : (LONG)(((int64_t)b->width * b->bpp + 15) / 16 * 2);
    bm.bmPlanes = 1;
    bm.bmBitsPixel = (WORD)b->bpp;
    bm.bmBits = b->dibSection ? b->bits.data() : nullptr;
    memcpy(out, &bm, sizeof(bm));
    return (int)sizeof(BITMAP);
}

} // namespace gdi

using namespace gdi;

extern "C" HBITMAP PlatCreateBitmap(int width, int height, int bpp, const void* pixels, UINT stride,
                                    const DWORD* palette, UINT paletteCount) try {
    return NewBitmap(width, height, bpp, pixels, stride, palette, paletteCount, false, false);
} catch (...) {
    return plat::CallFailed(0);
}

extern "C" BOOL PlatGetBitmap(HBITMAP bitmap, PlatBitmapInfo* info) {
    Lock lock;
    Bitmap* b = Find(bitmap);
    if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (info) {
        info->width = b->width;
        info->height = b->height;
        info->bitsPerPixel = b->bpp;
        info->stride = b->stride;
        info->bits = b->bits.data();
        info->palette = b->palette.empty() ? nullptr : b->palette.data();
        info->paletteCount = (UINT)b->palette.size();
        info->bottomUp = b->bottomUp;
    }
    return TRUE;
}

extern "C" BOOL PlatDeleteBitmap(HBITMAP bitmap) { return DeleteBitmapObject(bitmap); }

WINBASEAPI HBITMAP WINAPI CreateBitmap(int width, int height, UINT planes, UINT bpp, const void* bits) try {
    if (planes != 1) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const UINT stride = (UINT)(((uint64_t)(width > 0 ? width : 0) * bpp + 15) / 16 * 2);
    return NewBitmap(width, height, (int)bpp, bits, stride, nullptr, 0, false, false);
} catch (...) {
    return plat::CallFailed(0);
}

WINBASEAPI HBITMAP WINAPI CreateCompatibleBitmap(HDC dc, int width, int height) try {
    DcKind kind;
    HWND window;
    if (!DescribeDc(dc, &kind, &window)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    int bpp = 32;
    std::vector<DWORD> palette;
    if (kind == DcKind::Memory) {
        Lock lock;
        DcState* s = StateLocked(dc);
        PixelView v;
        if (s && ViewBitmap(s->bitmap, &v)) {
            bpp = v.bpp;
            if (v.palette) palette.assign(v.palette, v.palette + v.paletteCount);
        }
    }
    return NewBitmap(width, height, bpp, nullptr, 0, palette.empty() ? nullptr : palette.data(), (UINT)palette.size(),
                     false, false);
} catch (...) {
    return plat::CallFailed(0);
}

WINBASEAPI HBITMAP WINAPI CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                                           DWORD offset) try {
    if (bits) *bits = nullptr;
    if (!info || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER) || info->bmiHeader.biCompression != BI_RGB ||
        usage != DIB_RGB_COLORS || section || offset || info->bmiHeader.biPlanes != 1 || info->bmiHeader.biHeight == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const int bpp = h.biBitCount;
    std::vector<DWORD> palette;
    if (bpp <= 8) {
        const UINT n = h.biClrUsed ? h.biClrUsed : (1u << bpp);
        for (UINT i = 0; i < n && i < (1u << bpp); ++i) {
            const RGBQUAD& q = info->bmiColors[i];
            palette.push_back((DWORD)q.rgbRed << 16 | (DWORD)q.rgbGreen << 8 | q.rgbBlue);
        }
    }
    const int64_t height = h.biHeight < 0 ? -(int64_t)h.biHeight : h.biHeight;
    HBITMAP bitmap = NewBitmap(h.biWidth, height, bpp, nullptr, 0, palette.empty() ? nullptr : palette.data(),
                               (UINT)palette.size(), h.biHeight > 0, true);
    if (!bitmap) return 0;
    if (bits) {
        Lock lock;
        *bits = Find(bitmap)->bits.data();
    }
    return bitmap;
} catch (...) {
    return plat::CallFailed(0);
}
