// The DirectDraw runtime model: plays the 16-bit display driver's DirectDraw half (it owns
// the shared block the DirectDraw driver works in, fills the words the driver reads and
// completes the video-memory description) and the DirectDraw runtime (it loads the driver,
// attaches it for each client process, calls DriverInit and then the callbacks through the
// driver's tables with request records, as the runtime would, holding the Win16 lock around
// every call; the driver's entry runs without it, as the loader runs it). Client processes are simulated inside this Linux process, each with its own
// process id, so that they share the driver's data as Windows 95 processes share its section.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ddraw/d3dhal.h"
#include "drv/dd_shared_data.h"
#include "machine/machine.h"
#include "vx4/sim_api.h"

namespace sim {

typedef BOOL(WINAPI* DdEntryProc)(HINSTANCE, DWORD, LPVOID);
typedef DWORD(WINAPI* DdDriverInitProc)(DWORD);

struct DdRuntimeConfig {
    // The driver: a library path (Windows or Linux) loaded through the platform's loader, or,
    // for white-box tests, its entry and DriverInit linked into the test.
    std::string library = "DDHAL.DLL";
    DdEntryProc entry = nullptr;
    DdDriverInitProc driverInit = nullptr;

    uint32_t optionBits = DDOPT_16BPP_565; // word 483; DDOPT_NONLOCAL_PRESENT follows nonLocalBytes
    uint32_t heapOptions = 0;              // word 439
    uint16_t flipSyncOption = 0;           // byte 2146
    uint16_t autoMipOption = 0;            // byte 2148
    // Board memory for the driver's allocator, taken from the display driver's off-screen
    // memory; 0: three quarters of it.
    uint32_t cardHeapBytes = 0;
    // What the display driver reports as its own free memory (words 9 − 8); 0: what it has
    // left after the allocator's share.
    uint32_t driverFreeBytes = 0;
    uint32_t nonLocalBytes = 0;            // 0: no non-local (AGP) memory
    uint32_t nonLocalBusBase = 0xE0000000;
    uint32_t yuvControlRestore = 0x00000100; // words 485 and 489
    uint32_t yuvExtraRestore = 0x00000000;
};

// What a callback answered: DDHAL_DRIVER_HANDLED or NOTHANDLED, and the request's result.
struct DdCall {
    DWORD handled;
    HRESULT result;
    bool Ok() const { return handled == DDHAL_DRIVER_HANDLED && result == DD_OK; }
};

// The runtime's objects of one surface. `gbl` belongs to the object, but a flip rotates the
// global objects of a chain, so `lcl.lpGbl` may point at another surface's.
struct DdSurface {
    ATTACHLIST attach; // the next level of a mip chain
    DDRAWI_DDRAWSURFACE_GBL_MORE more;
    LPDDRAWI_DDRAWSURFACE_GBL_MORE morePointer; // just before gbl, where the driver finds it
    DDRAWI_DDRAWSURFACE_GBL gbl;
    DDRAWI_DDRAWSURFACE_MORE lclMore;
    DDRAWI_DDRAWSURFACE_LCL lcl;
    DDRAWI_DDRAWSURFACE_INT intf;

