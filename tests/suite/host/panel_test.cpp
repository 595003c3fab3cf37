// The applet in this process, which plays the resident program with a window of its class:
// loading, the Control Panel's protocol, the sheet DisplaySheet assembles, and the own page.
#include <optional>
#include <string>
#include <vector>

#include "cplhost.h"
#include "hookfilter.h"
#include "machine_root.h"
#include "page_on_screen.h"
#include "plat/comctl.h"
#include "plat/process.h"
#include "plat/user.h"
#include "resident_window.h"
#include "picture_checks.h"
#include "sheet_driver.h"
#include "stub_feature.h"
#include "suite_fixture.h"
#include "win32/gdi.h"
#include "win32/registry.h"
#include "win32/user.h"

namespace {

// The stand-in resident window: 40024 asks the applet for the sheet, as the resident does.
struct StandIn {
    static std::vector<BOOL>& Results() {
        static std::vector<BOOL> results;
        return results;
    }
    static HMODULE& Applet() {
        static HMODULE applet = 0;
        return applet;
    }
    static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        if (msg == WM_COMMAND && LOWORD(wParam) == ID_OPEN_SHEET) {
            auto display = Proc<BOOL(WINAPI*)(HWND)>(Applet(), "DisplaySheet");
            Results().push_back(display ? display(hwnd) : -1);
            return 0;
        }
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
};

class Applet : public SuiteMachine {
protected:
    void SetUp() override {
        SuiteMachine::SetUp();
        InstallSuiteRegistry();
        for (const char* stub : {"STUBALPHA.DLL", "STUBBETA.DLL", "STUBGAMMA.DLL"}) InstallTestModule(stub);
        filter_ = LoadProduct("hookfilter.DLL"); // before the pages, which link it
        ASSERT_NE(filter_, 0u);
        StandIn::Results().clear();
    }
    void TearDown() override {
        if (StandIn::Applet()) FreeLibrary(StandIn::Applet());
        StandIn::Applet() = 0;
        if (resident_) DestroyWindow(resident_);
        FreeLibrary(filter_);
        SuiteMachine::TearDown();
    }
    HWND StartResident() {
        WNDCLASSA wc{};
        wc.lpfnWndProc = StandIn::WndProc;
        wc.lpszClassName = RESIDENT_CLASS;
        RegisterClassA(&wc);
        resident_ = CreateWindowExA(0, RESIDENT_CLASS, "Lumetra  NT", 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
        return resident_;
    }
    void LoadApplet() {
        StandIn::Applet() = LoadLibraryA(kPanel);
        ASSERT_NE(StandIn::Applet(), 0u);
    }
    void Feature(const char* name, const char* file) {
        SetString(kFeatures, name, std::string(kProductDir) + "\\" + file);
    }
    void SetView(int x, int y, int width, int height) {
        auto set = Proc<decltype(&SetLumetraWord)>(filter_, "SetLumetraWord");
        set(WORD_PAN_ESCAPES, PAN_ESCAPES_UNSUPPORTED);
        set(WORD_VIEW_X, x);
        set(WORD_VIEW_Y, y);
        set(WORD_VIEW_WIDTH, width);
        set(WORD_VIEW_HEIGHT, height);
    }
    // The applet's sheet as the resident opens it, with the user's steps.
    BOOL OpenSheet(std::vector<SheetStep> steps) {
        driver_.Queue(std::move(steps));
        SendMessageA(resident_, WM_COMMAND, ID_OPEN_SHEET, 0);
        return StandIn::Results().empty() ? -1 : StandIn::Results().back();
    }
    // The titles of the sheet's pages, read as it opens; the user then cancels.
    std::vector<std::string> OpenedPageTitles() {
        std::vector<std::string> titles;
        OpenSheet({[&](HWND sheet) {
            titles = SheetDriver::PageTitles(sheet);
            SheetDriver::Press(sheet, PSBTN_CANCEL);
        }});
        return titles;
    }
    std::vector<std::string> Calls() { return StubCallNames(C("STUBCALLS.LOG")); }
    // The product as setup installs it into `folder`, hookfilter loaded from there.
    void SetUpInstalled(const std::string& folder) {
        SuiteMachine::SetUp();
        InstallInto(folder);
        filter_ = LoadLibraryA((folder + "hookfilter.DLL").c_str());
        ASSERT_NE(filter_, 0u);
        StandIn::Results().clear();
    }

    HMODULE filter_ = 0;
    HWND resident_ = 0;
    SheetDriver driver_;
};

TEST_F(Applet, LoadsOnlyWhileTheResidentWindowExists) {
    EXPECT_EQ(LoadLibraryA(kPanel), 0u);
    EXPECT_EQ(GetModuleHandleA("skinlook.DLL"), 0u); // nothing left behind
    StartResident();
    HMODULE applet = LoadLibraryA(kPanel);
    ASSERT_NE(applet, 0u);
    EXPECT_NE(GetModuleHandleA("skinlook.DLL"), 0u);
    FreeLibrary(applet);
    EXPECT_EQ(GetModuleHandleA("skinlook.DLL"), 0u);
}

TEST_F(Applet, TheControlPanelSeesOneAppletThatAsksTheResidentForTheSheet) {
    StartResident();
    sim::ControlPanel panel;
    ASSERT_TRUE(panel.Open(kPanel));
    ASSERT_EQ(panel.Applets().size(), 1u);
    EXPECT_EQ(panel.Applets()[0].name, "Lumetra IV");
    EXPECT_EQ(panel.Applets()[0].info, "Display utilities from Corvane");
    EXPECT_EQ(panel.Applets()[0].helpFile, "");
    EXPECT_NE(panel.Applets()[0].icon, 0u);
    panel.DoubleClick(0);
    panel.Close();
    EXPECT_EQ(panel.Log(), (std::vector<std::string>{"CPL_INIT 1", "CPL_GETCOUNT 1", "CPL_NEWINQUIRE 0", "CPL_DBLCLK 0",
                                                    "CPL_STOP 0", "CPL_EXIT 0"}));
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, resident_, WM_RESIDENT_NOTIFY, WM_RESIDENT_NOTIFY, PM_REMOVE));
    EXPECT_EQ(m.wParam, 0u);
    EXPECT_EQ(m.lParam, WM_LBUTTONDBLCLK);
}

