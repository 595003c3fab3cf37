// hookfilter's feature table, hot keys and mouse actions, and its hooks and view changes,
// through the real exports with stub feature libraries and a stand-in resident window.
#include <cstring>
#include <string>
#include <vector>

#include "hookfilter.h"
#include "machine_root.h"
#include "plat/user.h"
#include "stub_feature.h"
#include "suite_fixture.h"
#include "win32/user.h"

namespace {

// The exports, bound by name (linking the library would attach it for the program's life).
struct FilterExports {
#define FILTER_EXPORT(name) decltype(&::name) name = nullptr;
#define FILTER_EXPORTS(X)                                                                                    \
    X(GetLumetraWord) X(SetLumetraWord) X(GetLumetraLong) X(SetLumetraLong) X(GetFilterErrorMessage)          \
    X(InstallFeatures) X(DeinstallFeatures) X(GetFeatureHandles) X(ResetFilter) X(AddKeyBoardProc)           \
    X(ResetFunctionKeys) X(EnableFunctionKeys) X(DisableFunctionKeys) X(GetKeyModule) X(GetKeyExport)        \
    X(GetKeyControlValue) X(AddGetMessageProc) X(ResetGetMessage) X(NotifyViewChange) X(SetPlaceWindowsFilter) \
    X(KeyboardProc)
    FILTER_EXPORTS(FILTER_EXPORT)
#undef FILTER_EXPORT
    bool Bind(HMODULE m) {
        bool all = true;
#define FILTER_BIND(name) all &= (name = Proc<decltype(name)>(m, #name)) != nullptr;
        FILTER_EXPORTS(FILTER_BIND)
#undef FILTER_BIND
        return all;
    }
};
#undef FILTER_EXPORTS
FilterExports F;

constexpr const char* kAlphaKey = "SOFTWARE\\Corvane\\Lumetra\\Stub Alpha";
constexpr const char* kBetaKey = "SOFTWARE\\Corvane\\Lumetra\\Stub Beta";

// A window in the place of the resident program's: WM_HOTKEY and the activation message call
// the feature export as the resident program does; every message is written down.
struct Resident {
    static std::vector<MSG>& Seen() {
        static std::vector<MSG> seen;
        return seen;
    }
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        Seen().push_back(MSG{hwnd, msg, wParam, lParam, 0, {}});
        HMODULE module = 0;
        WORD ordinal = 0;
        if (msg == WM_HOTKEY) {
            module = F.GetKeyModule((int)wParam);
            ordinal = F.GetKeyExport((int)wParam);
        } else if (msg == F.GetLumetraLong(LONG_MSG_ACTIVATE)) {
            module = (HMODULE)lParam;
            ordinal = LOWORD(wParam);
        }
        if (module)
            if (auto fn = reinterpret_cast<void(WINAPI*)()>(GetProcAddress(module, MAKEINTRESOURCEA(ordinal)))) fn();
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    static int Count(UINT message) {
        int n = 0;
        for (const MSG& m : Seen()) n += m.message == message;
        return n;
    }
};

class FeatureTest : public SuiteMachine {
protected:
    void SetUp() override {
        SuiteMachine::SetUp();
        InstallSuiteRegistry();
        InstallTestModule("STUBALPHA.DLL");
        InstallTestModule("STUBBETA.DLL");
        Resident::Seen().clear();
        hf_ = LoadProduct("hookfilter.DLL");
        ASSERT_NE(hf_, 0u);
        ASSERT_TRUE(F.Bind(hf_));
    }
    void TearDown() override {
        F.DeinstallFeatures();
        if (resident_) DestroyWindow(resident_);
        if (focus_) DestroyWindow(focus_);
        if (hf_) FreeLibrary(hf_);
        SuiteMachine::TearDown();
    }
    void AddFeature(const char* name, const std::string& file) {
        SetString(kFeatures, name, std::string(kProductDir) + "\\" + file);
    }
    void AssignHotKey(const char* key, DWORD vk, DWORD context, DWORD assigned = 1) {
        SetDword(key, "Key Function", vk);
        SetDword(key, "Key Context", context);
        SetDword(key, "Assigned to KeyBoard", assigned);
    }
    // The stub Alpha installed as the only feature, with Ctrl+Alt+Z, on a resident window.
    void InstallAlphaWithItsHotKey() {
        AddFeature("Alpha", "STUBALPHA.DLL");
        AssignHotKey(kAlphaKey, 0x5A, 6);
        StartResident();
        ASSERT_EQ(F.InstallFeatures(FALSE), 1);
    }
    HWND StartResident() {
        WNDCLASSA cls{};
        cls.lpfnWndProc = Resident::Proc;
        cls.lpszClassName = "TestResident";
        RegisterClassA(&cls);
        resident_ = CreateWindowExA(0, "TestResident", "Resident", 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
        F.SetLumetraLong(LONG_RESIDENT_WINDOW, resident_);
        return resident_;
    }
    // A window of this thread with the focus: the keys go to its queue, and the thread's key
    // state follows them.
    void TakeFocus() {
        focus_ = CreateWindowExA(0, "TestResident", "Focus", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, 0, 0, 0, nullptr);
        SetFocus(focus_);
    }
    static void Pump() {
        MSG m;
        while (PeekMessageA(&m, 0, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    }
    std::vector<std::string> Calls() { return StubCallNames(C("STUBCALLS.LOG")); }
    void ClearCalls() { WriteFileText(C("STUBCALLS.LOG"), ""); }

    HMODULE hf_ = 0;
    HWND resident_ = 0;
    HWND focus_ = 0;
};

// ---- the feature table -----------------------------------------------------------------------------

TEST_F(FeatureTest, InstallFeaturesKeepsTheLibrariesWhoseInitializeAnswers) {
    AddFeature("One", "STUBALPHA.DLL");
    AddFeature("Missing", "NOFEATURE.DLL");
    AddFeature("Two", "STUBBETA.DLL");
    AddFeature("Three", "STUBALPHA.DLL");
    AddFeature("Four", "STUBBETA.DLL");
    AddFeature("Five", "STUBALPHA.DLL");
    AddFeature("Six", "STUBBETA.DLL");
    EXPECT_EQ(F.InstallFeatures(FALSE), 6);
    const HMODULE alpha = GetModuleHandleA("STUBALPHA.DLL"), beta = GetModuleHandleA("STUBBETA.DLL");
    HMODULE got[6] = {};
    EXPECT_EQ(F.GetFeatureHandles(got, 4), 4); // the first four, in the key's order
    EXPECT_EQ(std::vector<HMODULE>(got, got + 6), (std::vector<HMODULE>{alpha, beta, alpha, beta, 0, 0}));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Stub Alpha Initialize", "Stub Beta Initialize",
                                                  "Stub Alpha Initialize", "Stub Beta Initialize",
                                                  "Stub Alpha Initialize", "Stub Beta Initialize"}));
    char text[300];
    F.GetFilterErrorMessage(text, 299);
    EXPECT_STREQ(text, "Filter Initialization Successful");

