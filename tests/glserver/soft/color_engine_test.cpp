// The engine-busy rule: before the processor touches board memory that the engine may
// still be drawing into, the colour procedures wait until the chip is past the work handed
// over for the drawable. On a board in lazy mode, work the engine was given runs only when
// its registers are polled, so a missing wait shows as the engine's later work overwriting
// (or hiding from) the processor's.

#include "color_fixture.h"
#include "hw/hw_ring.h"
#include "plat/mmio.h"
#include "vx4/board.h"

namespace {

using colortest::Buffers;

class EngineBusy : public ::testing::Test {
protected:
    void SetUp() override {
        sim::BoardConfig cfg;
        cfg.bytesPerPixel = 4;
        board_ = std::make_unique<sim::Board>(cfg);
        PlatSetMmioWindow(board_->Window());
        board_->SetMode(sim::EngineMode::Lazy);
        board_->SetSpinLimit(1000);
        colortest::ScreenPlace place;
        place.base = reinterpret_cast<uint8_t*>(board_->ScreenBase());
        place.pitch = (int32_t)board_->ScreenPitch();
        place.registerBase = board_->RegisterBase();
        b_ = std::make_unique<Buffers>(colortest::kARGB32, 16, 8, place);
        b_->FillScreen(0);
        // The back buffer in off-screen board memory, as with the engine drawing.
        backOffset_ = board_->HeapOffset();
        IcdBufferHead& back = b_->dd->backColorBuffer.head;
        back.base = board_->Memory() + backOffset_;
        backPitch_ = (uint32_t)back.outerWidth * 4;
        b_->FillBack(0);
        board_->ClearLogs();
    }
    void TearDown() override {
        b_.reset();
        PlatSetMmioWindow(nullptr);
    }

    // Gives the engine a solid fill of w × h pixels at (x, y) of a rectangle at `offset`.
    void QueueFill(uint32_t offset, uint32_t pitch, uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t color) {
        using namespace sim::reg;
        board_->Write(DEST_OFFSET, offset);
        board_->Write(DEST_PITCH, pitch);
        board_->Write(PLANE_MASK, 0xFFFFFFFF);
        board_->Write(FG_COLOR, color);
        board_->Write(CMD_2D, 0x10C01);
        board_->Write(SIZE_2D, w << 16 | h);
        board_->Write(DST_XY_2D, x << 16 | y);
        HwDirectGiven(b_->Drawable()); // register-path work handed over for the drawable
    }
    void QueueScreenFill(uint32_t color) {
        QueueFill(board_->ScreenOffset(), board_->ScreenPitch(), Buffers::kLeft, Buffers::kTop, 16, 8, color);
    }
    void QueueBackFill(uint32_t color) { QueueFill(backOffset_, backPitch_, 0, 0, 16, 8, color); }

    std::unique_ptr<sim::Board> board_;
    std::unique_ptr<Buffers> b_;
    uint32_t backOffset_ = 0, backPitch_ = 0;
};

TEST_F(EngineBusy, EveryColorProcedureWaitsForTheEngineBeforeTouchingBoardMemory) {
    enum Op { kScreenStore, kBackStore, kScreenClear, kBackClear, kBackSpan, kPixelWrite };
    for (Op op : {kScreenStore, kBackStore, kScreenClear, kBackClear, kBackSpan, kPixelWrite}) {
        SCOPED_TRACE(op);
        SetUp();
        const bool screen = op == kScreenStore || op == kScreenClear;
        screen ? QueueScreenFill(0xFF0000FF) : QueueBackFill(0xFF0000FF);
        DDContext* dd = b_->dd;
        IcdColorBuffer* cb = screen ? dd->frontBuffer : dd->backBuffer;
        b_->SetClearColor(0x10, 0x20, 0x30, 0x40);
        IcdSpan span{};
        span.x = 2;
        span.y = 3;
        const float c[4] = {0x10, 0x20, 0x30, 0x40};
        memcpy(span.color, c, sizeof c);
        IcdShade shade{};
        switch (op) {
        case kScreenStore:
        case kBackStore: b_->Store(cb, 2, 3, 0x10, 0x20, 0x30, 0x40); break;
        case kScreenClear:
        case kBackClear: cb->clear(dd, cb); break;
        case kBackSpan: cb->storeSpan(dd, cb, &span, &shade, 1); break;
        case kPixelWrite: __glDrvDIBWritePixel32(dd, cb, 2, 8 - 1 - 3, 0x40102030); break;
        }
        EXPECT_EQ(b_->Drawable()->engineBusy, 0u);
        board_->RunPending();
        EXPECT_EQ(screen ? b_->Screen(2, 3) : b_->Back(2, 3), 0x40102030u);
        if (op != kScreenClear && op != kBackClear) {
            EXPECT_EQ(screen ? b_->Screen(3, 3) : b_->Back(3, 3), 0xFF0000FFu);
        }
        TearDown();
    }
}

TEST_F(EngineBusy, FetchesSeeWhatTheEngineDrewBeforeThem) {
    for (bool screen : {true, false}) {
        SetUp();
        screen ? QueueScreenFill(0x80402010) : QueueBackFill(0x80402010);
        IcdColorBuffer* cb = screen ? b_->dd->frontBuffer : b_->dd->backBuffer;
        float rgba[4];
        cb->fetch(b_->dd, cb, 5, 5, rgba);
        EXPECT_EQ(rgba[0], 0x40) << screen;
        EXPECT_EQ(rgba[3], 0x80) << screen;
        TearDown();
    }
}

TEST_F(EngineBusy, AnIdleDrawableIsNotWaitedFor) {
    b_->Store(b_->dd->frontBuffer, 2, 3, 1, 2, 3, 4);
    b_->Store(b_->dd->backBuffer, 2, 3, 1, 2, 3, 4);
    b_->dd->frontBuffer->clear(b_->dd, b_->dd->frontBuffer);
    EXPECT_TRUE(board_->Writes().empty());
}

} // namespace
