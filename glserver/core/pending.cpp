// The record of calls that reached a stand-in.

#include <mutex>

#include "pending.h"

namespace {
std::mutex gPendingMutex;
std::vector<PendingCall> gPendingCalls;
} // namespace

void RecordPending(const char* name, std::initializer_list<uint64_t> args) {
    std::lock_guard<std::mutex> lock(gPendingMutex);
    gPendingCalls.push_back(PendingCall{name, std::vector<uint64_t>(args)});
}

std::vector<PendingCall>& PendingCalls() { return gPendingCalls; }
