// The status page: the instance file that lets one process offer it, the tree of the board's
// information, and the clipboard copy on Alt+I.
#include <cstdio>
#include <string>
#include <vector>

#include "hookfilter.h"
#include "page_screen.h"
#include "plat/user.h"
#include "sheet_driver.h"
#include "suite_fixture.h"
#include "win32/commctrl.h"

namespace {

constexpr const char* kInstanceFile = "WINDOWS/CORVANE/Status Instance File";

class StatusPage : public SuiteMachine {
protected:
    void SetUp() override {
        SuiteMachine::SetUp();
        InstallSuiteRegistry();
        filter_ = LoadProduct("hookfilter.DLL");
        ASSERT_NE(filter_, 0u);
    }
    void TearDown() override {
        page_.Free();
        FreeLibrary(filter_);
        SuiteMachine::TearDown();
    }
    void Load() { ASSERT_TRUE(page_.Load(std::string(kProductDir) + "\\pagestatus.DLL")); }
    std::string InstanceFile() {
        std::FILE* f = std::fopen(C(kInstanceFile).c_str(), "rb");
        if (!f) return "<none>";
        char text[32] = "";
        const size_t n = std::fread(text, 1, sizeof text, f);
        std::fclose(f);
        return std::string(text, n);
    }
    // The page in a sheet: the step, then the user's Cancel.
    void Run(SheetStep step) {
        // CreatePage must give a page handle; the sheet then runs the test's step, followed by a
        // second step that presses Cancel and closes the sheet.
        HPROPSHEETPAGE page = page_.CreatePage(0);
        ASSERT_NE(page, 0u);
        SheetDriver driver;
        driver.Run({page}, {step, [](HWND sheet) { SheetDriver::Press(sheet, PSBTN_CANCEL); }});
        EXPECT_EQ(driver.Left(), 0u);
    }
    // Reads up to 127 characters of the item's label; if the message fails, the zeroed buffer
    // makes the result "".
    static std::string Text(HWND tree, LRESULT item) {
        char text[128] = "";
        TVITEMA it{};
        it.mask = TVIF_TEXT;
        it.hItem = reinterpret_cast<HTREEITEM>(item);
        it.pszText = text;
        it.cchTextMax = sizeof text;
        SendMessageA(tree, TVM_GETITEMA, 0, (LPARAM)&it);
        return text;
    }
    // Visits only the top level: starts at TVGN_ROOT and follows TVGN_NEXT siblings until it
    // returns 0, without entering children.
    static std::vector<std::string> Roots(HWND tree) {
        std::vector<std::string> out;
        for (LRESULT item = SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0); item;
             item = SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, item))
            out.push_back(Text(tree, item));
        return out;
    }

    HMODULE filter_ = 0;
    FeatureLibrary page_;
};

