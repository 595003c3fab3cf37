// Random command batches, as a buggy or hostile ICD client would write them: every message
// kind with plausible and with absurd operands, vertex groups whose counts, flags and
// lengths disagree, lengths that leave the batch, junk codes, batches that run to the
// last byte without an end code. A seed gives the same batches on every run.
//
// The server cannot check client addresses (it reads and writes the arrays a message
// names where the client says they are), so the writer keeps every such address valid:
// it points into the writer's own arena, and the counts and sizes beside it (and the
// pixel-store state that scales them) stay small enough for the arena; texture level
// records are well-formed records of the writer's, their texels in the arena. Where a
// lying length makes the server read bytes that are no message as written, those bytes
// never run as such a message (see EndJunkClientMemory).
#pragma once

#include <cstdint>
#include <vector>

#include "icd/icd_texture.h"
#include "icdclient.h"

namespace sim {

// A small, fast generator (SplitMix64); the same seed gives the same numbers everywhere.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t Next();
    uint32_t Word() { return (uint32_t)Next(); }
    // 0 .. n − 1 (n > 0).
    uint32_t Below(uint32_t n) { return (uint32_t)((Next() >> 32) * n >> 32); }
    bool Chance(uint32_t percent) { return Below(100) < percent; }

private:
    uint64_t state_;
};

struct RandomBatchStats {
    uint64_t messages = 0;                  // messages written
    uint64_t byKind[ICD_PROC_TABLE_SLOTS] = {}; // messages written per code / 4
};

class RandomBatchWriter {
public:
    // Window size the coordinates mostly fall in.
    RandomBatchWriter(uint64_t seed, int32_t width, int32_t height);

    // Fills `batch` anew.
    void Fill(IcdBatch& batch);
    // The next random number, for the caller's own choices.
    Random& random() { return random_; }
    const RandomBatchStats& stats() const { return stats_; }

private:
    // Appends one message of slot `kind` at `at` (offset from the header); gives its size,
    // or 0 when it does not fit before `limit`.
    uint32_t Message(uint8_t* batch, uint32_t at, uint32_t limit, uint32_t kind);
    uint32_t Primitive(uint8_t* m, uint32_t room, uint32_t code);
    uint32_t TextureNames(uint8_t* m, uint32_t room, uint32_t code);
    uint32_t PixelMap(uint8_t* m, uint32_t room, uint32_t code);
    void FixedRecord(uint8_t* m, uint32_t size, uint32_t code);
    // Ends the batch where the server would run, off the messages as written, a message
    // that names client memory or sets the modes that scale it.
    void EndJunkClientMemory(uint8_t* batch, uint32_t firstMessage);
    uint16_t Layout();
    void Group(std::vector<uint8_t>& out, IcdPrimitiveKind kind, uint16_t layout);

    uint32_t AnyWord();
    float AnyFloat();
    float Coordinate(bool horizontal);
    uint32_t Enum();
    // An address in the arena with `bytes` of room after it.
    uintptr_t Arena(uint32_t bytes);
    // One of the writer's texture level records (now and then none).
    uintptr_t LevelRecord();

    Random random_;
    int32_t width_, height_;
    std::vector<uint8_t> arena_;
    // Level records as the client keeps them: sizes up to 32 texels a side (with a
    // border), their texels in the arena; the server keeps their addresses.
    std::vector<TextureImage> levels_;
    RandomBatchStats stats_;
    // The batch's 8-byte slots a message as written starts at.
    std::vector<bool> written_;
};

} // namespace sim
