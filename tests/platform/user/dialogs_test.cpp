// Dialogs from the module's templates and from memory, the dialog manager's keys, modal
// loops nested in one another, and message boxes answered by the simulated user.
#include <gmock/gmock.h>

#include <cstring>
#include <initializer_list>
#include <iterator>
#include <vector>

#include "user_fixture.h"
#include "win32/gdi.h"

using ::testing::ElementsAre;

namespace {

class DialogsTest : public UserTest {
protected:
    // Pumps with the dialog manager in the loop, as a modeless dialog's program does.
    void PumpDialog(HWND dlg) {
        MSG m;
        while (PeekMessageA(&m, 0, 0, 0, PM_REMOVE)) {
            if (!IsDialogMessageA(dlg, &m)) {
                TranslateMessage(&m);
                DispatchMessageA(&m);
            }
        }
    }
    HWND Modeless(DialogHandler* h, HWND owner = 0) {
        HWND d = CreateDialogParamA(instance_, MAKEINTRESOURCEA(res::kDlgMain), owner, DialogTrampoline, (LPARAM)h);
        EXPECT_NE(0u, d);
        ShowWindow(d, SW_SHOW);
        PumpDialog(d);
        return d;
    }
    std::vector<int> commands_;
    DialogHandler recorder_ = [this](HWND, UINT msg, WPARAM wParam, LPARAM) -> INT_PTR {
        if (msg == WM_COMMAND) commands_.push_back(LOWORD(wParam));
        return msg == WM_INITDIALOG;
    };
};

std::string ClassName(HWND h) {
    char buf[64] = "";
    GetClassNameA(h, buf, sizeof buf);
    return buf;
}

TEST_F(DialogsTest, TemplatesBuildTheDialogAndItsControls) {
    LPARAM seenParam = 0;
    HWND seenFocus = 0;
    DialogHandler h = [&](HWND, UINT msg, WPARAM wParam, LPARAM lParam) -> INT_PTR {
        if (msg != WM_INITDIALOG) return FALSE;
        seenParam = lParam;
        seenFocus = (HWND)wParam;
        return TRUE;
    };
    HWND d = CreateDialogParamA(instance_, MAKEINTRESOURCEA(res::kDlgMain), 0, DialogTrampoline, (LPARAM)&h);
    ASSERT_NE(0u, d);
    EXPECT_EQ((LPARAM)&h, seenParam);
    EXPECT_EQ(GetDlgItem(d, IDOK), seenFocus);
    EXPECT_EQ(GetDlgItem(d, IDOK), GetFocus());
    EXPECT_EQ("#32770", ClassName(d));
    EXPECT_EQ("Main", Text(d));
    struct Item {
        int id;
        const char* cls;
        const char* text;
    };
    const Item items[] = {{IDOK, "BUTTON", "OK"},       {IDCANCEL, "BUTTON", "Cancel"},
                          {res::kEditNumber, "EDIT", "12"}, {res::kRadio2, "BUTTON", "Two"},
                          {res::kIconStatic, "STATIC", "#200"}};
    for (auto& i : items) {
        HWND c = GetDlgItem(d, i.id);
        ASSERT_NE(0u, c) << i.id;
        EXPECT_EQ(i.cls, ClassName(c));
        EXPECT_EQ(i.text, Text(c));
        EXPECT_EQ(i.id, GetDlgCtrlID(c));
    }
    EXPECT_EQ(0u, GetDlgItem(d, 999));
    EXPECT_EQ((DWORD)ERROR_CONTROL_ID_NOT_FOUND, GetLastError());
    // Dialog units of the 8-point font: 6 x 13 base units.
    RECT cr;
    GetClientRect(d, &cr);
    EXPECT_EQ(315, cr.right);
    EXPECT_EQ(163, cr.bottom);
    RECT ok;
    GetWindowRect(GetDlgItem(d, IDOK), &ok);
    MapWindowPoints(0, d, reinterpret_cast<POINT*>(&ok), 2);
    EXPECT_EQ(225, ok.left);
    EXPECT_EQ(16, ok.top);
    EXPECT_EQ(75, ok.right - ok.left);
    // The icon static takes its icon's size.
    RECT icon;
    GetWindowRect(GetDlgItem(d, res::kIconStatic), &icon);
    EXPECT_EQ(32, icon.right - icon.left);
    EXPECT_EQ(LoadIconA(instance_, MAKEINTRESOURCEA(res::kIconApp)),
              (HICON)SendDlgItemMessageA(d, res::kIconStatic, STM_GETICON, 0, 0));
    RECT du{0, 0, 4, 8};
    MapDialogRect(d, &du);
    EXPECT_EQ(6, du.right);
    EXPECT_EQ(13, du.bottom);
    DestroyWindow(d);
}

TEST_F(DialogsTest, TheDialogManagerMovesFocusAndPressesButtons) {
    HWND d = Modeless(&recorder_);
    HWND edit = GetDlgItem(d, res::kEditNumber);
    SetFocus(edit);
    struct Step {
        UINT vk, mods;
        int focusId;
    };
    const Step steps[] = {
        {VK_TAB, 0, res::kCheckAuto}, {VK_TAB, 0, res::kRadio1}, {VK_DOWN, 0, res::kRadio2},
        {VK_DOWN, 0, res::kRadio3},   {VK_DOWN, 0, res::kRadio1}, {VK_TAB, MOD_SHIFT, res::kCheckAuto},
    };
    for (const Step& s : steps) {
        PlatUserPressKey(s.vk, s.mods);
        PumpDialog(d);
        EXPECT_EQ(GetDlgItem(d, s.focusId), GetFocus()) << s.vk;
    }
    // The arrows clicked the automatic radio buttons on their way.
    EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(d, res::kRadio1));
    EXPECT_EQ(BST_UNCHECKED, IsDlgButtonChecked(d, res::kRadio3));
    // Enter outside a push button presses the default one; Escape is IDCANCEL; Enter on a
    // push button presses that one.
    commands_.clear();
    SetFocus(edit);
    PlatUserPressKey(VK_RETURN, 0);
    PlatUserPressKey(VK_ESCAPE, 0);
    PumpDialog(d);
    SetFocus(GetDlgItem(d, IDCANCEL));
    PumpDialog(d);
    PlatUserPressKey(VK_RETURN, 0);
    PumpDialog(d);
    std::vector<int> presses;
    for (int c : commands_)
        if (c == IDOK || c == IDCANCEL) presses.push_back(c);
    EXPECT_THAT(presses, ElementsAre(IDOK, IDCANCEL, IDCANCEL));
    DestroyWindow(d);
}

