// Per-thread state (last error, TLS and the thread block), recursive locks, threads and the
// virtual clock.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "plat/lock_order.h"
#include "plat/machine.h"
#include "plat/module.h"
#include "plat/threadblock.h"
#include "plat/win16.h"
#include "thread_wait.h"
#include "win32/kernel.h"

namespace {

void* SlotViaBlock(DWORD index) { return ReadThreadBlockSlot(THREAD_BLOCK_TLS_OFFSET + 4 * index); }

// Waits until `flag` is set; the test's own synchronisation, not the platform's.
void AwaitFlag(const std::atomic<bool>& flag) {
    while (!flag.load()) std::this_thread::yield();
}

TEST(LastError, IsKeptPerThread) {
    SetLastError(5);
    DWORD seen = 0;
    std::thread([&] {
        SetLastError(6);
        seen = GetLastError();
    }).join();
    EXPECT_EQ(seen, 6u);
    EXPECT_EQ(GetLastError(), 5u);
}

TEST(ThreadIds, AreDistinctPerThreadAndTheProcessIdIsTheRealOne) {
    EXPECT_EQ(GetCurrentProcessId(), (DWORD)getpid());
    DWORD other = 0;
    std::thread([&] { other = GetCurrentThreadId(); }).join();
    EXPECT_NE(other, 0u);
    EXPECT_NE(other, GetCurrentThreadId());
    EXPECT_EQ(GetCurrentThreadId(), GetCurrentThreadId());
}

// ---- thread-local storage -------------------------------------------------------------------

TEST(Tls, SixtyFourIndexesLowestFreeFirst) {
    std::vector<DWORD> got;
    for (DWORD i; (i = TlsAlloc()) != TLS_OUT_OF_INDEXES;) got.push_back(i);
    ASSERT_EQ(got.size(), (size_t)TLS_MINIMUM_AVAILABLE);
    for (DWORD i = 0; i < TLS_MINIMUM_AVAILABLE; ++i) EXPECT_EQ(got[i], i);
    EXPECT_EQ(TlsAlloc(), TLS_OUT_OF_INDEXES);

    EXPECT_TRUE(TlsFree(40));
    EXPECT_TRUE(TlsFree(7));
    EXPECT_EQ(TlsAlloc(), 7u);
    EXPECT_EQ(TlsAlloc(), 40u);
    for (DWORD i : got) EXPECT_TRUE(TlsFree(i));
}

TEST(Tls, BadIndexesFailWithInvalidParameter) {
    DWORD live = TlsAlloc();
    ASSERT_NE(live, TLS_OUT_OF_INDEXES);
    DWORD unallocated = TlsAlloc();
    ASSERT_TRUE(TlsFree(unallocated));
    int dummy;
    for (DWORD bad : {unallocated, (DWORD)TLS_MINIMUM_AVAILABLE, 1000u, TLS_OUT_OF_INDEXES}) {
        SCOPED_TRACE(bad);
        SetLastError(0);
        EXPECT_EQ(TlsGetValue(bad), nullptr);
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
        SetLastError(0);
        EXPECT_FALSE(TlsSetValue(bad, &dummy));
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
        SetLastError(0);
        EXPECT_FALSE(TlsFree(bad));
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    }
    // A stored NULL is told from a failure by the cleared error code.
    SetLastError(99);
    EXPECT_EQ(TlsGetValue(live), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS);
    TlsFree(live);
}

TEST(Tls, ThreadBlockSlotsAreTheStorageTlsReads) {
    DWORD idx[3];
    for (DWORD& i : idx) ASSERT_NE(i = TlsAlloc(), TLS_OUT_OF_INDEXES);
    int values[6];
    auto check = [&](int* base) {
        for (int k = 0; k < 3; ++k) ASSERT_TRUE(TlsSetValue(idx[k], base + k));
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(TlsGetValue(idx[k]), base + k);
            EXPECT_EQ(SlotViaBlock(idx[k]), base + k);
            EXPECT_EQ(PlatThreadTlsSlots()[idx[k]], base + k);
        }
        // Written through the block, read through TLS.
        PlatThreadTlsSlots()[idx[1]] = base + 2;
        EXPECT_EQ(TlsGetValue(idx[1]), base + 2);
    };
    check(values);
    void** mainSlots = PlatThreadTlsSlots();
    void** otherSlots = nullptr;
    std::thread([&] {
        check(values + 3);
        otherSlots = PlatThreadTlsSlots();
    }).join();
    EXPECT_NE(otherSlots, mainSlots);
    EXPECT_EQ(TlsGetValue(idx[0]), values + 0); // the other thread's writes stayed there
    for (DWORD i : idx) TlsFree(i);
}