    // Freed one load at a time: both libraries go with the last.
    F.DeinstallFeatures();
    EXPECT_EQ(F.GetFeatureHandles(got, 6), 0);
    EXPECT_EQ(GetModuleHandleA("STUBALPHA.DLL"), 0u);
    EXPECT_EQ(GetModuleHandleA("STUBBETA.DLL"), 0u);
}

TEST_F(FeatureTest, ALibraryWhoseInitializeRefusesIsFreedAndWithNoneTheErrorTextSaysSo) {
    AddFeature("One", "STUBBETA.DLL");
    SetDword(kBetaKey, "Stub Initialize", 0);
    EXPECT_EQ(F.InstallFeatures(TRUE), 0);
    EXPECT_EQ(GetModuleHandleA("STUBBETA.DLL"), 0u);
    EXPECT_EQ(Calls(), std::vector<std::string>{"Stub Beta Initialize"});
    char text[300];
    F.GetFilterErrorMessage(text, 299);
    EXPECT_STREQ(text,
                 "Unable to find Lumetra features.\nPlease check to see if Lumetra has been installed for this board.");
}

TEST_F(FeatureTest, WithoutTheBoardLibraryNothingIsLoaded) {
    AddFeature("One", "STUBALPHA.DLL");
    F.SetLumetraLong(LONG_HARDWARE_MODULE, 0);
    EXPECT_EQ(F.InstallFeatures(FALSE), 0);
    EXPECT_EQ(GetModuleHandleA("STUBALPHA.DLL"), 0u);
    EXPECT_TRUE(Calls().empty());
}

// ---- hot keys -----------------------------------------------------------------------------------------

TEST_F(FeatureTest, AnAssignedHotKeyCallsTheFeaturesActivateOnce) {
    AddFeature("Alpha", "STUBALPHA.DLL");
    AddFeature("Beta", "STUBBETA.DLL");
    AssignHotKey(kAlphaKey, 0x5A, 6); // Ctrl+Alt+Z
    AssignHotKey(kBetaKey, 0x59, 6);  // its ordinal 20 is no Activate: never registered
    StartResident();
    ASSERT_EQ(F.InstallFeatures(FALSE), 2);
    EXPECT_EQ(F.GetKeyModule(0), GetModuleHandleA("STUBALPHA.DLL"));
    EXPECT_EQ(F.GetKeyExport(0), 20); // Activate
    EXPECT_EQ(F.GetKeyModule(1), 0u);
    ClearCalls();

    PlatUserPressKey('Z', MOD_CONTROL | MOD_ALT);
    PlatUserPressKey('Y', MOD_CONTROL | MOD_ALT);
    PlatUserPressKey('Z', MOD_CONTROL);
    Pump();
    EXPECT_EQ(Resident::Count(WM_HOTKEY), 1);
    EXPECT_EQ(Calls(), std::vector<std::string>{"Stub Alpha Activate"});

    // Off while disabled, then registered again under the same identifier.
    F.DisableFunctionKeys();
    PlatUserPressKey('Z', MOD_CONTROL | MOD_ALT);
    Pump();
    EXPECT_EQ(Resident::Count(WM_HOTKEY), 1);
    F.EnableFunctionKeys();
    PlatUserPressKey('Z', MOD_CONTROL | MOD_ALT);
    Pump();
    ASSERT_EQ(Resident::Count(WM_HOTKEY), 2);
    EXPECT_EQ(Resident::Seen().back().wParam, 0u);
}

TEST_F(FeatureTest, KeyContextBitsBecomeTheHotKeysModifiers) {
    StartResident();
    const HMODULE alpha = LoadProduct("STUBALPHA.DLL");
    EXPECT_EQ(F.AddKeyBoardProc(0, 6, alpha, 20), 0); // no key: nothing registered
    EXPECT_EQ(F.AddKeyBoardProc('A', 5, alpha, 20), 1);
    EXPECT_EQ(F.AddKeyBoardProc('B', 2, alpha, 20), 2);
    EXPECT_EQ(F.AddKeyBoardProc('A', 5, alpha, 20), 2); // taken: the count stays
    PlatUserPressKey('A', MOD_SHIFT | MOD_CONTROL);
    PlatUserPressKey('B', MOD_ALT);
    PlatUserPressKey('A', MOD_CONTROL);
    Pump();
    std::vector<WPARAM> ids;
    for (const MSG& m : Resident::Seen())
        if (m.message == WM_HOTKEY) ids.push_back(m.wParam);
    EXPECT_EQ(ids, (std::vector<WPARAM>{0, 1}));
    EXPECT_EQ(F.GetKeyControlValue(), 0);
    TakeFocus();
    PlatUserKeyDown(VK_SHIFT);
    PlatUserKeyDown(VK_MENU);
    Pump(); // the thread's key state follows the messages it took
    EXPECT_EQ(F.GetKeyControlValue(), 3);
    PlatUserKeyUp(VK_MENU);
    PlatUserKeyUp(VK_SHIFT);
    F.ResetFunctionKeys();
    FreeLibrary(alpha);
}

// The identifiers the system registers for itself are negative (IDHOT_SNAPWINDOW -1,
// IDHOT_SNAPDESKTOP -2): they, and any beyond the table, name no entry.
TEST_F(FeatureTest, HotKeyLookupsAnswerOnlyForEntriesOfTheTable) {
    ASSERT_NO_FATAL_FAILURE(InstallAlphaWithItsHotKey());
    for (int id : {-2, -1, 1, 19, 20, 1000}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(F.GetKeyModule(id), 0u);
        EXPECT_EQ(F.GetKeyExport(id), 0);
    }
    EXPECT_NE(F.GetKeyModule(0), 0u);
    // Freed libraries are no longer called, though their hot key stays registered.
    F.DeinstallFeatures();
    EXPECT_EQ(F.GetKeyModule(0), 0u);
    ClearCalls();
    PlatUserPressKey('Z', MOD_CONTROL | MOD_ALT);
    Pump();
    EXPECT_EQ(Resident::Count(WM_HOTKEY), 1);
    EXPECT_TRUE(Calls().empty());
}

// The feature table's handles are the resident process's: another process of the machine
// never calls or frees them, even where its own handles have the same numbers.
TEST_F(FeatureTest, AnotherProcessNeverUsesTheFeatureTable) {
    ASSERT_NO_FATAL_FAILURE(InstallAlphaWithItsHotKey());
    const HMODULE alpha = GetModuleHandleA("STUBALPHA.DLL");
    ClearCalls();
    int status = InChild([&] {
        HMODULE filter = LoadProduct("hookfilter.DLL");
        HMODULE own = LoadProduct("STUBALPHA.DLL"); // may well get the same number
        HMODULE got[4] = {};
        int bad = 0;
        bad |= F.GetFeatureHandles(got, 4) != 0;
        bad |= (F.GetKeyModule(0) != 0) << 1;
        F.SetLumetraLong(LONG_RESIDENT_WINDOW, 0);
        F.NotifyViewChange(); // no resident window: would call ViewReset directly
        F.DeinstallFeatures();
        bad |= (GetModuleHandleA("STUBALPHA.DLL") != own) << 2;
        FreeLibrary(own);
        FreeLibrary(filter);
        return bad;
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(F.GetKeyModule(0), alpha);
}

// ---- mouse actions ------------------------------------------------------------------------------------

TEST_F(FeatureTest, AMouseActionActivatesTheFeatureAndSwallowsTheClick) {
    StartResident();
    const HMODULE alpha = LoadProduct("STUBALPHA.DLL");
    EXPECT_EQ(F.ResetGetMessage(), FALSE); // empty: no hook to remove
    EXPECT_EQ(F.AddGetMessageProc(WM_LBUTTONDOWN, MK_CONTROL, alpha, 20), TRUE);
    HWND target = CreateWindowExA(0, "TestResident", "Target", WS_POPUP, 0, 0, 200, 200, 0, 0, 0, nullptr);
    ClearCalls();
    PostMessageA(target, WM_LBUTTONDOWN, MK_CONTROL | MK_LBUTTON, 0); // matches
    PostMessageA(target, WM_LBUTTONDOWN, MK_SHIFT, 0);                // other modifiers
    MSG m;
    std::vector<UINT> got;
    while (PeekMessageA(&m, target, 0, 0, PM_REMOVE)) got.push_back(m.message);
    const UINT unused = F.GetLumetraLong(LONG_MSG_UNUSED);
    EXPECT_EQ(got, (std::vector<UINT>{unused, WM_LBUTTONDOWN}));
    EXPECT_EQ(Calls(), std::vector<std::string>{"Stub Alpha Activate"});

    EXPECT_EQ(F.ResetGetMessage(), TRUE);
    PostMessageA(target, WM_LBUTTONDOWN, MK_CONTROL, 0);
    ASSERT_TRUE(PeekMessageA(&m, target, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, (UINT)WM_LBUTTONDOWN);
    DestroyWindow(target);
    FreeLibrary(alpha);
}

TEST_F(FeatureTest, TheKeyboardProcedureSwallowsHotKeysAndActivatesOnRelease) {
    ASSERT_NO_FATAL_FAILURE(InstallAlphaWithItsHotKey());
    ClearCalls();
    TakeFocus();
    PlatUserKeyDown(VK_CONTROL);
    PlatUserKeyDown(VK_MENU);
    Pump();
    EXPECT_EQ(F.KeyboardProc(HC_ACTION, 'Z', 0x00000001), 1);  // pressed: swallowed only
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(F.KeyboardProc(HC_ACTION, 'Z', (LPARAM)0xC0000001u), 1); // released
    EXPECT_EQ(F.KeyboardProc(HC_ACTION, 'Y', 0x00000001), 0);
    PlatUserKeyUp(VK_MENU);
    Pump();
    EXPECT_EQ(F.KeyboardProc(HC_ACTION, 'Z', 0x00000001), 0); // Ctrl alone
    PlatUserKeyUp(VK_CONTROL);
    EXPECT_EQ(Calls(), std::vector<std::string>{"Stub Alpha Activate"});
}

// ---- the view hooks and view changes -------------------------------------------------------------------

class ViewTest : public FeatureTest {
protected:
    void SetView(int x, int y, int width, int height) {
        F.SetLumetraWord(WORD_PAN_ESCAPES, PAN_ESCAPES_UNSUPPORTED);
        F.SetLumetraWord(WORD_VIEW_X, x);
        F.SetLumetraWord(WORD_VIEW_Y, y);
        F.SetLumetraWord(WORD_VIEW_WIDTH, width);
        F.SetLumetraWord(WORD_VIEW_HEIGHT, height);
    }
    // Moves the mouse over a window and lets its queue hand the move out; the cursor after.
    POINT MoveTo(int x, int y) {
        PlatUserMouseMove(x, y);
        Pump();
        POINT at{};
        GetCursorPos(&at);
        return at;
    }
};

TEST_F(ViewTest, AStoppedViewHoldsTheCursorInside) {
    StartResident();
    HWND cover = CreateWindowExA(0, "TestResident", "Cover", WS_POPUP | WS_VISIBLE, 0, 0, 1024, 768, 0, 0, 0, nullptr);
    SetView(100, 0, 640, 480);
    F.NotifyViewChange();
    struct Case {
        int stopX, x, y;
        LONG expectX;
    } cases[] = {{1, 800, 10, 740}, {1, 50, 10, 100}, {1, 400, 10, 400}, {0, 800, 10, 800}, {0, 50, 10, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        F.SetLumetraWord(WORD_STOP_X, c.stopX);
        EXPECT_EQ(MoveTo(c.x, c.y).x, c.expectX);
    }
    // Vertically, only with its own stop word.
    F.SetLumetraWord(WORD_STOP_X, 0);
    EXPECT_EQ(MoveTo(10, 600).y, 600);
    F.SetLumetraWord(WORD_STOP_Y, 1);
    EXPECT_EQ(MoveTo(10, 600).y, 480);
    // The view equal to the screen switches the hooks off.
    SetView(0, 0, 1024, 768);
    F.NotifyViewChange();
    SetView(100, 0, 640, 480); // the words alone switch nothing
    EXPECT_EQ(MoveTo(10, 600).y, 600);
    DestroyWindow(cover);
}

TEST_F(ViewTest, AViewChangeReachesEveryFeature) {
    AddFeature("Alpha", "STUBALPHA.DLL");
    AddFeature("Beta", "STUBBETA.DLL");
    ASSERT_EQ(F.InstallFeatures(FALSE), 2);
    ClearCalls();
    // Without a resident window: ordinal 15 of each feature, directly.
    F.NotifyViewChange();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Stub Alpha ViewReset", "Stub Beta ViewReset"}));
    // With one: its view-reset message, whatever the view.
    StartResident();
    ClearCalls();
    F.NotifyViewChange();
    EXPECT_EQ(Resident::Count(F.GetLumetraLong(LONG_MSG_VIEW_RESET)), 1);
    EXPECT_TRUE(Calls().empty());
}

// ---- placement --------------------------------------------------------------------------------------------

std::vector<WORD> DialogTemplate(DWORD style, short cx, short cy) {
    std::vector<WORD> t(12, 0);
    memcpy(&t[0], &style, sizeof style);
    t[4] = 0;  // no items
    t[7] = cx; // dialog units: 4 per 8 pixels across, 8 per 16 pixels down
    t[8] = cy;
    return t; // no menu, class or title
}

struct PlacedDialog {
    static std::vector<UINT>& Seen() {
        static std::vector<UINT> seen;
        return seen;
    }
    static INT_PTR CALLBACK Proc(HWND, UINT msg, WPARAM, LPARAM) {
        Seen().push_back(msg);
        return msg == WM_INITDIALOG;
    }
};

TEST_F(ViewTest, ThePlacementHookFitsNewDialogsIntoTheView) {
    PlatUserSetScreenSize(1600, 1200);
    SetView(200, 100, 1024, 768);
    ASSERT_NE(F.SetPlaceWindowsFilter(TRUE), 0u);
    struct Case {
        const char* name;
        DWORD style;
        short cx, cy;
        RECT expect;
    } cases[] = {
        {"fixed 300 x 200", WS_POPUP | WS_VISIBLE, 150, 100, {562, 384, 862, 584}},
        {"resizable, larger than the view", WS_POPUP | WS_THICKFRAME | WS_VISIBLE, 640, 512, {200, 100, 1224, 868}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlacedDialog::Seen().clear();
        std::vector<WORD> t = DialogTemplate(c.style, c.cx, c.cy);
        HWND d = CreateDialogIndirectParamA(0, reinterpret_cast<LPCDLGTEMPLATEA>(t.data()), 0, PlacedDialog::Proc, 0);
        ASSERT_NE(d, 0u);
        RECT r;
        GetWindowRect(d, &r);
        EXPECT_EQ(std::vector<LONG>({r.left, r.top, r.right, r.bottom}),
                  std::vector<LONG>({c.expect.left, c.expect.top, c.expect.right, c.expect.bottom}));
        EXPECT_EQ(F.GetLumetraLong(LONG_PLACE_WINDOW), 0u);
        const auto& seen = PlacedDialog::Seen();
        EXPECT_EQ(std::count(seen.begin(), seen.end(), (UINT)WM_ACTIVATE), 0);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), F.GetLumetraLong(LONG_MSG_UNUSED)), 1);
        DestroyWindow(d);
    }
    // A child dialog keeps its place.
    HWND parent = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 400, 0, 0, 0, nullptr);
    std::vector<WORD> t = DialogTemplate(WS_CHILD | WS_VISIBLE, 50, 50);
    HWND child =
        CreateDialogIndirectParamA(0, reinterpret_cast<LPCDLGTEMPLATEA>(t.data()), parent, PlacedDialog::Proc, 0);
    RECT r;
    GetWindowRect(child, &r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(F.GetLumetraLong(LONG_PLACE_WINDOW), 0u);
    DestroyWindow(parent);
    EXPECT_EQ(F.SetPlaceWindowsFilter(FALSE), (HHOOK)TRUE);
    EXPECT_EQ(F.SetPlaceWindowsFilter(FALSE), 0u);
}

} // namespace