TEST_F(Applet, TheSheetHoldsTheOwnPageAndEachFeatureThatPassesTheProbe) {
    Feature("Alpha", "STUBALPHA.DLL");
    Feature("Gamma", "STUBGAMMA.DLL"); // no GetCLSIDTextString
    Feature("Missing", "NOFEATURE.DLL");
    Feature("Beta", "STUBBETA.DLL");
    SetDword("SOFTWARE\\Corvane\\Lumetra\\Stub Beta", "Stub Initialize", 0);
    SetView(100, 50, 800, 600);
    StartResident();
    LoadApplet();
    std::vector<std::string> titles;
    bool broughtForward = false;
    const BOOL result = OpenSheet({
        [&](HWND sheet) {
            titles = SheetDriver::PageTitles(sheet);
            // The applet's second double click while the sheet is open.
            SendMessageA(resident_, WM_COMMAND, ID_OPEN_SHEET, 0);
            broughtForward = GetForegroundWindow() == sheet;
            EXPECT_TRUE(SheetDriver::Select(sheet, 1));
        },
        [](HWND sheet) { SheetDriver::Click(SheetDriver::CurrentPage(sheet), STUB_CHECK_BOX); },
        [](HWND sheet) { SheetDriver::Press(sheet, PSBTN_APPLYNOW); },
        [](HWND sheet) { SheetDriver::Press(sheet, PSBTN_OK); },
    });
    EXPECT_EQ(result, TRUE);
    EXPECT_EQ(StandIn::Results(), (std::vector<BOOL>{FALSE, TRUE})); // the second, inside, only brought it forward
    EXPECT_TRUE(broughtForward);
    EXPECT_EQ(titles, (std::vector<std::string>{"Information", "Stub Alpha"}));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Stub Alpha Initialize", "Stub Beta Initialize",
                                                 "Stub Alpha InitPage 0x69", "Stub Alpha SetActive", "Stub Alpha Apply",
                                                 "Stub Alpha Apply"}));
    // The features went when the sheet closed; the owner was placed for a 568 x 444 sheet
    // (284 x 222 dialog units) centred in the view.
    EXPECT_EQ(GetModuleHandleA("STUBALPHA.DLL"), 0u);
    RECT r;
    GetWindowRect(resident_, &r);
    EXPECT_EQ(std::vector<LONG>({r.left, r.top, r.right, r.bottom}), std::vector<LONG>({216, 128, 216, 128}));
    char path[1024] = "";
    GetEnvironmentVariableA("PATH", path, sizeof path);
    // The applet's spelling of the product folder, and the pages' own in front of it.
    EXPECT_EQ(std::string(path).rfind("C:\\WINDOWS\\corvane;C:\\WINDOWS\\Corvane;", 0), 0u) << path;
}

