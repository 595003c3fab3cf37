// The per-thread information block: last error and the 64 thread-local storage slots.
//
// Every thread that touches KERNEL32 gets a block on first use, linked into a process-wide
// list so that TlsAlloc/TlsFree can clear a slot in every live thread. The block is freed by
// a pthread key destructor (which runs after the C++ thread_local destructors, so those may
// still call us).
#include <atomic>
#include <cstring>
#include <mutex>

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "kernel_internal.h"
#include "plat/lock_order.h"
#include "plat/threadblock.h"

namespace {

struct ThreadBlock {
    void* slots[TLS_MINIMUM_AVAILABLE];
    DWORD lastError;
    ThreadBlock* prev;
    ThreadBlock* next;
};

// Constant-initialised: usable from any static constructor of any module.
PlatLockClass g_blocksClass{kLockRankTable, "the thread blocks' table", 0};
plat::CheckedMutex g_blocksMutex{g_blocksClass};
ThreadBlock* g_blocks = nullptr;             // live blocks (guarded by g_blocksMutex)
std::atomic<uint64_t> g_tlsInUse{0};         // bit i: index i allocated (written under the mutex)
pthread_key_t g_blockKey;
pthread_once_t g_blockKeyOnce = PTHREAD_ONCE_INIT;
__thread ThreadBlock* t_block = nullptr;

void ReleaseBlock(void* p) {
    ThreadBlock* b = static_cast<ThreadBlock*>(p);
    {
        std::lock_guard lock(g_blocksMutex);
        if (b->prev) b->prev->next = b->next;
        else g_blocks = b->next;
        if (b->next) b->next->prev = b->prev;
    }
    if (t_block == b) t_block = nullptr;
    delete b;
}

void CreateBlockKey() { pthread_key_create(&g_blockKey, ReleaseBlock); }

ThreadBlock* NewBlock() {
    pthread_once(&g_blockKeyOnce, CreateBlockKey);
    ThreadBlock* b = new ThreadBlock();
    {
        std::lock_guard lock(g_blocksMutex);
        b->next = g_blocks;
        if (g_blocks) g_blocks->prev = b;
        g_blocks = b;
    }
    pthread_setspecific(g_blockKey, b);
    t_block = b;
    return b;
}

inline ThreadBlock* Block() {
    ThreadBlock* b = t_block;
    return b ? b : NewBlock();
}

inline bool TlsIndexInUse(DWORD index) {
    return index < TLS_MINIMUM_AVAILABLE && (g_tlsInUse.load(std::memory_order_acquire) >> index & 1);
}

// Called with g_blocksMutex held.
void ClearSlotEverywhere(DWORD index) {
    for (ThreadBlock* b = g_blocks; b; b = b->next) b->slots[index] = nullptr;
}

} // namespace

WINBASEAPI DWORD WINAPI GetLastError(void) { return Block()->lastError; }

WINBASEAPI void WINAPI SetLastError(DWORD code) { Block()->lastError = code; }

namespace {

// The calling thread's id, asked of the kernel once: the critical sections record their
// owner at every entry, and a system call there is a large part of a short batch. A forked
// child's thread is another thread: the cache is emptied in the child.
__thread DWORD t_threadId = 0;

} // namespace

namespace kern {

void ForgetThreadIdAfterFork() { t_threadId = 0; }

} // namespace kern

WINBASEAPI DWORD WINAPI GetCurrentThreadId(void) {
    if (!t_threadId) t_threadId = (DWORD)syscall(SYS_gettid);
    return t_threadId;
}

WINBASEAPI DWORD WINAPI GetCurrentProcessId(void) { return (DWORD)getpid(); }

WINBASEAPI DWORD WINAPI TlsAlloc(void) {
    std::lock_guard lock(g_blocksMutex);
    uint64_t used = g_tlsInUse.load(std::memory_order_relaxed);
    for (DWORD i = 0; i < TLS_MINIMUM_AVAILABLE; ++i) {
        if (used >> i & 1) continue;
        ClearSlotEverywhere(i);
        g_tlsInUse.store(used | (uint64_t(1) << i), std::memory_order_release);
        return i;
    }
    Block()->lastError = ERROR_NO_MORE_ITEMS;
    return TLS_OUT_OF_INDEXES;
}

WINBASEAPI BOOL WINAPI TlsFree(DWORD index) {
    {
        std::lock_guard lock(g_blocksMutex);
        if (TlsIndexInUse(index)) {
            g_tlsInUse.fetch_and(~(uint64_t(1) << index), std::memory_order_release);
            ClearSlotEverywhere(index);
            return TRUE;
        }
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

WINBASEAPI BOOL WINAPI TlsSetValue(DWORD index, LPVOID value) {
    ThreadBlock* b = Block();
    if (!TlsIndexInUse(index)) {
        b->lastError = ERROR_INVALID_PARAMETER;
        return FALSE;
    }
    b->slots[index] = value;
    return TRUE;
}

WINBASEAPI LPVOID WINAPI TlsGetValue(DWORD index) {
    ThreadBlock* b = Block();
    if (!TlsIndexInUse(index)) {
        b->lastError = ERROR_INVALID_PARAMETER;
        return nullptr;
    }
    // A stored NULL is told from a failure by the cleared error code.
    b->lastError = ERROR_SUCCESS;
    return b->slots[index];
}

extern "C" __attribute__((visibility("default"))) void** PlatThreadTlsSlots(void) { return Block()->slots; }