// Only the process that finds no instance file offers the page; the others count on.
TEST_F(StatusPage, TheInstanceFile) {
    // A null before removes the file, and only then does Initialize answer 1 and the file hold "0"
    // while loaded. After the unload, "41" becomes "42", "9" and "x" become "1", and an empty file
    // stays empty.
    struct Case {
        const char* before; // nullptr: no file
        DWORD initialize;
        const char* after; // after the library's unload
    } cases[] = {{nullptr, 1, "<none>"}, {"9", 0, "1"}, {"", 0, ""}, {"41", 0, "42"}, {"x", 0, "1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before ? c.before : "-");
        if (c.before) WriteFile(kInstanceFile, c.before);
        else std::remove(C(kInstanceFile).c_str());
        Load();
        EXPECT_EQ(page_.Initialize(0), c.initialize);
        // Only the process that offered the page is checked while the library is still loaded.
        if (!c.before) {
            EXPECT_EQ(InstanceFile(), "0");
        }
        page_.Free();
        // Read after Free, so the value reflects what the library's unload left; in the first case
        // the file must be gone.
        EXPECT_EQ(InstanceFile(), c.after);
    }
}

// The tree's three sections, and Alt+I while the page is active: the same sections and the
// options on the clipboard.
TEST_F(StatusPage, TheTreeAndTheClipboardCopy) {
    // These Sync values reach the clipboard text as the line "DLP sync:  TRUE", the description
    // followed by the setting of 1.
    SetDword("SOFTWARE\\Corvane\\Lumetra\\Options\\Sync", "Data Type", 0);
    SetDword("SOFTWARE\\Corvane\\Lumetra\\Options\\Sync", "Current Setting", 1);
    SetString("SOFTWARE\\Corvane\\Lumetra\\Options\\Sync", "Description", "DLP sync");
    Load();
    std::vector<std::string> roots;
    LRESULT items = 0;
    size_t colours = 0;
    std::string copied;
    // Results are captured into locals because the sheet and its tree are gone once Run returns.
    Run([&](HWND sheet) {
        HWND child = GetWindow(SheetDriver::CurrentPage(sheet), GW_CHILD);
        // The tree is control 1001 of the page's first child window.
        HWND tree = GetDlgItem(child, 1001);
        roots = Roots(tree);
        items = SendMessageA(tree, TVM_GETCOUNT, 0, 0);
        // Painting first so the screen holds the tree before its colours are counted.
        UpdateWindow(child);
        colours = ScreenColours(machine().board(), child);
        // If the clipboard cannot be opened, copied stays empty and the checks below fail.
        PlatUserPressKey('I', MOD_ALT);
        if (OpenClipboard(0)) {
            if (HGLOBAL text = GetClipboardData(CF_TEXT)) copied = static_cast<const char*>(GlobalLock(text));
            CloseClipboard();
        }
        SheetDriver::Press(sheet, PSBTN_APPLYNOW);
    });
    EXPECT_EQ(roots, (std::vector<std::string>{"Hardware Information", "BIOS Information", "Driver Information"}));
    EXPECT_GT(items, 6);
    EXPECT_GT(colours, 2u);
    // An rfind at position 0 acts as a starts-with test.
    EXPECT_EQ(copied.rfind("Status Information\r\n------------------\r\n\r\nHardware Information\r\n"
                           "--------------------\r\n",
                           0),
              0u);
    EXPECT_NE(copied.find("\r\nBIOS Information\r\n----------------\r\n"), std::string::npos);
    EXPECT_NE(copied.find("\r\nDriver Information\r\n"), std::string::npos);
    EXPECT_NE(copied.find("\r\n\r\nOptions\r\n-------\r\nDLP sync:  TRUE\r\n\r\n"), std::string::npos);
    ASSERT_GE(PlatUserBeepCount(), 1u);
    EXPECT_EQ(PlatUserGetBeep(0), (UINT)MB_ICONEXCLAMATION);
}

// The board's OpenGL driver and its file version close the driver section.
TEST_F(StatusPage, TheOpenGLDriversVersion) {
    // Both driver files are installed up front, so each case only changes the registry value VX4.
    InstallTestModule("ICDV401.DLL");
    InstallTestModule("ICDV4101.DLL");
    const char* drivers = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\OpenGLDrivers";
    struct Case {
        const char* file; // nullptr: no entry
        std::string last;  // the driver section's last item
    } cases[] = {{"ICDV401.DLL", "ICD DLL (ICDV401.DLL):  v4.0.1"},
                 {"ICDV4101.DLL", "ICD DLL (ICDV4101.DLL):  v4.10.0.1"},
                 {"NOSUCH.DLL", ""},
                 {nullptr, ""}};
    // Loaded once; each case opens a new sheet, so the tree is rebuilt from the current VX4 value.
    Load();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "-");
        if (c.file) SetString(drivers, "VX4", c.file);
        else DeleteValue(drivers, "VX4");
        std::string last;
        Run([&](HWND sheet) {
            HWND tree = GetDlgItem(GetWindow(SheetDriver::CurrentPage(sheet), GW_CHILD), 1001);
            LRESULT driver = SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0);
            // Two TVGN_NEXT steps from the first root reach the third root, Driver Information.
            for (int i = 0; i < 2; ++i) driver = SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, driver);
            // Keeps the label of the last child; it stays "" if the section has no children.
            for (LRESULT item = SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, driver); item;
                 item = SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, item))
                last = Text(tree, item);
        });
        // With no usable entry, the section must not end with an "ICD DLL" item.
        if (c.last.empty()) {
            EXPECT_EQ(last.rfind("ICD DLL", 0), std::string::npos) << last;
        } else {
            EXPECT_EQ(last, c.last);
        }
    }
}

} // namespace
