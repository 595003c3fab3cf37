// The colour page's windows below the page: one graph control per strength setting (slider,
// caption and drawing area), the drawing area with its curve and line-end markers, and the
// colour test pattern.
#include <algorithm>
#include <cstring>

#include "colorpage.h"
#include "pageframework.h"
#include "win32/gdi.h"

namespace color {

namespace {

// The three window class names, registered and unregistered together at the end of the file; the
// graph control also creates its drawing area by the kAreaClass name.
constexpr const char kGraphClass[] = "Gamma Graph Control";
constexpr const char kAreaClass[] = "Draw Gamma Graph";
constexpr const char kDisplayClass[] = "Scaled Color Display";

// COLORREF is 0x00BBGGRR, so 0x0000FF is red; the order follows settings 101..107 (red, green,
// blue, cyan, magenta, yellow, then black for contrast) and is read through Index(setting).
constexpr COLORREF kCurveColours[7] = {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x000000};

// Maps settings 101..107 to 0..6 for the colour table and State's lineStart/lineEnd; nothing
// checks the range.
int Index(int setting) { return setting - GAMMA_RED; }

// ---- the graph's points and markers --------------------------------------------------------

// The end markers of a setting in its drawing area: at the height of the ramp's first two
// and last two levels.
int EndHeight(int setting, int first) {
    // Averages the ramp at two adjacent levels and turns it into a y in the area: with graphSize
    // 128, v 255 gives 128 - 127 = 1 and v 0 gives 128. Without a lockable record the marker sits
    // at 0.
    Record r;
    if (!r) return 0;
    const int c = State().graphSize;
    const int v = (ChannelValue(*r.get(), setting, first) + ChannelValue(*r.get(), setting, first + 1)) / 2;
    return c - c * v / 256;
}
// An 8 by 4 box at the left edge, placed from ramp levels 0 and 1.
RECT StartMarker(int setting) {
    const int d = EndHeight(setting, 0);
    return RECT{0, d, 8, d + 4};
}
// A box centred on x = graphSize, placed from levels 254 and 255.
RECT EndMarker(int setting) {
    const int c = State().graphSize, e = EndHeight(setting, 254);
    return RECT{c - 4, e, c + 4, e + 4};
}

// The curve resampled to graph-size points.
int Points(const GammaTable& t, int setting, int left, int bottom, POINT* out) {
    const int size = State().graphSize;
    for (int s = 0; s < size; ++s) {
        int sum = 0, n = 0;
        // The scan starts at s * 256 / size and stops at the first level of the next column.
        for (int j = s * 256 / size; j < 256 && j * size / 256 == s; ++j) {
            sum += ChannelValue(t, setting, j);
            ++n;
        }
        // Rounding can put the start level in the previous column (size 3, s 1: j 85 maps to 0),
        // so the scan ends at once and this pass searches all 256 levels instead.
        if (n == 0)
            for (int j = 0; j < 256; ++j)
                if (j * size / 256 == s) sum += ChannelValue(t, setting, j), ++n;
        // The average level, 0..255, is scaled to 0..size - 1 pixels and measured up from
        // `bottom`.
        const int value = n ? size * sum / (256 * n) : 0;
        out[s] = POINT{left + s, bottom - value};
    }
    return size;
}

// ---- the drawing area ------------------------------------------------------------------------

int g_dragging = 0; // 1 start marker, 2 end marker
// The window that held the mouse capture before the area took it on activation; it gets the
// capture back on button up.
HWND g_previousCapture = 0;

// The area's control id is its setting (see the graph's WM_CREATE). The frame is inset 1 pixel and
// the curve drawn from x 2 with its base at 2 + graphSize. Each pen is deselected by restoring
// `old` before it is deleted.
void PaintArea(HWND area) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(area, &ps);
    RECT rc;
    GetClientRect(area, &rc);
    const int setting = GetDlgCtrlID(area);
    FillRect(dc, &rc, (HBRUSH)GetStockObject(LTGRAY_BRUSH));
    HPEN frame = CreatePen(PS_SOLID, 1, 0x000000);
    HGDIOBJ old = SelectObject(dc, frame);
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, rc.left + 1, rc.top + 1, rc.right - 1, rc.bottom - 1);
    HPEN curve = CreatePen(PS_SOLID, 1, kCurveColours[Index(setting)]);
    SelectObject(dc, curve);
    // Points writes graphSize entries, so graphSize must stay within GRAPH_MAX_SIZE.
    POINT points[GRAPH_MAX_SIZE];
    int n = 0;
    {
        // The record is locked only for the resampling; the markers below lock it again on their
        // own.
        Record r;
        if (r) n = Points(*r.get(), setting, 2, 2 + State().graphSize, points);
    }
    if (n > 1) Polyline(dc, points, n);
    if (State().style == GAMMA_STYLE_LINEAR) {
        HPEN white = CreatePen(PS_SOLID, 1, 0xFFFFFF);
        SelectObject(dc, white);
        for (RECT m : {StartMarker(setting), EndMarker(setting)}) Ellipse(dc, m.left, m.top, m.right, m.bottom);
        SelectObject(dc, old);
        DeleteObject(white);
    }
    SelectObject(dc, old);
    DeleteObject(curve);
    DeleteObject(frame);
    EndPaint(area, &ps);
}

