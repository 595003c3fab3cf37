// Threads: real POSIX threads behind small handles.
//
// A thread object lives until both the thread has ended and its handle is closed: whichever
// comes last frees it (and joins the thread when the handle outlived it).
#include <climits>

#include <pthread.h>

#include "kernel_internal.h"
#include "plat/guarded.h"
#include "plat/machine.h"

namespace {

struct ThreadObject {
    LPTHREAD_START_ROUTINE start;
    LPVOID parameter;
    pthread_t thread;
    DWORD id = 0;
    bool started = false; // the id is known
    bool done = false;
    bool handleOpen = true;
    DWORD exitCode = STILL_ACTIVE;
};

// Guarded by kern::WaitMutex().
plat::HandleTable<ThreadObject*>& Threads() {
    static auto* t = new plat::HandleTable<ThreadObject*>;
    return *t;
}

ThreadObject* FindThread(HANDLE h) {
    ThreadObject** t = Threads().Find(h, plat::HandleKind::Thread);
    return t ? *t : nullptr;
}

void* ThreadMain(void* arg) {
    ThreadObject* t = static_cast<ThreadObject*>(arg);
    {
        std::lock_guard lock(kern::WaitMutex());
        t->id = GetCurrentThreadId();
        t->started = true;
    }
    kern::WaitCondition().notify_all();

    kern::DeliverThreadNotification(DLL_THREAD_ATTACH);
    DWORD code = t->start(t->parameter);
    kern::DeliverThreadNotification(DLL_THREAD_DETACH);

    bool orphan;
    {
        std::lock_guard lock(kern::WaitMutex());
        t->done = true;
        t->exitCode = code;
        orphan = !t->handleOpen;
    }
    kern::WaitCondition().notify_all();
    if (orphan) delete t; // the handle was closed first, and the thread detached
    return nullptr;
}

} // namespace

WINBASEAPI HANDLE WINAPI CreateThread(void* security, SIZE_T stack, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                                      DWORD flags, LPDWORD threadId) try {
    if (!start) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    ThreadObject* t = new ThreadObject;
    t->start = start;
    t->parameter = parameter;

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    if (stack) {
        size_t size = stack < (size_t)PTHREAD_STACK_MIN ? (size_t)PTHREAD_STACK_MIN : stack;
        pthread_attr_setstacksize(&attr, size);
    }
    std::unique_lock lock(kern::WaitMutex());
    HANDLE h = Threads().Add(plat::HandleKind::Thread, t);
    int rc = h ? pthread_create(&t->thread, &attr, ThreadMain, t) : -1;
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        if (h) Threads().Remove(h, plat::HandleKind::Thread);
        lock.unlock();
        delete t;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    kern::WaitUntil(lock, INFINITE, [t] { return t->started; });
    if (threadId) *threadId = t->id;
    return h;
} catch (...) {
    return plat::CallFailed(0);
}

WINBASEAPI DWORD WINAPI WaitForSingleObject(HANDLE object, DWORD milliseconds) {
    if (plat::KindOf(object) != plat::HandleKind::Thread) return kern::WaitForObject(object, milliseconds);
    std::unique_lock lock(kern::WaitMutex());
    ThreadObject* t = FindThread(object);
    if (!t) {
        lock.unlock();
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    // A time-out runs on the virtual clock: it expires when others advance the clock.
    return kern::WaitUntil(lock, milliseconds, [t] { return t->done; }) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

WINBASEAPI BOOL WINAPI GetExitCodeThread(HANDLE thread, LPDWORD code) {
    std::unique_lock lock(kern::WaitMutex());
    ThreadObject* t = FindThread(thread);
    if (!t) {
        lock.unlock();
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *code = t->done ? t->exitCode : STILL_ACTIVE;
    return TRUE;
}

WINBASEAPI BOOL WINAPI CloseHandle(HANDLE object) {
    if (plat::KindOf(object) != plat::HandleKind::Thread) return kern::CloseObjectHandle(object);
    std::unique_lock lock(kern::WaitMutex());
    ThreadObject* t = FindThread(object);
    if (!t) {
        lock.unlock();
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    Threads().Remove(object, plat::HandleKind::Thread);
    t->handleOpen = false;
    bool done = t->done;
    if (!done) pthread_detach(t->thread); // the thread frees itself when it ends
    lock.unlock();
    if (done) {
        pthread_join(t->thread, nullptr);
        delete t;
    }
    return TRUE;
}