    DDRAWI_DDRAWSURFACE_GBL* Gbl() const { return lcl.lpGbl; }
    uintptr_t Address() const { return lcl.lpGbl->fpVidMem; }
    uint32_t Pitch() const { return (uint32_t)lcl.lpGbl->lPitch; }
    uint32_t Width() const { return lcl.lpGbl->wWidth; }
    uint32_t Height() const { return lcl.lpGbl->wHeight; }
    LPDDRAWI_DDRAWSURFACE_INT Interface() { return &intf; }
};

// A palette an application attached to a surface. Set counts every change of its colours
// in the contents stamp, as the runtime does.
struct DdPalette {
    PALETTEENTRY entries[256]{};
    DDRAWI_DDRAWPALETTE_GBL gbl{};
    DDRAWI_DDRAWPALETTE_LCL lcl{};
    DDRAWI_DDRAWPALETTE_INT intf{};
    explicit DdPalette(bool sixteen = false) {
        gbl.dwRefCnt = 1;
        gbl.dwFlags = sixteen ? DDRAWIPAL_16 : DDRAWIPAL_256;
        gbl.lpColorTable = entries;
        lcl.lpGbl = &gbl;
        intf.lpLcl = &lcl;
    }
    void Set(uint32_t first, const std::vector<PALETTEENTRY>& colours) {
        for (size_t i = 0; i < colours.size() && first + i < 256; ++i) entries[first + i] = colours[i];
        ++gbl.dwContentsStamp;
    }
    void AttachTo(DdSurface* s) { s->lcl.lpDDPalette = &intf; }
};

// An execute buffer as an application fills it: transformed vertices and a list of
// instructions (each a D3DINSTRUCTION and its records). Execute hands the vertices to the
// driver in the runtime's vertex buffer and the instructions one by one.
class SIM_API DdExecuteBuffer {
public:
    std::vector<D3DTLVERTEX> vertices;

    void States(const std::vector<D3DSTATE>& states) { Add(D3DOP_STATERENDER, states); }
    void Points(const std::vector<D3DPOINT>& points) { Add(D3DOP_POINT, points); }
    void Lines(const std::vector<D3DLINE>& lines) { Add(D3DOP_LINE, lines); }
    void Triangles(const std::vector<D3DTRIANGLE>& triangles) { Add(D3DOP_TRIANGLE, triangles); }
    // Any instruction, with `count` records of `size` bytes.
    void Instruction(BYTE opcode, BYTE size, WORD count, const void* records);
    void Exit() { Instruction(D3DOP_EXIT, 0, 0, nullptr); }
    // Bytes as they stand (an instruction whose records run short, ...).
    void Raw(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        bytes_.insert(bytes_.end(), b, b + n);
    }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    template <typename Record>
    void Add(BYTE opcode, const std::vector<Record>& records) {
        Instruction(opcode, sizeof(Record), (WORD)records.size(), records.data());
    }
    std::vector<uint8_t> bytes_;
};

// A DrawPrimitives command stream: each header with its state changes, then its vertices
// from the next 32-byte boundary; End adds the closing header (no vertices).
class SIM_API DdPrimitiveStream {
public:
    void Add(DWORD type, const std::vector<D3DSTATE>& states, const std::vector<D3DTLVERTEX>& vertices);
    void End(const std::vector<D3DSTATE>& states = {}) { Add(0, states, {}); }
    // The stream, at a 32-byte aligned address.
    const void* Data() const { return bytes_.data(); }

private:
    struct alignas(32) Block {
        uint8_t b[32];
    };
    void Append(const void* p, size_t n);
    std::vector<Block> bytes_;
    size_t used_ = 0;
};

class SIM_API DdRuntime {
public:
    // The machine's board must have its screen at board offset 0: the DirectDraw driver counts
    // ring offsets from board memory's base where the chip counts from the screen.
    explicit DdRuntime(Machine& machine, const DdRuntimeConfig& config = {});
    ~DdRuntime();
    DdRuntime(const DdRuntime&) = delete;
    DdRuntime& operator=(const DdRuntime&) = delete;

    bool Loaded() const { return loaded_; }
    DriverSharedData* Data() const { return data_; }
    LPDDRAWI_DIRECTDRAW_GBL Object() { return &object_; }

    // ---- processes ----------------------------------------------------------------------------
    // The first client process is the one that made the runtime (its real id).
    DWORD CurrentProcess() const { return current_; }
    // A new client process loads the driver (DLL_PROCESS_ATTACH) and becomes current; 0 when
    // the driver refused.
    DWORD StartProcess();
    // The process's surfaces are destroyed and the driver detached from it.
    void EndProcess(DWORD pid);
    void SwitchProcess(DWORD pid) { current_ = pid; }
    // DriverInit again, and the video-memory description completed again (a mode change).
    DWORD Reinitialise();