// A Features value is read whole however long its path; one too long for any path is passed
// over, and the features after it still come into the sheet.
TEST_F(Applet, AFeaturePathTooLongIsPassedOverNotTheEndOfTheList) {
    SetString(kFeatures, "First", "C:\\" + std::string(300, 'x') + "\\STUBBETA.DLL");
    const std::string longName = std::string(80, 'a') + ".DLL"; // 103 characters with its folder
    InstallTestModule("STUBALPHA.DLL", longName);
    Feature("Alpha", longName.c_str());
    StartResident();
    LoadApplet();
    const std::vector<std::string> titles = OpenedPageTitles();
    EXPECT_EQ(titles, (std::vector<std::string>{"Information", "Stub Alpha"}));
}

TEST_F(Applet, ASmallViewPutsTheSheetAtItsOriginAndTheSheetHoldsFourteenPages) {
    for (int i = 0; i < 15; ++i) Feature(("F" + std::to_string(i)).c_str(), "STUBALPHA.DLL");
    SetView(30, 40, 400, 300);
    StartResident();
    LoadApplet();
    UINT pages = 0;
    OpenSheet({[&](HWND sheet) {
        pages = PlatPropertySheetPageCount(sheet);
        SheetDriver::Press(sheet, PSBTN_CANCEL);
    }});
    EXPECT_EQ(pages, 14u);
    RECT r;
    GetWindowRect(resident_, &r);
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.top, 40);
    EXPECT_EQ(GetModuleHandleA("STUBALPHA.DLL"), 0u);
}

