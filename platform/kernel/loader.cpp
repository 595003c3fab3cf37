// The module loader: LoadLibraryA, FreeLibrary, GetProcAddress, GetModuleHandleA,
// GetModuleFileNameA, and process start and exit.
//
// A module is a loaded object that registered a ModuleDescriptor from a static constructor.
// Objects linked into the process (the program, the platform libraries, what the program
// links) register before main and are pinned: they are never unloaded. LoadLibraryA
// dlopens a file; the descriptors registered while dlopen runs belong to the file itself or
// to what it pulled in through DT_NEEDED. A module holds a reference on every module in its
// dependency closure, so a shared dependency stays attached while anything needs it.
//
// One recursive loader lock serialises everything here, DLL entries included, as the
// Windows loader lock does; an entry may itself load or free modules.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <link.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kernel_internal.h"
#include "plat/guarded.h"
#include "plat/lock_order.h"
#include "plat/machine.h"
#include "plat/module.h"

namespace {

struct Registration {
    const ModuleDescriptor* desc;
    const void* anchor;
    void* base;        // where the object that registered it is mapped
    link_map* map;
    std::string file;  // the object's Linux path
    HMODULE module;    // 0: not a module (yet, or any more)
};

struct Module {
    HMODULE handle = 0;
    const ModuleDescriptor* desc = nullptr; // nullptr: the program without a table
    std::string name;                       // the file name GetModuleHandleA compares with
    std::string winPath;                    // as LoadLibraryA was given it; "" → from linuxPath
    std::string linuxPath;
    link_map* map = nullptr;
    void* dl = nullptr;                     // our own dlopen reference
    int refs = 0;
    bool pinned = false;                    // linked into the process
    bool attached = false;
    bool threadCalls = true;                // DisableThreadLibraryCalls clears it
    std::vector<HMODULE> holds;             // modules it depends on, in registration order
};

// The loader lock, first in the platform's lock order (plat/lock_order.h).
PlatLockClass g_loaderClass{kLockRankLoader, "the loader lock", 0};

struct LoaderLock {
    std::recursive_mutex mutex;
    void lock() {
        PlatLockTakingClass(&g_loaderClass, this);
        mutex.lock();
    }
    void unlock() {
        mutex.unlock();
        PlatLockReleasedClass(&g_loaderClass, this);
    }
};

struct Loader {
    LoaderLock lock;
    std::vector<Registration> regs; // in registration order
    plat::HandleTable<std::unique_ptr<Module>> modules;
    std::vector<HMODULE> attachOrder; // attached modules, in the order they attached
    int loading = 0;                  // inside LoadLibraryA's dlopen
    HMODULE program = 0;
    std::string programFile; // set once, at the start: read without the lock
    std::string programDir;
    bool exiting = false;

