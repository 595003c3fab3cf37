// What the parts of KERNEL32 share among themselves (never seen outside the library).
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>

#include "win32/kernel.h"

namespace kern {

// Handle values: a tag in the top bits says what a handle names, so that a handle of one
// kind passed where another is expected is rejected, and serials are never reused.
constexpr uint32_t kModuleHandleTag = 0x10000000u;
constexpr uint32_t kThreadHandleTag = 0x20000000u;

// Waits on threads and on the virtual clock share one mutex and one condition: a thread
// that ends and a clock that advances both wake every waiter, which re-checks its own
// condition.
std::mutex& WaitMutex();
std::condition_variable& WaitCondition();

// Delivers DLL_THREAD_ATTACH / DLL_THREAD_DETACH for the calling thread to every attached
// module, in load order.
void DeliverThreadNotification(DWORD reason);

// The address of the Win16 lock, as KERNEL32's ordinal 93 hands it out.
void* Win16LockAddress();

// The Windows form ("C:\\...") of a Linux path under the machine root; false when the path
// lies outside every drive of the root.
bool LinuxToWindowsPath(const std::string& linuxPath, std::string& winPath);
// The entry of `dir` whose name equals `name` ignoring case (the exact spelling wins);
// false when there is none.
bool FindInDirectory(const std::string& dir, const std::string& name, std::string& found);

} // namespace kern
