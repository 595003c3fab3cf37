// Drawables: buffer sizes that follow the window, the options switches read at each
// reallocating resize, off-screen memory and its fall-back to the heap.

#include <gtest/gtest.h>

#include "hw/hwmem.h"
#include "server_fixture.h"

namespace {

using servertest::Config;
using servertest::ServerFixture;

class DrawableTest : public ServerFixture {
protected:
    explicit DrawableTest(const sim::MachineConfig& config = Config(2)) : ServerFixture(config) {}

    // A window made current with a double-buffered format; the drawable it got.
    IcdDrawable* Current(HWND hwnd) {
        gc_ = Ready(hwnd, 2);
        return DrawableOf(hwnd);
    }
    void Resize(HWND hwnd, int width, int height) {
        ASSERT_TRUE(SetWindowPos(hwnd, 0, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER));
        sim::IcdBatch batch;
        ASSERT_EQ(client_.attention(hwnd, batch), 1);
    }
    std::vector<int> OffscreenEscapes() {
        std::vector<int> codes;
        for (int code : EscapeCodes())
            if (code == ESC_ICD_ALLOC_OFFSCREEN || code == ESC_ICD_FREE_OFFSCREEN) codes.push_back(code);
        return codes;
    }
    bool InBoardMemory(const uint8_t* p) {
        const uint8_t* board = machine_.board().Memory();
        return p >= board && p < board + machine_.board().MemorySize();
    }
    IcdContext* gc_ = nullptr;
};

// Every buffer row is the width plus 64, rounded down to a multiple of 64.
TEST_F(DrawableTest, ThePitchIsTheWidthPlus64RoundedDown) {
    struct Case {
        int width, pitch;
    } cases[] = {{100, 128}, {64, 128}, {63, 64}, {127, 128}, {128, 192}, {1, 64}};
    for (const Case& c : cases) {
        HWND hwnd = NewWindow(0, 0, c.width, 30);
        IcdDrawable* d = Current(hwnd);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->bufferPitch, c.pitch) << c.width;
        EXPECT_EQ(d->bufferWidth, c.width);
        const DDContext* dd = DDOf(gc_);
        EXPECT_EQ(dd->backColorBuffer.head.outerWidth, c.pitch) << c.width;
        EXPECT_EQ(dd->depthBuffer.outerWidth, c.pitch) << c.width;
        EXPECT_EQ(dd->windowWidth, c.width);
        DestroyWindow(hwnd);
    }
}

TEST_F(DrawableTest, GrowingWithinThePitchChangesOnlyTheWidth) {
    HWND hwnd = NewWindow(0, 0, 100, 50);
    IcdDrawable* d = Current(hwnd);
    const uint8_t* back = d->backMemory.base;
    const uint8_t* depth = d->depthMemory.base;
    machine_.display().ClearEscapeLog();
    Resize(hwnd, 120, 50);
    EXPECT_EQ(d->bufferWidth, 120);
    EXPECT_EQ(d->bufferPitch, 128);
    EXPECT_EQ(d->backMemory.base, back);
    EXPECT_EQ(d->depthMemory.base, depth);
    EXPECT_TRUE(OffscreenEscapes().empty());
    EXPECT_EQ(DDOf(gc_)->windowWidth, 120);

    Resize(hwnd, 120, 51); // a new height reallocates
    EXPECT_EQ(OffscreenEscapes(), (std::vector<int>{ESC_ICD_FREE_OFFSCREEN, ESC_ICD_FREE_OFFSCREEN,
                                                    ESC_ICD_ALLOC_OFFSCREEN, ESC_ICD_ALLOC_OFFSCREEN}));
}

