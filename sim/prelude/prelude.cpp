// The program prelude: the machine and the scripted user of prelude.h.
#include "prelude.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>

#include <strings.h>

#include "display/suite_escapes.h"
#include "machine/machine.h"
#include "plat/comctl.h"
#include "plat/gdi.h"
#include "plat/machine.h"
#include "plat/tray.h"
#include "plat/user.h"
#include "win32/commctrl.h"
#include "win32/gdi.h"
#include "win32/user.h"

namespace {

struct DialogAction {
    int control = 0;
    int button = 0;
    int edit = 0;
    std::string text;
};

// One thing the user does on a property sheet.
struct SheetAction {
    std::string verb; // page, tab, click, key, press, apply, ok, cancel, help, screens, screen
    int argument = 0;
    int key = 0;       // key, press: the virtual key
    UINT modifiers = 0; // press: the MOD_* keys held
    std::string file;  // screens: the files' common beginning; screen: the file
};

// The screen at the next dialog or box: written at once, or, with a mark, once a progress bar
// of that window has come to `percent` of its range.
struct ScreenLine {
    std::string file;
    int percent = -1;
};

struct Script {
    std::deque<int> boxes;
    std::deque<DialogAction> dialogs;
    // The actions on each sheet to come, in order.
    std::deque<std::deque<SheetAction>> sheets;
    std::deque<ScreenLine> screens; // the next dialogs and boxes take them in turn
    // A screen line whose window is shown, waiting for its progress bar.
    HWND waiting = 0;
    ScreenLine awaited;
    std::string log;
};

Script* g_script = nullptr;
const sim::SuiteEscapes* g_escapes = nullptr; // what the display driver shows the monitor

std::string Escaped(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\\') out += "\\\\";
        else if (c == '\t') out += "\\t";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') continue;
        else out += c;
    }
    return out;
}

void Write(const std::string& line) {
    std::ofstream(g_script->log, std::ios::app) << line << "\n";
}

std::string WindowText(HWND hwnd) {
    char text[1024] = "";
    GetWindowTextA(hwnd, text, sizeof text);
    return text;
}

// A window and its children painted now (the children of a window that was just shown
// have not been asked to paint yet).
BOOL CALLBACK PaintChildNow(HWND child, LPARAM) {
    if (IsWindowVisible(child)) {
        InvalidateRect(child, nullptr, TRUE);
        UpdateWindow(child);
    }
    return TRUE;
}

BOOL CALLBACK PaintNow(HWND window, LPARAM) {
    if (!IsWindowVisible(window)) return TRUE;
    UpdateWindow(window);
    EnumChildWindows(window, PaintChildNow, 0);
    return TRUE;
}

// What the monitor shows of the screen's pixels (`width` × `height`, 3 bytes each): the
// view's pixels, each repeated `magnification` times across and down; its size into the
// two last arguments.
std::string MonitorPixels(const std::string& rgb, int width, int height, const sim::MonitorView& view, int* shownWidth,
                          int* shownHeight) {
    const int m = (int)view.magnification;
    *shownWidth = (int)view.width * m;
    *shownHeight = (int)view.height * m;
    std::string shown((size_t)*shownWidth * (size_t)*shownHeight * 3, '\0');
    char* to = shown.data();
    for (int y = 0; y < *shownHeight; ++y) {
        const int sy = std::clamp(view.y + y / m, 0, height - 1);
        for (int x = 0; x < *shownWidth; ++x, to += 3)
            memcpy(to, &rgb[((size_t)sy * width + std::clamp(view.x + x / m, 0, width - 1)) * 3], 3);
    }
    return shown;
}

