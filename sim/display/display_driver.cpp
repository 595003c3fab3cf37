// The simulated display driver: escape table, off-screen heap, board description and
// the display-list ring record.
#include "display/display_driver.h"

#include <cstdio>
#include <cstring>

#include "display/ring_reader.h"
#include "plat/win16.h"
#include "win32/gdi.h"

namespace sim {

namespace {

int EscapeHook(void* ctx, int escape, int inSize, const void* in, int outSize, void* out) {
    auto* d = static_cast<DisplayDriver*>(ctx);
    try {
        return d->Escape(escape, inSize, in, outSize, out);
    } catch (...) {
        // Nothing may unwind into GDI.
        return 0;
    }
}

int CapsHook(void* ctx, int index) {
    try {
        return static_cast<const DisplayDriver*>(ctx)->DeviceCaps(index);
    } catch (...) {
        return 0;
    }
}

// GDI is about to draw on the screen or read it (holding the Win16 lock, none of its own).
void BeforeScreenHook(void* ctx, const RECT* area) {
    static_cast<DisplayDriver*>(ctx)->AwaitEngineForScreen(area);
}

BOOL SurfaceHook(void* ctx, DisplaySurface* out) {
    *out = static_cast<const DisplayDriver*>(ctx)->Screen();
    return TRUE;
}

BOOL SetModeHook(void* ctx, const PlatDisplayMode* mode) {
    try {
        return static_cast<DisplayDriver*>(ctx)->SetMode(*mode);
    } catch (...) {
        return FALSE;
    }
}

BOOL ModeHook(void* ctx, DWORD index, PlatDisplayMode* mode) {
    try {
        return static_cast<const DisplayDriver*>(ctx)->Mode(index, mode);
    } catch (...) {
        return FALSE;
    }
}

uint64_t AlignUp(uint64_t v, uint64_t a) { return (v + a - 1) / a * a; }

std::string Format(const char* fmt, int a, int b = 0) {
    char buf[160];
    std::snprintf(buf, sizeof buf, fmt, a, b);
    return buf;
}

// Room for `bytes` of output: the size the caller gave, or any size when it gave none.
bool OutputFits(const EscapeCall& c, size_t bytes) {
    return c.out && (c.outSize < 0 || size_t(c.outSize) >= bytes);
}

} // namespace

} // namespace sim

// What the driver's own waits know of the chip (the board's watch is in the ring record).
namespace {
ChipWatchRecord gDisplayChipWatch;
}
ChipWatchRecord& ModuleChipWatch() { return gDisplayChipWatch; }

