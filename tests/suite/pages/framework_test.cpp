// The page framework as the applet and the shell meet it, through a stub feature library built
// on it: the contract's exports, the shell's route to a page, the page in a sheet, the search
// path, the page's values, help and own window; and the two text routines.
#include <cstring>
#include <string>
#include <vector>

#include "hookfilter.h"
#include "machine_root.h"
#include "plat/user.h"
#include "sheet_driver.h"
#include "stub_feature.h"
#include "suite_fixture.h"
#include "text_format.h"
#include "win32/registry.h"
#include "win32/shell.h"

namespace {

constexpr const char* kAlphaKey = "SOFTWARE\\Corvane\\Lumetra\\Stub Alpha";
constexpr const char* kAlphaClassText = "{5C0A3E6B-8F21-11D1-A46B-0060973C1E55}";
const CLSID kAlphaClass = {0x5C0A3E6B, 0x8F21, 0x11D1, {0xA4, 0x6B, 0x00, 0x60, 0x97, 0x3C, 0x1E, 0x55}};

// A sheet's answers to a page offered to it.
BOOL CALLBACK RefusePage(HPROPSHEETPAGE, LPARAM) { return FALSE; }
BOOL CALLBACK TakePage(HPROPSHEETPAGE page, LPARAM kept) {
    *reinterpret_cast<HPROPSHEETPAGE*>(kept) = page;
    return TRUE;
}

class PageFramework : public SuiteMachine {
protected:
    void SetUp() override {
        SuiteMachine::SetUp();
        InstallSuiteRegistry();
        InstallTestModule("STUBALPHA.DLL");
        InstallTestModule("STUBGAMMA.DLL");
        // hookfilter first: the page libraries link it and must share this copy.
        filter_ = LoadProduct("hookfilter.DLL");
        ASSERT_NE(filter_, 0u);
        setLong_ = Proc<decltype(&SetLumetraLong)>(filter_, "SetLumetraLong");
        setLong_(LONG_RESIDENT_WINDOW, 0x20000001u); // a resident program runs
    }
    void TearDown() override {
        page_.Free();
        FreeLibrary(filter_);
        SuiteMachine::TearDown();
    }
    void LoadAlpha() { ASSERT_TRUE(page_.Load(std::string(kProductDir) + "\\STUBALPHA.DLL")); }
    std::vector<std::string> Calls() { return StubCallNames(C("STUBCALLS.LOG")); }
    std::string Path() {
        char path[4096] = "";
        GetEnvironmentVariableA("PATH", path, sizeof path);
        return path;
    }