// Converts a mouse y back to a level. With graphSize 128 and y 66, v is 60 and the marker end
// becomes 60 * 256 / 128 = 120. A y outside the curve's height is ignored.
void DragTo(HWND area, int y) {
    const int c = State().graphSize, setting = GetDlgCtrlID(area);
    const int v = c - y - 2;
    if (v < 0 || v >= c) return;
    int& end = g_dragging == 1 ? State().lineStart[Index(setting)] : State().lineEnd[Index(setting)];
    end = v * 256 / c;
    {
        Record r;
        if (!r) return;
        const int start = State().lineStart[Index(setting)], last = State().lineEnd[Index(setting)];
        // MakeLinearRamp mirrors its indices when inverted, so the arguments are swapped here:
        // either way ramp[0] gets lineStart and ramp[255] gets lineEnd.
        if (r->invert) MakeLinearRamp(r.get(), setting, start, last);
        else MakeLinearRamp(r.get(), setting, last, start);
    }
    // The upload runs after the block has released the record.
    PageCommand(CMD_UPLOAD);
    InvalidateRect(area, nullptr, TRUE);
}

LRESULT CALLBACK AreaProc(HWND area, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_PAINT: PaintArea(area); return 0;
    // Outside curve style the area takes the mouse capture as soon as it is clicked, so
    // WM_LBUTTONDOWN below sees it holding the capture. `break` lets DefWindowProc supply the
    // activation result.
    case WM_MOUSEACTIVATE:
        if (State().style != GAMMA_STYLE_CURVE) {
            g_previousCapture = GetCapture();
            SetCapture(area);
        }
        break;
    case WM_LBUTTONDOWN:
        // The capture test limits editing to non-curve styles. In free-hand style no marker is
        // picked, so mouse moves change nothing.
        if (GetCapture() == area) {
            State().modified = true;
            if (State().style == GAMMA_STYLE_LINEAR) {
                // The coordinates are read as signed shorts because a captured mouse can report
                // positions left of or above the window.
                const POINT p{(short)LOWORD(lParam), (short)HIWORD(lParam)};
                const int setting = GetDlgCtrlID(area);
                RECT s = StartMarker(setting), e = EndMarker(setting);
                // 1 when the press hits the start marker, 2 for the end marker, else 0.
                g_dragging = PtInRect(&s, p) ? 1 : PtInRect(&e, p) ? 2 : 0;
            }
        }
        return 0;
    case WM_MOUSEMOVE:
        if (g_dragging) DragTo(area, (short)HIWORD(lParam));
        return 0;
    // Ends any drag and hands the capture back before the graphs repaint.
    case WM_LBUTTONUP:
        g_dragging = 0;
        ReleaseCapture();
        if (g_previousCapture) SetCapture(g_previousCapture);
        g_previousCapture = 0;
        RefreshGammaGraphs(false);
        return 0;
    case WM_KEYDOWN:
        // Sent to the graph control, whose CMD_RESET turns into PageCommand(CMD_REVERT).
        if (wParam == VK_ESCAPE || wParam == VK_HOME) SendMessageA(GetParent(area), WM_COMMAND, CMD_RESET, 0);
        return 0;
    }
    return DefWindowProcA(area, msg, wParam, lParam);
}

// ---- the graph control -------------------------------------------------------------------------

int Percent(HWND graph) {
    // 100 when the record cannot be locked.
    Record r;
    return r ? GammaPercent(*r.get(), GetDlgCtrlID(graph)) : 100;
}

// The slider's range was set to GAMMA_PERCENT_MIN..GAMMA_PERCENT_MAX when it was created.
void SetSlider(HWND graph) {
    SetScrollPos(GetDlgItem(graph, ID_SLIDER), SB_CTL, Percent(graph), TRUE);
}

