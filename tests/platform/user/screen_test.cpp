// The window manager on the machine's screen: frames, captions, controls and the desktop as
// they land in board memory at each depth, z-order and visible regions as GDI and DCI see
// them, and painting after windows go away or parts are invalidated.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "machine/machine.h"
#include "plat/gdi.h"
#include "plat/lock_order.h"
#include "plat/win16.h"
#include "user_fixture.h"
#include "win32/gdi.h"

namespace {

constexpr COLORREF kTeal = RGB(0, 128, 128), kNavy = RGB(0, 0, 128), kGray = RGB(128, 128, 128);
constexpr COLORREF kSilver = RGB(192, 192, 192), kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255);
constexpr const char* kPaintClass = "ScreenTestPaint";

// The screen as 8-bit RGB, read once.
struct Shot {
    int width = 0, height = 0;
    std::vector<BYTE> rgb;
    COLORREF At(int x, int y) const {
        const BYTE* p = &rgb[((size_t)y * (size_t)width + (size_t)x) * 3];
        return RGB(p[0], p[1], p[2]);
    }
    int Count(const RECT& r, COLORREF c) const {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += At(x, y) == c;
        return n;
    }
};

// What a window of the paint class fills its client area with at WM_PAINT.
COLORREF g_paintColor = kRed;

LRESULT CALLBACK PaintProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_PAINT) return DefWindowProcA(hwnd, msg, wParam, lParam);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    HBRUSH brush = CreateSolidBrush(g_paintColor);
    RECT rc;
    GetClientRect(hwnd, &rc);
    FillRect(dc, &rc, brush);
    DeleteObject(brush);
    EndPaint(hwnd, &ps);
    return 0;
}

class ScreenTest : public UserTest, public ::testing::WithParamInterface<uint32_t> {
protected:
    void SetUp() override {
        UserTest::SetUp();
        sim::MachineConfig config;
        config.root = root_.path();
        config.board.bytesPerPixel = GetParam();
        machine_ = std::make_unique<sim::Machine>(config);
        PlatUserSetScreenSize((int)config.board.width, (int)config.board.height);
        WNDCLASSA wc{};
        wc.lpfnWndProc = PaintProc;
        wc.hInstance = instance_;
        wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
        wc.lpszClassName = kPaintClass;
        RegisterClassA(&wc);
        g_paintColor = kRed;
    }
    void TearDown() override {
        UserTest::TearDown();
        machine_.reset();
    }

    Shot Take() const {
        Shot s;
        EXPECT_TRUE(PlatGdiReadScreen(&s.width, &s.height, nullptr, 0));
        s.rgb.resize((size_t)s.width * (size_t)s.height * 3);
        EXPECT_TRUE(PlatGdiReadScreen(&s.width, &s.height, s.rgb.data(), s.rgb.size()));
        return s;
    }
    // A colour as the screen's format keeps it (the colours used here are all among the
    // static colours of an 8-bit screen).
    COLORREF Shown(COLORREF c) const {
        if (GetParam() != 2) return c;
        const BYTE r = GetRValue(c) >> 3, g = GetGValue(c) >> 2, b = GetBValue(c) >> 3;
        return RGB(r << 3 | r >> 2, g << 2 | g >> 4, b << 3 | b >> 2);
    }
    HWND Painted(const char* title, int x, int y, int w, int h) {
        return CreateWindowExA(0, kPaintClass, title, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, x, y, w, h,
                               0, 0, instance_, nullptr);
    }
    HWND MainDialog() {
        HWND d = CreateDialogParamA(instance_, MAKEINTRESOURCEA(res::kDlgMain), 0, DialogTrampoline, 0);
        ShowWindow(d, SW_SHOW);
        return d;
    }
    static RECT WindowRect(HWND hwnd) {
        RECT r{};
        GetWindowRect(hwnd, &r);
        return r;
    }

    // "" when the screen shows `icon` with its top left corner at `at`, each pixel the icon's
    // colour or `under` where its mask lets what lies under it show; else the first pixel that
    // differs.
    std::string IconMismatch(const Shot& s, POINT at, HICON icon, COLORREF under) const {
        ICONINFO info;
        if (!GetIconInfo(icon, &info)) return "no icon";
        HDC mask = CreateCompatibleDC(0), color = CreateCompatibleDC(0);
        SelectObject(mask, info.hbmMask);
        SelectObject(color, info.hbmColor);
        std::string found;
        for (int y = 0; y < 32 && found.empty(); ++y)
            for (int x = 0; x < 32 && found.empty(); ++x) {
                const COLORREF want = GetPixel(mask, x, y) == kWhite ? under : GetPixel(color, x, y);
                if (s.At(at.x + x, at.y + y) != Shown(want)) found = std::to_string(x) + ", " + std::to_string(y);
            }
        DeleteDC(mask);
        DeleteDC(color);
        DeleteObject(info.hbmMask);
        DeleteObject(info.hbmColor);
        return found;
    }

    std::unique_ptr<sim::Machine> machine_;
};

BOOL CALLBACK FindIconStatic(HWND child, LPARAM found) {
    if ((GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) != SS_ICON) return TRUE;
    *reinterpret_cast<HWND*>(found) = child;
    return FALSE;
}

