// The handle table of files, processes, mutexes, events and searches; mutexes and events.
//
// Named mutexes are machine-wide. For each name, <root>/kernel32/mutex/<name>.ref is held
// with a shared flock by every process that has a handle on the mutex (so the mutex exists
// while any process holds a handle, and a process that dies lets go of it), and
// <name>.own with an exclusive flock by the process whose thread owns it. Within a process
// one thread at a time owns it; while another process owns it, one thread blocks on the
// ownership lock for the waiters of this process.
#include <cctype>
#include <cerrno>
#include <map>
#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kernel_internal.h"
#include "plat/guarded.h"
#include "plat/lock_order.h"
#include "plat/shared.h"

namespace kern {

DWORD KernelObject::Wait(DWORD) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
}

} // namespace kern

namespace {

using plat::HandleKind;

struct MutexObject;
struct EventObject;

PlatLockClass g_tableClass{kLockRankTable, "the kernel's handle table", 0};

struct Table {
    plat::CheckedMutex lock{g_tableClass};
    plat::HandleTable<std::shared_ptr<kern::KernelObject>> handles;
    std::map<std::string, std::weak_ptr<MutexObject>> mutexes; // by name, this process's
    std::map<std::string, std::weak_ptr<EventObject>> events;
};

Table& Objects() {
    static Table* t = new Table; // used by exit-time code
    return *t;
}

// ---- mutexes ----------------------------------------------------------------------------------

struct MutexObject : kern::KernelObject, std::enable_shared_from_this<MutexObject> {
    int refFd = -1; // shared flock: this process holds a handle
    int ownFd = -1; // exclusive flock: this process owns it
    // Guarded by kern::WaitMutex().
    DWORD owner = 0;
    DWORD recursion = 0;
    int waiters = 0;       // threads of this process waiting for the ownership lock
    bool held = false;     // this process holds the ownership lock
    bool claiming = false; // a claiming thread is blocked taking the ownership lock
    bool failed = false;   // the ownership lock could not be taken

    ~MutexObject() override {
        // Closing lets go of both locks unless a forked relative still shares them.
        if (ownFd >= 0) close(ownFd);
        if (refFd >= 0) close(refFd);
    }

    DWORD Wait(DWORD ms) override {
        DWORD me = GetCurrentThreadId();
        std::unique_lock lock(kern::WaitMutex());
        if (owner == me) {
            ++recursion;
            return WAIT_OBJECT_0;
        }
        if (owner == 0 && ownFd >= 0 && !held && !claiming && flock(ownFd, LOCK_EX | LOCK_NB) == 0) held = true;
        ++waiters;
        const bool ready = kern::WaitUntil(lock, ms, [&] {
            if (owner != 0 || failed) return failed;
            if (ownFd < 0 || held) return true;
            if (!claiming && ms != 0) Claim();
            return false;
        });
        --waiters;
        if (!ready) return WAIT_TIMEOUT;
        if (failed) {
            failed = false;
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        owner = me;
        recursion = 1;
        return WAIT_OBJECT_0;
    }

    // Another process owns it: a thread of this process blocks on the ownership lock and
    // hands it to whoever still waits here, so that the waiters can honour the virtual
    // clock's time-out. With WaitMutex() held.
    void Claim() {
        claiming = true;
        kern::RunInBackground([self = shared_from_this()]() mutable {
            int rc;
            while ((rc = flock(self->ownFd, LOCK_EX)) != 0 && errno == EINTR) {
            }
            {
                std::lock_guard lock(kern::WaitMutex());
                self->claiming = false;
                if (rc != 0) self->failed = self->waiters > 0;
                else if (self->waiters > 0) self->held = true;
                else flock(self->ownFd, LOCK_UN); // every waiter gave up meanwhile
            }
            kern::WaitCondition().notify_all();
            // The last handle may have gone meanwhile: the descriptors close now, not at the next
            // claim (the one free a background task may make).
            self.reset();
        });
    }

    // The last release by the owning thread: lets other processes in.
    void Release() {
        owner = 0;
        if (held) flock(ownFd, LOCK_UN);
        held = false;
    }
};

// Object names may hold any character; file names keep letters, digits, '-' and '_' and
// write every other byte as %XX.
std::string EncodeName(const char* name) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char* p = (const unsigned char*)name; *p; ++p) {
        if (isalnum(*p) || *p == '-' || *p == '_') {
            out += (char)*p;
        } else {
            out += '%';
            out += hex[*p >> 4];
            out += hex[*p & 15];
        }
    }
    return out;
}

