// The depth record: initialisers, pick and the store tables, fetch, clear, and the
// depth state entries.

#include <cmath>
#include <limits>

#include "depth/depth_convert.h"
#include "buffers.h"
#include "depth_fixture.h"
#include "entries.h"
#include "server.h"

namespace {

using depthtest::Bits;
using depthtest::DepthContext;

// The values an initialiser must write for one format, into both the record and the client
// description.
struct FormatCase {
    Bits bits;
    int32_t depthBits;
    int32_t elementSize;
    uint32_t writeMask;
    uint32_t maxValue;
};
const FormatCase kFormats[] = {
    {Bits::k16, 16, 2, 0xFFFF, 0xFFFE},
    {Bits::k24, 24, 4, 0xFFFFFFFF, 0xFFFFFC},
    {Bits::k32, 32, 4, 0xFFFFFFFF, 0xFFFFF708},
};

using DepthRecord = DepthContext;

TEST_F(DepthRecord, InitialisersFillTheRecordAndTheClientDescription) {
    for (const FormatCase& f : kFormats) {
        SCOPED_TRACE(f.depthBits);
        // Every word is poisoned first, so any word an initialiser writes outside 0, 4, 8, 13 and
        // 14 shows.
        for (uint32_t& w : gc_->depthDescription) w = 0xA5A5A5A5u;
        // A store set before Init must still be there afterwards: initialising does not pick.
        const DBStoreProc picked = Store32Procs[3];
        db->pickedStore = picked;
        Init(f.bits);
        EXPECT_EQ(db->kind, 3u);
        EXPECT_EQ(db->context, dd);
        EXPECT_EQ(db->depthBits, f.depthBits);
        EXPECT_EQ(db->elementSize, f.elementSize);
        EXPECT_EQ(db->writeMask, f.writeMask);
        EXPECT_EQ(db->maxValue, f.maxValue);
        EXPECT_EQ(db->pickedStore, picked) << "left to pick";

        const uint32_t* desc = gc_->depthDescription;
        // Only words 0, 4, 8, 13 and 14 of the 24 are written.
        for (int i = 0; i < 24; ++i) {
            switch (i) {
                case 0: EXPECT_EQ(desc[i], 3u); break;
                case 4: EXPECT_EQ(desc[i], (uint32_t)f.depthBits); break;
                case 8: EXPECT_EQ(desc[i], (uint32_t)f.elementSize); break;
                case 13: EXPECT_EQ(desc[i], f.writeMask); break;
                case 14: EXPECT_EQ(desc[i], f.maxValue); break;
                default: EXPECT_EQ(desc[i], 0xA5A5A5A5u) << "word " << i; break;
            }
        }
    }
}

// The procedures an initialiser installs work on elements of its format's width: the
// clear, the fetch, the store that always passes, the span test and the pick.
TEST_F(DepthRecord, TheInstalledProceduresWorkAtTheFormatsWidth) {
    for (const FormatCase& f : kFormats) {
        SCOPED_TRACE(f.depthBits);
        // The fill differs from maxValue, so an empty clear would show.
        Init(f.bits, 0x1111);
        // The clip box is x0, y0, x1, y1 with exclusive ends, as the scissored clear test shows.
        dd->clipBox[0] = 0, dd->clipBox[1] = 0, dd->clipBox[2] = kWidth, dd->clipBox[3] = kHeight;
        db->clear(dd, db);
        // The clear depth is 1.0 from SetUp, so a cleared element holds maxValue.
        EXPECT_EQ(db->fetch(dd, db, 5, 3), f.maxValue);

        // The installed store passes unconditionally and writes.
        EXPECT_EQ(db->store(dd, db, 5, 3, 0x2345), 1u);
        EXPECT_EQ(db->fetch(dd, db, 5, 3), 0x2345u);
        // In the 16-bit format a write four bytes wide would spill into this neighbour.
        EXPECT_EQ(At(Index(6, 3)), f.maxValue) << "the neighbour element is untouched";

        // LESS with writes on: a span in front of the cleared buffer passes whole and is written.
        db->pick(dd, db);
        ResetLogs();
        IcdSpan span{};
        span.x = 10;
        span.y = 3;
        span.z = 0x100;
        IcdShade shade{};
        shade.depthTested = 1;
        // Span of four pixels at x 10..13 with depth 0x100, in front of maxValue, so all pass; the
        // fetch at x 13 shows the last pixel was written.
        db->testSpan(dd, nullptr, &span, &shade, 4);
        ASSERT_EQ(store.calls.size(), 1u);
        EXPECT_FALSE(store.calls[0].stippled);
        EXPECT_EQ(db->fetch(dd, db, 13, 3), 0x100u);
        // 0x2346 < 0x2345 fails, so the picked LESS store returns 0 and writes nothing.
        EXPECT_EQ(db->pickedStore(dd, db, 5, 3, 0x2346), 0u) << "behind the stored depth";
        EXPECT_EQ(db->pickedStore(dd, db, 5, 3, 0x2344), 1u);
        EXPECT_EQ(db->fetch(dd, db, 5, 3), 0x2344u);
        ExpectNoStrayWrites();
    }
}

// ---- pick and the store tables -----------------------------------------------------------------

TEST_F(DepthRecord, PickTakesTheWritingStoreFirstAndTheTestingOneEightSlotsOn) {
    struct Case {
        Bits bits;
        uint32_t func;
        uint32_t writes;
        DBStoreProc want;
    } cases[] = {
        {Bits::k32, GL_LESS, 1, StoreLESS},     {Bits::k32, GL_LESS, 0, StoreLESS_W},
        {Bits::k24, GL_GEQUAL, 0, StoreGEQUAL_W}, {Bits::k32, GL_NEVER, 0, StoreNEVER},
        {Bits::k32, GL_ALWAYS, 1, StoreALWAYS}, {Bits::k16, GL_LESS, 1, Store16LESS},
        {Bits::k16, GL_LESS, 0, Store16LESS_W}, {Bits::k16, GL_NEVER, 0, Store16NEVER},
        {Bits::k16, GL_ALWAYS, 0, Store16ALWAYS_W},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "function " << c.func << " writes " << c.writes);
        Init(c.bits);
        dd->depthState.depthFunc = c.func;
        dd->depthState.depthWriteEnable = c.writes;
        db->pick(dd, db);
        EXPECT_EQ(db->pickedStore, c.want);
    }
}

