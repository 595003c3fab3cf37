// The seam between the two builds of the server. The shared folders (core, depth, soft,
// hw) are compiled once for Windows 95 (glserver/w95) and once for NT (glkernel); each
// build defines every function below exactly once, in the file of its concern, named the
// same on both sides, and gives the compile-time part of the seam in its own
// flavour_types.h (the drawable's build-specific fields) and flavour_ring.h (the ring's
// cursor and room).
//
//   concern                    glserver/w95           glkernel
//   heap                       heap.cpp               heap.cpp
//   ring                       ring.cpp               ring.cpp
//   video memory, texture      vidmem.cpp             vidmem.cpp
//   clip                       clip.cpp               clip.cpp
//   contexts                   context.cpp            context.cpp
//   drawables                  drawable.cpp           drawable.cpp
//   batch                      batch.cpp              batch.cpp
//   thread record              thread.cpp             thread.cpp
#pragma once

#include <cstddef>
#include <cstdint>

#include "icd/icd_batch.h"
#include "icd/icd_command.h"
#include "icd/icd_context.h"
#include "win32/gdi.h"
#include "win32/kernel.h"

struct ChipRing;
struct IcdDrawable;
struct IcdSurface;
struct IcdWindow;
struct HwTextureInfo;
struct IcdThreadRecord;

// ---- heap (the context argument is not used) ---------------------------------------------------
void* __glDDMalloc(IcdContext* gc, size_t size);
void* __glDDCalloc(IcdContext* gc, size_t count, size_t size);
void __glDDFree(IcdContext* gc, void* block);
void* __glDDRealloc(IcdContext* gc, void* block, size_t oldSize, size_t newSize);

// ---- ring ---------------------------------------------------------------------------------------
// Hands every packet written since the last kick to the chip.
void HwDLPKick(IcdDrawable* d);
// Moves the ring to the next buffer; waits until the chip has left the buffer it reuses.
void HwDLPNextBuffer(IcdDrawable* d);
// The reservation's slow road: kicks what is pending, then switches buffers.
void HwDLPMakeRoom(IcdDrawable* d);
// Kicks what is pending and waits until the chip has executed the ring and gone idle.
void HwWaitEngineIdle(IcdDrawable* d);
// After a wait on the chip ran out (ChipTimeout, drv/vx4_ring.h): drops what was written
// and never handed over and clears the drawable's pending mark, leaving the ring record as
// the chip was last given it. What the chip was handed stays with it: the drawable stays
// busy until the chip is seen past its work.
void HwRingReset(IcdDrawable* d);
// The chip and the ring's hand-over numbers as the drawable reaches them.
ChipRing HwChipRing(const IcdDrawable* d);

// ---- video memory and the texture cache ---------------------------------------------------------
// The block's linear address, or 0 (the block is then empty).
uint8_t* HwGetBackBuffer(IcdDrawable* drawable, uint32_t size);
uint8_t* HwGetDepthBuffer(IcdDrawable* drawable, uint32_t size);
// Waits for the engine and gives the back and depth blocks back to the display driver.
void HwFreeBuffers(IcdDrawable* drawable);
// Waits for the engine and frees every cache slot the drawable owns; gives 0.
uint32_t HwFreeTextures(IcdDrawable* drawable);
// The one process-wide lock of the cache and its words (hw/hwmem.h; recursive). It comes
// after the hardware lock: a path that needs both takes the hardware lock first.
void TextureCacheLock();
void TextureCacheUnlock();
// The cache check and the allocation for one texture (HwCheckTextureCache and
// HwGetTextureBuffer of the current texture).
uint32_t HwCheckTextureCacheFor(IcdDrawable* drawable, const HwTextureInfo& t);
uintptr_t HwGetTextureBufferFor(IcdDrawable* drawable, const HwTextureInfo& t, uint32_t size);
// The hardware lock, taken for every hardware batch and swap, and wherever the ring record
// changes outside a batch: the system's Win16 lock in the Windows 95 build (none in the NT
// build, whose display driver serialises its calls). The argument is not used.
void EnterHardwareCriticalSection(IcdDrawable* drawable);
void LeaveHardwareCriticalSection(IcdDrawable* drawable);
// The hardware lock for a scope.
class HardwareLockHold {
public:
    explicit HardwareLockHold(IcdDrawable* drawable) : drawable_(drawable) { EnterHardwareCriticalSection(drawable); }
    ~HardwareLockHold() { LeaveHardwareCriticalSection(drawable_); }
    HardwareLockHold(const HardwareLockHold&) = delete;
    HardwareLockHold& operator=(const HardwareLockHold&) = delete;

private:
    IcdDrawable* drawable_;
};