TEST_F(DialogsTest, ButtonsKeepTheirStateAndTellTheParent) {
    std::vector<std::pair<int, HWND>> clicks;
    DialogHandler h = [&](HWND d, UINT msg, WPARAM wParam, LPARAM lParam) -> INT_PTR {
        if (msg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) clicks.emplace_back(LOWORD(wParam), (HWND)lParam);
        return msg == WM_INITDIALOG;
    };
    HWND d = Modeless(&h);
    EXPECT_TRUE(CheckRadioButton(d, res::kRadio1, res::kRadio3, res::kRadio2));
    EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(d, res::kRadio2));
    HWND r3 = GetDlgItem(d, res::kRadio3);
    SendMessageA(r3, BM_CLICK, 0, 0);
    EXPECT_EQ(BST_UNCHECKED, IsDlgButtonChecked(d, res::kRadio2));
    EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(d, res::kRadio3));
    EXPECT_EQ(BST_UNCHECKED, IsDlgButtonChecked(d, res::kCheckOther)); // another group
    ASSERT_EQ(1u, clicks.size());
    EXPECT_EQ(res::kRadio3, clicks[0].first);
    EXPECT_EQ(r3, clicks[0].second);
    // The simulated user's mouse toggles the automatic check box.
    HWND check = GetDlgItem(d, res::kCheckAuto);
    RECT rc;
    GetWindowRect(check, &rc);
    for (UINT expected : {BST_CHECKED, BST_UNCHECKED}) {
        PlatAdvanceClock(1000); // no double click
        PlatUserClick(rc.left + 2, rc.top + 2, PLAT_MOUSE_LEFT);
        PumpDialog(d);
        EXPECT_EQ(expected, IsDlgButtonChecked(d, res::kCheckAuto));
    }
    EXPECT_EQ(3u, clicks.size());
    CheckDlgButton(d, res::kCheckAuto, BST_CHECKED);
    EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(d, res::kCheckAuto));
    // Three states cycle.
    HWND tri = CreateWindowExA(0, "BUTTON", "Tri", WS_CHILD | WS_VISIBLE | BS_AUTO3STATE, 0, 0, 10, 10, d, (HMENU)77,
                               instance_, nullptr);
    std::vector<LRESULT> states;
    for (int i = 0; i < 3; ++i) {
        SendMessageA(tri, BM_CLICK, 0, 0);
        states.push_back(SendMessageA(tri, BM_GETCHECK, 0, 0));
    }
    EXPECT_THAT(states, ElementsAre(BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED));
    DestroyWindow(d);
}