    // ---- surfaces -------------------------------------------------------------------------------
    // Creates the surfaces of one request: a primary with its back buffers (DDSCAPS_FLIP with
    // a back-buffer count), a mip chain (DDSCAPS_MIPMAP with a mip-map count) or one surface.
    // With a pixel format in `desc` the surfaces have their own. On failure the surfaces of
    // the request are destroyed again and `out` stays empty.
    DdCall CreateSurfaces(const DDSURFACEDESC& desc, std::vector<DdSurface*>* out);
    DdCall CanCreateSurface(const DDSURFACEDESC& desc, bool differentPixelFormat);
    // The application lets surfaces made together go (a chain as a whole: a flip rotates their
    // global objects). They are destroyed at once unless a Direct3D context holds one of them
    // (its render target or Z buffer, as the runtime's device holds them): then they go when
    // the last context lets them go.
    DdCall DestroySurfaces(const std::vector<DdSurface*>& surfaces);
    // Flips a chain made by CreateSurfaces (the first surface is the front); on success the
    // global objects of the chain rotate, as the runtime does.
    DdCall Flip(const std::vector<DdSurface*>& chain, DWORD flags = DDFLIP_WAIT);
    DdCall Lock(DdSurface* surface, const RECT* rect, void** address);
    DdCall Unlock(DdSurface* surface);
    DdCall Blt(DdSurface* dst, const RECT& dstRect, DdSurface* src, const RECT* srcRect, DWORD flags,
               const DDBLTFX& fx);
    DdCall SetColorKey(DdSurface* surface, DWORD flags, DDCOLORKEY key);
    DdCall GetBltStatus(DdSurface* surface, DWORD flags);
    DdCall GetFlipStatus(DdSurface* surface, DWORD flags);

    // ---- the driver's other calls ------------------------------------------------------------------
    DdCall GetScanLine(DWORD* line);
    DdCall WaitForVerticalBlank(DWORD flags, DWORD* inBlank);
    DdCall GetDriverInfo(const GUID& guid, DWORD expectedSize, void* out, DWORD* actualSize);
    DdCall GetAvailDriverMemory(DWORD caps, DWORD* total, DWORD* free);
    DdCall UpdateNonLocalHeap(DWORD heap, FLATPTR linear, FLATPTR bus);

    // ---- Direct3D ----------------------------------------------------------------------------------
    // Calls through the driver's Direct3D tables (the first from DDHALINFO, the second from
    // GetDriverInfo); contexts are made for the current process, and each new one has its
    // render states set to the interface's documented defaults (ZFUNC LESSEQUAL, depth tests
    // on with a Z buffer, ...) through RenderState, as the runtime sets up a new device. A
    // context holds its render target and Z buffer from its creation, or SetRenderTarget,
    // until it is destroyed or given others; a process that ends takes its surfaces with it
    // all the same.
    const D3DHAL_GLOBALDRIVERDATA* D3dDriverData() const;
    const D3DHAL_CALLBACKS* D3dCallbacks() const;
    const D3DHAL_CALLBACKS2& D3dCallbacks2() const { return callbacks2_; }
    DdCall ContextCreate(DdSurface* target, DdSurface* z, ULONG_PTR* context);
    DdCall ContextDestroy(ULONG_PTR context);
    DdCall ContextDestroyAll(DWORD pid);
    DdCall SceneCapture(ULONG_PTR context, DWORD flag);
    DdCall TextureCreate(ULONG_PTR context, DdSurface* surface, DWORD* texture);
    DdCall TextureDestroy(ULONG_PTR context, DWORD texture);
    DdCall TextureSwap(ULONG_PTR context, DWORD texture1, DWORD texture2);
    DdCall TextureGetSurf(ULONG_PTR context, DWORD texture, LPDDRAWI_DDRAWSURFACE_INT* surface);
    DdCall SetRenderTarget(ULONG_PTR context, DdSurface* target, DdSurface* z);
    DdCall DrawOnePrimitive(ULONG_PTR context, DWORD type, const D3DTLVERTEX* vertices, DWORD count);
    DdCall DrawOneIndexedPrimitive(ULONG_PTR context, DWORD type, const D3DTLVERTEX* vertices, DWORD count,
                                   const WORD* indices, DWORD indexCount);
    DdCall DrawPrimitives(ULONG_PTR context, const DdPrimitiveStream& stream);
    // Runs an execute buffer: its vertices are copied into the runtime's vertex buffer, state
    // instructions go to RenderState, point, line and triangle instructions to
    // RenderPrimitive (with the status word, which the call leaves in `status`), the exit
    // instruction ends it. The first answer that is not a success ends it too.
    DdCall Execute(ULONG_PTR context, const DdExecuteBuffer& buffer, DWORD* status = nullptr);

