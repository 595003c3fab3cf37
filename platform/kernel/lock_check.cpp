// The lock-order checker (plat/lock_order.h): the classes of locks, the classes each thread
// holds, and the pairs of classes the process has seen taken one under the other.
//
// It runs on every lock taken, so what a lock costs once its pairs are known is a few reads
// of the thread's own stack and one bit of the pairs' table per lock held. Only a pair never
// seen before takes the checker's own lock, to learn it and to look for the cycle it may close.
#include <dlfcn.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "kernel_internal.h"
#include "plat/lock_order.h"

namespace {

constexpr unsigned kMaxClasses = 512;
constexpr unsigned kWords = kMaxClasses / 64;
constexpr unsigned kNameSize = 96;

// Ids 1 to kLockRanks - 1 are the classes of the locks known by their rank alone.
struct ClassRecord {
    int rank;
    char name[kNameSize];
};
ClassRecord g_classes[kMaxClasses] = { // in rank order
    {0, ""}, {kLockRankLoader, "the loader lock"}, {kLockRankSection, "a critical section"},
    {kLockRankShared, "a named lock of the machine"}, {kLockRankWin16, "the Win16 lock"},
    {kLockRankUnderWin16, "a lock under the Win16 lock"}, {kLockRankUser, "USER's lock"},
    {kLockRankGdi, "GDI's lock"}, {kLockRankWait, "the wait lock"}, {kLockRankTable, "a table's lock"}};
static_assert(kLockRanks == 10, "a name for each rank's own class");

// Classes made, new pairs learnt and the first fault, under this lock; and the critical
// sections' classes by the place that initialised them.
std::mutex g_learnMutex;
unsigned g_classCount = kLockRanks;
std::map<const void*, unsigned>* g_sectionClasses;

// Bit b of g_after[a][b / 64]: a lock of class b was taken while one of class a was held.
std::atomic<uint64_t> g_after[kMaxClasses][kWords];

std::atomic<unsigned> g_faults{0};
char g_firstFault[2 * kNameSize + 64];

// What the calling thread holds, in one record, reached once a call.
struct Held {
    unsigned cls;
    int count;
};
constexpr int kMaxHeld = 32;
struct ThreadLocks {
    Held held[kMaxHeld]; // each class once, with its count of holds
    int heldCount;
    int unlisted[kLockRanks]; // the holds of each rank beyond held's room
};
// KERNEL32 is loaded with the program, so its record has a place in the static TLS block and
// is reached without a call.
__thread ThreadLocks t_locks __attribute__((tls_model("initial-exec")));

inline uint64_t Bit(unsigned cls) { return uint64_t(1) << (cls % 64); }
inline bool Known(unsigned held, unsigned taken) {
    return g_after[held][taken / 64].load(std::memory_order_relaxed) & Bit(taken);
}

// Under g_learnMutex.
unsigned NewClass(int rank, const char* name) {
    if (g_classCount == kMaxClasses) return (unsigned)rank; // full: the rank's own class
    const unsigned id = g_classCount++;
    g_classes[id].rank = rank;
    snprintf(g_classes[id].name, kNameSize, "%s", name ? name : "a lock");
    return id;
}

inline bool ValidRank(int rank) { return rank > 0 && rank < kLockRanks; }

unsigned ClassOf(PlatLockClass* c) {
    unsigned id = __atomic_load_n(&c->id, __ATOMIC_ACQUIRE);
    if (id || !ValidRank(c->rank)) return id;
    std::lock_guard<std::mutex> g(g_learnMutex);
    id = c->id;
    if (!id) __atomic_store_n(&c->id, id = NewClass(c->rank, c->name), __ATOMIC_RELEASE);
    return id;
}

// Under g_learnMutex.
void NoteFault(const char* format, ...) {
    if (g_faults.fetch_add(1) != 0) return;
    va_list args;
    va_start(args, format);
    vsnprintf(g_firstFault, sizeof g_firstFault, format, args);
    va_end(args);
}

// Whether a path of known pairs leads from `from` to `to` through classes of their rank
// (pairs that keep to the order between ranks cannot close a cycle across ranks; one that
// breaks it is a fault of its own). Under g_learnMutex.
bool Reaches(unsigned from, unsigned to) {
    static uint64_t seen[kWords];
    static unsigned pending[kMaxClasses];
    const int rank = g_classes[from].rank;
    memset(seen, 0, sizeof seen);
    unsigned n = 0;
    pending[n++] = from;
    seen[from / 64] |= Bit(from);
    while (n > 0) {
        const unsigned at = pending[--n];
        for (unsigned w = 0; w < kWords; ++w)
            for (uint64_t next = g_after[at][w].load(std::memory_order_relaxed) & ~seen[w]; next; next &= next - 1) {
                const unsigned cls = w * 64 + (unsigned)__builtin_ctzll(next);
                if (g_classes[cls].rank != rank) continue;
                if (cls == to) return true;
                seen[w] |= Bit(cls);
                pending[n++] = cls;
            }
    }
    return false;
}

void Learn(unsigned held, unsigned taken) {
    std::lock_guard<std::mutex> g(g_learnMutex);
    if (Known(held, taken)) return;
    const ClassRecord &h = g_classes[held], &t = g_classes[taken];
    if (h.rank > t.rank) NoteFault("%s taken holding %s", t.name, h.name);
    else if (h.rank == t.rank && Reaches(taken, held))
        NoteFault("%s taken holding %s, the reverse of an order seen before", t.name, h.name);
    g_after[held][taken / 64].fetch_or(Bit(taken), std::memory_order_relaxed);
}

// ---- holding and letting go ------------------------------------------------------------------------

void Taking(unsigned id) {
    ThreadLocks& me = t_locks;
    const int rank = g_classes[id].rank;
    for (int i = me.heldCount - 1; i >= 0; --i)
        if (me.held[i].cls == id) { // again: a recursive lock, or another of its class
            ++me.held[i].count;
            return;
        }
    for (int i = 0; i < me.heldCount; ++i)
        if (!Known(me.held[i].cls, id)) Learn(me.held[i].cls, id);
    if (me.heldCount < kMaxHeld) me.held[me.heldCount++] = Held{id, 1};
    else ++me.unlisted[rank];
}

// Whether the thread held a lock of the class (a lock let go that it never took is none).
bool Unlist(ThreadLocks& me, unsigned id, int rank) {
    for (int i = me.heldCount - 1; i >= 0; --i)
        if (me.held[i].cls == id) {
            if (--me.held[i].count == 0) {
                for (int j = i + 1; j < me.heldCount; ++j) me.held[j - 1] = me.held[j];
                --me.heldCount;
            }
            return true;
        }
    if (me.unlisted[rank] == 0) return false;
    --me.unlisted[rank];
    return true;
}

void Released(unsigned id) {
    ThreadLocks& me = t_locks;
    const int rank = g_classes[id].rank;
    Unlist(me, id, rank);
}

// A critical section's class: the place that initialised it, named by its module and offset.
unsigned MakeSectionClass(const void* place) {
    std::lock_guard<std::mutex> g(g_learnMutex);
    if (!g_sectionClasses) g_sectionClasses = new std::map<const void*, unsigned>;
    auto it = g_sectionClasses->find(place);
    if (it != g_sectionClasses->end()) return it->second;
    char name[kNameSize];
    Dl_info info{};
    if (dladdr(place, &info) && info.dli_fname) {
        const char* slash = strrchr(info.dli_fname, '/');
        snprintf(name, sizeof name, "the critical section made at %s+0x%lx", slash ? slash + 1 : info.dli_fname,
                 (unsigned long)((const char*)place - (const char*)info.dli_fbase));
    } else {
        snprintf(name, sizeof name, "the critical section made at %p", place);
    }
    const unsigned id = NewClass(kLockRankSection, name);
    (*g_sectionClasses)[place] = id;
    return id;
}

} // namespace