std::string MutexDir() {
    std::string dir = kern::KernelDir();
    if (dir.empty()) return dir;
    dir += "/mutex";
    mkdir(dir.c_str(), 0755);
    return dir;
}

// The machine-wide lock of the mutex `name`, held while this process finds or makes its
// object for the name: one creation per name at a time, in this process and on the machine.
// It comes before the handle table in the lock order (plat/lock_order.h).
class NameLock {
public:
    explicit NameLock(const char* name) : lock_("mutex." + EncodeName(name)) { PlatSharedLock(lock_.c_str()); }
    ~NameLock() { PlatSharedUnlock(lock_.c_str()); }
    NameLock(const NameLock&) = delete;
    NameLock& operator=(const NameLock&) = delete;

private:
    std::string lock_;
};

// This process's object for the mutex `name`, if it has one; and a new one remembered.
std::shared_ptr<MutexObject> KnownMutex(const char* name) {
    Table& t = Objects();
    std::lock_guard lock(t.lock);
    auto it = t.mutexes.find(name);
    return it == t.mutexes.end() ? nullptr : it->second.lock();
}

void RememberMutex(const char* name, const std::shared_ptr<MutexObject>& m) {
    Table& t = Objects();
    std::lock_guard lock(t.lock);
    t.mutexes[name] = m;
}

// Opens the machine-wide part of the mutex `name`, under its NameLock. `create`: make it when
// no process has it. Returns false when it does not exist (and may not be created) or cannot
// be opened; `existed` tells whether another process had it.
bool OpenShared(MutexObject& m, const char* name, bool create, bool& existed) {
    std::string dir = MutexDir();
    if (dir.empty()) {
        existed = false;
        return create;
    }
    std::string base = dir + "/" + EncodeName(name);
    bool ok = false;
    m.refFd = open((base + ".ref").c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0644);
    if (m.refFd >= 0) {
        // Nobody holds the reference lock: no process has the mutex.
        existed = flock(m.refFd, LOCK_EX | LOCK_NB) != 0;
        if (existed || create) {
            flock(m.refFd, LOCK_SH); // under the name lock: nobody probes in between
            m.ownFd = open((base + ".own").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
            ok = m.ownFd >= 0;
        }
    }
    if (!ok) {
        if (m.refFd >= 0) close(m.refFd);
        m.refFd = -1;
    }
    return ok;
}

// ---- events --------------------------------------------------------------------------------------

struct EventObject : kern::KernelObject {
    bool manualReset = false;
    bool signalled = false; // guarded by kern::WaitMutex()

    DWORD Wait(DWORD ms) override {
        std::unique_lock lock(kern::WaitMutex());
        if (!kern::WaitUntil(lock, ms, [&] { return signalled; })) return WAIT_TIMEOUT;
        if (!manualReset) signalled = false;
        return WAIT_OBJECT_0;
    }
};

bool SetSignal(HANDLE h, bool on) {
    auto e = kern::FindObjectAs<EventObject>(h, HandleKind::Event);
    if (!e) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    {
        std::lock_guard lock(kern::WaitMutex());
        e->signalled = on;
    }
    if (on) kern::WaitCondition().notify_all();
    return true;
}

} // namespace