// The screen as the user sees it on the monitor, every window painted first, into `file` as
// a binary PPM.
void WriteScreen(const std::string& file) {
    EnumWindows(PaintNow, 0);
    int width = 0, height = 0;
    if (!PlatGdiReadScreen(&width, &height, nullptr, 0)) return;
    std::string rgb((size_t)width * (size_t)height * 3, '\0');
    if (!PlatGdiReadScreen(&width, &height, reinterpret_cast<BYTE*>(rgb.data()), rgb.size())) return;
    const sim::MonitorView view =
        g_escapes ? g_escapes->Monitor() : sim::MonitorView{0, 0, (uint32_t)width, (uint32_t)height, 1};
    if (view.x != 0 || view.y != 0 || view.width != (uint32_t)width || view.height != (uint32_t)height)
        rgb = MonitorPixels(rgb, width, height, view, &width, &height);
    std::ofstream(file, std::ios::binary) << "P6\n" << width << " " << height << "\n255\n" << rgb;
}

// The screen as the user sees `window`, into the next file the script named for it. The
// dialog manager would show the window and the modal loop paint it and the windows behind it
// at once; both happen here first.
void TakeScreen(HWND window) {
    if (g_script->screens.empty()) return;
    const ScreenLine line = g_script->screens.front();
    g_script->screens.pop_front();
    ShowWindow(window, SW_SHOW);
    if (line.percent < 0) {
        WriteScreen(line.file);
        return;
    }
    g_script->waiting = window;
    g_script->awaited = line;
}

// The button a box takes by default (MB_DEFBUTTONn of its buttons).
int DefaultAnswer(UINT type) {
    static const int kButtons[][3] = {{IDOK}, {IDOK, IDCANCEL}, {IDABORT, IDRETRY, IDIGNORE},
                                      {IDYES, IDNO, IDCANCEL}, {IDYES, IDNO}, {IDRETRY, IDCANCEL}};
    UINT kind = type & MB_TYPEMASK, which = (type >> 8) & 3;
    if (kind >= sizeof kButtons / sizeof kButtons[0]) return IDOK;
    const int* buttons = kButtons[kind];
    return which < 3 && buttons[which] ? buttons[which] : buttons[0];
}

int AnswerBox(void*, HWND hwnd, const PlatMessageBoxRecord* box) {
    TakeScreen(hwnd);
    int answer = DefaultAnswer(box->type);
    if (!g_script->boxes.empty()) {
        answer = g_script->boxes.front();
        g_script->boxes.pop_front();
    }
    Write("box\t" + std::to_string(answer) + "\t" + Escaped(box->caption) + "\t" + Escaped(box->text));
    return answer;
}

BOOL CALLBACK AddChildText(HWND child, LPARAM line) {
    std::string text = WindowText(child);
    if (!text.empty())
        *reinterpret_cast<std::string*>(line) += "\t" + std::to_string(GetDlgCtrlID(child)) + "=" + Escaped(text);
    return TRUE;
}

// A progress bar of the window waiting for its screen moved: once it has come to the mark,
// the screen is written, and the bar's place and the window's texts with it.
void ProgressMoved(HWND bar) {
    if (!g_script->waiting || GetParent(bar) != g_script->waiting) return;
    char name[32] = "";
    GetClassNameA(bar, name, sizeof name);
    if (strcasecmp(name, PROGRESS_CLASSA) != 0) return;
    const LONG position = (LONG)SendMessageA(bar, PBM_GETPOS, 0, 0);
    const LONG low = (LONG)SendMessageA(bar, PBM_GETRANGE, TRUE, 0);
    const LONG high = (LONG)SendMessageA(bar, PBM_GETRANGE, FALSE, 0);
    if (high <= low || (int64_t)(position - low) * 100 < (int64_t)g_script->awaited.percent * (high - low)) return;
    const HWND window = g_script->waiting;
    g_script->waiting = 0;
    WriteScreen(g_script->awaited.file);
    std::ostringstream seen;
    seen << "progress\t" << Escaped(g_script->awaited.file) << "\t" << position << "\t" << low << "\t" << high;
    std::string line = seen.str();
    EnumChildWindows(window, AddChildText, reinterpret_cast<LPARAM>(&line));
    Write(line);
}

void ActOnSheet(HWND sheet);