    HMODULE filter_ = 0;
    decltype(&SetLumetraLong) setLong_ = nullptr;
    FeatureLibrary page_;
};

TEST_F(PageFramework, TheClassIdAndLocationTexts) {
    LoadAlpha();
    char text[64];
    EXPECT_EQ(page_.GetCLSIDTextString(text, sizeof text), 39);
    EXPECT_STREQ(text, kAlphaClassText);
    EXPECT_EQ(page_.GetCLSIDTextString(text, 38), 0); // no room for the terminator
    char location[5];
    EXPECT_EQ(page_.GetCLSIDLocationString(location, sizeof location), location);
    EXPECT_STREQ(location, "Disp");
}

// The shell's route: class object, extension, the page added, and the library unloadable
// exactly when no object and no page lives.
TEST_F(PageFramework, TheShellReachesThePageThroughTheClassFactory) {
    LoadAlpha();
    IClassFactory* factory = nullptr;
    ASSERT_EQ(page_.DllGetClassObject(kAlphaClass, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    IShellExtInit* init = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IShellExtInit, reinterpret_cast<void**>(&init)), S_OK);
    EXPECT_EQ(factory->LockServer(TRUE), E_NOTIMPL);
    EXPECT_EQ(init->Initialize(nullptr, nullptr, 0), S_OK);
    IShellPropSheetExt* ext = nullptr;
    ASSERT_EQ(init->QueryInterface(IID_IShellPropSheetExt, reinterpret_cast<void**>(&ext)), S_OK);
    IUnknown* unknown = nullptr;
    ASSERT_EQ(ext->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    EXPECT_EQ(static_cast<void*>(unknown), static_cast<void*>(init)); // the first face
    EXPECT_NE(static_cast<void*>(unknown), static_cast<void*>(ext));
    unknown->Release();

    // A refusing sheet: the page is destroyed, the call still succeeds.
    EXPECT_EQ(ext->AddPages(RefusePage, 0), S_OK);
    EXPECT_EQ(ext->ReplacePage(0, RefusePage, 0), E_NOTIMPL);
    EXPECT_EQ(page_.DllCanUnloadNow(), S_FALSE); // the objects live
    ext->Release();
    init->Release();
    factory->Release();
    EXPECT_EQ(page_.DllCanUnloadNow(), S_OK);

    // A page the sheet takes holds the library after every object went.
    HPROPSHEETPAGE kept = 0;
    ASSERT_EQ(page_.DllGetClassObject(kAlphaClass, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IShellPropSheetExt, reinterpret_cast<void**>(&ext)), S_OK);
    EXPECT_EQ(ext->AddPages(TakePage, (LPARAM)&kept), S_OK);
    ext->Release();
    factory->Release();
    ASSERT_NE(kept, 0u);
    EXPECT_EQ(page_.DllCanUnloadNow(), S_FALSE);
    EXPECT_TRUE(DestroyPropertySheetPage(kept));
    EXPECT_EQ(page_.DllCanUnloadNow(), S_OK);
}

// Every refusal leaves a null out pointer and no object behind.
TEST_F(PageFramework, RefusedRequestsLeaveNothingAlive) {
    LoadAlpha();
    const CLSID other = {0x5C0A3E6C, 0x8F21, 0x11D1, {0xA4, 0x6B, 0x00, 0x60, 0x97, 0x3C, 0x1E, 0x55}};
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(page_.DllGetClassObject(other, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(out, nullptr);
    out = reinterpret_cast<void*>(1);
    EXPECT_EQ(page_.DllGetClassObject(kAlphaClass, IID_IShellExtInit, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(page_.DllCanUnloadNow(), S_OK); // the refused factory went
    IClassFactory* factory = nullptr;
    ASSERT_EQ(page_.DllGetClassObject(kAlphaClass, IID_IUnknown, reinterpret_cast<void**>(&factory)), S_OK);
    out = reinterpret_cast<void*>(1);
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(factory->CreateInstance(reinterpret_cast<IUnknown*>(factory), IID_IShellExtInit, &out),
              CLASS_E_NOAGGREGATION);
    factory->Release();
    EXPECT_EQ(page_.DllCanUnloadNow(), S_OK);
    // No resident program: no class object at all.
    setLong_(LONG_RESIDENT_WINDOW, 0);
    out = reinterpret_cast<void*>(1);
    EXPECT_EQ(page_.DllGetClassObject(kAlphaClass, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(out, nullptr);
}

TEST_F(PageFramework, APageWhoseStartUpFailedIsNeverMade) {
    SetDword(kAlphaKey, "Stub Usable", 0);
    LoadAlpha();
    void* out = nullptr;
    EXPECT_EQ(page_.DllGetClassObject(kAlphaClass, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(page_.CreatePage(0), 0u);
    EXPECT_EQ(page_.CreatePage(1), 0u);
}

TEST_F(PageFramework, ThePageRunsInASheetAndAppliesItsValues) {
    SetDword(kAlphaKey, "Stub Applied", 5);
    LoadAlpha();
    HPROPSHEETPAGE applet = page_.CreatePage(0), shell = page_.CreatePage(1);
    ASSERT_NE(applet, 0u);
    EXPECT_EQ(page_.DllCanUnloadNow(), S_FALSE);
    std::vector<std::string> titles;
    bool helpOffered = false, applyAfterClick = false;
    RECT pageRect{};
    SheetDriver driver;
    INT_PTR result = driver.Run({applet, shell}, {
        [&](HWND sheet) {
            titles = SheetDriver::PageTitles(sheet);
            helpOffered = IsWindowEnabled(GetDlgItem(sheet, IDHELP)) != 0;
            GetClientRect(SheetDriver::CurrentPage(sheet), &pageRect);
            SheetDriver::Click(SheetDriver::CurrentPage(sheet), STUB_CHECK_BOX);
            applyAfterClick = SheetDriver::ApplyEnabled(sheet);
            SheetDriver::Press(sheet, PSBTN_HELP);
            SheetDriver::Select(sheet, 1);
        },
        [](HWND sheet) { SheetDriver::Press(sheet, PSBTN_OK); },
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(driver.Left(), 0u);
    EXPECT_EQ(titles, (std::vector<std::string>{"Stub Alpha", "Stub Alpha"}));
    EXPECT_TRUE(helpOffered);
    EXPECT_TRUE(applyAfterClick);
    // The page's template asks for 400 x 800 pixels divided by the system font's base units
    // (8 x 16), 50 x 50 dialog units, 100 x 100 pixels; the sheet gives its pages at least the
    // standard page, 212 x 188 units of its 8-point font (6 x 13): 318 x 306 pixels.
    EXPECT_EQ(pageRect.right, 318);
    EXPECT_EQ(pageRect.bottom, 306);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Stub Alpha InitPage 0x69", "Stub Alpha SetActive",
                                                 "Stub Alpha InitPage 0x6d", "Stub Alpha SetActive",
                                                 "Stub Alpha Apply", "Stub Alpha Apply"}));
    ASSERT_EQ(PlatUserWinHelpCount(), 1u);
    PlatWinHelpRecord help;
    PlatUserGetWinHelp(0, &help);
    EXPECT_EQ(help.command, (UINT)HELP_CONTEXT);
    EXPECT_EQ(help.data, 30u);
    EXPECT_STREQ(help.file, "C:\\WINDOWS\\Corvane\\LUMETRA.HLP");
    EXPECT_EQ(page_.DllCanUnloadNow(), S_OK); // the sheet destroyed both pages
    // The values go back at the library's detach.
    page_.Free();
    HKEY k;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kAlphaKey, 0, KEY_READ, &k), ERROR_SUCCESS);
    DWORD applied = 0, size = sizeof applied;
    RegQueryValueExA(k, "Stub Applied", nullptr, nullptr, reinterpret_cast<BYTE*>(&applied), &size);
    RegCloseKey(k);
    EXPECT_EQ(applied, 7u);
}

// The page's dialog procedure as the sheet calls it: each notification runs the stub's hook
// for it and answers TRUE with PSNRET_NOERROR as the result; the Help button with no hook
// opens the help service's topic; a notification the page has no hook for is left to the
// default (FALSE, the result untouched).
TEST_F(PageFramework, EachNotificationRunsItsHookAndAnswersThroughTheResult) {
    LoadAlpha();
    HPROPSHEETPAGE applet = page_.CreatePage(0);
    ASSERT_NE(applet, 0u);
    constexpr LONG_PTR kUntouched = 7;
    const struct Case {
        UINT code;
        std::vector<std::string> calls;
        INT_PTR answer;
        size_t helps;
    } cases[] = {
        {PSN_SETACTIVE, {"Stub Alpha SetActive"}, TRUE, 0},
        {PSN_APPLY, {"Stub Alpha Apply"}, TRUE, 0},
        {PSN_RESET, {"Stub Alpha Reset"}, TRUE, 0},
        {PSN_HELP, {}, TRUE, 1},
        {PSN_KILLACTIVE, {}, FALSE, 0},
        {PSN_QUERYCANCEL, {}, FALSE, 0},
    };
    struct Seen {
        std::vector<std::string> calls;
        INT_PTR answer;
        LONG_PTR result;
        size_t helps;
    };
    std::vector<Seen> seen;
    SheetDriver driver;
    driver.Run({applet}, {
        [&](HWND sheet) {
            HWND page = SheetDriver::CurrentPage(sheet);
            auto proc = reinterpret_cast<DLGPROC>(GetWindowLongA(page, DWL_DLGPROC));
            for (const Case& c : cases) {
                const size_t calls = Calls().size(), helps = PlatUserWinHelpCount();
                SetWindowLongA(page, DWL_MSGRESULT, kUntouched);
                PSHNOTIFY n{{sheet, 0, c.code}, 0};
                const INT_PTR answer = proc(page, WM_NOTIFY, 0, (LPARAM)&n);
                const std::vector<std::string> now = Calls();
                seen.push_back({std::vector<std::string>(now.begin() + (long)calls, now.end()), answer,
                                GetWindowLongA(page, DWL_MSGRESULT), PlatUserWinHelpCount() - helps});
            }
        },
        [](HWND sheet) { SheetDriver::Press(sheet, PSBTN_CANCEL); },
    });
    ASSERT_EQ(seen.size(), std::size(cases));
    for (size_t i = 0; i < seen.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(seen[i].calls, c.calls) << "notification " << (int)c.code;
        EXPECT_EQ(seen[i].answer, c.answer) << "notification " << (int)c.code;
        EXPECT_EQ(seen[i].result, c.answer ? PSNRET_NOERROR : kUntouched) << "notification " << (int)c.code;
        EXPECT_EQ(seen[i].helps, c.helps) << "notification " << (int)c.code;
    }
    PlatWinHelpRecord help;
    ASSERT_TRUE(PlatUserGetWinHelp(0, &help));
    EXPECT_EQ(help.command, (UINT)HELP_CONTEXT);
    EXPECT_EQ(help.data, 30u);
}

TEST_F(PageFramework, AValueThatDoesNotFitKeepsItsDefault) {
    SetString(kAlphaKey, "Stub Initialize", "a text longer than a double word");
    LoadAlpha();
    EXPECT_EQ(page_.Initialize(0), 1u);
}

// CreatePage puts the product folder on PATH, spelled as the Windows directory and
// "\corvane", unless PATH holds it already in that case.
TEST_F(PageFramework, CreatePagePutsTheProductFolderOnPathOnce) {
    LoadAlpha();
    const std::string folder = "C:\\WINDOWS\\corvane";
    const std::string longPath = "C:\\" + std::string(600, 'T') + ";C:\\WINDOWS\\SYSTEM";
    struct Case {
        std::string path, expect;
    } cases[] = {
        {longPath, folder + ";" + longPath}, // read and written whole
        {"C:\\A;" + folder + ";C:\\B", "C:\\A;" + folder + ";C:\\B"},
        {"C:\\WINDOWS\\CORVANE", folder + ";C:\\WINDOWS\\CORVANE"},
    };
    for (const Case& c : cases) {
        SetEnvironmentVariableA("PATH", c.path.c_str());
        HPROPSHEETPAGE page = page_.CreatePage(0);
        EXPECT_EQ(Path(), c.expect);
        DestroyPropertySheetPage(page);
    }
}

TEST_F(PageFramework, ChangeSettingsOpensOneOwnWindowThatTellsItsOwnerWhenClosed) {
    LoadAlpha();
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "PageOwner";
    RegisterClassA(&wc);
    HWND owner = CreateWindowExA(0, "PageOwner", "", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr);
    EXPECT_EQ(page_.ChangeSettings(owner), 1u);
    EXPECT_EQ(page_.ChangeSettings(owner), 1u);
    HWND window = FindWindowA(nullptr, "Stub Alpha");
    ASSERT_NE(window, 0u);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Stub Alpha ChangeSettings", "Stub Alpha InitWindow",
                                                 "Stub Alpha ChangeSettings"}));
    SendMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(window));
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, owner, WM_PAGE_CLOSED, WM_PAGE_CLOSED, PM_REMOVE));
    EXPECT_EQ(m.wParam, (WPARAM)page_.module);
    DestroyWindow(owner);
}

TEST(PageText, StripAmpersandAndFormatDecimal) {
    const std::pair<const char*, const char*> strips[] = {
        {"&File", "File"}, {"Save &As...", "Save As..."}, {"Plain", "Plain"}, {"&&", "&"}, {"", ""}};
    for (const auto& [in, out] : strips) {
        char text[32];
        strcpy(text, in);
        suite::StripAmpersand(text);
        EXPECT_STREQ(text, out) << in;
    }
    struct Case {
        double value;
        int radix, digits;
        const char* text;
    } cases[] = {
        {60.05, 10, 2, "60.05"}, {1.0, 10, 5, "1.00000"}, {60.05, 10, 0, "60.0"}, {0.999, 10, 2, "1.00"},
        {0.004, 10, 2, "0.00"},  {75.5, 16, 1, "4b.8"},    {1.05, 10, 2, "1.05"},
        // Negative values carry their sign; one that rounds to nothing reads as 0.
        {-1.5, 10, 1, "-1.5"},   {-60.05, 10, 2, "-60.05"}, {-0.004, 10, 2, "0.00"}, {-75.5, 16, 1, "-4b.8"},
    };
    for (const Case& c : cases) {
        char text[64];
        suite::FormatDecimal(c.value, text, c.radix, c.digits);
        EXPECT_STREQ(text, c.text) << c.value << " " << c.digits;
    }
}

} // namespace
