// Brushes, pens and fonts, the stock objects, the system colours, and the calls that work on
// any object: SelectObject, GetObjectA, GetObjectType, and DeleteObject's non-palette half.
#include <algorithm>
#include <cstring>
#include <strings.h>

#include "gdi_internal.h"
#include "plat/guarded.h"
#include "plat/handles.h"
#include "win32/kernel.h"

namespace gdi {

namespace {

using plat::HandleKind;

// Stock objects are the fixed handles numbered by their stock index, the brushes of the
// system colours those from kSysBrushFixed on.
constexpr uint32_t kSysBrushFixed = 0x100;
constexpr int kSysColorCount = 25;

HandleKind HandleKindOf(ObjKind kind) {
    switch (kind) {
    case ObjKind::Brush: return HandleKind::Brush;
    case ObjKind::Pen: return HandleKind::Pen;
    case ObjKind::Font: return HandleKind::Font;
    }
    return HandleKind::Brush;
}

// The kind of each stock index: brushes, then pens, then fonts (and the default palette,
// which the palettes keep).
ObjKind StockKind(int index) {
    return index <= NULL_BRUSH ? ObjKind::Brush : index <= NULL_PEN ? ObjKind::Pen : ObjKind::Font;
}

HGDIOBJ SysColorBrushHandle(int index) {
    return plat::FixedHandle(HandleKind::Brush, kSysBrushFixed + (uint32_t)index);
}

struct Object {
    ObjKind kind;
    bool stock = false;
    // brush
    COLORREF color = 0; // brush or pen colour
    bool nullBrush = false;
    int sysColor = -1;  // a system colour's brush follows the colour
    // pen
    int penStyle = PS_SOLID;
    int penWidth = 1;
    // font
    LOGFONTA font{};
};

const COLORREF kDefaultSysColors[kSysColorCount] = {
    RGB(192, 192, 192), // scroll bar
    RGB(0, 128, 128),   // desktop
    RGB(0, 0, 128),     // active caption
    RGB(128, 128, 128), // inactive caption
    RGB(192, 192, 192), // menu
    RGB(255, 255, 255), // window
    RGB(0, 0, 0),       // window frame
    RGB(0, 0, 0),       // menu text
    RGB(0, 0, 0),       // window text
    RGB(255, 255, 255), // caption text
    RGB(192, 192, 192), // active border
    RGB(192, 192, 192), // inactive border
    RGB(128, 128, 128), // application workspace
    RGB(0, 0, 128),     // highlight
    RGB(255, 255, 255), // highlight text
    RGB(192, 192, 192), // button face
    RGB(128, 128, 128), // button shadow
    RGB(128, 128, 128), // grey text
    RGB(0, 0, 0),       // button text
    RGB(192, 192, 192), // inactive caption text
    RGB(255, 255, 255), // button highlight
    RGB(0, 0, 0),       // 3D dark shadow
    RGB(192, 192, 192), // 3D light
    RGB(0, 0, 0),       // tooltip text
    RGB(255, 255, 225), // tooltip background
};

struct Objects {
    plat::HandleTable<Object> table;
    COLORREF sysColors[kSysColorCount];
    Objects();
};

LOGFONTA Font(LONG height, LONG width, LONG weight, BYTE pitchAndFamily, const char* face) {
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfWeight = weight;
    lf.lfPitchAndFamily = pitchAndFamily;
    strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return lf;
}

Objects::Objects() {
    std::copy(kDefaultSysColors, kDefaultSysColors + kSysColorCount, sysColors);
    auto brush = [&](int index, COLORREF c, bool null) {
        Object o{ObjKind::Brush};
        o.stock = true;
        o.color = c;
        o.nullBrush = null;
        table.Put(StockObjectHandle(index), o);
    };
    brush(WHITE_BRUSH, RGB(255, 255, 255), false);
    brush(LTGRAY_BRUSH, RGB(192, 192, 192), false);
    brush(GRAY_BRUSH, RGB(128, 128, 128), false);
    brush(DKGRAY_BRUSH, RGB(64, 64, 64), false);
    brush(BLACK_BRUSH, RGB(0, 0, 0), false);
    brush(NULL_BRUSH, 0, true);
    auto pen = [&](int index, COLORREF c, int style) {
        Object o{ObjKind::Pen};
        o.stock = true;
        o.color = c;
        o.penStyle = style;
        table.Put(StockObjectHandle(index), o);
    };
    pen(WHITE_PEN, RGB(255, 255, 255), PS_SOLID);
    pen(BLACK_PEN, RGB(0, 0, 0), PS_SOLID);
    pen(NULL_PEN, 0, PS_NULL);
    // The system font's cell is 8 x 16, the 8-point dialog font's 6 x 13: the dialog base units
    // USER uses.
    auto font = [&](int index, const LOGFONTA& lf) {
        Object o{ObjKind::Font};
        o.stock = true;
        o.font = lf;
        table.Put(StockObjectHandle(index), o);
    };
    font(OEM_FIXED_FONT, Font(12, 8, FW_NORMAL, 0x31, "Terminal"));
    font(ANSI_FIXED_FONT, Font(13, 8, FW_NORMAL, 0x31, "Courier"));
    font(ANSI_VAR_FONT, Font(-11, 0, FW_NORMAL, 0x22, "MS Sans Serif"));
    font(SYSTEM_FONT, Font(16, 8, FW_BOLD, 0x22, "System"));
    font(DEVICE_DEFAULT_FONT, Font(16, 8, FW_BOLD, 0x22, "System"));
    font(SYSTEM_FIXED_FONT, Font(15, 8, FW_NORMAL, 0x31, "Fixedsys"));
    font(DEFAULT_GUI_FONT, Font(-11, 0, FW_NORMAL, 0x22, "MS Sans Serif"));
    for (int i = 0; i < kSysColorCount; ++i) {
        Object o{ObjKind::Brush};
        o.stock = true;
        o.sysColor = i;
        table.Put(SysColorBrushHandle(i), o);
    }
}

Objects& TheObjects() {
    static Objects* o = new Objects;
    return *o;
}

Object* Find(HGDIOBJ h, ObjKind kind) { return TheObjects().table.Find(h, HandleKindOf(kind)); }

// A brush, pen or font.
Object* FindAny(HGDIOBJ h) {
    for (ObjKind kind : {ObjKind::Brush, ObjKind::Pen, ObjKind::Font})
        if (Object* o = Find(h, kind)) return o;
    return nullptr;
}

HGDIOBJ Insert(const Object& o) {
    HGDIOBJ h = TheObjects().table.Add(HandleKindOf(o.kind), o);
    if (!h) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return h;
}

COLORREF ColorOf(const Object& o) { return o.sysColor >= 0 ? TheObjects().sysColors[o.sysColor] : o.color; }

// The raster faces and the height (as a LOGFONT height) of their smallest size. GDI never
// draws a raster face below its smallest size: a smaller request takes that size.
struct RasterFace {
    const char* face;
    LONG smallest;
};
constexpr RasterFace kRasterFaces[] = {{"MS Sans Serif", -11}, {"System", 16}};

// The height to lay out: the one asked for, or a raster face's smallest where it is less.
LONG RasterHeight(const LOGFONTA& lf) {
    auto cell = [](LONG h) { return h > 0 ? int64_t(h) : -int64_t(h) + (-int64_t(h) + 3) / 5; };
    for (const RasterFace& r : kRasterFaces)
        if (lf.lfHeight != 0 && strcasecmp(lf.lfFaceName, r.face) == 0 && cell(lf.lfHeight) < cell(r.smallest))
            return r.smallest;
    return lf.lfHeight;
}

// Deterministic metrics: a cell of the font's height, every character as wide as the average.
FontMetrics MetricsOf(const LOGFONTA& font) {
    LOGFONTA lf = font;
    lf.lfHeight = RasterHeight(font);
    FontMetrics m{};
    if (lf.lfHeight == 0) {
        m.height = 16;
        m.internalLeading = 3;
    } else if (lf.lfHeight > 0) {
        m.height = lf.lfHeight;
        m.internalLeading = (m.height + 3) / 7;
    } else {
        const int em = lf.lfHeight == INT32_MIN ? 0x10000 : std::min(-lf.lfHeight, 0x10000);
        m.internalLeading = (em + 3) / 5;
        m.height = em + m.internalLeading;
    }
    m.height = std::min(m.height, 0x10000);
    m.descent = (m.height + 2) / 5;
    m.ascent = m.height - m.descent;
    m.aveWidth = lf.lfWidth > 0 ? std::min<int>(lf.lfWidth, 0x10000) : std::max(1, (m.height * 6 + 6) / 13);
    m.maxWidth = 2 * m.aveWidth;
    m.weight = lf.lfWeight ? lf.lfWeight : FW_NORMAL;
    m.italic = lf.lfItalic;
    m.underline = lf.lfUnderline;
    m.strikeOut = lf.lfStrikeOut;
    m.pitchAndFamily = lf.lfPitchAndFamily;
    m.charSet = lf.lfCharSet;
    memcpy(m.face, lf.lfFaceName, sizeof(m.face));
    m.face[sizeof(m.face) - 1] = 0;
    return m;
}

} // namespace

bool BrushColor(HBRUSH brush, COLORREF* color) {
    Lock lock;
    if (brush >= 1 && brush <= (HBRUSH)kSysColorCount) { // COLOR_x + 1, as window classes and FillRect take them
        *color = TheObjects().sysColors[brush - 1];
        return true;
    }
    Object* o = Find(brush, ObjKind::Brush);
    if (!o) return false;
    *color = o->nullBrush ? CLR_INVALID : ColorOf(*o);
    return true;
}

bool PenOf(HPEN pen, COLORREF* color, int* width, int* style) {
    Lock lock;
    Object* o = Find(pen, ObjKind::Pen);
    if (!o) return false;
    *color = o->penStyle == PS_NULL ? CLR_INVALID : o->color;
    *width = o->penWidth < 1 ? 1 : o->penWidth;
    if (style) *style = o->penStyle;
    return true;
}

bool FontOf(HFONT font, FontMetrics* metrics) {
    Lock lock;
    Object* o = Find(font, ObjKind::Font);
    if (!o) return false;
    *metrics = MetricsOf(o->font);
    return true;
}

bool IsDrawingObject(HGDIOBJ object, ObjKind kind) {
    Lock lock;
    return Find(object, kind) != nullptr;
}

HGDIOBJ StockObjectHandle(int index) {
    return plat::FixedHandle(HandleKindOf(StockKind(index)), (uint32_t)index & 0xFF);
}

UINT DrawingObjectCount(ObjKind kind) {
    Lock lock;
    UINT n = 0;
    for (const auto& [h, o] : TheObjects().table) n += (!o.stock && o.kind == kind) ? 1 : 0;
    return n;
}

void ResetSysColors() {
    Lock lock;
    std::copy(kDefaultSysColors, kDefaultSysColors + kSysColorCount, TheObjects().sysColors);
}

BOOL DeleteDrawingObject(HGDIOBJ object) {
    Lock lock;
    if (IsBitmap(object)) return DeleteBitmapObject(object);
    Object* o = FindAny(object);
    if (!o) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (o->stock) return TRUE;
    if (SelectedAnywhere(object)) return FALSE;
    TheObjects().table.Remove(object, HandleKindOf(o->kind));
    return TRUE;
}

HGDIOBJ CurrentDrawingObject(HDC dc, UINT type) {
    Lock lock;
    const DcState* s = StateLocked(dc);
    switch (type) {
    case OBJ_BRUSH: return s ? s->brush : StockObjectHandle(WHITE_BRUSH);
    case OBJ_PEN: return s ? s->pen : StockObjectHandle(BLACK_PEN);
    case OBJ_FONT: return s ? s->font : StockObjectHandle(SYSTEM_FONT);
    case OBJ_BITMAP: return s ? s->bitmap : 0;
    default: return 0;
    }
}

} // namespace gdi