// Rewrites only this setting's channels; for contrast that is all three.
void ApplyCurve(HWND graph) {
    Record r;
    if (r) ApplyGammaCurve(r.get(), GetDlgCtrlID(graph));
}

// Values below 30 still reach SetGammaPercent, which refuses them. At 30, SB_LINEUP asks for 29
// and nothing moves; from 120, SB_PAGEUP asks for 20 and is refused too. `modified` is set even
// then.
void Scroll(HWND graph, int code, int thumb) {
    State().modified = true;
    const int percent = Percent(graph);
    int wanted = percent;
    switch (code) {
    case SB_LINEUP: wanted = percent - 1; break;
    case SB_LINEDOWN: wanted = percent + 1; break;
    case SB_PAGEUP: wanted = percent - 100; break;
    case SB_PAGEDOWN: wanted = percent + 100; break;
    case SB_THUMBTRACK: wanted = thumb; break;
    case SB_TOP: wanted = 0; break;
    case SB_BOTTOM: wanted = GAMMA_PERCENT_MAX; break;
    // The end of a drag only repaints.
    case SB_ENDSCROLL: RefreshGammaGraphs(false); return;
    default: return;
    }
    wanted = std::clamp(wanted, 0, GAMMA_PERCENT_MAX);
    {
        Record r;
        // A refused value returns before the slider, curve or driver are touched. The block
        // releases the record before the helpers below lock it again.
        if (!r || !SetGammaPercent(r.get(), GetDlgCtrlID(graph), wanted)) return;
    }
    SetSlider(graph);
    ApplyCurve(graph);
    UploadGamma();
    // Every visible graph is repainted, since the coupling in SetGammaPercent also changed the
    // other settings' percents and the channels they share.
    RefreshGammaGraphs(false);
    HWND page = GetParent(graph);
    // Tells the property sheet (the page's parent) that the page has changed.
    SendMessageA(GetParent(page), PSM_CHANGED, (WPARAM)page, 0);
}

// Slider on the left at full height, caption to its right, and the area below it. The area is
// found by the graph's own id and is graphSize + 4 square, which leaves room for the 1-pixel frame
// and the 2-pixel curve offset.
void LayoutGraph(HWND graph, int width) {
    const int scroll = GetSystemMetrics(SM_CXVSCROLL) + 2;
    const int size = State().graphSize;
    RECT rc;
    GetClientRect(graph, &rc);
    MoveWindow(GetDlgItem(graph, ID_SLIDER), 0, 0, scroll, rc.bottom, TRUE);
    HWND caption = GetDlgItem(graph, ID_CAPTION);
    SendMessageA(caption, WM_SETFONT, (WPARAM)PageFont(), FALSE);
    MoveWindow(caption, scroll + 10, 0, std::max(size + 4, width - scroll - 10), 16, TRUE);
    MoveWindow(GetDlgItem(graph, GetDlgCtrlID(graph)), scroll + 10, 18, size + 4, size + 4, TRUE);
}

void GraphCommand(HWND graph, int id) {
    const int setting = GetDlgCtrlID(graph);
    HWND area = GetDlgItem(graph, setting);
    HWND slider = GetDlgItem(graph, ID_SLIDER);
    switch (id) {
    case GRAPH_SET_SLIDER: SetSlider(graph); break;
    case GRAPH_APPLY_CURVE: ApplyCurve(graph); break;
    case CMD_UPLOAD: UploadGamma(); break;
    case GRAPH_POINTS: InvalidateRect(area, nullptr, TRUE); break;
    // Free hand and linear both hide the slider and store the style in the record. Linear also
    // reads the line ends back from the ramp, so the markers start on the curve in use.
    case GRAPH_FREE_HAND:
    case GRAPH_LINEAR: {
        Record r;
        if (r) r->rampStyle = (uint16_t)(id == GRAPH_LINEAR ? GAMMA_STYLE_LINEAR : GAMMA_STYLE_FREE_HAND);
        ShowWindow(slider, SW_HIDE);
        if (id == GRAPH_LINEAR) RecomputeLineEnds(setting);
        InvalidateRect(area, nullptr, TRUE);
        break;
    }
    case GRAPH_CURVE: {
        {
            Record r;
            if (r) r->rampStyle = GAMMA_STYLE_CURVE;
        }
        ShowWindow(slider, SW_SHOW);
        // Only a visible graph rebuilds its curve; a hidden graph of another mode leaves the
        // ramp's channels alone.
        if (IsWindowVisible(graph)) {
            ApplyCurve(graph);
            SetSlider(graph);
        }
        InvalidateRect(area, nullptr, TRUE);
        break;
    }
    case CMD_RESET: PageCommand(CMD_REVERT); break;
    }
}

