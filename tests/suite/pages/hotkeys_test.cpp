// The hot-keys page as a user drives it in the sheet: what it shows, which keys it takes,
// and the hot-key table and stored values that Apply and Cancel leave.
#include <algorithm>
#include <string>
#include <vector>

#include "hookfilter.h"
#include "page_screen.h"
#include "plat/user.h"
#include "sheet_driver.h"
#include "suite_fixture.h"
#include "win32/commctrl.h"
#include "win32/registry.h"

namespace {

constexpr const char* kFeatures = "SOFTWARE\\Corvane\\Cascade\\Features";

class HotKeysPage : public FilterMachine {
protected:
    void SetUp() override {
        FilterMachine::SetUp();
        InstallTestModule("STUBALPHA.DLL");
        InstallTestModule("STUBBETA.DLL");
        InstallTestModule("STUBGAMMA.DLL");
        setWord_(WORD_DRIVER_OK, 1);
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "HotKeysResident";
        RegisterClassA(&wc);
        resident_ = CreateWindowExA(0, "HotKeysResident", "", 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
        setLong_(LONG_RESIDENT_WINDOW, (DWORD)(ULONG_PTR)resident_);
        addKey_ = Proc<decltype(&AddKeyBoardProc)>(filter_, "AddKeyBoardProc");
        // Zoom is the page library; the stubs stand in for the stop-box and placement pages.
        SetString(kFeatures, "Zoom", std::string(kProductDir) + "\\STUBGAMMA.DLL");
        SetString(kFeatures, "Stop Box", std::string(kProductDir) + "\\STUBALPHA.DLL");
        SetString(kFeatures, "Place Windows", std::string(kProductDir) + "\\STUBBETA.DLL");
    }
    void TearDown() override {
        page_.Free();
        for (HMODULE m : loaded_) FreeLibrary(m);
        DestroyWindow(resident_);
        FilterMachine::TearDown();
    }
    HMODULE LoadFeature(const char* file) {
        HMODULE m = LoadProduct(file);
        loaded_.push_back(m);
        return m;
    }
    void Load() { ASSERT_TRUE(page_.Load(std::string(kProductDir) + "\\pagehotkeys.DLL")); }
    void StoreKey(const std::string& title, DWORD key, DWORD context) {
        const std::string k = "SOFTWARE\\Corvane\\Lumetra\\" + title;
        SetDword(k, "Key Function", key);
        SetDword(k, "Key Context", context);
        SetDword(k, "Assigned to KeyBoard", 1);
    }
    std::vector<DWORD> Stored(const std::string& title) {
        HKEY k;
        std::vector<DWORD> v;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, ("SOFTWARE\\Corvane\\Lumetra\\" + title).c_str(), 0, KEY_READ, &k))
            return v;
        for (const char* name : {"Assigned to KeyBoard", "Key Function", "Key Context"}) {
            DWORD value = 99, size = 4;
            RegQueryValueExA(k, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
            v.push_back(value);
        }
        RegCloseKey(k);
        return v;
    }
    // The id under which the resident window holds a hot key (its place in the table), or -1.
    int HotKeyId(UINT modifiers, UINT vk) {
        PlatUserPressKey(vk, modifiers);
        MSG m;
        return PeekMessageA(&m, resident_, WM_HOTKEY, WM_HOTKEY, PM_REMOVE) ? (int)m.wParam : -1;
    }
    static HWND Control(HWND sheet, int id) { return GetDlgItem(GetWindow(SheetDriver::CurrentPage(sheet), GW_CHILD), id); }
    static WORD Key(HWND sheet, int id) { return (WORD)SendMessageA(Control(sheet, id), HKM_GETHOTKEY, 0, 0); }

