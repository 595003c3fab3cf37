// The NT options page in a sheet: the values it shows from the Device0 key and the driver,
// what apply sends and writes for each board kind, and cancel.
#include <map>
#include <string>
#include <vector>

#include "hookfilter.h"
#include "page_screen.h"
#include "plat/user.h"
#include "sheet_driver.h"
#include "suite_fixture.h"
#include "win32/registry.h"

namespace {

constexpr const char* kCascade4 = "SYSTEM\\CurrentControlSet\\Services\\Cascade4\\Device0";
constexpr const char* kOlder = "SYSTEM\\CurrentControlSet\\Services\\qxorrv2\\Device0";
constexpr int kHwAccel = 1039, kDlpSync = 1040, kIcd = 1041, kMcd = 1042;

// The page on the machine's own display driver, which answers from its description.
class NtOptionsOnDriver : public SuiteMachine {
protected:
    void SetUp() override {
        SuiteMachine::SetUp();
        InstallSuiteRegistry();
        filter_ = LoadProduct("hookfilter.DLL");
        ASSERT_NE(filter_, 0u);
        Proc<decltype(&SetLumetraWord)>(filter_, "SetLumetraWord")(WORD_DRIVER_OK, 1);
    }
    void TearDown() override {
        page_.Free();
        FreeLibrary(filter_);
        SuiteMachine::TearDown();
    }
    void Run(std::vector<SheetStep> steps) {
        ASSERT_TRUE(page_.Load(std::string(kProductDir) + "\\pageoptionsnt.DLL"));
        HPROPSHEETPAGE page = page_.CreatePage(0);
        ASSERT_NE(page, 0u);
        SheetDriver driver;
        driver.Run({page}, std::move(steps));
        EXPECT_EQ(driver.Left(), 0u);
    }
    static HWND Child(HWND sheet) { return GetWindow(SheetDriver::CurrentPage(sheet), GW_CHILD); }

