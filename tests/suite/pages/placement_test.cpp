// The placement page: when the placement hook is on (the setting, the view, the processes
// that hold the library), the hot key's fitting of the foreground window, and the page's
// Apply and Cancel.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "child_process.h"
#include "hookfilter.h"
#include "page_screen.h"
#include "sheet_driver.h"
#include "suite_fixture.h"
#include "win32/registry.h"

namespace {

constexpr const char* kPlaceWindowsKey = "SOFTWARE\\Corvane\\Lumetra\\Place Windows";
constexpr int kMonitorArea = 1281, kVirtualArea = 1282;

class PlacementPage : public SuiteMachine {
protected:
    void SetUp() override {
        SuiteMachine::SetUp();
        InstallSuiteRegistry();
        filter_ = LoadProduct("hookfilter.DLL");
        ASSERT_NE(filter_, 0u);
        setWord_ = Proc<decltype(&SetLumetraWord)>(filter_, "SetLumetraWord");
        setWord_(WORD_DRIVER_OK, 1);
    }
    void TearDown() override {
        page_.Free();
        FreeLibrary(filter_);
        SuiteMachine::TearDown();
    }
    void Load() { ASSERT_TRUE(page_.Load(std::string(kProductDir) + "\\pageplacement.DLL")); }
    // The visible view on the 1024 x 768 screen.
    void SetView(int x, int y, int w, int h) {
        setWord_(WORD_PAN_ESCAPES, PAN_ESCAPES_UNSUPPORTED);
        setWord_(WORD_VIEW_X, x);
        setWord_(WORD_VIEW_Y, y);
        setWord_(WORD_VIEW_WIDTH, w);
        setWord_(WORD_VIEW_HEIGHT, h);
    }
    // Whether a new 300 x 200 dialog is centred in the view (200, 100, 640 x 480): the hook is on.
    static bool HookOn() {
        std::vector<WORD> t(12, 0);
        const DWORD style = WS_POPUP | WS_VISIBLE;
        memcpy(&t[0], &style, sizeof style);
        t[7] = 150; // dialog units: 300 x 200 pixels
        t[8] = 100;
        HWND d = CreateDialogIndirectParamA(0, reinterpret_cast<LPCDLGTEMPLATEA>(t.data()), 0, DialogProc, 0);
        RECT r{};
        GetWindowRect(d, &r);
        DestroyWindow(d);
        return r.left == 200 + (640 - 300) / 2 && r.top == 100 + (480 - 200) / 2;
    }
    static INT_PTR CALLBACK DialogProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }
    void Run(std::vector<SheetStep> steps) {
        HPROPSHEETPAGE page = page_.CreatePage(0);
        ASSERT_NE(page, 0u);
        SheetDriver driver;
        driver.Run({page}, std::move(steps));
        EXPECT_EQ(driver.Left(), 0u);
    }
    static HWND Child(HWND sheet) { return GetWindow(SheetDriver::CurrentPage(sheet), GW_CHILD); }

    HMODULE filter_ = 0;
    decltype(&SetLumetraWord) setWord_ = nullptr;
    FeatureLibrary page_;
};

// The hook at load and at a view change follows the setting and whether the view is panned.
TEST_F(PlacementPage, TheHookFollowsTheSettingAndTheView) {
    struct Case {
        DWORD selection; // 0: no value
        bool panned;
        bool on;
    } cases[] = {{0, true, true}, {kMonitorArea, false, false}, {kVirtualArea, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.selection) + (c.panned ? " panned" : ""));
        if (c.selection) SetDword(kPlaceWindowsKey, "Location Selection", c.selection);
        if (c.panned) SetView(200, 100, 640, 480);
        else SetView(0, 0, 1024, 768);
        Load();
        EXPECT_EQ(HookOn(), c.on);
        page_.Free();
        EXPECT_FALSE(HookOn());
    }
    SetDword(kPlaceWindowsKey, "Location Selection", kMonitorArea);
    SetView(0, 0, 1024, 768);
    Load();
    SetView(200, 100, 640, 480); // panned: the view reset switches it on
    page_.ViewReset();
    EXPECT_TRUE(HookOn());
    SetView(0, 0, 1024, 768);
    page_.ViewReset();
    SetView(200, 100, 640, 480);
    EXPECT_FALSE(HookOn());
}