    HWND resident_ = 0;
    std::vector<HMODULE> loaded_;
    decltype(&AddKeyBoardProc) addKey_ = nullptr;
    FeatureLibrary page_;
};

TEST_F(HotKeysPage, ShowsTakesAndAppliesTheKeys) {
    HMODULE zoom = LoadFeature("STUBGAMMA.DLL");
    LoadFeature("STUBALPHA.DLL");
    LoadFeature("STUBBETA.DLL");
    StoreKey("Stub Gamma", 'Z', 4);  // Ctrl
    StoreKey("Stub Alpha", 'S', 2);  // Alt
    addKey_('Z', 4, zoom, 20);
    Load();
    std::vector<WORD> shown;
    bool registeredWhileActive = true, changedByF1 = true, changedByQ = false;
    WORD afterShiftQ = 0, afterF1 = 0;
    SheetDriver driver;
    driver.Run({page_.CreatePage(0)}, {[&](HWND sheet) {
        for (int id : {500, 510, 520}) shown.push_back(Key(sheet, id));
        registeredWhileActive = PlatUserHotKeyRegistered(MOD_CONTROL, 'Z') != 0;
        SendMessageA(Control(sheet, 520), WM_KEYDOWN, VK_F1, 0);
        afterF1 = Key(sheet, 520);
        changedByF1 = SheetDriver::ApplyEnabled(sheet);
        PlatUserKeyDown(VK_SHIFT);
        SendMessageA(Control(sheet, 520), WM_KEYDOWN, 'Q', 0);
        PlatUserKeyUp(VK_SHIFT);
        afterShiftQ = Key(sheet, 520);
        changedByQ = SheetDriver::ApplyEnabled(sheet);
        SendMessageA(Control(sheet, 500), HKM_SETHOTKEY, 0, 0); // the user cleared zoom's key
        SheetDriver::Press(sheet, PSBTN_OK);
    }});
    EXPECT_EQ(shown, (std::vector<WORD>{MAKEWORD('Z', HOTKEYF_CONTROL), MAKEWORD('S', HOTKEYF_ALT), 0}));
    EXPECT_FALSE(registeredWhileActive);
    EXPECT_EQ(afterF1, 0);
    EXPECT_FALSE(changedByF1);
    EXPECT_EQ(afterShiftQ, MAKEWORD('Q', HOTKEYF_CONTROL)); // Shift alone is refused: Ctrl
    EXPECT_TRUE(changedByQ);
    // The table holds the page's keys in its order; a cleared key registers nothing.
    EXPECT_EQ(HotKeyId(MOD_ALT, 'S'), 0);
    EXPECT_EQ(HotKeyId(MOD_CONTROL, 'Q'), 1);
    EXPECT_EQ(HotKeyId(MOD_CONTROL, 'Z'), -1);
    EXPECT_EQ(Stored("Stub Gamma"), (std::vector<DWORD>{0, 0, 0}));
    EXPECT_EQ(Stored("Stub Alpha"), (std::vector<DWORD>{1, 'S', 2}));
    EXPECT_EQ(Stored("Stub Beta"), (std::vector<DWORD>{1, 'Q', 4}));
}

TEST_F(HotKeysPage, CancelRestoresTheKeysItOpenedWith) {
    LoadFeature("STUBGAMMA.DLL");
    LoadFeature("STUBALPHA.DLL");
    LoadFeature("STUBBETA.DLL");
    StoreKey("Stub Gamma", 'Z', 4);
    Load();
    SheetDriver driver;
    driver.Run({page_.CreatePage(0)}, {[&](HWND sheet) {
        SendMessageA(Control(sheet, 500), HKM_SETHOTKEY, MAKEWORD('X', HOTKEYF_ALT), 0);
        SheetDriver::Press(sheet, PSBTN_CANCEL);
    }});
    EXPECT_EQ(HotKeyId(MOD_CONTROL, 'Z'), 0);
    EXPECT_EQ(HotKeyId(MOD_ALT, 'X'), -1);
    EXPECT_EQ(Stored("Stub Gamma"), (std::vector<DWORD>{1, 'Z', 4}));
    EXPECT_EQ(Stored("Stub Alpha"), (std::vector<DWORD>{0, 0, 0})); // no key when opened: zeros
}

// A feature whose library is not loaded here gets no hot key, but its key is still stored
// (under its own name) for the next start.
TEST_F(HotKeysPage, AFeatureWithoutALoadedLibraryIsStoredNotRegistered) {
    SetString(kFeatures, "Place Windows", std::string(kProductDir) + "\\pageplacement.DLL");
    Load();
    SheetDriver driver;
    driver.Run({page_.CreatePage(0)}, {[&](HWND sheet) {
        SendMessageA(Control(sheet, 520), HKM_SETHOTKEY, MAKEWORD('P', HOTKEYF_CONTROL), 0);
        SheetDriver::Press(sheet, PSBTN_OK);
    }});
    EXPECT_FALSE(PlatUserHotKeyRegistered(MOD_CONTROL, 'P'));
    EXPECT_EQ(Stored("Place Windows"), (std::vector<DWORD>{1, 'P', 4}));
}

// Each feature's picture, above its key, shows the feature: three pictures, each drawn (not
// one flat colour) and each different from the others, over the keys 500, 510 and 520.
TEST_F(HotKeysPage, EachKeyHasThePictureOfItsFeatureAboveIt) {
    Load();
    std::vector<Pixels> pictures;
    std::vector<std::string> problems;
    SheetDriver driver;
    driver.Run({page_.CreatePage(0)}, {[&](HWND sheet) {
        HWND child = GetWindow(SheetDriver::CurrentPage(sheet), GW_CHILD);
        PaintAllNow(sheet);
        for (auto [picture, key] : {std::pair{1026, 500}, {1027, 510}, {1025, 520}}) {
            RECT r{}, k{};
            GetWindowRect(GetDlgItem(child, picture), &r);
            GetWindowRect(GetDlgItem(child, key), &k);
            pictures.push_back(ScreenPixels(machine().board(), r));
            const int middle = (r.left + r.right) / 2;
            if (r.bottom > k.top || middle < k.left || middle > k.right)
                problems.push_back("picture " + std::to_string(picture) + " is not over key " + std::to_string(key));
        }
        SheetDriver::Press(sheet, PSBTN_CANCEL);
    }});
    EXPECT_EQ(problems, std::vector<std::string>{});
    ASSERT_EQ(pictures.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_GT(DistinctColours(pictures[i]), 30u) << i;
        EXPECT_GT(LuminanceRange(pictures[i]), 100) << i;
        for (size_t j = 0; j < i; ++j) EXPECT_FALSE(pictures[i] == pictures[j]) << i << " and " << j;
    }
}

// The topic a help-id table gives a control, as WinHelp looks it up; 0 when the table has no
// entry for it.
DWORD TopicOf(ULONG_PTR table, int control) {
    for (const DWORD* pair = reinterpret_cast<const DWORD*>(table); pair[0] || pair[1]; pair += 2)
        if (pair[0] == (DWORD)control) return pair[1];
    return 0;
}

// The sheet's caption carries the help button, left of the close box, with its question mark;
// a click on it and then on the stop box's key asks WinHelp about that key with the page's
// help-id table, which gives the key's topic. The keys show "None" in the page's dialog font.
TEST_F(HotKeysPage, TheHelpButtonThenAClickOnAKeyOpensTheKeysTopic) {
    Load();
    LRESULT hit = 0;
    int questionInk = 0;
    HWND key = 0;
    SIZE shown{}, drawn{};
    LRESULT keyFont = 0, pageFont = 0;
    SheetDriver driver;
    driver.Run({page_.CreatePage(0)}, {[&](HWND sheet) {
        SetWindowPos(sheet, 0, 40, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER); // its caption on the screen, as a host places it
        PaintAllNow(sheet);
        HWND child = GetWindow(SheetDriver::CurrentPage(sheet), GW_CHILD);
        key = GetDlgItem(child, 510);
        keyFont = SendMessageA(key, WM_GETFONT, 0, 0);
        pageFont = SendMessageA(child, WM_GETFONT, 0, 0);
        shown = ShownInkSize(machine().board(), key, 2);
        drawn = TextInkSize((HFONT)pageFont, "None");
        RECT frame;
        GetWindowRect(sheet, &frame);
        const int closeLeft = frame.right - 3 - 2 - 16, top = frame.top + 3 + 2; // a dialog frame of 3 pixels
        const RECT button{closeLeft - 2 - 16, top, closeLeft - 2, top + 14};
        const POINT middle{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
        hit = SendMessageA(sheet, WM_NCHITTEST, 0, MAKELPARAM(middle.x, middle.y));
        const Pixels face = ScreenPixels(machine().board(), RECT{button.left + 2, button.top + 2, button.right - 2,
                                                                 button.bottom - 2});
        questionInk = (int)std::count(face.px.begin(), face.px.end(), 0u);
        RECT k;
        GetWindowRect(key, &k);
        PlatUserClick(middle.x, middle.y, PLAT_MOUSE_LEFT);
        PlatUserClick((k.left + k.right) / 2, (k.top + k.bottom) / 2, PLAT_MOUSE_LEFT);
        MSG m;
        while (PeekMessageA(&m, 0, 0, 0, PM_REMOVE))
            if (!IsDialogMessageA(sheet, &m)) DispatchMessageA(&m);
        SheetDriver::Press(sheet, PSBTN_CANCEL);
    }});
    EXPECT_EQ(hit, HTHELP);
    EXPECT_EQ(questionInk, 20) << "the question mark's pixels";
    EXPECT_EQ(keyFont, pageFont);
    EXPECT_GT(drawn.cx, 10);
    EXPECT_EQ(shown.cx, drawn.cx) << "\"None\" as wide as the dialog font draws it";
    EXPECT_EQ(shown.cy, drawn.cy);
    ASSERT_EQ(PlatUserWinHelpCount(), 1u);
    PlatWinHelpRecord help;
    ASSERT_TRUE(PlatUserGetWinHelp(0, &help));
    EXPECT_EQ(help.window, key);
    EXPECT_EQ(help.command, (UINT)HELP_WM_HELP);
    EXPECT_STREQ(help.file, "C:\\WINDOWS\\Corvane\\LUMETRA.HLP");
    EXPECT_EQ(TopicOf(help.data, 510), 406u);
}

} // namespace
