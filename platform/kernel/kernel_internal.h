// What the parts of KERNEL32 share among themselves (never seen outside the library).
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "plat/handles.h"
#include "plat/lock_order.h"
#include "plat/machine.h"
#include "win32/kernel.h"

struct PlatProgramStart;

namespace kern {

using plat::HandleKind;

// GetCurrentProcess's pseudo handle.
constexpr HANDLE kCurrentProcessHandle = 0xFFFFFFFFu;

// Waits on threads and on the virtual clock share one lock and one condition: a thread
// that ends and a clock that advances both wake every waiter, which re-checks its own
// condition. The lock has its place in the platform's order (plat/lock_order.h).
using WaitLock = plat::CheckedMutex;
WaitLock& WaitMutex();
std::condition_variable& WaitCondition();

// Waits, with WaitMutex() held in `lock`, until `ready()` holds or `ms` pass on the virtual
// clock (INFINITE: no limit, 0: no wait); returns ready().
template <typename Ready>
bool WaitUntil(std::unique_lock<WaitLock>& lock, DWORD ms, Ready ready);

// Runs `task` on one of the kernel's background threads, which outlive their tasks and
// never touch the allocator themselves (background.cpp says why). A task waits for
// something outside the process and must not allocate either; it is destroyed by a later
// call, on the caller's thread.
void RunInBackground(std::function<void()> task);

// What a process forked by a test drops of its parent (PlatBecomeForkedProcess): the
// background threads, the calling thread's cached id, the handles.
void ForgetParentsBackgroundThreads();
void ForgetThreadIdAfterFork();
void ForgetParentsObjects();

// ---- kernel objects other than threads and modules ----------------------------------------------
// Files, processes, mutexes, events and searches live in one handle table. A handle holds a
// reference on its object; several handles may name one object. Handles do not survive a
// fork: a child process starts with none (the parent's stay the parent's), once it has
// called PlatBecomeForkedProcess.
struct KernelObject {
    virtual ~KernelObject() = default;
    // WAIT_OBJECT_0 or WAIT_TIMEOUT; objects that cannot be waited on fail.
    virtual DWORD Wait(DWORD ms);
};

// 0 when no handle is left.
HANDLE AddObject(HandleKind kind, std::shared_ptr<KernelObject> object);
std::shared_ptr<KernelObject> FindObject(HANDLE handle, HandleKind kind);
template <typename T>
std::shared_ptr<T> FindObjectAs(HANDLE handle, HandleKind kind) {
    return std::static_pointer_cast<T>(FindObject(handle, kind));
}
// Drops the handle; false when it names no object of that kind.
bool RemoveObject(HANDLE handle, HandleKind kind);
// CloseHandle and WaitForSingleObject on a handle that is not a thread's.
BOOL CloseObjectHandle(HANDLE handle);
DWORD WaitForObject(HANDLE handle, DWORD ms);

// ---- paths ----------------------------------------------------------------------------------------
// The full Windows path of `path` against the current directories ("D:x" against drive D's);
// "." and ".." resolved, '/' read as '\\', a trailing backslash kept. False for paths that
// name no drive (UNC names).
bool FullPath(const std::string& path, std::string& full);
// Maps a Windows path (or a Linux path, which stays as it is) to Linux; false when it lies on
// no drive of the machine.
bool MapToLinux(const std::string& winPath, std::string& linuxPath);
// Maps a Windows path to Linux; on failure, the error a file call reports.
bool MapPath(const std::string& winPath, std::string& linuxPath, DWORD& error);
// The error for a missing Linux path: ERROR_FILE_NOT_FOUND when its folder exists, else
// ERROR_PATH_NOT_FOUND.
DWORD MissingError(const std::string& linuxPath);
// The Windows error for an errno of a file operation on `linuxPath`.
DWORD ErrorFromErrno(int err, const std::string& linuxPath);
// The last component of a Windows path (after the last '\\', '/' or ':').
std::string LastComponent(const std::string& winPath);
// The drive letter (upper case) of a full Windows path.
inline char DriveOf(const std::string& full) { return full.size() >= 2 && full[1] == ':' ? (char)(full[0] & ~0x20) : 'C'; }
void ResetCurrentDirectories();
// The full path of the directory `path` names, as SetCurrentDirectoryA makes it current (no
// trailing backslash but a root's); false with the error when it names no directory.
bool DirectoryToMakeCurrent(const std::string& path, std::string& full, DWORD& error);
// GetCurrentDirectoryA's answer.
std::string CurrentDirectory();
// <root>/kernel32, created on demand; "" without a root.
std::string KernelDir();

// ---- the environment (environ.cpp) ------------------------------------------------------------
// The process's own settings over the machine's variables, by upper-case name; an empty
// optional removes the variable.
using EnvironmentChanges = std::map<std::string, std::optional<std::string>>;
EnvironmentChanges CurrentEnvironmentChanges();
// The changes that make the machine's variables into exactly those of `block` (NAME=value
// strings, the last one empty), as CreateProcessA's lpEnvironment gives them; false for a
// block that does not end within the characters Windows allows one (kMaxEnvironmentBlock),
// which is read no further: the caller gives no size.
constexpr size_t kMaxEnvironmentBlock = 32767;
bool EnvironmentOfBlock(const char* block, EnvironmentChanges& changes);
// This process's environment becomes the machine's with `changes` (a started program's start).
void AdoptEnvironment(EnvironmentChanges changes);

// ---- the machine ------------------------------------------------------------------------------
// Back to the defaults of a new machine (settings, current directories, program handlers).
void ResetMachine();
void ResetMachineSettings();
void ResetProgramHandlers();
// A program in a process of its own (process_exec.cpp) starts with its starter's
// environment and current directory (or those CreateProcessA was given), and ends by
// writing its whole exit code to `exitFd` (ExitProcess): a Linux exit status keeps 8 bits.
struct InheritedState {
    EnvironmentChanges environment;
    std::string directory; // the Windows path of its current directory
};
// Programs that are ELF executables of this machine start as real processes: the process
// id, or 0 with the Windows error in `error` when the system refused to start the file.
bool IsNativeProgram(const std::string& linuxPath);
pid_t SpawnNativeProgram(const ::PlatProgramStart& start, const InheritedState& inherited, int exitFd,
                         DWORD& error);
// A handler (a PlatProgramProc of this program or of a library it links) in a process of
// its own, a fresh image of this program: the process id, or 0 with the Windows error in
// `error` when it could not be started.
pid_t SpawnHandlerProcess(const ::PlatProgramStart& start, const InheritedState& inherited, const void* handler,
                          int exitFd, DWORD& error);
// Hands `code` to the process that started this one, if it did (ExitProcess).
void HandOverExitCode(DWORD code);
// The exit code of a program that could not be initialised (STATUS_DLL_INIT_FAILED).
constexpr DWORD kProgramNotInitialised = 0xC0000142u;
// The Linux path of this process's program file, as it was when the process started (read
// without the loader's lock).
const std::string& ProgramFile();
bool IsWindowsNT();
// The type of a drive letter (DRIVE_*), whether it exists at all.
UINT DriveType(char letter);
// Marked as in use by a running program (plat/machine.h).
bool FileInUse(const std::string& linuxPath);
// A regular file its owner may not write: FILE_ATTRIBUTE_READONLY (files.cpp).
bool IsReadOnly(const struct stat& st);
// Appends "key=value" to `section` of a profile file even when the key is there already
// (WININIT.INI's [rename] holds a key such as NUL many times).
bool AppendProfileLine(const std::string& winFile, const std::string& section, const std::string& key,
                       const std::string& value);
// FILETIME ticks (100 ns since 1601) of a Linux time, and back.
uint64_t FileTimeFromUnix(int64_t seconds, long nanoseconds);
void UnixFromFileTime(uint64_t ticks, int64_t& seconds, long& nanoseconds);

// Delivers DLL_THREAD_ATTACH / DLL_THREAD_DETACH for the calling thread to every attached
// module, in load order.
void DeliverThreadNotification(DWORD reason);

// The address of the Win16 lock, as KERNEL32's ordinal 93 hands it out.
void* Win16LockAddress();

// ---- the lock-order checker (lock_check.cpp) --------------------------------------------------------
// The class of the critical sections initialised at `place` (the caller's address).
unsigned SectionLockClass(const void* place);
// The critical section `lock` of class `cls` (0: none) about to be taken, and let go.
void SectionTaking(unsigned cls, const void* lock);
void SectionReleased(unsigned cls, const void* lock);

// The Windows form ("C:\\...") of a Linux path under the machine root; false when the path
// lies outside every drive of the root.
bool LinuxToWindowsPath(const std::string& linuxPath, std::string& winPath);
// The entry of `dir` whose name equals `name` ignoring case (the exact spelling wins);
// false when there is none.
bool FindInDirectory(const std::string& dir, const std::string& name, std::string& found);

template <typename Ready>
bool WaitUntil(std::unique_lock<WaitLock>& lock, DWORD ms, Ready ready) {
    std::unique_lock<std::mutex> held(lock.mutex()->native(), std::adopt_lock);
    if (ms == INFINITE) {
        WaitCondition().wait(held, ready);
    } else if (ms != 0) {
        DWORD begin = PlatGetClock();
        WaitCondition().wait(held, [&] { return ready() || (DWORD)(PlatGetClock() - begin) >= ms; });
    }
    held.release(); // still `lock`'s
    return ready();
}

} // namespace kern