void ActOnDialog(HWND dialog) {
    // Message boxes (the platform centres them) are written down as boxes; a sheet's pages
    // are its own.
    const LONG_PTR style = GetWindowLongA(dialog, GWL_STYLE);
    if (style & (DS_CENTER | WS_CHILD)) return;
    if (PlatIsPropertySheet(dialog)) {
        ActOnSheet(dialog);
        return;
    }
    TakeScreen(dialog);
    std::string line = "dialog\t" + Escaped(WindowText(dialog));
    EnumChildWindows(dialog, AddChildText, reinterpret_cast<LPARAM>(&line));
    Write(line);
    for (auto it = g_script->dialogs.begin(); it != g_script->dialogs.end(); ++it) {
        if (!GetDlgItem(dialog, it->control)) continue;
        DialogAction a = *it;
        g_script->dialogs.erase(it);
        if (a.edit) SetDlgItemTextA(dialog, a.edit, a.text.c_str());
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(a.button, BN_CLICKED), (LPARAM)GetDlgItem(dialog, a.button));
        return;
    }
}

// ---- property sheets ---------------------------------------------------------------------------------
// A sheet's actions run one at a time, each in a message of its own to a helper window of the
// sheet's thread, so the sheet goes on between them as it would between the user's clicks.

constexpr UINT kSheetStep = WM_APP + 0x5E;

struct SheetRun {
    HWND sheet;
    std::deque<SheetAction> actions;
};

struct ControlSearch {
    int id;
    HWND found;
};

BOOL CALLBACK FindControl(HWND child, LPARAM p) {
    auto* s = reinterpret_cast<ControlSearch*>(p);
    if (GetDlgCtrlID(child) != s->id) return TRUE;
    s->found = child;
    return FALSE;
}

