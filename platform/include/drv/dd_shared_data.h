// The block of memory that the board's 16-bit display driver owns and shares with the
// 32-bit DirectDraw driver: the DirectDraw runtime hands the driver its 16:16 address at
// DriverInit. The display driver fills the words the DirectDraw driver only reads and keeps
// them current across mode changes; the DirectDraw driver writes its description, callback
// tables and capabilities into it. Fields are named here; comments give the original word
// index (byte offset / 4). Words not named are the display driver's own.
//
// On the i386 build the layout is the original one (asserted below). On x86-64 the fields
// that hold linear addresses are address-sized, so the offsets behind them move; nothing
// outside this process reads the block by offset there.
#pragma once

#include <cstddef>

#include "ddraw/ddrawi.h"
#include "drv/cardheap.h"
#include "drv/icd_escapes.h"

// Option bits (optionBits, word 483).
#define DDOPT_16BPP_565 0x00000001       // 16-bit modes are 5-6-5 (clear: 5-5-5)
#define DDOPT_BLIT_FORMAT_SET 0x00000002 // the blit path has programmed the 2D destination format
#define DDOPT_NONLOCAL_PRESENT 0x00000004 // non-local (AGP) memory exists
// heapOptions (word 439).
#define DDHEAPOPT_TEXTURES_NONLOCAL 0x00000008 // textures may be placed in non-local memory

struct DriverSharedData {
    uint32_t pdevice;              // 0: the display driver's device handle (PDEVICE, a 16:16 address)
    uint32_t driverWords1[5];      // 1-5
    uintptr_t primaryAddress;      // 6: linear address of the primary surface
    uintptr_t boardBase;           // 7: linear address of board memory (board offset 0)
    uintptr_t freeLow;             // 8: the display driver's free board memory, from ...
    uintptr_t freeHigh;            // 9: ... to (only the difference is used)
    uint32_t driverWords10[276];   // 10-285
    DDHALINFO halInfo;             // 286-400: the DirectDraw description
    DDHAL_DDCALLBACKS ddCallbacks; // 401-412
    DDHAL_DDSURFACECALLBACKS surfaceCallbacks; // 413-428
    DDHAL_DDPALETTECALLBACKS paletteCallbacks; // 429-432
    uint32_t driverWords433[6];    // 433-438
    uint32_t heapOptions;          // 439: DDHEAPOPT_*
    uint32_t driverWords440[41];   // 440-480
    uintptr_t registerBase;        // 481: linear address of the chip's register block
    uintptr_t fogTableBase;        // 482: linear address of the chip's fog-table memory
    uint32_t optionBits;           // 483: DDOPT_*
    uint32_t driverWord484;
    uint32_t yuvControlRestore;    // 485: REG_YUV_CONTROL after a YUV surface is unlocked
    uint32_t driverWords486[3];
    uint32_t yuvExtraRestore;      // 489: REG_YUV_EXTRA after a YUV surface is unlocked
    uint32_t driverWords490[5];
    uint32_t screenDestFormat;     // 495: REG_DEST_FORMAT of the visible screen
    uint32_t screenOffset;         // 496: REG_DEST_OFFSET of the visible screen (board offset)
    uint32_t screenPitch;          // 497: REG_DEST_PITCH of the visible screen
    uint32_t fragmentOps2D;        // 498: REG_FRAGMENT_OPS for 2D work
    uint32_t renderMode2D;         // 499: REG_RENDER_MODE for 2D work
    uint32_t textureMode2D;        // 500: REG_TEXTURE_MODE for 2D work
    uint32_t driverWord501;
    uintptr_t nonLocalBase;        // 502: linear base of the non-local heap (0: none)
    uint32_t nonLocalBusBase;      // 503: bus address of the non-local heap
    DlpControl ring;               // 504-513: the command ring, offsets from boardBase
    DlpProgress ringProgress;      // 514-518: the ring's hand-over numbers (drv/icd_escapes.h)
    ChipBoardWatch ringWatch;      // 519-524: the board's watch of the chip (drv/icd_escapes.h)
    uintptr_t boardMemWaiting;     // 525: linear address of the DdBoardMemWaiting list
    uint32_t bytesPerPixel;        // 526: of the current mode
    uint32_t driverWord527;
    uintptr_t memorySizeRecord;    // 528: linear address of a DdMemorySizeRecord
    uint32_t driverWord529;
    uint32_t revalidate;           // 530: nonzero asks the primitive pipeline to resend its state
    uint32_t driverWords531[4];
    uint16_t contextRenderModeAlt; // byte 2140: new contexts start with render mode 0x41200900
    uint16_t contextRenderModeBit26; // byte 2142: new contexts add 0x4000000 to their render mode
    uint16_t driverHalf2144;
    uint16_t flipSyncOption;       // byte 2146: synchronising flips, no hidden flip buffers
    uint16_t autoMipOption;        // byte 2148: contexts on other targets force automatic mip levels
    uint16_t noTwoPassOption;      // byte 2150: contexts on other targets never use two-pass mip blends
    uint32_t driverWords538[2];
};