// A static of the dialog template names icon 200 of the program: it shows the icon's picture
// at its own size, the dialog's face where the mask lets it show.
TEST_P(ScreenTest, AnIconStaticShowsItsPicture) {
    HWND dialog = MainDialog();
    Pump();
    const RECT r = WindowRect(GetDlgItem(dialog, res::kIconStatic));
    EXPECT_EQ(r.right - r.left, 32);
    EXPECT_EQ(r.bottom - r.top, 32);
    const Shot s = Take();
    EXPECT_EQ(IconMismatch(s, POINT{r.left, r.top}, LoadIconA(instance_, MAKEINTRESOURCEA(res::kIconApp)), kSilver), "");
    EXPECT_EQ(s.At(r.left + 1, r.top), Shown(kStandardColors[res::AppIconAt(1, 0)])) << "the picture itself";
}

// A message box with an icon shows the system's icon of that kind left of its text.
TEST_P(ScreenTest, AMessageBoxShowsTheIconOfItsKind) {
    const struct {
        UINT type;
        LPCSTR icon;
        COLORREF color;
    } boxes[] = {
        {MB_ICONINFORMATION, IDI_INFORMATION, kBlue},
        {MB_ICONERROR, IDI_ERROR, kRed},
        {MB_ICONWARNING, IDI_WARNING, RGB(255, 255, 0)},
        {MB_ICONQUESTION, IDI_QUESTION, kBlue},
    };
    for (const auto& b : boxes) {
        SCOPED_TRACE(b.type);
        std::string mismatch = "not shown";
        int inColor = 0;
        Responder r{[&](HWND box, const PlatMessageBoxRecord*) {
            HWND icon = 0;
            EnumChildWindows(box, FindIconStatic, (LPARAM)&icon);
            UpdateWindow(box);
            UpdateWindow(icon);
            const RECT place = WindowRect(icon);
            const Shot s = Take();
            mismatch = icon ? IconMismatch(s, POINT{place.left, place.top}, LoadIconA(0, b.icon), kSilver) : "no icon";
            inColor = s.Count(place, Shown(b.color));
            return IDOK;
        }};
        PlatUserSetMessageBoxResponder(Responder::Call, &r);
        EXPECT_EQ(MessageBoxA(0, "The installation is complete.", "Setup", MB_OK | b.type), IDOK);
        EXPECT_EQ(mismatch, "");
        EXPECT_GT(inColor, 20);
    }
    PlatUserSetMessageBoxResponder(nullptr, nullptr);
}

TEST_P(ScreenTest, CaptionsFramesAndControlsLandWhereTheirWindowsLie) {
    HWND plain = Painted("Plain", 200, 120, 240, 160);
    HWND dialog = MainDialog();
    SendDlgItemMessageA(dialog, res::kCheckAuto, BM_SETCHECK, BST_CHECKED, 0);
    Pump();
    const Shot s = Take();

    EXPECT_EQ(s.At(2, 2), Shown(kTeal)) << "the desktop";
    EXPECT_EQ(s.At(639, 479), Shown(kTeal));

    // The dialog's frame (a dialog frame of 3 pixels) and its active caption, whose text row
    // holds the title in white and nothing else past it up to the close button.
    const RECT d = WindowRect(dialog);
    EXPECT_EQ(s.At(d.left, d.top), Shown(kSilver)) << "outer light";
    EXPECT_EQ(s.At(d.left + 1, d.top + 1), Shown(kWhite)) << "inner highlight";
    EXPECT_EQ(s.At(d.right - 1, d.bottom - 1), Shown(kBlack)) << "outer dark shadow";
    const int captionTop = d.top + 3, textLeft = d.left + 3 + 3, textRow = captionTop + 9;
    const RECT title{textLeft, captionTop + 2, textLeft + 4 * 6, captionTop + 15}; // "Main" in 6-pixel cells
    EXPECT_GT(s.Count(title, Shown(kWhite)), 8) << "the caption's text";
    const int closeLeft = d.right - 3 - 2 - 16;
    EXPECT_EQ(s.Count(RECT{title.right + 1, textRow, closeLeft, textRow + 1}, Shown(kNavy)), closeLeft - title.right - 1);
    EXPECT_EQ(s.At(closeLeft, captionTop + 2), Shown(kWhite)) << "the close button's raised edge";

    // The default push button: a black frame, then the raised edge; its face and label.
    const RECT ok = WindowRect(GetDlgItem(dialog, IDOK));
    EXPECT_EQ(s.At(ok.left, ok.top), Shown(kBlack));
    EXPECT_EQ(s.At(ok.left + 1, ok.top + 1), Shown(kWhite));
    EXPECT_EQ(s.At(ok.right - 2, ok.bottom - 2), Shown(kBlack));
    EXPECT_GT(s.Count(RECT{ok.left + 5, ok.top + 5, ok.right - 5, ok.bottom - 5}, Shown(kSilver)), 20);
    EXPECT_GT(s.Count(RECT{ok.left + 5, ok.top + 5, ok.right - 5, ok.bottom - 5}, Shown(kBlack)), 8) << "the label";

    // Check boxes: a sunken 13-pixel box, white inside, with the mark when checked.
    for (int id : {res::kCheckAuto, res::kCheckOther}) {
        const RECT c = WindowRect(GetDlgItem(dialog, id));
        const int boxTop = c.top + (c.bottom - c.top - 13) / 2;
        EXPECT_EQ(s.At(c.left, boxTop), Shown(kGray)) << id;
        EXPECT_EQ(s.At(c.left + 12, boxTop + 12), Shown(kWhite)) << id;
        EXPECT_EQ(s.At(c.left + 3, boxTop + 5), Shown(id == res::kCheckAuto ? kBlack : kWhite)) << id << ": the mark";
    }

    // The plain window lies behind the dialog, inactive: its caption grey, its paint red
    // wherever it shows and nowhere on the dialog, even when painted again.
    const RECT p = WindowRect(plain);
    EXPECT_EQ(s.At(p.right - 30, p.top + 3 + 9), Shown(kGray));
    ASSERT_GT(s.Count(p, Shown(kRed)), 1000);
    EXPECT_EQ(s.Count(d, Shown(kRed)), 0);
    InvalidateRect(plain, nullptr, TRUE);
    UpdateWindow(plain);
    const Shot again = Take();
    EXPECT_EQ(again.Count(d, Shown(kRed)), 0);
    // Where it is red is the region DCI's clip lists give for it.
    RECT rects[16];
    const UINT n = PlatUserGetVisibleRegion(plain, rects, 16);
    ASSERT_GT(n, 0u);
    int inRegion = 0;
    for (UINT i = 0; i < n; ++i) inRegion += again.Count(rects[i], Shown(kRed));
    EXPECT_EQ(inRegion, again.Count(p, Shown(kRed)));
}

