// The clipboard: one per process of the machine (what a program puts there is read back by
// the same program's windows and by tests). The data handed to SetClipboardData belongs to
// the clipboard from then on and is freed when the clipboard is emptied.
#include <map>
#include <mutex>

#include "plat/guarded.h"
#include "plat/lock_order.h"
#include "win32/kernel.h"
#include "win32/user.h"

namespace {

PlatLockClass g_clipboardClass{kLockRankTable, "the clipboard", 0};

struct Clipboard {
    plat::CheckedMutex mu{g_clipboardClass};
    bool open = false;
    DWORD openedBy = 0; // thread
    std::map<UINT, HGLOBAL> data;
};

Clipboard& TheClipboard() {
    static auto* c = new Clipboard;
    return *c;
}

bool OpenedHere(const Clipboard& c) { return c.open && c.openedBy == GetCurrentThreadId(); }

} // namespace

WINBASEAPI BOOL WINAPI OpenClipboard(HWND) {
    Clipboard& c = TheClipboard();
    std::lock_guard lock(c.mu);
    if (c.open && c.openedBy != GetCurrentThreadId()) return FALSE;
    c.open = true;
    c.openedBy = GetCurrentThreadId();
    return TRUE;
}

WINBASEAPI BOOL WINAPI CloseClipboard(void) {
    Clipboard& c = TheClipboard();
    std::lock_guard lock(c.mu);
    if (!OpenedHere(c)) return FALSE;
    c.open = false;
    return TRUE;
}

WINBASEAPI BOOL WINAPI EmptyClipboard(void) {
    Clipboard& c = TheClipboard();
    std::lock_guard lock(c.mu);
    if (!OpenedHere(c)) return FALSE;
    for (auto& [format, mem] : c.data) GlobalFree(mem);
    c.data.clear();
    return TRUE;
}

WINBASEAPI HANDLE WINAPI SetClipboardData(UINT format, HGLOBAL mem) {
    Clipboard& c = TheClipboard();
    std::lock_guard lock(c.mu);
    if (!OpenedHere(c) || !mem) return 0;
    auto it = c.data.find(format);
    if (it != c.data.end() && it->second != mem) GlobalFree(it->second);
    c.data[format] = mem;
    return 1;
}

WINBASEAPI HGLOBAL WINAPI GetClipboardData(UINT format) {
    Clipboard& c = TheClipboard();
    std::lock_guard lock(c.mu);
    if (!OpenedHere(c)) return nullptr;
    auto it = c.data.find(format);
    return it == c.data.end() ? nullptr : it->second;
}

WINBASEAPI BOOL WINAPI IsClipboardFormatAvailable(UINT format) {
    Clipboard& c = TheClipboard();
    std::lock_guard lock(c.mu);
    return c.data.count(format) ? TRUE : FALSE;
}
