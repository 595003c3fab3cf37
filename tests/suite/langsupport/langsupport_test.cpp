// langsupport through its real exports on the simulated machine: finding and checking the
// language resource library, texts with the caller's table as fallback, in-place
// substitution and its bound, and the language choice dialog.
#include <cstring>
#include <string>

#include "langsupport.h"
#include "plat/machine.h"
#include "plat/module.h"
#include "plat/resources.h"
#include "plat/user.h"
#include "suite_fixture.h"
#include "win32/user.h"

namespace {

// The test program is the caller: its own string table is the fallback.
const ResString kStrings[] = {
    {160, "English"},
    {2001, "Hello #P1"},
    {2002, "World"},
    {2004, "0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789"},
};
// Only a string table is given and every other resource kind is empty, so this caller offers texts
// 160, 2001, 2002 and 2004 and nothing else.
const ModuleResources kResources = {RES_LIST(kStrings), RES_NONE, RES_NONE, RES_NONE, RES_NONE, RES_NONE};
int WINAPI LangTestEntry() { return 1; }

} // namespace

// Registers the test program as LANGTEST.EXE with these resources, so self_ below is this module
// and langsupport falls back to kStrings for any text its language library lacks.
DECLARE_MODULE_WITH_RESOURCES("LANGTEST.EXE", nullptr, &kResources, MODULE_EXPORT_FN(1, LangTestEntry))

namespace {

// Holds langsupport's exports as typed function pointers; Bind fills them by name, so a call
// through a member is a call into the real library.
struct Intl {
    HMODULE(WINAPI* install)(HMODULE);
    void(WINAPI* release)(HMODULE, HMODULE);
    int(WINAPI* text)(HMODULE, UINT, LPSTR, int);
    int(WINAPI* substitute)(LPSTR, LPCSTR, LPCSTR, LPCSTR, LPCSTR);
    LPSTR(WINAPI* build)(HMODULE, LPSTR, UINT, UINT, UINT, UINT, LPCSTR, LPCSTR, LPCSTR, LPCSTR);
    HMODULE(WINAPI* ask)(HWND, HMODULE, HMODULE, int, int);

    // Each export is looked up by name; the result is true only when all six resolve, and
    // LanguageListProc is not bound here.
    bool Bind(HMODULE m) {
        install = Proc<decltype(install)>(m, "hInstallIntlDLL");
        release = Proc<decltype(release)>(m, "ReleaseIntlDLL");
        text = Proc<decltype(text)>(m, "GetIntlTextString");
        substitute = Proc<decltype(substitute)>(m, "SubstituteParameters");
        build = Proc<decltype(build)>(m, "BuildIntlString");
        ask = Proc<decltype(ask)>(m, "AskForLumetraLanguage");
        return install && release && text && substitute && build && ask;
    }
};

// Per-test access to langsupport: Load must run before any in_ member is called, and self_ is
// passed as the calling module in every call.
class IntlTest : public SuiteMachine {
protected:
    // Unloading comes first so langsupport is freed while the machine still exists; the allocation
    // call matches the one the tests use after forcing failures, so a test that stops inside a
    // failure window does not carry it into the next test.
    void TearDown() override {
        Unload();
        PlatFailAllocations(-1, 0);
        SuiteMachine::TearDown();
    }
    void Load() {
        ls_ = LoadProduct("langsupport.DLL");
        ASSERT_NE(ls_, 0u);
        ASSERT_TRUE(in_.Bind(ls_));
    }
    // Zeroing ls_ makes a second call do nothing, which matters because loops call Unload and
    // TearDown calls it again.
    void Unload() {
        if (ls_) FreeLibrary(ls_);
        ls_ = 0;
    }
    // Goes through GetIntlTextString, so the result follows whichever language library is
    // installed at that moment and falls back to the caller's table.
    std::string Text(UINT id) {
        char buffer[128];
        in_.text(self_, id, buffer, sizeof buffer);
        return buffer;
    }
    // Returns an empty string when no file name can be read, since the buffer starts empty.
    static std::string FileOf(HMODULE m) {
        char path[MAX_PATH] = "";
        GetModuleFileNameA(m, path, sizeof path);
        return path;
    }