namespace kern {

// Dropping the parent's handles only closes the child's copies of descriptors, which leaves
// the parent's locks in place.
void ForgetParentsObjects() {
    Table& t = Objects();
    std::lock_guard lock(t.lock);
    t.handles.Clear();
    t.mutexes.clear();
    t.events.clear();
}

HANDLE AddObject(HandleKind kind, std::shared_ptr<KernelObject> object) {
    Table& t = Objects();
    std::lock_guard lock(t.lock);
    return t.handles.Add(kind, std::move(object));
}

std::shared_ptr<KernelObject> FindObject(HANDLE handle, HandleKind kind) {
    Table& t = Objects();
    std::lock_guard lock(t.lock);
    std::shared_ptr<KernelObject>* o = t.handles.Find(handle, kind);
    return o ? *o : nullptr;
}

bool RemoveObject(HANDLE handle, HandleKind kind) {
    std::optional<std::shared_ptr<KernelObject>> doomed; // released after the table lock
    Table& t = Objects();
    std::lock_guard lock(t.lock);
    doomed = t.handles.Take(handle, kind);
    return doomed.has_value();
}

namespace {

// What CloseHandle ends and WaitForSingleObject waits on, besides threads. Searches end with
// FindClose only.
bool Closable(HandleKind kind) {
    return kind == HandleKind::File || kind == HandleKind::Process || kind == HandleKind::Mutex ||
           kind == HandleKind::Event;
}

} // namespace

BOOL CloseObjectHandle(HANDLE handle) {
    HandleKind kind = plat::KindOf(handle);
    if (Closable(kind) && RemoveObject(handle, kind)) return TRUE;
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

DWORD WaitForObject(HANDLE handle, DWORD ms) {
    HandleKind kind = plat::KindOf(handle);
    std::shared_ptr<KernelObject> o = Closable(kind) ? FindObject(handle, kind) : nullptr;
    if (!o) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    return o->Wait(ms);
}

} // namespace kern

// ---- mutexes ----------------------------------------------------------------------------------------

WINBASEAPI HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCSTR name) try {
    std::shared_ptr<MutexObject> m;
    bool existed = false;
    if (name && *name) {
        NameLock named(name);
        m = KnownMutex(name);
        if (m) {
            existed = true;
        } else {
            m = std::make_shared<MutexObject>();
            if (!OpenShared(*m, name, true, existed)) {
                SetLastError(ERROR_ACCESS_DENIED);
                return 0;
            }
            RememberMutex(name, m);
        }
    } else {
        m = std::make_shared<MutexObject>();
    }
    // The creator of an existing mutex does not get it: its first owner asked already.
    if (initialOwner && !existed && m->Wait(0) != WAIT_OBJECT_0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    HANDLE h = kern::AddObject(HandleKind::Mutex, m);
    if (!h) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
} catch (...) {
    return plat::CallFailed(0);
}

WINBASEAPI HANDLE WINAPI OpenMutexA(DWORD, BOOL, LPCSTR name) try {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::shared_ptr<MutexObject> m;
    {
        NameLock named(name);
        m = KnownMutex(name);
        if (!m) {
            auto fresh = std::make_shared<MutexObject>();
            bool existed = false;
            if (kern::KernelDir().empty() || !OpenShared(*fresh, name, false, existed)) {
                SetLastError(ERROR_FILE_NOT_FOUND);
                return 0;
            }
            m = fresh;
            RememberMutex(name, m);
        }
    }
    HANDLE h = kern::AddObject(HandleKind::Mutex, m);
    if (!h) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return h;
} catch (...) {
    return plat::CallFailed(0);
}

WINBASEAPI BOOL WINAPI ReleaseMutex(HANDLE mutex) {
    auto m = kern::FindObjectAs<MutexObject>(mutex, HandleKind::Mutex);
    if (!m) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    {
        std::lock_guard lock(kern::WaitMutex());
        if (m->owner != GetCurrentThreadId()) {
            SetLastError(ERROR_NOT_OWNER);
            return FALSE;
        }
        if (--m->recursion > 0) return TRUE;
        m->Release();
    }
    kern::WaitCondition().notify_all();
    return TRUE;
}

// ---- events ------------------------------------------------------------------------------------------

WINBASEAPI HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR name) try {
    std::shared_ptr<EventObject> e;
    bool existed = false;
    {
        Table& t = Objects();
        std::lock_guard lock(t.lock);
        if (name && *name) {
            auto it = t.events.find(name);
            if (it != t.events.end()) e = it->second.lock();
        }
        existed = e != nullptr;
        if (!e) {
            e = std::make_shared<EventObject>();
            e->manualReset = manualReset != 0;
            e->signalled = initialState != 0;
            if (name && *name) t.events[name] = e;
        }
    }
    HANDLE h = kern::AddObject(HandleKind::Event, e);
    if (!h) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
} catch (...) {
    return plat::CallFailed(0);
}

WINBASEAPI BOOL WINAPI SetEvent(HANDLE event) { return SetSignal(event, true); }

WINBASEAPI BOOL WINAPI ResetEvent(HANDLE event) { return SetSignal(event, false); }
