// The options page in a sheet: which registry-described options it shows and how, the order
// of its apply (question, write, restart, escapes, the OpenGL switch), declining, the values'
// stored forms, the OpenGL rename and the page's layout and drawing.
#include <cstring>
#include <string>
#include <vector>

#include "hookfilter.h"
#include "page_screen.h"
#include "plat/user.h"
#include "sheet_driver.h"
#include "suite_fixture.h"
#include "win32/registry.h"

namespace {

constexpr const char* kRoot = "SOFTWARE\\Corvane\\Lumetra\\Options";
constexpr const char* kDrivers = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\OpenGLDrivers";
constexpr int kFirstBox = 400, kOpenGLBox = 501, kEscape = 4321;

class OptionsPage : public SuiteMachine {
protected:
    void SetUp() override {
        SuiteMachine::SetUp();
        InstallSuiteRegistry();
        filter_ = LoadProduct("hookfilter.DLL");
        ASSERT_NE(filter_, 0u);
        display().SetEscapeHandler(kEscape, [](const sim::EscapeCall&) { return 1; });
    }
    void TearDown() override {
        page_.Free();
        FreeLibrary(filter_);
        PlatUserSetMessageBoxResponder(nullptr, nullptr);
        SuiteMachine::TearDown();
    }
    // An on/off option stored as double words.
    void Option(const std::string& name, DWORD current, DWORD restart = 0, const char* description = nullptr) {
        const std::string key = std::string(kRoot) + "\\" + name;
        SetDword(key, "Data Type", 0);
        SetDword(key, "Current Setting", current);
        SetDword(key, "Driver Escape", kEscape);
        SetDword(key, "Escape Subfunction", 0x30 + current);
        SetDword(key, "Restart Windows", restart);
        SetString(key, "Description", description ? description : name);
    }
    // A REG_SZ value as stored: its bytes.
    std::string Raw(const std::string& key, const char* name) {
        HKEY k;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return "<no key>";
        char data[200];
        DWORD size = sizeof data, type = 0;
        const bool ok =
            RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size) == ERROR_SUCCESS;
        RegCloseKey(k);
        return ok ? std::string(data, size) : "<missing>";
    }
    void Load() { ASSERT_TRUE(page_.Load(std::string(kProductDir) + "\\pageoptions.DLL")); }
    void Run(std::vector<SheetStep> steps) {
        HPROPSHEETPAGE page = page_.CreatePage(0);
        ASSERT_NE(page, 0u);
        SheetDriver driver;
        driver.Run({page}, std::move(steps));
        EXPECT_EQ(driver.Left(), 0u);
    }
    std::vector<std::vector<uint8_t>> OptionEscapes() {
        std::vector<std::vector<uint8_t>> out;
        for (const auto& e : display().EscapeLog())
            if (e.code == kEscape) out.push_back(e.input);
        return out;
    }

    HMODULE filter_ = 0;
    FeatureLibrary page_;
};

TEST_F(OptionsPage, WithoutShownOptionsThereIsNoPage) {
    Option("Hidden", 2);
    Load();
    EXPECT_EQ(page_.Initialize(0), 0u);
    EXPECT_EQ(page_.CreatePage(0), 0u);
}

// Which options are shown, with which text and state.
TEST_F(OptionsPage, TheShownOptions) {
    const std::string text = std::string(kRoot) + "\\Text";
    SetString(text, "Data Type", "BOOL");
    SetString(text, "Current Setting", "1");
    SetString(text, "Description", "Text typed");
    const std::string fallback = std::string(kRoot) + "\\Fallback";
    SetDword(fallback, "Default Setting", 1); // no Current Setting, no Description
    struct Hidden {
        const char* name;
        const char* value;
        const char* data;
    } hidden[] = {{"Int", "Data Type", "INT"}, {"String", "Data Type", "STRING"}, {"Internal", "Internal Option", "1"},
                  {"Two", "Current Setting", "2"}};
    for (const Hidden& h : hidden) SetString(std::string(kRoot) + "\\" + h.name, h.value, h.data);
    Load();
    EXPECT_EQ(page_.Initialize(0), 2u);
    std::vector<std::string> boxes;
    std::vector<UINT> checks;
    Run({[&](HWND sheet) {
        HWND page = SheetDriver::CurrentPage(sheet);
        for (int id = kFirstBox; id < kFirstBox + 100; ++id) {
            if (!GetDlgItem(page, id)) continue;
            char t[64] = "";
            GetDlgItemTextA(page, id, t, sizeof t);
            boxes.push_back(std::to_string(id) + " " + t);
            checks.push_back(IsDlgButtonChecked(page, id));
        }
        SheetDriver::Click(page, kFirstBox); // the text option off
        SheetDriver::Click(page, kFirstBox + 1); // the fallback option off
        SheetDriver::Press(sheet, PSBTN_OK);
    }});
    EXPECT_EQ(boxes, (std::vector<std::string>{"400 Text typed", "401 Fallback"}));
    EXPECT_EQ(checks, (std::vector<UINT>{1, 1}));
    // Written back in the stored forms: text without a terminator, a missing value created.
    EXPECT_EQ(Raw(text, "Current Setting"), "0");
    EXPECT_EQ(Raw(text, "Data Type"), "0"); // still text: the keyword's number
    EXPECT_EQ(GetDword(fallback, "Current Setting"), 0u);
    EXPECT_EQ(GetDword(fallback, "Default Setting"), 1u);
}

struct Seen {
    OptionsPage* test;
    std::string answerAt; // what the registry held when the question came
    int answer;
};