    HMODULE ls_ = 0;
    Intl in_{};
    const HMODULE self_ = GetModuleHandleA(nullptr);
};

// ---- finding the language resource library -------------------------------------------------------

TEST_F(IntlTest, TheSystemLocaleNamesTheLibraryBesideLangsupport) {
    // installed is the test module that gets copied and as is the name it gets beside langsupport;
    // used says whether install must hand back that library rather than the caller.
    struct Case {
        DWORD locale;
        const char* installed; // test module
        const char* as;        // its name beside langsupport
        bool used;
    } cases[] = {
        {0x407, "LM95DEU.DLL", "LM95DEU.DLL", true},
        {2052, "LM95DEU.DLL", "LM95CHT.DLL", true},  // Chinese: CHT
        {0xC07, "LM95DEU.DLL", "LM95DEU.DLL", true}, // German (Austria)
        {0x410, "LM95ITA.DLL", "LM95ITA.DLL", false}, // no validity mark: freed, not used
        {0x41D, "LM95DEU.DLL", "LM95DEU.DLL", false}, // Swedish: SVE is not installed
        {0x409, "LM95DEU.DLL", "LM95DEU.DLL", false}, // English: ENU is not installed
    };
    // The whole machine is rebuilt for each case, so the locale, files and loaded modules of one
    // case cannot leak into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.as) + " for locale " + std::to_string(c.locale));
        SuiteMachine::TearDown();
        SuiteMachine::SetUp();
        PlatSetLocale(c.locale);
        // For locale 2052 the DEU module is installed as LM95CHT.DLL; a German text then proves
        // that the file name comes from the locale and that the content only needs the validity
        // mark.
        InstallTestModule(c.installed, c.as);
        Load();
        HMODULE got = in_.install(self_);
        if (c.used) {
            EXPECT_EQ(got, GetModuleHandleA(c.as));
            EXPECT_NE(got, self_);
            const std::string path = FileOf(got);
            EXPECT_EQ(path, std::string(kProductDir) + "\\" + c.as);
            EXPECT_EQ(Text(2001), "Hallo #P1"); // from the library
        } else {
            // A library that is not used is also not left loaded, and the texts come from the
            // caller.
            EXPECT_EQ(got, self_);
            EXPECT_EQ(GetModuleHandleA(c.as), 0u);
            EXPECT_EQ(Text(2001), "Hello #P1"); // from the caller
        }
        // Fallback works per text: even with the library installed, an id it lacks comes from the
        // caller.
        EXPECT_EQ(Text(2002), "World"); // only the caller has it
        in_.release(self_, got);
        // Once the only install is released, the library is unloaded.
        EXPECT_EQ(GetModuleHandleA(c.as), 0u);
        Unload();
    }
}

// The Language setting overrides the locale, which would pick DEU; a named library that is missing
// gives the caller's module, but a value longer than 7 characters is ignored and the locale's
// library is used.
TEST_F(IntlTest, TheLanguageValueNamesTheLibraryWithoutFallback) {
    PlatSetLocale(0x407);
    InstallTestModule("LM95DEU.DLL");
    InstallTestModule("LM95FRA.DLL");
    struct Case {
        const char* language;
        const char* used; // nullptr: the caller's module
    } cases[] = {
        {"LM95FRA", "LM95FRA.DLL"},
        {"LM95XYZ", nullptr},          // no such file: no fallback to the locale's library
        {"LM95DEUTSCH", "LM95DEU.DLL"}, // longer than 7 characters: counts as missing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        SetString(kCurrentSettings, "Language", c.language);
        Load();
        HMODULE got = in_.install(self_);
        EXPECT_EQ(got, c.used ? GetModuleHandleA(c.used) : self_);
        in_.release(self_, got);
        Unload();
    }
}

// The file exists but cannot be loaded, so install returns 0, not the caller's module, while texts
// still come from the caller.
TEST_F(IntlTest, ALibraryThatDoesNotLoadGivesNoModuleAtAll) {
    PlatSetLocale(0x407);
    WriteFile("WINDOWS/CORVANE/LM95DEU.DLL", "not a library");
    Load();
    EXPECT_EQ(in_.install(self_), 0u);
    EXPECT_EQ(Text(2001), "Hello #P1");
}

// Installs are counted: two installs need two releases of the library handle, releases of other
// handles do not count, and a release after the count reaches zero is ignored.
TEST_F(IntlTest, TheLibraryStaysWhileAnyInstallIsNotReleased) {
    PlatSetLocale(0x407);
    InstallTestModule("LM95DEU.DLL");
    Load();
    HMODULE first = in_.install(self_);
    ASSERT_EQ(first, GetModuleHandleA("LM95DEU.DLL"));
    EXPECT_EQ(in_.install(self_), first);
    in_.release(self_, self_);   // the caller's own module: nothing
    in_.release(self_, 0x1234);  // not the language module: nothing
    in_.release(self_, first);
    EXPECT_EQ(GetModuleHandleA("LM95DEU.DLL"), first);
    EXPECT_EQ(Text(2001), "Hallo #P1");
    in_.release(self_, first);
    EXPECT_EQ(GetModuleHandleA("LM95DEU.DLL"), 0u);
    EXPECT_EQ(Text(2001), "Hello #P1");
    in_.release(self_, first); // nothing left to release
}

