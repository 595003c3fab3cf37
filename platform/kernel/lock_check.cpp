// The lock-order checker (plat/lock_order.h): the classes of locks, the locks each thread
// holds, and the pairs of classes the process has seen taken one under the other.
//
// It runs on every lock taken, so what a lock costs once its pairs are known is a few reads
// of the thread's own stack and one bit of a class's row per lock held. Only a pair never
// seen before takes the checker's own lock, to learn it and to look for the cycle it may close.
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "kernel_internal.h"
#include "plat/lock_order.h"

namespace {

// The classes taken while one of a class was held, a bit for each: a row that covers the
// classes up to the highest one seen taken under it. A row that must grow is copied into a
// larger one, which takes its place; the old one stays (linked from the new), for another
// thread may be reading it without the checker's lock.
struct alignas(8) Row {
    unsigned words;
    Row* older;
    std::atomic<uint64_t>* Bits() { return reinterpret_cast<std::atomic<uint64_t>*>(this + 1); }
};

// Levels 1 to kNestingLevels - 1 of a class whose locks nest in a declared order are classes
// of their own, made when first taken.
constexpr unsigned kNestingLevels = 8;

struct ClassRecord {
    int rank;
    std::atomic<Row*> after;
    std::atomic<std::atomic<unsigned>*> levels; // the classes of levels 1 and on, once one is taken
    std::atomic<bool> pastFullList;             // a lock of it was taken with the held list full
};

// The classes are made as locks come, in chunks reached through a directory; the classes
// stay for the process's life, since a thread may hold the id of any. Past the directory's
// end, or without memory for a class, a lock is its rank's own class, and that is a fault
// of its own: the check could no longer tell the lock from the others of its rank.
constexpr unsigned kChunkBits = 10;
constexpr unsigned kChunk = 1u << kChunkBits;
constexpr unsigned kMaxChunks = 1024;
constexpr unsigned kNameSize = 120;

// Ids 1 to kLockRanks - 1 are the classes of the locks known by their rank alone.
ClassRecord g_firstChunk[kChunk] = {{0, {}},
                                    {kLockRankLoader, {}},
                                    {kLockRankSection, {}},
                                    {kLockRankShared, {}},
                                    {kLockRankWin16, {}},
                                    {kLockRankUnderWin16, {}},
                                    {kLockRankUser, {}},
                                    {kLockRankGdi, {}},
                                    {kLockRankWait, {}},
                                    {kLockRankTable, {}}};
constexpr const char* kRankClassNames[] = {"",
                                           "the loader lock",
                                           "a critical section",
                                           "a named lock of the machine",
                                           "the Win16 lock",
                                           "a lock under the Win16 lock",
                                           "USER's lock",
                                           "GDI's lock",
                                           "the wait lock",
                                           "a table's lock"};
static_assert(kLockRanks == 10 && sizeof kRankClassNames / sizeof *kRankClassNames == kLockRanks,
              "a name for each rank's own class");
std::atomic<ClassRecord*> g_chunks[kMaxChunks] = {g_firstChunk};

inline ClassRecord& Record(unsigned id) {
    return g_chunks[id >> kChunkBits].load(std::memory_order_acquire)[id & (kChunk - 1)];
}

// Classes made, their names, new pairs learnt and the first fault, under this lock; and the
// critical sections' classes by the place that initialised them.
std::mutex g_learnMutex;
unsigned g_classCount = kLockRanks;
std::vector<std::string>* g_names;
std::map<const void*, unsigned>* g_sectionClasses;
// Room for a search through every class (Reaches), made with the classes so that a search
// never asks for memory.
std::vector<uint64_t>* g_seen;
std::vector<unsigned>* g_pending;

std::atomic<unsigned> g_faults{0};
char g_firstFault[2 * kNameSize + 64];

// What the calling thread holds, in one record, reached once a call. A lock taken while the
// list is full is a fault: the locks taken after it could no longer be checked against it.
struct Held {
    const void* lock; // taking it again is a re-entry
    const ClassRecord* record;
    unsigned cls;
    int count; // holds of the lock
};
constexpr int kMaxHeld = 32;
struct ThreadLocks {
    Held held[kMaxHeld]; // each lock once, with its count of holds
    int heldCount;
    int unlisted[kLockRanks]; // the holds of each rank beyond held's room
};
// KERNEL32 is loaded with the program, so its record has a place in the static TLS block and
// is reached without a call.
__thread ThreadLocks t_locks __attribute__((tls_model("initial-exec")));

inline uint64_t Bit(unsigned cls) { return uint64_t(1) << (cls % 64); }
inline bool Known(const ClassRecord& held, unsigned taken) {
    Row* row = held.after.load(std::memory_order_acquire);
    return row && taken / 64 < row->words && (row->Bits()[taken / 64].load(std::memory_order_relaxed) & Bit(taken));
}

// Under g_learnMutex.
const char* NameOf(unsigned id) { return id < kLockRanks ? kRankClassNames[id] : (*g_names)[id - kLockRanks].c_str(); }

// Under g_learnMutex.
void NoteFault(const char* format, ...) {
    if (g_faults.fetch_add(1) != 0) return;
    va_list args;
    va_start(args, format);
    vsnprintf(g_firstFault, sizeof g_firstFault, format, args);
    va_end(args);
}

template <class Vector>
void Room(Vector& v, size_t size) {
    if (v.capacity() < size) v.reserve(std::max(size, 2 * v.capacity()));
}

// Under g_learnMutex: a new class's record, name and room in a search, or false when there
// is none.
bool AddClass(unsigned id, int rank, const char* name) try {
    if (id >> kChunkBits >= kMaxChunks) return false;
    if (!g_names) g_names = new std::vector<std::string>;
    if (!g_seen) g_seen = new std::vector<uint64_t>;
    if (!g_pending) g_pending = new std::vector<unsigned>;
    Room(*g_names, id + 1 - kLockRanks);
    Room(*g_seen, id / 64 + 1);
    Room(*g_pending, id + 1);
    std::atomic<ClassRecord*>& chunk = g_chunks[id >> kChunkBits];
    if (!chunk.load(std::memory_order_relaxed)) chunk.store(new ClassRecord[kChunk]{}, std::memory_order_release);
    g_names->emplace_back(name);
    Record(id).rank = rank;
    return true;
} catch (...) {
    return false;
}

// Under g_learnMutex.
unsigned NewClass(int rank, const char* name) {
    char text[kNameSize];
    snprintf(text, sizeof text, "%s", name ? name : "a lock");
    if (!AddClass(g_classCount, rank, text)) {
        NoteFault("no room for the class of %s: it is checked as %s", text, kRankClassNames[rank]);
        return (unsigned)rank;
    }
    return g_classCount++;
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

// Whether a path of known pairs leads from `from` to `to` through classes of their rank
// (pairs that keep to the order between ranks cannot close a cycle across ranks; one that
// breaks it is a fault of its own). Under g_learnMutex.
bool Reaches(unsigned from, unsigned to) {
    std::vector<uint64_t>& seen = *g_seen;
    std::vector<unsigned>& pending = *g_pending;
    const int rank = Record(from).rank;
    seen.assign((g_classCount + 63) / 64, 0); // within the room AddClass made
    pending.clear();
    pending.push_back(from);
    seen[from / 64] |= Bit(from);
    while (!pending.empty()) {
        const unsigned at = pending.back();
        pending.pop_back();
        Row* row = Record(at).after.load(std::memory_order_relaxed);
        const unsigned words = row ? std::min(row->words, (unsigned)seen.size()) : 0; // no class beyond
        for (unsigned w = 0; w < words; ++w)
            for (uint64_t next = row->Bits()[w].load(std::memory_order_relaxed) & ~seen[w]; next; next &= next - 1) {
                const unsigned cls = w * 64 + (unsigned)__builtin_ctzll(next);
                if (Record(cls).rank != rank) continue;
                if (cls == to) return true;
                seen[w] |= Bit(cls);
                pending.push_back(cls);
            }
    }
    return false;
}

// Under g_learnMutex: the row of `record`, grown to hold the bit of class `taken`; null
// without memory for it.
Row* RowFor(ClassRecord& record, unsigned taken) {
    Row* row = record.after.load(std::memory_order_relaxed);
    if (row && taken / 64 < row->words) return row;
    unsigned words = row ? 2 * row->words : 1;
    while (words <= taken / 64) words *= 2;
    void* place = ::operator new(sizeof(Row) + words * sizeof(uint64_t), std::nothrow);
    if (!place) return nullptr;
    Row* grown = new (place) Row{words, row};
    for (unsigned w = 0; w < words; ++w)
        new (&grown->Bits()[w]) std::atomic<uint64_t>(row && w < row->words ? row->Bits()[w].load() : 0);
    record.after.store(grown, std::memory_order_release);
    return grown;
}

void Learn(unsigned held, unsigned taken) {
    std::lock_guard<std::mutex> g(g_learnMutex);
    ClassRecord& h = Record(held);
    if (Known(h, taken)) return;
    const int takenRank = Record(taken).rank;
    if (h.rank > takenRank) NoteFault("%s taken holding %s", NameOf(taken), NameOf(held));
    else if (h.rank == takenRank && Reaches(taken, held))
        NoteFault("%s taken holding %s, the reverse of an order seen before", NameOf(taken), NameOf(held));
    if (Row* row = RowFor(h, taken)) row->Bits()[taken / 64].fetch_or(Bit(taken), std::memory_order_relaxed);
    else NoteFault("no room to learn that %s was taken holding %s", NameOf(taken), NameOf(held));
}

// A second lock of a class the thread holds, taken at no other level: two locks of one class
// have no order between them, so two threads that take two of them each in its own order
// wait for each other. The fault counts once for the class.
void LearnTwin(unsigned cls) {
    std::lock_guard<std::mutex> g(g_learnMutex);
    ClassRecord& record = Record(cls);
    if (Known(record, cls)) return;
    NoteFault("%s taken holding another lock of its class, with no order declared between them", NameOf(cls));
    if (Row* row = RowFor(record, cls)) row->Bits()[cls / 64].fetch_or(Bit(cls), std::memory_order_relaxed);
}

// The fault counts once for the class, as every other fault counts once, however often a
// thread with a full list takes one of its locks again.
void NoteFullList(unsigned cls) {
    std::lock_guard<std::mutex> g(g_learnMutex);
    if (Record(cls).pastFullList.exchange(true, std::memory_order_relaxed)) return;
    NoteFault("%s taken holding %d locks: the check keeps no more", NameOf(cls), kMaxHeld);
}

// ---- holding and letting go ------------------------------------------------------------------------

// A lock the thread holds already is re-entered, which waits for nobody; any other can wait
// for whoever holds it, so it is checked against every other class the thread holds, and a
// second lock of a class held is a fault of its own (between two locks of one class there is
// no order, unless they are taken at levels the class declares).
void Taking(unsigned id, const void* lock) {
    ThreadLocks& me = t_locks;
    const ClassRecord& record = Record(id);
    const int rank = record.rank;
    for (int i = me.heldCount - 1; i >= 0; --i)
        if (me.held[i].lock == lock) {
            ++me.held[i].count;
            return;
        }
    bool twin = false;
    for (int i = 0; i < me.heldCount; ++i) {
        if (me.held[i].cls == id) twin = true;
        else if (!Known(*me.held[i].record, id)) Learn(me.held[i].cls, id);
    }
    if (twin && !Known(record, id)) LearnTwin(id);
    if (me.heldCount < kMaxHeld) {
        me.held[me.heldCount++] = Held{lock, &record, id, 1};
    } else {
        ++me.unlisted[rank];
        NoteFullList(id);
    }
}

// Whether the thread held the lock (a lock let go that it never took is none).
bool Unlist(ThreadLocks& me, const void* lock, int rank) {
    for (int i = me.heldCount - 1; i >= 0; --i)
        if (me.held[i].lock == lock) {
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

void Released(unsigned id, const void* lock) {
    ThreadLocks& me = t_locks;
    const int rank = Record(id).rank;
    if (!Unlist(me, lock, rank)) return;
}

// The class of `level` of the class `id`: the class itself at level 0, at a deeper level a
// class of its own of the same rank, ordered against the others as any class is. A level
// past the last is a fault, and its lock is checked as the class's own.
unsigned LevelClass(unsigned id, unsigned level) {
    if (level == 0) return id;
    ClassRecord& record = Record(id);
    if (level < kNestingLevels)
        if (std::atomic<unsigned>* levels = record.levels.load(std::memory_order_acquire))
            if (const unsigned cls = levels[level - 1].load(std::memory_order_acquire)) return cls;
    std::lock_guard<std::mutex> g(g_learnMutex);
    if (level >= kNestingLevels) {
        NoteFault("%s taken at nesting level %u, past the last (%u)", NameOf(id), level, kNestingLevels - 1);
        return id;
    }
    std::atomic<unsigned>* levels = record.levels.load(std::memory_order_relaxed);
    if (!levels) {
        levels = new (std::nothrow) std::atomic<unsigned>[kNestingLevels - 1]{};
        if (!levels) {
            NoteFault("no room for the nesting levels of %s: they are checked as the class", NameOf(id));
            return id;
        }
        record.levels.store(levels, std::memory_order_release);
    }
    unsigned cls = levels[level - 1].load(std::memory_order_relaxed);
    if (!cls) {
        char name[kNameSize];
        snprintf(name, sizeof name, "%s at nesting level %u", NameOf(id), level);
        cls = NewClass(record.rank, name);
        levels[level - 1].store(cls, std::memory_order_release);
    }
    return cls;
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
        std::lock_guard<std::mutex> g(g_learnMutex);
        NoteFault("no room for the class of a critical section: it is checked as %s", kRankClassNames[kLockRankSection]);
        return kLockRankSection;
    }
}

void SectionTaking(unsigned cls, const void* lock) {
    if (cls) Taking(cls, lock);
}

void SectionReleased(unsigned cls, const void* lock) {
    if (cls) Released(cls, lock);
}

} // namespace kern

extern "C" __attribute__((visibility("default"))) void PlatLockTakingClass(PlatLockClass* lockClass,
                                                                        const void* lock) {
    if (const unsigned id = lockClass ? ClassOf(lockClass) : 0) Taking(id, lock);
}

extern "C" __attribute__((visibility("default"))) void PlatLockTakingNested(PlatLockClass* lockClass,
                                                                         const void* lock, unsigned level) {
    if (const unsigned id = lockClass ? ClassOf(lockClass) : 0) Taking(LevelClass(id, level), lock);
}

extern "C" __attribute__((visibility("default"))) void PlatLockReleasedClass(PlatLockClass* lockClass,
                                                                          const void* lock) {
    if (const unsigned id = lockClass ? ClassOf(lockClass) : 0) Released(id, lock);
}

extern "C" __attribute__((visibility("default"))) void PlatLockTaking(int rank, const void* lock) {
    if (ValidRank(rank)) Taking((unsigned)rank, lock);
}

extern "C" __attribute__((visibility("default"))) void PlatLockReleased(int rank, const void* lock) {
    if (ValidRank(rank)) Released((unsigned)rank, lock);
}

extern "C" __attribute__((visibility("default"))) unsigned PlatLockOrderFaults(char* first, unsigned size) {
    std::lock_guard<std::mutex> g(g_learnMutex);
    const unsigned faults = g_faults.load();
    if (first && size) snprintf(first, size, "%s", faults ? g_firstFault : "");
    return faults;
}

extern "C" __attribute__((visibility("default"))) void PlatLockOrderReset(void) {
    std::lock_guard<std::mutex> g(g_learnMutex);
    for (unsigned id = 1; id < g_classCount; ++id) {
        if (Row* row = Record(id).after.load(std::memory_order_relaxed))
            for (unsigned w = 0; w < row->words; ++w) row->Bits()[w].store(0, std::memory_order_relaxed);
        Record(id).pastFullList.store(false, std::memory_order_relaxed);
    }
    g_faults.store(0);
    g_firstFault[0] = 0;
}