TEST_F(DialogsTest, DlgItemIntReadsWhatWindowsReads) {
    HWND d = Modeless(&recorder_);
    struct Case {
        const char* text;
        BOOL isSigned;
        BOOL ok;
        UINT value;
    };
    const Case cases[] = {
        {"42", FALSE, TRUE, 42},         {"  7", FALSE, TRUE, 7},       {"-5", TRUE, TRUE, (UINT)-5},
        {"-5", FALSE, FALSE, 0},         {"12a", FALSE, FALSE, 0},      {"", FALSE, FALSE, 0},
        {"4294967295", FALSE, TRUE, 0xFFFFFFFFu}, {"4294967296", FALSE, FALSE, 0}, {"2147483648", TRUE, FALSE, 0},
    };
    for (const Case& c : cases) {
        SetDlgItemTextA(d, res::kEditNumber, c.text);
        BOOL ok = 99;
        EXPECT_EQ(c.value, GetDlgItemInt(d, res::kEditNumber, &ok, c.isSigned)) << c.text;
        EXPECT_EQ(c.ok, ok) << c.text;
    }
    SetDlgItemInt(d, res::kEditNumber, (UINT)-12, TRUE);
    char buf[16];
    GetDlgItemTextA(d, res::kEditNumber, buf, sizeof buf);
    EXPECT_STREQ("-12", buf);
    DestroyWindow(d);
}

TEST_F(DialogsTest, ADialogAnswersThroughDwlMsgResultAndClosesWithCancel) {
    DialogHandler h = [&](HWND d, UINT msg, WPARAM wParam, LPARAM) -> INT_PTR {
        if (msg == WM_USER + 20) {
            SetWindowLongA(d, DWL_MSGRESULT, 1234);
            return TRUE;
        }
        if (msg == WM_COMMAND) commands_.push_back(LOWORD(wParam));
        return msg == WM_INITDIALOG;
    };
    HWND d = Modeless(&h);
    EXPECT_EQ(1234, SendMessageA(d, WM_USER + 20, 0, 0));
    EXPECT_EQ(0, SendMessageA(d, WM_USER + 21, 0, 0));
    EXPECT_EQ(MAKELONG(IDOK, DC_HASDEFID), SendMessageA(d, DM_GETDEFID, 0, 0));
    commands_.clear();
    SendMessageA(d, WM_CLOSE, 0, 0);
    PumpDialog(d);
    EXPECT_THAT(commands_, ElementsAre(IDCANCEL));
    EXPECT_TRUE(IsWindow(d)); // closing a dialog is its procedure's business
    DestroyWindow(d);
}

TEST_F(DialogsTest, AModalDialogDisablesItsOwnerAndReturnsTheEndValue) {
    HWND owner = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 300);
    bool ownerEnabledInside = true;
    DialogHandler h = [&](HWND d, UINT msg, WPARAM, LPARAM) -> INT_PTR {
        if (msg == WM_INITDIALOG) {
            PostMessageA(d, WM_USER, 0, 0);
            return TRUE;
        }
        if (msg == WM_USER) {
            ownerEnabledInside = IsWindowEnabled(owner) != 0;
            EndDialog(d, 31);
            return TRUE;
        }
        return FALSE;
    };
    EXPECT_EQ(31, DialogBoxParamA(instance_, MAKEINTRESOURCEA(res::kDlgInner), owner, DialogTrampoline, (LPARAM)&h));
    EXPECT_FALSE(ownerEnabledInside);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(owner, GetActiveWindow());
    EXPECT_EQ(0u, FindWindowA("#32770", "Inner")); // destroyed on the way out
    // A dialog found by name.
    DialogHandler quick = [](HWND d, UINT msg, WPARAM wParam, LPARAM) -> INT_PTR {
        if (msg == WM_INITDIALOG) PostMessageA(d, WM_COMMAND, IDOK, 0);
        if (msg == WM_COMMAND) EndDialog(d, LOWORD(wParam));
        return msg == WM_INITDIALOG;
    };
    EXPECT_EQ(IDOK, DialogBoxParamA(instance_, "aboutbox", owner, DialogTrampoline, (LPARAM)&quick));
    EXPECT_EQ(-1, DialogBoxParamA(instance_, "NoSuchBox", owner, DialogTrampoline, (LPARAM)&quick));
}