// The size 0x10004 is read as 4, so three characters and a terminator are written and 3 is
// returned; an unknown id returns 0.
TEST_F(IntlTest, TextSizeUsesItsLowWordOnly) {
    Load();
    char buffer[8];
    EXPECT_EQ(in_.text(self_, 2002, buffer, 0x10000 | 4), 3);
    EXPECT_STREQ(buffer, "Wor");
    EXPECT_EQ(in_.text(self_, 9999, buffer, sizeof buffer), 0);
}

// ---- building texts ----------------------------------------------------------------------------------

TEST_F(IntlTest, SubstituteParametersReplacesOnlyHashPMarksInPlace) {
    Load();
    // Only the upper-case mark #P is replaced: a digit with no parameter (#P9) or a null parameter
    // (#P3, #P4) becomes empty, and a trailing #P without a digit is dropped, while #p, #Q and a
    // lone # stay.
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"#P2 of #P1", "B of A"}, {"#P9x", "x"},     {"#Q1", "#Q1"},       {"100#X7", "100#X7"},
        {"#p1", "#p1"},           {"ends #P", "ends "}, {"ends #", "ends #"}, {"#P3#P4", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The text is copied into a writable buffer because substitution works in place.
        char text[64];
        strcpy(text, c.text);
        EXPECT_EQ(in_.substitute(text, "A", "B", nullptr, nullptr), 0);
        EXPECT_STREQ(text, c.expected);
    }
}

// Bytes past the capacity are pre-filled with '#' so that any write beyond INTL_TEXT_CAPACITY
// shows; "[#P1]" with 600 'p' is cut to capacity minus one characters, so the closing bracket is
// lost and the last kept character is a 'p'.
TEST_F(IntlTest, InPlaceResultsAreBoundedByTheStatedCapacity) {
    Load();
    char text[INTL_TEXT_CAPACITY + 100];
    memset(text, '#', sizeof text);
    strcpy(text, "[#P1]");
    const std::string longParameter(600, 'p');
    in_.substitute(text, longParameter.c_str(), nullptr, nullptr, nullptr);
    EXPECT_EQ(strlen(text), (size_t)INTL_TEXT_CAPACITY - 1);
    EXPECT_EQ(text[0], '[');
    EXPECT_EQ(text[INTL_TEXT_CAPACITY - 2], 'p');
    for (size_t i = INTL_TEXT_CAPACITY; i < sizeof text; ++i) ASSERT_EQ(text[i], '#') << "byte " << i;
}

TEST_F(IntlTest, WithoutWorkingMemoryTheTextStaysAsItWas) {
    Load();
    char text[32] = "#P1 stays";
    // Failing the working allocation leaves the text unchanged instead of half substituted.
    PlatFailAllocations(0, 1);
    in_.substitute(text, "A", nullptr, nullptr, nullptr);
    PlatFailAllocations(-1, 0);
    EXPECT_STREQ(text, "#P1 stays");
}

// Texts for up to four ids are joined, each cut to 79 characters, then substituted: an id of 0
// ends the list (first id 0 gives an empty result), and an id with no text adds nothing.
TEST_F(IntlTest, BuildIntlStringJoinsTextsThenSubstitutes) {
    PlatSetLocale(0x407);
    InstallTestModule("LM95DEU.DLL");
    Load();
    char out[INTL_TEXT_CAPACITY];
    strcpy(out, "old");
    // The output pointer is returned, and "old" is overwritten even when the result is empty.
    EXPECT_EQ(in_.build(self_, out, 0, 2001, 2002, 0, "Ann", nullptr, nullptr, nullptr), out);
    EXPECT_STREQ(out, ""); // id1 0: empty, whatever follows
    in_.build(self_, out, 2001, 9999, 2002, 0, "Ann", nullptr, nullptr, nullptr);
    EXPECT_STREQ(out, "Hello AnnWorld"); // an id without text adds nothing
    in_.build(self_, out, 2002, 0, 2001, 2001, nullptr, nullptr, nullptr, nullptr);
    EXPECT_STREQ(out, "World"); // stops before the first 0
    in_.build(self_, out, 2004, 2002, 0, 0, nullptr, nullptr, nullptr, nullptr);
    // Text 2004 has 100 characters, but only its first 79 are kept before "World".
    EXPECT_EQ(std::string(out), std::string(kStrings[3].text, 79) + "World"); // 79 characters each
    // With the language library, its texts come first.
    HMODULE german = in_.install(self_);
    ASSERT_NE(german, self_);
    // 2001 now comes from the German library and 2002 still from the caller.
    in_.build(self_, out, 2001, 2002, 0, 0, "Ann", nullptr, nullptr, nullptr);
    EXPECT_STREQ(out, "Hallo AnnWorld");
    in_.release(self_, german);
}