// Choosing "Virtual Area" and applying switches the hook off at once; Cancel keeps the
// applied choice and writes it again.
TEST_F(PlacementPage, ApplyAndCancel) {
    SetView(200, 100, 640, 480);
    Load();
    ASSERT_TRUE(HookOn());
    bool afterApply = true;
    size_t colours = 0;
    Run({[&](HWND sheet) {
             SheetDriver::Click(Child(sheet), kVirtualArea);
             SheetDriver::Press(sheet, PSBTN_APPLYNOW);
         },
         [&](HWND sheet) {
             afterApply = HookOn();
             UpdateWindow(Child(sheet));
             colours = ScreenColours(machine().board(), Child(sheet));
             SheetDriver::Click(Child(sheet), kMonitorArea);
             SheetDriver::Press(sheet, PSBTN_CANCEL);
         }});
    EXPECT_FALSE(afterApply);
    EXPECT_FALSE(HookOn());
    EXPECT_EQ(GetDword(kPlaceWindowsKey, "Location Selection"), (DWORD)kVirtualArea);
    EXPECT_GT(colours, 2u);
}

// The stored selection checks its button; one outside the two choices, of another type or
// not a whole word counts as the default, "Monitor Area".
TEST_F(PlacementPage, AStoredSelectionOutsideTheChoicesIsTheDefault) {
    auto word = [](DWORD v) { return std::string(reinterpret_cast<const char*>(&v), sizeof v); };
    struct Case {
        StoredValue stored;
        int checked;
    } cases[] = {
        {{REG_DWORD, word(kVirtualArea)}, kVirtualArea}, {{REG_DWORD, word(5)}, kMonitorArea},
        {{REG_DWORD, word(0)}, kMonitorArea},            {{REG_SZ, std::string("1282\0", 5)}, kMonitorArea},
        {{REG_DWORD, word(kVirtualArea).substr(0, 2)}, kMonitorArea},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.bytes.size());
        SetValue(kPlaceWindowsKey, "Location Selection", c.stored);
        Load();
        std::vector<int> checked;
        Run({[&](HWND sheet) {
            for (int id : {kMonitorArea, kVirtualArea})
                if (IsDlgButtonChecked(Child(sheet), id)) checked.push_back(id);
            SheetDriver::Press(sheet, PSBTN_OK);
        }});
        EXPECT_EQ(checked, std::vector<int>{c.checked});
        page_.Free();
    }
}

// The page shows the feature's assigned hot key in the hot-key display the other pages show:
// the stored key with its Ctrl and Alt exchanged into the control's coding, none as none; a
// click neither focuses nor edits it.
TEST_F(PlacementPage, TheAssignedHotKeyShowsInTheHotKeyDisplay) {
    struct Case {
        DWORD context; // 0: no key assigned
        WORD shown;
    } cases[] = {{2, MAKEWORD('P', HOTKEYF_ALT)}, {4, MAKEWORD('P', HOTKEYF_CONTROL)}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.context);
        SetDword(kPlaceWindowsKey, "Key Function", 'P');
        SetDword(kPlaceWindowsKey, "Key Context", c.context);
        SetDword(kPlaceWindowsKey, "Assigned to KeyBoard", c.context ? 1 : 0);
        Load();
        WORD shown = 0xFFFF;
        bool focused = true;
        Run({[&](HWND sheet) {
            HWND display = GetDlgItem(Child(sheet), 645);
            UpdateWindow(Child(sheet));
            shown = (WORD)SendMessageA(display, HKM_GETHOTKEY, 0, 0);
            SendMessageA(display, WM_LBUTTONDOWN, MK_LBUTTON, 0);
            focused = GetFocus() == display;
            SheetDriver::Press(sheet, PSBTN_CANCEL);
        }});
        EXPECT_EQ(shown, c.shown);
        EXPECT_FALSE(focused);
        page_.Free();
    }
}

