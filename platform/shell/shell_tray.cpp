// SHELL32: the machine's lists that the taskbar shows, and the icons of its notification area.
// The lists belong to the machine, as the one taskbar does: each is a text file under the root
// (shell32/<name>), read and rewritten under an exclusive flock, a record a line, and records
// of processes that have ended are dropped. An icon's line (shell32/tray) holds "pid, window,
// id, flags, callback message, icon, picture, mask, tip", the picture and the mask in
// hexadecimal, so that every process can draw the icon. Without a machine root the lists are
// this process's own.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "plat/guarded.h"
#include "plat/lock_order.h"
#include "plat/locked_file.h"
#include "plat/machine.h"
#include "plat/user.h"
#include "taskbar_internal.h"
#include "win32/shell.h"

namespace {

// The picture's pixels are six hexadecimal digits each, the mask's rows four.
constexpr int kPixelDigits = 6, kMaskDigits = 4;

void PutHex(std::string& out, DWORD value, int digits) {
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += "0123456789abcdef"[(value >> shift) & 15];
}

bool GetHex(const char*& p, int digits, DWORD* value) {
    *value = 0;
    for (int k = 0; k < digits; ++k, ++p) {
        const char c = *p;
        const int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (v < 0) return false;
        *value = *value << 4 | (DWORD)v;
    }
    return true;
}

std::string FormatIcon(const PlatTrayIcon& i) {
    char head[160];
    snprintf(head, sizeof head, "%lu\t%lx\t%u\t%u\t%u\t%lx\t", (unsigned long)i.processId, (unsigned long)i.window,
             i.id, i.flags, i.callbackMessage, (unsigned long)i.icon);
    std::string line = head;
    shell::PutPicture(line, i.image, i.mask);
    return line + '\t' + shell::FieldText(i.tip);
}

bool ParseIcon(const std::string& line, PlatTrayIcon* i) {
    unsigned long pid, window, icon;
    int used = 0;
    *i = PlatTrayIcon{};
    if (sscanf(line.c_str(), "%lu\t%lx\t%u\t%u\t%u\t%lx\t%n", &pid, &window, &i->id, &i->flags, &i->callbackMessage,
               &icon, &used) < 6 || used == 0)
        return false;
    i->processId = (DWORD)pid;
    i->window = (HWND)window;
    i->icon = (HICON)icon;
    const char* p = line.c_str() + used;
    if (!shell::GetPicture(p, i->image, i->mask) || *p++ != '\t') return false;
    lstrcpynA(i->tip, p, sizeof i->tip);
    return true;
}

// Each list's text when the machine has no root.
std::string& LocalText(const char* name) {
    static auto* texts = new std::map<std::string, std::string>;
    return (*texts)[name];
}
plat::CheckedMutex& LocalMutex() {
    static PlatLockClass lists{kLockRankTable, "the taskbar's lists without a root", 0};
    static auto* m = new plat::CheckedMutex(lists);
    return *m;
}

} // namespace

bool shell::ProcessAlive(DWORD pid) { return kill((pid_t)pid, 0) == 0 || errno != ESRCH; }

std::string shell::FieldText(const char* text) {
    std::string s(text);
    for (char& c : s)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return s;
}

void shell::PutPicture(std::string& line, const DWORD* image, const WORD* mask) {
    for (int k = 0; k < PLAT_TRAY_ICON_SIZE * PLAT_TRAY_ICON_SIZE; ++k) PutHex(line, image[k], kPixelDigits);
    line += '\t';
    for (int row = 0; row < PLAT_TRAY_ICON_SIZE; ++row) PutHex(line, mask[row], kMaskDigits);
}

bool shell::GetPicture(const char*& p, DWORD* image, WORD* mask) {
    for (int k = 0; k < PLAT_TRAY_ICON_SIZE * PLAT_TRAY_ICON_SIZE; ++k)
        if (!GetHex(p, kPixelDigits, &image[k])) return false;
    if (*p++ != '\t') return false;
    for (int row = 0; row < PLAT_TRAY_ICON_SIZE; ++row) {
        DWORD v;
        if (!GetHex(p, kMaskDigits, &v)) return false;
        mask[row] = (WORD)v;
    }
    return true;
}

