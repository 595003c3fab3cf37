/*
 * Keeps one process-wide list of module entry events behind a mutex: KtLog appends and may echo to
 * stderr, KtEvents returns a copy, KtClear empties it and KtEcho turns the echo on or off.
 */
#include "ktestlog.h"

#include <cstdio>
#include <mutex>

namespace {
std::mutex g_mutex;
// Allocated once and never deleted, so the list is not destroyed along with other statics.
std::vector<KtEvent>* g_events = new std::vector<KtEvent>;
bool g_echo = false;
} // namespace

KTLOG_API void KtLog(const char* who, DWORD reason, DWORD thread, HMODULE module) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_events->push_back(KtEvent{who, reason, thread, module});
    if (g_echo) fprintf(stderr, "%s:%u\n", who, (unsigned)reason);
}

KTLOG_API std::vector<KtEvent> KtEvents() {
    std::lock_guard<std::mutex> lock(g_mutex);
    // A copy, so callers read it without holding the lock.
    return *g_events;
}

KTLOG_API void KtClear() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_events->clear();
}

KTLOG_API void KtEcho(bool on) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_echo = on;
}