// The hot key fits the foreground window into the view: a sizable one 6 pixels inside each
// edge, any other centred at its size; minimised windows and stop-box bars stay.
TEST_F(PlacementPage, TheHotKeyFitsTheForegroundWindow) {
    SetView(200, 100, 640, 480);
    Load();
    WNDCLASSA bar{};
    bar.lpfnWndProc = DefWindowProcA;
    bar.lpszClassName = "ColorWnd";
    RegisterClassA(&bar);
    struct Case {
        const char* name;
        const char* cls;
        DWORD style;
        RECT expect; // empty: left where it is
    } cases[] = {
        {"sizable", "STATIC", WS_POPUP | WS_VISIBLE | WS_THICKFRAME, {206, 106, 834, 574}},
        {"fixed", "STATIC", WS_POPUP | WS_VISIBLE, {370, 240, 670, 440}},
        {"minimised", "STATIC", WS_POPUP | WS_VISIBLE | WS_MINIMIZE, {}},
        {"stop-box bar", "ColorWnd", WS_POPUP | WS_VISIBLE, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND w = CreateWindowExA(0, c.cls, "", c.style, 0, 0, 300, 200, 0, 0, 0, nullptr);
        SetForegroundWindow(w);
        RECT r{}, before{};
        GetWindowRect(w, &before);
        page_.Action();
        GetWindowRect(w, &r);
        // A window left alone keeps its rectangle, whatever it is.
        const RECT expect = c.expect.right ? c.expect : before;
        EXPECT_EQ(std::vector<LONG>({r.left, r.top, r.right, r.bottom}),
                  std::vector<LONG>({expect.left, expect.top, expect.right, expect.bottom}));
        DestroyWindow(w);
    }
}

// The block all processes share: while another process still holds the library, unloading
// it here leaves the hook switched on.
TEST_F(PlacementPage, TheHookStaysWhileAnotherProcessHoldsTheLibrary) {
    SetView(200, 100, 640, 480);
    Pipe loaded, release;
    const std::string path = std::string(kProductDir) + "\\pageplacement.DLL";
    const pid_t pid = ForkProcess();
    if (pid == 0) {
        HMODULE m = LoadLibraryA(path.c_str()); // the first process: it switches the hook on
        loaded.Send(m ? 'y' : 'n');
        release.Receive();
        _exit(0);
    }
    char got = 0;
    ASSERT_TRUE(loaded.Receive(&got));
    ASSERT_EQ(got, 'y');
    Load();
    page_.Free();
    int32_t filterOn = -1, attaches = -1;
    std::FILE* f = std::fopen((machine().root() + "/shared/pageplacement.sec").c_str(), "rb");
    if (f) {
        std::fseek(f, 16, SEEK_SET);
        std::fread(&filterOn, 4, 1, f);
        std::fseek(f, 24, SEEK_SET);
        std::fread(&attaches, 4, 1, f);
        std::fclose(f);
    }
    release.Send();
    AwaitChild(pid);
    EXPECT_EQ(filterOn, 1);
    EXPECT_EQ(attaches, 1);
}

// The area picture shows where message boxes are centred: drawn where the page draws it at
// 96 dpi, a picture for each choice.
TEST_F(PlacementPage, TheAreaPictureShowsTheChoice) {
    Load();
    std::vector<Pixels> shown;
    Run({[&](HWND sheet) {
        HWND child = Child(sheet);
        for (int id : {kVirtualArea, kMonitorArea}) {
            SendMessageA(child, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(child, id));
            shown.push_back(
                ScreenOver(machine().board(), child, {10, 210}, BitmapSize(page_.module, id == kMonitorArea ? 105 : 104)));
        }
        SheetDriver::Press(sheet, PSBTN_CANCEL);
    }});
    ASSERT_EQ(shown.size(), 2u);
    for (const Pixels& p : shown) {
        ASSERT_GT(p.w, 0);
        EXPECT_GT(DistinctColours(p), 30u);
        EXPECT_GT(LuminanceRange(p), 100);
    }
    EXPECT_FALSE(shown[0] == shown[1]);
}

} // namespace
