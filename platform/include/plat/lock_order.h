// The one lock order of the platform and of the product on it, written here and nowhere else.
// A thread takes a lock only when every lock it holds comes earlier in this list, or again a
// recursive one it holds already (the loader's, a critical section, the Win16 lock, GDI's
// drawing side):
//
//   1. the loader lock          LoadLibraryA, FreeLibrary, GetProcAddress, GetModuleHandleA …;
//                               every DLL entry runs under it
//   2. critical sections        the product's own locks, taken before the chip
//   3. the machine's named locks   PlatSharedLock (plat/shared.h): what the processes of the
//                               machine share (shared sections, the taskbar's lists, a named
//                               mutex while it is made)
//   4. the Win16 lock           the chip and the screen: an OpenGL batch or swap, a
//                               DirectDraw call, a change of window positions, visibility or
//                               clip regions and the painting of what it uncovers, GDI's
//                               drawing on the screen
//   5. a library's locks        a library's own lock over what it keeps of the board for the
//      under the Win16 lock     chip's users (a cache of board memory): a path that needs
//                               both takes the Win16 lock first
//   6. USER's lock              the window manager's tables; never held while calling out
//   7. GDI's locks              the DC table, then the drawing side
//   8. the kernel's wait lock   the virtual clock and whatever waits on it
//   9. the platform's tables    one table's look-up or change each (handles, the registry,
//                               the machine's settings, paths, heaps, DCI's watches …)
//
// So nothing calls the loader holding a critical section or the Win16 lock (a library
// resolves what it needs when it attaches), a window procedure, hook or other call-out of USER
// is never made with the Win16 lock held, and a code path that needs both the chip and a
// window's layout takes the Win16 lock first. The product's locks are critical sections, or
// tell the checker below through their rank (RankedHold); the platform's own list names none.
//
// Every lock belongs to a class: each lock of the platform is a class of its own (all the
// heaps share one), each critical section is known by the place that initialised it (all the
// window records of one library share a class), and a lock that tells only its rank is its
// rank's class. Within a rank the order is the one the locks are first seen taken in: two
// classes ever taken in both orders, by any threads of the process, are a fault, as is a
// lock taken after one of a later rank. The checker keeps, for each thread, the locks it
// holds (each by its address, with its class), and for the process which class was ever held
// when another was taken; it counts each fault once, when the pair that makes it is first
// seen, and keeps the first one's description, which the tests' drivers and stresses check
// after every call (a timed wait would only find the deadlock when it happens). Only taking
// again the very lock the thread holds is exempt. Two locks of one class have no order
// between them (two window records of one library, two critical sections made at one place):
// two threads that each take two of them, in opposite orders, wait for each other, so a
// second lock of a class held is a fault (once for the class), and is checked against every
// other class held as any lock is. A class whose locks do nest in a fixed order says so by
// taking each at its level (PlatLockTakingNested: a parent's at 0, its child's at 1, …): each
// level is a class of its own, ordered against the others as any class is. Nothing of the
// platform or the product nests one class today. A thread holds at most 32 locks at once;
// one more is a fault (once for its class), since the locks taken after it could no longer be
// checked against it.
// The classes are as many as the process makes; a class the checker finds no room for is a
// fault, since its locks would then pass for their rank's.
//
// A program starts as a fresh image, never as a copy of the starting process (plat/process.h):
// no lock of this list is ever copied held into another process, and a start waits for no
// lock another thread may hold for long.
#pragma once

#include <mutex>

#include "win32/kernel.h"

enum PlatLockRank {
    kLockRankLoader = 1,
    kLockRankSection = 2,
    kLockRankShared = 3,
    kLockRankWin16 = 4,
    kLockRankUnderWin16 = 5,
    kLockRankUser = 6,
    kLockRankGdi = 7,
    kLockRankWait = 8,
    kLockRankTable = 9,
    kLockRanks // one past the last
};

// A class of locks: a static record of the library that owns the lock.
struct PlatLockClass {
    int rank;         // PlatLockRank
    const char* name; // as a fault names it ("GDI's DC table")
    unsigned id;      // the checker's, 0 until the class is first taken
};

// Before blocking on `lock`, of the class: checks the order against what the thread holds.
// `lock` is the lock's own address, by which the checker tells a re-entry from another lock
// of the class.
extern "C" __attribute__((visibility("default"))) void PlatLockTakingClass(PlatLockClass* lockClass,
                                                                        const void* lock);
// The same for a lock of a class whose locks nest in a fixed order, taken at `level` (0 to 7;
// 0 is the class itself): the order between levels is checked as between classes. It is let
// go with PlatLockReleasedClass.
extern "C" __attribute__((visibility("default"))) void PlatLockTakingNested(PlatLockClass* lockClass,
                                                                         const void* lock, unsigned level);
// After letting go of it.
extern "C" __attribute__((visibility("default"))) void PlatLockReleasedClass(PlatLockClass* lockClass,
                                                                          const void* lock);
// The same for a lock known by its rank alone (one class for each rank).
extern "C" __attribute__((visibility("default"))) void PlatLockTaking(int rank, const void* lock);
extern "C" __attribute__((visibility("default"))) void PlatLockReleased(int rank, const void* lock);
// The order faults the process has seen; the first one's description goes into `first`
// (`size` bytes, zero-terminated) when given.
extern "C" __attribute__((visibility("default"))) unsigned PlatLockOrderFaults(char* first, unsigned size);
// Forgets the faults and the orders seen (a test that makes a fault on purpose).
extern "C" __attribute__((visibility("default"))) void PlatLockOrderReset(void);

namespace plat {

// Notes `lock`, of `rank`, held for the object's life (around a lock that is not the
// platform's own, or one taken with a plain guard).
struct RankedHold {
    RankedHold(int rank, const void* lock) : rank_(rank), lock_(lock) { PlatLockTaking(rank, lock); }
    ~RankedHold() { PlatLockReleased(rank_, lock_); }
    RankedHold(const RankedHold&) = delete;
    RankedHold& operator=(const RankedHold&) = delete;

private:
    int rank_;
    const void* lock_;
};

// A mutex of the platform (std::mutex or std::recursive_mutex) that tells the checker, as
// its class, whenever it is taken and let go; a lock guard takes it as it takes the mutex.
template <class Mutex>
class CheckedLock {
public:
    constexpr explicit CheckedLock(PlatLockClass& lockClass) : class_(&lockClass) {}
    CheckedLock(const CheckedLock&) = delete;
    CheckedLock& operator=(const CheckedLock&) = delete;
    void lock() {
        PlatLockTakingClass(class_, this);
        mutex_.lock();
    }
    void unlock() {
        mutex_.unlock();
        PlatLockReleasedClass(class_, this);
    }
    // The mutex itself, for a condition's wait: the checker counts the lock held meanwhile
    // (the waiting thread takes nothing else).
    Mutex& native() { return mutex_; }

private:
    PlatLockClass* class_;
    Mutex mutex_;
};

using CheckedMutex = CheckedLock<std::mutex>;

} // namespace plat