// The switches as the drawable takes them at its first resize.
TEST_F(DrawableTest, TheOptionsKeysSetTheHardwareSwitches) {
    // A value of another type than DWORD, or of another size, is not a switch: the default.
    struct Raw {
        const char* name;
        DWORD type;
        std::string bytes;
    };
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, DWORD>> options; // empty: the key is missing
        const char* dlpSync;                                 // nullptr: the key is missing
        uint32_t hwAccel, hwDlp, hwOptions;
        std::vector<Raw> raw = {};
    } cases[] = {
        {"strings and bytes", {}, nullptr, 1, 1, 0,
         {{"HWAccel", REG_SZ, std::string("0", 2)}, {"HWDlp", REG_SZ, std::string("0", 2)},
          {"HWOptions", REG_BINARY, std::string("\x30\x00", 2)}}},
        {"a DWORD's type with two bytes", {{"HWAccel", 0}}, nullptr, 1, 1, 0, {{"HWAccel", REG_DWORD, std::string("\x00\x00", 2)}}},
        {"no keys", {}, nullptr, 1, 1, 0},
        {"key without values", {{"Unrelated", 7}}, nullptr, 1, 1, 0},
        {"all three", {{"HWAccel", 1}, {"HWDlp", 0}, {"HWOptions", 0x30}}, nullptr, 1, 0, 0x30},
        {"sync 1 sets bit 0 and clears bit 1", {{"HWOptions", 2}}, "1", 1, 1, 1},
        {"sync 0 clears bits 0 and 1", {{"HWOptions", 3}}, "0", 1, 1, 0},
        {"sync empty clears bits 0 and 1", {{"HWOptions", 7}}, "", 1, 1, 4},
        {"sync too long leaves the bits", {{"HWOptions", 3}}, "10", 1, 1, 3},
        {"sync without the options key", {}, "1", 1, 1, 1},
        {"software", {{"HWAccel", 0}}, nullptr, 0, 1, 0},
    };
    for (const Case& c : cases) {
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, ICD_OPTIONS_KEY);
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, ICD_DLP_SYNC_KEY);
        for (const auto& [name, value] : c.options) SetOptions(name, value);
        for (const Raw& r : c.raw) SetOptionBytes(r.name, r.type, r.bytes);
        if (c.dlpSync) SetDlpSync(c.dlpSync);
        HWND hwnd = NewWindow(0, 0, 40, 30);
        IcdDrawable* d = Current(hwnd);
        ASSERT_NE(d, nullptr) << c.what;
        EXPECT_EQ(d->HWAccel, c.hwAccel) << c.what;
        EXPECT_EQ(d->HWDlp, c.hwDlp) << c.what;
        EXPECT_EQ(d->HWOptions, c.hwOptions) << c.what;
        EXPECT_EQ(InBoardMemory(d->backMemory.base), c.hwAccel == 1) << c.what;
        DestroyWindow(hwnd);
    }
}

// A resize to the size the buffers have does not read the switches again.
TEST_F(DrawableTest, SwitchesChangeOnlyWithAReallocatingResize) {
    HWND hwnd = NewWindow(0, 0, 100, 50);
    IcdDrawable* d = Current(hwnd);
    ASSERT_EQ(d->HWAccel, 1u);
    SetOptions("HWAccel", 0);
    Resize(hwnd, 110, 50); // same pitch
    EXPECT_EQ(d->HWAccel, 1u);
    Resize(hwnd, 110, 60);
    EXPECT_EQ(d->HWAccel, 0u);
    EXPECT_FALSE(InBoardMemory(d->backMemory.base));
    EXPECT_TRUE(machine_.display().OffscreenBlocks().empty()) << "the board blocks went back to the driver";
}

// Room for the back buffer but not for the depth buffer as well: the drawable frees what
// it got, tries once more, and then draws from the heap.
class OffscreenFallbackTest : public DrawableTest {
protected:
    // 100 × 80 at 2 bytes: each buffer takes 128 × 80 × 2 = 20480 bytes (the depth block 32 more).
    OffscreenFallbackTest() : DrawableTest(Config(2, 30000)) {}
};

TEST_F(OffscreenFallbackTest, TheBackBlockGoesBackBeforeTheRetryAndTheHeapTakesOver) {
    HWND hwnd = NewWindow(0, 0, 100, 80);
    machine_.display().ClearEscapeLog();
    IcdDrawable* d = Current(hwnd);
    const std::vector<sim::EscapeRecord> log = machine_.display().EscapeLog();
    std::vector<int> codes;
    std::vector<int32_t> handles; // the handle each free gives back
    int allocations = 0;
    for (const sim::EscapeRecord& e : log) {
        if (e.code != ESC_ICD_ALLOC_OFFSCREEN && e.code != ESC_ICD_FREE_OFFSCREEN) continue;
        codes.push_back(e.code);
        IcdOffscreenBlock block;
        memcpy(&block, e.input.data(), sizeof block);
        if (e.code == ESC_ICD_FREE_OFFSCREEN) handles.push_back(block.handle);
        // Back and depth blocks alternate; the depth block has room for 16 more elements
        // (the alignment remainder of front-buffer drawing).
        if (e.code == ESC_ICD_ALLOC_OFFSCREEN) {
            EXPECT_EQ(block.size, allocations++ % 2 ? 20480u + 32u : 20480u);
        }
    }
    EXPECT_EQ(codes, (std::vector<int>{ESC_ICD_ALLOC_OFFSCREEN, ESC_ICD_ALLOC_OFFSCREEN, ESC_ICD_FREE_OFFSCREEN,
                                       ESC_ICD_ALLOC_OFFSCREEN, ESC_ICD_ALLOC_OFFSCREEN, ESC_ICD_FREE_OFFSCREEN}));
    EXPECT_EQ(handles.size(), 2u);
    for (int32_t h : handles) EXPECT_GT(h, 0) << "only the back block, which was had, is freed";
    EXPECT_EQ(d->HWAccel, 0u);
    EXPECT_FALSE(InBoardMemory(d->backMemory.base));
    EXPECT_FALSE(InBoardMemory(d->depthMemory.base));
    EXPECT_NE(d->depthMemory.base, nullptr);
    EXPECT_EQ(d->backBlock.handle, 0);
    EXPECT_TRUE(machine_.display().OffscreenBlocks().empty());
    EXPECT_TRUE(machine_.display().Errors().empty());
}

