// The display-list processor: executes the 16-byte packets of the ring through the same
// register handler as direct writes.
#include "vx4/board_impl.h"

#include <cstring>

namespace sim {

void Board::Impl::ProcessTo(uint32_t end) {
    if (end < readPos) {
        Fault("display list: end offset 0x%X lies behind the read position 0x%X", end, readPos);
        readPos = end;
        return;
    }
    while (end - readPos >= 16) {
        uint64_t at = uint64_t(cfg.screenOffset) + readPos;
        if (!InMemory(at, 16)) {
            Fault("display list: packet at ring offset 0x%X lies outside board memory", readPos);
            readPos = end;
            return;
        }
        uint32_t offset = readPos;
        readPos += 16;
        ExecutePacket(offset);
    }
    if (readPos != end) {
        Fault("display list: end offset 0x%X is not a whole number of packets past 0x%X", end, readPos);
        readPos = end;
    }
}

// A hand-over longer than the whole ring is none a writer makes: its words are not kept.
void Board::Impl::KeepUnread(uint32_t from, uint32_t to) {
    const uint64_t ringBytes = 4 * (uint64_t(cfg.ringBufferSize) + kRingSlack);
    if (to <= from || to - from > ringBytes || !InMemory(uint64_t(cfg.screenOffset) + to, 0)) return;
    for (uint32_t at = from; to - at >= 16; at += 16) {
        std::array<uint32_t, 4> words;
        std::memcpy(words.data(), mem + cfg.screenOffset + at, sizeof words);
        unread[at] = words;
    }
}

void Board::Impl::CheckUnread(uint32_t ringOffset) {
    const auto kept = unread.find(ringOffset);
    if (kept == unread.end()) return;
    uint32_t now[4];
    std::memcpy(now, mem + cfg.screenOffset + ringOffset, sizeof now);
    for (int k = 0; k < 4; ++k) overwrittenUnread += now[k] != kept->second[k];
    unread.erase(kept);
}

void Board::Impl::ExecutePacket(uint32_t ringOffset) {
    ++workSerial;
    uint32_t boardOffset = cfg.screenOffset + ringOffset;
    CheckUnread(ringOffset);
    uint32_t w[4];
    std::memcpy(w, mem + boardOffset, sizeof w);
    PacketRecord rec{ringOffset, boardOffset, w[0], {w[1], w[2], w[3]}, w[0] == DLP_MARKER_HEADER};
    packets.push_back(rec);
    if (rec.marker) return;

    for (uint32_t k = 0; k < DlpSlotCount(w[0]); ++k) {
        const uint32_t reg = DlpSlotRegister(w[0], k), index = reg & 0xFF;
        // The busy count is read only: a slot naming it carries nothing.
        if (reg == reg::BUSY_COUNT) continue;
        if (index & 3) {
            Fault("display list: packet 0x%08X at ring offset 0x%X names register 0x%X", w[0], ringOffset, reg);
            continue;
        }
        WriteReg(reg, w[1 + k], WriteSource::Packet);
    }
}

} // namespace sim