LRESULT CALLBACK GraphProc(HWND graph, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE: {
        HINSTANCE m = PageModule();
        // The slider has the child id ID_SLIDER, which SetSlider and LayoutGraph look up.
        HWND slider = CreateWindowExA(0, "SCROLLBAR", "", WS_CHILD | WS_VISIBLE | SBS_VERT, 0, 0, 10, 10, graph,
                                      (HMENU)ID_SLIDER, m, nullptr);
        SetScrollRange(slider, SB_CTL, GAMMA_PERCENT_MIN, GAMMA_PERCENT_MAX, FALSE);
        // The caption text is the window name given at creation.
        const char* caption = reinterpret_cast<const CREATESTRUCTA*>(lParam)->lpszName;
        CreateWindowExA(0, "STATIC", caption ? caption : "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, graph,
                        (HMENU)ID_CAPTION, m, nullptr);
        // The area gets the graph's own control id, so GetDlgCtrlID names the setting in both
        // windows and GetDlgItem(graph, setting) finds the area.
        CreateWindowExA(0, kAreaClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, graph, (HMENU)(INT_PTR)GetDlgCtrlID(graph),
                        m, nullptr);
        SetSlider(graph);
        return 0;
    }
    case WM_SIZE:
        // Layout only places: every graph, the hidden ones too, is laid out, and a curve
        // applied here would write its channels over the ramp in use (contrast over red,
        // green and blue).
        LayoutGraph(graph, LOWORD(lParam));
        InvalidateRect(GetDlgItem(graph, GetDlgCtrlID(graph)), nullptr, TRUE);
        if (State().style == GAMMA_STYLE_CURVE) SetSlider(graph);
        return 0;
    case WM_VSCROLL: Scroll(graph, LOWORD(wParam), (short)HIWORD(wParam)); return 0;
    case WM_COMMAND: GraphCommand(graph, LOWORD(wParam)); return 0;
    case WM_SHOWWINDOW:
        // A linear graph that becomes visible takes its markers from the current ramp; `break`
        // still lets the default handling run.
        if (State().style == GAMMA_STYLE_LINEAR) RecomputeLineEnds(GetDlgCtrlID(graph));
        break;
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE || wParam == VK_HOME) PageCommand(CMD_REVERT);
        return 0;
    case WM_SETTEXT: {
        // The default handling stores the text, and the caption child then shows the same text.
        LRESULT r = DefWindowProcA(graph, msg, wParam, lParam);
        SetDlgItemTextA(graph, ID_CAPTION, reinterpret_cast<LPCSTR>(lParam));
        return r;
    }
    }
    return DefWindowProcA(graph, msg, wParam, lParam);
}

// ---- the colour display ----------------------------------------------------------------------

// Rows from the top: grey, cyan, magenta, yellow, red, green, blue; (half, full) colours.
constexpr COLORREF kRowColours[7][2] = {{0x808080, 0xFFFFFF}, {0x808000, 0xFFFF00}, {0x800080, 0xFF00FF},
                                        {0x008080, 0x00FFFF}, {0x000080, 0x0000FF}, {0x008000, 0x00FF00},
                                        {0x800000, 0xFF0000}};
// At 8 bits per pixel or fewer, the grey row is drawn as these four solid blocks, from black to
// white.
constexpr COLORREF kGreyBlocks[4] = {0x000000, 0x808080, 0xC0C0C0, 0xFFFFFF};

// A brush is created and deleted for each fill.
void Fill(HDC dc, int left, int top, int right, int bottom, COLORREF colour) {
    HBRUSH b = CreateSolidBrush(colour);
    RECT r{left, top, right, bottom};
    FillRect(dc, &r, b);
    DeleteObject(b);
}

void VLine(HDC dc, int x, int top, int bottom, int width, COLORREF colour) { Fill(dc, x, top, x + width, bottom, colour); }

// Multiplies each component by level / 255: red 0x0000FF at level 128 gives R 128.
COLORREF Scale(COLORREF full, int level) {
    return RGB(GetRValue(full) * level / 255, GetGValue(full) * level / 255, GetBValue(full) * level / 255);
}
// Moves each component toward 255 by level / 255: level 0 keeps the colour, level 255 gives white,
// and a 0 component at level 128 becomes 128.
COLORREF TowardWhite(COLORREF full, int level) {
    auto up = [level](int c) { return c + (255 - c) * level / 255; };
    return RGB(up(GetRValue(full)), up(GetGValue(full)), up(GetBValue(full)));
}

