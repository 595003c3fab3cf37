// The module loader, seen as a caller sees it: loading by Windows and Linux paths, export
// lookup, reference counts, DLL entry calls (process and thread), dependencies, bad handles,
// and process start and exit.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <unistd.h>

#include "ktestlog.h"
#include "machine_root.h"
#include "plat/machine.h"
#include "plat/module.h"
#include "win32/kernel.h"

// Provided by the KTESTLINKED library the test program links against; calling it needs no
// LoadLibraryA.
extern "C" int WINAPI KtLinkedValue(void);

// The test program registers a table of its own, as programs with resources do.
WINEXPORT int WINAPI KtProgramValue(void) { return 3; }
namespace {
// The program's entry logs under PROGRAM, with the reason, thread and module handle. Tests match
// on these entries.
BOOL WINAPI ProgramEntry(HINSTANCE module, DWORD reason, LPVOID) {
    KtLog("PROGRAM", reason, GetCurrentThreadId(), module);
    return TRUE;
}
} // namespace
// Registers the program's own export table, with ordinal 1 naming KtProgramValue;
// GetProcAddress(0, ...) looks names up in this table.
DECLARE_MODULE("KTESTPROG.EXE", ProgramEntry, MODULE_EXPORT_FN(1, KtProgramValue))

namespace {

namespace fs = std::filesystem;

typedef int(WINAPI* IntFn0)(void);
typedef int(WINAPI* IntFn1)(int);
typedef int(WINAPI* IntFn2)(int, int);

// Whether the dynamic linker still has the object mapped.
bool IsLoaded(const std::string& path) {
    // With RTLD_NOLOAD, dlopen maps nothing; it returns a handle only when the object is already
    // mapped, and dlclose drops the reference that call took.
    void* dl = dlopen(path.c_str(), RTLD_NOLOAD | RTLD_LAZY);
    if (dl) dlclose(dl);
    return dl != nullptr;
}

std::string ModuleFile(HMODULE h) {
    char buf[1024];
    // The returned count is used as the length, so a failure gives an empty string.
    DWORD n = GetModuleFileNameA(h, buf, sizeof(buf));
    return std::string(buf, n);
}

// "WHO:reason" for each event of the given modules (all when none are named), optionally of
// one thread only.
std::vector<std::string> Names(const std::set<std::string>& who = {}, DWORD thread = 0) {
    // Keeps the log's order. An empty set keeps every module, and thread 0 keeps every thread.
    std::vector<std::string> out;
    for (const KtEvent& e : KtEvents()) {
        if (!who.empty() && !who.count(e.who)) continue;
        if (thread && e.thread != thread) continue;
        out.push_back(e.who + ":" + std::to_string(e.reason));
    }
    return out;
}

using Strings = std::vector<std::string>;

// Logs START with reason 0, so its place among the thread attach and detach entries shows.
DWORD WINAPI LoggingThread(LPVOID) {
    KtLog("START", 0, GetCurrentThreadId(), 0);
    return 7;
}

class ModuleLoader : public ::testing::Test {
protected:
    void SetUp() override {
        PlatSetMachineRoot(root_.path().c_str());
        // Each test starts from an empty event log.
        KtClear();
    }
    void TearDown() override { PlatSetMachineRoot(nullptr); }

    // Copies a built file to a place under C:\ ("WINDOWS/SYSTEM/KTESTA.DLL").
    std::string Install(const char* built, const std::string& rel) {
        std::string dst = root_.c(rel);
        fs::create_directories(fs::path(dst).parent_path());
        // overwrite_existing lets a test install a second copy over the same place.
        fs::copy_file(built, dst, fs::copy_options::overwrite_existing);
        return dst;
    }

