// Process-wide and per-thread state of the server, and the layer functions the escape
// entry and the batch interpreter call.
#pragma once

#include "icd/icd_batch.h"
#include "icd/icd_command.h"
#include "icd/icd_context.h"
#include "win32/kernel.h"
#include "flavour.h"

struct IcdWindow;
struct IcdSurface;
struct IcdDrawable;

// A batch decoder: carries out the message at `msg` and gives the next message.
typedef uint8_t* (*GlsrvDecoder)(uint8_t* msg);

// One per thread that attached to the library, reached through the thread block slot.
struct IcdThreadRecord {
    IcdBatchHeader* currentBatch;    // header of the batch being run
    const GlsrvDecoder* procTable;   // glSrvSbProcTable once the thread made a context current
    uint32_t reserved[2];            // the first is cleared at thread start, release and detach
    IcdContext* currentContext;      // made current on this thread, 0 when none
    uint32_t contextLife;            // the life of the record made current (__glDrvContextLife)
};
LAYOUT_ASSERT_I386(sizeof(IcdThreadRecord) == 24, "IcdThreadRecord is 24 bytes");

extern DWORD dwTlsIndex;  // 64 and above: no slot held
extern DWORD dwTlsOffset; // 0x88 + 4 × dwTlsIndex
extern IcdContext* __gl;  // the current context of the process
// The current context's DDContext; 0 with none.
inline DDContext* Current() { return DDOf(__gl); }
extern const GlsrvDecoder glSrvSbProcTable[ICD_PROC_TABLE_SLOTS];

// Escape calls are serialised: __gl is one word for the process and the drawables are
// shared, so a batch must not run while another thread changes them.
//
// The server's locks (the escape lock, the window list's and each window record's, the
// hardware lock of flavour.h, the texture cache's of hw/hwmem.h) take their places in the one
// lock order, plat/lock_order.h. No call into the loader is made under any of them: the
// process detach takes the escape lock under the loader's.
extern CRITICAL_SECTION gEscapeLock;

// Between a successful process attach and the process detach; outside it every entry
// answers 0.
bool GLServerAttached();

// Windows 95: a batch run on this thread, for as long as this lives; the screen its
// software procedures hold (HoldScreen, flavour.h) is given back when it ends.
class BatchScreenScope {
public:
    BatchScreenScope();
    ~BatchScreenScope();
    BatchScreenScope(const BatchScreenScope&) = delete;
    BatchScreenScope& operator=(const BatchScreenScope&) = delete;

private:
    bool outerOpen_, outerHeld_;
};

// Windows 95: finds the hardware lock's entries in KERNEL32 (at process attach, under the
// loader's lock; never again under the escape lock or the hardware lock).
void ResolveHardwareLock();
BOOL GLInitializeProcess();
void GLUnInitializeProcess();
BOOL GLInitializeThread();
void GLUnInitializeThread();

// Runs the messages from `msg` until an end code or `end`, each through its decoder in
// `table`; gives where it stopped. `cut` is set when a message did not fit before `end` or
// its decoder refused its lengths.
uint8_t* glsrvRunMessages(const GlsrvDecoder* table, uint8_t* msg, uint8_t* end, bool* cut);

// Context, window and pixel-format layer.
IcdWindow* pwndGetFromHWND(HWND window);
IcdSurface* WindowScreenSurface(IcdWindow* window);
void* WindowTranslation(IcdWindow* window);
// Re-reads the window's clip list when the window watcher saw a change, and gives its
// drawable the window's new size.
void WindowRefreshClip(IcdWindow* window);
// A context this server created and has not deleted. Delete and release leave every
// other record alone.
bool __glDrvIsLiveContext(const IcdContext* gc);
// The life of a live context's record: numbered at each creation, 0 when not live. A record
// deleted, or created again, since a thread made it current is another context to it.
uint32_t __glDrvContextLife(const IcdContext* gc);
// Deletes the server part of every live context (process detach).
void __glDrvDeleteAllContexts();
// Before a drawable goes: every live context that names it, bound or released, forgets it.
void __glDrvUnbindLiveContexts(IcdDrawable* drawable);
// Resizes a drawable whose window changed size and tells every bound context.
void __glDrvDrawableChanged(IcdDrawable* drawable);
// The number of pixel formats at the screen's depth (0 without the board's answer);
// copies up to `size` bytes of format `index` (from 1) when `descriptor` is given.
int32_t DrvDescribePixelFormat(int32_t index, uint32_t size, void* descriptor);
BOOL DrvSetPixelFormat(const void* surfaceInfo, int32_t index, HWND window);
BOOL DrvSwapBuffers(IcdSurface* surface, IcdWindow* window);

// Whether a batch on the drawable runs on the chip, and the window mapping exchange with
// the client.
uint32_t DrawableHWAccel(const IcdDrawable* drawable);
void __glDDUpdateDrawableInfo(DDContext* dd, IcdBatchHeader* header);
