// The language page: the language it checks, switching at once, Apply and Cancel, the names
// it accepts, and the language libraries it may free.
#include <string>
#include <vector>

#include "hookfilter.h"
#include "page_on_screen.h"
#include "page_screen.h"
#include "sheet_driver.h"
#include "suite_fixture.h"

namespace {

constexpr int kGerman = 1001, kEnglish = 1002, kFrench = 1003, kSpanish = 1010, kJapanese = 1005;

class LanguagePage : public SuiteMachine {
protected:
    void SetUp() override {
        SuiteMachine::SetUp();
        InstallSuiteRegistry();
        InstallTestModule("LM95DEU.DLL");
        InstallTestModule("LM95FRA.DLL");
        InstallTestModule("LM95ITA.DLL");
        filter_ = LoadProduct("hookfilter.DLL");
        ASSERT_NE(filter_, 0u);
        getLong_ = Proc<decltype(&GetLumetraLong)>(filter_, "GetLumetraLong");
        setLong_ = Proc<decltype(&SetLumetraLong)>(filter_, "SetLumetraLong");
        ASSERT_TRUE(page_.Load(std::string(kProductDir) + "\\pagelanguage.DLL"));
    }
    void TearDown() override {
        page_.Free();
        FreeLibrary(filter_);
        SuiteMachine::TearDown();
    }
    void Run(std::vector<SheetStep> steps) {
        HPROPSHEETPAGE page = page_.CreatePage(1);
        ASSERT_NE(page, 0u);
        SheetDriver driver;
        driver.Run({page}, std::move(steps));
        EXPECT_EQ(driver.Left(), 0u);
    }
    static HWND Child(HWND sheet) { return GetWindow(SheetDriver::CurrentPage(sheet), GW_CHILD); }
    static int Checked(HWND child) {
        for (int id = 1000; id <= 1010; ++id)
            if (IsDlgButtonChecked(child, id)) return id;
        return 0;
    }
    // The base name the suite's language library gives for itself.
    std::string CurrentLanguage() {
        char name[32] = "<none>";
        LoadStringA((HMODULE)(UINT_PTR)getLong_(LONG_LANGUAGE_MODULE), 165, name, sizeof name);
        return name;
    }

