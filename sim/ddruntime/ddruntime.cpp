/*
 * Stands in for the DirectDraw/Direct3D runtime around a display driver's DirectDraw half: it
 * fills the shared data block the driver reads, gets the driver's entry and DriverInit from the
 * config or a loaded library, runs DriverInit, and then passes requests through Call, which
 * refreshes the memory record and takes the Win16 lock. Surfaces are DdSurface objects owned by
 * surfaces_, each carrying the global, local and interface objects the driver expects. A group
 * being destroyed waits in released_ while a device hold in holds_ names one of its surfaces, and
 * is freed once LetGo or SetRenderTarget lets go of it. Process ids are tracked in processes_, and
 * current_ is stamped on new surfaces and contexts. Execute walks execute buffers and
 * DdPrimitiveStream lays out DrawPrimitives data.
 */
#include "ddruntime.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "display/display_driver.h"
#include "plat/cardheap.h"
#include "plat/ddraw.h"
#include "plat/module.h"
#include "plat/thunk.h"
#include "win32/kernel.h"

namespace sim {

namespace {

constexpr uint32_t kPdevice = 0x01470000;     // the display driver's device, a 16:16 address
constexpr uint32_t kCardHeapAlignment = 64;
// The automatic card heap size is rounded down to a multiple of this.
constexpr uint32_t kCardHeapGranule = 0x10000;
// The memory record counts in units of this many bytes.
constexpr uint16_t kRecordUnit = 1024;
// The non-local heap's start is rounded up to this boundary, so the vector is over-allocated by as
// much.
constexpr size_t kNonLocalAlignment = 4096;

// Converts to whole units, rounding down and clamping to 16 bits: 70 MiB is 71680 units and comes
// out as 65535.
uint16_t Units(uint64_t bytes) { return (uint16_t)std::min<uint64_t>(bytes / kRecordUnit, 0xFFFF); }

// 8-bit formats are palette-indexed; 16-bit ones get 565 masks (F800, 07E0, 001F) or 555 masks
// (7C00, 03E0, 001F); 32-bit ones get 8:8:8. Any other size gets only DDPF_RGB, the bit count and
// zero masks.
DDPIXELFORMAT DisplayFormat(uint32_t bytesPerPixel, bool is565) {
    DDPIXELFORMAT f{};
    f.dwSize = sizeof f;
    f.dwFlags = DDPF_RGB | (bytesPerPixel == 1 ? DDPF_PALETTEINDEXED8 : 0);
    f.dwRGBBitCount = bytesPerPixel * 8;
    if (bytesPerPixel == 2) {
        f.dwRBitMask = is565 ? 0xF800 : 0x7C00;
        f.dwGBitMask = is565 ? 0x07E0 : 0x03E0;
        f.dwBBitMask = 0x001F;
    } else if (bytesPerPixel == 4) {
        f.dwRBitMask = 0xFF0000;
        f.dwGBitMask = 0x00FF00;
        f.dwBBitMask = 0x0000FF;
    }
    return f;
}

// Any depth other than 2 or 4 bytes gets 0.
uint32_t ScreenDestFormat(uint32_t bytesPerPixel, bool is565) {
    if (bytesPerPixel == 4) return 0x2000000;
    if (bytesPerPixel == 2) return is565 ? 0x3000000 : 0x1000000;
    return 0;
}

} // namespace

// DirectDraw requests name their result ddRVal, Direct3D requests ddrval.
template <typename Request>
HRESULT ResultOf(const Request& r) {
    // The requires expression picks the member at compile time, so a request type with neither
    // member fails to compile.
    if constexpr (requires { r.ddRVal; })
        return r.ddRVal;
    else
        return r.ddrval;
}

template <typename Request, typename Proc>
DdCall DdRuntime::Call(Proc proc, Request& request) {
    // A callback the driver did not supply is answered without touching the driver.
    if (!proc) return DdCall{DDHAL_DRIVER_NOTHANDLED, DDERR_UNSUPPORTED};
    // Refreshed before every call, so the driver reads the current sizes from the record whose
    // address the shared data carries.
    RefreshMemoryRecord();
    ChipLock lock; // the runtime serialises every call into the driver with the Win16 lock
    const DWORD handled = proc(&request);
    return DdCall{handled, ResultOf(request)};
}

// Throws when the screen is not at board offset 0. Later failures return early and leave loaded_
// false, and the destructor still tears down whatever was set up.
DdRuntime::DdRuntime(Machine& machine, const DdRuntimeConfig& config) : machine_(machine), config_(config) {
    if (machine.board().ScreenOffset() != 0)
        throw std::logic_error("DdRuntime: the screen must start at board offset 0 (ring offsets count from there)");
    // The block must exist before FillSharedData writes into it and before it is registered as a
    // segment.
    data_ = new DriverSharedData{};
    FillSharedData(config);
    segment_ = PlatRegisterSegment(data_, sizeof(DriverSharedData));
    firstProcess_ = current_ = GetCurrentProcessId();

    // With entry points from the config, no library is loaded and module_ stays 0. The entry is
    // called here only on this path.
    if (config.entry && config.driverInit) {
        entry_ = config.entry;
        driverInit_ = config.driverInit;
        if (!AttachProcess(firstProcess_)) return;
    } else {
        module_ = LoadLibraryA(config.library.c_str());
        const ModuleDescriptor* desc = module_ ? PlatGetModuleDescriptor(module_) : nullptr;
        if (!desc) return;
        entry_ = desc->entry;
        driverInit_ = reinterpret_cast<DdDriverInitProc>(GetProcAddress(module_, "DriverInit"));
        if (!driverInit_) return;
    }
    // The first process is recorded only after its attach succeeded.
    processes_.push_back(firstProcess_);
    if (!Reinitialise()) return;
    DWORD actual = 0;
    // Both callback tables are read before UpdateNonLocalHeap, which calls through misc_.
    GetDriverInfo(GUID_MiscellaneousCallbacks, sizeof misc_, &misc_, &actual);
    GetDriverInfo(GUID_D3DCallbacks2, sizeof callbacks2_, &callbacks2_, &actual);
    if (!heaps_.empty()) {
        UpdateNonLocalHeap(1, heaps_[0].fpStart, config.nonLocalBusBase);
        // The bus master reaches non-local memory through the aperture.
        machine.board().MapBusMemory(config.nonLocalBusBase, reinterpret_cast<const uint8_t*>(heaps_[0].fpStart),
                                     config.nonLocalBytes);
    }
    loaded_ = true;
}

DdRuntime::~DdRuntime() {
    // Contexts are destroyed only when DriverInit ran, since D3dCallbacks reads what it filled.
    if (loaded_)
        for (DWORD pid : processes_) DestroyContextsOf(pid);
    for (auto& s : surfaces_) {
        DDHAL_DESTROYSURFACEDATA r{&object_, &s->lcl, 0, nullptr};
        // The driver's DestroySurface runs for each surface still owned, whatever holds it.
        Call(data_->surfaceCallbacks.DestroySurface, r);
    }
    surfaces_.clear();
    // Iterates over a copy because DetachProcess erases from processes_.
    for (DWORD pid : std::vector<DWORD>(processes_)) DetachProcess(pid);
    // The loader's own detach then finds no process attached.
    if (module_) FreeLibrary(module_);
    // The ring control lives in data_, so the display driver is pointed away from it before data_
    // is deleted.
    machine_.display().MoveRingControl(nullptr);
    PlatUnregisterSegment(segment_);
    if (cardHandle_) {
        IcdOffscreenBlock block{0, cardHandle_, cardOffset_};
        machine_.display().Escape(ESC_ICD_FREE_OFFSCREEN, sizeof block, &block, 0, nullptr);
    }
    for (VIDMEM& h : heaps_) PlatDdFreeHeap(&h);
    delete data_;
}

// ---- the display driver's half ------------------------------------------------------------------

void DdRuntime::FillSharedData(const DdRuntimeConfig& config) {
    Board& b = machine_.board();
    DisplayDriver& display = machine_.display();
    DriverSharedData& s = *data_;
    const uint32_t bpp = b.BytesPerPixel();
    s.pdevice = kPdevice;
    s.primaryAddress = b.ScreenBase();
    s.boardBase = b.MemoryBase();
    s.registerBase = b.RegisterBase();
    s.fogTableBase = reinterpret_cast<uintptr_t>(b.FogTable());
    s.optionBits = config.optionBits | (config.nonLocalBytes ? DDOPT_NONLOCAL_PRESENT : 0);
    s.heapOptions = config.heapOptions;
    s.yuvControlRestore = config.yuvControlRestore;
    s.yuvExtraRestore = config.yuvExtraRestore;
    const bool is565 = (s.optionBits & DDOPT_16BPP_565) != 0;
    s.screenDestFormat = ScreenDestFormat(bpp, is565);
    s.screenOffset = b.ScreenOffset();
    s.screenPitch = b.ScreenPitch();
    s.bytesPerPixel = bpp;
    s.flipSyncOption = config.flipSyncOption;
    s.autoMipOption = config.autoMipOption;

    // The allocator's share of the off-screen memory; what is left stays the display driver's.
    uint32_t bytes = config.cardHeapBytes;
    // By default the allocator takes three quarters of the free off-screen memory, in whole 64 KiB
    // granules. Example: 5,000,000 free bytes → 3,750,000 → 57 granules → 3,735,552 bytes.
    if (!bytes) bytes = display.OffscreenFreeBytes() / 4 * 3 / kCardHeapGranule * kCardHeapGranule;
    IcdOffscreenBlock block{bytes, 0, 0};
    // A failed escape or a non-positive handle throws, so the constructor never completes without
    // the allocator's block.
    if (!display.Escape(ESC_ICD_ALLOC_OFFSCREEN, sizeof block, &block, sizeof block, &block) || block.handle <= 0)
        throw std::runtime_error("DdRuntime: no off-screen memory for the board-memory allocator");
    cardHandle_ = block.handle;
    cardOffset_ = block.offset;
    // The allocator manages board offsets [offset, offset + bytes) with 64-byte alignment.
    PlatCardHeapReset(block.offset, bytes, kCardHeapAlignment);
    // Storage for the list of the allocator's blocks that wait for the chip, which outlives
    // the DirectDraw driver's processes; the display driver only keeps it (word 525).
    boardMemWaiting_ = std::make_unique<DdBoardMemWaiting>();
    s.boardMemWaiting = reinterpret_cast<uintptr_t>(boardMemWaiting_.get());
    // With no configured size, the display driver keeps what it reports free after the allocation
    // above.
    const uint32_t own = config.driverFreeBytes ? config.driverFreeBytes : display.OffscreenFreeBytes();
    // The display driver's own range starts right after the allocator's block. Example: offset
    // 0x100000 and bytes 0x780000 give freeLow = boardBase + 0x880000.
    s.freeLow = s.boardBase + block.offset + bytes;
    s.freeHigh = s.freeLow + own;
    s.memorySizeRecord = reinterpret_cast<uintptr_t>(&memoryRecord_);
    // This is undone in the destructor before data_ is deleted.
    display.MoveRingControl(&s.ring);
    // The display driver's 2D state: every plane written.
    b.Write(reg::PLANE_MASK, 0xFFFFFFFFu);

    if (config.nonLocalBytes) {
        nonLocal_.assign(config.nonLocalBytes + kNonLocalAlignment, 0);
        const uintptr_t base =
            (reinterpret_cast<uintptr_t>(nonLocal_.data()) + kNonLocalAlignment - 1) & ~(kNonLocalAlignment - 1);
        VIDMEM heap{};
        heap.dwFlags = VIDMEM_ISLINEAR | VIDMEM_ISHEAP | VIDMEM_ISNONLOCAL;
        heap.fpStart = base;
        // fpEnd is the last byte, inclusive.
        heap.fpEnd = base + config.nonLocalBytes - 1;
        heaps_.push_back(heap);
        PlatDdInitHeap(&heaps_[0]);
    }
}

void DdRuntime::RefreshMemoryRecord() {
    // The display driver's own range is counted as wholly free. Example: a 0x780000-byte heap plus
    // 0x200000 own bytes makes 9,961,472 bytes, or 9728 units in total.
    const uint64_t own = data_->freeHigh - data_->freeLow;
    memoryRecord_.unitSize = kRecordUnit;
    memoryRecord_.totalUnits = Units(PlatCardHeapSize() + own);
    memoryRecord_.freeUnits = Units(PlatCardHeapFreeBytes() + own);
    memoryRecord_.freeValid = 1;
}

// What DriverInit leaves to the display driver: the display and its memory.
void DdRuntime::CompleteVideoMemory() {
    Board& b = machine_.board();
    VIDMEMINFO& v = data_->halInfo.vmiData;
    v.fpPrimary = data_->primaryAddress;
    v.dwDisplayWidth = b.Width();
    v.dwDisplayHeight = b.Height();
    v.lDisplayPitch = (LONG)b.ScreenPitch();
    v.ddpfDisplay = DisplayFormat(b.BytesPerPixel(), (data_->optionBits & DDOPT_16BPP_565) != 0);
    // The object's copy of vmiData also gets the heap count, and pvmList points into heaps_.
    object_.dwRefCnt = 1;
    object_.fpPrimaryOrig = v.fpPrimary;
    object_.vmiData = v;
    object_.vmiData.dwNumHeaps = (DWORD)heaps_.size();
    object_.vmiData.pvmList = heaps_.empty() ? nullptr : heaps_.data();
}

DWORD DdRuntime::Reinitialise() {
    DWORD ok;
    {
        // The Win16 lock is held only during DriverInit and released before CompleteVideoMemory. A
        // missing DriverInit counts as failure.
        ChipLock lock;
        ok = driverInit_ ? driverInit_(segment_) : 0;
    }
    if (ok) CompleteVideoMemory();
    return ok;
}

// ---- processes ------------------------------------------------------------------------------------

// The driver's entry runs as the loader runs it when a process loads the driver: without the
// Win16 lock, which comes after the loader's lock (plat/lock_order.h) and which an entry
// that calls the loader (DisableThreadLibraryCalls) must not hold.
bool DdRuntime::AttachProcess(DWORD pid) {
    // With no entry, attaching always succeeds.
    if (!entry_) return true;
    const DWORD saved = current_;
    // current_ is the attaching process only for the entry call and is then restored; the caller
    // makes it current afterwards if needed.
    current_ = pid;
    const bool ok = entry_(module_, DLL_PROCESS_ATTACH, nullptr) != FALSE;
    current_ = saved;
    return ok;
}

void DdRuntime::DetachProcess(DWORD pid) {
    processes_.erase(std::remove(processes_.begin(), processes_.end(), pid), processes_.end());
    // When the current process goes, the first remaining one becomes current, or 0 when none is
    // left.
    if (current_ == pid) current_ = processes_.empty() ? 0 : processes_.front();
    if (!entry_) return;
    entry_(module_, DLL_PROCESS_DETACH, nullptr);
}

DWORD DdRuntime::StartProcess() {
    // Ids come from a counter; a failed attach returns 0 and the id stays used.
    const DWORD pid = nextProcess_++;
    if (!AttachProcess(pid)) return 0;
    processes_.push_back(pid);
    current_ = pid;
    return pid;
}

// The runtime's own clean-up when a process goes: its Direct3D contexts first.
void DdRuntime::DestroyContextsOf(DWORD pid) {
    // Only when the driver supplied Direct3D callbacks.
    if (D3dCallbacks()) ContextDestroyAll(pid);
}

// The runtime frees every object of a process that ends, whatever holds it.
void DdRuntime::EndProcess(DWORD pid) {
    DestroyContextsOf(pid);
    // All at once, as a chain is destroyed: a flip may have left one surface's local object
    // naming another's global object.
    std::vector<DdSurface*> theirs;
    // Walks backwards, so the newest surfaces come first and are destroyed first.
    for (size_t i = surfaces_.size(); i-- > 0;)
        if (surfaces_[i]->lcl.dwProcessId == pid) theirs.push_back(surfaces_[i].get());
    // Removing them from holds and waiting groups first keeps a later LetGo or DestroyReleased
    // from reaching them again.
    for (const DdSurface* s : theirs) Forget(s);
    DestroyNow(theirs);
    DetachProcess(pid);
}

// ---- surfaces ---------------------------------------------------------------------------------------

DdSurface* DdRuntime::NewSurface(const DDSURFACEDESC& desc, DWORD caps, DWORD width, DWORD height) {
    // The interface points at the local object, which points at the global and local-more parts.
    // The returned pointer stays valid until Release drops it from surfaces_.
    auto owned = std::make_unique<DdSurface>();
    DdSurface* s = owned.get();
    *s = DdSurface{};
    s->more.dwSize = sizeof s->more;
    s->morePointer = &s->more;
    s->gbl.dwRefCnt = 1;
    s->gbl.lpDD = &object_;
    s->gbl.wWidth = (WORD)width;
    s->gbl.wHeight = (WORD)height;
    s->lclMore.dwSize = sizeof s->lclMore;
    s->lclMore.dwMipMapCount = (desc.dwFlags & DDSD_MIPMAPCOUNT) ? desc.dwMipMapCount : 0;
    s->lcl.lpSurfMore = &s->lclMore;
    s->lcl.lpGbl = &s->gbl;
    s->lcl.dwLocalRefCnt = 1;
    // The surface belongs to whichever process is current when it is made.
    s->lcl.dwProcessId = current_;
    s->lcl.ddsCaps.dwCaps = caps;
    if (desc.dwFlags & DDSD_PIXELFORMAT) {
        s->gbl.ddpfSurface = desc.ddpfPixelFormat;
        s->lcl.dwFlags |= DDRAWISURF_HASPIXELFORMAT;
    }
    s->intf.lpLcl = &s->lcl;
    s->intf.dwIntRefCnt = 1;
    static_assert(offsetof(DdSurface, gbl) == offsetof(DdSurface, morePointer) + sizeof(void*),
                  "the driver finds the global object's more part just before it");
    surfaces_.push_back(std::move(owned));
    return s;
}

void DdRuntime::Release(DdSurface* s) {
    // Dropping the unique_ptr frees the surface, so any pointer to it dangles afterwards.
    surfaces_.erase(std::remove_if(surfaces_.begin(), surfaces_.end(), [s](const auto& p) { return p.get() == s; }),
                    surfaces_.end());
}

DdCall DdRuntime::CanCreateSurface(const DDSURFACEDESC& desc, bool differentPixelFormat) {
    // The driver gets a pointer to a copy, so the caller's description is never changed.
    DDSURFACEDESC copy = desc;
    DDHAL_CANCREATESURFACEDATA r{&object_, &copy, differentPixelFormat ? 1u : 0u, 0, nullptr};
    return Call(data_->ddCallbacks.CanCreateSurface, r);
}

DdCall DdRuntime::CreateSurfaces(const DDSURFACEDESC& desc, std::vector<DdSurface*>* out) {
    // out is left empty on every failure.
    out->clear();
    const DWORD caps = desc.ddsCaps.dwCaps;
    const bool ownFormat = (desc.dwFlags & DDSD_PIXELFORMAT) != 0;
    DdCall can = CanCreateSurface(desc, ownFormat);
    if (!can.Ok()) return can;
    std::vector<DdSurface*> list;
    const Board& b = machine_.board();
    if (caps & DDSCAPS_PRIMARYSURFACE) {
        // Back buffers are made only when FLIP and a count are both given. Example: a count of 2
        // gives a front buffer with FRONTBUFFER, a first back with BACKBUFFER and a second with
        // neither.
        const DWORD backs = (caps & DDSCAPS_FLIP) && (desc.dwFlags & DDSD_BACKBUFFERCOUNT) ? desc.dwBackBufferCount : 0;
        // Back buffers share the caps but are not primary.
        const DWORD shared = (caps & ~DDSCAPS_PRIMARYSURFACE) | DDSCAPS_VIDEOMEMORY;
        list.push_back(NewSurface(desc, caps | DDSCAPS_VIDEOMEMORY | DDSCAPS_VISIBLE | (backs ? DDSCAPS_FRONTBUFFER : 0),
                                  b.Width(), b.Height()));
        for (DWORD i = 0; i < backs; ++i)
            list.push_back(NewSurface(desc, shared | (i == 0 ? DDSCAPS_BACKBUFFER : 0), b.Width(), b.Height()));
    } else if ((caps & DDSCAPS_MIPMAP) && (desc.dwFlags & DDSD_MIPMAPCOUNT)) {
        // Each level counts the levels from it down and names the next one in its attachments.
        for (DWORD i = 0, w = desc.dwWidth, h = desc.dwHeight; i < desc.dwMipMapCount; ++i, w /= 2, h /= 2) {
            // Each level halves the size, but a side never drops below 1: a 4×1 texture with three
            // levels gives 4×1, 2×1 and 1×1.
            DdSurface* level = NewSurface(desc, caps, std::max<DWORD>(w, 1), std::max<DWORD>(h, 1));
            // Levels count down, e.g. 4, 3, 2, 1 for four levels.
            level->lclMore.dwMipMapCount = desc.dwMipMapCount - i;
            if (!list.empty()) {
                // Each surface has one attachment record, naming the next smaller level.
                list.back()->attach.lpAttached = &level->lcl;
                list.back()->attach.lpIAttached = &level->intf;
                list.back()->lcl.lpAttachList = &list.back()->attach;
            }
            list.push_back(level);
        }
    } else {
        list.push_back(NewSurface(desc, caps, desc.dwWidth, desc.dwHeight));
    }
    std::vector<LPDDRAWI_DDRAWSURFACE_LCL> locals;
    for (DdSurface* s : list) locals.push_back(&s->lcl);
    DDSURFACEDESC copy = desc;
    DDHAL_CREATESURFACEDATA r{&object_, &copy, locals.data(), (DWORD)locals.size(), 0, nullptr};
    DdCall call = Call(data_->ddCallbacks.CreateSurface, r);
    if (!call.Ok()) {
        // New surfaces cannot be held yet, so they are destroyed at once.
        DestroySurfaces(list);
        return call;
    }
    *out = list;
    return call;
}

DdCall DdRuntime::DestroySurfaces(const std::vector<DdSurface*>& surfaces) {
    // One held member keeps the whole group waiting, yet DD_OK is reported now; DestroyReleased
    // frees the group later.
    if (AnyHeld(surfaces)) {
        released_.push_back(surfaces);
        return DdCall{DDHAL_DRIVER_HANDLED, DD_OK};
    }
    return DestroyNow(surfaces);
}

DdCall DdRuntime::DestroyNow(const std::vector<DdSurface*>& surfaces) {
    DdCall last{DDHAL_DRIVER_HANDLED, DD_OK};
    // The driver sees every surface of the group while any survives, since a flip may have swapped
    // global pointers between them. Only the last result is returned.
    for (DdSurface* s : surfaces) {
        DDHAL_DESTROYSURFACEDATA r{&object_, &s->lcl, 0, nullptr};
        last = Call(data_->surfaceCallbacks.DestroySurface, r);
    }
    for (DdSurface* s : surfaces) Release(s);
    return last;
}

DdCall DdRuntime::Flip(const std::vector<DdSurface*>& chain, DWORD flags) {
    // Fewer than two surfaces are refused without calling the driver.
    if (chain.size() < 2) return DdCall{DDHAL_DRIVER_NOTHANDLED, DDERR_INVALIDPARAMS};
    DDHAL_FLIPDATA r{&object_, &chain[0]->lcl, &chain[1]->lcl, flags, 0, nullptr};
    DdCall call = Call(data_->surfaceCallbacks.Flip, r);
    if (call.Ok()) {
        // The front takes the target's memory, each back buffer the next one's.
        DDRAWI_DDRAWSURFACE_GBL* front = chain[0]->lcl.lpGbl;
        // Only the local objects' global pointers rotate: memory A, B, C across the chain becomes
        // B, C, A.
        for (size_t i = 0; i + 1 < chain.size(); ++i) chain[i]->lcl.lpGbl = chain[i + 1]->lcl.lpGbl;
        chain.back()->lcl.lpGbl = front;
    }
    return call;
}

DdCall DdRuntime::Lock(DdSurface* surface, const RECT* rect, void** address) {
    // The runtime refuses a rectangle that reaches outside the surface or is turned inside
    // out before it calls the driver.
    if (rect && (rect->left < 0 || rect->top < 0 || rect->left > rect->right || rect->top > rect->bottom ||
                 rect->right > LONG(surface->Width()) || rect->bottom > LONG(surface->Height())))
        return DdCall{DDHAL_DRIVER_NOTHANDLED, DDERR_INVALIDRECT};
    DDHAL_LOCKDATA r{};
    r.lpDD = &object_;
    r.lpDDSurface = &surface->lcl;
    r.bHasRect = rect ? 1 : 0;
    if (rect) r.rArea = *rect;
    DdCall call = Call(data_->surfaceCallbacks.Lock, r);
    // Written whatever the result; it stays null when the driver sets nothing, since r starts
    // zeroed.
    if (address) *address = r.lpSurfData;
    return call;
}

DdCall DdRuntime::Unlock(DdSurface* surface) {
    DDHAL_UNLOCKDATA r{&object_, &surface->lcl, 0, nullptr};
    return Call(data_->surfaceCallbacks.Unlock, r);
}

DdCall DdRuntime::Blt(DdSurface* dst, const RECT& dstRect, DdSurface* src, const RECT* srcRect, DWORD flags,
                      const DDBLTFX& fx) {
    DDHAL_BLTDATA r{};
    r.lpDD = &object_;
    r.lpDDDestSurface = &dst->lcl;
    // The current and original rectangles start equal; the source ones are set only when a source
    // rectangle is given.
    r.rDest = r.rOrigDest = dstRect;
    r.lpDDSrcSurface = src ? &src->lcl : nullptr;
    if (srcRect) r.rSrc = r.rOrigSrc = *srcRect;
    r.dwFlags = flags;
    r.bltFX = fx;
    // dwSize is forced, whatever the caller's fx carries.
    r.bltFX.dwSize = sizeof r.bltFX;
    return Call(data_->surfaceCallbacks.Blt, r);
}

DdCall DdRuntime::SetColorKey(DdSurface* surface, DWORD flags, DDCOLORKEY key) {
    DDHAL_SETCOLORKEYDATA r{&object_, &surface->lcl, flags, key, 0, nullptr};
    return Call(data_->surfaceCallbacks.SetColorKey, r);
}

DdCall DdRuntime::GetBltStatus(DdSurface* surface, DWORD flags) {
    DDHAL_GETBLTSTATUSDATA r{&object_, &surface->lcl, flags, 0, nullptr};
    return Call(data_->surfaceCallbacks.GetBltStatus, r);
}

DdCall DdRuntime::GetFlipStatus(DdSurface* surface, DWORD flags) {
    DDHAL_GETFLIPSTATUSDATA r{&object_, &surface->lcl, flags, 0, nullptr};
    return Call(data_->surfaceCallbacks.GetFlipStatus, r);
}

// ---- the driver's other calls ------------------------------------------------------------------------

DdCall DdRuntime::GetScanLine(DWORD* line) {
    DDHAL_GETSCANLINEDATA r{&object_, 0, 0, nullptr};
    DdCall call = Call(data_->ddCallbacks.GetScanLine, r);
    if (line) *line = r.dwScanLine;
    return call;
}

DdCall DdRuntime::WaitForVerticalBlank(DWORD flags, DWORD* inBlank) {
    DDHAL_WAITFORVERTICALBLANKDATA r{&object_, flags, 0, 0, 0, nullptr};
    DdCall call = Call(data_->ddCallbacks.WaitForVerticalBlank, r);
    if (inBlank) *inBlank = r.bIsInVB;
    return call;
}

DdCall DdRuntime::GetDriverInfo(const GUID& guid, DWORD expectedSize, void* out, DWORD* actualSize) {
    DDHAL_GETDRIVERINFODATA r{};
    // The driver writes up to dwExpectedSize bytes into out and reports in dwActualSize how much
    // it has.
    r.dwSize = sizeof r;
    r.guidInfo = guid;
    r.dwExpectedSize = expectedSize;
    r.lpvData = out;
    DdCall call = Call(data_->halInfo.GetDriverInfo, r);
    if (actualSize) *actualSize = r.dwActualSize;
    return call;
}

DdCall DdRuntime::GetAvailDriverMemory(DWORD caps, DWORD* total, DWORD* free) {
    DDHAL_GETAVAILDRIVERMEMORYDATA r{&object_, DDSCAPS{caps}, 0, 0, 0, nullptr};
    // Goes through misc_, so a driver that did not fill it is answered as unsupported.
    DdCall call = Call(misc_.GetAvailDriverMemory, r);
    if (total) *total = r.dwTotal;
    if (free) *free = r.dwFree;
    return call;
}

DdCall DdRuntime::UpdateNonLocalHeap(DWORD heap, FLATPTR linear, FLATPTR bus) {
    DDHAL_UPDATENONLOCALHEAPDATA r{&object_, heap, linear, bus, 0, 0, nullptr};
    return Call(misc_.UpdateNonLocalHeap, r);
}

// ---- Direct3D ------------------------------------------------------------------------------------------

const D3DHAL_GLOBALDRIVERDATA* DdRuntime::D3dDriverData() const {
    // Returns null when the driver gave no Direct3D data.
    return reinterpret_cast<const D3DHAL_GLOBALDRIVERDATA*>(data_->halInfo.lpD3DGlobalDriverData);
}

const D3DHAL_CALLBACKS* DdRuntime::D3dCallbacks() const {
    return reinterpret_cast<const D3DHAL_CALLBACKS*>(data_->halInfo.lpD3DHALCallbacks);
}

namespace {
// A null surface stays null, so an absent Z buffer is passed as none.
LPDDRAWI_DDRAWSURFACE_INT InterfaceOf(DdSurface* s) { return s ? &s->intf : nullptr; }

// A buffer of the runtime's own in system memory, as the driver sees a surface.
struct SystemBuffer {
    DDRAWI_DDRAWSURFACE_GBL gbl{};
    DDRAWI_DDRAWSURFACE_LCL lcl{};
    DDRAWI_DDRAWSURFACE_INT intf{};
    SystemBuffer(const void* data, size_t size) {
        gbl.fpVidMem = reinterpret_cast<FLATPTR>(data);
        gbl.dwLinearSize = (DWORD)size;
        lcl.lpGbl = &gbl;
        lcl.ddsCaps.dwCaps = DDSCAPS_SYSTEMMEMORY;
        intf.lpLcl = &lcl;
    }
};
} // namespace

// ---- the surfaces a device holds --------------------------------------------------------------------
// The runtime's device takes a reference on its render target (the Z buffer is attached to
// the target, which holds it) and gives it back when it is released or given another target.

bool DdRuntime::AnyHeld(const std::vector<DdSurface*>& surfaces) const {
    // True when any surface is the target or Z buffer of any hold.
    return std::any_of(surfaces.begin(), surfaces.end(), [this](const DdSurface* s) {
        return std::any_of(holds_.begin(), holds_.end(),
                           [s](const DeviceHold& h) { return h.target == s || h.z == s; });
    });
}

template <typename Match>
void DdRuntime::LetGo(Match match) {
    // Groups that only these holds kept waiting are destroyed straight away.
    holds_.erase(std::remove_if(holds_.begin(), holds_.end(), match), holds_.end());
    DestroyReleased();
}

void DdRuntime::DestroyReleased() {
    // The index moves on only past groups still held, since erasing shifts the next group into
    // place.
    for (size_t i = 0; i < released_.size();) {
        if (AnyHeld(released_[i])) {
            ++i;
            continue;
        }
        // A copy, because the group is erased before DestroyNow runs on it.
        const std::vector<DdSurface*> going = released_[i];
        released_.erase(released_.begin() + (ptrdiff_t)i);
        DestroyNow(going);
    }
}

void DdRuntime::Forget(const DdSurface* s) {
    for (DeviceHold& h : holds_) {
        // The hold itself stays, only its surface pointers are cleared.
        if (h.target == s) h.target = nullptr;
        if (h.z == s) h.z = nullptr;
    }
    for (std::vector<DdSurface*>& group : released_)
        group.erase(std::remove(group.begin(), group.end(), s), group.end());
    // Groups left empty are dropped so DestroyReleased never calls DestroyNow on nothing.
    released_.erase(std::remove_if(released_.begin(), released_.end(), [](const auto& g) { return g.empty(); }),
                    released_.end());
}

namespace {
DWORD StateFloat(float v) {
    // Render states carry a float's bits in a DWORD; 1.0f becomes 0x3F800000.
    DWORD w;
    std::memcpy(&w, &v, sizeof w);
    return w;
}

// The render states a device starts with, at the defaults the interface documents for
// this device (the execute-buffer and DrawPrimitive one: no perspective correction; depth
// tests on when the device has a Z buffer). States whose default the documentation leaves
// open for it, or gives differently from one version to the next (specular highlights,
// the border colour, ZVISIBLE), are left as the driver made them.
std::vector<D3DSTATE> DefaultRenderStates(bool zBuffer) {
    return {
        {D3DRENDERSTATE_TEXTUREHANDLE, 0},
        {D3DRENDERSTATE_ANTIALIAS, 0},
        {D3DRENDERSTATE_TEXTUREADDRESS, D3DTADDRESS_WRAP},
        {D3DRENDERSTATE_TEXTUREPERSPECTIVE, FALSE},
        {D3DRENDERSTATE_WRAPU, FALSE},
        {D3DRENDERSTATE_WRAPV, FALSE},
        {D3DRENDERSTATE_ZENABLE, DWORD(zBuffer ? TRUE : FALSE)},
        {D3DRENDERSTATE_FILLMODE, D3DFILL_SOLID},
        {D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD},
        {D3DRENDERSTATE_ZWRITEENABLE, TRUE},
        {D3DRENDERSTATE_ALPHATESTENABLE, FALSE},
        {D3DRENDERSTATE_LASTPIXEL, TRUE},
        {D3DRENDERSTATE_TEXTUREMAG, D3DFILTER_NEAREST},
        {D3DRENDERSTATE_TEXTUREMIN, D3DFILTER_NEAREST},
        {D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE},
        {D3DRENDERSTATE_DESTBLEND, D3DBLEND_ZERO},
        {D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_MODULATE},
        {D3DRENDERSTATE_CULLMODE, D3DCULL_CCW},
        {D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL},
        {D3DRENDERSTATE_ALPHAREF, 0},
        {D3DRENDERSTATE_ALPHAFUNC, D3DCMP_ALWAYS},
        {D3DRENDERSTATE_DITHERENABLE, FALSE},
        {D3DRENDERSTATE_BLENDENABLE, FALSE},
        {D3DRENDERSTATE_FOGENABLE, FALSE},
        {D3DRENDERSTATE_FOGCOLOR, 0},
        {D3DRENDERSTATE_FOGTABLEMODE, D3DFOG_NONE},
        {D3DRENDERSTATE_FOGTABLESTART, StateFloat(0.0f)},
        {D3DRENDERSTATE_FOGTABLEEND, StateFloat(1.0f)},
        {D3DRENDERSTATE_FOGTABLEDENSITY, StateFloat(1.0f)},
        {D3DRENDERSTATE_COLORKEYENABLE, FALSE},
        {D3DRENDERSTATE_ALPHABLENDENABLE, FALSE},
        {D3DRENDERSTATE_TEXTUREADDRESSU, D3DTADDRESS_WRAP},
        {D3DRENDERSTATE_TEXTUREADDRESSV, D3DTADDRESS_WRAP},
    };
}
} // namespace

// A new device starts in the documented state whatever the driver's context holds: the
// runtime sets every render state to its default through the driver's RenderState, as an
// execute buffer of state instructions would. What the driver answers to that is the
// runtime's own business; the application sees the context's creation.
DdCall DdRuntime::ContextCreate(DdSurface* target, DdSurface* z, ULONG_PTR* context) {
    // The context belongs to the current process; ContextDestroyAll later matches it by that id.
    D3DHAL_CONTEXTCREATEDATA r{&object_, InterfaceOf(target), InterfaceOf(z), current_, 0, 0};
    DdCall call = Call(D3dCallbacks()->ContextCreate, r);
    // The handle is written out even when creation fails.
    if (context) *context = r.dwhContext;
    if (!call.Ok()) return call;
    // A hold is recorded only for a context the driver created.
    holds_.push_back(DeviceHold{r.dwhContext, current_, target, z});
    DdExecuteBuffer defaults;
    defaults.States(DefaultRenderStates(z != nullptr));
    defaults.Exit();
    // The result of setting the defaults is not returned; the caller sees the creation's result.
    Execute(r.dwhContext, defaults);
    return call;
}

// The runtime forgets the context, and what it held, whatever the driver answers.
DdCall DdRuntime::ContextDestroy(ULONG_PTR context) {
    D3DHAL_CONTEXTDESTROYDATA r{context, 0};
    const DdCall call = Call(D3dCallbacks()->ContextDestroy, r);
    // Dropping the context's hold may let waiting surface groups be destroyed.
    LetGo([context](const DeviceHold& h) { return h.context == context; });
    return call;
}

DdCall DdRuntime::ContextDestroyAll(DWORD pid) {
    D3DHAL_CONTEXTDESTROYALLDATA r{pid, 0};
    const DdCall call = Call(D3dCallbacks()->ContextDestroyAll, r);
    // Every hold of the process goes, whatever the driver answers.
    LetGo([pid](const DeviceHold& h) { return h.pid == pid; });
    return call;
}

DdCall DdRuntime::SceneCapture(ULONG_PTR context, DWORD flag) {
    D3DHAL_SCENECAPTUREDATA r{context, flag, 0};
    return Call(D3dCallbacks()->SceneCapture, r);
}

DdCall DdRuntime::TextureCreate(ULONG_PTR context, DdSurface* surface, DWORD* texture) {
    D3DHAL_TEXTURECREATEDATA r{context, InterfaceOf(surface), 0, 0};
    DdCall call = Call(D3dCallbacks()->TextureCreate, r);
    if (texture) *texture = r.dwHandle;
    return call;
}

DdCall DdRuntime::TextureDestroy(ULONG_PTR context, DWORD texture) {
    D3DHAL_TEXTUREDESTROYDATA r{context, texture, 0};
    return Call(D3dCallbacks()->TextureDestroy, r);
}

DdCall DdRuntime::TextureSwap(ULONG_PTR context, DWORD texture1, DWORD texture2) {
    D3DHAL_TEXTURESWAPDATA r{context, texture1, texture2, 0};
    return Call(D3dCallbacks()->TextureSwap, r);
}

DdCall DdRuntime::TextureGetSurf(ULONG_PTR context, DWORD texture, LPDDRAWI_DDRAWSURFACE_INT* surface) {
    D3DHAL_TEXTUREGETSURFDATA r{context, nullptr, texture, 0};
    DdCall call = Call(D3dCallbacks()->TextureGetSurf, r);
    if (surface) *surface = r.lpDDS;
    return call;
}

// The new surfaces are held before the old ones are let go of.
DdCall DdRuntime::SetRenderTarget(ULONG_PTR context, DdSurface* target, DdSurface* z) {
    D3DHAL_SETRENDERTARGETDATA r{context, InterfaceOf(target), InterfaceOf(z), 0};
    const DdCall call = Call(callbacks2_.SetRenderTarget, r);
    // On failure the holds still name the old surfaces.
    if (!call.Ok()) return call;
    for (DeviceHold& h : holds_)
        if (h.context == context) h.target = target, h.z = z;
    // Frees any waiting group that only the old target or Z buffer kept alive.
    DestroyReleased();
    return call;
}

DdCall DdRuntime::DrawOnePrimitive(ULONG_PTR context, DWORD type, const D3DTLVERTEX* vertices, DWORD count) {
    // Vertices are always the transformed and lit kind; const_cast only fits the request
    // structure.
    D3DHAL_DRAWONEPRIMITIVEDATA r{context, 0, type, D3DVT_TLVERTEX, const_cast<D3DTLVERTEX*>(vertices), count, 0, 0};
    return Call(callbacks2_.DrawOnePrimitive, r);
}

DdCall DdRuntime::DrawOneIndexedPrimitive(ULONG_PTR context, DWORD type, const D3DTLVERTEX* vertices, DWORD count,
                                          const WORD* indices, DWORD indexCount) {
    D3DHAL_DRAWONEINDEXEDPRIMITIVEDATA r{context, 0, type, D3DVT_TLVERTEX, const_cast<D3DTLVERTEX*>(vertices),
                                         count, 0, const_cast<WORD*>(indices), indexCount, 0};
    return Call(callbacks2_.DrawOneIndexedPrimitive, r);
}

DdCall DdRuntime::DrawPrimitives(ULONG_PTR context, const DdPrimitiveStream& stream) {
    D3DHAL_DRAWPRIMITIVESDATA r{context, 0, const_cast<void*>(stream.Data()), 0, 0};
    return Call(callbacks2_.DrawPrimitives, r);
}

DdCall DdRuntime::Execute(ULONG_PTR context, const DdExecuteBuffer& buffer, DWORD* status) {
    // D3DPROCESSVERTICES_COPY: the vertices are transformed and lit already.
    const std::vector<D3DTLVERTEX> copied = buffer.vertices;
    // Each instruction is a D3DINSTRUCTION followed by wCount records of bSize bytes. data is the
    // offset of its first record, e.g. a state instruction at 0 with three 8-byte records has data
    // 4 and the next instruction at 28.
    const std::vector<uint8_t>& bytes = buffer.Bytes();
    SystemBuffer exe(bytes.data(), bytes.size());
    // tl points at the copy made above, which lives until the end of this call.
    SystemBuffer tl(copied.data(), copied.size() * sizeof(D3DTLVERTEX));
    DdCall last{DDHAL_DRIVER_HANDLED, DD_OK};
    // The status starts as Z not visible and is carried from one RenderPrimitive call to the next.
    DWORD statusWord = D3DSTATUS_ZNOTVISIBLE;
    for (size_t at = 0; at + sizeof(D3DINSTRUCTION) <= bytes.size();) {
        D3DINSTRUCTION in;
        std::memcpy(&in, bytes.data() + at, sizeof in);
        const DWORD data = DWORD(at + sizeof in);
        // EXIT ends the walk. Other opcodes are stepped over without a driver call, and a header
        // cut short at the end also ends it.
        if (in.bOpcode == D3DOP_EXIT) break;
        if (in.bOpcode == D3DOP_STATERENDER) {
            D3DHAL_RENDERSTATEDATA r{context, data, in.wCount, &exe.intf, 0};
            last = Call(D3dCallbacks()->RenderState, r);
        } else if (in.bOpcode == D3DOP_POINT || in.bOpcode == D3DOP_LINE || in.bOpcode == D3DOP_TRIANGLE) {
            D3DHAL_RENDERPRIMITIVEDATA r{context, data, statusWord, &exe.intf, 0, &tl.intf, in, 0};
            last = Call(D3dCallbacks()->RenderPrimitive, r);
            statusWord = r.dwStatus;
        }
        // The walk stops at the first failure, whose result is returned.
        if (!last.Ok()) break;
        at = data + size_t(in.bSize) * in.wCount;
    }
    if (status) *status = statusWord;
    return last;
}

void DdExecuteBuffer::Instruction(BYTE opcode, BYTE size, WORD count, const void* records) {
    const D3DINSTRUCTION in{opcode, size, count};
    const auto* p = reinterpret_cast<const uint8_t*>(&in);
    bytes_.insert(bytes_.end(), p, p + sizeof in);
    const auto* r = static_cast<const uint8_t*>(records);
    // Null records add the header alone, whatever the count says.
    if (r) bytes_.insert(bytes_.end(), r, r + size_t(size) * count);
}

void DdPrimitiveStream::Append(const void* p, size_t n) {
    // Grows the Block vector to the rounded-up number of blocks that hold used_ + n bytes; used_
    // counts bytes, not blocks.
    const size_t need = (used_ + n + sizeof(Block) - 1) / sizeof(Block);
    if (need > bytes_.size()) bytes_.resize(need);
    std::memcpy(reinterpret_cast<uint8_t*>(bytes_.data()) + used_, p, n);
    used_ += n;
}

void DdPrimitiveStream::Add(DWORD type, const std::vector<D3DSTATE>& states, const std::vector<D3DTLVERTEX>& vertices) {
    // Counts are cut to WORD, so more than 65535 states or vertices would wrap.
    const D3DHAL_DRAWPRIMCOUNTS h{(WORD)states.size(), (WORD)type, D3DVT_TLVERTEX, (WORD)vertices.size()};
    Append(&h, sizeof h);
    if (!states.empty()) Append(states.data(), states.size() * sizeof(D3DSTATE));
    if (vertices.empty()) return;
    const uint8_t zeros[32] = {};
    // Pads the stream to the next 32-byte offset before the vertices: used_ 44 adds 20 bytes, and
    // 64 adds none.
    Append(zeros, (32 - used_ % 32) % 32);
    Append(vertices.data(), vertices.size() * sizeof(D3DTLVERTEX));
}

} // namespace sim