TEST(Tls, FreeClearsTheSlotInEveryLiveThread) {
    DWORD i = TlsAlloc();
    ASSERT_NE(i, TLS_OUT_OF_INDEXES);
    int mine, theirs;
    ASSERT_TRUE(TlsSetValue(i, &mine));
    std::atomic<bool> stored{false}, freed{false};
    void* afterFree = &theirs;
    void* afterRealloc = &theirs;
    std::thread other([&] {
        TlsSetValue(i, &theirs);
        stored = true;
        AwaitFlag(freed);
        afterFree = SlotViaBlock(i);
        afterRealloc = TlsGetValue(i);
    });
    AwaitFlag(stored);
    ASSERT_TRUE(TlsFree(i));
    EXPECT_EQ(SlotViaBlock(i), nullptr);
    DWORD again = TlsAlloc();
    EXPECT_EQ(again, i);
    freed = true;
    other.join();
    EXPECT_EQ(afterFree, nullptr);
    EXPECT_EQ(afterRealloc, nullptr);
    TlsFree(again);
}

// ---- recursive locks ----------------------------------------------------------------------

// The lock is taken twice by this thread; another thread must not get in until both are
// released.
void ExpectRecursiveExclusion(const std::function<void()>& enter, const std::function<void()>& leave) {
    enter();
    enter();
    std::atomic<bool> started{false}, entered{false};
    WatchedThread other([&] {
        started = true;
        enter();
        entered = true;
        leave();
    });
    AwaitFlag(started);
    EXPECT_TRUE(other.AwaitBlocked());
    EXPECT_FALSE(entered);
    leave();
    EXPECT_TRUE(other.AwaitBlocked());
    EXPECT_FALSE(entered) << "one leave released a lock entered twice";
    leave();
    other.join();
    EXPECT_TRUE(entered);
}