bool shell::WithMachineText(const char* name, const std::function<bool(std::string&)>& change) {
    const char* root = PlatGetMachineRoot();
    if (!root || !*root) {
        std::lock_guard lock(LocalMutex());
        return change(LocalText(name));
    }
    std::string dir = std::string(root) + "/shell32";
    mkdir(dir.c_str(), 0755);
    plat::LockedFile file(open((dir + "/" + name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644), LOCK_EX);
    if (file.fd() < 0) return false;
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(file.fd(), buffer, sizeof buffer)) > 0;) text.append(buffer, (size_t)n);
    if (!change(text)) return false;
    return ftruncate(file.fd(), 0) == 0 && pwrite(file.fd(), text.data(), text.size(), 0) == (ssize_t)text.size();
}

bool shell::WithTrayIcons(const std::function<bool(std::vector<PlatTrayIcon>&)>& change) {
    return WithMachineList<PlatTrayIcon>("tray", ParseIcon, FormatIcon, change);
}

namespace {

// What the call gives, the icon's picture (`drawn`) among it.
void Take(PlatTrayIcon& icon, const NOTIFYICONDATAA& data, const PlatTrayIcon& drawn) {
    icon.flags |= data.uFlags & (NIF_MESSAGE | NIF_ICON | NIF_TIP);
    if (data.uFlags & NIF_MESSAGE) icon.callbackMessage = data.uCallbackMessage;
    if (data.uFlags & NIF_ICON) {
        icon.icon = data.hIcon;
        memcpy(icon.image, drawn.image, sizeof icon.image);
        memcpy(icon.mask, drawn.mask, sizeof icon.mask);
    }
    if (data.uFlags & NIF_TIP) lstrcpynA(icon.tip, data.szTip, sizeof icon.tip);
}

} // namespace

// The taskbar shows the icons: it is drawn again after each change.
BOOL WINAPI Shell_NotifyIconA(DWORD message, PNOTIFYICONDATAA data) try {
    if (!data || data->cbSize < sizeof *data || message > NIM_DELETE) return FALSE;
    const DWORD me = GetCurrentProcessId();
    PlatTrayIcon drawn{};
    shell::TakeSmallPicture(data->uFlags & NIF_ICON ? data->hIcon : 0, drawn.image, drawn.mask);
    const bool changed = shell::WithTrayIcons([&](std::vector<PlatTrayIcon>& icons) {
        auto it = icons.begin();
        while (it != icons.end() && !(it->window == data->hWnd && it->id == data->uID)) ++it;
        if (message == NIM_ADD) {
            if (it != icons.end() || !IsWindow(data->hWnd)) return false;
            PlatTrayIcon icon = drawn; // nothing to show until an icon is given
            icon.processId = me;
            icon.window = data->hWnd;
            icon.id = data->uID;
            Take(icon, *data, drawn);
            icons.push_back(icon);
        } else if (it == icons.end()) {
            return false;
        } else if (message == NIM_MODIFY) {
            Take(*it, *data, drawn);
        } else {
            icons.erase(it);
        }
        return true;
    });
    if (changed) shell::RedrawTaskbar();
    return changed;
} catch (...) {
    return plat::CallFailed(FALSE);
}

UINT PlatTrayIconCount(void) {
    UINT count = 0;
    shell::WithTrayIcons([&](std::vector<PlatTrayIcon>& icons) {
        count = (UINT)icons.size();
        return false;
    });
    return count;
}

BOOL PlatGetTrayIcon(UINT index, PlatTrayIcon* icon) {
    bool found = false;
    shell::WithTrayIcons([&](std::vector<PlatTrayIcon>& icons) {
        if (icon && index < icons.size()) {
            *icon = icons[index];
            found = true;
        }
        return false;
    });
    return found;
}

BOOL PlatClickTrayIcon(UINT index, int button, BOOL doubleClick) {
    PlatTrayIcon icon;
    if (!PlatGetTrayIcon(index, &icon) || !(icon.flags & NIF_MESSAGE)) return FALSE;
    const bool right = button == PLAT_MOUSE_RIGHT;
    const UINT down = right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, up = right ? WM_RBUTTONUP : WM_LBUTTONUP;
    const UINT twice = right ? WM_RBUTTONDBLCLK : WM_LBUTTONDBLCLK;
    std::vector<UINT> steps = {down, up};
    if (doubleClick) steps.insert(steps.end(), {twice, up});
    for (UINT step : steps)
        if (!PostMessageA(icon.window, icon.callbackMessage, icon.id, step)) return FALSE;
    return TRUE;
}