// Store slots 0..7 test and write and 8..15 only test; the function is the slot's low three bits.
template <typename T>
uint32_t StoreReference(int slot, T* e, uint32_t z) {
    const int func = slot & 7;
    const bool write = slot < 8;
    bool pass = false;
    switch (func) {
        case 0: pass = false; break;
        // z is compared at full 32 bits against the zero-extended element, so for 16 bits z =
        // 0x12345 against 0x1000 passes GREATER, and a writing slot then stores the truncated
        // 0x2345.
        case 1: pass = z < *e; break;
        case 2: pass = z == *e; break;
        case 3: pass = z <= *e; break;
        case 4: pass = z > *e; break;
        case 5: pass = z != *e; break;
        case 6: pass = z >= *e; break;
        default: pass = true; break;
    }
    if (pass && write) *e = (T)z;
    return pass;
}

TEST_F(DepthRecord, EveryStoreSlotTestsAndWritesAsItsPlaceSays) {
    std::mt19937 rng(77);
    for (Bits bits : {Bits::k16, Bits::k32}) {
        Init(bits);
        const DBStoreProc* table = bits == Bits::k16 ? Store16Procs : Store32Procs;
        for (int slot = 0; slot < 16; ++slot) {
            for (int round = 0; round < 40; ++round) {
                SCOPED_TRACE(testing::Message() << "bits " << (int)bits << " slot " << slot << " round " << round);
                const int32_t x = rng() % kWidth, y = rng() % kHeight;
                // The stored value is kept within the element's width.
                uint32_t stored = Wide() ? (uint32_t)rng() : rng() & 0xFFFF;
                uint32_t z;
                switch (round % 4) {
                    case 0: z = stored; break;
                    case 1: z = stored + 1; break;
                    // When stored is 0, stored − 1 wraps to 0xFFFFFFFF.
                    case 2: z = stored - 1; break;
                    default: z = rng(); break; // above 0xFFFF for a 16-bit buffer, mostly
                }
                // Every other element holds 0x1234, so the snapshot catches a write to any element
                // but the target.
                FillAll(0x1234);
                Set(Index(x, y), stored);
                const std::vector<uint32_t> before = Snapshot();
                uint32_t expect = stored;
                uint32_t want;
                if (Wide()) {
                    want = StoreReference<uint32_t>(slot, &expect, z);
                } else {
                    uint16_t e16 = (uint16_t)stored;
                    want = StoreReference<uint16_t>(slot, &e16, z);
                    expect = e16;
                }
                // The return must be the pass result, and at most the one element may change.
                EXPECT_EQ(table[slot](dd, db, x, y, z), want);
                std::vector<uint32_t> after = before;
                after[Index(x, y)] = expect;
                ASSERT_EQ(Snapshot(), after);
            }
        }
    }
}