    TempMachineRoot root_;
};

// Exports are looked up only in the module's registered table, by name or ordinal; a symbol the
// dynamic linker can see is not enough.
TEST_F(ModuleLoader, ExportsComeOnlyFromTheModulesOwnTable) {
    HMODULE h = LoadLibraryA(KTESTA_FILE);
    ASSERT_NE(h, 0u);
    const ModuleDescriptor* desc = PlatGetModuleDescriptor(h);
    ASSERT_NE(desc, nullptr);
    EXPECT_STREQ(desc->name, "KTESTA.DLL");

    FARPROC add = GetProcAddress(h, "KtAdd");
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(reinterpret_cast<IntFn2>(add)(2, 3), 5);
    // Ordinal 1 is the same entry as the name KtAdd.
    EXPECT_EQ(GetProcAddress(h, MAKEINTRESOURCE(1)), add);
    FARPROC twice = GetProcAddress(h, MAKEINTRESOURCE(2));
    ASSERT_NE(twice, nullptr);
    EXPECT_EQ(reinterpret_cast<IntFn1>(twice)(21), 42);
    FARPROC byName = GetProcAddress(h, "KtByName");
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(reinterpret_cast<IntFn0>(byName)(), 11);

    // Names are case-sensitive; an ordinal-only export has no name; a by-name-only export
    // has no ordinal 0; a visible function outside the table is no export.
    LPCSTR missing[] = {"KtHidden", "ktadd", "KTADD", "KtTwice", "", MAKEINTRESOURCE(0), MAKEINTRESOURCE(3),
                        MAKEINTRESOURCE(99)};
    for (size_t i = 0; i < sizeof(missing) / sizeof(missing[0]); ++i) {
        SCOPED_TRACE(i);
        SetLastError(0);
        EXPECT_EQ(GetProcAddress(h, missing[i]), nullptr);
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_PROC_NOT_FOUND);
    }
    // Confirms KtHidden is visible to dlsym, so its absence above comes from the table, not from
    // symbol visibility.
    void* dl = dlopen(KTESTA_FILE, RTLD_NOLOAD | RTLD_LAZY);
    ASSERT_NE(dl, nullptr);
    EXPECT_NE(dlsym(dl, "KtHidden"), nullptr) << "KtHidden must be a visible symbol for this test to mean anything";
    dlclose(dl);

    // NULL is the program, with its own table.
    SetLastError(0);
    // NULL means the program's table, which does not hold KtAdd although KTESTA is loaded.
    EXPECT_EQ(GetProcAddress(0, "KtAdd"), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_PROC_NOT_FOUND);
    EXPECT_EQ(GetProcAddress(0, "KtProgramValue"), reinterpret_cast<FARPROC>(&KtProgramValue));
    EXPECT_TRUE(FreeLibrary(h));
}

// Shows that different spellings of one file share one module with one reference count and one
// attach.
TEST_F(ModuleLoader, OneFileUnderManySpellingsIsOneCountedModule) {
    std::string file = Install(KTESTA_FILE, "WINDOWS/SYSTEM/KTESTA.DLL");
    Install(KTESTPLAIN_FILE, "WINDOWS/KTESTA.DLL"); // later in the search order: never taken

    // A bare name gets .DLL appended, and the system directory is searched before the Windows
    // directory.
    HMODULE h = LoadLibraryA("ktesta");
    ASSERT_NE(h, 0u);
    EXPECT_STRCASEEQ(ModuleFile(h).c_str(), "C:\\WINDOWS\\SYSTEM\\KTESTA.DLL");
    for (const char* spelling : {"KTESTA.DLL", "c:\\windows\\system\\ktesta.dll", "Windows/System/KtestA.dll",
                                 "\\WINDOWS\\SYSTEM\\KTESTA", file.c_str()}) {
        SCOPED_TRACE(spelling);
        // Each spelling adds a reference, so with the first load there are six.
        EXPECT_EQ(LoadLibraryA(spelling), h);
    }
    // Only one attach (reason 1) for all six loads.
    EXPECT_EQ(Names(), Strings({"KTESTA:1"}));
    EXPECT_EQ(KtEvents()[0].module, h);
    EXPECT_EQ(KtEvents()[0].thread, GetCurrentThreadId());

    // Five frees leave one reference, and the module stays usable.
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(FreeLibrary(h));
        ASSERT_NE(GetProcAddress(h, "KtAdd"), nullptr) << "freed after " << i + 1 << " of 6 references";
    }
    EXPECT_EQ(Names(), Strings({"KTESTA:1"}));
    EXPECT_TRUE(FreeLibrary(h));
    // The sixth free detaches with reason 0, and the object is unmapped.
    EXPECT_EQ(Names(), Strings({"KTESTA:1", "KTESTA:0"}));
    EXPECT_EQ(KtEvents()[1].module, h);
    EXPECT_FALSE(IsLoaded(file));

    // The handle is stale now, and a new load gets a new one.
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(h, "KtAdd"), nullptr);
    // A stale handle reports ERROR_MOD_NOT_FOUND.
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_MOD_NOT_FOUND);
    EXPECT_FALSE(FreeLibrary(h));
    EXPECT_EQ(GetModuleHandleA("KTESTA"), 0u);
    EXPECT_EQ(PlatGetModuleDescriptor(h), nullptr);
    HMODULE again = LoadLibraryA("KTESTA");
    ASSERT_NE(again, 0u);
    EXPECT_NE(again, h);
    EXPECT_EQ(Names(), Strings({"KTESTA:1", "KTESTA:0", "KTESTA:1"}));
    EXPECT_TRUE(FreeLibrary(again));
}

