// The event log of the test modules: every DLL entry call is recorded here (this library is
// no module, so it outlives the modules that write to it).
#pragma once

#include <string>
#include <vector>

#include "win32/base.h"

struct KtEvent {
    std::string who;
    DWORD reason;
    DWORD thread;
    HMODULE module;
};

#define KTLOG_API __attribute__((visibility("default")))

KTLOG_API void KtLog(const char* who, DWORD reason, DWORD thread, HMODULE module);
KTLOG_API std::vector<KtEvent> KtEvents();
KTLOG_API void KtClear();
// Also writes every event to stderr as "WHO:reason" (for tests that watch a process end).
KTLOG_API void KtEcho(bool on);
