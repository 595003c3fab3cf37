// Text: metrics from the selected font's fixed cell, extents, and text output: recorded,
// the background cell filled in OPAQUE mode and the glyphs drawn in the text colour.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "gdi_internal.h"
#include "plat/guarded.h"
#include "win32/kernel.h"

using namespace gdi;

namespace {

// Reads the metrics of the DC's selected font: false when the DC has no state or its font yields
// no metrics.
bool MetricsOf(HDC dc, FontMetrics* m) {
    if (!EnsureState(dc)) return false;
    Lock lock;
    DcState* s = StateLocked(dc);
    return s && FontOf(s->font, m);
}

// One run of text at a device point, under the lock: recorded, its cell filled with the
// background colour in OPAQUE mode and its glyphs drawn (clipped to `clip` when given); the
// character at `underline` is a mnemonic.
void PutText(DrawingCall& d, POINT at, const std::string& text, const FontMetrics& m, const RECT* clip,
             int underline = -1) {
    DcState& s = *d.s;
    // The cell is one fixed width per character, so five characters at x = 10 with aveWidth 8 span
    // 10 to 50; the product is taken in 64 bits before the LONG cast.
    const RECT cell{at.x, at.y, (LONG)(at.x + (int64_t)text.size() * m.aveWidth), at.y + m.height};
    PlatGdiRecord rec{};
    rec.op = PLAT_GDI_TEXT;
    rec.rect = cell;
    rec.pen = CLR_INVALID;
    rec.brush = CLR_INVALID;
    rec.textColor = s.textColor;
    rec.bkColor = s.bkColor;
    rec.bkMode = s.bkMode;
    // Copies at most one byte less than the field, so the last byte stays zero from `rec{}` and
    // longer text is cut short in the record only.
    strncpy(rec.text, text.c_str(), sizeof(rec.text) - 1);
    Record(s, rec);
    // The record is kept even when the call does not render.
    if (!d.render) return;
    RECT r = cell;
    // The clipped rectangle can come out empty; the fill below then skips, but the glyphs still
    // get `clip`.
    if (clip) {
        r.left = std::max(r.left, clip->left);
        r.top = std::max(r.top, clip->top);
        r.right = std::min(r.right, clip->right);
        r.bottom = std::min(r.bottom, clip->bottom);
    }
    if (s.bkMode == OPAQUE && r.left < r.right && r.top < r.bottom)
        FillDevice(d.target, r, s.bkColor, 0xF0 /* PATCOPY */);
    DrawGlyphs(d.target, at, text, m, s.textColor, clip, underline);
}

// DrawTextA's prefix rule: "&x" shows x underlined, "&&" shows "&". `underline` gets the
// place of the last mnemonic in the text shown (-1: none).
std::string StripPrefixes(const std::string& in, int* underline) {
    // Example: "&&a&b" gives "&ab" with `underline` 2. A lone '&' at the end is dropped.
    std::string out;
    *underline = -1;
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '&' && i + 1 < in.size()) {
            ++i;
            if (in[i] != '&') *underline = (int)out.size();
        } else if (in[i] == '&') {
            continue;
        }
        out += in[i];
    }
    return out;
}

std::string ExpandTabs(const std::string& in) {
    std::string out;
    for (char c : in) {
        if (c != '\t') {
            out += c;
            continue;
        }
        // Pads to the next multiple of 8 of the output so far, always at least one space: "ab\tc"
        // gives "ab" plus six spaces, then "c" at index 8.
        do out += ' ';
        while (out.size() % 8);
    }
    return out;
}

// Lines of at most `width` pixels, broken after the last blank that fits; a word wider than
// the line stands alone.
void Wrap(const std::string& line, int64_t width, int cell, std::vector<std::string>* out) {
    // Characters per line; width 100 with an 8-pixel cell fits 12. A zero or negative cell or
    // width gives 0, so each word stands alone.
    const size_t fit = cell > 0 && width > 0 ? (size_t)(width / cell) : 0;
    size_t start = 0;
    while (line.size() - start > fit) {
        // The last blank at or before `start + fit`; without one, the first blank after it, so an
        // over-long word keeps its own line.
        size_t brk = line.rfind(' ', start + fit);
        if (brk == std::string::npos || brk < start) brk = line.find(' ', start);
        // No blank is left, so the rest is pushed whole below.
        if (brk == std::string::npos) break;
        out->push_back(line.substr(start, brk - start));
        start = brk + 1;
        while (start < line.size() && line[start] == ' ') ++start;
    }
    out->push_back(line.substr(start));
}

} // namespace

// The structure is zeroed first, so members not set here read 0.
WINBASEAPI BOOL WINAPI GetTextMetricsA(HDC dc, LPTEXTMETRICA tm) {
    FontMetrics m;
    if (!tm || !MetricsOf(dc, &m)) return FALSE;
    *tm = TEXTMETRICA{};
    tm->tmHeight = m.height;
    tm->tmAscent = m.ascent;
    tm->tmDescent = m.descent;
    tm->tmInternalLeading = m.internalLeading;
    tm->tmExternalLeading = 0;
    tm->tmAveCharWidth = m.aveWidth;
    tm->tmMaxCharWidth = m.maxWidth;
    tm->tmWeight = m.weight;
    tm->tmDigitizedAspectX = LogPixels();
    tm->tmDigitizedAspectY = LogPixels();
    tm->tmFirstChar = 0x20;
    tm->tmLastChar = 0xFF;
    tm->tmDefaultChar = 0x1F;
    tm->tmBreakChar = 0x20;
    tm->tmItalic = m.italic;
    tm->tmUnderlined = m.underline;
    tm->tmStruckOut = m.strikeOut;
    tm->tmPitchAndFamily = m.pitchAndFamily;
    tm->tmCharSet = m.charSet;
    return TRUE;
}