// Blocks of the board-memory allocator (cardheap) that were given back while work handed to
// the chip may still use them: in the order given back, each with the fence it waits for,
// until the chip is past it (drv/vx4_ring.h). The allocator's memory is the display
// driver's, lent to it out of the off-screen memory, so the list is the display driver's
// too, named by word 525: it outlives the DirectDraw driver (its last process and its
// unloading), the DirectDraw driver adds to it and gives back from it, and the display
// driver gives back what the chip is past whenever it looks at its own waiting memory (every
// off-screen allocation and free), with or without a DirectDraw process. The links are kept
// in a table indexed by the allocator's handle, so that every block it can hand out has its
// place: any number of blocks can wait, none is ever dropped, and giving one back never
// allocates. Its users hold the Win16 lock.
struct DdBoardMemWaiting {
    struct Entry {
        uint16_t next; // the block given back after this one
        ChipFence fence;
    };
    uint32_t count;
    uint16_t oldest, newest;
    Entry entries[DMM_NO_HANDLE]; // by handle; DMM_NO_HANDLE names no block

    // The waiting list ChipAllocate and its helpers ask for (drv/vx4_ring.h).
    bool Empty() const { return count == 0; }
    void Push(uint32_t handle, ChipFence fence) {
        const uint16_t h = (uint16_t)handle;
        entries[h] = Entry{0, fence};
        (count++ ? entries[newest].next : oldest) = h;
        newest = h;
    }
    ChipFence OldestFence() const { return entries[oldest].fence; }
    uint32_t PopOldest() {
        const uint16_t h = oldest;
        oldest = entries[h].next;
        --count;
        return h;
    }
};

// The display driver's record of board memory (address in memorySizeRecord).
struct DdMemorySizeRecord {
    uint16_t driverHalves[4];
    uint16_t freeValid;  // byte 8: nonzero when freeUnits is valid
    uint16_t unitSize;   // byte 10: bytes per unit
    uint16_t totalUnits; // byte 12
    uint16_t freeUnits;  // byte 14
};
static_assert(sizeof(DdMemorySizeRecord) == 16, "the memory-size record is 16 bytes");

#if defined(__i386__)
#define DD_WORD_AT(field, word) static_assert(offsetof(DriverSharedData, field) == 4 * (word), #field)
DD_WORD_AT(primaryAddress, 6);
DD_WORD_AT(boardBase, 7);
DD_WORD_AT(freeHigh, 9);
DD_WORD_AT(halInfo, 286);
DD_WORD_AT(halInfo.vmiData.dwDisplayWidth, 292);
DD_WORD_AT(halInfo.vmiData.lDisplayPitch, 294);
DD_WORD_AT(halInfo.vmiData.ddpfDisplay.dwRGBBitCount, 298);
DD_WORD_AT(halInfo.vmiData.ddpfDisplay.dwRGBAlphaBitMask, 302);
DD_WORD_AT(halInfo.lpD3DGlobalDriverData, 398);
DD_WORD_AT(halInfo.lpD3DHALCallbacks, 399);
DD_WORD_AT(ddCallbacks, 401);
DD_WORD_AT(surfaceCallbacks, 413);
DD_WORD_AT(paletteCallbacks, 429);
DD_WORD_AT(heapOptions, 439);
DD_WORD_AT(registerBase, 481);
DD_WORD_AT(optionBits, 483);
DD_WORD_AT(yuvControlRestore, 485);
DD_WORD_AT(yuvExtraRestore, 489);
DD_WORD_AT(screenDestFormat, 495);
DD_WORD_AT(textureMode2D, 500);
DD_WORD_AT(nonLocalBase, 502);
DD_WORD_AT(ring, 504);
DD_WORD_AT(ring.pendingStart, 513);
DD_WORD_AT(ringProgress, 514);
DD_WORD_AT(ringWatch, 519);
DD_WORD_AT(boardMemWaiting, 525);
DD_WORD_AT(bytesPerPixel, 526);
DD_WORD_AT(memorySizeRecord, 528);
DD_WORD_AT(revalidate, 530);
#undef DD_WORD_AT
static_assert(offsetof(DriverSharedData, contextRenderModeAlt) == 2140, "render-mode option at byte 2140");
static_assert(offsetof(DriverSharedData, flipSyncOption) == 2146, "flip option at byte 2146");
static_assert(offsetof(DriverSharedData, noTwoPassOption) == 2150, "two-pass option at byte 2150");
static_assert(sizeof(DriverSharedData) == 2160, "the shared block is 540 words");
#endif
// The ring's words lie as the display driver's record lays them out (DlpRingRecord).
static_assert(offsetof(DriverSharedData, ringProgress) - offsetof(DriverSharedData, ring) ==
                      offsetof(DlpRingRecord, progress) &&
                  offsetof(DriverSharedData, ringWatch) - offsetof(DriverSharedData, ring) == offsetof(DlpRingRecord, watch),
              "the ring's record in the shared block");