namespace sim {

ChipLock::ChipLock() { PlatEnterWin16Lock(); }
ChipLock::~ChipLock() { PlatLeaveWin16Lock(); }

DisplayDriver::DisplayDriver(Board& board, const DisplayConfig& config) : board_(board), cfg_(config) {
    if (cfg_.offscreenAlignment < 16) cfg_.offscreenAlignment = 16;
    hooks_ = DisplayDriverHooks{&EscapeHook, &CapsHook, this, &SurfaceHook, &ModeHook, &SetModeHook, &BeforeScreenHook};

    handlers_[QUERYESCSUPPORT] = [this](const EscapeCall& c) { return QueryEscSupport(c); };
    handlers_[ESC_ICD_ALLOC_OFFSCREEN] = [this](const EscapeCall& c) { return AllocOffscreen(c); };
    handlers_[ESC_ICD_FREE_OFFSCREEN] = [this](const EscapeCall& c) { return FreeOffscreen(c); };
    handlers_[ESC_ICD_GET_BOARD_INFO] = [this](const EscapeCall& c) { return GetBoardInfo(c); };
    handlers_[ESC_ICD_GET_DLP_CONTROL] = [this](const EscapeCall& c) { return GetDlpControl(c); };
    handlers_[ESC_ICD_ATTACH] = [](const EscapeCall&) { return 1; };
    handlers_[ESC_ICD_DETACH] = [](const EscapeCall&) { return 1; };

    // The ring record: offsets count from the screen's first pixel.
    const uint32_t screen = board_.ScreenOffset();
    ownRing_ = DlpRingRecord{};
    // The driver's own waits: the longest list a writer of its ring hands over, and the
    // board's watch of the chip, which every module on the board shares (drv/vx4_ring.h).
    ModuleChipWatch() = ChipWatchRecord{};
    ChipWaitKnowRing(DlpLongestList(board_.RingBufferSize()), ownRing_.watch);
    DlpControl& ring = ownRing_.control;
    ring.bufferSize = board_.RingBufferSize();
    for (int k = 0; k < 4; ++k) ring.bufferStart[k] = board_.RingBufferOffset(k) - screen;
    ring.currentBuffer = 0;
    ring.writeOffset = ring.bufferStart[0];
    ring.limitOffset = ring.bufferStart[0] + ring.bufferSize;
    ring.pendingStart = 0;

    // Buffer 0 is already given to the chip, so the first kick only moves the end.
    ChipLock lock;
    board_.Write(reg::DLP_START, ring.bufferStart[0]);
    board_.Write(reg::DLP_END, ring.bufferStart[0]);
    while (!(board_.Read(reg::DLP_END) & DLP_END_REACHED)) {
    }
}

DisplayDriver::~DisplayDriver() = default;

void DisplayDriver::MoveRingControl(DlpControl* to) {
    std::lock_guard<std::mutex> lock(mu_);
    if (!to) to = &ownRing_.control;
    if (to != ring_) {
        *to = *ring_;
        DlpProgressOf(*to) = DlpProgressOf(*ring_);
        ChipBoardWatchOf(*to) = ChipBoardWatchOf(*ring_);
    }
    ring_ = to;
    ChipWaitKnowRing(0, ChipBoardWatchOf(*to));
}

void DisplayDriver::Error(std::string message) { errors_.push_back(std::move(message)); }

int DisplayDriver::Escape(int code, int inSize, const void* in, int outSize, void* out) {
    EscapeHandler handler;
    {
        std::lock_guard<std::mutex> lock(mu_);
        auto it = handlers_.find(code);
        if (cfg_.supportedEscapes.count(code) && it != handlers_.end()) handler = it->second;
    }
    // The input as sent: callers often pass one buffer as input and output.
    EscapeRecord rec{code, {}, outSize, 0};
    if (in && inSize > 0) {
        const auto* p = static_cast<const uint8_t*>(in);
        rec.input.assign(p, p + inSize);
    }
    // Handlers run without the driver's lock: one that uses the chip takes the Win16
    // lock, which a caller of the escape may already hold.
    int answer = handler ? handler(EscapeCall{code, inSize, in, outSize, out}) : 0;
    rec.answer = answer;
    std::lock_guard<std::mutex> lock(mu_);
    log_.push_back(std::move(rec));
    return answer;
}

void DisplayDriver::SetModes(std::vector<PlatDisplayMode> modes) {
    std::lock_guard<std::mutex> lock(mu_);
    cfg_.modes = std::move(modes);
}

bool DisplayDriver::Mode(DWORD index, PlatDisplayMode* mode) const {
    std::lock_guard<std::mutex> lock(mu_);
    if (index >= cfg_.modes.size()) return false;
    *mode = cfg_.modes[index];
    return true;
}

bool DisplayDriver::SetMode(const PlatDisplayMode& mode) {
    // The board keeps 5-5-5 and 5-6-5 pixels in two bytes; it has no three-byte pixels.
    uint32_t bytes = 0;
    switch (mode.bitsPerPixel) {
    case 8: bytes = 1; break;
    case 15: case 16: bytes = 2; break;
    case 32: bytes = 4; break;
    default: return false;
    }
    // The switch and the clear change the screen every user of it reads (GDI's drawing, the
    // chip's writers), so they take their turn under the Win16 lock as those users do. The
    // clear is the driver's drawing on the screen: the chip first runs what it was handed for
    // the old one, or a copy still queued would land on the new mode's screen. The driver's
    // own lock comes after the wait, and keeps the capabilities it answers whole.
    ChipLock screen;
    AwaitEngineForScreen();
    std::lock_guard<std::mutex> lock(mu_);
    if (!board_.SetScreenMode(mode.width, mode.height, bytes)) return false;
    // What the screen's memory held was laid out for the old mode: the new one starts black.
    board_.FillRect(board_.ScreenOffset(), board_.ScreenPitch(), 0, 0, board_.Width(), board_.Height(), 0);
    cfg_.bitsPerPixel = 0;
    return true;
}

// Under the driver's own lock, which a mode change holds while it switches: the answer is of
// one mode, and no wait holds it up.
int DisplayDriver::DeviceCaps(int index) const {
    std::lock_guard<std::mutex> lock(mu_);
    const uint32_t bpp = board_.BytesPerPixel();
    const bool palette = bpp == 1;
    switch (index) {
    case HORZRES:
        return int(board_.Width());
    case VERTRES:
        return int(board_.Height());
    case BITSPIXEL:
        return cfg_.bitsPerPixel ? cfg_.bitsPerPixel : int(bpp * 8);
    case PLANES:
        return 1;
    case RASTERCAPS:
        return palette ? RC_PALETTE : 0;
    case SIZEPALETTE:
        return palette ? 256 : 0;
    case NUMRESERVED:
        return palette ? 20 : 0;
    case LOGPIXELSX:
    case LOGPIXELSY:
        return 96;
    case VREFRESH:
        return cfg_.refreshRate;
    default:
        return 0;
    }
}

// ---- escape table -----------------------------------------------------------------------------

void DisplayDriver::SetEscapeHandler(int code, EscapeHandler handler) {
    std::lock_guard<std::mutex> lock(mu_);
    handlers_[code] = std::move(handler);
    cfg_.supportedEscapes.insert(code);
}

void DisplayDriver::SetSupported(int code, bool supported) {
    std::lock_guard<std::mutex> lock(mu_);
    if (supported)
        cfg_.supportedEscapes.insert(code);
    else
        cfg_.supportedEscapes.erase(code);
}

bool DisplayDriver::Supported(int code) const {
    std::lock_guard<std::mutex> lock(mu_);
    return cfg_.supportedEscapes.count(code) != 0;
}

std::vector<EscapeRecord> DisplayDriver::EscapeLog() const {
    std::lock_guard<std::mutex> lock(mu_);
    return log_;
}

void DisplayDriver::ClearEscapeLog() {
    std::lock_guard<std::mutex> lock(mu_);
    log_.clear();
}

void DisplayDriver::FailBoardInfo(bool fail) {
    std::lock_guard<std::mutex> lock(mu_);
    failBoardInfo_ = fail;
}

void DisplayDriver::FailDlpControl(bool fail) {
    std::lock_guard<std::mutex> lock(mu_);
    failDlpControl_ = fail;
}

void DisplayDriver::FailAllocation(unsigned nth) {
    std::lock_guard<std::mutex> lock(mu_);
    failAllocationIn_ = nth;
}

std::vector<std::string> DisplayDriver::Errors() const {
    std::lock_guard<std::mutex> lock(mu_);
    return errors_;
}

void DisplayDriver::ClearErrors() {
    std::lock_guard<std::mutex> lock(mu_);
    errors_.clear();
}

// ---- the escapes ----------------------------------------------------------------------------

int DisplayDriver::QueryEscSupport(const EscapeCall& c) {
    // The escape asked about: an int, or a WORD from a 16-bit caller.
    int asked;
    if (c.in && c.inSize >= 4) {
        int32_t v;
        std::memcpy(&v, c.in, 4);
        asked = v;
    } else if (c.in && c.inSize >= 2) {
        uint16_t v;
        std::memcpy(&v, c.in, 2);
        asked = v;
    } else {
        return 0;
    }
    return Supported(asked) ? 1 : 0;
}

// ---- off-screen memory ----------------------------------------------------------------------

ChipRing DisplayDriver::Chip() const { return ChipRing{board_.RegisterBase(), &DlpProgressOf(*ring_)}; }

// First fit over the heap, in offset order; a block that waits for the chip is not free yet.
bool DisplayDriver::PlaceOffscreen(uint32_t size, uint32_t* offset) const {
    const uint64_t heapEnd = uint64_t(board_.HeapOffset()) + board_.HeapCapacity();
    uint64_t cursor = AlignUp(board_.HeapOffset(), cfg_.offscreenAlignment);
    for (const auto& [off, b] : blocks_) {
        if (off >= cursor && off - cursor >= size) break;
        cursor = AlignUp(uint64_t(off) + b.size, cfg_.offscreenAlignment);
    }
    if (cursor > heapEnd || heapEnd - cursor < size) return false;
    *offset = uint32_t(cursor);
    return true;
}

// Gives back what the chip is past and places the block; with no room while freed blocks
// still wait for the chip, waits for the oldest of them under the Win16 lock. Every writer of
// the ring hands its work over under that lock, so the chip has then only what was handed
// over before to run, and no other program's new work keeps the wait going. The Win16 lock
// comes before the driver's own (the caller may hold it already: it is taken again), and the
// driver's own is let go while the wait runs: the escapes, frees and queries of others do
// not use the memory waited for, and answer meanwhile.
bool DisplayDriver::PlaceWhenPast(std::unique_lock<std::mutex>& lock, uint32_t size, uint32_t* offset) {
    const auto place = [&] { return PlaceOffscreen(size, offset); };
    const auto giveBack = [this](uint32_t off) { GiveOffscreenBack(off); };
    ChipGiveBackPast(Chip(), waiting_, giveBack);
    if (place()) return true;
    if (waiting_.Empty()) return false;
    lock.unlock();
    ChipLock chip;
    lock.lock();
    return ChipAllocate(Chip(), waiting_, place, giveBack, [&lock](auto&& wait) {
        lock.unlock();
        const bool past = wait();
        lock.lock();
        return past;
    });
}

int DisplayDriver::AllocOffscreen(const EscapeCall& c) {
    std::unique_lock<std::mutex> lock(mu_);
    if (!c.in || c.inSize < int(sizeof(IcdOffscreenBlock)) || !OutputFits(c, sizeof(IcdOffscreenBlock))) {
        Error(Format("ESC_ICD_ALLOC_OFFSCREEN: payload of %d bytes in, %d out", c.inSize, c.outSize));
        return 0;
    }
    IcdOffscreenBlock blk;
    std::memcpy(&blk, c.in, sizeof blk);

    const bool fail = failAllocationIn_ && --failAllocationIn_ == 0;
    const uint64_t size = AlignUp(blk.size ? blk.size : 1, cfg_.offscreenAlignment);
    uint32_t offset = 0;
    const bool placed = !fail && size <= UINT32_MAX && PlaceWhenPast(lock, uint32_t(size), &offset);
    if (!placed) {
        blk.handle = -1;
        blk.offset = 0;
    } else {
        blk.handle = nextHandle_++;
        blk.offset = offset;
        blocks_[offset] = OffscreenAllocation{blk.handle, offset, uint32_t(size)};
    }
    std::memcpy(c.out, &blk, sizeof blk);
    return 1;
}

// The block is the server's no more (its handle is gone at once); its memory waits until the
// chip is past the work handed over by now.
int DisplayDriver::FreeOffscreen(const EscapeCall& c) {
    std::lock_guard<std::mutex> lock(mu_);
    if (!c.in || c.inSize < int(sizeof(IcdOffscreenBlock))) {
        Error(Format("ESC_ICD_FREE_OFFSCREEN: payload of %d bytes", c.inSize));
        return 0;
    }
    IcdOffscreenBlock blk;
    std::memcpy(&blk, c.in, sizeof blk);
    for (auto& [off, b] : blocks_) {
        if (b.handle == blk.handle && b.handle != kWaitingHandle) {
            b.handle = kWaitingHandle;
            freedHandles_.insert(blk.handle);
            ChipGiveBackWhenPast(Chip(), waiting_, off, [this](uint32_t o) { GiveOffscreenBack(o); });
            return 1;
        }
    }
    if (freedHandles_.count(blk.handle))
        Error(Format("ESC_ICD_FREE_OFFSCREEN: double free of handle %d (offset 0x%X)", blk.handle, int(blk.offset)));
    else
        Error(Format("ESC_ICD_FREE_OFFSCREEN: unknown handle %d (offset 0x%X)", blk.handle, int(blk.offset)));
    return 0;
}

void DisplayDriver::ReclaimOffscreen() {
    std::lock_guard<std::mutex> lock(mu_);
    ChipGiveBackPast(Chip(), waiting_, [this](uint32_t off) { GiveOffscreenBack(off); });
}

// The chip's work draws where its lists say; register-path work leaves no trace in the ring,
// so while any is not known run, a call waits for everything handed over. Whatever it waits
// for, it waits for all of it: the chip shows how far it is only by list numbers.
void DisplayDriver::AwaitEngineForScreen(const RECT* area) {
    const ChipRing chip = Chip();
    const ChipFence handed = ChipHanded(*chip.progress);
    if (area && (ChipPast(chip, handed) || (ChipDirectKnownRun(*chip.progress, handed) && !RingMayDrawOn(*area))))
        return;
    WaitForChipPast(chip, handed);
}

bool DisplayDriver::RingMayDrawOn(const RECT& area) const {
    const RingScreen screen{reinterpret_cast<const uint8_t*>(board_.ScreenBase()),
                            uint64_t(board_.MemorySize()) - board_.ScreenOffset(),
                            board_.ScreenOffset(),
                            board_.ScreenPitch(),
                            board_.BytesPerPixel(),
                            int32_t(board_.Width()),
                            int32_t(board_.Height())};
    return sim::RingMayDrawOn(*ring_, RegRead32(board_.RegisterBase(), REG_DLP_START), screen, area);
}

int DisplayDriver::GetBoardInfo(const EscapeCall& c) {
    std::lock_guard<std::mutex> lock(mu_);
    if (failBoardInfo_) return 0;
    if (!OutputFits(c, sizeof(IcdBoardInfo))) {
        Error(Format("ESC_ICD_GET_BOARD_INFO: output of %d bytes", c.outSize));
        return 0;
    }
    IcdBoardInfo info{};
    info.screenPitch = board_.ScreenPitch();
    info.bytesPerPixel = board_.BytesPerPixel();
    info.memoryBase = board_.MemoryBase();
    info.registerBase = board_.RegisterBase();
    info.screenBase = board_.ScreenBase();
    info.boardVariant = cfg_.boardVariant;
    std::memcpy(c.out, &info, sizeof info);
    return 1;
}

int DisplayDriver::GetDlpControl(const EscapeCall& c) {
    std::lock_guard<std::mutex> lock(mu_);
    if (failDlpControl_) return 0;
    if (!OutputFits(c, sizeof(uintptr_t))) {
        Error(Format("ESC_ICD_GET_DLP_CONTROL: output of %d bytes", c.outSize));
        return 0;
    }
    uintptr_t address = reinterpret_cast<uintptr_t>(ring_);
    std::memcpy(c.out, &address, sizeof address);
    return 1;
}

// ---- DCI ------------------------------------------------------------------------------------------

DCISURFACEINFO DisplayDriver::PrimarySurface() const {
    DCISURFACEINFO info{};
    info.dwSize = sizeof info;
    const uint32_t bits = board_.BytesPerPixel() * 8;
    info.dwCompression = bits == 16 ? BI_BITFIELDS : BI_RGB;
    if (bits == 16) {
        info.dwMask[0] = 0xF800;
        info.dwMask[1] = 0x07E0;
        info.dwMask[2] = 0x001F;
    }
    info.dwWidth = board_.Width();
    info.dwHeight = board_.Height();
    info.lStride = (LONG)board_.ScreenPitch();
    info.dwBitCount = bits;
    info.dwOffSurface = board_.ScreenBase();
    return info;
}

DisplaySurface DisplayDriver::Screen() const {
    return DisplaySurface{board_.Memory() + board_.ScreenOffset(), int(board_.Width()), int(board_.Height()),
                          int(board_.BytesPerPixel() * 8), int(board_.ScreenPitch())};
}

// ---- off-screen heap view ---------------------------------------------------------------------

std::vector<OffscreenAllocation> DisplayDriver::OffscreenBlocks() const {
    std::lock_guard<std::mutex> lock(mu_);
    std::vector<OffscreenAllocation> out;
    for (const auto& [off, b] : blocks_)
        if (b.handle != kWaitingHandle) out.push_back(b);
    return out;
}

uint32_t DisplayDriver::OffscreenFreeBytes() const {
    std::lock_guard<std::mutex> lock(mu_);
    uint64_t used = 0;
    for (const auto& [off, b] : blocks_) used += b.size;
    return uint32_t(board_.HeapCapacity() - used);
}

uint32_t DisplayDriver::OffscreenWaitingBytes() const {
    std::lock_guard<std::mutex> lock(mu_);
    uint64_t waiting = 0;
    for (const auto& [off, b] : blocks_)
        if (b.handle == kWaitingHandle) waiting += b.size;
    return uint32_t(waiting);
}

} // namespace sim