TEST_P(ScreenTest, WhatAWindowCoveredIsPaintedAgainWhenItGoes) {
    HWND plain = Painted("Plain", 200, 120, 240, 160);
    HWND dialog = MainDialog();
    Pump();
    const RECT d = WindowRect(dialog), p = WindowRect(plain);
    const RECT overlap{std::max(d.left, p.left), std::max(d.top, p.top), std::min(d.right, p.right),
                       std::min(d.bottom, p.bottom)};
    ASSERT_LT(overlap.left, overlap.right);
    ASSERT_LT(overlap.top, overlap.bottom);

    ShowWindow(dialog, SW_HIDE);
    Pump();
    const Shot s = Take();
    EXPECT_EQ(s.At(overlap.left + 60, p.top + 3 + 9), Shown(kNavy)) << "the caption, active now, painted again";
    EXPECT_EQ(s.At(overlap.left, overlap.bottom - 1), Shown(kSilver)) << "the frame painted again";
    POINT o{0, 0};
    ClientToScreen(plain, &o);
    const RECT uncovered{o.x, o.y, overlap.right, overlap.bottom};
    EXPECT_EQ(s.Count(uncovered, Shown(kRed)), (uncovered.right - uncovered.left) * (uncovered.bottom - uncovered.top))
        << "the client area painted again";
    EXPECT_EQ(s.At(d.left + 2, d.top + 2), Shown(kTeal)) << "the desktop where nothing else lies";

    DestroyWindow(plain);
    const Shot gone = Take();
    EXPECT_EQ(gone.Count(p, Shown(kTeal)), (p.right - p.left) * (p.bottom - p.top)) << "a destroyed window's place";
}

TEST_P(ScreenTest, PaintingStaysWithinTheUpdateRectangle) {
    HWND w = Painted("Plain", 40, 40, 200, 150);
    Pump();
    g_paintColor = kBlue;
    RECT part{10, 20, 30, 25};
    InvalidateRect(w, &part, TRUE);
    UpdateWindow(w);
    const Shot s = Take();
    POINT o{0, 0};
    ClientToScreen(w, &o);
    EXPECT_EQ(s.Count(RECT{o.x + 10, o.y + 20, o.x + 30, o.y + 25}, Shown(kBlue)), 20 * 5);
    RECT client;
    GetClientRect(w, &client);
    EXPECT_EQ(s.Count(RECT{o.x, o.y, o.x + client.right, o.y + client.bottom}, Shown(kBlue)), 20 * 5)
        << "nothing blue outside the update";
}

// One probe into a standard control: a pixel (negative coordinates count from the right and
// bottom edges) and the colour it must show.
struct ControlProbe {
    const char* cls;
    const char* text;
    DWORD style;
    int width, height;
    int x, y;
    COLORREF want;
    const char* what;
};

