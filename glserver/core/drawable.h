// The drawable: the drawing surface of one window with a pixel format, with the memory
// of its back, depth, stencil and accumulation buffers and the board's description.
// It is the server's own record (no client or driver sees it), so its layout is ours.
#pragma once

#include "drv/icd_escapes.h"
#include "flavour_types.h"
#include "icd/icd_context.h"
#include "win32/gdi.h"
#include "flavour.h"

struct IcdWindow;
struct IcdSurface;

// `p` rounded up to a multiple of `alignment` (0 and 1: `p` itself).
inline uint8_t* AlignUp(uint8_t* p, uint32_t alignment) {
    if (alignment <= 1) return p;
    uintptr_t a = reinterpret_cast<uintptr_t>(p);
    uintptr_t r = a % alignment;
    return r ? p + (alignment - r) : p;
}

// One buffer's memory.
struct IcdBufferMemory {
    uint32_t size;        // bytes obtained
    uint32_t elementSize; // bytes per element
    uint8_t* base;        // the allocation rounded up (16, or the element size for off-screen depth)
    uint8_t* allocation;  // 0 when none
};

// One node of a drawable's list of bound contexts.
struct IcdContextNode {
    IcdContext* context;
    IcdContextNode* next;
    uint32_t life; // on the list of live contexts: the life of the record (0 elsewhere)
};

struct IcdDrawable {
    IcdWindow* window;
    IcdSurface* screenSurface;  // set again at every attention
    IcdContextNode* contexts;   // bound contexts; a context may have several nodes
    PIXELFORMATDESCRIPTOR pfd;
    IcdSurface* backSurface;    // over the back memory (double-buffered formats)
    IcdPixelProcs pixelProcs;   // memory pixel read and write for the colour depth
    int32_t windowWidth;
    int32_t windowHeight;
    int32_t bufferWidth;        // the size the buffers were last made for
    int32_t bufferHeight;
    int32_t bufferPitch;        // elements per row of every buffer
    IcdBufferMemory backMemory;
    IcdBufferMemory stencilMemory;
    IcdBufferMemory depthMemory;
    IcdBufferMemory accumMemory;
    uint32_t HWAccel;           // draw with the engine
    int32_t backWidth;          // pitch and height of the off-screen back buffer
    int32_t backHeight;
    int32_t depthWidth;         // pitch and height of the off-screen depth buffer
    int32_t depthHeight;
    uint32_t HWDlp;             // the display-list ring rather than direct register writes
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
    uint32_t boardVariant;      // word 8
    // 1 while work handed to the chip for the drawable (chipWork) has not been seen done:
    // the processor touches the drawable's memory only once the chip is past it. Set by
    // every hand-over of the drawable's work (the ring's kick, register-path work), cleared
    // only by a look that sees the chip past it, never by a wait that gave up.
    uint32_t engineBusy;
    RingControl* dlpControl;
    uint32_t dlpPending;
    ChipFence chipWork;         // the last work handed over for the drawable (drv/vx4_ring.h)
    uint32_t frameCut;          // a give-up cut the frame short (HwFrameState, hw/hw_ring.h)
    DrawableFlavour flavour;    // what only one build keeps
};

// The options keys read at every resize that reallocates.
#define ICD_OPTIONS_KEY "SOFTWARE\\Corvane\\ICD\\Cascade4\\Options"
#define ICD_DLP_SYNC_KEY "SOFTWARE\\Corvane\\Lumetra\\Cascade4\\Options\\ICD DLP sync"

BOOL __glDrvResizeDrawable(IcdDrawable* drawable, int32_t width, int32_t height);
void __glDrvFreeDrawable(IcdDrawable* drawable);
void __glDrvNotifyDrawableChange(IcdDrawable* drawable, IcdContext* gc, DDContext* dd);
BOOL __glDrvResizeBuffer(IcdBufferMemory* memory, int32_t pitch, int32_t height);
BOOL __glDrvLazyResizeBuffer(IcdBufferMemory* memory, int32_t pitch, int32_t height);
BOOL __glDrvGetHwBackBuffer(IcdDrawable* drawable, IcdBufferMemory* memory, int32_t pitch, int32_t height);
BOOL __glDrvGetHwDepthBuffer(IcdDrawable* drawable, IcdBufferMemory* memory, int32_t pitch, int32_t height);
void __glDrvCleanBuffers(IcdDrawable* drawable);
void ReadW95Registry(uint32_t* HWAccel, uint32_t* HWDlp, uint32_t* HWOptions);
// The memory pixel read and write procedures of a colour depth (none for other depths).
IcdPixelProcs PixelProcsFor(uint32_t colorBits);

// Takes a context off its drawable for good: the binding words are cleared and its
// buffer records no longer reach the drawable's memory.
void UnbindContext(IcdContext* gc);
// The device-dependent half of that: no drawable, and buffer records that reach nothing.
void DetachContextBuffers(DDContext* dd);