// ---- clip ---------------------------------------------------------------------------------------
// Copies each rectangle of the window's clip list, in list order (HwBltSwapRegion).
void HwEnumClippers(IcdDrawable* drawable, IcdWindow* window);
// With the hardware lock held, before anything is drawn through the drawable's window (a
// hardware batch's set-up, a swap, the first screen access of a software batch): the
// window's clip list, client rectangle and bounds as the layout stands now. The window
// manager changes and paints the layout under the same lock, so what is read here stays
// true until the lock is let go, while the clip list the escape entry read may be older.
// The Windows 95 build re-reads the list when the window watcher saw a change; a window
// whose size no longer matches the drawable's buffers (they follow it at the next
// attention) is then clipped to as one rectangle, never drawn unclipped at the old size.
// The NT build reads nothing: the display driver serialises each call with the window
// object's changes, and the call read the object at its start.
void RefreshClipUnderLock(IcdDrawable* drawable);
// Before the processor reads or writes the screen through the drawable's window: from here
// to the end of the batch no window moves, so the window's clip list, checked here, stays
// what the screen shows. The Windows 95 build takes the Win16 lock once a batch (the
// batch's end gives it back) and reads the clip list under it (RefreshClipUnderLock);
// outside a batch it takes nothing. The NT build takes nothing: its display driver
// serialises its calls.
void HoldScreen(IcdDrawable* drawable);

// ---- contexts -----------------------------------------------------------------------------------
// Creating a record that is still live deletes its old server part first.
IcdContext* __glDrvCreateContext(IcdContext* gc, void* unused, int32_t pixelFormat);
// Frees the server part of the context.
void __glDrvDeleteContext(IcdContext* gc);
// Detaches the context from the calling thread and its drawable.
void __glDrvReleaseContext(IcdContext* gc);
// Makes the context current on the calling thread with the window's drawable.
BOOL __glDrvSetContext(IcdContext* gc, IcdSurface* surface, IcdWindow* window, void* xlate, HDC dc);
// Brings the current context up to the window before a batch; 0 when the thread has no
// current context or the context no drawable.
BOOL __glDrvAttention(IcdSurface* surface, IcdWindow* window, void* xlate);

// ---- drawables ----------------------------------------------------------------------------------
// The window's drawable for the pixel format, made on first use.
IcdDrawable* __glDrvCreateDrawable(IcdSurface* screenSurface, IcdWindow* window, int32_t pixelFormat);
// The hardware switches a resize takes: the registry's in the Windows 95 build, the mode
// record's in the NT build.
void DrawableSwitches(const IcdDrawable* drawable, uint32_t* hwAccel, uint32_t* hwDlp, uint32_t* hwOptions);

// ---- batch --------------------------------------------------------------------------------------
// The batch interpreter: runs the client's command block on the current context.
uint32_t glsrvsbAttention(const IcdCommandBlock* block);

// ---- thread record ------------------------------------------------------------------------------
// The calling thread's record, read straight from its thread block. A thread that was
// running before the library loaded got no thread attach; it gets its record here, on
// first use. Null only when the record cannot be allocated.
IcdThreadRecord* GetThreadRecord();