TEST_P(ScreenTest, EveryStandardControlPaintsItsFace) {
    const ControlProbe probes[] = {
        {"BUTTON", "Group", BS_GROUPBOX, 120, 60, 0, 20, kGray, "a group box's etched line, outer"},
        {"BUTTON", "Group", BS_GROUPBOX, 120, 60, 1, 20, kWhite, "a group box's etched line, inner"},
        {"BUTTON", "Push", BS_PUSHBUTTON, 75, 23, 0, 0, kWhite, "a push button's raised edge"},
        {"BUTTON", "Push", BS_PUSHBUTTON, 75, 23, -1, -1, kBlack, "a push button's dark shadow"},
        {"BUTTON", "Radio", BS_AUTORADIOBUTTON, 80, 16, 6, 7, kBlack, "a checked radio button's dot"},
        {"STATIC", "Text", SS_LEFT, 80, 20, -1, -1, kSilver, "a static's background"},
        {"EDIT", "abc", 0, 80, 20, -1, -1, kWhite, "an edit's background"},
        {"LISTBOX", "", 0, 100, 60, 0, 6, kNavy, "a list box's selected item"},
        {"LISTBOX", "", 0, 100, 60, 0, 13 + 6, kWhite, "a list box's other item"},
        {"COMBOBOX", "", CBS_DROPDOWNLIST, 100, 80, -11, 8, kBlack, "a combo box's drop arrow"},
        {"COMBOBOX", "", CBS_DROPDOWNLIST, 100, 80, -11, 12, kSilver, "a combo box's drop button face"},
        {"SCROLLBAR", "", SBS_HORZ, 100, 16, 15, 15, kBlack, "a scroll arrow's dark shadow"},
    };
    HWND parent = Painted("Controls", 20, 20, 400, 300);
    for (const ControlProbe& p : probes) {
        HWND c = CreateWindowExA(0, p.cls, p.text, WS_CHILD | WS_VISIBLE | p.style, 10, 10, p.width, p.height, parent, 0,
                                 instance_, nullptr);
        ASSERT_NE(c, 0u) << p.what;
        SendMessageA(c, BM_SETCHECK, BST_CHECKED, 0);
        for (const char* item : {"First", "Second"}) {
            SendMessageA(c, LB_ADDSTRING, 0, (LPARAM)item);
            SendMessageA(c, CB_ADDSTRING, 0, (LPARAM)item);
        }
        SendMessageA(c, LB_SETCURSEL, 0, 0);
        SendMessageA(c, CB_SETCURSEL, 0, 0);
        Pump();
        const RECT r = WindowRect(c);
        const Shot s = Take();
        const int x = p.x < 0 ? r.right + p.x : r.left + p.x, y = p.y < 0 ? r.bottom + p.y : r.top + p.y;
        EXPECT_EQ(s.At(x, y), Shown(p.want)) << p.what;
        // A group box paints its frame and label only: what lies inside shows through.
        if (p.style != BS_GROUPBOX) {
            EXPECT_EQ(s.Count(r, Shown(kRed)), 0) << p.what << ": the parent shows through";
        }
        DestroyWindow(c);
    }
}

// A child's border or edge lies outside its client area: painted at WM_NCPAINT, it must come
// back after a parent that does not clip its children paints over it, whether the parent's
// paint was due when the child was made or the parent is invalidated later.
TEST_P(ScreenTest, ControlBordersAndEdgesOutlastTheirParentsPaint) {
    struct Framed {
        const char* cls;
        DWORD style, exStyle;
        COLORREF outerTopLeft, innerTopLeft, outerBottomRight;
        const char* what;
    };
    const Framed framed[] = {
        {"LISTBOX", 0, WS_EX_CLIENTEDGE, kGray, kBlack, kWhite, "a list box's sunken edge"},
        {"EDIT", WS_BORDER, 0, kBlack, kWhite, kBlack, "an edit's border"},
    };
    HWND parent = Painted("Frames", 20, 20, 400, 300);
    std::vector<HWND> controls;
    for (const Framed& f : framed)
        controls.push_back(CreateWindowExA(f.exStyle, f.cls, "", WS_CHILD | WS_VISIBLE | f.style, 10,
                                           10 + 60 * (int)controls.size(), 120, 40, parent, 0, instance_, nullptr));
    for (const char* when : {"made", "parent invalidated"}) {
        if (when != std::string("made")) InvalidateRect(parent, nullptr, TRUE);
        Pump();
        const Shot s = Take();
        for (size_t i = 0; i < controls.size(); ++i) {
            const Framed& f = framed[i];
            const RECT r = WindowRect(controls[i]);
            EXPECT_EQ(s.At(r.left, r.top), Shown(f.outerTopLeft)) << f.what << ", " << when;
            EXPECT_EQ(s.At(r.left + 1, r.top + 1), Shown(f.innerTopLeft)) << f.what << ", " << when;
            EXPECT_EQ(s.At(r.right - 1, r.bottom - 1), Shown(f.outerBottomRight)) << f.what << ", " << when;
            EXPECT_EQ(s.Count(r, Shown(kRed)), 0) << f.what << ", " << when << ": the parent's paint shows";
        }
    }
}

// The dialog manager gives a bordered control of a template the sunken client edge: dark grey
// and black along the top and left, white and light grey along the bottom and right.
TEST_P(ScreenTest, ADialogsBorderedControlShowsTheSunkenEdge) {
    const struct {
        int x, y; // from the control's corner; negative from its right and bottom edges
        COLORREF want;
        const char* what;
    } probes[] = {
        {0, 0, kGray, "outer top left"},          {5, 0, kGray, "outer top"},
        {0, 5, kGray, "outer left"},              {1, 1, kBlack, "inner top left"},
        {5, 1, kBlack, "inner top"},              {1, 5, kBlack, "inner left"},
        {-1, -1, kWhite, "outer bottom right"},   {0, -1, kWhite, "outer bottom, from the left edge"},
        {-1, 0, kWhite, "outer right, from the top edge"}, {-2, -2, kSilver, "inner bottom right"},
        {1, -2, kSilver, "inner bottom"},         {-2, 1, kSilver, "inner right"},
        {2, 2, kWhite, "the edit's field inside"},
    };
    HWND dialog = MainDialog();
    Pump();
    HWND edit = GetDlgItem(dialog, res::kEditNumber);
    const RECT r = WindowRect(edit);
    const Shot s = Take();
    for (const auto& p : probes) {
        const int x = p.x < 0 ? r.right + p.x : r.left + p.x, y = p.y < 0 ? r.bottom + p.y : r.top + p.y;
        EXPECT_EQ(s.At(x, y), Shown(p.want)) << p.what;
    }
}