// ---- fetch -----------------------------------------------------------------------------------------

TEST_F(DepthRecord, FetchReadsTheWindowPixelTopDownAndDrainsTheEngine) {
    Init(Bits::k16);
    // With bias 3, x 7 is column 4; y 2 equals the y bias, so it is row windowHeight − 1, the
    // buffer's last row.
    dd->windowBiasX = 3;
    dd->windowBiasY = 2;
    // Window pixel (x, bias y) is the window's bottom row: the last row of the buffer.
    reinterpret_cast<uint16_t*>(db->base)[(kHeight - 1) * kPitch + 4] = 0xFFFE;
    // The fetch must leave the engine idle before reading.
    drawable_->engineBusy = 1;
    EXPECT_EQ(Fetch16(dd, db, 7, 2), 65534u) << "zero-extended";
    EXPECT_EQ(drawable_->engineBusy, 0u);

    Init(Bits::k32);
    dd->windowBiasX = dd->windowBiasY = 0;
    db->xBias = 5;
    db->yBias = 1;
    // For (2, 4) with xBias 5 and yBias 1: row 12 − 1 − 4 + 1 = 8, column 2 + 5 = 7.
    reinterpret_cast<uint32_t*>(db->base)[(kHeight - 1 - 4 + 1) * kPitch + 2 + 5] = 0xFFFFF708u;
    EXPECT_EQ(Fetch32(dd, db, 2, 4), 0xFFFFF708u);
}

// The pixel code may ask for any position: outside the buffer, or with no memory, a fetch
// gives 0 and touches nothing.
TEST_F(DepthRecord, FetchOutsideTheBufferGivesZero) {
    for (Bits bits : {Bits::k16, Bits::k32}) {
        Init(bits);
        dd->windowBiasX = 3;
        // Every byte is 0xFF, so a read inside is nonzero and a 0 can only come from the bounds
        // check.
        memset(db->base, 0xFF, Elements() * (size_t)db->elementSize);
        const DBFetchProc fetch = db->fetch;
        EXPECT_NE(fetch(dd, db, 3, 0), 0u) << "inside";
        // One column left of the bias, one right of the width, one row below and above, and the
        // extreme integers.
        for (const auto& [x, y] : {std::pair{2, 0}, {3 + kWidth, 0}, {3, -1}, {3, kHeight}, {INT32_MIN, INT32_MAX}})
            EXPECT_EQ(fetch(dd, db, x, y), 0u) << x << "," << y;
        db->base = nullptr;
        EXPECT_EQ(fetch(dd, db, 3, 0), 0u) << "no memory";
    }
}

