// The driver's process-wide state and the records its pools hold.
//
// On Windows 95 every global of the driver lives in a data section shared by all processes
// that load it, so there is one copy in the system. Here the simulated DirectDraw clients of
// a machine are processes that share one Linux process (with the board), so the one
// `DdhalGlobals` instance is that shared section.
#pragma once

#include "d3d_globals.h"
#include "ddhal_regs.h"
#include "drv/cardheap.h"
#include "drv/dd_shared_data.h"
#include "drv/vx4_ring.h"
#include "win32/kernel.h"

// ---- records ---------------------------------------------------------------------------------
// One surface the driver placed (surface pool). Its handle is in the driver's word of the
// surface's global object.
struct SurfaceRecord {
    uint32_t memoryHandle;  // the board-memory allocator's handle, or kNonLocalHeap
    uintptr_t memory;       // linear address of the memory taken; 0: none of its own
    uint32_t blitMark;      // 1 once a blit has written the surface
    uint32_t autoMipCount;  // mip levels the driver generates itself; 0: none
    uint32_t contextHandle; // the Direct3D context of the texture made from the surface
    uint32_t textureHandle; // that texture (texture pool)
    DDRAWI_DDRAWSURFACE_LCL* local;
};
LAYOUT_ASSERT_I386(sizeof(SurfaceRecord) == 28, "SurfaceRecord is 28 bytes");

inline constexpr uint32_t kNonLocalHeap = 1; // the runtime's heap number of non-local memory

// Hidden buffers rotated behind a back buffer at each flip (shared heap); its address is in
// the driver's word of the back buffer's local object.
struct FlipBufferSet {
    uint32_t count; // 0 to 2
    uint32_t handle1;
    uintptr_t address1;
    uint32_t handle2;
    uintptr_t address2;
};
LAYOUT_ASSERT_I386(sizeof(FlipBufferSet) == 20, "FlipBufferSet is 20 bytes");
// Adds a buffer (the allocator's handle and its linear address) to a set of fewer than two.
inline void AddFlipBuffer(FlipBufferSet& set, uint32_t handle, uintptr_t address) {
    (set.count == 0 ? set.handle1 : set.handle2) = handle;
    (set.count == 0 ? set.address1 : set.address2) = address;
    ++set.count;
}

// A Direct3D texture (texture pool): a view of a surface the driver placed.
struct HalTexture {
    uint32_t contextHandle; // 0: freed
    DDRAWI_DDRAWSURFACE_INT* surface;
    uint32_t levelOffset[10]; // board offsets; for non-local textures those of the resident copy
    uint32_t levelCount;
    uint32_t hasAlpha;
    uint32_t palettised;
    uint32_t kind;            // TEXKIND_*
    uintptr_t levelAddress[10]; // non-local levels (linear)
    uint32_t copyHandle;
    uintptr_t copyAddress;
    uint32_t copySize;
    uint32_t lastUse;
    uint32_t levelSize[10];
    uint32_t autoMipCount;
    uint32_t controlWord;
    uint32_t pitch;
    uint32_t state;           // TEXSTATE_*
    uint32_t width, height;
    uint32_t uploadSize;
    uint32_t processId;
    uint32_t cleared;
    uint32_t paletteHandle;
    uintptr_t paletteAddress;
    uint32_t paletteStamp;
};
LAYOUT_ASSERT_I386(sizeof(HalTexture) == 208, "HalTexture is 208 bytes");

inline constexpr uint32_t TEXKIND_SYSTEM = 1, TEXKIND_BOARD = 4, TEXKIND_NONLOCAL = 8;
inline constexpr uint32_t TEXSTATE_NEEDS_COPY = 0x1;  // needs a board-memory copy
inline constexpr uint32_t TEXSTATE_UPLOAD = 0x2;      // its texels must be copied
inline constexpr uint32_t TEXSTATE_GENERATE_MIPS = 0x4;

