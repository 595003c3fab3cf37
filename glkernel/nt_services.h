// The NT build's platform services beside the shared code: video memory through the mode
// record's callbacks, the ring operations on the device record, the window records kept
// from the display engine's window objects, and the heap hook of the display driver.
#pragma once

#include <vector>

#include "drawable.h"
#include "glgenwin.h"
#include "nt_records.h"

// ---- video memory ---------------------------------------------------------------------------
// The display driver's record behind a surface (null when none).
inline NtDeviceRecord* DeviceOf(const SURFOBJ* surface) {
    return surface ? static_cast<NtDeviceRecord*>(surface->dhpdev) : nullptr;
}
// The device of a drawable: the display driver's record behind its surface (null when none).
NtDeviceRecord* DrawableDevice(const IcdDrawable* drawable);
// The allocate and free callbacks; a mode record without them allocates nothing.
NtMemoryBlock* HwAllocateMemory(NtDeviceRecord* device, uint32_t bytes);
void HwFreeMemory(NtDeviceRecord* device, NtMemoryBlock* block);
// The back and depth blocks of the NT form, with the mode record's layout code.
uint8_t* HwGetBackBufferNt(IcdDrawable* drawable, uint32_t bytes, uint32_t layout);
uint8_t* HwGetDepthBufferNt(IcdDrawable* drawable, uint32_t bytes, uint32_t layout);
// Every cache slot's owner gives its blocks back (IcdFreeAllBuffers); 0.
uint32_t HwFreeAllIcdBuffers(NtDeviceRecord* device);

// ---- the ring ---------------------------------------------------------------------------------
void NtRingKick(NtDeviceRecord* device, uintptr_t registers);
// Waits (bounded) until the chip has left the buffer it moves to.
void NtRingSwitch(NtDeviceRecord* device, uintptr_t registers);
void NtRingReserve(NtDeviceRecord* device, uintptr_t registers, uint32_t packets);
void NtRingDrain(NtDeviceRecord* device, uintptr_t registers);
uint32_t NtRingRunCap(const NtDeviceRecord* device);
// Tells the waits on the chip how long a list of this ring can be (its largest buffer), and
// where the board's watch of the chip is (the device record).
void NtRingTellWaits(NtDeviceRecord* device);
BOOL bFreeAllCHeap(NtDeviceRecord* device);

// ---- window records ---------------------------------------------------------------------------
// The server's record of a window object: the shared code's window record, filled from
// the window object's client rectangle and clip rectangles.
struct NtWindow {
    IcdWindow record; // first: the shared code's IcdWindow* is the NtWindow*
    WNDOBJ* wo;
};
inline NtWindow* NtWindowOf(IcdWindow* w) { return reinterpret_cast<NtWindow*>(w); }
// The record of a window object, made on first use; null when memory runs out.
NtWindow* NtWindowFor(WNDOBJ* wo);
// Reads the window object's client rectangle and clip into its record.
bool NtRefreshWindow(NtWindow* window);
// Gives back the record of a window object that is gone.
void NtForgetWindow(WNDOBJ* wo);
// The screen surface record of a display-engine surface, kept in the window record.
IcdSurface* NtScreenSurface(NtWindow* window, SURFOBJ* surface);

// ---- drawables ----------------------------------------------------------------------------------
// Every live drawable, for the walks that must reach all of them.
void NtAddDrawable(IcdDrawable* drawable);
void NtRemoveDrawable(IcdDrawable* drawable);
std::vector<IcdDrawable*>& NtDrawables();
template <class F>
void NtForEachDrawable(F&& visit) {
    const std::vector<IcdDrawable*> all = NtDrawables();
    for (IcdDrawable* d : all) visit(d);
}
uint32_t NtEnumClippers(IcdDrawable* drawable, NtWindow* window);