// The own page: help from the product directory, the hand over the maker's picture, and the
// picture opening the site in the machine's browser.
TEST_F(Applet, TheOwnPageOpensHelpAndTheMakersSite) {
    WriteFile("BROWSER/BROWSE.EXE", "");
    StartResident();
    LoadApplet();
    struct Case {
        const char* command; // the browser's open command; nullptr: none
        const char* started; // what was started; "" for nothing
    } cases[] = {
        {"\"C:\\BROWSER\\BROWSE.EXE\" -nohome", "C:\\BROWSER\\BROWSE.EXE http://www.corvane.com/"},
        {"C:\\BROWSER\\BROWSE.EXE -h %1", "C:\\BROWSER\\BROWSE.EXE  http://www.corvane.com/"},
        {nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command ? c.command : "no browser");
        HKEY k;
        RegDeleteKeyA(HKEY_CLASSES_ROOT, "HTTP\\shell\\open\\command");
        if (c.command) {
            ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "HTTP\\shell\\open\\command", 0, nullptr, 0, KEY_ALL_ACCESS,
                                      nullptr, &k, nullptr),
                      ERROR_SUCCESS);
            const DWORD size = (DWORD)strlen(c.command) + 1;
            RegSetValueExA(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(c.command), size);
            RegCloseKey(k);
        }
        PlatClearStartedPrograms();
        bool hand = false;
        StandIn::Results().clear();
        OpenSheet({[&](HWND sheet) {
            HWND page = SheetDriver::CurrentPage(sheet);
            RECT link;
            GetWindowRect(GetDlgItem(page, 1038), &link);
            SetCursorPos(link.left + 2, link.top + 2);
            SendMessageA(page, WM_SETCURSOR, page, HTCLIENT);
            hand = GetCursor() == LoadCursorA(StandIn::Applet(), MAKEINTRESOURCEA(120));
            POINT at{link.left + 2, link.top + 2};
            ScreenToClient(page, &at);
            SendMessageA(page, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
            SheetDriver::Press(sheet, PSBTN_HELP);
            SheetDriver::Press(sheet, PSBTN_CANCEL);
        }});
        EXPECT_TRUE(hand);
        PlatStartedProgram started{};
        const bool any = PlatGetStartedProgram(0, &started);
        EXPECT_EQ(any ? std::string(started.commandLine) : std::string(), c.started);
    }
    ASSERT_GE(PlatUserWinHelpCount(), 1u);
    PlatWinHelpRecord help;
    PlatUserGetWinHelp(0, &help);
    EXPECT_EQ(help.command, (UINT)HELP_FINDER);
    EXPECT_STREQ(help.file, "C:\\WINDOWS\\Corvane\\lumetra.hlp");
}

// ---- the sheet on the screen ----------------------------------------------------------------------------

// A window and every window inside it painted now, as the sheet's loop would between clicks.
BOOL CALLBACK PaintNow(HWND window, LPARAM) {
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
    return TRUE;
}

uint32_t Rgb(COLORREF c) { return uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c); }

// The applet's sheet on a true-colour screen.
class SheetOnTheScreen : public Applet {
protected:
    SheetOnTheScreen() { boardConfig_.bytesPerPixel = 4; }

    // What must be on the screen with page `index` shown; the problems found.
    std::vector<std::string> CheckPage(HWND sheet, int index) {
        std::vector<std::string> problems;
        auto expect = [&](bool ok, const std::string& what) {
            if (!ok) problems.push_back("page " + std::to_string(index) + ": " + what);
        };
        const sim::Board& b = machine().board();
        // The caption: the sheet's icon at its left (2 pixels in, 16 across: pixels of neither
        // the caption's nor its text's colour), and the row through its text, from 2 pixels
        // after the icon, holds text pixels among caption-coloured ones.
        RECT d;
        GetWindowRect(sheet, &d);
        const bool active = GetForegroundWindow() == sheet;
        const uint32_t text = Rgb(GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT)),
                       caption = Rgb(GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION)),
                       face = Rgb(GetSysColor(COLOR_3DFACE));
        const int frame = GetSystemMetrics(SM_CXDLGFRAME), row = d.top + frame + GetSystemMetrics(SM_CYCAPTION) / 2;
        const int iconLeft = d.left + frame + 2, textLeft = iconLeft + 16 + 2;
        int iconPixels = 0, textPixels = 0, captionPixels = 0;
        for (int x = iconLeft; x < iconLeft + 16; ++x)
            iconPixels += b.ScreenPixel(x, row) != caption && b.ScreenPixel(x, row) != text;
        for (int x = textLeft; x < textLeft + 80; ++x) {
            textPixels += b.ScreenPixel(x, row) == text;
            captionPixels += b.ScreenPixel(x, row) == caption;
        }
        expect(iconPixels > 4, "the sheet's icon");
        expect(textPixels > 4 && captionPixels > 4 && textPixels + captionPixels == 80, "the caption's text row");
        // The OK button, the sheet's default: its frame black along the top edge.
        RECT ok;
        GetWindowRect(GetDlgItem(sheet, IDOK), &ok);
        bool edge = ok.right > ok.left;
        for (int x = ok.left; x < ok.right; ++x) edge = edge && b.ScreenPixel(x, ok.top) == 0;
        expect(edge && b.ScreenPixel(ok.left - 1, ok.top) == face, "the OK button's frame");
        // The page's first control drew inside its own rectangle.
        HWND control = GetWindow(SheetDriver::CurrentPage(sheet), GW_CHILD);
        RECT c{};
        if (control) GetWindowRect(control, &c);
        bool drawn = false;
        for (int y = c.top; y < c.bottom && !drawn; ++y)
            for (int x = c.left; x < c.right && !drawn; ++x) drawn = b.ScreenPixel(x, y) != face;
        expect(drawn, "its first control");
        return problems;
    }
};