TEST(CriticalSection, IsRecursiveAndExcludesOtherThreads) {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    ExpectRecursiveExclusion([&] { EnterCriticalSection(&cs); }, [&] { LeaveCriticalSection(&cs); });

    // Nested entries from two threads keep a shared count exact.
    long counter = 0;
    auto work = [&] {
        for (int n = 0; n < 5000; ++n) {
            EnterCriticalSection(&cs);
            EnterCriticalSection(&cs);
            long v = counter;
            LeaveCriticalSection(&cs);
            counter = v + 1;
            LeaveCriticalSection(&cs);
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(counter, 10000);
    DeleteCriticalSection(&cs);
}

TEST(Win16Lock, ReachedThroughKernel32OrdinalsOnly) {
    HMODULE k = GetModuleHandleA("KERNEL32");
    ASSERT_NE(k, 0u);
    auto getLock = reinterpret_cast<GETPWIN16LOCKPROC>(GetProcAddress(k, MAKEINTRESOURCE(KERNEL32_ORD_GETPWIN16LOCK)));
    auto enter = reinterpret_cast<SYSLEVELPROC>(GetProcAddress(k, MAKEINTRESOURCE(KERNEL32_ORD_ENTERSYSLEVEL)));
    auto leave = reinterpret_cast<SYSLEVELPROC>(GetProcAddress(k, MAKEINTRESOURCE(KERNEL32_ORD_LEAVESYSLEVEL)));
    ASSERT_TRUE(getLock && enter && leave);
    for (const char* name : {"GetpWin16Lock", "EnterSysLevel", "LeaveSysLevel"})
        EXPECT_EQ(GetProcAddress(k, name), nullptr) << name;

    void* lock = nullptr;
    getLock(&lock);
    ASSERT_NE(lock, nullptr);
    void* again = nullptr;
    getLock(&again);
    EXPECT_EQ(again, lock);

    enter(lock);
    EXPECT_EQ(PlatWin16LockDepth(), 1);
    enter(lock);
    EXPECT_EQ(PlatWin16LockDepth(), 2);
    leave(lock);
    leave(lock);
    EXPECT_EQ(PlatWin16LockDepth(), 0);

    // The ordinals and the display driver's entry points are one lock.
    ExpectRecursiveExclusion([&] { enter(lock); }, [] { PlatLeaveWin16Lock(); });
    ExpectRecursiveExclusion([] { PlatEnterWin16Lock(); }, [&] { leave(lock); });
    EXPECT_EQ(PlatWin16LockDepth(), 0);
}

TEST(Win16Lock, LeavingALockNotHeldReleasesNobodyElses) {
    PlatEnterWin16Lock();
    std::atomic<bool> entered{false};
    WatchedThread other([&] {
        PlatLeaveWin16Lock(); // not held here: no effect
        EXPECT_EQ(PlatWin16LockDepth(), 0);
        PlatEnterWin16Lock();
        entered = true;
        PlatLeaveWin16Lock();
    });
    EXPECT_TRUE(other.AwaitBlocked());
    EXPECT_FALSE(entered);
    PlatLeaveWin16Lock();
    other.join();
    EXPECT_TRUE(entered);
}

// The lock is handed over between one thread's holds: a thread that takes it back to back
// (software batches one after another) lets in a thread that waits for it once the hold in
// progress ends, so the waiter sees at most that hold end, and one more should it have been
// seen asleep before it queued.
TEST(Win16Lock, AWaiterGetsItBetweenAnotherThreadsHolds) {
    std::atomic<int> holds{0}, atEntry{0};
    std::atomic<bool> waiterIn{false}, busy{false};
    std::thread batches([&] {
        for (int n = 0; n < 2000 && !waiterIn; ++n) {
            PlatEnterWin16Lock();
            busy = true;
            for (int i = 0; i < 100; ++i) std::this_thread::yield(); // the batch's work
            PlatLeaveWin16Lock();
            ++holds;
        }
    });
    AwaitFlag(busy);
    WatchedThread waiter([&] {
        PlatEnterWin16Lock();
        atEntry = holds.load();
        waiterIn = true;
        PlatLeaveWin16Lock();
    });
    waiter.AwaitBlocked([&] { return waiterIn.load(); }); // it may get in before it is seen waiting
    const int before = holds;
    waiter.join();
    batches.join();
    EXPECT_LE(atEntry - before, 2) << "holds the other thread made while this one waited";
}

// ---- the lock order -------------------------------------------------------------------------

// The name the checker knows a critical section by, from the fault of taking it under the
// Win16 lock.
std::string SectionName(CRITICAL_SECTION& cs) {
    PlatLockOrderReset();
    PlatEnterWin16Lock();
    EnterCriticalSection(&cs);
    LeaveCriticalSection(&cs);
    PlatLeaveWin16Lock();
    char fault[256];
    PlatLockOrderFaults(fault, sizeof fault);
    PlatLockOrderReset();
    const std::string text = fault;
    return text.substr(0, text.find(" taken holding"));
}

// A critical section's class is the place that initialised it: sections made at one place
// are one class, sections made at two are two.
TEST(LockOrder, SectionsAreKnownByThePlaceThatMadeThem) {
    CRITICAL_SECTION alike[2], other;
    for (CRITICAL_SECTION& cs : alike) InitializeCriticalSection(&cs);
    InitializeCriticalSection(&other);
    const std::string name = SectionName(alike[0]);
    EXPECT_EQ(name.rfind("the critical section made at platform_kernel_test+0x", 0), 0u) << name;
    EXPECT_EQ(SectionName(alike[1]), name);
    EXPECT_NE(SectionName(other), name);
    for (CRITICAL_SECTION& cs : alike) DeleteCriticalSection(&cs);
    DeleteCriticalSection(&other);
}

// A lock taken while the thread holds one of a later rank is a fault, and so are two locks
// taken in both orders, whatever their ranks, by one thread or two; taking locks in order, or
// again the very lock the thread holds, is not; a second lock of a class held is a fault of
// its own, and is checked against the other classes held like any other. The first fault's
// description names the two, and a fault counts once.
TEST(LockOrder, ALockTakenOutOfTheOrderIsAFault) {
    CRITICAL_SECTION a, b, c, twins[2]; // the twins, made at one place, are one class
    InitializeCriticalSection(&a);
    InitializeCriticalSection(&b);
    InitializeCriticalSection(&c);
    for (CRITICAL_SECTION& cs : twins) InitializeCriticalSection(&cs);
    CRITICAL_SECTION &x = twins[0], &y = twins[1];
    const std::string names[] = {SectionName(a), SectionName(b), SectionName(c), SectionName(x)};
    const auto nested = [](const std::vector<CRITICAL_SECTION*>& sections, const std::function<void()>& inside) {
        for (CRITICAL_SECTION* cs : sections) EnterCriticalSection(cs);
        inside();
        for (auto it = sections.rbegin(); it != sections.rend(); ++it) LeaveCriticalSection(*it);
    };
    static const char rankLocks[kLockRanks] = {};
    const auto ranked = [](int rank, const std::function<void()>& inside) {
        PlatLockTaking(rank, &rankLocks[rank]);
        inside();
        PlatLockReleased(rank, &rankLocks[rank]);
    };
    const auto onThread = [](const std::function<void()>& run) { std::thread(run).join(); };
    const auto win16 = [](const std::function<void()>& inside) {
        PlatEnterWin16Lock();
        inside();
        PlatLeaveWin16Lock();
    };
    const auto nothing = [] {};
    const struct {
        const char* what;
        std::function<void()> run;
        unsigned faults;
        const char* fault; // {A}, {B}, {C}: the sections' names
    } kCases[] = {
        {"the loader holding a critical section",
         [&] { nested({&a}, [] { GetModuleHandleA("KERNEL32.DLL"); }); }, 1, "the loader lock taken holding {A}"},
        {"a critical section holding the Win16 lock", [&] { win16([&] { nested({&a}, nothing); }); }, 1,
         "{A} taken holding the Win16 lock"},
        {"a second critical section around the Win16 lock",
         [&] { nested({&a}, [&] { win16([&] { nested({&b}, nothing); }); }); }, 1, "{B} taken holding the Win16 lock"},
        {"USER's holding GDI's", [&] { ranked(kLockRankGdi, [&] { ranked(kLockRankUser, nothing); }); }, 1,
         "USER's lock taken holding GDI's lock"},
        {"the Win16 lock holding USER's", [&] { ranked(kLockRankUser, [&] { win16(nothing); }); }, 1,
         "the Win16 lock taken holding USER's lock"},
        {"in order",
         [&] {
             nested({&a, &b}, [&] { win16([&] { ranked(kLockRankUser, [&] { ranked(kLockRankGdi, nothing); }); }); });
         },
         0, ""},
        {"a critical section again, holding the Win16 lock",
         [&] { nested({&a}, [&] { win16([&] { nested({&a}, nothing); }); }); }, 0, ""},
        {"two critical sections in both orders",
         [&] {
             nested({&a, &b}, nothing);
             nested({&b, &a}, nothing);
         },
         1, "{A} taken holding {B}, the reverse of an order seen before"},
        {"three critical sections in a cycle",
         [&] {
             nested({&a, &b}, nothing);
             nested({&b, &c}, nothing);
             nested({&c, &a}, nothing);
         },
         1, "{A} taken holding {C}, the reverse of an order seen before"},
        {"a second critical section of a class held, holding the Win16 lock",
         [&] { nested({&x}, [&] { win16([&] { nested({&y}, nothing); }); }); }, 2,
         "{D} taken holding the Win16 lock"},
        {"two threads in a cycle through the Win16 lock and a class",
         [&] {
             onThread([&] { nested({&x}, [&] { win16([&] { nested({&y}, nothing); }); }); });
             onThread([&] { nested({&y}, [&] { win16(nothing); }); });
         },
         2, "{D} taken holding the Win16 lock"},
        {"two threads in a cycle through a section and a class",
         [&] {
             onThread([&] { nested({&x, &a, &y}, nothing); });
             onThread([&] { nested({&y, &a}, nothing); });
         },
         2, "{D} taken holding {A}, the reverse of an order seen before"},
        {"two threads take two sections of a class in opposite orders",
         [&] {
             onThread([&] { nested({&x, &y}, nothing); });
             onThread([&] { nested({&y, &x}, nothing); });
         },
         1, "{D} taken holding another lock of its class, with no order declared between them"},
        {"the same fault twice",
         [&] {
             for (int i = 0; i < 2; ++i) nested({&a}, [&] { win16([&] { nested({&b}, nothing); }); });
         },
         1, "{B} taken holding the Win16 lock"},
    };
    for (const auto& k : kCases) {
        std::string expected = k.fault;
        for (int i = 0; i < 4; ++i) {
            const std::string mark = std::string("{") + (char)('A' + i) + "}";
            for (size_t at; (at = expected.find(mark)) != std::string::npos;) expected.replace(at, mark.size(), names[i]);
        }
        PlatLockOrderReset();
        k.run();
        char first[256];
        EXPECT_EQ(PlatLockOrderFaults(first, sizeof first), k.faults) << k.what;
        EXPECT_EQ(std::string(first), expected) << k.what;
    }
    PlatLockOrderReset();
    for (CRITICAL_SECTION* cs : {&a, &b, &c, &x, &y}) DeleteCriticalSection(cs);
}

// The checker keeps apart however many classes a process makes: two of them taken in both
// orders are a fault however many came before them.
TEST(LockOrder, ClassesPastTheFirstHundredsAreKeptApart) {
    constexpr int kClasses = 600;
    std::vector<std::string> names(kClasses);
    std::vector<PlatLockClass> classes(kClasses);
    for (int i = 0; i < kClasses; ++i) {
        names[i] = "lock " + std::to_string(i);
        classes[i] = PlatLockClass{kLockRankTable, names[i].c_str(), 0};
    }
    const auto nested = [&](int outer, int inner) {
        PlatLockTakingClass(&classes[outer], &classes[outer]);
        PlatLockTakingClass(&classes[inner], &classes[inner]);
        PlatLockReleasedClass(&classes[inner], &classes[inner]);
        PlatLockReleasedClass(&classes[outer], &classes[outer]);
    };
    PlatLockOrderReset();
    for (int i = 0; i + 1 < kClasses; i += 2) nested(i, i + 1);
    EXPECT_EQ(PlatLockOrderFaults(nullptr, 0), 0u);
    nested(kClasses - 1, kClasses - 2);
    char first[256];
    EXPECT_EQ(PlatLockOrderFaults(first, sizeof first), 1u);
    EXPECT_STREQ(first, "lock 598 taken holding lock 599, the reverse of an order seen before");
    PlatLockOrderReset();
}

// Two locks of one class have no order between them, so holding two at once is a fault
// (counted once for the class), unless the class takes them at the levels it declares for
// its nesting: each level is ordered against the others as two classes are.
TEST(LockOrder, LocksOfOneClassNestOnlyAtDeclaredLevels) {
    PlatLockClass records{kLockRankSection, "a window record", 0};
    PlatLockClass tree{kLockRankSection, "a tree node", 0};
    const char lock[3] = {};
    const char* const first = &lock[0];
    const char* const second = &lock[1];
    const char* const third = &lock[2];
    // Takes the locks in turn, each of `cls` at its level (-1: as a plain lock of the class).
    const auto take = [](PlatLockClass& cls, std::vector<std::pair<const char*, int>> locks) {
        for (const auto& [l, level] : locks)
            level < 0 ? PlatLockTakingClass(&cls, l) : PlatLockTakingNested(&cls, l, (unsigned)level);
        for (auto it = locks.rbegin(); it != locks.rend(); ++it) PlatLockReleasedClass(&cls, it->first);
    };
    const auto onThread = [](const std::function<void()>& run) { std::thread(run).join(); };
    const struct {
        const char* what;
        std::function<void()> run;
        unsigned faults;
        const char* fault;
    } kCases[] = {
        {"two records of one class, on two threads in opposite orders",
         [&] {
             onThread([&] { take(records, {{first, -1}, {second, -1}}); });
             onThread([&] { take(records, {{second, -1}, {first, -1}}); });
         },
         1, "a window record taken holding another lock of its class, with no order declared between them"},
        {"one record again, and one at a time", [&] {
             take(records, {{first, -1}, {first, -1}});
             take(records, {{second, -1}});
         },
         0, ""},
        {"a parent at level 0 and its child at 1, on two threads",
         [&] {
             onThread([&] { take(tree, {{first, 0}, {second, 1}}); });
             onThread([&] { take(tree, {{second, 0}, {third, 1}}); });
         },
         0, ""},
        {"levels taken against their order", [&] {
             take(tree, {{first, 0}, {second, 1}});
             take(tree, {{second, 1}, {first, 0}});
         },
         1, "a tree node taken holding a tree node at nesting level 1, the reverse of an order seen before"},
        {"two locks at one level", [&] { take(tree, {{first, 1}, {second, 1}}); }, 1,
         "a tree node at nesting level 1 taken holding another lock of its class, with no order declared between "
         "them"},
    };
    for (const auto& k : kCases) {
        PlatLockOrderReset();
        k.run();
        char description[256];
        EXPECT_EQ(PlatLockOrderFaults(description, sizeof description), k.faults) << k.what;
        EXPECT_STREQ(description, k.fault) << k.what;
    }
    PlatLockOrderReset();
}

// A thread that holds as many locks as the checker lists (32) and takes one more is a fault:
// the locks taken after it could no longer be checked against it. The fault counts once,
// however often the list is full when a lock of the class is taken. Letting them all go
// leaves the thread as it was.
TEST(LockOrder, ALockPastTheThirtySecondHeldIsAFault) {
    constexpr int kLocks = 33;
    std::vector<std::string> names(kLocks);
    std::vector<PlatLockClass> classes(kLocks);
    for (int i = 0; i < kLocks; ++i) {
        names[i] = "held " + std::to_string(i + 1);
        classes[i] = PlatLockClass{kLockRankTable, names[i].c_str(), 0};
    }
    const auto holdFirst = [&](int count) {
        for (int i = 0; i < count; ++i) PlatLockTakingClass(&classes[i], &classes[i]);
        for (int i = count - 1; i >= 0; --i) PlatLockReleasedClass(&classes[i], &classes[i]);
    };
    PlatLockOrderReset();
    holdFirst(32);
    EXPECT_EQ(PlatLockOrderFaults(nullptr, 0), 0u);
    for (int take = 0; take < 10; ++take) holdFirst(33);
    char first[256];
    EXPECT_EQ(PlatLockOrderFaults(first, sizeof first), 1u);
    EXPECT_STREQ(first, "held 33 taken holding 32 locks: the check keeps no more");
    PlatLockOrderReset();
    holdFirst(33);
    EXPECT_EQ(PlatLockOrderFaults(nullptr, 0), 1u) << "the reset forgets the full list's fault too";
    PlatLockOrderReset();
    holdFirst(32);
    EXPECT_EQ(PlatLockOrderFaults(nullptr, 0), 0u);
    PlatLockOrderReset();
}

// ---- threads and the clock ------------------------------------------------------------------

struct Gate {
    std::atomic<bool> open{false};
    std::atomic<DWORD> id{0};
};

DWORD WINAPI GatedThread(LPVOID p) {
    Gate* g = static_cast<Gate*>(p);
    g->id = GetCurrentThreadId();
    AwaitFlag(g->open);
    return 0x1234;
}

TEST(Threads, ExitCodeWaitAndClose) {
    Gate gate;
    DWORD tid = 0;
    HANDLE h = CreateThread(nullptr, 0, GatedThread, &gate, 0, &tid);
    ASSERT_NE(h, 0u);
    EXPECT_NE(tid, 0u);
    EXPECT_NE(tid, GetCurrentThreadId());

    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(h, &code));
    EXPECT_EQ(code, (DWORD)STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(h, 0), (DWORD)WAIT_TIMEOUT);

    gate.open = true;
    EXPECT_EQ(WaitForSingleObject(h, INFINITE), (DWORD)WAIT_OBJECT_0);
    EXPECT_EQ(gate.id.load(), tid);
    EXPECT_EQ(WaitForSingleObject(h, 0), (DWORD)WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeThread(h, &code));
    EXPECT_EQ(code, 0x1234u);
    EXPECT_TRUE(CloseHandle(h));

    // The handle is gone.
    SetLastError(0);
    EXPECT_FALSE(GetExitCodeThread(h, &code));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
    EXPECT_EQ(WaitForSingleObject(h, INFINITE), (DWORD)WAIT_FAILED);
    EXPECT_FALSE(CloseHandle(h));
}

TEST(Threads, HandleClosedWhileTheThreadRuns) {
    static Gate gate; // the detached thread may still read it after the test returns
    HANDLE h = CreateThread(nullptr, 0, GatedThread, &gate, 0, nullptr);
    ASSERT_NE(h, 0u);
    EXPECT_TRUE(CloseHandle(h));
    gate.open = true;
    // The thread ends on its own; a second thread's handle is a new value.
    Gate second;
    second.open = true;
    HANDLE h2 = CreateThread(nullptr, 64 * 1024, GatedThread, &second, 0, nullptr);
    ASSERT_NE(h2, 0u);
    EXPECT_NE(h2, h);
    EXPECT_EQ(WaitForSingleObject(h2, INFINITE), (DWORD)WAIT_OBJECT_0);
    EXPECT_TRUE(CloseHandle(h2));
}

TEST(Threads, ForeignHandlesFail) {
    HMODULE k = GetModuleHandleA("KERNEL32.DLL");
    ASSERT_NE(k, 0u);
    for (HANDLE bad : {HANDLE(0), HANDLE(k), HANDLE(0x12345678), INVALID_HANDLE_VALUE}) {
        SCOPED_TRACE(bad);
        DWORD code;
        EXPECT_EQ(WaitForSingleObject(bad, INFINITE), (DWORD)WAIT_FAILED);
        EXPECT_FALSE(GetExitCodeThread(bad, &code));
        SetLastError(0);
        EXPECT_FALSE(CloseHandle(bad));
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
    }
    EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), 0u);
}

