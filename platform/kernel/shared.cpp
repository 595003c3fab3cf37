// Shared data sections and cross-process locks (plat/shared.h).
//
// A section file is held with a shared flock by every process that maps it. A process that
// can take it exclusively (under the section's lock) is the only one mapping it: the bytes
// left from processes that have ended are stale, so it zeroes them and runs the first
// attach, then keeps a shared flock like everybody else. Mappings are never undone, so a
// section keeps its address for the life of the process (and a forked child, which
// inherits mapping and descriptor, shares it too).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string_view>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kernel_internal.h"
#include "plat/guarded.h"
#include "plat/lock_order.h"
#include "plat/shared.h"

namespace {

std::string SharedDir() {
    const char* root = PlatGetMachineRoot();
    if (!root || !*root) return "";
    std::string dir = std::string(root) + "/shared";
    mkdir(dir.c_str(), 0755);
    return dir;
}

// Section and lock names become file names: '/' and NUL cannot be part of them.
bool ValidName(const char* name) {
    if (!name || !*name || strcmp(name, ".") == 0 || strcmp(name, "..") == 0) return false;
    return strchr(name, '/') == nullptr;
}

// ---- locks ----------------------------------------------------------------------------------------

struct NamedLock {
    std::recursive_mutex threads; // one thread of this process at a time
    int depth = 0;                // guarded by `threads`
    int fd = -1;
};

PlatLockClass g_locksClass{kLockRankTable, "the named locks' table", 0};
plat::CheckedMutex g_locksMutex{g_locksClass};

// By "<dir>\n<name>": locks are told apart by their file, so that a new machine root gives
// new locks.
std::map<std::string, std::unique_ptr<NamedLock>, std::less<>>& Locks() {
    static auto* m = new std::map<std::string, std::unique_ptr<NamedLock>, std::less<>>;
    return *m;
}

NamedLock* LockFor(const std::string& dir, const char* name) {
    std::lock_guard g(g_locksMutex);
    std::unique_ptr<NamedLock>& l = Locks()[dir + "\n" + name];
    if (!l) l = std::make_unique<NamedLock>();
    return l.get();
}

// The lock a thread holds, found without allocating: letting go never fails.
NamedLock* HeldLockFor(const char* name) {
    char key[8192];
    const char* root = PlatGetMachineRoot();
    const int n = root && *root ? snprintf(key, sizeof key, "%s/shared\n%s", root, name)
                                : snprintf(key, sizeof key, "\n%s", name);
    if (n < 0 || (size_t)n >= sizeof key) return nullptr;
    std::lock_guard g(g_locksMutex);
    auto it = Locks().find(std::string_view(key, (size_t)n));
    return it == Locks().end() ? nullptr : it->second.get();
}

// ---- sections --------------------------------------------------------------------------------------

struct Section {
    void* address;
    size_t size;
    int fd;
};

PlatLockClass g_sectionsClass{kLockRankTable, "the shared sections' table", 0};
plat::CheckedMutex g_sectionsMutex{g_sectionsClass};

std::map<std::string, Section>& Sections() {
    static auto* m = new std::map<std::string, Section>;
    return *m;
}

// Maps the section file under the section's lock (held by the caller).
void* MapFile(const std::string& path, size_t size, PlatSectionInitProc firstAttach, void* context) {
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return nullptr;
    bool fresh = flock(fd, LOCK_EX | LOCK_NB) == 0;
    struct stat st;
    if (fresh) {
        if (ftruncate(fd, 0) != 0 || ftruncate(fd, (off_t)size) != 0) {
            close(fd);
            return nullptr;
        }
    } else if (fstat(fd, &st) != 0 || (uint64_t)st.st_size < (uint64_t)size) {
        close(fd); // the live section is smaller than asked for
        return nullptr;
    }
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    if (fresh && firstAttach) firstAttach(p, context);
    // Converting or taking the shared lock cannot wait: only a fresh mapper holds the section
    // exclusively, and fresh mappers run under the section's lock, which we hold.
    while (flock(fd, LOCK_SH) != 0 && errno == EINTR) {
    }
    std::lock_guard g(g_sectionsMutex);
    Sections()[path] = Section{p, size, fd};
    return p;
}

} // namespace

extern "C" __attribute__((visibility("default"))) BOOL PlatSharedLock(const char* name) try {
    if (!ValidName(name)) return FALSE;
    std::string dir = SharedDir();
    NamedLock* l = LockFor(dir, name);
    PlatLockTaking(kLockRankShared, l);
    l->threads.lock();
    if (l->depth == 0 && !dir.empty()) {
        l->fd = open((dir + "/" + name + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        int rc = l->fd < 0 ? -1 : 0;
        while (rc == 0 && flock(l->fd, LOCK_EX) != 0) {
            if (errno == EINTR) continue;
            rc = -1;
        }
        if (rc != 0) {
            if (l->fd >= 0) close(l->fd);
            l->fd = -1;
            l->threads.unlock();
            PlatLockReleased(kLockRankShared, l);
            return FALSE;
        }
    }
    ++l->depth;
    return TRUE;
} catch (...) {
    return plat::CallFailed(FALSE);
}

extern "C" __attribute__((visibility("default"))) void PlatSharedUnlock(const char* name) {
    if (!ValidName(name)) return;
    NamedLock* l = HeldLockFor(name);
    // Only the holding thread may unlock; any other thread would steal the lock.
    if (!l || !l->threads.try_lock()) return;
    if (l->depth == 0) {
        l->threads.unlock();
        return;
    }
    l->threads.unlock(); // the try_lock's own level
    if (--l->depth == 0 && l->fd >= 0) {
        flock(l->fd, LOCK_UN);
        close(l->fd);
        l->fd = -1;
    }
    l->threads.unlock();
    PlatLockReleased(kLockRankShared, l);
}

extern "C" __attribute__((visibility("default"))) void* PlatMapSharedSection(const char* name, size_t size,
                                                                              PlatSectionInitProc firstAttach,
                                                                              void* context) try {
    if (!ValidName(name) || size == 0) return nullptr;
    std::string dir = SharedDir();
    // Without a root the key cannot be a file path: it starts with a newline instead.
    std::string key = dir.empty() ? std::string("\n") + name : dir + "/" + name + ".sec";
    if (!PlatSharedLock(name)) return nullptr;
    void* result = nullptr;
    bool known = false;
    {
        std::lock_guard g(g_sectionsMutex);
        auto it = Sections().find(key);
        if (it != Sections().end()) {
            known = true;
            if (size <= it->second.size) result = it->second.address;
        }
    }
    if (!known) {
        if (!dir.empty()) {
            result = MapFile(key, size, firstAttach, context);
        } else {
            void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p != MAP_FAILED) {
                if (firstAttach) firstAttach(p, context);
                std::lock_guard g(g_sectionsMutex);
                Sections()[key] = Section{p, size, -1};
                result = p;
            }
        }
    }
    PlatSharedUnlock(name);
    return result;
} catch (...) {
    return plat::CallFailed(nullptr);
}
