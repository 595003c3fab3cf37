// The program prelude: the machine and the scripted user of prelude.h.
#include "prelude.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>

#include "display/suite_escapes.h"
#include "machine/machine.h"
#include "plat/machine.h"
#include "plat/user.h"
#include "win32/user.h"

namespace {

struct DialogAction {
    int control = 0;
    int button = 0;
    int edit = 0;
    std::string text;
};

struct Script {
    std::deque<int> boxes;
    std::deque<DialogAction> dialogs;
    std::string log;
};

Script* g_script = nullptr;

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

// The button a box takes by default (MB_DEFBUTTONn of its buttons).
int DefaultAnswer(UINT type) {
    static const int kButtons[][3] = {{IDOK}, {IDOK, IDCANCEL}, {IDABORT, IDRETRY, IDIGNORE},
                                      {IDYES, IDNO, IDCANCEL}, {IDYES, IDNO}, {IDRETRY, IDCANCEL}};
    UINT kind = type & MB_TYPEMASK, which = (type >> 8) & 3;
    if (kind >= sizeof kButtons / sizeof kButtons[0]) return IDOK;
    const int* buttons = kButtons[kind];
    return which < 3 && buttons[which] ? buttons[which] : buttons[0];
}

int AnswerBox(void*, HWND, const PlatMessageBoxRecord* box) {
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

void ActOnDialog(HWND dialog) {
    // Message boxes (the platform centres them) are written down as boxes.
    if (GetWindowLongA(dialog, GWL_STYLE) & DS_CENTER) return;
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

LRESULT CALLBACK AfterMessage(int code, WPARAM wParam, LPARAM lParam) {
    const auto* ret = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (code == HC_ACTION && ret->message == WM_INITDIALOG) ActOnDialog(ret->hwnd);
    return CallNextHookEx(0, code, wParam, lParam);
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
        PlatUserSetScreenSize((int)config.board.width, (int)config.board.height);

        g_script = new Script;
        g_script->log = std::string(root) + "/" SIM_USER_LOG;
        ReadScript(std::string(root) + "/" SIM_USER_SCRIPT);
        PlatUserSetMessageBoxResponder(AnswerBox, nullptr);
        SetWindowsHookExA(WH_CALLWNDPROCRET, AfterMessage, 0, GetCurrentThreadId());
    }

    std::unique_ptr<sim::Machine> machine;
    std::unique_ptr<sim::SuiteEscapes> escapes;
};

Prelude g_prelude;

} // namespace