TEST_F(DialogsTest, QuitEndsTheModalLoopAndReachesTheProgramLoop) {
    DialogHandler h = [](HWND d, UINT msg, WPARAM, LPARAM) -> INT_PTR {
        if (msg == WM_INITDIALOG) PostQuitMessage(4);
        return msg == WM_INITDIALOG;
    };
    EXPECT_EQ(-1, DialogBoxParamA(instance_, MAKEINTRESOURCEA(res::kDlgInner), 0, DialogTrampoline, (LPARAM)&h));
    MSG m;
    EXPECT_FALSE(GetMessageA(&m, 0, 0, 0));
    EXPECT_EQ(4u, m.wParam);
}

TEST_F(DialogsTest, NestedModalLoopsEndInTurn) {
    HWND owner = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 300);
    std::vector<std::string> events;
    HWND outerWindow = 0;
    DialogHandler inner = [&](HWND d, UINT msg, WPARAM, LPARAM) -> INT_PTR {
        if (msg == WM_INITDIALOG) {
            events.push_back("inner up");
            SetTimer(d, 1, 100, nullptr);
            return TRUE;
        }
        if (msg == WM_TIMER) {
            KillTimer(d, 1);
            events.push_back("inner ends");
            EndDialog(d, 8);
            return TRUE;
        }
        return FALSE;
    };
    Responder r{[&](HWND box, const PlatMessageBoxRecord* rec) {
        events.push_back(std::string("box up: ") + rec->text);
        EXPECT_FALSE(IsWindowEnabled(outerWindow)); // the box is modal to the outer dialog
        EXPECT_TRUE(IsWindow(box));
        INT_PTR got = DialogBoxParamA(instance_, MAKEINTRESOURCEA(res::kDlgInner), box, DialogTrampoline, (LPARAM)&inner);
        events.push_back("inner returned " + std::to_string(got));
        EXPECT_TRUE(IsWindowEnabled(box));
        return IDNO;
    }};
    PlatUserSetMessageBoxResponder(Responder::Call, &r);
    DialogHandler outer = [&](HWND d, UINT msg, WPARAM, LPARAM) -> INT_PTR {
        if (msg == WM_INITDIALOG) {
            outerWindow = d;
            PostMessageA(d, WM_USER, 0, 0);
            return TRUE;
        }
        if (msg == WM_USER) {
            int answer = MessageBoxA(d, "Restart now?", "Lumetra", MB_YESNO | MB_ICONQUESTION);
            events.push_back("box returned " + std::to_string(answer));
            EndDialog(d, 5);
            return TRUE;
        }
        return FALSE;
    };
    INT_PTR got = DialogBoxParamA(instance_, MAKEINTRESOURCEA(res::kDlgMain), owner, DialogTrampoline, (LPARAM)&outer);
    EXPECT_EQ(5, got);
    EXPECT_THAT(events, ElementsAre("box up: Restart now?", "inner up", "inner ends", "inner returned 8",
                                    "box returned 7")); // IDNO
    EXPECT_TRUE(IsWindowEnabled(owner));
    PlatMessageBoxRecord rec;
    ASSERT_TRUE(PlatUserGetMessageBox(0, &rec));
    EXPECT_EQ(IDNO, rec.answer);
    EXPECT_EQ(outerWindow, rec.owner);
}