// After the system and Windows directories, a bare name is looked for along PATH, in order.
TEST_F(ModuleLoader, BareNamesAreFoundAlongPathAfterTheSystemFolders) {
    Install(KTESTA_FILE, "Tools/KTESTA.DLL");
    Install(KTESTPLAIN_FILE, "Later/KTESTA.DLL");
    // Before PATH names these folders, the bare name is found nowhere.
    EXPECT_EQ(LoadLibraryA("KTESTA.DLL"), 0u);
    char old[512] = "";
    GetEnvironmentVariableA("PATH", old, sizeof old);
    // Entries are tried in order: a missing folder and an empty entry are skipped, a trailing
    // backslash is accepted, and Tools wins over Later.
    ASSERT_TRUE(SetEnvironmentVariableA("PATH", "C:\\Missing;;C:\\Tools\\;C:\\Later"));
    HMODULE h = LoadLibraryA("KTESTA.DLL");
    ASSERT_NE(h, 0u);
    EXPECT_STRCASEEQ(ModuleFile(h).c_str(), "C:\\Tools\\KTESTA.DLL");
    EXPECT_TRUE(FreeLibrary(h));
    // A copy in the system directory comes first.
    Install(KTESTA_FILE, "WINDOWS/SYSTEM/KTESTA.DLL");
    h = LoadLibraryA("KTESTA.DLL");
    EXPECT_STRCASEEQ(ModuleFile(h).c_str(), "C:\\WINDOWS\\SYSTEM\\KTESTA.DLL");
    EXPECT_TRUE(FreeLibrary(h));
    // Restores PATH for later tests in this process.
    SetEnvironmentVariableA("PATH", old);
}

TEST_F(ModuleLoader, ModuleNamesAndFileNames) {
    std::string file = Install(KTESTA_FILE, "Program Files/Cascade/KTESTA.DLL");
    HMODULE h = LoadLibraryA(file.c_str());
    ASSERT_NE(h, 0u);
    // Loaded by a Linux path under the root: reported in its Windows form.
    const std::string win = "C:\\Program Files\\Cascade\\KTESTA.DLL";
    EXPECT_EQ(ModuleFile(h), win);

    // The base name matches in any case, with or without .DLL.
    for (const char* name : {"KTESTA", "ktesta.dll", "KTESTA.DLL", "KtestA.Dll"}) EXPECT_EQ(GetModuleHandleA(name), h) << name;
    // A different extension, a prefix, a doubled extension or a trailing dot do not match, and
    // each reports ERROR_MOD_NOT_FOUND.
    for (const char* name : {"KTESTA.EXE", "KTEST", "KTESTA.DLL.DLL", "KTESTA."}) {
        SetLastError(0);
        EXPECT_EQ(GetModuleHandleA(name), 0u) << name;
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_MOD_NOT_FOUND);
    }

    // Truncation as on Windows: size-1 characters and a NUL, and the size comes back.
    const DWORD len = (DWORD)win.size();
    // Trace: with size 5, four characters and a NUL are written and 5 is returned. With size len,
    // len - 1 characters are written and len is returned. From len + 1 up, the whole name fits and
    // its length comes back.
    for (DWORD size : {1u, 5u, len, len + 1, 300u}) {
        SCOPED_TRACE(size);
        char buf[301];
        memset(buf, '#', sizeof(buf));
        DWORD n = GetModuleFileNameA(h, buf, size);
        if (size > len) {
            EXPECT_EQ(n, len);
            EXPECT_EQ(std::string(buf), win);
        } else {
            EXPECT_EQ(n, size);
            EXPECT_EQ(std::string(buf), win.substr(0, size - 1));
        }
        // buf was filled with '#', so any byte written at buf[size] shows.
        EXPECT_EQ(buf[size], '#') << "wrote past the buffer";
    }
    EXPECT_TRUE(FreeLibrary(h));

    // Outside the root the Linux path stands; the table's Windows name still finds it.
    h = LoadLibraryA(KTESTA_FILE);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(ModuleFile(h), KTESTA_FILE);
    EXPECT_EQ(GetModuleHandleA("KTESTA"), h);
    EXPECT_TRUE(FreeLibrary(h));

    // The program itself.
    char exe[1024];
    // readlink does not terminate the string, so n gives the length.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    ASSERT_GT(n, 0);
    EXPECT_NE(GetModuleHandleA(nullptr), 0u);
    EXPECT_EQ(GetModuleHandleA("ktestprog.exe"), GetModuleHandleA(nullptr));
    EXPECT_STREQ(PlatGetModuleDescriptor(GetModuleHandleA(nullptr))->name, "KTESTPROG.EXE");
    // Module 0 and the program's handle both give the program's host path.
    EXPECT_EQ(ModuleFile(0), std::string(exe, (size_t)n));
    EXPECT_EQ(ModuleFile(GetModuleHandleA(nullptr)), std::string(exe, (size_t)n));
}

