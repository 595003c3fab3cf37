// The private display-driver escapes of the OpenGL server and their payloads: the
// interface between the server and the board's display driver.
#pragma once

#include "win32/base.h"

#define ESC_ICD_ALLOC_OFFSCREEN 0x9001
#define ESC_ICD_FREE_OFFSCREEN 0x9002
#define ESC_ICD_GET_BOARD_INFO 0x9003
#define ESC_ICD_GET_DLP_CONTROL 0x9005
#define ESC_ICD_ATTACH 0x9006
#define ESC_ICD_DETACH 0x9007

// Reply of ESC_ICD_GET_BOARD_INFO (nine 32-bit words on the original; the three linear
// addresses are address-sized here). The request sends the same buffer in and out.
struct IcdBoardInfo {
    uint32_t screenPitch;   // word 0: bytes per screen row
    uint32_t word1;         // copied, not interpreted
    uint32_t bytesPerPixel; // word 2: 1, 2 or 4
    uintptr_t memoryBase;   // word 3: linear address of board-memory offset 0
    uintptr_t registerBase; // word 4: linear address of the register block
    uintptr_t screenBase;   // word 5: linear address of the screen's first pixel
    uint32_t word6;
    uint32_t word7;
    uint32_t boardVariant;  // word 8
};
LAYOUT_ASSERT_I386(sizeof(IcdBoardInfo) == 36, "IcdBoardInfo is 36 bytes");

// Payload of ESC_ICD_ALLOC_OFFSCREEN / ESC_ICD_FREE_OFFSCREEN (same bytes on both builds).
struct IcdOffscreenBlock {
    uint32_t size;   // bytes requested
    int32_t handle;  // the driver's handle; -1 after a failed allocation; 0 = no block
    uint32_t offset; // byte offset in board memory
};
static_assert(sizeof(IcdOffscreenBlock) == 12, "IcdOffscreenBlock is 12 bytes");

// The display driver's ring control record (ten 32-bit words); the OpenGL server counts its
// offsets from IcdBoardInfo word 5 (the screen's first pixel). ESC_ICD_GET_DLP_CONTROL
// answers its address. The DirectDraw driver works on the same record (DriverSharedData
// words 504-513) and counts from board memory's base: the two agree only because a board
// that runs both has its screen at board offset 0.
struct DlpControl {
    uint32_t writeOffset;
    uint32_t limitOffset;
    uint32_t bufferSize;
    uint32_t currentBuffer;
    uint32_t bufferStart[4];
    uint32_t word8;
    uint32_t pendingStart;
};
static_assert(sizeof(DlpControl) == 40, "DlpControl is ten words");

// The ring's hand-over numbers (the rules that read and write them: drv/vx4_ring.h).
struct DlpProgress {
    uint32_t lists;      // the number of the last list handed over
    uint32_t startList;  // the number of the list whose hand-over gave the last start
    uint32_t direct;     // the number of the last piece of register-path work given
    uint32_t listsPast;  // every list up to this number has been seen run
    uint32_t directPast; // every piece of register-path work up to this number has been seen run
};
static_assert(sizeof(DlpProgress) == 20, "DlpProgress is five words");

// What the waits of every module that reaches the chip remember of it, one record for the
// board (the rules that read and write it: drv/vx4_ring.h, "the bounded wait"): whether the
// chip is given up, and what the last look by any of them saw.
struct ChipBoardWatch {
    uint32_t givenUp;      // a wait gave the chip up, and no sign of work was seen since
    uint32_t moves;        // signs of work seen
    uint32_t startPending; // the last look at REG_DLP_START found its start not taken
    uint32_t endPending;   // the last look at REG_DLP_END found its end not reached
    uint32_t busyCount;    // REG_BUSY_COUNT at the last look
    uint32_t statusBits;   // the busy bits of REG_STATUS at the last look
};
static_assert(sizeof(ChipBoardWatch) == 24, "ChipBoardWatch is six words");

// The display driver keeps its ring's numbers and the board's watch in the words that
// follow the control record (the DirectDraw driver finds them at DriverSharedData words
// 514-518 and 519-524).
struct DlpRingRecord {
    DlpControl control;
    DlpProgress progress;
    ChipBoardWatch watch;
};
static_assert(sizeof(DlpRingRecord) == 84, "DlpRingRecord is 21 words");
inline DlpProgress& DlpProgressOf(DlpControl& control) { return reinterpret_cast<DlpRingRecord&>(control).progress; }
inline ChipBoardWatch& ChipBoardWatchOf(DlpControl& control) {
    return reinterpret_cast<DlpRingRecord&>(control).watch;
}

// The last work handed over that may use something: a list number and a direct number.
struct ChipFence {
    uint32_t list;
    uint32_t direct;
};