using namespace gdi;

WINBASEAPI HGDIOBJ WINAPI GetStockObject(int index) {
    if (index == DEFAULT_PALETTE) return DefaultPaletteHandle();
    Lock lock;
    if (index < 0 || index > 0xFF) return 0;
    return FindAny(StockObjectHandle(index)) ? StockObjectHandle(index) : 0;
}

WINBASEAPI HBRUSH WINAPI CreateSolidBrush(COLORREF color) try {
    Object o{ObjKind::Brush};
    o.color = color & 0x00FFFFFF;
    Lock lock;
    return Insert(o);
} catch (...) {
    return plat::CallFailed(0);
}

WINBASEAPI HPEN WINAPI CreatePen(int style, int width, COLORREF color) try {
    if (style < PS_SOLID || style > PS_INSIDEFRAME) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Object o{ObjKind::Pen};
    o.penStyle = style;
    o.penWidth = width < 1 ? 1 : std::min(width, 1024);
    o.color = color & 0x00FFFFFF;
    Lock lock;
    return Insert(o);
} catch (...) {
    return plat::CallFailed(0);
}

WINBASEAPI HFONT WINAPI CreateFontIndirectA(const LOGFONTA* font) try {
    if (!font) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Object o{ObjKind::Font};
    o.font = *font;
    o.font.lfFaceName[LF_FACESIZE - 1] = 0;
    Lock lock;
    return Insert(o);
} catch (...) {
    return plat::CallFailed(0);
}

