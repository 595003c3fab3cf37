// What USER shares between the processes of one machine, as small text files in the folder
// "user32" under the machine root, each read and rewritten under an exclusive flock:
//
//   atoms     registered names (window messages, class names), one a line; the number of
//             line i is 0xC000 + i, so every process gets the same number for a name
//   hotkeys   "pid hwnd tid id modifiers vk": the hot keys taken by every process
//   windows   "pid <tab> hwnd <tab> class <tab> title": the top-level windows of every process
//   serials   the next free window-handle serial: handles are unique on the machine, so a
//             handle found in the directory names one window only
//   mb.<pid>  a datagram socket per process: PostMessageA to a window of another process
//             sends {hwnd, message, wParam, lParam} there, and a small thread of the receiving
//             process posts it to the window's queue
//
// Entries of processes that no longer exist are ignored and dropped at the next rewrite.
// Without a machine root, atoms and hot keys are this process's own and nothing is shared.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "plat/guarded.h"
#include "plat/lock_order.h"
#include "plat/machine.h"
#include "plat/locked_file.h"
#include "plat/started_thread.h"
#include "user_internal.h"

namespace user {

namespace {

plat::CheckedMutex& SharedMutex() {
    static PlatLockClass shared{kLockRankTable, "USER's machine-wide lists", 0};
    static auto* m = new plat::CheckedMutex(shared);
    return *m;
}

bool Alive(long pid) { return pid > 0 && (kill((pid_t)pid, 0) == 0 || errno != ESRCH); }

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty()) out.push_back(line);
    return out;
}

std::string Join(const std::vector<std::string>& lines) {
    std::string s;
    for (auto& l : lines) s += l + "\n";
    return s;
}

std::string Lower(std::string s) {
    for (char& c : s) c = (char)tolower((unsigned char)c);
    return s;
}

std::string Clean(const std::string& s) {
    std::string r = s;
    for (char& c : r)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return r;
}

// ---- atoms ----
struct AtomCache {
    std::string root;
    std::map<std::string, UINT> numbers; // lower-case name → number
    std::vector<std::string> local;      // without a root
};
AtomCache& Atoms() {
    static AtomCache* c = new AtomCache;
    return *c;
}

// ---- the mailbox ----
// The listening thread sleeps in poll until a record comes or its stop pipe is written: a
// mailbox that moves to another folder stops its thread and joins it before the next one
// starts, so no thread of an old mailbox is still ending when this process forks (a thread
// that ends hands its allocator caches back under the allocator's locks, which a child forked
// at that moment would inherit held).
struct Mailbox {
    std::string dir;                 // the folder it listens in
    std::thread* listener = nullptr; // owned; only let go in a forked child
    int socket = -1;                 // the datagram socket mb.<pid>
    int stop[2] = {-1, -1};          // the listener's stop pipe
};
Mailbox& Box() {
    static Mailbox* m = new Mailbox;
    return *m;
}

#pragma pack(push, 1)
struct MailRecord {
    uint32_t hwnd;
    uint32_t msg;
    uint64_t wParam;
    int64_t lParam;
};
#pragma pack(pop)

bool SocketAddress(const std::string& dir, long pid, sockaddr_un* addr) {
    std::string path = dir + "/mb." + std::to_string(pid);
    if (path.size() >= sizeof(addr->sun_path)) return false;
    memset(addr, 0, sizeof *addr);
    addr->sun_family = AF_UNIX;
    memcpy(addr->sun_path, path.c_str(), path.size() + 1);
    return true;
}

void PostLocalOnly(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    Lock lock;
    Window* win = LiveWindow(hwnd);
    if (win && win->queue && win->queue->alive) PostLocked(win->queue.get(), MakeMsg(hwnd, msg, w, l), false);
}