    HMODULE filter_ = 0;
    decltype(&GetLumetraLong) getLong_ = nullptr;
    decltype(&SetLumetraLong) setLong_ = nullptr;
    FeatureLibrary page_;
};

TEST_F(LanguagePage, NeverOfferedByTheHostsButReachedByTheShell) {
    EXPECT_EQ(page_.Initialize(0), 0u);
    EXPECT_NE(GetProcAddress(page_.module, MAKEINTRESOURCEA(8)), nullptr); // GetCLSIDLocationString
    EXPECT_EQ(GetProcAddress(page_.module, MAKEINTRESOURCEA(6)), nullptr);
}

// The page as the shell shows it, alone in its sheet: its texts and every language's button
// on a surface that fills the page (PageOnScreenProblems).
TEST_F(LanguagePage, ThePageShowsItsControlsOverItsSurface) {
    std::vector<std::string> problems = {"not run"};
    Run({[&](HWND sheet) {
        problems = PageOnScreenProblems(machine().board(), SheetDriver::CurrentPage(sheet), "Linguashift",
                                        PAGE_KIND_LANGUAGE);
        SheetDriver::Press(sheet, PSBTN_CANCEL);
    }});
    EXPECT_EQ(problems, std::vector<std::string>{});
}

// The stored name checks its button, whatever its case; a name that is no bare base name,
// or none, checks English.
TEST_F(LanguagePage, TheStoredLanguageIsChecked) {
    struct Case {
        const char* stored; // nullptr: no value (the system's locale is English)
        int checked;
        bool loaded; // Cancel loads the applied name's library
    } cases[] = {{"lm95deu", kGerman, true},
                 {"LM95ESP", kSpanish, false}, // not installed
                 {nullptr, kEnglish, false},
                 {"..\\LM95DEU", kEnglish, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "-");
        setLong_(LONG_LANGUAGE_MODULE, 0);
        if (c.stored) SetString(kCurrentSettings, "Language", c.stored);
        else DeleteValue(kCurrentSettings, "Language");
        int checked = 0;
        BOOL japanese = TRUE;
        Run({[&](HWND sheet) {
            checked = Checked(Child(sheet));
            japanese = IsWindowEnabled(GetDlgItem(Child(sheet), kJapanese));
            SheetDriver::Press(sheet, PSBTN_CANCEL);
        }});
        EXPECT_EQ(checked, c.checked);
        EXPECT_FALSE(japanese);
        // Cancel loads nothing that is not a library of the product directory.
        EXPECT_EQ(getLong_(LONG_LANGUAGE_MODULE) != 0, c.loaded);
    }
}

// German, Apply, French, Cancel: back to German, in the settings block and the registry.
TEST_F(LanguagePage, CancelReturnsToTheAppliedLanguage) {
    SetString(kCurrentSettings, "Language", "LM95ENU");
    std::string during;
    size_t colours = 0;
    Run({[&](HWND sheet) {
             SheetDriver::Click(Child(sheet), kGerman);
             SheetDriver::Press(sheet, PSBTN_APPLYNOW);
         },
         [&](HWND sheet) {
             SheetDriver::Click(Child(sheet), kFrench);
             during = GetString(kCurrentSettings, "Language") + " " + CurrentLanguage();
             UpdateWindow(Child(sheet));
             colours = ScreenColours(machine().board(), Child(sheet));
             SheetDriver::Press(sheet, PSBTN_CANCEL);
         }});
    EXPECT_EQ(during, "LM95FRA LM95FRA"); // at once, before any Apply
    EXPECT_EQ(GetString(kCurrentSettings, "Language"), "LM95DEU");
    EXPECT_EQ(CurrentLanguage(), "LM95DEU");
    EXPECT_GT(colours, 2u);
}

// German chosen and cancelled: the language in force before comes back, in the settings block
// and in the registry, whether a library of its own carried it or the built-in English did.
TEST_F(LanguagePage, CancelReturnsToTheLanguageInForceBefore) {
    struct Case {
        const char* stored; // nullptr: no value
        bool french;        // its library in the settings block
        std::string language, current;
    } cases[] = {
        {nullptr, false, "<missing>", "<none>"},
        {"LM95ENU", false, "LM95ENU", "<none>"},
        {"LM95FRA", true, "LM95FRA", "LM95FRA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "-");
        if (c.stored) SetString(kCurrentSettings, "Language", c.stored);
        else DeleteValue(kCurrentSettings, "Language");
        HMODULE french = c.french ? LoadProduct("LM95FRA.DLL") : 0;
        setLong_(LONG_LANGUAGE_MODULE, (DWORD)(UINT_PTR)french);
        std::string during;
        Run({[&](HWND sheet) {
            SheetDriver::Click(Child(sheet), kGerman);
            during = CurrentLanguage();
            SheetDriver::Press(sheet, PSBTN_CANCEL);
        }});
        EXPECT_EQ(during, "LM95DEU");
        EXPECT_EQ(GetString(kCurrentSettings, "Language"), c.language);
        EXPECT_EQ(getLong_(LONG_LANGUAGE_MODULE) ? CurrentLanguage() : "<none>", c.current);
        setLong_(LONG_LANGUAGE_MODULE, 0);
        if (french) FreeLibrary(french);
    }
}

// A language library that another process put into the settings block is never freed here.
TEST_F(LanguagePage, AnotherProcesssLanguageLibraryIsLeftAlone) {
    HMODULE foreign = LoadProduct("LM95ITA.DLL");
    ASSERT_NE(foreign, 0u);
    setLong_(LONG_LANGUAGE_MODULE, (DWORD)(UINT_PTR)foreign);
    Run({[&](HWND sheet) {
        SheetDriver::Click(Child(sheet), kGerman);
        SheetDriver::Click(Child(sheet), kFrench); // German was the page's own: freed
        SheetDriver::Press(sheet, PSBTN_OK);
    }});
    char name[32] = "";
    EXPECT_GT(GetModuleFileNameA(foreign, name, sizeof name), 0u);
    EXPECT_EQ(CurrentLanguage(), "LM95FRA");
    EXPECT_EQ(GetString(kCurrentSettings, "Language"), "LM95FRA");
    FreeLibrary(foreign);
}

} // namespace
