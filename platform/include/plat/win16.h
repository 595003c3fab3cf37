// The Windows 95 Win16 lock: one process-wide recursive lock. The system reaches it
// through KERNEL32 ordinals 93/97/98; the simulated display driver and USER take it here.
// Its place in the lock order: plat/lock_order.h. Also what tests ask of the critical
// sections.
#pragma once

#include "win32/kernel.h"

extern "C" __attribute__((visibility("default"))) void PlatEnterWin16Lock(void);
extern "C" __attribute__((visibility("default"))) void PlatLeaveWin16Lock(void);
// Recursion depth of the lock held by the calling thread (0: not held by it).
extern "C" __attribute__((visibility("default"))) int PlatWin16LockDepth(void);

// Critical-section entries the calling thread holds (each recursive entry counts).
extern "C" __attribute__((visibility("default"))) int PlatHeldCriticalSections(void);
// Threads waiting to enter a critical section.
extern "C" __attribute__((visibility("default"))) int PlatCriticalSectionWaiters(LPCRITICAL_SECTION cs);