void Listen(int fd, int stop) {
    for (;;) {
        pollfd p[2] = {{fd, POLLIN, 0}, {stop, POLLIN, 0}};
        if (poll(p, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (p[1].revents) return;
        if (!(p[0].revents & POLLIN)) continue;
        MailRecord r;
        ssize_t n = recv(fd, &r, sizeof r, MSG_DONTWAIT);
        if (n == (ssize_t)sizeof r) PostLocalOnly((HWND)r.hwnd, r.msg, (WPARAM)r.wParam, (LPARAM)r.lParam);
    }
}

void CloseMailboxFiles(Mailbox& b) {
    for (int* fd : {&b.socket, &b.stop[0], &b.stop[1]}) {
        if (*fd >= 0) close(*fd);
        *fd = -1;
    }
}

// Stops this process's listener, if it has one, and waits until its thread has ended.
void StopMailbox(Mailbox& b) {
    AssertUnlocked("StopMailbox"); // the listener may be waiting for USER's lock to post
    b.dir.clear();
    if (b.listener) {
        char c = 0;
        while (write(b.stop[1], &c, 1) < 0 && errno == EINTR) {
        }
        b.listener->join();
        delete b.listener;
        b.listener = nullptr;
    }
    CloseMailboxFiles(b);
}

// Starts this process's mailbox in `dir` unless it runs there already.
void EnsureMailbox(const std::string& dir) {
    Mailbox& b = Box();
    if (b.dir == dir) return;
    StopMailbox(b);
    b.dir = dir;
    sockaddr_un addr;
    if (!SocketAddress(dir, getpid(), &addr)) return;
    b.socket = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (b.socket < 0) return;
    unlink(addr.sun_path);
    if (bind(b.socket, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || pipe2(b.stop, O_CLOEXEC) != 0) {
        CloseMailboxFiles(b);
        return;
    }
    try {
        const int socket = b.socket, stop = b.stop[0];
        b.listener = new std::thread(plat::StartedThread([socket, stop] { Listen(socket, stop); }));
    } catch (...) {
        StopMailbox(b);
        throw;
    }
}

bool SendMail(const std::string& dir, long pid, HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    sockaddr_un addr;
    if (!SocketAddress(dir, pid, &addr)) return false;
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    MailRecord r{hwnd, msg, (uint64_t)w, (int64_t)l};
    bool ok = sendto(fd, &r, sizeof r, 0, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == (ssize_t)sizeof r;
    close(fd);
    return ok;
}

struct DirEntry {
    long pid;
    HWND hwnd;
    std::string cls, title;
};

bool ParseDirLine(const std::string& line, DirEntry* e) {
    size_t a = line.find('\t'), b = a == std::string::npos ? a : line.find('\t', a + 1),
           c = b == std::string::npos ? b : line.find('\t', b + 1);
    if (c == std::string::npos) return false;
    e->pid = strtol(line.c_str(), nullptr, 10);
    e->hwnd = (HWND)strtoul(line.c_str() + a + 1, nullptr, 16);
    e->cls = line.substr(b + 1, c - b - 1);
    e->title = line.substr(c + 1);
    return true;
}

std::vector<DirEntry> ReadDirectory() {
    std::vector<DirEntry> out;
    WithLockedFile("windows", [&](std::string& text) {
        for (auto& l : Lines(text)) {
            DirEntry e;
            if (ParseDirLine(l, &e) && e.pid != getpid() && Alive(e.pid)) out.push_back(e);
        }
        return false;
    });
    return out;
}

struct HotKeyLine {
    long pid;
    HWND hwnd;
    DWORD tid;
    int id;
    UINT mods, vk;
};

bool ParseHotKey(const std::string& l, HotKeyLine* h) {
    unsigned long hwnd, tid;
    long pid;
    int id;
    unsigned mods, vk;
    if (sscanf(l.c_str(), "%ld %lx %lu %d %u %u", &pid, &hwnd, &tid, &id, &mods, &vk) != 6) return false;
    *h = HotKeyLine{pid, (HWND)hwnd, (DWORD)tid, id, mods, vk};
    return true;
}

std::string FormatHotKey(const HotKeyLine& h) {
    char buf[128];
    snprintf(buf, sizeof buf, "%ld %lx %lu %d %u %u", h.pid, (unsigned long)h.hwnd, (unsigned long)h.tid, h.id, h.mods,
             h.vk);
    return buf;
}

// Rewrites the hot-key file keeping the live entries that `keep` accepts.
template <typename F>
void FilterHotKeys(F keep) {
    WithLockedFile("hotkeys", [&](std::string& text) {
        std::vector<std::string> out;
        for (auto& l : Lines(text)) {
            HotKeyLine h;
            if (ParseHotKey(l, &h) && Alive(h.pid) && keep(h)) out.push_back(l);
        }
        text = Join(out);
        return true;
    });
}

} // namespace

std::string SharedDir() {
    const char* root = PlatGetMachineRoot();
    if (!root || !*root) return "";
    std::string dir = std::string(root) + "/user32";
    mkdir(dir.c_str(), 0755);
    return dir;
}

bool WithLockedFile(const std::string& name, const std::function<bool(std::string& text)>& fn) {
    std::string dir = SharedDir();
    if (dir.empty()) return false;
    std::string path = dir + "/" + name;
    plat::LockedFile file(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644), LOCK_EX);
    int fd = file.fd();
    if (fd < 0) return false;
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, (size_t)n);
    if (fn(text)) {
        if (ftruncate(fd, 0) == 0) {
            size_t off = 0;
            while (off < text.size()) {
                ssize_t w = pwrite(fd, text.data() + off, text.size() - off, (off_t)off);
                if (w <= 0) break;
                off += (size_t)w;
            }
        }
    }
    return true;
}

UINT AddSharedAtom(const char* name) {
    std::lock_guard guard(SharedMutex());
    AtomCache& c = Atoms();
    std::string key = Lower(name);
    std::string dir = SharedDir();
    if (c.root != dir) {
        c.root = dir;
        c.numbers.clear();
    }
    auto it = c.numbers.find(key);
    if (it != c.numbers.end()) return it->second;
    UINT number = 0;
    if (dir.empty()) {
        auto pos = std::find(c.local.begin(), c.local.end(), key);
        size_t i = (size_t)(pos - c.local.begin());
        if (pos == c.local.end()) {
            if (c.local.size() >= 0x4000) return 0;
            c.local.push_back(key);
        }
        number = 0xC000 + (UINT)i;
    } else {
        bool ok = WithLockedFile("atoms", [&](std::string& text) {
            auto lines = Lines(text);
            for (size_t i = 0; i < lines.size(); ++i)
                if (strcasecmp(lines[i].c_str(), name) == 0) {
                    number = 0xC000 + (UINT)i;
                    return false;
                }
            if (lines.size() >= 0x4000) return false;
            number = 0xC000 + (UINT)lines.size();
            text += Clean(name) + "\n";
            return true;
        });
        if (!ok) return 0;
    }
    if (number) c.numbers[key] = number;
    return number;
}

bool RecordHotKey(HWND hwnd, DWORD tid, int id, UINT mods, UINT vk) {
    bool taken = false;
    long me = getpid();
    WithLockedFile("hotkeys", [&](std::string& text) {
        std::vector<std::string> out;
        for (auto& l : Lines(text)) {
            HotKeyLine h;
            if (!ParseHotKey(l, &h) || !Alive(h.pid)) continue;
            if (h.pid != me && h.mods == mods && h.vk == vk) taken = true;
            out.push_back(l);
        }
        if (!taken) out.push_back(FormatHotKey(HotKeyLine{me, hwnd, tid, id, mods, vk}));
        text = Join(out);
        return true;
    });
    return !taken;
}

void ForgetHotKey(HWND hwnd, int id) {
    long me = getpid();
    FilterHotKeys([&](const HotKeyLine& h) { return !(h.pid == me && h.hwnd == hwnd && h.id == id); });
}

void RemoveWindowHotKeys(HWND hwnd) {
    long me = getpid();
    FilterHotKeys([&](const HotKeyLine& h) { return !(h.pid == me && h.hwnd == hwnd); });
}

void ForgetAllHotKeys() {
    long me = getpid();
    FilterHotKeys([&](const HotKeyLine& h) { return h.pid != me; });
}

bool FindForeignHotKey(UINT mods, UINT vk, HWND* hwnd, int* id) {
    bool found = false;
    long me = getpid();
    WithLockedFile("hotkeys", [&](std::string& text) {
        for (auto& l : Lines(text)) {
            HotKeyLine h;
            if (!ParseHotKey(l, &h) || h.pid == me || !Alive(h.pid) || h.mods != mods || h.vk != vk || !h.hwnd) continue;
            *hwnd = h.hwnd;
            *id = h.id;
            found = true;
            break;
        }
        return false;
    });
    return found;
}

void DirectoryUpdate(HWND hwnd) {
    std::string cls, title;
    {
        Lock lock;
        Window* w = LiveWindow(hwnd);
        if (!w || !IsTopLevel(w)) return;
        cls = w->cls ? w->cls->name : "";
        title = w->text;
    }
    std::string dir = SharedDir();
    if (dir.empty()) return;
    {
        std::lock_guard guard(SharedMutex());
        EnsureMailbox(dir);
    }
    long me = getpid();
    char key[64];
    snprintf(key, sizeof key, "%ld\t%lx\t", me, (unsigned long)hwnd);
    WithLockedFile("windows", [&](std::string& text) {
        std::vector<std::string> out;
        for (auto& l : Lines(text)) {
            DirEntry e;
            if (!ParseDirLine(l, &e) || !Alive(e.pid) || l.rfind(key, 0) == 0) continue;
            out.push_back(l);
        }
        out.push_back(key + Clean(cls) + "\t" + Clean(title));
        text = Join(out);
        return true;
    });
}

void DirectoryRemove(HWND hwnd) {
    if (SharedDir().empty()) return;
    char key[64];
    snprintf(key, sizeof key, "%ld\t%lx\t", (long)getpid(), (unsigned long)hwnd);
    WithLockedFile("windows", [&](std::string& text) {
        std::vector<std::string> out;
        for (auto& l : Lines(text)) {
            DirEntry e;
            if (!ParseDirLine(l, &e) || !Alive(e.pid) || l.rfind(key, 0) == 0) continue;
            out.push_back(l);
        }
        text = Join(out);
        return true;
    });
}

bool DirectoryFind(const char* className, const char* title, HWND* found) {
    for (auto& e : ReadDirectory()) {
        if (className && strcasecmp(e.cls.c_str(), className) != 0) continue;
        if (title && strcasecmp(e.title.c_str(), title) != 0) continue;
        *found = e.hwnd;
        return true;
    }
    return false;
}

bool DirectoryPost(HWND hwnd, UINT msg, WPARAM w, LPARAM l, bool* known) {
    *known = false;
    std::string dir = SharedDir();
    if (dir.empty()) return false;
    for (auto& e : ReadDirectory()) {
        if (e.hwnd != hwnd) continue;
        *known = true;
        return SendMail(dir, e.pid, hwnd, msg, w, l);
    }
    return false;
}

void DirectoryBroadcast(UINT msg, WPARAM w, LPARAM l) {
    std::string dir = SharedDir();
    if (dir.empty()) return;
    for (auto& e : ReadDirectory()) SendMail(dir, e.pid, e.hwnd, msg, w, l);
}

bool ReserveWindowSerials(uint32_t minimum, uint32_t* first, uint32_t* count) {
    const uint32_t kBlock = 256;
    bool ok = false;
    WithLockedFile("serials", [&](std::string& text) {
        uint32_t next = (uint32_t)strtoul(text.c_str(), nullptr, 10);
        if (next < minimum) next = minimum;
        if (next == 0) next = 1;
        *first = next;
        *count = kBlock;
        text = std::to_string(next + kBlock) + "\n";
        ok = true;
        return true;
    });
    return ok;
}

// The parent's listener has no thread in the child: its object is let go without a join and
// the child's copies of its descriptors are closed.
void ForgetMailboxAfterFork() {
    Mailbox& b = Box();
    b.dir.clear();
    b.listener = nullptr;
    CloseMailboxFiles(b);
}

} // namespace user

using namespace user;

WINBASEAPI UINT WINAPI RegisterWindowMessageA(LPCSTR name) try {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    UINT n = AddSharedAtom(name);
    if (!n) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return n;
} catch (...) {
    return plat::CallFailed(0);
}
