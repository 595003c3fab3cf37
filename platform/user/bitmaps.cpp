// The process's bitmap objects (plat/bitmap.h). Self-contained, with its own lock, so that
// GDI can use it and can take it over.
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "plat/bitmap.h"
#include "user_internal.h"

namespace {

struct Bitmap {
    int width, height, bpp;
    UINT stride;
    std::vector<BYTE> bits;
    std::vector<DWORD> palette;
};

struct Table {
    std::mutex mu;
    std::map<HBITMAP, Bitmap> bitmaps;
    uint32_t serial = 0;
};

Table& T() {
    static Table* t = new Table;
    return *t;
}

} // namespace

extern "C" HBITMAP PlatCreateBitmap(int width, int height, int bpp, const void* pixels, UINT stride,
                                        const DWORD* palette, UINT paletteCount) {
    if (width <= 0 || height <= 0 || width > 32768 || height > 32768) return 0;
    switch (bpp) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return 0;
    }
    Bitmap b;
    b.width = width;
    b.height = height;
    b.bpp = bpp;
    b.stride = (UINT)(((uint64_t)width * (uint64_t)bpp + 31) / 32 * 4);
    b.bits.assign((size_t)b.stride * (size_t)height, 0);
    if (pixels) {
        UINT from = stride ? stride : b.stride;
        UINT row = from < b.stride ? from : b.stride;
        for (int y = 0; y < height; ++y)
            memcpy(b.bits.data() + (size_t)y * b.stride, static_cast<const BYTE*>(pixels) + (size_t)y * from, row);
    }
    if (palette && bpp <= 8) {
        UINT n = paletteCount < (1u << bpp) ? paletteCount : (1u << bpp);
        b.palette.assign(palette, palette + n);
    }
    Table& t = T();
    std::lock_guard<std::mutex> lock(t.mu);
    t.serial = (t.serial + 1) & 0x0FFFFFFFu;
    HBITMAP h = user::kBitmapTag | t.serial;
    t.bitmaps[h] = std::move(b);
    return h;
}

extern "C" BOOL PlatGetBitmap(HBITMAP bitmap, PlatBitmapInfo* info) {
    Table& t = T();
    std::lock_guard<std::mutex> lock(t.mu);
    auto it = t.bitmaps.find(bitmap);
    if (it == t.bitmaps.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (info) {
        Bitmap& b = it->second;
        info->width = b.width;
        info->height = b.height;
        info->bitsPerPixel = b.bpp;
        info->stride = b.stride;
        info->bits = b.bits.data();
        info->palette = b.palette.empty() ? nullptr : b.palette.data();
        info->paletteCount = (UINT)b.palette.size();
    }
    return TRUE;
}

extern "C" BOOL PlatDeleteBitmap(HBITMAP bitmap) {
    Table& t = T();
    std::lock_guard<std::mutex> lock(t.mu);
    if (!t.bitmaps.erase(bitmap)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}