TEST_F(OffscreenFallbackTest, ASecondTryThatSucceedsKeepsTheHardware) {
    HWND hwnd = NewWindow(0, 0, 60, 40); // 128 × 40 × 2 = 10240 bytes a buffer: both fit
    machine_.display().ClearEscapeLog();
    machine_.display().FailAllocation(2); // the depth block, once
    IcdDrawable* d = Current(hwnd);
    EXPECT_EQ(OffscreenEscapes(), (std::vector<int>{ESC_ICD_ALLOC_OFFSCREEN, ESC_ICD_ALLOC_OFFSCREEN,
                                                    ESC_ICD_FREE_OFFSCREEN, ESC_ICD_ALLOC_OFFSCREEN,
                                                    ESC_ICD_ALLOC_OFFSCREEN}));
    EXPECT_EQ(d->HWAccel, 1u);
    EXPECT_TRUE(InBoardMemory(d->backMemory.base));
    EXPECT_TRUE(InBoardMemory(d->depthMemory.base));
    EXPECT_EQ(machine_.display().OffscreenBlocks().size(), 2u);
}

// An 8-bit screen is never drawn by the engine, whatever the options say.
class EightBitDrawableTest : public DrawableTest {
protected:
    EightBitDrawableTest() : DrawableTest(Config(1)) {}
};

TEST_F(EightBitDrawableTest, BytesPerPixelOneForcesTheHardwareOff) {
    SetOptions("HWAccel", 1);
    SetOptions("HWDlp", 1);
    HWND hwnd = NewWindow(0, 0, 100, 80);
    machine_.display().ClearEscapeLog();
    IcdDrawable* d = Current(hwnd);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->HWAccel, 0u);
    EXPECT_EQ(d->HWDlp, 0u);
    EXPECT_TRUE(OffscreenEscapes().empty());
    EXPECT_FALSE(InBoardMemory(d->backMemory.base));
}

// A drawable gives its texture-cache slots back when it goes, also when it draws in
// software by then.
TEST_F(DrawableTest, FreeingADrawableFreesItsTextureSlotsWhateverTheSwitch) {
    SetOptions("HWAccel", 0);
    HWND hwnd = NewWindow(0, 0, 40, 30);
    IcdDrawable* d = Current(hwnd);
    ASSERT_EQ(d->HWAccel, 0u);
    HDC dc = GetDC(0);
    IcdOffscreenBlock block{4096, 0, 0};
    ASSERT_EQ(ExtEscape(dc, ESC_ICD_ALLOC_OFFSCREEN, sizeof block, reinterpret_cast<LPCSTR>(&block), sizeof block,
                        reinterpret_cast<LPSTR>(&block)),
              1);
    ReleaseDC(0, dc);
    ASSERT_GT(block.handle, 0);
    Tx[7] = TextureCacheSlot{block.size, block.handle, block.offset, d, 9};
    Tx[8] = TextureCacheSlot{16, 0x7777, 0, reinterpret_cast<IcdDrawable*>(&block), 3}; // another drawable's
    machine_.display().ClearEscapeLog();

    DestroyWindow(hwnd);
    EXPECT_EQ(OffscreenEscapes(), std::vector<int>{ESC_ICD_FREE_OFFSCREEN});
    EXPECT_EQ(Tx[7].handle, 0);
    EXPECT_EQ(Tx[7].owner, nullptr);
    EXPECT_EQ(Tx[8].handle, 0x7777) << "other drawables' slots stay";
    EXPECT_TRUE(machine_.display().OffscreenBlocks().empty());
    Tx[8] = TextureCacheSlot{};
}

} // namespace