    Loader();
    Module* Find(HMODULE h) {
        std::unique_ptr<Module>* m = modules.Find(h, plat::HandleKind::Module);
        return m ? m->get() : nullptr;
    }
    Module* Add(std::unique_ptr<Module> m) {
        Module* raw = m.get();
        raw->handle = modules.Add(plat::HandleKind::Module, std::move(m));
        return raw;
    }
};

Loader& TheLoader() {
    static Loader* loader = new Loader; // never destroyed: threads and exit handlers use it late
    return *loader;
}

using Guard = std::lock_guard<LoaderLock>;

std::string BaseName(const std::string& path) {
    size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

Loader::Loader() {
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    std::string path = n > 0 ? std::string(exe, (size_t)n) : std::string();
    auto m = std::make_unique<Module>();
    m->name = BaseName(path);
    m->linuxPath = path;
    m->map = _r_debug.r_map;
    m->refs = 1;
    m->pinned = true;
    m->attached = true; // nothing to call until it registers a table of its own
    size_t cut = path.find_last_of('/');
    programFile = path;
    programDir = cut == std::string::npos ? std::string(".") : path.substr(0, cut);
    program = Add(std::move(m))->handle;
}

// ---- the dependency closure of a loaded object ----------------------------------------------

// glibc relocates the addresses in a writable dynamic section in place; a read-only one
// keeps them relative to the load address.
const char* DynamicString(link_map* lm, ElfW(Addr) table, ElfW(Xword) offset) {
    if (table < lm->l_addr) table += lm->l_addr;
    return reinterpret_cast<const char*>(table + offset);
}

template <typename F>
void ForEachDynamicString(link_map* lm, ElfW(Sxword) tag, F&& f) {
    if (!lm->l_ld) return;
    ElfW(Addr) strtab = 0;
    for (ElfW(Dyn)* d = lm->l_ld; d->d_tag != DT_NULL; ++d)
        if (d->d_tag == DT_STRTAB) strtab = d->d_un.d_ptr;
    if (!strtab) return;
    for (ElfW(Dyn)* d = lm->l_ld; d->d_tag != DT_NULL; ++d)
        if (d->d_tag == tag) f(DynamicString(lm, strtab, d->d_un.d_val));
}

bool Satisfies(link_map* lm, const char* needed) {
    if (!lm->l_name || !*lm->l_name) return false;
    if (strcmp(lm->l_name, needed) == 0) return true;
    const char* slash = strrchr(lm->l_name, '/');
    if (slash && strcmp(slash + 1, needed) == 0) return true;
    bool soname = false;
    ForEachDynamicString(lm, DT_SONAME, [&](const char* s) { soname = soname || strcmp(s, needed) == 0; });
    return soname;
}

std::set<link_map*> Closure(link_map* root) {
    std::vector<link_map*> all;
    link_map* head = root;
    while (head->l_prev) head = head->l_prev;
    for (link_map* lm = head; lm; lm = lm->l_next) all.push_back(lm);

    std::set<link_map*> seen{root};
    std::vector<link_map*> todo{root};
    while (!todo.empty()) {
        link_map* lm = todo.back();
        todo.pop_back();
        ForEachDynamicString(lm, DT_NEEDED, [&](const char* needed) {
            for (link_map* cand : all) {
                if (!Satisfies(cand, needed)) continue;
                if (seen.insert(cand).second) todo.push_back(cand);
                break;
            }
        });
    }
    return seen;
}

// ---- attach, detach, release ----------------------------------------------------------------

BOOL CallEntry(HMODULE h, const ModuleDescriptor* desc, DWORD reason, LPVOID reserved) {
    return desc && desc->entry ? desc->entry(h, reason, reserved) : TRUE;
}

// An entry that refuses to attach is told to detach at once, as Windows does.
bool Attach(Loader& l, HMODULE h) {
    Module* m = l.Find(h);
    if (!m || m->attached) return m != nullptr;
    const ModuleDescriptor* desc = m->desc;
    if (!CallEntry(h, desc, DLL_PROCESS_ATTACH, nullptr)) {
        CallEntry(h, desc, DLL_PROCESS_DETACH, nullptr);
        return false;
    }
    if ((m = l.Find(h))) {
        m->attached = true;
        l.attachOrder.push_back(h);
    }
    return true;
}

void Detach(Loader& l, HMODULE h, LPVOID reserved) {
    Module* m = l.Find(h);
    if (!m || !m->attached) return;
    m->attached = false;
    l.attachOrder.erase(std::remove(l.attachOrder.begin(), l.attachOrder.end(), h), l.attachOrder.end());
    CallEntry(h, m->desc, DLL_PROCESS_DETACH, reserved);
}

void Release(Loader& l, HMODULE h) {
    Module* m = l.Find(h);
    if (!m || m->pinned || --m->refs > 0) return;
    Detach(l, h, nullptr);
    if (!(m = l.Find(h))) return;
    std::vector<HMODULE> holds = m->holds;
    for (auto it = holds.rbegin(); it != holds.rend(); ++it) Release(l, *it);
    for (Registration& r : l.regs)
        if (r.module == h) r.module = 0;
    void* dl = m->dl;
    l.modules.Remove(h, plat::HandleKind::Module); // from here on the handle is stale
    if (dl) dlclose(dl);
}

// Forgets the descriptors of objects that are gone. An object that stayed mapped after its
// last dlclose keeps its descriptor: loading it again brings no new registration.
void PruneRegistrations(Loader& l) {
    l.regs.erase(std::remove_if(l.regs.begin(), l.regs.end(),
                                [](const Registration& r) {
                                    if (r.module) return false;
                                    Dl_info info;
                                    return !dladdr(r.anchor, &info) || info.dli_fbase != r.base;
                                }),
                 l.regs.end());
}

// The modules in an object's dependency closure, in registration order; descriptors that are
// no module yet become modules (not attached).
std::vector<HMODULE> DependencyModules(Loader& l, link_map* map) {
    std::set<link_map*> closure = Closure(map);
    std::vector<HMODULE> deps;
    for (size_t i = 0; i < l.regs.size(); ++i) {
        if (l.regs[i].map == map || !closure.count(l.regs[i].map)) continue;
        if (!l.regs[i].module) {
            auto m = std::make_unique<Module>();
            m->desc = l.regs[i].desc;
            m->name = m->desc->name;
            m->linuxPath = l.regs[i].file;
            m->map = l.regs[i].map;
            l.regs[i].module = l.Add(std::move(m))->handle;
        }
        deps.push_back(l.regs[i].module);
    }
    return deps;
}

void Hold(Loader& l, Module* holder, const std::vector<HMODULE>& deps) {
    for (HMODULE d : deps) {
        Module* dm = l.Find(d);
        if (!dm) continue;
        if (!dm->pinned) ++dm->refs;
        holder->holds.push_back(d);
    }
}

void DetachAllAtExit() {
    Loader& l = TheLoader();
    Guard g(l.lock);
    if (l.exiting) return;
    l.exiting = true;
    while (!l.attachOrder.empty()) Detach(l, l.attachOrder.back(), reinterpret_cast<LPVOID>(1));
}

// Handlers registered later run earlier: registering again after every load keeps the
// detach ahead of the static destructors of what was loaded since.
void ArmExitDetach() { atexit(DetachAllAtExit); }

// ---- names and paths ------------------------------------------------------------------------

// A module name as Windows compares it: the file name, ".DLL" when it has no extension, a
// trailing '.' meaning "no extension".
std::string ModuleFileName(const std::string& given) {
    std::string name = BaseName(given);
    if (name.size() >= 2 && name[1] == ':') name = name.substr(2);
    if (!name.empty() && name.back() == '.') name.pop_back();
    else if (name.find('.') == std::string::npos) name += ".DLL";
    return name;
}

// By the name of the file it was loaded from, or by the Windows file name its table gives
// (the same name in the install image; a build's file name may differ).
Module* FindByName(Loader& l, const std::string& name) {
    for (auto& [h, m] : l.modules)
        if (strcasecmp(m->name.c_str(), name.c_str()) == 0) return m.get();
    for (auto& [h, m] : l.modules)
        if (m->desc && strcasecmp(m->desc->name, name.c_str()) == 0) return m.get();
    return nullptr;
}

bool IsRegularFile(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Where a bare file name is looked for after the program's folder: the system directory,
// the Windows directory, then the folders of PATH in order.
std::vector<std::string> SearchFolders() {
    std::vector<std::string> folders = {"C:\\WINDOWS\\SYSTEM", "C:\\WINDOWS"};
    DWORD size = GetEnvironmentVariableA("PATH", nullptr, 0);
    if (size == 0) return folders;
    std::string path(size, '\0');
    DWORD n = GetEnvironmentVariableA("PATH", path.data(), size);
    path.resize(n < size ? n : 0);
    for (size_t at = 0; at <= path.size();) {
        size_t end = path.find(';', at);
        if (end == std::string::npos) end = path.size();
        if (end > at) folders.push_back(path.substr(at, end - at));
        at = end + 1;
    }
    return folders;
}

// Where LoadLibraryA finds `path`: the Linux file, and the Windows path to report for it
// ("" when the Linux path is what identifies it).
bool LocateLibrary(Loader& l, const std::string& path, std::string& linuxPath, std::string& winPath) {
    if (path[0] == '/') {
        linuxPath = path;
        winPath.clear();
        return IsRegularFile(linuxPath);
    }
    std::string full = path;
    std::replace(full.begin(), full.end(), '/', '\\');
    std::string file = ModuleFileName(full);
    size_t cut = full.find_last_of('\\');
    bool hasDrive = full.size() >= 2 && full[1] == ':';
    full = full.substr(0, cut == std::string::npos ? (hasDrive ? 2 : 0) : cut + 1) + file;

    char mapped[4096];
    if (cut == std::string::npos && !hasDrive) {
        std::string found;
        if (kern::FindInDirectory(l.programDir, file, found) && IsRegularFile(l.programDir + "/" + found)) {
            linuxPath = l.programDir + "/" + found;
            winPath.clear();
            return true;
        }
        for (const std::string& dir : SearchFolders()) {
            std::string candidate = dir + (dir.empty() || dir.back() == '\\' ? "" : "\\") + file;
            if (PlatMapPath(candidate.c_str(), mapped, sizeof(mapped)) && IsRegularFile(mapped)) {
                linuxPath = mapped;
                winPath = candidate;
                return true;
            }
        }
        return false;
    }
    if (!hasDrive) full = (full[0] == '\\' ? "C:" : "C:\\") + full;
    if (!PlatMapPath(full.c_str(), mapped, sizeof(mapped)) || !IsRegularFile(mapped)) return false;
    linuxPath = mapped;
    winPath = full;
    return true;
}

// A module loaded again: one more reference on the same handle. A linked module that is not
// attached yet (no PlatStartProcess so far) attaches now, as it would have before any use.
HMODULE AddReference(Loader& l, Module* m, void* dl) {
    HMODULE h = m->handle;
    if (m->pinned) {
        if (dl) dlclose(dl);
        if (!m->attached) {
            if (!Attach(l, h)) {
                SetLastError(ERROR_DLL_INIT_FAILED);
                return 0;
            }
            ArmExitDetach();
        }
        return h;
    }
    ++m->refs;
    if (dl && !m->dl) m->dl = dl; // it came as a dependency: now it keeps its own mapping
    else if (dl) dlclose(dl);
    return h;
}

// A name without a folder or drive: it may name a module already loaded.
bool IsBareName(const std::string& given) {
    return given[0] != '/' && given.find_first_of("\\/") == std::string::npos &&
           !(given.size() >= 2 && given[1] == ':');
}

// dlopen of a located library; nullptr, with the last error set, when it cannot be loaded.
void* OpenLibrary(Loader& l, const char* path, const std::string& linuxPath) {
    ++l.loading;
    void* dl = dlopen(linuxPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    --l.loading;
    if (dl) return dl;
    const char* why = dlerror();
    fprintf(stderr, "LoadLibraryA(%s): %s\n", path, why ? why : "cannot load");
    // A library it needs is missing, or the file itself is no loadable object.
    bool missing = why && strstr(why, "cannot open shared object file");
    SetLastError(missing ? ERROR_MOD_NOT_FOUND : ERROR_BAD_EXE_FORMAT);
    return nullptr;
}

// The registration of the module table that the object `map` brought; regs.size() when it
// registered none.
size_t RegistrationOf(const Loader& l, const link_map* map) {
    size_t self = l.regs.size();
    for (size_t i = 0; i < l.regs.size(); ++i)
        if (l.regs[i].map == map) self = i;
    return self;
}

// Dependencies first: the module being loaded holds them all, and those not attached yet
// (new ones, or linked ones before PlatStartProcess) attach before it. Returns those, each
// holding its own dependencies by now.
std::vector<HMODULE> HoldFreshDependencies(Loader& l, const std::vector<HMODULE>& deps) {
    std::vector<HMODULE> fresh;
    for (HMODULE d : deps)
        if (!l.Find(d)->attached) fresh.push_back(d);
    for (HMODULE d : fresh) {
        Module* dm = l.Find(d);
        if (!dm->pinned) Hold(l, dm, DependencyModules(l, dm->map));
    }
    return fresh;
}

// The record of a library just loaded, with one reference, its registration pointing at it.
Module* AddModule(Loader& l, Registration& reg, void* dl, const std::string& linuxPath, const std::string& winPath) {
    auto mod = std::make_unique<Module>();
    mod->desc = reg.desc;
    mod->name = BaseName(winPath.empty() ? linuxPath : winPath);
    mod->winPath = winPath;
    mod->linuxPath = linuxPath;
    mod->map = reg.map;
    mod->dl = dl;
    mod->refs = 1;
    Module* m = l.Add(std::move(mod));
    reg.module = m->handle;
    return m;
}

// Attaches the fresh dependencies, then the new module; when one refuses, the module is
// released again.
HMODULE AttachNew(Loader& l, HMODULE h, const std::vector<HMODULE>& fresh) {
    bool ok = true;
    for (HMODULE d : fresh)
        if (!(ok = Attach(l, d))) break;
    if (ok) ok = Attach(l, h);
    if (!ok) {
        Release(l, h);
        PruneRegistrations(l);
        SetLastError(ERROR_DLL_INIT_FAILED);
        return 0;
    }
    ArmExitDetach();
    return h;
}

HMODULE Load(Loader& l, const char* path) {
    const std::string given = path;
    if (IsBareName(given)) {
        if (Module* m = FindByName(l, ModuleFileName(given))) return AddReference(l, m, nullptr);
    }
    std::string linuxPath, winPath;
    if (!LocateLibrary(l, given, linuxPath, winPath)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    void* dl = OpenLibrary(l, path, linuxPath);
    if (!dl) return 0;
    link_map* map = nullptr;
    dlinfo(dl, RTLD_DI_LINKMAP, &map);
    const size_t self = RegistrationOf(l, map);
    if (self == l.regs.size()) {
        dlclose(dl); // registered no table: not a module
        PruneRegistrations(l);
        SetLastError(ERROR_BAD_EXE_FORMAT);
        return 0;
    }
    if (Module* m = l.Find(l.regs[self].module)) return AddReference(l, m, dl);
    const std::vector<HMODULE> deps = DependencyModules(l, map);
    const std::vector<HMODULE> fresh = HoldFreshDependencies(l, deps);
    Module* m = AddModule(l, l.regs[self], dl, linuxPath, winPath);
    Hold(l, m, deps);
    return AttachNew(l, m->handle, fresh);
}

} // namespace

// ---- kernel-internal ------------------------------------------------------------------------

namespace kern {

void DeliverThreadNotification(DWORD reason) {
    Loader& l = TheLoader();
    Guard g(l.lock);
    if (l.exiting) return;
    std::vector<HMODULE> order = l.attachOrder;
    for (HMODULE h : order) {
        Module* m = l.Find(h);
        if (m && m->attached && m->threadCalls) CallEntry(h, m->desc, reason, nullptr);
    }
}

const std::string& ProgramFile() { return TheLoader().programFile; }

} // namespace kern

WINBASEAPI BOOL WINAPI DisableThreadLibraryCalls(HMODULE module) {
    Loader& l = TheLoader();
    Guard g(l.lock);
    Module* m = l.Find(module);
    if (!m) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    m->threadCalls = false;
    return TRUE;
}

// ---- exports --------------------------------------------------------------------------------

extern "C" __attribute__((visibility("default"))) void PlatRegisterModule(const ModuleDescriptor* desc,
                                                                           const void* anchor) try {
    if (!desc) return;
    Loader& l = TheLoader();
    Guard g(l.lock);
    Dl_info info;
    link_map* map = nullptr;
    if (!dladdr1(anchor, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) || !map) return;
    for (const Registration& r : l.regs)
        if (r.desc == desc && r.map == map) return;
    Registration r{desc, anchor, info.dli_fbase, map, info.dli_fname ? info.dli_fname : "", 0};
    if (map == l.Find(l.program)->map) {
        l.Find(l.program)->desc = desc;
        l.Find(l.program)->attached = false; // its entry runs at PlatStartProcess
        r.module = l.program;
    } else if (l.loading == 0) {
        // Linked into the process: a module for good, attached by PlatStartProcess.
        auto m = std::make_unique<Module>();
        m->desc = desc;
        m->name = desc->name;
        m->linuxPath = r.file;
        m->map = map;
        m->refs = 1;
        m->pinned = true;
        r.module = l.Add(std::move(m))->handle;
    }
    l.regs.push_back(std::move(r));
} catch (...) {
    plat::CallFailed();
}

extern "C" __attribute__((visibility("default"))) const ModuleDescriptor* PlatGetModuleDescriptor(HMODULE module) {
    Loader& l = TheLoader();
    Guard g(l.lock);
    Module* m = l.Find(module);
    return m ? m->desc : nullptr;
}

extern "C" __attribute__((visibility("default"))) BOOL PlatStartProcess(void) try {
    Loader& l = TheLoader();
    Guard g(l.lock);
    std::vector<HMODULE> linked;
    for (const Registration& r : l.regs) {
        Module* m = l.Find(r.module);
        if (m && m->pinned && !m->attached) linked.push_back(r.module);
    }
    bool ok = true;
    for (HMODULE h : linked) ok = Attach(l, h) && ok;
    ArmExitDetach();
    return ok;
} catch (...) {
    return plat::CallFailed(FALSE);
}

WINBASEAPI HMODULE WINAPI LoadLibraryA(LPCSTR path) try {
    if (!path || !*path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Loader& l = TheLoader();
    Guard g(l.lock);
    return Load(l, path);
} catch (...) {
    return plat::CallFailed(0);
}

WINBASEAPI BOOL WINAPI FreeLibrary(HMODULE module) try {
    Loader& l = TheLoader();
    Guard g(l.lock);
    Module* m = l.Find(module);
    if (!m) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!m->pinned) {
        Release(l, module);
        PruneRegistrations(l);
    }
    return TRUE;
} catch (...) {
    return plat::CallFailed(FALSE);
}

WINBASEAPI FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name) try {
    Loader& l = TheLoader();
    Guard g(l.lock);
    Module* m = l.Find(module ? module : l.program);
    if (!m) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    if (const ModuleDescriptor* d = m->desc) {
        bool byOrdinal = IS_INTRESOURCE(name);
        WORD ordinal = LOWORD(name);
        for (size_t i = 0; i < d->exportCount; ++i) {
            const ModuleExport& e = d->exports[i];
            bool hit = byOrdinal ? (ordinal != 0 && e.ordinal == ordinal) : (e.name && strcmp(e.name, name) == 0);
            if (hit) return reinterpret_cast<FARPROC>(e.address);
        }
    }
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
} catch (...) {
    return plat::CallFailed(nullptr);
}

WINBASEAPI HMODULE WINAPI GetModuleHandleA(LPCSTR name) try {
    Loader& l = TheLoader();
    Guard g(l.lock);
    if (!name) return l.program;
    if (Module* m = FindByName(l, ModuleFileName(name))) return m->handle;
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
} catch (...) {
    return plat::CallFailed(0);
}

WINBASEAPI DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) try {
    Loader& l = TheLoader();
    Guard g(l.lock);
    Module* m = l.Find(module ? module : l.program);
    if (!m) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    std::string path = m->winPath;
    if (path.empty() && !kern::LinuxToWindowsPath(m->linuxPath, path)) path = m->linuxPath;
    if (size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (path.size() < size) {
        memcpy(buffer, path.c_str(), path.size() + 1);
        return (DWORD)path.size();
    }
    memcpy(buffer, path.c_str(), size - 1);
    buffer[size - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
} catch (...) {
    return plat::CallFailed(0);
}