// kernel32 counts as loaded without any LoadLibraryA. Two loads and three frees, all succeeding,
// leave it in place, and its exports are the real functions.
TEST_F(ModuleLoader, Kernel32IsAModuleThatIsNeverUnloaded) {
    HMODULE k = GetModuleHandleA("kernel32");
    ASSERT_NE(k, 0u);
    EXPECT_EQ(GetModuleHandleA("KERNEL32.DLL"), k);
    EXPECT_EQ(LoadLibraryA("KERNEL32.DLL"), k);
    EXPECT_EQ(LoadLibraryA("kernel32"), k);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(FreeLibrary(k));
    EXPECT_EQ(GetModuleHandleA("KERNEL32"), k);
    EXPECT_EQ(GetProcAddress(k, "GetLastError"), reinterpret_cast<FARPROC>(&GetLastError));
    EXPECT_EQ(GetProcAddress(k, "LoadLibraryA"), reinterpret_cast<FARPROC>(&LoadLibraryA));
    EXPECT_STREQ(PlatGetModuleDescriptor(k)->name, "KERNEL32.DLL");
}

TEST_F(ModuleLoader, BadHandlesFailCleanly) {
    HANDLE thread = CreateThread(nullptr, 0, LoggingThread, nullptr, 0, nullptr);
    ASSERT_NE(thread, 0u);
    ASSERT_EQ(WaitForSingleObject(thread, INFINITE), (DWORD)WAIT_OBJECT_0);
    // Includes a thread handle, which is a valid handle but not a module.
    for (HMODULE bad : {HMODULE(0x12345678), HMODULE(0xFFFFFFFF), HMODULE(0x10000000), HMODULE(1), HMODULE(thread)}) {
        SCOPED_TRACE(bad);
        char buf[64];
        SetLastError(0);
        EXPECT_EQ(GetProcAddress(bad, "KtAdd"), nullptr);
        // Lookups on a bad module report ERROR_MOD_NOT_FOUND, while FreeLibrary reports
        // ERROR_INVALID_HANDLE.
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_MOD_NOT_FOUND);
        SetLastError(0);
        EXPECT_FALSE(FreeLibrary(bad));
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
        SetLastError(0);
        EXPECT_EQ(GetModuleFileNameA(bad, buf, sizeof(buf)), 0u);
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_MOD_NOT_FOUND);
        EXPECT_EQ(PlatGetModuleDescriptor(bad), nullptr);
    }
    EXPECT_TRUE(CloseHandle(thread));
}

