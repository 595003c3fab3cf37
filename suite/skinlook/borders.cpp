// The border controls that dialog templates use for their frames: recessed, raised and
// etched. Each paints itself and leaves every other message to the default procedure.
#include "look_internal.h"
#include "win32/user.h"

namespace look {

namespace {

const char* const kClassNames[] = {LOOK_CLASS_RECESSED, LOOK_CLASS_RAISED, LOOK_CLASS_ETCHED};

// Fills [left, right) x [top, bottom) with the brush and no pen. Without a pen, Rectangle
// leaves out its last column and row, so the figure is one pixel larger.
void FillWithoutPen(HDC dc, int left, int top, int right, int bottom, HBRUSH brush) {
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    Rectangle(dc, left, top, right + 1, bottom + 1);
    SelectObject(dc, oldBrush);
}

// A 2-pixel edge of `topLeft` at the top and left, of `bottomRight` at the bottom and right,
// and the button face inside.
void PaintTwoToneBorder(HDC dc, const RECT& r, HBRUSH topLeft, HBRUSH bottomRight) {
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    FillWithoutPen(dc, r.left, r.top, r.right, r.bottom, topLeft);
    FillWithoutPen(dc, r.left + 2, r.top + 2, r.right, r.bottom, bottomRight);
    HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    FillWithoutPen(dc, r.left + 2, r.top + 2, r.right - 2, r.bottom - 2, face);
    SelectObject(dc, oldPen);
    DeleteObject(face);
}

void Segment(HDC dc, int x0, int y0, int x1, int y1) {
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
}

// Along the right and bottom edges the outer line is white and the one inside it gray; along
// the top and left edges the outer line is gray and the one inside it white.
void PaintEtchedBorder(HDC dc, const RECT& r) {
    const int l = r.left, t = r.top, w = r.right - r.left, h = r.bottom - r.top;
    HPEN white = CreatePen(PS_SOLID, 1, GetVeneerRGB(VENEER_RGB_WHITE));
    HPEN gray = CreatePen(PS_SOLID, 1, GetVeneerRGB(VENEER_RGB_GRAY));
    HGDIOBJ oldPen = SelectObject(dc, gray);
    Segment(dc, l, t, l + w - 1, t);             // top, outer
    Segment(dc, l, t, l, t + h - 1);             // left, outer
    Segment(dc, l + w - 2, t + 1, l + w - 2, t + h - 1); // right, inner
    Segment(dc, l + 1, t + h - 2, l + w - 1, t + h - 2); // bottom, inner
    SelectObject(dc, white);
    Segment(dc, l + 1, t + 1, l + w - 2, t + 1); // top, inner
    Segment(dc, l + 1, t + 1, l + 1, t + h - 2); // left, inner
    Segment(dc, l + w - 1, t, l + w - 1, t + h); // right, outer
    Segment(dc, l, t + h - 1, l + w, t + h - 1); // bottom, outer
    SelectObject(dc, oldPen);
    DeleteObject(white);
    DeleteObject(gray);
}

enum class Kind { Recessed, Raised, Etched };

LRESULT Paint(HWND hwnd, Kind kind) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (!dc) return 0;
    RECT r;
    GetClientRect(hwnd, &r);
    switch (kind) {
    case Kind::Recessed: PaintTwoToneBorder(dc, r, GetVeneerObject(VENEER_BRUSH_GRAY), GetVeneerObject(VENEER_BRUSH_WHITE)); break;
    case Kind::Raised: PaintTwoToneBorder(dc, r, GetVeneerObject(VENEER_BRUSH_WHITE), GetVeneerObject(VENEER_BRUSH_GRAY)); break;
    case Kind::Etched: PaintEtchedBorder(dc, r); break;
    }
    EndPaint(hwnd, &ps);
    return 0;
}

template <Kind K>
LRESULT CALLBACK BorderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_PAINT) return Paint(hwnd, K);
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

const WNDPROC kProcs[] = {BorderProc<Kind::Recessed>, BorderProc<Kind::Raised>, BorderProc<Kind::Etched>};

} // namespace

void RegisterBorderClasses(HINSTANCE module) {
    for (int i = 0; i < 3; ++i) {
        WNDCLASSA wc{};
        wc.style = CS_HREDRAW | CS_VREDRAW | CS_GLOBALCLASS;
        wc.lpfnWndProc = kProcs[i];
        wc.hInstance = module;
        wc.hIcon = LoadIconA(0, IDI_APPLICATION);
        wc.hCursor = LoadCursorA(0, IDC_ARROW);
        wc.hbrBackground = (HBRUSH)GetStockObject(NULL_BRUSH);
        wc.lpszClassName = kClassNames[i];
        RegisterClassA(&wc);
    }
}

void UnregisterBorderClasses(HINSTANCE module) {
    for (const char* name : kClassNames) UnregisterClassA(name, module);
}

} // namespace look