TEST(Clock, SleepAdvancesTheVirtualClockExactly) {
    DWORD t0 = GetTickCount();
    EXPECT_EQ(PlatGetClock(), t0);
    Sleep(250);
    EXPECT_EQ(GetTickCount(), t0 + 250);
    PlatAdvanceClock(1000);
    EXPECT_EQ(GetTickCount(), t0 + 1250);
    Sleep(0);
    EXPECT_EQ(GetTickCount(), t0 + 1250);
    // An hour of Sleep costs no real time (a real wait would hit the test's time-out).
    for (int i = 0; i < 3600; ++i) Sleep(1000);
    EXPECT_EQ(GetTickCount(), t0 + 1250 + 3600000);
}

TEST(Clock, WaitTimesOutOnTheVirtualClock) {
    Gate gate;
    HANDLE h = CreateThread(nullptr, 0, GatedThread, &gate, 0, nullptr);
    ASSERT_NE(h, 0u);
    std::atomic<bool> waited{false};
    // Somebody else's time passes while this thread waits.
    std::thread ticker([&] {
        while (!waited) Sleep(10);
    });
    DWORD t0 = GetTickCount();
    EXPECT_EQ(WaitForSingleObject(h, 500), (DWORD)WAIT_TIMEOUT);
    EXPECT_GE(GetTickCount() - t0, 500u);
    waited = true;
    ticker.join();

    gate.open = true;
    EXPECT_EQ(WaitForSingleObject(h, 100000), (DWORD)WAIT_OBJECT_0);
    CloseHandle(h);
}

} // namespace
