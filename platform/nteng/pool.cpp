// Pool memory, and the probing and securing of the client's memory.

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "engine.h"
#include "plat/handles.h"
#include "plat/lock_order.h"
#include "plat/nteng.h"

namespace nteng {

plat::CheckedMutex& Lock() {
    static PlatLockClass engine{kLockRankTable, "the NT engine's tables", 0};
    static plat::CheckedMutex lock{engine};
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
PoolState& ThePool() {
    static PoolState state;
    return state;
}

// Whether [address, address + length) lies whole in one client range that grants
// `access`. The end is computed in 64 bits and checked for wrapping, so a length that
// reaches round the address space is refused, not folded onto low memory.
bool InClientMemory(uintptr_t address, uint64_t length, PlatNtAccess access) {
    const auto& ranges = ThePool().client;
    if (length > UINTPTR_MAX - address) return false;
    const uint64_t end = (uint64_t)address + length;
    auto it = ranges.upper_bound(address);
    if (it == ranges.begin()) return false;
    --it;
    const bool grants = ((uint8_t)it->second.access & (uint8_t)access) == (uint8_t)access;
    return grants && end <= it->second.end;
}

// Only the access fault leaves a probe: a check that cannot be made proves nothing, and
// faults too.
void Probe(PVOID address, SIZE_T length, ULONG alignment, PlatNtAccess access) {
    if (length == 0) return;
    const uintptr_t a = reinterpret_cast<uintptr_t>(address);
    const bool ok = Locked(false, [&] {
        ++ThePool().probes;
        const bool inside = (alignment == 0 || a % alignment == 0) && InClientMemory(a, length, access);
        if (!inside) ++ThePool().failedProbes;
        return inside;
    });
    if (!ok) throw EngProbeFault{a, (uint64_t)length};
}

} // namespace

void ResetPool() {
    std::lock_guard hold(Lock());
    PoolState& s = ThePool();
    for (auto& [p, b] : s.blocks) free(p);
    s = PoolState{};
}

} // namespace nteng

using nteng::Lock;
using nteng::ThePool;

// The block is the caller's only once the pool has counted it: a failed count gives it back.
WINBASEAPI PVOID WINAPI EngAllocMem(FLONG fl, ULONG cj, ULONG tag) {
    if (cj == 0) return nullptr;
    return nteng::Locked<PVOID>(nullptr, [&]() -> PVOID {
        if (ThePool().failAllocations) {
            --ThePool().failAllocations;
            return nullptr;
        }
        std::unique_ptr<void, void (*)(void*)> block((fl & FL_ZERO_MEMORY) ? calloc(1, cj) : malloc(cj), free);
        if (block) ThePool().blocks[block.get()] = {cj, tag};
        return block.release();
    });
}

WINBASEAPI VOID WINAPI EngFreeMem(PVOID pv) {
    if (!pv) return;
    nteng::Locked([&] {
        if (ThePool().blocks.erase(pv)) free(pv);
        else ++ThePool().badFrees;
    });
}

WINBASEAPI VOID WINAPI EngProbeForRead(PVOID address, SIZE_T length, ULONG alignment) {
    nteng::Probe(address, length, alignment, PlatNtAccess::Read);
}
WINBASEAPI VOID WINAPI EngProbeForReadAndWrite(PVOID address, SIZE_T length, ULONG alignment) {
    nteng::Probe(address, length, alignment, PlatNtAccess::ReadWrite);
}

WINBASEAPI HANDLE WINAPI EngSecureMem(PVOID address, ULONG length) {
    return nteng::Locked<HANDLE>(0, [&]() -> HANDLE {
        auto& s = ThePool();
        if (s.failSecure) {
            --s.failSecure;
            return 0;
        }
        const uintptr_t a = reinterpret_cast<uintptr_t>(address);
        if (!nteng::InClientMemory(a, length, PlatNtAccess::Read)) return 0;
        return s.secured.Add(plat::HandleKind::EngSecuredRange, {a, length});
    });
}

WINBASEAPI VOID WINAPI EngUnsecureMem(HANDLE secure) {
    nteng::Locked([&] { ThePool().secured.Remove(secure, plat::HandleKind::EngSecuredRange); });
}

WINBASEAPI void PlatNtAddClientRange(const void* base, size_t length, PlatNtAccess access) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(base);
    nteng::Locked([&] { ThePool().client[a] = {a + length, access}; });
}
WINBASEAPI void PlatNtRemoveClientRange(const void* base) {
    nteng::Locked([&] { ThePool().client.erase(reinterpret_cast<uintptr_t>(base)); });
}
WINBASEAPI void PlatNtClearClientRanges() {
    nteng::Locked([] { ThePool().client.clear(); });
}
WINBASEAPI void PlatNtFailSecure(uint32_t count) {
    nteng::Locked([&] { ThePool().failSecure = count; });
}
WINBASEAPI size_t PlatNtSecuredRanges() {
    return nteng::Locked<size_t>(0, [] { return ThePool().secured.Size(); });
}
WINBASEAPI uint64_t PlatNtProbeCount() {
    return nteng::Locked<uint64_t>(0, [] { return ThePool().probes; });
}
WINBASEAPI uint64_t PlatNtFailedProbes() {
    return nteng::Locked<uint64_t>(0, [] { return ThePool().failedProbes; });
}
WINBASEAPI size_t PlatNtPoolBlocks(ULONG tag) {
    return nteng::Locked<size_t>(0, [&] {
        size_t n = 0;
        for (const auto& [p, b] : ThePool().blocks) n += b.tag == tag;
        return n;
    });
}
WINBASEAPI size_t PlatNtPoolBytes(ULONG tag) {
    return nteng::Locked<size_t>(0, [&] {
        size_t n = 0;
        for (const auto& [p, b] : ThePool().blocks)
            if (b.tag == tag) n += b.bytes;
        return n;
    });
}
WINBASEAPI size_t PlatNtBadFrees() {
    return nteng::Locked<size_t>(0, [] { return ThePool().badFrees; });
}
WINBASEAPI void PlatNtFailPoolAllocations(uint32_t count) {
    nteng::Locked([&] { ThePool().failAllocations = count; });
}

WINBASEAPI void PlatNtReset() {
    plat::Guarded(false, [] {
        nteng::ResetWindows();
        nteng::ResetSurfaces();
        nteng::ResetPool();
        return true;
    });
}