// A failed first allocation makes the library refuse to load: exactly one message box with no
// owner appears, and the module is not left loaded.
TEST_F(IntlTest, TheEntryRefusesTheLoadWithoutItsWorkBuffer) {
    PlatFailAllocations(0, 1);
    EXPECT_EQ(LoadProduct("langsupport.DLL"), 0u);
    PlatFailAllocations(-1, 0);
    ASSERT_EQ(PlatUserMessageBoxCount(), 1u);
    PlatMessageBoxRecord box{};
    ASSERT_TRUE(PlatUserGetMessageBox(0, &box));
    EXPECT_STREQ(box.text, "Cannot allocate memory for International Language");
    EXPECT_STREQ(box.caption, "QXMODELG Setup");
    EXPECT_EQ(box.owner, 0u);
    EXPECT_EQ(GetModuleHandleA("langsupport.DLL"), 0u);
}

// ---- the language choice dialog -----------------------------------------------------------------------

struct DialogSeen {
    HWND dialog = 0;
    std::string caption;
    std::string button;
    RECT dialogRect{}, buttonRect{};
};
// Globals, because hook procedures get no context argument to carry this state.
DialogSeen g_seen;
HHOOK g_sentHook = 0, g_postedHook = 0;

// When the dialog is made, press its first language button.
LRESULT CALLBACK WatchSent(int code, WPARAM wParam, LPARAM lParam) {
    // The WH_CALLWNDPROC hook sees WM_INITDIALOG as it is sent; the command for control 50 is
    // posted, not sent, so it only arrives through the dialog's own message loop once the dialog
    // is up.
    auto* m = reinterpret_cast<CWPSTRUCT*>(lParam);
    if (code >= 0 && m->message == WM_INITDIALOG) {
        g_seen.dialog = m->hwnd;
        PostMessageA(m->hwnd, WM_COMMAND, 50, 0);
    }
    return CallNextHookEx(g_sentHook, code, wParam, lParam);
}

// When the press arrives, the dialog is as the user sees it.
LRESULT CALLBACK WatchPosted(int code, WPARAM wParam, LPARAM lParam) {
    // The WH_GETMESSAGE hook sees the posted press before it is dispatched, so the dialog still
    // exists with its final text and layout; the window check ignores commands for other windows.
    auto* m = reinterpret_cast<MSG*>(lParam);
    if (code >= 0 && m->message == WM_COMMAND && m->hwnd == g_seen.dialog) {
        char text[128] = "";
        GetWindowTextA(m->hwnd, text, sizeof text);
        g_seen.caption = text;
        HWND button = GetDlgItem(m->hwnd, 50);
        GetWindowTextA(button, text, sizeof text);
        g_seen.button = text;
        GetWindowRect(m->hwnd, &g_seen.dialogRect);
        GetWindowRect(button, &g_seen.buttonRect);
    }
    return CallNextHookEx(g_postedHook, code, wParam, lParam);
}

// Both hooks are set on this thread for each dialog test and removed before the base teardown, and
// g_seen is reset so an earlier dialog cannot satisfy a later test.
class LanguageDialog : public IntlTest {
protected:
    void SetUp() override {
        IntlTest::SetUp();
        g_seen = DialogSeen{};
        g_sentHook = SetWindowsHookExA(WH_CALLWNDPROC, WatchSent, 0, GetCurrentThreadId());
        g_postedHook = SetWindowsHookExA(WH_GETMESSAGE, WatchPosted, 0, GetCurrentThreadId());
    }
    void TearDown() override {
        UnhookWindowsHookEx(g_sentHook);
        UnhookWindowsHookEx(g_postedHook);
        IntlTest::TearDown();
    }
};