// Every page of the sheet, shown in turn, lands on the screen under the sheet's caption.
TEST_F(SheetOnTheScreen, EveryPageIsDrawnWithTheCaptionAndTheControls) {
    Feature("Alpha", "STUBALPHA.DLL");
    Feature("Beta", "STUBBETA.DLL");
    StartResident();
    LoadApplet();
    UINT pages = 0;
    std::vector<std::string> problems;
    OpenSheet({[&](HWND sheet) {
        pages = PlatPropertySheetPageCount(sheet);
        for (UINT i = 0; i < pages; ++i) {
            EXPECT_TRUE(SheetDriver::Select(sheet, (int)i));
            PaintNow(sheet, 0);
            EnumChildWindows(sheet, PaintNow, 0);
            for (const std::string& p : CheckPage(sheet, (int)i)) problems.push_back(p);
        }
        SheetDriver::Press(sheet, PSBTN_CANCEL);
    }});
    EXPECT_EQ(pages, 3u);
    EXPECT_EQ(problems, std::vector<std::string>{});
}

// The installed feature pages in the applet's sheet: each that passes the probe shows (the
// language page's Initialize answers 0), opens and is drawn on the screen when chosen, and the
// sheet closes with OK.
TEST_F(SheetOnTheScreen, TheInstalledFeaturePagesOpenInTheSheet) {
    const struct {
        const char* name;
        const char* file;
    } features[] = {{"Modeshift", "pageresolution.DLL"},  {"Options", "pageoptions.DLL"},
                    {"Status", "pagestatus.DLL"},         {"Tintel Cursor", "pagepointer.DLL"},
                    {"Driver Option", "pageoptionsnt.DLL"}, {"Linguashift", "pagelanguage.DLL"},
                    {"Place Windows", "pageplacement.DLL"}};
    for (const auto& f : features) Feature(f.name, f.file);
    SetString("SOFTWARE\\Corvane\\Cascade", "Resolution Data File", "modesnt.DLL");
    SetDword("SOFTWARE\\Corvane\\Lumetra\\Options\\Sync", "Current Setting", 1);
    Proc<decltype(&SetLumetraWord)>(filter_, "SetLumetraWord")(WORD_DRIVER_OK, 1);
    StartResident();
    LoadApplet();
    std::vector<std::string> titles, opened, problems;
    std::vector<SheetStep> steps = {[&](HWND sheet) { titles = SheetDriver::PageTitles(sheet); }};
    for (int page = 1; page < 7; ++page)
        steps.push_back([&, page](HWND sheet) {
            if (!SheetDriver::Select(sheet, page)) return;
            if (HWND current = SheetDriver::CurrentPage(sheet); current && GetWindow(current, GW_CHILD))
                opened.push_back(SheetDriver::PageTitles(sheet)[(size_t)page]);
            PaintNow(sheet, 0);
            EnumChildWindows(sheet, PaintNow, 0);
            for (const std::string& p : CheckPage(sheet, page)) problems.push_back(p);
        });
    steps.push_back([](HWND sheet) { SheetDriver::Press(sheet, PSBTN_OK); });
    EXPECT_EQ(OpenSheet(std::move(steps)), TRUE);
    const std::vector<std::string> pages = {"Modeshift", "Options", "Status", "Tintel Cursor", "Driver Option",
                                            "Place Windows"};
    std::vector<std::string> expected = {"Information"};
    expected.insert(expected.end(), pages.begin(), pages.end());
    EXPECT_EQ(titles, expected);
    EXPECT_EQ(opened, pages);
    EXPECT_EQ(problems, std::vector<std::string>{});
}