// The control `id` of the page shown, however deep in the page's own dialogs it sits.
HWND PageControl(HWND sheet, int id) {
    HWND page = (HWND)SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0);
    ControlSearch search{id, GetDlgItem(page, id)};
    if (!search.found) EnumChildWindows(page, FindControl, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The screen now, the size and depth the display driver reports for it, and the part of it
// the monitor shows.
void WriteScreenAndMode(const std::string& file) {
    WriteScreen(file);
    std::ostringstream line;
    line << "screen\t" << Escaped(file);
    HDC dc = GetDC(0);
    for (int cap : {HORZRES, VERTRES, BITSPIXEL}) line << "\t" << GetDeviceCaps(dc, cap);
    ReleaseDC(0, dc);
    if (g_escapes) {
        const sim::MonitorView v = g_escapes->Monitor();
        line << "\t" << v.x << "\t" << v.y << "\t" << v.width << "\t" << v.height << "\t" << v.magnification;
    }
    Write(line.str());
}

// What the user's last click or key posted is handled before the action goes on, as it is
// before the user's next one.
void HandlePosted() {
    MSG m;
    while (PeekMessageA(&m, 0, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}

// Clicks page `index`'s tab as the user would.
void ClickTab(HWND sheet, UINT index) {
    RECT tab;
    if (!PlatPropertySheetTabRect(sheet, index, &tab)) return;
    PlatUserClick((tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2, PLAT_MOUSE_LEFT);
    HandlePosted();
}

// Presses a key with modifiers on the keyboard; with a control named, the user first clicks
// into it, so that the key goes there (a hot key goes to its window wherever the focus is).
void PressKey(HWND sheet, const SheetAction& a) {
    if (a.argument) {
        HWND control = PageControl(sheet, a.argument);
        RECT r;
        if (!control || !GetWindowRect(control, &r)) return;
        PlatUserClick((r.left + r.right) / 2, (r.top + r.bottom) / 2, PLAT_MOUSE_LEFT);
        HandlePosted();
    }
    PlatUserPressKey((UINT)a.key, a.modifiers);
    HandlePosted();
}

void DoSheetAction(HWND sheet, const SheetAction& a) {
    static const std::pair<const char*, WPARAM> kButtons[] = {
        {"ok", PSBTN_OK}, {"cancel", PSBTN_CANCEL}, {"help", PSBTN_HELP}};
    if (a.verb == "page") SendMessageA(sheet, PSM_SETCURSEL, (WPARAM)a.argument, 0);
    if (a.verb == "tab") ClickTab(sheet, (UINT)a.argument);
    if (a.verb == "click") SendMessageA(PageControl(sheet, a.argument), BM_CLICK, 0, 0);
    if (a.verb == "key") SendMessageA(PageControl(sheet, a.argument), WM_KEYDOWN, (WPARAM)a.key, 0);
    if (a.verb == "press") PressKey(sheet, a);
    // Apply is clicked, not pressed (a press posts the click): the dialogs an apply shows
    // are over before the next action, as they are before the user's next click.
    HWND apply = GetDlgItem(sheet, ID_APPLY_NOW);
    if (a.verb == "apply" && IsWindowEnabled(apply))
        SendMessageA(sheet, WM_COMMAND, MAKEWPARAM(ID_APPLY_NOW, BN_CLICKED), (LPARAM)apply);
    if (a.verb == "screens")
        for (UINT i = 0; i < PlatPropertySheetPageCount(sheet); ++i) {
            ClickTab(sheet, i);
            WriteScreen(a.file + "-" + std::to_string(i + 1) + ".ppm");
        }
    if (a.verb == "screen") WriteScreenAndMode(a.file);
    for (const auto& [verb, button] : kButtons)
        if (a.verb == verb) SendMessageA(sheet, PSM_PRESSBUTTON, button, 0);
}

LRESULT CALLBACK SheetHelperProc(HWND helper, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != kSheetStep) return DefWindowProcA(helper, msg, wParam, lParam);
    auto* run = reinterpret_cast<SheetRun*>(GetWindowLongA(helper, GWL_USERDATA));
    if (run && !run->actions.empty() && IsWindow(run->sheet)) {
        SheetAction a = run->actions.front();
        run->actions.pop_front();
        DoSheetAction(run->sheet, a);
        if (!run->actions.empty()) {
            PostMessageA(helper, kSheetStep, 0, 0);
            return 0;
        }
    }
    delete run;
    DestroyWindow(helper);
    return 0;
}

// Writes the sheet down (caption, page titles) and starts its actions.
void ActOnSheet(HWND sheet) {
    std::string line = "sheet\t" + Escaped(WindowText(sheet));
    for (UINT i = 0; i < PlatPropertySheetPageCount(sheet); ++i) {
        char title[64] = "";
        PlatPropertySheetPageTitle(sheet, i, title, sizeof title);
        line += "\t" + Escaped(title);
    }
    Write(line);
    if (g_script->sheets.empty()) return;
    WNDCLASSA wc{};
    wc.lpfnWndProc = SheetHelperProc;
    wc.lpszClassName = "PreludeSheetUser";
    RegisterClassA(&wc);
    HWND helper = CreateWindowExA(0, "PreludeSheetUser", "", 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
    SetWindowLongA(helper, GWL_USERDATA, (LONG_PTR) new SheetRun{sheet, g_script->sheets.front()});
    g_script->sheets.pop_front();
    PostMessageA(helper, kSheetStep, 0, 0);
}

LRESULT CALLBACK AfterMessage(int code, WPARAM wParam, LPARAM lParam) {
    const auto* ret = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (code == HC_ACTION && ret->message == WM_INITDIALOG) ActOnDialog(ret->hwnd);
    if (code == HC_ACTION && (ret->message == PBM_SETPOS || ret->message == PBM_DELTAPOS || ret->message == PBM_STEPIT))
        ProgressMoved(ret->hwnd);
    return CallNextHookEx(0, code, wParam, lParam);
}

// Whether `name` is the file name of this process's program (SETUP.EXE ...), in any case.
bool IsThisProgram(const std::string& name) {
    char path[MAX_PATH] = "";
    GetModuleFileNameA(0, path, sizeof path);
    const char* slash = strrchr(path, '\\');
    return strcasecmp(slash ? slash + 1 : path, name.c_str()) == 0;
}

void ReadScript(const std::string& file) {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "box") {
            int answer = 0;
            if (words >> answer) g_script->boxes.push_back(answer);
        } else if (kind == "menu") {
            UINT id = 0;
            if (words >> id) PlatUserPushMenuAnswer(id);
        } else if (kind == "sheet") {
            // "sheet" alone starts the actions of the next sheet; the actions follow it.
            SheetAction a;
            if (!(words >> a.verb)) {
                g_script->sheets.emplace_back();
                continue;
            }
            if (a.verb == "screens" || a.verb == "screen")
                std::getline(words >> std::ws, a.file);
            else
                words >> a.argument >> a.key >> a.modifiers;
            if (g_script->sheets.empty()) g_script->sheets.emplace_back();
            g_script->sheets.back().push_back(a);
        } else if (kind == "dialog") {
            DialogAction a;
            if (!(words >> a.control >> a.button)) continue;
            std::string rest;
            std::getline(words >> std::ws, rest);
            size_t eq = rest.find('=');
            if (eq != std::string::npos) {
                a.edit = atoi(rest.substr(0, eq).c_str());
                a.text = rest.substr(eq + 1);
            }
            g_script->dialogs.push_back(a);
        } else if (kind == "screen" || kind == "progress") {
            std::string program;
            ScreenLine screen;
            words >> program;
            if (kind == "progress" && !(words >> screen.percent)) continue;
            std::getline(words >> std::ws, screen.file);
            if (!screen.file.empty() && IsThisProgram(program)) g_script->screens.push_back(screen);
        }
    }
}

struct Prelude {
    Prelude() {
        const char* root = PlatGetMachineRoot();
        sim::MachineConfig config;
        if (!root || !sim::Machine::LoadDescription(root, config)) {
            fprintf(stderr, "prelude: no machine is described under the root\n");
            return;
        }
        // Destroyed after the program's modules have detached (the program start arranges
        // the detach after the prelude is loaded, so it runs first at exit).
        machine = std::make_unique<sim::Machine>(config);
        escapes = std::make_unique<sim::SuiteEscapes>(machine->display());
        g_escapes = escapes.get();
        PlatUserSetScreenSize((int)config.board.width, (int)config.board.height);
        PlatShowTaskbar(); // the machine's shell is running

        g_script = new Script;
        g_script->log = std::string(root) + "/" SIM_USER_LOG;
        ReadScript(std::string(root) + "/" SIM_USER_SCRIPT);
        PlatUserSetMessageBoxResponder(AnswerBox, nullptr);
        SetWindowsHookExA(WH_CALLWNDPROCRET, AfterMessage, 0, GetCurrentThreadId());
    }

    // The popup menus the user answered, and what the display driver was asked, for whoever
    // reads the record.
    ~Prelude() {
        g_escapes = nullptr;
        if (!machine || !g_script) return;
        for (UINT i = 0; i < PlatUserMenuTrackCount(); ++i) {
            PlatMenuTrackRecord track;
            if (!PlatUserGetMenuTrack(i, &track)) continue;
            std::string menu = "menu\t" + std::to_string(track.answer);
            for (UINT k = 0; k < track.itemCount && k < 32; ++k)
                if (!(track.items[k].state & MF_SEPARATOR)) menu += "\t" + Escaped(track.items[k].text);
            Write(menu);
        }
        std::string line = "escapes";
        for (const sim::EscapeRecord& e : machine->display().EscapeLog()) line += "\t" + std::to_string(e.code);
        Write(line);
    }

    std::unique_ptr<sim::Machine> machine;
    std::unique_ptr<sim::SuiteEscapes> escapes;
};

Prelude g_prelude;

} // namespace
