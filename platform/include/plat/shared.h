// Data shared by every process of the machine: shared data sections and cross-process locks.
//
// A module whose data section is marked shared on Windows (one instance for the whole
// system) maps it here instead: the section is the file <root>/shared/<name>.sec, mapped
// MAP_SHARED, so every process that maps the same name sees the same bytes. Within a
// process the section stays at one address for the life of the process; what the bytes
// hold must mean the same in every process (no pointers).
//
// The section lives as long as any process maps it, as on Windows: the first process to map
// it after all others have ended (or died) gets it zeroed and runs `firstAttach` on it, and
// only that process. Without a machine root the section is this process's own memory.
#pragma once

#include <cstddef>

#include "win32/base.h"

typedef void (*PlatSectionInitProc)(void* block, void* context);

// Maps the section `name` of `size` bytes; `firstAttach` (may be nullptr) fills a fresh
// section while the lock `name` (below) is held, so no other process sees it half-made.
// A later call in the same process returns the same address. Returns nullptr when the
// section cannot be made, or when it exists with fewer than `size` bytes.
extern "C" __attribute__((visibility("default"))) void* PlatMapSharedSection(const char* name, size_t size,
                                                                              PlatSectionInitProc firstAttach,
                                                                              void* context);

// A lock named `name` held by one thread of the machine at a time (a flock on
// <root>/shared/<name>.lock). It is recursive within the thread that holds it, and is
// released when its process ends. A module counts its attaches in its section under the
// lock of the section's name, so that two processes can never both take the first attach.
// Without a machine root the lock is this process's own.
extern "C" __attribute__((visibility("default"))) BOOL PlatSharedLock(const char* name);
extern "C" __attribute__((visibility("default"))) void PlatSharedUnlock(const char* name);