// The own page shows the suite's identity: each of its pictures drawn where its template puts
// it, none like another, none over another or beyond the page; the title's light letters
// ("Lumetra IV") on its dark ground, the board in light and dark, and the letters of the
// others dark on the page.
TEST_F(SheetOnTheScreen, TheOwnPageShowsTheSuitesIdentity) {
    StartResident();
    LoadApplet();
    struct Shown {
        int id;
        RECT at;
        Pixels pixels;
    };
    std::vector<Shown> shown;
    RECT page{};
    OpenSheet({[&](HWND sheet) {
        PaintNow(sheet, 0);
        EnumChildWindows(sheet, PaintNow, 0);
        HWND own = SheetDriver::CurrentPage(sheet);
        GetWindowRect(own, &page);
        const sim::Board& b = machine().board();
        for (HWND c = GetWindow(own, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            RECT r;
            GetWindowRect(c, &r);
            shown.push_back({GetDlgCtrlID(c), r, Pixels::Read(r.right - r.left, r.bottom - r.top, [&](int x, int y) {
                                 return b.ScreenPixel(r.left + x, r.top + y);
                             })});
        }
        SheetDriver::Press(sheet, PSBTN_CANCEL);
    }});
    ASSERT_EQ(shown.size(), 8u);
    auto dark = [](uint32_t c) { return Luminance(c) < 110; };
    for (size_t i = 0; i < shown.size(); ++i) {
        const Shown& s = shown[i];
        SCOPED_TRACE("picture " + std::to_string(i));
        RECT inside;
        EXPECT_TRUE(IntersectRect(&inside, &s.at, &page) && EqualRect(&inside, &s.at)) << "within the page";
        EXPECT_GT(DistinctColours(s.pixels), 12u);
        for (size_t j = 0; j < i; ++j) {
            RECT overlap;
            EXPECT_FALSE(IntersectRect(&overlap, &s.at, &shown[j].at)) << "over picture " << j;
            EXPECT_FALSE(s.pixels == shown[j].pixels) << "like picture " << j;
        }
        if (i == 0) {
            EXPECT_GE(Marks(s.pixels, [](uint32_t c) { return Luminance(c) > 190; }, 6), 9) << "Lumetra IV";
        } else if (i == 1) {
            EXPECT_GT(LuminanceRange(s.pixels), 150);
        } else {
            EXPECT_GE(Marks(s.pixels, dark, 3), 5) << "letters or lines";
        }
    }
    EXPECT_EQ(shown.back().id, 1038) << "the link comes last";
}

// ---- every page of the installed sheet, as the user sees it ------------------------------------------

const std::vector<HiddenOnPurpose> kHiddenOnPurpose = {
    {"Chromafit", 104, "the cyan graph shows in the CMY mode only; the page opens in RGB"},
    {"Chromafit", 105, "the magenta graph shows in the CMY mode only"},
    {"Chromafit", 106, "the yellow graph shows in the CMY mode only"},
    {"Chromafit", 107, "the contrast graph shows in the contrast mode only"},
    {"Zoom", 787, "the fourth box would show the level below 2X; the board's levels are 1X to 8X"},
};

// The kind of page each page of the installed sheet has the look library draw its pictures
// for; the applet's own page has none drawn.
std::optional<UINT> LookKindOf(const std::string& title) {
    const struct {
        const char* title;
        std::optional<UINT> kind;
    } kinds[] = {{"Information", std::nullopt},       {"Chromafit", PAGE_KIND_COLOR},
                 {"Monitor Adjustment", PAGE_KIND_MONITOR}, {"Modeshift", PAGE_KIND_RESOLUTION},
                 {"Options", PAGE_KIND_OPTIONS},      {"Status", PAGE_KIND_STATUS},
                 {"Tintel Cursor", PAGE_KIND_POINTER}, {"Stop Box", PAGE_KIND_STOPBOX},
                 {"Lumetra Keys", PAGE_KIND_HOTKEYS}, {"Zoom", PAGE_KIND_ZOOM},
                 {"Driver Option", PAGE_KIND_OPTIONS}, {"Place Windows", PAGE_KIND_PLACEMENT}};
    for (const auto& k : kinds)
        if (title == k.title) return k.kind;
    ADD_FAILURE() << "no page kind for \"" << title << "\"";
    return std::nullopt;
}

// The installed suite's sheet on a true-colour screen, the product as setup lays it out.
class InstalledSheet : public SheetOnTheScreen {
protected:
    void SetUp() override { SetUpInstalled(ProductFolder(43)); }
};

// Every page of the sheet as the user sees it (PageOnScreenProblems): its controls shown,
// painting and holding their texts, clear of the look's pictures, its surface filling the
// page area.
TEST_F(InstalledSheet, EveryPageShowsItsControlsOverASurfaceThatFillsThePageArea) {
    Proc<decltype(&SetLumetraWord)>(filter_, "SetLumetraWord")(WORD_DRIVER_OK, 1);
    SetDword("SOFTWARE\\Corvane\\Lumetra\\Options\\Sync", "Current Setting", 1);
    StartResident();
    LoadApplet();
    std::vector<std::string> titles, problems;
    OpenSheet({[&](HWND sheet) {
        titles = SheetDriver::PageTitles(sheet);
        for (int i = 0; i < (int)titles.size(); ++i) {
            if (!SheetDriver::Select(sheet, i)) {
                problems.push_back(titles[(size_t)i] + ": does not open");
                continue;
            }
            const std::string& title = titles[(size_t)i];
            for (const std::string& p : PageOnScreenProblems(machine().board(), SheetDriver::CurrentPage(sheet),
                                                             title, LookKindOf(title), kHiddenOnPurpose))
                problems.push_back(p);
        }
        SheetDriver::Press(sheet, PSBTN_CANCEL);
    }});
    EXPECT_EQ(titles.size(), 12u);
    std::string lines;
    for (const std::string& p : problems) lines += p + "\n";
    EXPECT_TRUE(problems.empty()) << lines;
}

// ---- a product folder of any length ---------------------------------------------------------------

// The product installed as setup installs it into a folder of the given length: hookfilter binds
// the board-information library of its full path, and the applet's sheet holds the same pages
// as from the install image's folder, the zoom, status and monitor pages among them.
class LongProductFolder : public Applet, public ::testing::WithParamInterface<size_t> {
protected:
    void SetUp() override {
        folder_ = ProductFolder(GetParam());
        SetUpInstalled(folder_);
    }
    std::string folder_;
};

TEST_P(LongProductFolder, EveryPageThatPassesItsProbeIsInTheSheet) {
    ASSERT_EQ(folder_.size(), GetParam());
    EXPECT_NE(Proc<decltype(&GetLumetraLong)>(filter_, "GetLumetraLong")(LONG_HARDWARE_MODULE), 0u) << folder_;
    Proc<decltype(&SetLumetraWord)>(filter_, "SetLumetraWord")(WORD_DRIVER_OK, 1);
    SetDword("SOFTWARE\\Corvane\\Lumetra\\Options\\Sync", "Current Setting", 1);
    StartResident();
    LoadApplet();
    const std::vector<std::string> titles = OpenedPageTitles();
    // Every page but the language page, whose Initialize answers 0.
    EXPECT_EQ(titles, (std::vector<std::string>{"Information", "Chromafit", "Monitor Adjustment", "Modeshift",
                                                "Options", "Status", "Tintel Cursor", "Stop Box", "Lumetra Keys",
                                                "Zoom", "Driver Option", "Place Windows"}));
}

INSTANTIATE_TEST_SUITE_P(Lengths, LongProductFolder, ::testing::Values(22u, 43u, 49u, 143u));

} // namespace