void PaintDisplay(HWND display) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(display, &ps);
    RECT rc;
    GetClientRect(display, &rc);
    // Seven rows, each at least 1 pixel high, over the client height minus 6.
    const int rowH = std::max(1, (int)(rc.bottom - 6) / 7), width = rc.right;
    HDC screen = GetDC(0);
    const bool palette = GetDeviceCaps(screen, BITSPIXEL) <= 8;
    ReleaseDC(0, screen);
    for (int row = 0; row < 7; ++row) {
        const int top = row * rowH, bottom = top + rowH;
        if (palette) {
            const int blocks = row == 0 ? 4 : 2;
            for (int b = 0; b < blocks; ++b)
                Fill(dc, width * b / blocks, top, width * (b + 1) / blocks, bottom,
                     row == 0 ? kGreyBlocks[b] : kRowColours[row][b]);
            continue;
        }
        // The band width: about 128 bands span the window, e.g. width 514 gives c = 512 * 2 / 256
        // = 4. The grey row uses bands 2c wide, and each band steps the level by c.
        const int c = std::max(1, (width - 2) * 2 / 256);
        if (row == 0) {
            for (int n = 0, x = 0; x < width; ++n, x += 2 * c) VLine(dc, x, top, bottom, 2 * c, Scale(0xFFFFFF, n * c % 256));
            continue;
        }
        const COLORREF full = kRowColours[row][1];
        // Left half from black up to the full colour, right half from the full colour up to white.
        for (int n = 0, x = 0; x < width / 2; ++n, x += c) VLine(dc, x, top, bottom, c, Scale(full, n * c % 256));
        for (int n = 0, x = width / 2; x < width; ++n, x += c) VLine(dc, x, top, bottom, c, TowardWhite(full, n * c % 256));
    }
    EndPaint(display, &ps);
}

LRESULT CALLBACK DisplayProc(HWND display, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_PAINT: PaintDisplay(display); return 0;
    case WM_LBUTTONDOWN: {
        RECT rc;
        GetClientRect(display, &rc);
        const int rowH = std::max(1, (int)(rc.bottom - 6) / 7);
        // Uses the same row height as PaintDisplay, so a click maps to the row drawn there; the
        // leftover pixels below row 6 do nothing.
        const int row = (short)HIWORD(lParam) / rowH;
        if (row >= 7) return 0;
        // Row 0 is grey (contrast), rows 1–3 are cyan, magenta and yellow (CMY), and rows 4–6 are
        // red, green and blue (RGB).
        PageCommand(row == 0 ? CMD_MODE_CONTRAST : row <= 3 ? CMD_MODE_CMY : CMD_MODE_RGB);
        return 0;
    }
    }
    return DefWindowProcA(display, msg, wParam, lParam);
}

} // namespace

// Averages the channels of the setting at one ramp entry: cyan with green 200 and blue 100 gives
// 150. An unknown setting has no channels and gives 0. `level` must be 0..255.
int ChannelValue(const GammaTable& t, int setting, int level) {
    const GammaEntry& e = t.ramp[level];
    const unsigned ch = GammaChannels(setting);
    int sum = 0, n = 0;
    if (ch & 1) sum += e.red, ++n;
    if (ch & 2) sum += e.green, ++n;
    if (ch & 4) sum += e.blue, ++n;
    return n ? sum / n : 0;
}

// Reads ramp[0] and ramp[255] directly, matching DragTo, which writes lineStart to ramp[0] and
// lineEnd to ramp[255] in both invert states.
void RecomputeLineEnds(int setting) {
    Record r;
    if (!r) return;
    State().lineStart[Index(setting)] = ChannelValue(*r.get(), setting, 0);
    State().lineEnd[Index(setting)] = ChannelValue(*r.get(), setting, 255);
}

// All three classes get a light grey background and double-click messages.
void RegisterGraphClasses(HINSTANCE module) {
    RegisterPageClass(module, GraphProc, {kGraphClass, PageBrush::LightGrey}, CS_DBLCLKS);
    RegisterPageClass(module, AreaProc, {kAreaClass, PageBrush::LightGrey}, CS_DBLCLKS);
    RegisterPageClass(module, DisplayProc, {kDisplayClass, PageBrush::LightGrey}, CS_DBLCLKS);
}

// Unregisters the same three names that RegisterGraphClasses registers.
void UnregisterGraphClasses(HINSTANCE module) {
    for (const char* c : {kGraphClass, kAreaClass, kDisplayClass}) UnregisterClassA(c, module);
}

} // namespace color