TEST_F(DialogsTest, MessageBoxesTakeScriptedAnswersOrTheirDefault) {
    struct Case {
        UINT type;
        int pushed; // 0: none
        int expected;
    };
    const Case cases[] = {
        {MB_YESNO, IDNO, IDNO},
        {MB_YESNO, 0, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, 0, IDNO},
        {MB_OKCANCEL | MB_DEFBUTTON3, 0, IDOK}, // no third button: the first
        {MB_YESNO, IDOK, IDYES},                // no such button: the default
        {MB_ABORTRETRYIGNORE | MB_ICONERROR, IDIGNORE, IDIGNORE},
    };
    HWND owner = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100);
    UINT index = 0;
    for (const Case& c : cases) {
        if (c.pushed) PlatUserPushMessageBoxAnswer(c.pushed);
        EXPECT_EQ(c.expected, MessageBoxA(owner, "Text", "Caption", c.type)) << std::hex << c.type;
        PlatMessageBoxRecord rec;
        ASSERT_TRUE(PlatUserGetMessageBox(index++, &rec));
        EXPECT_EQ(owner, rec.owner);
        EXPECT_EQ(c.type, rec.type);
        EXPECT_STREQ("Text", rec.text);
        EXPECT_STREQ("Caption", rec.caption);
        EXPECT_EQ(c.expected, rec.answer);
    }
    EXPECT_EQ(IDOK, MessageBoxA(0, "No owner", nullptr, MB_OK));
    PlatMessageBoxRecord rec;
    ASSERT_TRUE(PlatUserGetMessageBox(index, &rec));
    EXPECT_STREQ("Error", rec.caption);
    EXPECT_EQ(0u, rec.owner);
    EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST_F(DialogsTest, AMessageBoxCanBeAnsweredWithTheKeyboard) {
    struct Case {
        UINT type;
        UINT key;
        int expected;
    };
    const Case cases[] = {
        {MB_OKCANCEL, VK_ESCAPE, IDCANCEL},
        {MB_OK, VK_ESCAPE, IDOK},
        {MB_YESNO | MB_DEFBUTTON2, VK_RETURN, IDNO},
    };
    for (const Case& c : cases) {
        HWND seen = 0;
        Responder r{[&](HWND box, const PlatMessageBoxRecord*) {
            seen = box;
            PlatUserPressKey(c.key, 0); // the box has the focus: the keys reach it through its loop
            return 0;
        }};
        PlatUserSetMessageBoxResponder(Responder::Call, &r);
        EXPECT_EQ(c.expected, MessageBoxA(0, "Key?", "Box", c.type)) << c.key;
        EXPECT_NE(0u, seen);
        EXPECT_FALSE(IsWindow(seen));
    }
    PlatUserSetMessageBoxResponder(nullptr, nullptr);
}

// An in-memory template written word by word.
struct TemplateWords {
    std::vector<WORD> t;
    void Dword(DWORD v) {
        t.push_back(LOWORD(v));
        t.push_back(HIWORD(v));
    }
    void Text(const char* s) {
        for (; *s; ++s) t.push_back((WORD)(unsigned char)*s);
        t.push_back(0);
    }
    void Words(std::initializer_list<WORD> words) { t.insert(t.end(), words); }
    void Align() { // items start on 4 bytes
        while (t.size() % 2) t.push_back(0);
    }
};

// An in-memory template as the page framework and the shell's property sheets build them.
std::vector<WORD> BuildTemplate(DWORD style = WS_POPUP | WS_CAPTION) {
    TemplateWords w;
    w.Dword(style | DS_SETFONT);                      // style
    w.Dword(0);                                       // extended style
    w.Words({2, 10, 10, 100, 50, 0, 0});              // items, place and size, no menu, dialog class
    w.Text("Page");                                   // title
    w.Words({8});                                     // points
    w.Text("MS Sans Serif");
    w.Align();
    w.Dword(WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP);
    w.Dword(0);
    w.Words({5, 5, 40, 14, IDOK, 0xFFFF, 0x0080}); // BUTTON
    w.Text("Go");
    w.Words({0});
    w.Align();
    w.Dword(WS_CHILD | WS_VISIBLE | SS_LEFT);
    w.Dword(0);
    w.Words({5, 25, 80, 8, 300, 0xFFFF, 0x0082}); // STATIC
    w.Text("Label");
    w.Words({0});
    return w.t;
}

TEST_F(DialogsTest, InMemoryTemplatesBuildDialogsToo) {
    std::vector<WORD> tmpl = BuildTemplate();
    HWND made = 0;
    DialogHandler h = [&](HWND d, UINT msg, WPARAM wParam, LPARAM) -> INT_PTR {
        if (msg == WM_INITDIALOG) {
            made = d;
            EXPECT_EQ("Go", Text(GetDlgItem(d, IDOK)));
            EXPECT_EQ("Label", Text(GetDlgItem(d, 300)));
            EXPECT_EQ("Page", Text(d));
            PostMessageA(d, WM_USER, 0, 0);
        }
        if (msg == WM_USER) PlatUserPressKey(VK_RETURN, 0); // the focus is on the button by now
        if (msg == WM_COMMAND && LOWORD(wParam) == IDOK) EndDialog(d, 9);
        return msg == WM_INITDIALOG;
    };
    EXPECT_EQ(9, DialogBoxIndirectParamA(instance_, reinterpret_cast<const DLGTEMPLATE*>(tmpl.data()), 0,
                                         DialogTrampoline, (LPARAM)&h));
    EXPECT_NE(0u, made);
    EXPECT_FALSE(IsWindow(made));
}

