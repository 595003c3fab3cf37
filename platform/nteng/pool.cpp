// Pool memory, and the probing and securing of the client's memory.

#include <cstdlib>
#include <cstring>
#include <map>

#include "engine.h"
#include "plat/handles.h"
#include "plat/nteng.h"

namespace nteng {

std::mutex& Lock() {
    static std::mutex lock;
    return lock;
}

namespace {

struct PoolBlock {
    size_t bytes;
    ULONG tag;
};
struct ClientRange {
    uintptr_t end;
    PlatNtAccess access;
};
struct SecuredRange {
    uintptr_t address;
    ULONG length;
};

struct PoolState {
    std::map<void*, PoolBlock> blocks;
    size_t badFrees = 0;
    uint32_t failAllocations = 0;
    std::map<uintptr_t, ClientRange> client; // by base
    plat::HandleTable<SecuredRange> secured;
    uint32_t failSecure = 0;
    uint64_t probes = 0;
    uint64_t failedProbes = 0;
};
PoolState& State() {
    static PoolState state;
    return state;
}

// Whether [address, address + length) lies whole in one client range that grants
// `access`. The end is computed in 64 bits and checked for wrapping, so a length that
// reaches round the address space is refused, not folded onto low memory.
bool InClientMemory(uintptr_t address, uint64_t length, PlatNtAccess access) {
    const auto& ranges = State().client;
    if (length > UINTPTR_MAX - address) return false;
    const uint64_t end = (uint64_t)address + length;
    auto it = ranges.upper_bound(address);
    if (it == ranges.begin()) return false;
    --it;
    const bool grants = ((uint8_t)it->second.access & (uint8_t)access) == (uint8_t)access;
    return grants && end <= it->second.end;
}

void Probe(PVOID address, SIZE_T length, ULONG alignment, PlatNtAccess access) {
    if (length == 0) return;
    const uintptr_t a = reinterpret_cast<uintptr_t>(address);
    bool ok;
    {
        std::lock_guard<std::mutex> hold(Lock());
        ++State().probes;
        ok = (alignment == 0 || a % alignment == 0) && InClientMemory(a, length, access);
        if (!ok) ++State().failedProbes;
    }
    if (!ok) throw EngProbeFault{a, (uint64_t)length};
}

} // namespace

void ResetPool() {
    std::lock_guard<std::mutex> hold(Lock());
    PoolState& s = State();
    for (auto& [p, b] : s.blocks) free(p);
    s = PoolState{};
}

} // namespace nteng

using nteng::Lock;
using nteng::State;

WINBASEAPI PVOID WINAPI EngAllocMem(FLONG fl, ULONG cj, ULONG tag) {
    if (cj == 0) return nullptr;
    std::lock_guard<std::mutex> hold(Lock());
    if (State().failAllocations) {
        --State().failAllocations;
        return nullptr;
    }
    void* p = (fl & FL_ZERO_MEMORY) ? calloc(1, cj) : malloc(cj);
    if (p) State().blocks[p] = {cj, tag};
    return p;
}

WINBASEAPI VOID WINAPI EngFreeMem(PVOID pv) {
    if (!pv) return;
    std::lock_guard<std::mutex> hold(Lock());
    if (State().blocks.erase(pv)) free(pv);
    else ++State().badFrees;
}

WINBASEAPI VOID WINAPI EngProbeForRead(PVOID address, SIZE_T length, ULONG alignment) {
    nteng::Probe(address, length, alignment, PlatNtAccess::Read);
}
WINBASEAPI VOID WINAPI EngProbeForReadAndWrite(PVOID address, SIZE_T length, ULONG alignment) {
    nteng::Probe(address, length, alignment, PlatNtAccess::ReadWrite);
}

WINBASEAPI HANDLE WINAPI EngSecureMem(PVOID address, ULONG length) {
    std::lock_guard<std::mutex> hold(Lock());
    auto& s = State();
    if (s.failSecure) {
        --s.failSecure;
        return 0;
    }
    const uintptr_t a = reinterpret_cast<uintptr_t>(address);
    if (!nteng::InClientMemory(a, length, PlatNtAccess::Read)) return 0;
    return s.secured.Add(plat::HandleKind::EngSecuredRange, {a, length});
}

WINBASEAPI VOID WINAPI EngUnsecureMem(HANDLE secure) {
    std::lock_guard<std::mutex> hold(Lock());
    State().secured.Remove(secure, plat::HandleKind::EngSecuredRange);
}

WINBASEAPI void PlatNtAddClientRange(const void* base, size_t length, PlatNtAccess access) {
    std::lock_guard<std::mutex> hold(Lock());
    const uintptr_t a = reinterpret_cast<uintptr_t>(base);
    State().client[a] = {a + length, access};
}
WINBASEAPI void PlatNtRemoveClientRange(const void* base) {
    std::lock_guard<std::mutex> hold(Lock());
    State().client.erase(reinterpret_cast<uintptr_t>(base));
}
WINBASEAPI void PlatNtClearClientRanges() {
    std::lock_guard<std::mutex> hold(Lock());
    State().client.clear();
}
WINBASEAPI void PlatNtFailSecure(uint32_t count) {
    std::lock_guard<std::mutex> hold(Lock());
    State().failSecure = count;
}
WINBASEAPI size_t PlatNtSecuredRanges() {
    std::lock_guard<std::mutex> hold(Lock());
    return State().secured.Size();
}
WINBASEAPI uint64_t PlatNtProbeCount() {
    std::lock_guard<std::mutex> hold(Lock());
    return State().probes;
}
WINBASEAPI uint64_t PlatNtFailedProbes() {
    std::lock_guard<std::mutex> hold(Lock());
    return State().failedProbes;
}
WINBASEAPI size_t PlatNtPoolBlocks(ULONG tag) {
    std::lock_guard<std::mutex> hold(Lock());
    size_t n = 0;
    for (const auto& [p, b] : State().blocks) n += b.tag == tag;
    return n;
}
WINBASEAPI size_t PlatNtPoolBytes(ULONG tag) {
    std::lock_guard<std::mutex> hold(Lock());
    size_t n = 0;
    for (const auto& [p, b] : State().blocks)
        if (b.tag == tag) n += b.bytes;
    return n;
}
WINBASEAPI size_t PlatNtBadFrees() {
    std::lock_guard<std::mutex> hold(Lock());
    return State().badFrees;
}
WINBASEAPI void PlatNtFailPoolAllocations(uint32_t count) {
    std::lock_guard<std::mutex> hold(Lock());
    State().failAllocations = count;
}

WINBASEAPI void PlatNtReset() {
    nteng::ResetWindows();
    nteng::ResetSurfaces();
    nteng::ResetPool();
}