// ---- clear -------------------------------------------------------------------------------------------

TEST_F(DepthRecord, ClearOfHalfDepthAndFullDepthForEachFormat) {
    struct Case {
        Bits bits;
        double depth;
        uint32_t want;
    } cases[] = {
        {Bits::k16, 0.5, 0x7FFF},         {Bits::k24, 0.5, 0x7FFFFE},   {Bits::k32, 0.5, 0x7FFFFB84},
        {Bits::k16, 1.0, 0xFFFE},         {Bits::k24, 1.0, 0xFFFFFC},   {Bits::k32, 1.0, 0xFFFFF708},
        {Bits::k32, 0.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (int)c.bits << " bits, depth " << c.depth);
        Init(c.bits, 0x5555);
        dd->depthState.depthClear = c.depth;
        dd->clipBox[0] = 0, dd->clipBox[1] = 0, dd->clipBox[2] = kWidth, dd->clipBox[3] = kHeight;
        db->clear(dd, db);
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x) ASSERT_EQ(At(Index(x, y)), c.want) << x << "," << y;
        // Element 80 of the first row lies in the padding 80..95 between the width and the pitch.
        EXPECT_EQ(At(kWidth), 0x5555u) << "the pitch beyond the width is not the window's";
        ExpectNoStrayWrites();
    }
}

TEST_F(DepthRecord, ScissoredClearChangesExactlyTheBox) {
    for (Bits bits : {Bits::k16, Bits::k32}) {
        for (int biased = 0; biased < 2; ++biased) {
            SCOPED_TRACE(testing::Message() << (int)bits << " bits, biased " << biased);
            Init(bits, 0x1111);
            dd->windowBiasX = biased ? 4 : 0;
            dd->windowBiasY = biased ? 3 : 0;
            db->xBias = biased ? 7 : 0;
            // Columns 5..41 (37 wide: blocks of 32, of 4 and a tail) and rows 2..8 of the window.
            const int32_t x0 = 5 + dd->windowBiasX, y0 = 2 + dd->windowBiasY;
            // Exclusive ends: 37 columns and 7 rows.
            const int32_t x1 = x0 + 37, y1 = y0 + 7;
            dd->clipBox[0] = x0, dd->clipBox[1] = y0, dd->clipBox[2] = x1, dd->clipBox[3] = y1;
            drawable_->engineBusy = 1;
            db->clear(dd, db);
            EXPECT_EQ(drawable_->engineBusy, 0u);

            std::vector<uint32_t> want(Elements(), 0x1111);
            for (int32_t y = y0; y < y1; ++y)
                for (int32_t x = x0; x < x1; ++x) want[Index(x, y)] = db->maxValue;
            EXPECT_EQ(Snapshot(), want);
            ExpectNoStrayWrites();
        }
    }
}

TEST_F(DepthRecord, ClearDoesNothingWithWritesMaskedOrAnEmptyBox) {
    Init(Bits::k32, 7);
    dd->clipBox[0] = 0, dd->clipBox[1] = 0, dd->clipBox[2] = kWidth, dd->clipBox[3] = kHeight;
    dd->depthState.depthWriteEnable = 0;
    db->clear(dd, db);
    // Only the low byte is the flag, so 0x100 still counts as masked.
    dd->depthState.depthWriteEnable = 0x100; // only the low byte is the flag
    db->clear(dd, db);
    dd->depthState.depthWriteEnable = 1;
    // A right edge of 0 gives an empty width, and a bottom of −1 an empty height.
    dd->clipBox[2] = 0;
    db->clear(dd, db);
    dd->clipBox[2] = kWidth, dd->clipBox[3] = -1;
    db->clear(dd, db);
    EXPECT_EQ(Snapshot(), std::vector<uint32_t>(Elements(), 7));
}

