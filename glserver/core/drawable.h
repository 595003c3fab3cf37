// The drawable: the drawing surface of one window with a pixel format, with the memory
// of its back, depth, stencil and accumulation buffers and the board's description.
#pragma once

#include "drv/icd_escapes.h"
#include "icd/icd_records.h"
#include "win32/gdi.h"

struct IcdWindow;
struct IcdSurface;
struct IcdContextNode;

// One buffer's memory.
struct IcdBufferMemory {
    uint32_t size;        // bytes obtained
    uint32_t elementSize; // bytes per element
    uint8_t* base;        // the allocation rounded up (16, or the element size for off-screen depth)
    uint8_t* allocation;  // 0 when none
};

struct IcdDrawable {
    IcdWindow* window;
    IcdSurface* screenSurface;  // set again at every attention
    IcdContextNode* contexts;   // bound contexts
    PIXELFORMATDESCRIPTOR pfd;
    IcdSurface* backSurface;    // over the back memory (double-buffered formats)
    PixelReadProc readPixelProc;
    PixelWriteProc writePixelProc;
    int32_t windowWidth;
    int32_t windowHeight;
    int32_t bufferWidth;
    int32_t bufferHeight;
    int32_t bufferPitch;        // elements per row of every buffer
    IcdBufferMemory backMemory;
    IcdBufferMemory stencilMemory;
    IcdBufferMemory depthMemory;
    IcdBufferMemory accumMemory;
    uint32_t HWAccel;
    int32_t backWidth;
    int32_t backHeight;
    int32_t depthWidth;
    int32_t depthHeight;
    uint32_t HWDlp;
    uint32_t dlpUsed;
    uint32_t HWOptions;
    IcdOffscreenBlock backBlock;
    IcdOffscreenBlock depthBlock;
    IcdOffscreenBlock textureBlock;
    // Words 0 to 5 of the board information.
    uint32_t screenPitch;
    uint32_t boardWord1;
    uint32_t bytesPerPixel;
    uintptr_t memoryBase;
    uintptr_t registerBase;
    uintptr_t screenBase;
    uint32_t boardVariant;
    uint32_t engineBusy;
    DlpControl* dlpControl;
    uint32_t dlpPending;
};
