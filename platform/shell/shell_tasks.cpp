// SHELL32: the taskbar's window buttons. Every process of the machine runs its own USER, so
// each process's shell hook (WH_SHELL, installed with the taskbar) enters the windows of that
// process in a list that belongs to the machine (shell32/tasks, a line "pid, window, active,
// picture, mask, title" a button), and draws the bar again when the list changed: the bar
// shows the buttons of every process, in the order their windows were shown.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "plat/guarded.h"
#include "plat/user.h"
#include "taskbar_internal.h"
#include "win32/user.h"

namespace {

std::string FormatTask(const shell::TaskButton& b) {
    char head[64];
    snprintf(head, sizeof head, "%lu\t%lx\t%d\t", (unsigned long)b.processId, (unsigned long)b.window, b.active ? 1 : 0);
    std::string line = head;
    shell::PutPicture(line, b.image, b.mask);
    return line + '\t' + shell::FieldText(b.title);
}

bool ParseTask(const std::string& line, shell::TaskButton* b) {
    unsigned long pid, window;
    int active = 0, used = 0;
    *b = shell::TaskButton{};
    if (sscanf(line.c_str(), "%lu\t%lx\t%d\t%n", &pid, &window, &active, &used) < 3 || used == 0) return false;
    b->processId = (DWORD)pid;
    b->window = (HWND)window;
    b->active = active != 0;
    const char* p = line.c_str() + used;
    if (!shell::GetPicture(p, b->image, b->mask) || *p++ != '\t') return false;
    lstrcpynA(b->title, p, sizeof b->title);
    return true;
}

// The rule of the taskbar: which top-level windows of this process have a button.
bool HasButton(HWND window) {
    if (!IsWindow(window) || !IsWindowVisible(window)) return false;
    const LONG style = GetWindowLongA(window, GWL_STYLE), exStyle = GetWindowLongA(window, GWL_EXSTYLE);
    if (style & WS_CHILD) return false;
    if (exStyle & WS_EX_APPWINDOW) return true;
    return !GetWindow(window, GW_OWNER) && !(exStyle & WS_EX_TOOLWINDOW);
}

// The window's title and the small icon its caption shows.
void Describe(HWND window, shell::TaskButton* b) {
    GetWindowTextA(window, b->title, sizeof b->title);
    HICON icon = PlatUserCopySmallIcon(window);
    shell::TakeSmallPicture(icon, b->image, b->mask);
    if (icon) DestroyIcon(icon);
}

// The window whose button is pushed in while `window` is active: the window itself or the
// nearest owner that has a button (an owned dialog's owner); 0 when none has one.
HWND ButtonWindowOf(HWND window) {
    while (window && !HasButton(window)) window = GetWindow(window, GW_OWNER);
    return window;
}

// Pushes in `window`'s button and lets the others out; whether any changed.
bool PushIn(std::vector<shell::TaskButton>& buttons, HWND window) {
    bool changed = false;
    for (shell::TaskButton& b : buttons) {
        const bool active = window && b.window == window;
        changed |= b.active != active;
        b.active = active;
    }
    return changed;
}

// The window enters the list, or leaves it when it has no button (any more). A window
// activated before it was shown is pushed in as it enters.
bool Enter(HWND window) {
    shell::TaskButton described{};
    const bool shown = HasButton(window);
    if (shown) Describe(window, &described);
    const bool active = shown && ButtonWindowOf(GetActiveWindow()) == window;
    return shell::WithTaskButtons([&](std::vector<shell::TaskButton>& buttons) {
        auto it = buttons.begin();
        while (it != buttons.end() && it->window != window) ++it;
        if (!shown) {
            if (it == buttons.end()) return false;
            buttons.erase(it);
            return true;
        }
        if (it == buttons.end()) {
            described.processId = GetCurrentProcessId();
            described.window = window;
            buttons.push_back(described);
            if (active) PushIn(buttons, window);
            return true;
        }
        if (!strcmp(it->title, described.title) && !memcmp(it->image, described.image, sizeof it->image) &&
            !memcmp(it->mask, described.mask, sizeof it->mask))
            return false;
        memcpy(it->title, described.title, sizeof it->title);
        memcpy(it->image, described.image, sizeof it->image);
        memcpy(it->mask, described.mask, sizeof it->mask);
        return true;
    });
}

bool Activate(HWND window) {
    const HWND pushed = ButtonWindowOf(window);
    return shell::WithTaskButtons([&](std::vector<shell::TaskButton>& buttons) { return PushIn(buttons, pushed); });
}

// The hook installed last in this process (PlatUserReset removes it with every other hook).
HHOOK g_hook = 0;

LRESULT CALLBACK TaskbarShellHook(int code, WPARAM wParam, LPARAM lParam) try {
    const HWND window = (HWND)wParam;
    bool changed = false;
    switch (code) {
    case HSHELL_WINDOWCREATED:
    case HSHELL_WINDOWDESTROYED:
    case HSHELL_REDRAW: changed = Enter(window); break;
    case HSHELL_ACTIVATEWINDOW: changed = Activate(window); break;
    }
    if (changed) shell::RedrawTaskbar();
    return CallNextHookEx(g_hook, code, wParam, lParam);
} catch (...) {
    return plat::CallFailed(0);
}

} // namespace

bool shell::WithTaskButtons(const std::function<bool(std::vector<TaskButton>&)>& change) {
    return WithMachineList<TaskButton>("tasks", ParseTask, FormatTask, change);
}

void shell::WatchTaskWindows() {
    if (g_hook) UnhookWindowsHookEx(g_hook);
    g_hook = SetWindowsHookExA(WH_SHELL, TaskbarShellHook, 0, 0);
}