// Every scroll bar's track, a control's or a window's own, shows the 50 % dither of white and
// the face, in the DC's coordinates ('H' white where x + y is even there, 'F' the face); a
// scheme whose scroll bar colour is not the face's shows that colour ('R').
TEST_P(ScreenTest, ScrollBarTracksShowTheDither) {
    const std::vector<std::string> dither = {"HFHFHFHF", "FHFHFHFH", "HFHFHFHF"};
    const std::vector<std::string> red(3, "RRRRRRRR");
    struct Case {
        const char* what;
        bool control; // a scroll bar control, else a popup's own vertical bar
        COLORREF scrollBar;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"a scroll bar control", true, kSilver, dither},
        {"a window's own scroll bar", false, kSilver, dither},
        {"a window's own scroll bar, scroll bar colour red", false, kRed, red},
    };
    HWND parent = Painted("Tracks", 20, 20, 400, 300);
    g_paintColor = kBlue;
    for (const Case& c : cases) {
        const int index = COLOR_SCROLLBAR;
        SetSysColors(1, &index, &c.scrollBar);
        // The control lies at an odd place on the screen, the popup at an odd column: the
        // dither keeps to the DC, not to the screen.
        HWND w = c.control ? CreateWindowExA(0, "SCROLLBAR", "", WS_CHILD | WS_VISIBLE | SBS_HORZ, 11, 10, 100, 16,
                                             parent, 0, instance_, nullptr)
                           : CreateWindowExA(0, kPaintClass, "", WS_POPUP | WS_VISIBLE | WS_VSCROLL, 101, 100, 100, 100,
                                             0, 0, instance_, nullptr);
        Pump();
        const Shot s = Take();
        const RECT r = WindowRect(w);
        // The track's last 8 pixels along the bar, before the 16-pixel arrow at its end (the
        // thumb lies at its start), and 3 across it: the control's from its column 76, the
        // popup's bar along its right 16 columns from its row 76.
        const POINT track = c.control ? POINT{r.left + 76, r.top} : POINT{r.right - 16, r.top + 76};
        std::vector<std::string> rows;
        for (int y = 0; y < 3; ++y) {
            std::string row;
            for (int x = 0; x < 8; ++x) {
                const COLORREF p = c.control ? s.At(track.x + x, track.y + y) : s.At(track.x + y, track.y + x);
                row += p == Shown(kWhite) ? 'H' : p == Shown(kSilver) ? 'F' : p == Shown(kRed) ? 'R' : '?';
            }
            rows.push_back(row);
        }
        EXPECT_EQ(rows, c.rows) << c.what;
        DestroyWindow(w);
    }
    const int index = COLOR_SCROLLBAR;
    SetSysColors(1, &index, &kSilver);
}

// The caption's buttons left of the close box, as rows of their faces inside the raised edge
// ('K' black, 'S' dark grey, 'H' white, '.' the face, 'N' the active caption): the help button's question mark for a
// window that asks for context help and has neither a minimise nor a maximise button; both of
// those for a window with either, the one it lacks embossed in grey and white.
TEST_P(ScreenTest, TheCaptionShowsTheButtonsItsStylesAskFor) {
    const std::vector<std::string> help = {"....KKKK....", "...KK..KK...", ".......KK...", "......KK....",
                                           ".....KK.....", ".....KK.....", "............", ".....KK.....",
                                           ".....KK.....", "............"};
    const std::vector<std::string> maximise = {".KKKKKKKKK..", ".KKKKKKKKK..", ".K.......K..", ".K.......K..",
                                               ".K.......K..", ".K.......K..", ".K.......K..", ".K.......K..",
                                               ".KKKKKKKKK..", "............"};
    const std::vector<std::string> greyMaximise = {".SSSSSSSSS..", ".SSSSSSSSSH.", ".SHHHHHHHSH.", ".SH......SH.",
                                                   ".SH......SH.", ".SH......SH.", ".SH......SH.", ".SH......SH.",
                                                   ".SSSSSSSSSH.", "..HHHHHHHHH."};
    const std::vector<std::string> minimise = {"............", "............", "............", "............",
                                               "............", "............", "............", "...KKKKKK...",
                                               "...KKKKKK...", "............"};
    const std::vector<std::string> greyMinimise = {"............", "............", "............", "............",
                                                   "............", "............", "............", "...SSSSSS...",
                                                   "...SSSSSSH..", "....HHHHHH.."};
    const std::vector<std::string> caption(10, "NNNNNNNNNNNN"); // no button: the active caption
    struct Case {
        const char* what;
        DWORD style, exStyle;
        std::vector<std::string> second, third; // the faces left of the close box, right to left
    };
    const Case cases[] = {
        {"context help", 0, WS_EX_CONTEXTHELP, help, caption},
        {"minimise only", WS_MINIMIZEBOX, 0, greyMaximise, minimise},
        {"maximise only", WS_MAXIMIZEBOX, 0, maximise, greyMinimise},
        {"both, and context help", WS_MINIMIZEBOX | WS_MAXIMIZEBOX, WS_EX_CONTEXTHELP, maximise, minimise},
    };
    const auto face = [&](const Shot& s, int left, int top) {
        std::vector<std::string> rows;
        for (int y = 0; y < 10; ++y) {
            std::string row;
            for (int x = 0; x < 12; ++x) {
                const COLORREF c = s.At(left + x, top + y);
                row += c == Shown(kBlack) ? 'K' : c == Shown(kGray) ? 'S' : c == Shown(kWhite) ? 'H' : c == Shown(kSilver) ? '.'
                       : c == Shown(kNavy)   ? 'N'
                                             : '?';
            }
            rows.push_back(row);
        }
        return rows;
    };
    for (const Case& c : cases) {
        HWND w = CreateWindowExA(c.exStyle, kPaintClass, "Buttons", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | c.style,
                                 60, 60, 300, 120, 0, 0, instance_, nullptr);
        Pump();
        const Shot s = Take();
        const RECT r = WindowRect(w);
        // A dialog frame of 3 pixels; the close box keeps 2 pixels from it and from the button left of it.
        const int closeLeft = r.right - 3 - 2 - 16, top = r.top + 3 + 2;
        EXPECT_EQ(face(s, closeLeft - 2 - 16 + 2, top + 2), c.second) << c.what;
        EXPECT_EQ(face(s, closeLeft - 2 - 32 + 2, top + 2), c.third) << c.what;
        DestroyWindow(w);
    }
}