TEST_F(LanguageDialog, TheCallersLanguageButtonChoosesItAndTellsEveryWindow) {
    PlatSetLocale(0x407);
    InstallTestModule("LM95DEU.DLL");
    SetString(kCurrentSettings, "Language", "LM95DEU");
    Load();
    HMODULE german = in_.install(self_);
    ASSERT_EQ(german, GetModuleHandleA("LM95DEU.DLL"));
    WNDCLASSA cls{};
    cls.lpfnWndProc = DefWindowProcA;
    cls.lpszClassName = "LangTestTop";
    RegisterClassA(&cls);
    // A top-level window that must receive the language-change message the dialog broadcasts.
    HWND top = CreateWindowExA(0, "LangTestTop", "top", WS_OVERLAPPED, 0, 0, 100, 100, 0, 0, 0, nullptr);
    ASSERT_NE(top, 0u);

    // The dialog is placed at 10,20 and the caller's own module is chosen; the German texts stay
    // installed during the dialog.
    EXPECT_EQ(in_.ask(0, self_, german, 10, 20), self_);
    ASSERT_NE(g_seen.dialog, 0u);
    EXPECT_EQ(g_seen.caption, "Sprache"); // string 296 of the current language
    EXPECT_EQ(g_seen.button, "English");  // string 160 of the caller
    EXPECT_EQ(g_seen.dialogRect.left, 10);
    EXPECT_EQ(g_seen.dialogRect.top, 20);
    const int frame = GetSystemMetrics(SM_CYDLGFRAME);
    const int buttonWidth = g_seen.buttonRect.right - g_seen.buttonRect.left;
    const int buttonHeight = g_seen.buttonRect.bottom - g_seen.buttonRect.top;
    // The dialog wraps a single button: with a frame of 3 and a button 100 wide, the expected
    // width is 100 + 6 + 2 = 108.
    EXPECT_EQ(g_seen.dialogRect.right - g_seen.dialogRect.left, buttonWidth + 2 * frame + 2);
    EXPECT_EQ(g_seen.dialogRect.bottom - g_seen.dialogRect.top,
              2 * frame + GetSystemMetrics(SM_CYCAPTION) + buttonHeight + 1);
    EXPECT_GT(buttonHeight, 0);
    // The dialog is destroyed before ask returns.
    EXPECT_FALSE(IsWindow(g_seen.dialog));
    // The caller's own language has no library: the value names none.
    EXPECT_EQ(GetString(kCurrentSettings, "Language"), "");
    // The filter range covers only the registered message, so success proves it was posted to this
    // window.
    MSG m;
    EXPECT_TRUE(PeekMessageA(&m, top, RegisterWindowMessageA("QX_INIT_INTL_TEXT"),
                             RegisterWindowMessageA("QX_INIT_INTL_TEXT"), PM_REMOVE));
    // The library that hInstallIntlDLL holds is not touched.
    EXPECT_EQ(GetModuleHandleA("LM95DEU.DLL"), german);
    in_.release(self_, german);
    DestroyWindow(top);
    UnregisterClassA("LangTestTop", 0);
}

// langsupport's module has no text 160, so the dialog is created but ends without the press,
// nothing is chosen and the Language value stays unwritten.
TEST_F(LanguageDialog, ACallerWithoutALanguageNameEndsTheDialogAtOnce) {
    Load();
    // langsupport's own module has no string table at all.
    EXPECT_EQ(in_.ask(0, ls_, 0, 0, 0), ls_);
    EXPECT_NE(g_seen.dialog, 0u);
    EXPECT_EQ(g_seen.button, ""); // never pressed
    EXPECT_EQ(GetString(kCurrentSettings, "Language"), "<missing>");
}

// Each of the seven exports must resolve both by name and by its ordinal to the same address, and
// the module must export exactly those seven.
TEST_F(IntlTest, ExportsAreFoundByNameAndOrdinal) {
    Load();
    const std::pair<WORD, const char*> exports[] = {
        {1, "hInstallIntlDLL"}, {2, "ReleaseIntlDLL"},        {3, "GetIntlTextString"},   {4, "SubstituteParameters"},
        {5, "BuildIntlString"}, {6, "AskForLumetraLanguage"}, {7, "LanguageListProc"},
    };
    for (const auto& [ordinal, name] : exports) {
        FARPROC byName = GetProcAddress(ls_, name);
        EXPECT_NE(byName, nullptr) << name;
        EXPECT_EQ(GetProcAddress(ls_, MAKEINTRESOURCEA(ordinal)), byName) << name;
    }
    EXPECT_EQ(PlatGetModuleDescriptor(ls_)->exportCount, sizeof exports / sizeof exports[0]);
}

} // namespace
