// The 32-pixel compare procedures of both widths, every table slot against a plain
// reference loop, and the edges of the running z.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "depth/depth.h"

namespace {

// What a table slot does: function (0 NEVER .. 7 ALWAYS), writes, polygon offset.
struct Member {
    int func;
    bool write;
    bool offset;
};
Member SlotMember(int slot) { return {slot & 7, (slot & 8) != 0, slot >= 16}; }

// Returns whether the incoming depth w passes against the stored element e; any function number
// from 7 up falls to the default and passes.
bool Compare(int func, uint32_t w, uint32_t e) {
    switch (func) {
        case 0: return false;
        case 1: return w < e;
        case 2: return w == e;
        case 3: return w <= e;
        case 4: return w > e;
        case 5: return w != e;
        case 6: return w >= e;
        default: return true;
    }
}

// The offset depth: z + offset in double precision, 0 below zero, else rounded to single
// precision and held at the maximum (as a float).
uint32_t OffsetDepth(uint32_t z, float offset, uint32_t maximum) {
    // The sum is taken in double, so z near the top of 32 bits plus a negative offset neither
    // wraps nor loses low bits before the sign check.
    const double s = (double)z + (double)offset;
    if (s < 0) return 0;
    // Rounding to single precision can move the value: above 2^31 floats are 256 apart, so the
    // clamp bound 0xFFFFF708 itself becomes 0xFFFFF700.
    float f = (float)s;
    if (f > (float)maximum) f = (float)maximum;
    return (uint32_t)f;
}

// The reference: one pixel after the other.
template <typename T>
uint32_t Reference(const Member& m, bool stippled, T* e, T* zp, float offset, uint32_t maximum, int32_t dz,
                   uint32_t* counter, int32_t n, uint32_t stipple) {
    // A count of 0, 33 or a negative one returns an empty mask and leaves z, the counter and the
    // elements as they were.
    if (n < 1 || n > 32) return 0;
    uint32_t mask = 0;
    T z = *zp;
    for (int32_t i = 0; i < n; ++i) {
        // Stipple bit 31 belongs to pixel 0, so the word is read most significant bit first, the
        // same order in which the mask is built.
        const bool live = !stippled || ((stipple >> (31 - i)) & 1u);
        // NEVER compares nothing, but the running z still steps for every pixel, live or not.
        if (live && m.func != 0) {
            // With offset on, the compared and written value is the offset depth of the running z,
            // not z itself.
            const T w = m.offset ? (T)OffsetDepth(z, offset, maximum) : z;
            if (Compare(m.func, w, e[i])) {
                mask |= 0x80000000u >> i;
                // Only the unstippled run counts passes; the stippled procedures take no counter.
                if (!stippled) ++*counter;
                if (m.write) e[i] = w;
            }
        }
        // The slope is cut to T before the add, so a 16-bit z gains only the low half, for example
        // 0x2345 from 0x12345, and wraps modulo the width.
        z = (T)(z + (T)dz);
    }
    *zp = z;
    return mask;
}

// Gives both widths one call shape, so one template drives the 32-bit and 16-bit tables with the
// same slot numbers.
template <typename T>
struct Table;
template <>
struct Table<uint32_t> {
    static uint32_t Plain(int slot, uint32_t* e, uint32_t* z, float o, uint32_t max, int32_t dz, uint32_t* c,
                          int32_t n) {
        return compare32Procs[slot](e, z, o, max, dz, c, n);
    }
    static uint32_t Stippled(int slot, uint32_t* e, uint32_t* z, float o, uint32_t max, int32_t dz, int32_t n,
                             uint32_t s) {
        // The stippled procedures take a leading pointer, passed as null, and no counter.
        return stippleCompare32Procs[slot](nullptr, e, z, o, max, dz, n, s);
    }
    static constexpr uint32_t kMax = DEPTH_MAX_32;
};
template <>
struct Table<uint16_t> {
    static uint32_t Plain(int slot, uint16_t* e, uint16_t* z, float o, uint32_t max, int32_t dz, uint32_t* c,
                          int32_t n) {
        return compare16Procs[slot](e, z, o, max, dz, c, n);
    }
    static uint32_t Stippled(int slot, uint16_t* e, uint16_t* z, float o, uint32_t max, int32_t dz, int32_t n,
                             uint32_t s) {
        return stippleCompare16Procs[slot](nullptr, e, z, o, max, dz, n, s);
    }
    static constexpr uint32_t kMax = DEPTH_MAX_16;
};

// Random runs: stored values near the running z, some equal to it, so that every
// function sees passes and fails.
template <typename T>
void CheckEverySlotAgainstReference() {
    // The seed differs per width, so the two tests draw different but repeatable runs.
    std::mt19937 rng(1234 + sizeof(T));
    // 0 and 33 lie outside 1..32, where the procedure and the reference must both do nothing.
    const int32_t counts[] = {0, 1, 17, 31, 32, 33};
    // The last slope is INT32_MIN + 1, and 0x12345 has bits above 16 that a 16-bit z drops.
    const int32_t slopes[] = {0, 1, -1, 37, -1000, 0x12345, (int32_t)0x80000001u};
    for (int slot = 0; slot < 32; ++slot) {
        const Member m = SlotMember(slot);
        for (bool stippled : {false, true}) {
            for (int32_t n : counts) {
                for (int round = 0; round < 12; ++round) {
                    SCOPED_TRACE(testing::Message() << "slot " << slot << (stippled ? " stippled" : "") << " n "
                                                    << n << " round " << round);
                    const int32_t dz = slopes[round % 7];
                    T z0 = (T)rng();
                    if (round == 3) z0 = (T)~0u;   // wraps on the first step with slope 1
                    // Starting 8 below the maximum makes positive offsets reach the clamp in
                    // OffsetDepth.
                    if (round == 4) z0 = (T)(Table<T>::kMax - 8);
                    // Rounds 0, 3, 6 and 9 use no offset; the others use a whole number in
                    // −10000..10000.
                    const float offset = round % 3 == 0 ? 0.0f : (float)((int32_t)(rng() % 20001) - 10000);
                    // Forty elements, more than the largest count, so a write past pixel n shows
                    // in the whole-buffer compare.
                    std::vector<T> buf(40);
                    T z = z0;
                    for (T& v : buf) {
                        switch (rng() % 4) {
                            case 0: v = z; break;
                            case 1: v = (T)(z + 1 + rng() % 5); break;
                            case 2: v = (T)(z - 1 - rng() % 5); break;
                            default: v = (T)rng(); break;
                        }
                        // For offset slots, about half the elements equal the exact offset depth,
                        // so EQUAL and the inclusive functions pass as well.
                        if (m.offset && rng() % 2) v = (T)OffsetDepth(z, offset, Table<T>::kMax);
                        // The buffer is built along the same running z that the compare will step
                        // through.
                        z = (T)(z + (T)dz);
                    }
                    uint32_t stipple = rng();
                    // An all-zero stipple leaves no live pixel, so the mask is 0 but z still
                    // advances.
                    if (round == 5) stipple = 0;
                    if (round == 6) stipple = ~0u;

                    std::vector<T> want = buf, got = buf;
                    T wantZ = z0, gotZ = z0;
                    // A random starting counter means only the increments are checked.
                    const uint32_t counter0 = rng() % 100;
                    uint32_t wantCount = counter0, gotCount = counter0;
                    const uint32_t wantMask =
                        Reference<T>(m, stippled, want.data(), &wantZ, offset, Table<T>::kMax, dz, &wantCount, n,
                                     stipple);
                    const uint32_t gotMask =
                        stippled ? Table<T>::Stippled(slot, got.data(), &gotZ, offset, Table<T>::kMax, dz, n, stipple)
                                 : Table<T>::Plain(slot, got.data(), &gotZ, offset, Table<T>::kMax, dz, &gotCount, n);
                    ASSERT_EQ(gotMask, wantMask);
                    ASSERT_EQ(gotZ, wantZ);
                    ASSERT_EQ(gotCount, wantCount);
                    ASSERT_EQ(got, want);
                }
            }
        }
    }
}

TEST(DepthCompare, Every32BitSlotAgreesWithTheReference) { CheckEverySlotAgainstReference<uint32_t>(); }
TEST(DepthCompare, Every16BitSlotAgreesWithTheReference) { CheckEverySlotAgainstReference<uint16_t>(); }

TEST(DepthCompare, SixteenBitRunningZWrapsAndAddsOnlyTheLowHalfOfTheSlope) {
    // z = 0xFFFF with slope 1: the second pixel is tested with z = 0.
    uint16_t buf[2] = {0x0000, 0x0005};
    uint16_t z = 0xFFFF;
    uint32_t count = 0;
    // Pixel 0 tests 0xFFFF < 0 and fails; z wraps to 0; pixel 1 tests 0 < 5 and passes, giving bit
    // 30, writing 0 and counting 1; z ends at 1.
    EXPECT_EQ(Compare16LESS(buf, &z, 0, DEPTH_MAX_16, 1, &count, 2), 0x40000000u);
    EXPECT_EQ(buf[1], 0);
    EXPECT_EQ(z, 1);
    EXPECT_EQ(count, 1u);

    // Slope 0x12345 adds 0x2345 a pixel; −1 subtracts one.
    z = 0x1000;
    EXPECT_EQ(Compare16NEVER(buf, &z, 0, DEPTH_MAX_16, 0x12345, &count, 3), 0u);
    // Three steps of 0x2345 each, kept to 16 bits.
    EXPECT_EQ(z, (uint16_t)(0x1000 + 3 * 0x2345));
    z = 0x0001;
    // Two steps of −1 take z from 1 to 0 and then to 0xFFFF.
    Compare16ALWAYS_W(buf, &z, 0, DEPTH_MAX_16, -1, &count, 2);
    EXPECT_EQ(z, 0xFFFF);
}

TEST(DepthCompare, CountsOutsideOneToThirtyTwoChangeNothing) {
    for (int32_t n : {0, 33, -1}) {
        uint32_t buf[40] = {};
        uint32_t z = 5, count = 7;
        // A stippled ALWAYS with every bit set still does nothing when the count is out of range.
        EXPECT_EQ(CompareALWAYS(buf, &z, 0, DEPTH_MAX_32, 3, &count, n), 0u);
        EXPECT_EQ(StippleCompareALWAYS(nullptr, buf, &z, 0, DEPTH_MAX_32, 3, n, ~0u), 0u);
        EXPECT_EQ(CompareNEVER(buf, &z, 0, DEPTH_MAX_32, 3, &count, n), 0u);
        EXPECT_EQ(z, 5u);
        EXPECT_EQ(count, 7u);
        EXPECT_EQ(buf[0], 0u);
    }
}

TEST(DepthCompare, OffsetDepthIsClampedToTheMaximumAsAFloat) {
    // Near the top the offset depth stops at 0xFFFFF708 held in single precision.
    uint32_t buf[2] = {0, 0};
    uint32_t z = 0xFFFFF000u;
    uint32_t count = 0;
    // With slope 0 both pixels get the same depth; 0xFFFFF000 + 100000 is above the maximum, so
    // the value is clamped to the maximum rounded to float.
    CompareOffsetALWAYS(buf, &z, 100000.0f, DEPTH_MAX_32, 0, &count, 2);
    EXPECT_EQ(buf[0], 0xFFFFF700u);
    // Below zero it is 0.
    z = 10;
    // 10 − 11 is −1, which is below zero.
    CompareOffsetALWAYS(buf, &z, -11.0f, DEPTH_MAX_32, 0, &count, 1);
    EXPECT_EQ(buf[0], 0u);
}

}  // namespace