// A nonzero answer to WM_INITDIALOG puts the focus on the first tab stop, unless the dialog is a
// control made hidden (a sheet's page, a page's own child dialog): its host shows it when it
// chooses, and the focus stays where the user left it.
TEST_F(DialogsTest, AHiddenControlDialogLeavesTheFocusWhereItWas) {
    HWND host = Modeless(&recorder_);
    const HWND before = GetDlgItem(host, IDCANCEL);
    ASSERT_NE(0u, before);
    struct Case {
        const char* name;
        DWORD style;
        bool takesFocus;
    };
    const Case cases[] = {
        {"a dialog of its own", WS_POPUP | WS_CAPTION, true},
        {"a hidden control dialog", WS_CHILD | DS_CONTROL, false},
        {"a visible control dialog", WS_CHILD | DS_CONTROL | WS_VISIBLE, true},
    };
    DialogHandler asksForFocus = [](HWND, UINT msg, WPARAM, LPARAM) -> INT_PTR { return msg == WM_INITDIALOG; };
    for (const Case& c : cases) {
        SetFocus(before);
        const std::vector<WORD> tmpl = BuildTemplate(c.style);
        HWND d = CreateDialogIndirectParamA(instance_, reinterpret_cast<const DLGTEMPLATE*>(tmpl.data()),
                                            host, DialogTrampoline, (LPARAM)&asksForFocus);
        ASSERT_NE(0u, d) << c.name;
        EXPECT_EQ(GetFocus(), c.takesFocus ? GetDlgItem(d, IDOK) : before) << c.name;
        DestroyWindow(d);
    }
    DestroyWindow(host);
}

// The template's font is made for the dialog, handed to each control and deleted with it.
TEST_F(DialogsTest, TheTemplatesFontGoesToEveryControlAndWithTheDialog) {
    HWND d = CreateDialogParamA(instance_, MAKEINTRESOURCEA(res::kDlgMain), 0, DialogTrampoline, 0);
    ASSERT_NE(d, 0u);
    HFONT font = (HFONT)SendMessageA(d, WM_GETFONT, 0, 0);
    ASSERT_NE(font, 0u);
    LOGFONTA lf{};
    ASSERT_EQ(GetObjectA(font, sizeof lf, &lf), (int)sizeof lf);
    EXPECT_EQ(lf.lfHeight, -11) << "8 points at 96 dots per inch";
    EXPECT_STREQ(lf.lfFaceName, "MS Sans Serif");
    for (int id : {IDOK, res::kEditNumber, res::kCheckAuto, res::kIconStatic})
        EXPECT_EQ(SendDlgItemMessageA(d, id, WM_GETFONT, 0, 0), (LRESULT)font) << id;
    DestroyWindow(d);
    EXPECT_EQ(GetObjectType(font), 0u) << "deleted with the dialog";
}