// sceneOptions: bit 0 draws execute buffers only in odd frames, bit 1 never uses the
// two-pass mip blend, bit 2 forces mipmapped nearest filtering (and surfaces reserve room
// for automatic mip levels), bit 3 never supersamples.
inline constexpr uint32_t SCENE_ODD_FRAMES = 0x1;
inline constexpr uint32_t SCENE_NO_TWO_PASS = 0x2;
inline constexpr uint32_t SCENE_AUTO_MIPS = 0x4;
inline constexpr uint32_t SCENE_NO_SUPERSAMPLING = 0x8;

// A lock the driver handed to the application that no Unlock has ended yet (shared heap,
// linked newest first from DdhalGlobals::boardMemLocks). The application may write through
// its pointer until the Unlock, so the block its bytes lie in is not given back before.
struct BoardMemLock {
    BoardMemLock* next;
    const DDRAWI_DDRAWSURFACE_LCL* surface; // the surface it was handed out on
    uint32_t block;                         // the allocator's block; DMM_NO_HANDLE: none
    uint32_t parked;                        // 1: the block was given back meanwhile
};

// ---- process-wide state ------------------------------------------------------------------------
struct PoolDescriptor;

struct DdhalGlobals {
    // Library and initialisation.
    HINSTANCE instance;
    uint32_t attachCount; // processes that have the library loaded
    DriverSharedData* shared;
    uintptr_t registers;     // the register block
    uintptr_t registers3D;   // + REG_3D_BLOCK
    uintptr_t busMaster;     // + REG_BM_SOURCE
    uint16_t fpuDefault, fpuRoundUp, fpuTruncate;
    float stretchTileSpan;   // 256.0

    // The shared heap and the handle pools.
    HANDLE heap;
    PoolDescriptor* pools;
    uint32_t poolCount;
    uint32_t contextPool, texturePool, surfacePool;

    // The command ring, and what this driver's waits know of the chip.
    uintptr_t cmdWritePtr;
    uint32_t cmdBytesLeft;
    uint32_t ownList; // the number of the last list this driver handed over
    ChipWatchRecord chipWatch;

    // Flips.
    uint32_t flipSequence;
    uint32_t queuedStart;
    uint32_t seenStart;
    uint32_t queuedBySequence[128]; // the start queued with each sequence number
    uintptr_t shownSurface;
    uint32_t flipCounter;
    uint32_t yuvLocked;

    // Blits.
    uint32_t blitFormat, blitRenderMode, blitTextureMode;
    uintptr_t stagingAddress, stagingAligned;
    uint32_t stagingSize, stagingHandle;

    // Words the Direct3D side shares with the blits and surfaces.
    uint32_t sceneOptions; // SCENE_*
    // 2 after every Direct3D batch end, 0 after a scene boundary or a down-filter, 1 after
    // other work that reprogrammed the 2D destination (blits, engine mip generation).
    uint32_t displayStateRestored;

    D3dGlobals d3d;

    // The locks the application holds (the list of board memory that waits for the chip is
    // the display driver's: DriverSharedData word 525).
    BoardMemLock* boardMemLocks;
};

extern DdhalGlobals gDD;

// The library entry and the one export.
BOOL WINAPI DdhalDllEntry(HINSTANCE instance, DWORD reason, LPVOID reserved);
WINEXPORT DWORD WINAPI DriverInit(DWORD sharedData);

inline DriverSharedData& Shared() { return *gDD.shared; }
// The board offset of a linear address in board memory.
inline uint32_t BoardOffset(uintptr_t address) { return (uint32_t)(address - gDD.shared->boardBase); }
inline uint32_t DisplayBits() { return gDD.shared->halInfo.vmiData.ddpfDisplay.dwRGBBitCount; }

inline uint32_t ReadReg(uint32_t reg) { return RegRead32(gDD.registers, reg); }
inline void WriteReg(uint32_t reg, uint32_t value) { RegWrite32(gDD.registers, reg, value); }

inline DWORD Handled(HRESULT* result, HRESULT value) {
    *result = value;
    return DDHAL_DRIVER_HANDLED;
}