// The engine's depth fill covers the whole buffer, so a hardware drawable clears a box
// smaller than the drawable in software.
TEST_F(DepthRecord, HardwareDrawableClearsAScissoredBoxInSoftware) {
    Init(Bits::k16, 3);
    // A hardware drawable with a one-pixel box at (1, 1).
    drawable_->HWAccel = 1;
    dd->clipBox[0] = 1, dd->clipBox[1] = 1, dd->clipBox[2] = 2, dd->clipBox[3] = 2;
    db->clear(dd, db);
    EXPECT_EQ(At(Index(1, 1)), 0xFFFEu);
}

// A clear depth outside [0, 1] or NaN is stored as sent and clamped when the value is formed.
TEST_F(DepthRecord, ClearDepthOutsideZeroToOneIsClamped) {
    struct Case {
        Bits bits;
        double depth;
        uint32_t want;
    } cases[] = {
        {Bits::k32, 2.0, 0xFFFFF708}, {Bits::k32, 1e300, 0xFFFFF708}, {Bits::k32, -0.5, 0},
        {Bits::k32, std::numeric_limits<double>::quiet_NaN(), 0},     {Bits::k16, 1.5, 0xFFFE},
        {Bits::k16, -std::numeric_limits<double>::infinity(), 0},     {Bits::k24, 7.0, 0xFFFFFC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        Init(c.bits, 0x4242);
        dd->depthState.depthClear = c.depth;
        // Checked directly, then again through a clear of the single pixel (0, 0).
        EXPECT_EQ(DepthClearValue(dd, db), c.want);
        dd->clipBox[0] = 0, dd->clipBox[1] = 0, dd->clipBox[2] = 1, dd->clipBox[3] = 1;
        db->clear(dd, db);
        EXPECT_EQ(At(Index(0, 0)), c.want);
    }
}

TEST(DepthConvert, ConversionToDepthClampsInsteadOfOverflowing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        uint32_t maximum;
        uint32_t want;
    } cases[] = {
        {2147483648.0, DEPTH_MAX_32, 2147483648u}, // 2^31: a signed conversion overflows here
        {3000000000.9, DEPTH_MAX_32, 3000000000u}, // truncated
        {4294965000.0, DEPTH_MAX_32, DEPTH_MAX_32},
        {4294967295.0, DEPTH_MAX_32, DEPTH_MAX_32},
        {1e20, DEPTH_MAX_32, DEPTH_MAX_32},
        {inf, DEPTH_MAX_32, DEPTH_MAX_32},
        {70000.0, DEPTH_MAX_16, DEPTH_MAX_16},
        {0.99, DEPTH_MAX_16, 0},
        {-1.0, DEPTH_MAX_32, 0},
        {-inf, DEPTH_MAX_32, 0},
        {nan, DEPTH_MAX_32, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(DepthFromDouble(c.value, c.maximum), c.want) << c.value;
}

// ---- resize ----------------------------------------------------------------------------------------

TEST_F(DepthRecord, ResizeGivesTheRecordMemoryOfItsOwnWithThePitchOfItsWidth) {
    for (Bits bits : {Bits::k16, Bits::k32}) {
        SCOPED_TRACE((int)bits);
        Init(bits);
        // With no memory and no size recorded, resize must allocate.
        db->rawBlock = nullptr;
        db->base = nullptr;
        db->allocatedBytes = 0;
        db->resize(dd, db, 10, 4);
        ASSERT_NE(db->base, nullptr);
        EXPECT_EQ(db->width, 10);
        EXPECT_EQ(db->height, 4);
        // After resize the pitch equals the width, not the fixture's 96.
        EXPECT_EQ(db->outerWidth, 10);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(db->base) % db->elementSize, 0u);
        // A clear of the whole 10 × 4 window stays inside the memory (checked by the sanitizer).
        dd->windowHeight = 4;
        dd->clipBox[0] = 0, dd->clipBox[1] = 0, dd->clipBox[2] = 10, dd->clipBox[3] = 4;
        db->clear(dd, db);
        // (9, 0) is the last column of the bottom row, the last element of the memory.
        EXPECT_EQ(db->fetch(dd, db, 9, 0), db->maxValue);
        db->move(dd, db, 3, 3);
        EXPECT_EQ(db->outerWidth, 10) << "move does nothing";
        // Frees what resize allocated; the window height is restored for the next format.
        __glDDFreeBuffers(dd);
        dd->windowHeight = kHeight;
    }
}

// ---- the state entries --------------------------------------------------------------------------------

class DepthEntries : public DepthContext {
protected:
    // Points the global context at this fixture's context so the entry points act on it; TearDown
    // restores the previous one.
    void SetUp() override {
        DepthContext::SetUp();
        saved_ = __gl;
        __gl = gc_.get();
    }
    void TearDown() override {
        __gl = saved_;
        DepthContext::TearDown();
    }
    IcdContext* saved_ = nullptr;
};

TEST_F(DepthEntries, FunctionAndMaskMarkEverythingChangedAndTheClearValueNothing) {
    __glsrv_DepthFunc(GL_GEQUAL);
    EXPECT_EQ(dd->depthState.depthFunc, (uint32_t)GL_GEQUAL);
    EXPECT_EQ(dd->dirtyFlags, DIRTY_ALL);

    dd->dirtyFlags = 0;
    __glsrv_DepthMask(0);
    // The mask is read from the low byte of the write flag.
    EXPECT_EQ(dd->depthState.depthWriteEnable & 0xFF, 0u);
    EXPECT_EQ(dd->dirtyFlags, DIRTY_ALL);

    dd->dirtyFlags = 0;
    // 2.5 is kept unclamped; DepthClearValue clamps it when the value is formed.
    __glsrv_ClearDepth(2.5);
    EXPECT_EQ(dd->depthState.depthClear, 2.5) << "stored as sent";
    EXPECT_EQ(dd->dirtyFlags, 0u);
}

TEST_F(DepthEntries, FunctionOutsideTheEightKeepsThePreviousOne) {
    __glsrv_DepthFunc(GL_GREATER);
    // 0x1FF is just below GL_NEVER (0x200) and 0x208 just above GL_ALWAYS (0x207).
    for (uint32_t bad : {0x1FFu, 0x208u, 0u, 0xFFFFFFFFu}) {
        dd->dirtyFlags = 0;
        __glsrv_DepthFunc(bad);
        EXPECT_EQ(dd->depthState.depthFunc, (uint32_t)GL_GREATER) << bad;
    }
    // The record picks with the function in force.
    db->pick(dd, db);
    // GREATER is still in force and writes are on from SetUp, so the picked store is the writing
    // GREATER.
    EXPECT_EQ(db->pickedStore, StoreGREATER);
}

// The whole-block state message can still bring a bad function in: pick keeps the function
// it picked last (with the write mode now in force) and indexes nothing with it.
TEST_F(DepthRecord, PickWithABadFunctionKeepsThePreviousFunction) {
    dd->depthState.depthFunc = GL_GEQUAL;
    // Picks GEQUAL once, so that pick has a last function to keep.
    db->pick(dd, db);
    for (uint32_t bad : {0x1FFu, 0x208u, 0x80000000u}) {
        dd->depthState.depthFunc = bad;
        // The write mode is still taken from the state each time.
        dd->depthState.depthWriteEnable = 0;
        db->pick(dd, db);
        EXPECT_EQ(db->pickedStore, StoreGEQUAL_W);
        dd->depthState.depthWriteEnable = 1;
        db->pick(dd, db);
        EXPECT_EQ(db->pickedStore, StoreGEQUAL);
    }
    // Before any pick, the default function.
    Init(Bits::k16);
    db->pickedStore = nullptr;
    dd->depthState.depthFunc = 0x300;
    db->pick(dd, db);
    EXPECT_EQ(db->pickedStore, Store16LESS);
}

}  // namespace