// Every dialog here has the Windows 95 look: the dialog manager gives a bordered control of the
// template the sunken client edge in place of its border (a caption, border and dialog frame
// together, stays); a bordered control made outside a dialog keeps its flat border.
TEST_F(DialogsTest, TheDialogManagerTurnsAControlsBorderIntoTheClientEdge) {
    const struct {
        const char* what;
        WORD cls; // the class's ordinal
        DWORD style, exStyle;
        DWORD wantCaption, wantEdge; // what GWL_STYLE holds of WS_CAPTION, GWL_EXSTYLE of WS_EX_CLIENTEDGE
        int side;                    // the frame's width left of the client area
    } items[] = {
        {"a bordered edit", 0x81, WS_BORDER, 0, 0, WS_EX_CLIENTEDGE, 2},
        {"a bordered list box that asks for the edge too", 0x83, WS_BORDER, WS_EX_CLIENTEDGE, 0, WS_EX_CLIENTEDGE, 2},
        {"a static without a border", 0x82, 0, 0, 0, 0, 0},
        {"a captioned static", 0x82, WS_CAPTION, 0, WS_CAPTION, 0, 3},
    };
    TemplateWords w;
    w.Words({1, 0xFFFF});
    w.Dword(0); // help id
    w.Dword(0); // extended style
    w.Dword(WS_POPUP | WS_CAPTION | DS_SETFONT);
    w.Words({(WORD)std::size(items), 10, 10, 200, 120, 0, 0});
    w.Text("Edges");
    w.Words({8, FW_NORMAL, 0});
    w.Text("MS Sans Serif");
    for (size_t i = 0; i < std::size(items); ++i) {
        w.Align();
        w.Dword(0);
        w.Dword(items[i].exStyle);
        w.Dword(WS_CHILD | WS_VISIBLE | items[i].style);
        w.Words({5, (WORD)(5 + 25 * i), 80, 20});
        w.Dword((DWORD)(200 + i));
        w.Words({0xFFFF, items[i].cls});
        w.Text("");
        w.Words({0});
    }
    DialogHandler plain = [](HWND, UINT msg, WPARAM, LPARAM) -> INT_PTR { return msg == WM_INITDIALOG; };
    HWND d = CreateDialogIndirectParamA(instance_, reinterpret_cast<const DLGTEMPLATE*>(w.t.data()), 0,
                                        DialogTrampoline, (LPARAM)&plain);
    ASSERT_NE(d, 0u);
    for (size_t i = 0; i < std::size(items); ++i) {
        HWND c = GetDlgItem(d, (int)(200 + i));
        ASSERT_NE(c, 0u) << items[i].what;
        EXPECT_EQ((DWORD)GetWindowLongA(c, GWL_STYLE) & WS_CAPTION, items[i].wantCaption) << items[i].what;
        EXPECT_EQ((DWORD)GetWindowLongA(c, GWL_EXSTYLE) & WS_EX_CLIENTEDGE, items[i].wantEdge) << items[i].what;
        POINT client{0, 0};
        ClientToScreen(c, &client);
        RECT r;
        GetWindowRect(c, &r);
        EXPECT_EQ(client.x - r.left, items[i].side) << items[i].what;
    }
    HWND outside = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 5, 5, 80, 20, d, 0, instance_, nullptr);
    EXPECT_TRUE(GetWindowLongA(outside, GWL_STYLE) & WS_BORDER);
    EXPECT_FALSE(GetWindowLongA(outside, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    DestroyWindow(d);
}

// ---- context help ------------------------------------------------------------------------------------

constexpr int kHelpEdit = 101, kHelpLabel = 110, kHelpButton = 120, kHelpBox = 130;

// An extended template asking for context help: an edit and a label with help ids of the
// template, a disabled button, and a group box round the edit.
std::vector<WORD> HelpTemplate() {
    TemplateWords w;
    w.Words({1, 0xFFFF});
    w.Dword(0); // help id
    w.Dword(0); // extended style
    w.Dword(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CONTEXTHELP);
    w.Words({4, 20, 20, 160, 80, 0, 0});
    w.Text("Helped");
    w.Words({8, FW_NORMAL, 0});
    w.Text("MS Sans Serif");
    const struct {
        DWORD helpId, style;
        short x, y, cx, cy;
        int id;
        WORD cls;
        const char* text;
    } items[] = {
        {503, BS_GROUPBOX, 4, 4, 90, 40, kHelpBox, 0x0080, "Box"},
        {501, ES_LEFT | WS_BORDER, 10, 16, 60, 12, kHelpEdit, 0x0081, "12"},
        {502, SS_LEFT, 100, 8, 50, 8, kHelpLabel, 0x0082, "Label"},
        {0, BS_PUSHBUTTON | WS_DISABLED, 100, 30, 50, 14, kHelpButton, 0x0080, "Off"},
    };
    for (const auto& i : items) {
        w.Align();
        w.Dword(i.helpId);
        w.Dword(0);
        w.Dword(WS_CHILD | WS_VISIBLE | i.style);
        w.Words({(WORD)i.x, (WORD)i.y, (WORD)i.cx, (WORD)i.cy});
        w.Dword((DWORD)i.id);
        w.Words({0xFFFF, i.cls});
        w.Text(i.text);
        w.Words({0});
    }
    return w.t;
}

// Destroys a window when it goes out of scope.
struct WindowGone {
    HWND window;
    ~WindowGone() { DestroyWindow(window); }
};

POINT MiddleOf(HWND hwnd) {
    RECT r;
    GetWindowRect(hwnd, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// The caption's help button (left of the close box) puts USER in help mode: the pointer is the
// question mark and the dialog has the mouse; the next left click asks the window under it for
// help with WM_HELP, which a control's default hands to its dialog. Disabled controls, labels
// and a group box where nothing it frames lies answer too; Escape, a click off the dialog or
// one on the shell's taskbar lying over a control ends the mode without help.
TEST_F(DialogsTest, TheHelpButtonThenAClickAsksTheWindowUnderItForHelp) {
    const std::vector<WORD> tmpl = HelpTemplate();
    enum Act { kClick, kEscape };
    struct Case {
        const char* name;
        Act act;
        int control;      // the window clicked: a control, -1 the desktop
        POINT offset;     // from the control's middle
        DWORD contextId;  // the WM_HELP expected, with control's id; none for control -1 or Escape
        bool taskbar;     // the taskbar's top row lies just above the point clicked
    };
    const Case cases[] = {
        {"edit", kClick, kHelpEdit, {0, 0}, 501, false},
        {"label", kClick, kHelpLabel, {0, 0}, 502, false},
        {"disabled button", kClick, kHelpButton, {0, 0}, 777, false},
        {"group box", kClick, kHelpBox, {0, 16}, 503, false},
        {"desktop", kClick, -1, {0, 0}, 0, false},
        {"escape", kEscape, 0, {0, 0}, 0, false},
        {"the taskbar over the edit", kClick, kHelpEdit, {0, 0}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<HELPINFO> helps;
        bool helpPointer = false;
        POINT clicked{};
        DialogHandler h = [&](HWND d, UINT msg, WPARAM wParam, LPARAM lParam) -> INT_PTR {
            if (msg == WM_HELP) helps.push_back(*reinterpret_cast<const HELPINFO*>(lParam));
            // The user acts once the mode the button starts is on (the mode's loop takes the
            // message posted before it begins).
            if (msg == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CONTEXTHELP) PostMessageA(d, WM_APP, 0, 0);
            if (msg == WM_APP) {
                helpPointer = GetCapture() == d && GetCursor() == LoadCursorA(0, IDC_HELP);
                if (c.act == kEscape) {
                    PlatUserPressKey(VK_ESCAPE, 0);
                } else {
                    const POINT m = c.control < 0 ? POINT{2, 2} : MiddleOf(GetDlgItem(d, c.control));
                    clicked = POINT{m.x + c.offset.x, m.y + c.offset.y};
                    if (c.taskbar) PlatUserSetTaskbarHeight(GetSystemMetrics(SM_CYSCREEN) - clicked.y + 2);
                    PlatUserClick(clicked.x, clicked.y, PLAT_MOUSE_LEFT);
                }
            }
            return msg == WM_INITDIALOG || msg == WM_HELP;
        };
        HWND d = CreateDialogIndirectParamA(instance_, reinterpret_cast<const DLGTEMPLATE*>(tmpl.data()), 0,
                                            DialogTrampoline, (LPARAM)&h);
        ASSERT_NE(d, 0u);
        const WindowGone gone{d}; // before `h` goes, whatever the case's checks say
        ShowWindow(d, SW_SHOW);
        SetWindowContextHelpId(GetDlgItem(d, kHelpButton), 777);
        PumpDialog(d);
        EXPECT_TRUE(GetWindowLongA(d, GWL_EXSTYLE) & WS_EX_CONTEXTHELP);
        RECT frame;
        GetWindowRect(d, &frame);
        const POINT help{frame.right - 3 - 2 - 16 - 2 - 8, frame.top + 3 + 2 + 7}; // left of the close box
        EXPECT_EQ(SendMessageA(d, WM_NCHITTEST, 0, MAKELPARAM(help.x, help.y)), HTHELP);
        PlatUserClick(help.x, help.y, PLAT_MOUSE_LEFT);
        PumpDialog(d);
        EXPECT_TRUE(helpPointer) << "the question mark while the mode lasts";
        EXPECT_EQ(GetCapture(), 0u) << "the mode ended";
        EXPECT_NE(GetCursor(), LoadCursorA(0, IDC_HELP));
        PlatUserSetTaskbarHeight(0);
        if (!c.contextId) {
            EXPECT_TRUE(helps.empty());
        } else {
            ASSERT_EQ(helps.size(), 1u);
            const HELPINFO& hi = helps[0];
            EXPECT_EQ(hi.cbSize, sizeof(HELPINFO));
            EXPECT_EQ(hi.iContextType, HELPINFO_WINDOW);
            EXPECT_EQ(hi.iCtrlId, c.control);
            EXPECT_EQ(hi.hItemHandle, GetDlgItem(d, c.control));
            EXPECT_EQ(hi.dwContextId, c.contextId);
            EXPECT_EQ(hi.MousePos.x, clicked.x);
            EXPECT_EQ(hi.MousePos.y, clicked.y);
        }
    }
}

} // namespace