WINBASEAPI BOOL WINAPI GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, LPSIZE size) {
    FontMetrics m;
    if (!size || length < 0 || (length && !text) || !MetricsOf(dc, &m)) return FALSE;
    // Only `length` is used, not the characters: ten characters at aveWidth 7 give cx 70, capped
    // at INT32_MAX.
    size->cx = (LONG)std::min<int64_t>((int64_t)length * m.aveWidth, INT32_MAX);
    size->cy = m.height;
    return TRUE;
}

WINBASEAPI BOOL WINAPI GetTextExtentPointA(HDC dc, LPCSTR text, int length, LPSIZE size) {
    return GetTextExtentPoint32A(dc, text, length, size);
}

// Any exception ends as `plat::CallFailed(FALSE)`.
WINBASEAPI BOOL WINAPI TextOutA(HDC dc, int x, int y, LPCSTR text, int length) try {
    // A null text is accepted only when `length` is 0.
    if (length < 0 || (length && !text)) return FALSE;
    if (!EnsureState(dc)) return FALSE;
    DrawingCall d(dc);
    FontMetrics m;
    if (!d.s || !FontOf(d.s->font, &m)) return FALSE;
    PutText(d, ToDevice(*d.s, POINT{x, y}), std::string(text ? text : "", (size_t)length), m, nullptr);
    return TRUE;
} catch (...) {
    return plat::CallFailed(FALSE);
}

WINBASEAPI int WINAPI DrawTextA(HDC dc, LPCSTR text, int length, LPRECT rect, UINT format) try {
    if (!text || !rect) return 0;
    if (!EnsureState(dc)) return 0;
    // With DT_CALCRECT the call reaches no pixels of the screen.
    DrawingCall d(dc, format & DT_CALCRECT ? CallArea::Nothing() : CallArea{}); // measuring draws nothing
    DcState* s = d.s;
    FontMetrics m;
    if (!s || !FontOf(s->font, &m)) return 0;
    // A negative length reads up to the terminating zero; otherwise strnlen also stops at an
    // embedded zero.
    std::string all = length < 0 ? std::string(text) : std::string(text, strnlen(text, (size_t)length));
    int mnemonic = -1;
    if (!(format & DT_NOPREFIX)) all = StripPrefixes(all, &mnemonic);
    if (format & DT_EXPANDTABS) all = ExpandTabs(all);

    std::vector<std::string> lines;
    const int64_t width = (int64_t)rect->right - rect->left;
    auto add = [&](const std::string& line) {
        if (format & DT_WORDBREAK) Wrap(line, width, m.aveWidth, &lines);
        else lines.push_back(line);
    };
    if (format & DT_SINGLELINE) {
        add(all);
    } else {
        size_t start = 0;
        // Splits on CR, LF or CRLF as one break; the pass with i equal to the size flushes the
        // last line, so "a\r\nb" gives "a" and "b", and "a\n" gives "a" and "".
        for (size_t i = 0; i <= all.size(); ++i) {
            if (i < all.size() && all[i] != '\r' && all[i] != '\n') continue;
            add(all.substr(start, i - start));
            if (i + 1 < all.size() && all[i] == '\r' && all[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    // Height is line count times the cell height, capped at INT32_MAX.
    const int height = (int)std::min<int64_t>((int64_t)lines.size() * m.height, INT32_MAX);
    int64_t widest = 0;
    for (const std::string& line : lines) widest = std::max<int64_t>(widest, (int64_t)line.size() * m.aveWidth);

    // Measuring writes only `right` and `bottom` and returns before any output.
    if (format & DT_CALCRECT) {
        rect->right = (LONG)std::min<int64_t>(rect->left + widest, INT32_MAX);
        rect->bottom = (LONG)std::min<int64_t>((int64_t)rect->top + height, INT32_MAX);
        return height;
    }
    int64_t top = rect->top;
    if (format & DT_SINGLELINE) {
        // Vertical placement applies only to a single line: top 0, bottom 100, height 16 give top
        // 42.
        if (format & DT_VCENTER) top = rect->top + ((int64_t)rect->bottom - rect->top - height) / 2;
        else if (format & DT_BOTTOM) top = (int64_t)rect->bottom - height;
    }
    // The clip is the caller's rectangle moved to device coordinates, its corners kept as mapped.
    const POINT clipA = ToDevice(*s, POINT{rect->left, rect->top}), clipB = ToDevice(*s, POINT{rect->right, rect->bottom});
    const RECT clip{clipA.x, clipA.y, clipB.x, clipB.y};
    for (size_t i = 0; i < lines.size(); ++i) {
        const int64_t w = (int64_t)lines[i].size() * m.aveWidth;
        int64_t left = rect->left;
        // A 40-pixel line in a 100-pixel rectangle starts 30 pixels in.
        if (format & DT_CENTER) left = rect->left + (width - w) / 2;
        else if (format & DT_RIGHT) left = rect->right - w;
        const POINT at = ToDevice(*s, POINT{(LONG)left, (LONG)(top + (int64_t)i * m.height)});
        // The mnemonic of a one-line text (the controls' labels).
        const int underline = lines.size() == 1 && lines[i].size() == all.size() ? mnemonic : -1;
        // DT_NOCLIP lets text run past the rectangle.
        PutText(d, at, lines[i], m, (format & DT_NOCLIP) ? nullptr : &clip, underline);
    }
    // With vertical placement the result is the bottom of the text below `rect->top`: 42 + 16
    // gives 58.
    if (format & (DT_VCENTER | DT_BOTTOM)) return (int)(top - rect->top + height);
    return height;
} catch (...) {
    return plat::CallFailed(0);
}
