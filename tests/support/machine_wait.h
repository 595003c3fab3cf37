// Waiting for what other processes of the machine do, with a generous deadline and without
// polling: a wait sleeps until a file under the machine root changes, a process ends or
// the deadline passes.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "win32/kernel.h"

constexpr std::chrono::seconds kMachineWaitLimit{60};

// Waits until `done()` holds, looking again whenever a file under `root` is written, created
// or removed. What lives only in shared memory changes no file: it is looked at again at
// least every `recheck`. False when the limit passed first.
bool WaitForMachine(const std::string& root, const std::function<bool()>& done,
                    std::chrono::milliseconds recheck = std::chrono::milliseconds(50),
                    std::chrono::seconds limit = kMachineWaitLimit);

// Waits until `process` ends; a process still running at the limit is ended (exit code 1).
// False when it had to be ended.
bool WaitForExit(HANDLE process, std::chrono::seconds limit = kMachineWaitLimit);
