// A fixed number of seeded random batches over every message kind, on every kind of
// drawable (16 and 32 bits per pixel; software, direct register writes, display lists),
// against the server library: nothing the driver checks may fail.

#include <gtest/gtest.h>

#include "batch_driver.h"
#include "machine_root.h"

namespace {

constexpr uint32_t kSessions = 2, kCalls = 30;

TEST(RandomBatches, FindNothingOnAnyDrawable) {
    sim::RandomBatchStats written;
    uint64_t batches = 0;
    for (size_t d = 0; d < std::size(sim::kBatchDrawables); ++d) {
        for (uint32_t s = 0; s < kSessions; ++s) {
            const sim::BatchDriverConfig config =
                sim::SessionOn(d, 1000 * (d + 1) + s, kCalls, BuildLibDir() + "/glserver.so");
            const sim::BatchDriverReport report = sim::RunBatchSession(config);
            for (const std::string& f : report.findings)
                ADD_FAILURE() << "--seed " << config.seed << " --drawable " << d << ": " << f;
            batches += report.batches;
            written.messages += report.written.messages;
            for (uint32_t k = 0; k < ICD_PROC_TABLE_SLOTS; ++k) written.byKind[k] += report.written.byKind[k];
        }
    }
    EXPECT_GT(batches, std::size(sim::kBatchDrawables) * kSessions * kCalls / 2);
    for (uint32_t k = 1; k < ICD_PROC_TABLE_SLOTS - 1; ++k)
        EXPECT_GT(written.byKind[k], 0u) << "no message of code 0x" << std::hex << 4 * k << " was sent";
}

// Sessions whose batches once ran the bytes after a lying length as messages naming
// client memory: a bitmap at a junk address, and pixel-store modes from a primitive's
// vertices that sent a later, well-formed rectangle far past its client buffer.
TEST(RandomBatches, LyingLengthsRunNoClientMemoryMessage) {
    const struct {
        uint64_t seed;
        size_t drawable;
    } kSessions[] = {{236, 1}, {668, 1}, {776, 1}, {991, 0}};
    for (const auto& s : kSessions) {
        const sim::BatchDriverReport report =
            sim::RunBatchSession(sim::SessionOn(s.drawable, s.seed, 40, BuildLibDir() + "/glserver.so"));
        for (const std::string& f : report.findings) ADD_FAILURE() << "--seed " << s.seed << ": " << f;
    }
}

} // namespace