WINBASEAPI HFONT WINAPI CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                                    DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                                    DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCSTR face) {
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = (BYTE)italic;
    lf.lfUnderline = (BYTE)underline;
    lf.lfStrikeOut = (BYTE)strikeOut;
    lf.lfCharSet = (BYTE)charSet;
    lf.lfOutPrecision = (BYTE)outPrecision;
    lf.lfClipPrecision = (BYTE)clipPrecision;
    lf.lfQuality = (BYTE)quality;
    lf.lfPitchAndFamily = (BYTE)pitchAndFamily;
    if (face) strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirectA(&lf);
}

WINBASEAPI HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object) {
    if (!EnsureState(dc)) return 0;
    Lock lock;
    DcState* s = StateLocked(dc);
    if (!s) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    HGDIOBJ previous = 0;
    if (IsBitmap(object)) {
        // One memory DC at a time; the stock bitmap may sit in any number of them.
        if (!s->memory || (object != s->bitmap && !IsStockBitmap(object) && SelectedAnywhere(object))) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        previous = s->bitmap;
        s->bitmap = object;
        return previous;
    }
    Object* o = FindAny(object);
    if (!o) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    HGDIOBJ* slot = o->kind == ObjKind::Brush ? &s->brush : o->kind == ObjKind::Pen ? &s->pen : &s->font;
    previous = *slot;
    *slot = object;
    return previous;
}

