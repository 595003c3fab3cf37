// The records the NT display driver and the NT build share: the mode record the driver
// hands over (DrvData), the fields of its device record the server touches, its four ring
// descriptors, its off-screen blocks, and the escape input the platform fills in.
#pragma once

#include <cstddef>
#include <cstdint>

#include "drv/icd_escapes.h"
#include "win32/base.h"
#include "win32/winddi.h"

struct NtDeviceRecord;

// What the allocate callback gives: the driver's block, of which the server reads two words.
struct NtMemoryBlock {
    uint32_t driverWords[3];
    uint32_t offset; // +12: in board memory; 0 counts as a failed allocation
    uint32_t id;     // +16: changes when the driver gives the block to somebody else
};
static_assert(offsetof(NtMemoryBlock, offset) == 12 && offsetof(NtMemoryBlock, id) == 16, "block words");

typedef NtMemoryBlock*(WINAPI* NtAllocateProc)(NtDeviceRecord* device, uint32_t bytes);
typedef uint32_t(WINAPI* NtFreeProc)(NtDeviceRecord* device, NtMemoryBlock* block);

// DrvData: eighteen words; the addresses and callbacks are pointer-wide on x86-64.
struct NtModeRecord {
    uint32_t layout;       // 0: off-screen layout code; 8 doubles depth requests
    uint32_t hwAccel;      // 1
    uint32_t displayList;  // 2: nonzero turns the display list on
    uint32_t options;      // 3: HWOptions
    uint32_t screenPitch;  // 4: board description word 0
    uint32_t boardWord1;   // 5
    uint32_t bitsPerPixel; // 6: >> 3 is the drawable's bytes per pixel
    uint32_t word7;
    uintptr_t frameBuffer; // 8: base of every off-screen block
    uintptr_t registers;   // 9: the chip's registers lie at + 0x4000
    uintptr_t displayListMemory; // 10
    NtAllocateProc allocate;     // 11
    NtFreeProc free;             // 12
    uint32_t words13[4];
    uint32_t boardVariant; // 17: board description word 8
};
LAYOUT_ASSERT_I386(sizeof(NtModeRecord) == 72, "DrvData is 18 words");

constexpr uint32_t kNtLayoutDoubleDepth = 8;

struct NtRingDescriptor {
    uint8_t* base;        // +0: first byte of the buffer
    uint8_t* limit;       // +4: no packet is written past it
    uint8_t* write;       // +8: where the next packet goes
    uint32_t unused12;
    uint32_t startOffset; // +16: board offset of base, for REG_DLP_START
    uint32_t unused20;
    uint32_t endOffset;   // +24: what REG_DLP_END gets; 16 more per reserved packet
    uint32_t reserved;    // +28: packets reserved since the last hand-over
    uint32_t written;     // +32: packets written since then
};
LAYOUT_ASSERT_I386(sizeof(NtRingDescriptor) == 36, "NtRingDescriptor is 36 bytes");

struct NtDeviceRecord {
    uint32_t enabled;               // 0x000: the device takes and gives back off-screen memory
    uint32_t unused004;
    HSURF screenSurface;            // 0x008
    uint8_t unused00C[0x20 - 0x0C];
    NtRingDescriptor* currentRing;  // 0x020
    uint32_t ringIndex;             // 0x024
    NtRingDescriptor rings[4];      // 0x028
    uint32_t startPending;          // 0x0B8
    DlpProgress progress;           // 0x0BC: the ring's hand-over numbers (drv/vx4_ring.h)
    ChipBoardWatch watch;           // 0x0D0: the board's watch of the chip (drv/vx4_ring.h)
    uint8_t unused0E8[0x1B0 - 0x0E8];
    uint32_t bitmapFormat;          // 0x1B0: BMF_8BPP, BMF_16BPP or BMF_32BPP
    uint8_t unused1B4[0x1E8 - 0x1B4];
    uint32_t refuse;                // 0x1E8: pixel formats and swaps answer 0
    uint8_t unused1EC[0x768 - 0x1EC];
    uint32_t drainWord;             // 0x768: cleared at every drain
    uint8_t unused76C[0x864 - 0x76C];
    uint32_t heapRelease;           // 0x864: bFreeAllCHeap before every drain
};
LAYOUT_ASSERT_I386(offsetof(NtDeviceRecord, currentRing) == 0x20, "device record");
LAYOUT_ASSERT_I386(offsetof(NtDeviceRecord, startPending) == 0xB8, "device record");
LAYOUT_ASSERT_I386(offsetof(NtDeviceRecord, progress) == 0xBC, "device record");
LAYOUT_ASSERT_I386(offsetof(NtDeviceRecord, watch) == 0xD0, "device record");
LAYOUT_ASSERT_I386(offsetof(NtDeviceRecord, bitmapFormat) == 0x1B0, "device record");
LAYOUT_ASSERT_I386(offsetof(NtDeviceRecord, refuse) == 0x1E8, "device record");
LAYOUT_ASSERT_I386(offsetof(NtDeviceRecord, drainWord) == 0x768, "device record");
LAYOUT_ASSERT_I386(offsetof(NtDeviceRecord, heapRelease) == 0x864, "device record");

// The OPENGL_CMD escape's input: the platform's header, then the client's operands.
struct OPENGLCMD {
    uint32_t command;
    uint32_t flags;
    WNDOBJ* pwo;
    XLATEOBJ* pxo;
};
struct IcdNtCommand {
    OPENGLCMD head;
    uintptr_t target;     // attention: the batch header; delete, release: the client context
    uintptr_t context;    // make current, attention, create: the client context
    int32_t pixelFormat;  // create: the pixel format index
};
LAYOUT_ASSERT_I386(offsetof(IcdNtCommand, target) == 16, "OPENGL_CMD input");
LAYOUT_ASSERT_I386(offsetof(IcdNtCommand, context) == 20, "OPENGL_CMD input");
LAYOUT_ASSERT_I386(offsetof(IcdNtCommand, pixelFormat) == 24, "OPENGL_CMD input");
LAYOUT_ASSERT_I386(sizeof(IcdNtCommand) == 28, "OPENGL_CMD input");

// The smallest input each subcommand reads, and the header alone.
constexpr uint32_t kNtCmdHeadBytes = sizeof(OPENGLCMD);
constexpr uint32_t kNtCmdThroughTarget = offsetof(IcdNtCommand, target) + sizeof(uintptr_t);
constexpr uint32_t kNtCmdThroughContext = offsetof(IcdNtCommand, context) + sizeof(uintptr_t);
constexpr uint32_t kNtCmdThroughPixelFormat = offsetof(IcdNtCommand, pixelFormat) + sizeof(int32_t);


constexpr uint32_t ESC_QUERYESCSUPPORT = 8; // the codes of OPENGL_CMD and OPENGL_GETINFO: icd/icd_command.h
constexpr uint32_t kNtGetInfoBytes = 532; // two words and 262 UTF-16 characters

// The pool tag of every server block, "SOGL".
constexpr ULONG kServerPoolTag = 0x4C474F53;