// The 16 x 16 pixels at the left of a captioned window's caption, 2 in from the dialog frame
// of 3 pixels and a row below the caption's top, as rows of the standard palette's hexadecimal
// digits ('4' is the active caption's navy, which also shows through an icon's mask). The
// window's own icons (WM_SETICON) come before its class's, and give a dialog's frame one.
TEST_P(ScreenTest, AFramedWindowWithASystemMenuShowsItsSmallIconInItsCaption) {
    std::vector<std::string> classIcon; // the class's icon 200 takes its own 16 x 16 picture
    for (int y = 0; y < 16; ++y) {
        std::string row;
        for (int x = 0; x < 16; ++x) row += "0123456789ABCDEF"[res::SmallAppIconAt(x, y) < 0 ? 4 : res::SmallAppIconAt(x, y)];
        classIcon.push_back(row);
    }
    const std::vector<std::string> application = { // the system's application icon
        "4444444444444444", "4444444444444444", "0000000000000004", "0444444444444408",
        "0444444444444408", "0000000000000008", "0FFFFFFFFFFFFF08", "0FFFFFFFFFFFFF08",
        "0FFFFFFFFFFFFF08", "0FFFFFFFFFFFFF08", "0FFFFFFFFFFFFF08", "0FFFFFFFFFFFFF08",
        "0FFFFFFFFFFFFF08", "0000000000000008", "4888888888888888", "4444444444444444"};
    const std::vector<std::string> none(16, "4444444444444444");
    WNDCLASSA wc{};
    wc.lpfnWndProc = PaintProc;
    wc.hInstance = instance_;
    wc.hIcon = LoadIconA(instance_, MAKEINTRESOURCEA(res::kIconApp));
    wc.lpszClassName = "ScreenTestIcon";
    UnregisterClassA(wc.lpszClassName, instance_); // a depth before this one left it with an icon now destroyed
    ASSERT_NE(RegisterClassA(&wc), 0);
    const HICON systemApplication = LoadIconA(0, IDI_APPLICATION);
    struct Case {
        const char* what;
        const char* cls;
        DWORD style, exStyle;
        std::vector<std::pair<WPARAM, HICON>> own; // the icons WM_SETICON gives it, in turn
        std::vector<std::string> rows;
        LRESULT hit; // what the icon's place is to the mouse
    };
    const Case cases[] = {
        {"the class's icon", "ScreenTestIcon", WS_SYSMENU, 0, {}, classIcon, HTSYSMENU},
        {"no icon of its own", kPaintClass, WS_SYSMENU | WS_MINIMIZEBOX, 0, {}, application, HTSYSMENU},
        {"dialog-framed", "ScreenTestIcon", WS_SYSMENU, WS_EX_DLGMODALFRAME, {}, none, HTCAPTION},
        {"no system menu", "ScreenTestIcon", 0, 0, {}, none, HTCAPTION},
        {"its own small icon before the class's", "ScreenTestIcon", WS_SYSMENU, 0, {{ICON_SMALL, systemApplication}},
         application, HTSYSMENU},
        {"its own icon before the class's", "ScreenTestIcon", WS_SYSMENU, 0, {{ICON_BIG, systemApplication}},
         application, HTSYSMENU},
        {"its own small icon before its own icon", kPaintClass, WS_SYSMENU, 0,
         {{ICON_SMALL, LoadIconA(instance_, MAKEINTRESOURCEA(res::kIconApp))}, {ICON_BIG, systemApplication}}, classIcon,
         HTSYSMENU},
        {"dialog-framed with its own small icon", "ScreenTestIcon", WS_SYSMENU, WS_EX_DLGMODALFRAME,
         {{ICON_SMALL, systemApplication}}, application, HTSYSMENU},
        {"dialog-framed, its own icon taken back", "ScreenTestIcon", WS_SYSMENU, WS_EX_DLGMODALFRAME,
         {{ICON_SMALL, systemApplication}, {ICON_SMALL, 0}}, none, HTCAPTION},
    };
    for (const Case& c : cases) {
        HWND w = CreateWindowExA(c.exStyle, c.cls, "", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE | c.style, 60, 60, 300, 120,
                                 0, 0, instance_, nullptr);
        for (const auto& [type, icon] : c.own) SendMessageA(w, WM_SETICON, type, (LPARAM)icon);
        Pump();
        const Shot s = Take();
        const RECT r = WindowRect(w);
        const POINT at{r.left + 3 + 2, r.top + 3 + 1};
        std::vector<std::string> rows;
        for (int y = 0; y < 16; ++y) {
            std::string row;
            for (int x = 0; x < 16; ++x) {
                const COLORREF p = s.At(at.x + x, at.y + y);
                const auto found = std::find_if(std::begin(kStandardColors), std::end(kStandardColors),
                                                [&](COLORREF color) { return Shown(color) == p; });
                row += found == std::end(kStandardColors) ? '?' : "0123456789ABCDEF"[found - std::begin(kStandardColors)];
            }
            rows.push_back(row);
        }
        EXPECT_EQ(rows, c.rows) << c.what;
        EXPECT_EQ(SendMessageA(w, WM_NCHITTEST, 0, MAKELPARAM(at.x + 8, at.y + 8)), c.hit) << c.what;
        if (c.hit == HTSYSMENU) {
            // The text begins 2 pixels after the icon.
            SetWindowTextA(w, "Notes");
            const Shot titled = Take();
            const RECT gap{at.x + 16, at.y, at.x + 18, at.y + 16}, text{at.x + 18, at.y, at.x + 18 + 5 * 6, at.y + 16};
            EXPECT_EQ(titled.Count(gap, Shown(kNavy)), 2 * 16) << c.what;
            EXPECT_GT(titled.Count(text, Shown(kWhite)), 10) << c.what << ": the title";
        }
        DestroyWindow(w);
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, ScreenTest, ::testing::Values(1u, 2u, 4u),
                         [](const ::testing::TestParamInfo<uint32_t>& info) {
                             return std::to_string(info.param * 8) + "bpp";
                         });

class FocusRectTest : public ScreenTest {};

TEST_P(FocusRectTest, TheFocusRectangleInvertsEveryOtherPixelAndASecondOneTakesItAway) {
    HWND w = Painted("Focus", 40, 40, 200, 150);
    g_paintColor = kWhite;
    Pump();
    HDC dc = GetDC(w);
    RECT r{10, 10, 20, 16};
    ASSERT_TRUE(DrawFocusRect(dc, &r));
    // The top line's dots, then the right line's first one.
    const COLORREF row[10] = {kBlack, kWhite, kBlack, kWhite, kBlack, kWhite, kBlack, kWhite, kBlack, kBlack};
    for (int x = 0; x < 10; ++x) EXPECT_EQ(GetPixel(dc, 10 + x, 10), row[x]) << x;
    EXPECT_EQ(GetPixel(dc, 19, 15), kBlack) << "the last corner";
    EXPECT_EQ(GetPixel(dc, 15, 13), kWhite) << "the inside";
    DrawFocusRect(dc, &r);
    for (int x = 0; x < 10; ++x) EXPECT_EQ(GetPixel(dc, 10 + x, 10), kWhite) << x;
    ReleaseDC(w, dc);
}

INSTANTIATE_TEST_SUITE_P(TrueColour, FocusRectTest, ::testing::Values(4u));

// What the desktop painter was asked to paint over; it draws a blue strip along the bottom.
std::vector<RECT> g_paintedOver;
constexpr RECT kStrip{0, 470, 640, 480};

void PaintStrip(HDC dc, const RECT* painted, UINT count) {
    g_paintedOver.insert(g_paintedOver.end(), painted, painted + count);
    HBRUSH blue = CreateSolidBrush(kBlue);
    FillRect(dc, &kStrip, blue);
    DeleteObject(blue);
}

class DesktopPainterTest : public ScreenTest {};

// The painter draws over the desktop, after its colour, where no window lies: when told its
// drawing changed, and when the desktop is painted again; PlatUserReset takes it away.
TEST_P(DesktopPainterTest, DrawsOverTheDesktopWhereNoWindowLies) {
    g_paintedOver.clear();
    HWND w = Painted("Over the strip", 100, 400, 200, 80);
    Pump();
    PlatUserSetDesktopPainter(PaintStrip);
    EXPECT_EQ(Take().Count(kStrip, kBlue), 0) << "drawn only when asked";
    PlatUserDesktopChanged(&kStrip);
    ASSERT_EQ(g_paintedOver.size(), 1u);
    EXPECT_TRUE(EqualRect(&g_paintedOver[0], &kStrip));
    const RECT under{100, 470, 300, 480};
    Shot s = Take();
    EXPECT_EQ(s.Count(kStrip, kBlue), 440 * 10) << "all of the strip but what the window covers";
    EXPECT_EQ(s.Count(under, kBlue), 0);

    DestroyWindow(w);
    Pump();
    s = Take();
    EXPECT_EQ(s.Count(kStrip, kBlue), 640 * 10) << "the strip where the window was";
    EXPECT_EQ(s.At(150, 420), kTeal) << "the desktop's colour under the painter's drawing";
    const RECT place{100, 400, 300, 480};
    ASSERT_EQ(g_paintedOver.size(), 2u);
    EXPECT_TRUE(EqualRect(&g_paintedOver[1], &place)) << "the window's place, painted afresh";

    PlatUserReset();
    PlatUserDesktopChanged(&kStrip);
    EXPECT_EQ(g_paintedOver.size(), 2u);
}

// The Win16 lock's depth on the painting thread at each call of the desktop painter.
std::vector<int> g_painterLockDepths;
void NoteLockDepth(HDC, const RECT*, UINT) { g_painterLockDepths.push_back(PlatWin16LockDepth()); }

// What a change of the layout uncovers gets the desktop's colour under the Win16 lock, in
// the change's own hold of it; the desktop painter then draws over it like a hook, without
// that lock (the shell's painter asks the loader for its pictures, and the loader's lock
// comes first): no lock is taken out of the platform's order.
TEST_P(DesktopPainterTest, ThePainterDrawsOverWhatAChangeUncoveredWithoutTheWin16Lock) {
    const struct {
        const char* what;
        std::function<void(HWND)> change;
        bool uncovers; // the window's place shows the desktop afterwards
    } kChanges[] = {
        {"move", [](HWND w) { SetWindowPos(w, 0, 300, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER); }, true},
        {"hide", [](HWND w) { ShowWindow(w, SW_HIDE); }, true},
        {"destroy", [](HWND w) { DestroyWindow(w); }, true},
        {"the painter's drawing changed", [](HWND) { PlatUserDesktopChanged(&kStrip); }, false},
    };
    for (const auto& c : kChanges) {
        HWND w = Painted(c.what, 100, 100, 200, 150);
        Pump();
        PlatUserSetDesktopPainter(NoteLockDepth);
        PlatLockOrderReset();
        g_painterLockDepths.clear();
        c.change(w);
        EXPECT_EQ(g_painterLockDepths, std::vector<int>{0}) << c.what;
        if (c.uncovers) {
            EXPECT_EQ(Take().At(150, 120), Shown(kTeal)) << c.what << ": the desktop where the window was";
        }
        char first[160];
        EXPECT_EQ(PlatLockOrderFaults(first, sizeof first), 0u) << c.what << ": " << first;
        PlatUserSetDesktopPainter(nullptr);
        DestroyWindow(w);
    }
}

INSTANTIATE_TEST_SUITE_P(TrueColour, DesktopPainterTest, ::testing::Values(4u));

// A display mode change: only a mode the driver lists, only one the board's screen memory
// holds; the board, GDI and USER take the new size and depth and the windows are told.
TEST_F(UserTest, DisplayModeChangesSwitchTheBoardsScreen) {
    sim::MachineConfig config;
    config.root = root_.path();
    config.board.screenReserve = 1024 * 768 * 4;
    sim::Machine machine(config);
    machine.display().SetModes({{640, 480, 16, 60, 0}, {800, 600, 32, 60, 0}, {1280, 1024, 32, 60, 0}});
    PlatUserSetScreenSize(640, 480);
    HWND w = Create(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    auto mode = [](DWORD width, DWORD height, DWORD bits) {
        DEVMODEA m{};
        m.dmSize = sizeof m;
        m.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
        m.dmPelsWidth = width;
        m.dmPelsHeight = height;
        m.dmBitsPerPel = bits;
        return m;
    };
    struct Case {
        DEVMODEA mode;
        DWORD flags;
        LONG answer;
        uint32_t width, bytes; // the board's screen afterwards
    } cases[] = {
        {mode(800, 600, 32), CDS_TEST, DISP_CHANGE_SUCCESSFUL, 640, 2},
        {mode(1024, 768, 16), 0, DISP_CHANGE_BADMODE, 640, 2},
        {mode(1280, 1024, 32), 0, DISP_CHANGE_FAILED, 640, 2}, // beyond the memory kept for the screen
        {mode(800, 600, 32), CDS_UPDATEREGISTRY, DISP_CHANGE_SUCCESSFUL, 800, 4},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.mode.dmPelsWidth);
        EXPECT_EQ(ChangeDisplaySettingsA(&c.mode, c.flags), c.answer);
        EXPECT_EQ(machine.board().Width(), c.width);
        EXPECT_EQ(machine.board().BytesPerPixel(), c.bytes);
        EXPECT_EQ((uint32_t)GetSystemMetrics(SM_CXSCREEN), c.width);
    }
    HDC dc = GetDC(0);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 600);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
    ReleaseDC(0, dc);
    const auto told = Logged(w, WM_DISPLAYCHANGE);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].wParam, 32u);
    EXPECT_EQ(told[0].lParam, MAKELPARAM(800, 600));
}

} // namespace