// When the entry refuses the process attach, the load fails with ERROR_DLL_INIT_FAILED. The module
// still gets its detach call with the same handle, leaves no descriptor or name behind, and is
// unmapped.
TEST_F(ModuleLoader, ARefusedAttachUnloadsTheModule) {
    SetLastError(0);
    EXPECT_EQ(LoadLibraryA(KTESTREFUSE_FILE), 0u);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_DLL_INIT_FAILED);
    ASSERT_EQ(Names(), Strings({"KTESTREFUSE:1", "KTESTREFUSE:0"}));
    HMODULE tried = KtEvents()[0].module;
    EXPECT_NE(tried, 0u);
    EXPECT_EQ(KtEvents()[1].module, tried);
    EXPECT_EQ(PlatGetModuleDescriptor(tried), nullptr);
    EXPECT_EQ(GetModuleHandleA("KTESTREFUSE"), 0u);
    EXPECT_FALSE(IsLoaded(KTESTREFUSE_FILE));
}

// Loads that must fail, each with its last error. Something that maps but registers no table is
// unloaded again.
TEST_F(ModuleLoader, WhatIsNoModuleIsNotLoaded) {
    Install(KTESTA_FILE, "WINDOWS/SYSTEM/KTESTA.DLL");
    std::ofstream(root_.c("WINDOWS/SYSTEM/TEXT.DLL")) << "not an object file\n";
    struct Case {
        std::string path;
        DWORD error;
    } cases[] = {
        {KTESTPLAIN_FILE, ERROR_BAD_EXE_FORMAT},           // loads, but registers no table
        {"TEXT.DLL", ERROR_BAD_EXE_FORMAT},
        {"C:\\WINDOWS\\MISSING.DLL", ERROR_MOD_NOT_FOUND},
        {"missing", ERROR_MOD_NOT_FOUND},
        {"Z:\\KTESTA.DLL", ERROR_MOD_NOT_FOUND},           // no such drive
        {"ktesta.", ERROR_MOD_NOT_FOUND},                  // the dot: a file without extension
        {root_.c("WINDOWS/SYSTEM"), ERROR_MOD_NOT_FOUND},  // a folder
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        SetLastError(0);
        EXPECT_EQ(LoadLibraryA(c.path.c_str()), 0u);
        EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_FALSE(IsLoaded(KTESTPLAIN_FILE));
    // A null name fails too.
    EXPECT_EQ(LoadLibraryA(nullptr), 0u);
    // None of these attempts caused any entry call.
    EXPECT_EQ(Names(), Strings());
}

// Loading the parent pulls in its dependency. The dependency attaches first and detaches after the
// parent.
TEST_F(ModuleLoader, DependenciesAttachFirstAndDetachAfter) {
    HMODULE p = LoadLibraryA(KTESTPARENT_FILE);
    ASSERT_NE(p, 0u);
    EXPECT_EQ(Names(), Strings({"KTESTDEP:1", "KTESTPARENT:1"}));
    HMODULE d = GetModuleHandleA("KTESTDEP");
    ASSERT_NE(d, 0u);
    EXPECT_NE(d, p);
    EXPECT_EQ(KtEvents()[0].module, d);
    // Loaded from outside the machine root, the dependency is reported by its Linux path.
    EXPECT_EQ(ModuleFile(d), KTESTDEP_FILE);
    // 42 from the parent and 40 from the dependency's ordinal 1.
    EXPECT_EQ(reinterpret_cast<IntFn0>(GetProcAddress(p, "KtParentValue"))(), 42);
    EXPECT_EQ(reinterpret_cast<IntFn0>(GetProcAddress(d, MAKEINTRESOURCE(1)))(), 40);

    EXPECT_TRUE(FreeLibrary(p));
    EXPECT_EQ(Names(), Strings({"KTESTDEP:1", "KTESTPARENT:1", "KTESTPARENT:0", "KTESTDEP:0"}));
    EXPECT_EQ(GetModuleHandleA("KTESTDEP"), 0u);
    EXPECT_FALSE(IsLoaded(KTESTPARENT_FILE));
    EXPECT_FALSE(IsLoaded(KTESTDEP_FILE));
}

// A dependency stays attached while either its own load or the parent's holds it, whichever came
// first.
TEST_F(ModuleLoader, ASharedDependencyStaysAttachedWhileAnyoneHoldsIt) {
    // Loaded on its own first, then needed by the parent.
    HMODULE d = LoadLibraryA(KTESTDEP_FILE);
    ASSERT_NE(d, 0u);
    HMODULE p = LoadLibraryA(KTESTPARENT_FILE);
    ASSERT_NE(p, 0u);
    EXPECT_EQ(GetModuleHandleA("KTESTDEP"), d);
    // Freeing its own reference must not detach it: the parent still holds it, and no KTESTDEP:0
    // appears.
    EXPECT_TRUE(FreeLibrary(d));
    EXPECT_EQ(reinterpret_cast<IntFn0>(GetProcAddress(p, "KtParentValue"))(), 42);
    EXPECT_EQ(Names(), Strings({"KTESTDEP:1", "KTESTPARENT:1"}));
    EXPECT_TRUE(FreeLibrary(p));
    EXPECT_EQ(Names(), Strings({"KTESTDEP:1", "KTESTPARENT:1", "KTESTPARENT:0", "KTESTDEP:0"}));
    EXPECT_FALSE(IsLoaded(KTESTDEP_FILE));

    // Pulled in by the parent first, then loaded on its own: it must outlive the parent.
    KtClear();
    p = LoadLibraryA(KTESTPARENT_FILE);
    ASSERT_NE(p, 0u);
    d = LoadLibraryA(KTESTDEP_FILE);
    EXPECT_EQ(d, GetModuleHandleA("KTESTDEP"));
    EXPECT_TRUE(FreeLibrary(p));
    // The parent detaches alone; the dependency's own load keeps it attached.
    EXPECT_EQ(Names(), Strings({"KTESTDEP:1", "KTESTPARENT:1", "KTESTPARENT:0"}));
    EXPECT_FALSE(IsLoaded(KTESTPARENT_FILE));
    ASSERT_TRUE(IsLoaded(KTESTDEP_FILE));
    EXPECT_EQ(reinterpret_cast<IntFn0>(GetProcAddress(d, "KtDepValue"))(), 40);
    EXPECT_TRUE(FreeLibrary(d));
    EXPECT_EQ(Names().back(), "KTESTDEP:0");
    EXPECT_FALSE(IsLoaded(KTESTDEP_FILE));
}

// Each new thread sends reason 2 to every attached module in load order, before the thread
// function runs, then reason 3 in the same order when it ends. Freed modules and modules that
// switched notifications off hear nothing.
TEST_F(ModuleLoader, ThreadsAnnounceThemselvesToEveryAttachedModuleInLoadOrder) {
    HMODULE a = LoadLibraryA(KTESTA_FILE);
    HMODULE p = LoadLibraryA(KTESTPARENT_FILE);
    ASSERT_TRUE(a && p);
    const std::set<std::string> ours = {"KTESTA", "KTESTDEP", "KTESTPARENT", "START"};

    DWORD tid = 0;
    HANDLE t = CreateThread(nullptr, 0, LoggingThread, nullptr, 0, &tid);
    ASSERT_NE(t, 0u);
    ASSERT_EQ(WaitForSingleObject(t, INFINITE), (DWORD)WAIT_OBJECT_0);
    EXPECT_TRUE(CloseHandle(t));
    // KTESTDEP comes between KTESTA and KTESTPARENT because the parent's load attached it first.
    EXPECT_EQ(Names(ours, tid), Strings({"KTESTA:2", "KTESTDEP:2", "KTESTPARENT:2", "START:0", "KTESTA:3",
                                         "KTESTDEP:3", "KTESTPARENT:3"}));

    // Detached modules hear nothing more.
    EXPECT_TRUE(FreeLibrary(p));
    KtClear();
    t = CreateThread(nullptr, 0, LoggingThread, nullptr, 0, &tid);
    ASSERT_NE(t, 0u);
    WaitForSingleObject(t, INFINITE);
    CloseHandle(t);
    EXPECT_EQ(Names(ours, tid), Strings({"KTESTA:2", "START:0", "KTESTA:3"}));

    // A module that switched thread notifications off hears nothing either.
    EXPECT_TRUE(DisableThreadLibraryCalls(a));
    // The parent was freed above, so the call fails.
    EXPECT_FALSE(DisableThreadLibraryCalls(p)) << "no longer loaded";
    KtClear();
    t = CreateThread(nullptr, 0, LoggingThread, nullptr, 0, &tid);
    ASSERT_NE(t, 0u);
    WaitForSingleObject(t, INFINITE);
    CloseHandle(t);
    EXPECT_EQ(Names(ours, tid), Strings({"START:0"}));
    EXPECT_TRUE(FreeLibrary(a));
}

TEST_F(ModuleLoader, LinkedModulesAttachOnceAtProcessStart) {
    // Calling the linked function first shows KTESTLINKED is already in place.
    EXPECT_EQ(KtLinkedValue(), 5);
    HMODULE linked = GetModuleHandleA("KTESTLINKED");
    ASSERT_NE(linked, 0u);
    EXPECT_EQ(reinterpret_cast<IntFn0>(GetProcAddress(linked, "KtLinkedValue"))(), 5);
    const std::set<std::string> linkedOnes = {"KTESTLINKED", "PROGRAM"};
    // No attach has been logged for either yet; PlatStartProcess is what sends it, as the next
    // lines show.
    EXPECT_EQ(Names(linkedOnes), Strings()) << "attached before PlatStartProcess";

    // The program's table registers after those of the libraries it links.
    EXPECT_TRUE(PlatStartProcess());
    // A second start succeeds but attaches nothing again.
    EXPECT_TRUE(PlatStartProcess());
    ASSERT_EQ(Names(linkedOnes), Strings({"KTESTLINKED:1", "PROGRAM:1"}));
    EXPECT_EQ(KtEvents()[0].module, linked);
    EXPECT_EQ(KtEvents()[0].thread, GetCurrentThreadId());
    EXPECT_EQ(KtEvents()[1].module, GetModuleHandleA(nullptr));

    // Linked modules stay for the life of the process.
    EXPECT_TRUE(FreeLibrary(linked));
    EXPECT_EQ(GetModuleHandleA("KTESTLINKED"), linked);
    EXPECT_EQ(Names(linkedOnes), Strings({"KTESTLINKED:1", "PROGRAM:1"}));
}

// Death tests run first, while nothing is attached yet in this process.
TEST(ProcessDeathTest, ModulesDetachInReverseOrderAtExit) {
    // The fast style forks without re-running the program, so the child starts with this process's
    // state.
    GTEST_FLAG_SET(death_test_style, "fast");
    // KtEcho(true) makes each event reach the output that EXPECT_EXIT matches. exit, not _exit,
    // runs the process-exit path. Detach order is the reverse of attach order: KTESTA, parent,
    // dependency, program, linked library. _exit(3) and _exit(4) tell the failure points apart.
    EXPECT_EXIT(
        {
            KtEcho(true);
            if (!PlatStartProcess()) _exit(3);
            HMODULE p = LoadLibraryA(KTESTPARENT_FILE);
            HMODULE a = LoadLibraryA(KTESTA_FILE);
            if (!p || !a) _exit(4);
            exit(0);
        },
        ::testing::ExitedWithCode(0),
        "KTESTLINKED:1\nPROGRAM:1\nKTESTDEP:1\nKTESTPARENT:1\nKTESTA:1\n"
        "KTESTA:0\nKTESTPARENT:0\nKTESTDEP:0\nPROGRAM:0\nKTESTLINKED:0\n");
}

} // namespace

namespace {

TEST(ProcessDeathTest, LoadingALinkedModuleBeforeProcessStartAttachesItOnce) {
    GTEST_FLAG_SET(death_test_style, "fast");
    // Loading the linked module before PlatStartProcess attaches it at once. The start then
    // attaches only the program. The anchors ^ and $ rule out any extra line, including a second
    // KTESTLINKED:1.
    EXPECT_EXIT(
        {
            KtEcho(true);
            if (LoadLibraryA("ktestlinked") != GetModuleHandleA("KTESTLINKED.DLL")) _exit(3);
            KtLog("LOADED", 0, 0, 0);
            if (!PlatStartProcess()) _exit(4);
            exit(0);
        },
        ::testing::ExitedWithCode(0), "^KTESTLINKED:1\nLOADED:0\nPROGRAM:1\nPROGRAM:0\nKTESTLINKED:0\n$");
}

} // namespace
