// Texture residency: a texture in non-local memory is drawn from a copy in board memory,
// made when it is bound, filled by the chip's bus master, and given up to other textures
// when board memory runs out. The victim is chosen by the batch fence: REG_FENCE holds the
// number of the last batch the chip finished, and each binding stamps its texture with the
// context's batch number. A copy given up goes back through the memory service, which hands
// it on only once the chip is past the work handed over before it: an eviction waits for
// nothing itself, and an allocation that needs the copy's room waits for that work alone.
#include <algorithm>
#include <iterator>

#include "boardmem.h"
#include "cmdbuf.h"
#include "d3d.h"

namespace {

constexpr uint32_t kSafeBatches = 8; // a copy the chip left this many batches ago is free to go

bool HasCopy(const HalTexture& t) { return t.kind == TEXKIND_NONLOCAL && t.copyAddress != 0; }

struct VictimSearch {
    uint32_t size;
    uint32_t fence;
    HalTexture* victim;
};

int ConsiderVictim(void* record, uint32_t, uintptr_t user) {
    auto* t = static_cast<HalTexture*>(record);
    auto* s = reinterpret_cast<VictimSearch*>(user);
    if (!HasCopy(*t)) return kVisitContinue;
    // The first candidate whatever its size or age; a later one when it is big enough, the
    // chip finished with it long enough ago, and it was used no earlier than the victim.
    if (!s->victim || (t->copySize >= s->size && t->lastUse + kSafeBatches < s->fence &&
                       t->lastUse >= s->victim->lastUse))
        s->victim = t;
    return kVisitContinue;
}

} // namespace

int PrepareTexture(HalContext& c, HalTexture& t) {
    if (t.kind != TEXKIND_NONLOCAL) return 0;
    // A copy made now is read by nothing yet; one the texture had may be read by draws the
    // chip still holds, which must show the texels they were given.
    const bool fresh = (t.state & TEXSTATE_NEEDS_COPY) != 0;
    if (fresh) MakeTextureResident(c, t);
    if ((t.state & TEXSTATE_UPLOAD) && t.copyAddress) {
        if (!fresh) AwaitDrawsHandedOver();
        BusMasterUpload(t);
        t.state &= ~TEXSTATE_UPLOAD;
        if (t.autoMipCount) t.state |= TEXSTATE_GENERATE_MIPS;
        c.flags |= CTX_SEND_TEXTURE;
    }
    return 0;
}

int MakeTextureResident(HalContext& c, HalTexture& t) {
    if (t.kind != TEXKIND_NONLOCAL || !(t.state & TEXSTATE_NEEDS_COPY)) return 1;
    if (t.copyAddress) EvictTexture(t);
    uint32_t handle = 0;
    uintptr_t address = 0;
    while (!(address = BoardMemAlloc(c.ddObject, t.copySize, &handle))) {
        // While the chip is given up, a copy evicted now could not come back before it works
        // again: every copy stays where it is.
        if (ChipGivenUp()) return 0;
        HalTexture* victim = ChooseEvictionVictim(t.copySize);
        if (!victim) return 0; // drawn without a fresh copy; the next binding tries again
        EvictTexture(*victim);
    }
    t.copyAddress = address;
    t.copyHandle = handle;
    const uint32_t levels = std::min<uint32_t>(t.autoMipCount ? t.autoMipCount : t.levelCount, 10);
    t.levelOffset[0] = BoardOffset(address);
    for (uint32_t i = 1; i < levels; ++i) t.levelOffset[i] = t.levelOffset[i - 1] + t.levelSize[i - 1];
    t.state = (t.state & ~TEXSTATE_NEEDS_COPY) | TEXSTATE_UPLOAD;
    if (t.autoMipCount) t.state |= TEXSTATE_GENERATE_MIPS;
    return 1;
}

int EvictTexture(HalTexture& t) {
    if (!HasCopy(t)) return 1;
    BoardMemFree(nullptr, t.copyHandle);
    std::fill(std::begin(t.levelOffset), std::end(t.levelOffset), 0);
    t.copyHandle = 0;
    t.copyAddress = 0;
    t.state |= TEXSTATE_NEEDS_COPY | TEXSTATE_UPLOAD;
    t.lastUse = 0;
    return 1;
}

HalTexture* ChooseEvictionVictim(uint32_t size) {
    VictimSearch s{size, ReadReg(REG_FENCE), nullptr};
    HandleEnumerate(gDD.texturePool, &ConsiderVictim, reinterpret_cast<uintptr_t>(&s));
    return s.victim;
}

void BusMasterUpload(const HalTexture& t) {
    if (NoEngine()) return;
    const DriverSharedData& s = Shared();
    AwaitUnit(REG_BM_CONTROL, [] { return !(ReadReg(REG_BM_CONTROL) & BM_BUSY); });
    WriteReg(REG_BM_SOURCE, s.nonLocalBusBase + (uint32_t)(t.levelAddress[0] - s.nonLocalBase));
    WriteReg(REG_BM_DEST, t.levelOffset[0]);
    WriteReg(REG_BM_CONTROL, t.uploadSize / 8 + BM_START);
    AwaitUnit(REG_BM_CONTROL, [] { return (ReadReg(REG_BM_CONTROL) & BM_DONE) != 0; });
}