    HMODULE filter_ = 0;
    FeatureLibrary page_;
};

// A scripted driver instead: it answers its queries from `driver_` and keeps what it is sent.
class NtOptionsPage : public NtOptionsOnDriver {
protected:
    void SetUp() override {
        NtOptionsOnDriver::SetUp();
        // The driver answers its queries from `driver_` and keeps what it is sent.
        auto query = [this](int code) {
            return [this, code](const sim::EscapeCall& c) {
                if (!driver_.count(code)) return 0;
                if (c.out && c.outSize >= 4) *static_cast<DWORD*>(c.out) = driver_[code];
                return 1;
            };
        };
        for (int code : {3999, 4007, 4009, 4015}) display().SetEscapeHandler(code, query(code));
        for (int code : {4008, 4010, 4014})
            display().SetEscapeHandler(code, [this, code](const sim::EscapeCall& c) {
                sent_.push_back({code, *static_cast<const DWORD*>(c.in)});
                return 1;
            });
    }
    std::map<int, DWORD> driver_;
    std::vector<std::pair<int, DWORD>> sent_;
};

// The driver's values win over the key's; DLP sync changes only bit 0 of IcdBitsA.
TEST_F(NtOptionsPage, TheDriversValuesWinAndApplyWritesThem) {
    SetDword(kCascade4, "IcdGLType", 0);
    SetDword(kCascade4, "IcdHwAccel", 0);
    SetDword(kCascade4, "IcdBitsA", 6);
    driver_ = {{3999, 4}, {4007, 1}, {4009, 0}, {4015, 0}};
    UINT accel = 0, dlp = 9, icd = 0;
    size_t colours = 0;
    Run({[&](HWND sheet) {
        HWND child = Child(sheet);
        accel = IsDlgButtonChecked(child, kHwAccel);
        dlp = IsDlgButtonChecked(child, kDlpSync);
        icd = IsDlgButtonChecked(child, kIcd);
        UpdateWindow(child);
        colours = ScreenColours(machine().board(), child);
        SheetDriver::Click(child, kDlpSync);
        SheetDriver::Press(sheet, PSBTN_OK);
    }});
    EXPECT_EQ(accel, 1u);
    EXPECT_EQ(dlp, 0u);
    EXPECT_EQ(icd, 1u);
    EXPECT_GT(colours, 2u);
    EXPECT_EQ(GetDword(kCascade4, "IcdHwAccel"), 1u);
    EXPECT_EQ(GetDword(kCascade4, "IcdBitsA"), 7u);
    EXPECT_EQ(GetDword(kCascade4, "IcdGLType"), 0u);
    EXPECT_EQ(sent_, (std::vector<std::pair<int, DWORD>>{{4008, 1}, {4010, 0}, {4014, 7}}));
}

// What apply sends and writes by board kind: the older board's values are never read, so
// only what the user changed is written; an unknown driver gets no set escapes.
TEST_F(NtOptionsPage, ApplyByBoardKind) {
    struct Case {
        DWORD kind; // 0: the escape is unanswered
        std::vector<std::pair<int, DWORD>> sent;
        DWORD accel, bits, type; // in the older board's key afterwards
        UINT boxes;               // message boxes shown
    } cases[] = {
        {2, {{4008, 1}, {4010, 0}, {4014, 0}}, 1, 6, 5, 0},
        {0, {}, kMissingDword, 6, 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        SetDword(kOlder, "IcdBitsA", 6);
        SetDword(kOlder, "IcdGLType", 5);
        DeleteValue(kOlder, "IcdHwAccel");
        driver_.clear();
        if (c.kind) driver_[3999] = c.kind;
        sent_.clear();
        const UINT boxesBefore = PlatUserMessageBoxCount();
        Run({[&](HWND sheet) {
            SheetDriver::Click(Child(sheet), kHwAccel);
            SheetDriver::Press(sheet, PSBTN_OK);
        }});
        page_.Free();
        EXPECT_EQ(sent_, c.sent);
        EXPECT_EQ(GetDword(kOlder, "IcdHwAccel"), c.accel);
        EXPECT_EQ(GetDword(kOlder, "IcdBitsA"), c.bits);
        EXPECT_EQ(GetDword(kOlder, "IcdGLType"), c.type);
        EXPECT_EQ(PlatUserMessageBoxCount() - boxesBefore, c.boxes);
    }
}

// MCD greys both boxes and ICD enables them again; cancel sends and writes nothing.
TEST_F(NtOptionsPage, TheGLTypeAndCancel) {
    SetDword(kCascade4, "IcdGLType", 0);
    SetDword(kCascade4, "IcdHwAccel", 1);
    SetDword(kCascade4, "IcdBitsA", 0);
    driver_ = {{3999, 4}};
    BOOL greyed = TRUE, enabled = FALSE;
    Run({[&](HWND sheet) {
        HWND child = Child(sheet);
        SheetDriver::Click(child, kMcd);
        greyed = IsWindowEnabled(GetDlgItem(child, kHwAccel)) || IsWindowEnabled(GetDlgItem(child, kDlpSync));
        SheetDriver::Click(child, kIcd);
        enabled = IsWindowEnabled(GetDlgItem(child, kHwAccel)) && IsWindowEnabled(GetDlgItem(child, kDlpSync));
        SheetDriver::Click(child, kMcd);
        SheetDriver::Press(sheet, PSBTN_CANCEL);
    }});
    EXPECT_FALSE(greyed);
    EXPECT_TRUE(enabled);
    EXPECT_TRUE(sent_.empty());
    EXPECT_EQ(GetDword(kCascade4, "IcdGLType"), 0u);
}

// The NT driver installed as its own installation leaves it: the page opens without a
// complaint and shows the values the driver and its service key agree on; apply reaches the
// driver. Without the service key the page complains once and shows no marks.
TEST_F(NtOptionsOnDriver, TheInstalledDriversServiceKey) {
    for (bool installed : {true, false}) {
        SCOPED_TRACE(installed);
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, kCascade4);
        if (installed) {
            ASSERT_TRUE(escapes().WriteServiceKey());
        }
        board().icdHwAccel = 1;
        const UINT boxesBefore = PlatUserMessageBoxCount();
        UINT accel = 9, icd = 9;
        Run({[&](HWND sheet) {
            HWND child = Child(sheet);
            accel = IsDlgButtonChecked(child, kHwAccel);
            icd = IsDlgButtonChecked(child, kIcd);
            SheetDriver::Click(child, kHwAccel);
            SheetDriver::Press(sheet, PSBTN_OK);
        }});
        page_.Free();
        EXPECT_EQ(PlatUserMessageBoxCount() - boxesBefore, installed ? 0u : 1u);
        EXPECT_EQ(accel, installed ? 1u : 0u);
        EXPECT_EQ(icd, installed ? 1u : 0u);
        // The click turns the box over from what it showed.
        EXPECT_EQ(board().icdHwAccel, installed ? 0u : 1u);
        EXPECT_EQ(GetDword(kCascade4, "IcdHwAccel"), installed ? 0u : kMissingDword);
    }
}

} // namespace
