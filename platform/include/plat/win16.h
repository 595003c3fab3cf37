// The Windows 95 Win16 lock: one process-wide recursive lock. The system reaches it
// through KERNEL32 ordinals 93/97/98; the simulated display driver takes it here.
#pragma once

#include "win32/base.h"

extern "C" __attribute__((visibility("default"))) void PlatEnterWin16Lock(void);
extern "C" __attribute__((visibility("default"))) void PlatLeaveWin16Lock(void);
// Recursion depth of the lock held by the calling thread (0: not held by it).
extern "C" __attribute__((visibility("default"))) int PlatWin16LockDepth(void);