int Respond(void* context, HWND, const PlatMessageBoxRecord*) {
    auto* seen = static_cast<Seen*>(context);
    HKEY k;
    DWORD v = 9, size = sizeof v;
    RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Lumetra\\Options\\Restarting", 0, KEY_READ, &k);
    RegQueryValueExA(k, "Current Setting", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size);
    RegCloseKey(k);
    seen->answerAt = std::to_string(v);
    return seen->answer;
}

// Apply: the question, the writes, the restart, the escapes {subfunction, value}, then the
// OpenGL switch; declining the question changes nothing at all.
TEST_F(OptionsPage, ApplyRunsInOrderAndDecliningChangesNothing) {
    Option("Plain", 0);
    Option("Restarting", 1, 1);
    SetString(kDrivers, "VX4", "vx4icd.dll");
    SetString(kDrivers, "Cascade3D", "c3dicd.dll");
    Load();
    std::vector<std::string> order;
    display().SetEscapeHandler(kEscape, [&](const sim::EscapeCall&) {
        order.push_back("escape after " + std::to_string(PlatUserExitWindowsCount()) + " restarts, VX4 " +
                        GetString(kDrivers, "VX4"));
        return 1;
    });
    for (int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer);
        Seen seen{this, "", answer};
        PlatUserSetMessageBoxResponder(Respond, &seen);
        Run({[&](HWND sheet) {
            HWND page = SheetDriver::CurrentPage(sheet);
            SheetDriver::Click(page, kFirstBox);
            SheetDriver::Click(page, kFirstBox + 1);
            SheetDriver::Click(page, kOpenGLBox);
            SheetDriver::Press(sheet, PSBTN_OK);
        }});
        EXPECT_EQ(seen.answerAt, "1"); // asked before anything was written
    }
    const std::string plain = std::string(kRoot) + "\\Plain", restarting = std::string(kRoot) + "\\Restarting";
    EXPECT_EQ(GetDword(plain, "Current Setting"), 1u);
    EXPECT_EQ(GetDword(restarting, "Current Setting"), 0u);
    EXPECT_EQ(order, (std::vector<std::string>{"escape after 1 restarts, VX4 vx4icd.dll",
                                                "escape after 1 restarts, VX4 vx4icd.dll"}));
    EXPECT_EQ(OptionEscapes(), (std::vector<std::vector<uint8_t>>{{0x30, 0, 0, 0, 1, 0, 0, 0},
                                                                   {0x31, 0, 0, 0, 0, 0, 0, 0}}));
    EXPECT_EQ(PlatUserGetExitWindowsFlags(0), (UINT)EWX_REBOOT);
    EXPECT_EQ(Raw(kDrivers, "VX4"), "<missing>");
    EXPECT_EQ(Raw(kDrivers, "VX4_disabled"), "vx4icd.dll");
    EXPECT_EQ(Raw(kDrivers, "Cascade3D_disabled"), "c3dicd.dll");
}

// Cancel changes nothing; switching OpenGL back on moves the disabled entry back, and a
// missing partner is left alone.
TEST_F(OptionsPage, TheOpenGLSwitchMovesTheDriverEntry) {
    Option("Plain", 0);
    SetString(kDrivers, "VX4_disabled", "vx4icd.dll");
    Load();
    for (WPARAM button : {PSBTN_CANCEL, PSBTN_OK}) {
        Run({[&](HWND sheet) {
            HWND page = SheetDriver::CurrentPage(sheet);
            EXPECT_EQ(IsDlgButtonChecked(page, kOpenGLBox), 0u);
            SheetDriver::Click(page, kFirstBox);
            SheetDriver::Click(page, kOpenGLBox);
            SheetDriver::Press(sheet, button);
        }});
        if (button == PSBTN_CANCEL) { // nothing written, renamed or sent
            EXPECT_EQ(GetDword(std::string(kRoot) + "\\Plain", "Current Setting"), 0u);
            EXPECT_EQ(GetString(kDrivers, "VX4_disabled"), "vx4icd.dll");
            EXPECT_TRUE(OptionEscapes().empty());
        }
    }
    EXPECT_EQ(Raw(kDrivers, "VX4"), "vx4icd.dll");
    EXPECT_EQ(Raw(kDrivers, "VX4_disabled"), "<missing>");
    EXPECT_EQ(Raw(kDrivers, "Cascade3D"), "<missing>");
}

// Nine options in the first column, the tenth at the top of the second (in the own window,
// whose size the page sets); the page draws.
TEST_F(OptionsPage, TheLayoutAndTheDrawing) {
    for (int i = 0; i < 11; ++i) Option("Option" + std::to_string(10 + i), 0);
    Load();
    ASSERT_EQ(page_.ChangeSettings(0), 1u);
    HWND window = FindWindowA("QXOptionsInfo", "Options");
    ASSERT_NE(window, 0u);
    std::vector<POINT> at;
    for (int id = kFirstBox; id < kFirstBox + 11; ++id) {
        RECT r;
        GetWindowRect(GetDlgItem(window, id), &r);
        at.push_back(POINT{r.left, r.top});
    }
    UpdateWindow(window);
    EXPECT_GT(ScreenColours(machine().board(), window), 2u);
    EXPECT_EQ(page_.ChangeSettings(0), 1u); // one window
    SendMessageA(window, WM_COMMAND, 2, 0);
    MSG msg;
    while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    EXPECT_FALSE(IsWindow(window));
    for (int i = 1; i < 9; ++i) {
        EXPECT_EQ(at[i].x, at[0].x);
        EXPECT_GT(at[i].y, at[i - 1].y);
    }
    EXPECT_GT(at[9].x, at[0].x);
    EXPECT_EQ(at[9].y, at[0].y);
    EXPECT_EQ(at[10].x, at[9].x);
}

} // namespace