namespace kern {

unsigned SectionLockClass(const void* place) {
    try {
        return MakeSectionClass(place);
    } catch (...) {
        return kLockRankSection; // no room for the map: the rank's own class
    }
}

void SectionTaking(unsigned cls) {
    if (cls) Taking(cls);
}

void SectionReleased(unsigned cls) {
    if (cls) Released(cls);
}

} // namespace kern

extern "C" __attribute__((visibility("default"))) void PlatLockTakingClass(PlatLockClass* lockClass) {
    if (const unsigned id = lockClass ? ClassOf(lockClass) : 0) Taking(id);
}

extern "C" __attribute__((visibility("default"))) void PlatLockReleasedClass(PlatLockClass* lockClass) {
    if (const unsigned id = lockClass ? ClassOf(lockClass) : 0) Released(id);
}

extern "C" __attribute__((visibility("default"))) void PlatLockTaking(int rank) {
    if (ValidRank(rank)) Taking((unsigned)rank);
}

extern "C" __attribute__((visibility("default"))) void PlatLockReleased(int rank) {
    if (ValidRank(rank)) Released((unsigned)rank);
}

extern "C" __attribute__((visibility("default"))) unsigned PlatLockOrderFaults(char* first, unsigned size) {
    std::lock_guard<std::mutex> g(g_learnMutex);
    const unsigned faults = g_faults.load();
    if (first && size) snprintf(first, size, "%s", faults ? g_firstFault : "");
    return faults;
}

extern "C" __attribute__((visibility("default"))) void PlatLockOrderReset(void) {
    std::lock_guard<std::mutex> g(g_learnMutex);
    for (auto& row : g_after)
        for (auto& word : row) word.store(0, std::memory_order_relaxed);
    g_faults.store(0);
    g_firstFault[0] = 0;
}