    // ---- what tests look at ---------------------------------------------------------------------------
    // The record handle in the surface's global object.
    uint32_t RecordHandle(const DdSurface* s) const { return (uint32_t)s->lcl.lpGbl->dwReserved1; }
    const VIDMEM* NonLocalHeap() const { return heaps_.empty() ? nullptr : &heaps_[0]; }
    uint32_t CardHeapOffset() const { return cardOffset_; }
    // The display driver's list of the allocator's blocks that wait for the chip (word 525).
    const DdBoardMemWaiting& BoardMemWaiting() const { return *boardMemWaiting_; }

private:
    void FillSharedData(const DdRuntimeConfig& config);
    void CompleteVideoMemory();
    void RefreshMemoryRecord();
    bool AttachProcess(DWORD pid);
    void DetachProcess(DWORD pid);
    DdSurface* NewSurface(const DDSURFACEDESC& desc, DWORD caps, DWORD width, DWORD height);
    void Release(DdSurface* s);
    template <typename Request, typename Proc>
    DdCall Call(Proc proc, Request& request);
    void DestroyContextsOf(DWORD pid);
    // The surfaces a context holds.
    struct DeviceHold {
        ULONG_PTR context;
        DWORD pid;
        DdSurface* target;
        DdSurface* z;
    };
    bool AnyHeld(const std::vector<DdSurface*>& surfaces) const;
    DdCall DestroyNow(const std::vector<DdSurface*>& surfaces);
    // Contexts let go of what they held: the surfaces let go of before that no context holds
    // any more are destroyed.
    template <typename Match>
    void LetGo(Match match);
    void DestroyReleased();
    // A surface destroyed whoever holds it: no context holds it and no release waits for it.
    void Forget(const DdSurface* s);

    Machine& machine_;
    DdRuntimeConfig config_;
    DriverSharedData* data_ = nullptr;
    DdMemorySizeRecord memoryRecord_{};
    std::unique_ptr<DdBoardMemWaiting> boardMemWaiting_;
    std::vector<uint8_t> nonLocal_;
    std::vector<VIDMEM> heaps_;
    DDRAWI_DIRECTDRAW_GBL object_{};
    DDHAL_DDMISCELLANEOUSCALLBACKS misc_{};
    D3DHAL_CALLBACKS2 callbacks2_{};
    DWORD segment_ = 0;
    int32_t cardHandle_ = 0;
    uint32_t cardOffset_ = 0;
    HMODULE module_ = 0;
    DdEntryProc entry_ = nullptr;
    DdDriverInitProc driverInit_ = nullptr;
    bool loaded_ = false;
    DWORD firstProcess_ = 0, current_ = 0, nextProcess_ = 0x1000;
    std::vector<DWORD> processes_;
    std::vector<std::unique_ptr<DdSurface>> surfaces_;
    std::vector<DeviceHold> holds_;
    std::vector<std::vector<DdSurface*>> released_; // let go of while a context held one of them
};

} // namespace sim