namespace {

// A palette tells its number of entries. Asked without the drawing side's lock (lock order).
int DescribePalette(HPALETTE palette, int size, LPVOID buffer) {
    const UINT entries = GetPaletteEntries(palette, 0, 0, nullptr);
    if (!entries) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (!buffer) return (int)sizeof(WORD);
    if (size < (int)sizeof(WORD)) return 0;
    const WORD count = (WORD)entries;
    memcpy(buffer, &count, sizeof(count));
    return (int)sizeof(WORD);
}

} // namespace

WINBASEAPI int WINAPI GetObjectA(HGDIOBJ object, int size, LPVOID buffer) {
    std::unique_lock<DrawingMutex> lock(Mutex());
    if (IsBitmap(object)) return DescribeBitmap(object, size, buffer);
    Object* o = FindAny(object);
    if (!o) {
        lock.unlock();
        return DescribePalette(object, size, buffer);
    }
    switch (o->kind) {
    case ObjKind::Brush: {
        if (!buffer) return (int)sizeof(LOGBRUSH);
        if (size < (int)sizeof(LOGBRUSH)) return 0;
        LOGBRUSH lb{o->nullBrush ? (UINT)BS_NULL : (UINT)BS_SOLID, o->nullBrush ? 0 : ColorOf(*o), 0};
        memcpy(buffer, &lb, sizeof(lb));
        return (int)sizeof(LOGBRUSH);
    }
    case ObjKind::Pen: {
        if (!buffer) return (int)sizeof(LOGPEN);
        if (size < (int)sizeof(LOGPEN)) return 0;
        LOGPEN lp{(UINT)o->penStyle, POINT{o->penStyle == PS_NULL ? 0 : o->penWidth, 0}, o->color};
        memcpy(buffer, &lp, sizeof(lp));
        return (int)sizeof(LOGPEN);
    }
    case ObjKind::Font: {
        if (!buffer) return (int)sizeof(LOGFONTA);
        const int n = std::min(size, (int)sizeof(LOGFONTA));
        if (n <= 0) return 0;
        memcpy(buffer, &o->font, (size_t)n);
        return n;
    }
    }
    return 0;
}

WINBASEAPI DWORD WINAPI GetObjectType(HGDIOBJ object) {
    {
        Lock lock;
        if (IsBitmap(object)) return OBJ_BITMAP;
        if (Object* o = FindAny(object))
            return o->kind == ObjKind::Brush ? OBJ_BRUSH : o->kind == ObjKind::Pen ? OBJ_PEN : OBJ_FONT;
    }
    DcKind kind;
    HWND window;
    if (DescribeDc(object, &kind, &window)) return kind == DcKind::Memory ? OBJ_MEMDC : OBJ_DC;
    if (GetPaletteEntries(object, 0, 0, nullptr)) return OBJ_PAL;
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
}

WINBASEAPI DWORD WINAPI GetSysColor(int index) {
    if (index < 0 || index >= kSysColorCount) return 0;
    Lock lock;
    return TheObjects().sysColors[index];
}

WINBASEAPI HBRUSH WINAPI GetSysColorBrush(int index) {
    if (index < 0 || index >= kSysColorCount) return 0;
    return SysColorBrushHandle(index);
}

WINBASEAPI BOOL WINAPI SetSysColors(int count, const INT* indexes, const COLORREF* colors) {
    if (count < 0 || (count > 0 && (!indexes || !colors))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Lock lock;
    for (int i = 0; i < count; ++i)
        if (indexes[i] >= 0 && indexes[i] < kSysColorCount) TheObjects().sysColors[indexes[i]] = colors[i] & 0x00FFFFFF;
    return TRUE;
}
