// Board memory, the register file and the chip's command queue.
#include "vx4/board_impl.h"
#include "vx4/raster_words.h"

#include "plat/machine.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sim {

namespace {

// Rounds v up to the next multiple of a, which must be nonzero. For v = 5000 and a = 4096: (5000 +
// 4095) / 4096 * 4096 = 8192. A value that is already a multiple stays as it is.
uint64_t AlignUp(uint64_t v, uint64_t a) { return (v + a - 1) / a * a; }

// Handles a load from the register block for the MMIO window. ctx is the Board that the
// constructor gives the window, and offset is relative to the block's base.
uint32_t ReadCb(void* ctx, uint32_t offset, uint32_t width) {
    return static_cast<Board*>(ctx)->Read(offset, width);
}
// Handles a store for the MMIO window in the same way, passing the value and width on to
// Board::Write.
void WriteCb(void* ctx, uint32_t offset, uint32_t value, uint32_t width) {
    static_cast<Board*>(ctx)->Write(offset, value, width);
}

// SpinGuard uses this when no handler was set. The flush makes the message appear before abort
// ends the process.
void DefaultSpinFailure(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    std::abort();
}

// Board memory in a file, grown to `size` when smaller; MAP_FAILED when it cannot be had.
void* MapMemoryFile(const std::string& file, uint64_t size) {
    // O_CREAT makes a missing file, and existing contents are kept. Because the mapping is
    // MAP_SHARED, writes to board memory reach the file.
    const int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return MAP_FAILED;
    struct stat st{};
    void* m = MAP_FAILED;
    // The file is only grown, never shrunk; a larger file keeps its size and only its first `size`
    // bytes are mapped. If fstat or ftruncate fails, m stays MAP_FAILED.
    if (fstat(fd, &st) == 0 && (uint64_t(st.st_size) >= size || ftruncate(fd, off_t(size)) == 0))
        m = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    // Closing the descriptor does not end the mapping; under POSIX the mapping keeps its own
    // reference to the file.
    close(fd);
    return m;
}

} // namespace

// vsnprintf truncates longer messages to the 256-byte buffer. Each message goes into the faults
// log, which Faults returns and ClearLogs empties.
void Board::Impl::Fault(const char* fmt, ...) {
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    faults.emplace_back(buf);
}

// Checks the configuration, then lays out board memory in order: the screen at screenOffset, the
// heap at the next 4 KiB boundary, then four ring buffers. It maps that memory and a PROT_NONE
// register block whose address serves as the MMIO window.
Board::Board(const BoardConfig& config) : impl_(std::make_unique<Impl>()) {
    Impl& d = *impl_;
    d.cfg = config;
    BoardConfig& c = d.cfg;
    if (c.bytesPerPixel != 1 && c.bytesPerPixel != 2 && c.bytesPerPixel != 4)
        throw std::invalid_argument("board: bytes per pixel must be 1, 2 or 4");
    if (c.width == 0 || c.height == 0) throw std::invalid_argument("board: empty screen");
    // A pitch of 0 means packed rows: a width of 640 at 2 bytes gives a pitch of 1280.
    if (c.pitch == 0) c.pitch = c.width * c.bytesPerPixel;
    if (c.pitch < c.width * c.bytesPerPixel) throw std::invalid_argument("board: pitch narrower than a row");
    // StepOne consumes the ring 16 bytes at a time, and the size must be a nonzero multiple of 16.
    if (c.ringBufferSize == 0 || c.ringBufferSize % 16) throw std::invalid_argument("board: ring buffer size");

    // The reserve is raised to at least one full screen. SetScreenMode later refuses any mode
    // larger than this reserve.
    if (c.screenReserve < c.pitch * c.height) c.screenReserve = c.pitch * c.height;
    uint64_t screenEnd = uint64_t(c.screenOffset) + c.screenReserve;
    // For example, offset 0 with 640x480 at 2 bytes gives a reserve of 614400. That is already 150
    // pages, so the heap starts at 614400.
    uint64_t heap = AlignUp(screenEnd, 4096);
    uint64_t ringStride = uint64_t(c.ringBufferSize) + kRingSlack;
    uint64_t ringTotal = 4 * ringStride;
    uint64_t capacity = c.heapCapacity;
    // A heap capacity of 0 gives the heap everything between its start and the rings, rounded down
    // to 16 bytes, so the rings end near memorySize.
    if (capacity == 0) {
        if (heap + ringTotal > c.memorySize) throw std::invalid_argument("board: memory too small for the layout");
        capacity = (c.memorySize - ringTotal - heap) & ~uint64_t(15);
    }
    // With an explicit capacity, the rings follow the heap at a 16-byte boundary. In either case
    // all four rings must fit inside memorySize.
    uint64_t ring0 = AlignUp(heap + capacity, 16);
    if (ring0 + ringTotal > c.memorySize) throw std::invalid_argument("board: memory too small for the layout");
    d.heapOffset = uint32_t(heap);
    d.heapCapacity = uint32_t(capacity);
    // The effective capacity is written back so that cfg holds the layout actually used.
    c.heapCapacity = d.heapCapacity;
    for (int k = 0; k < 4; ++k) d.ringOffset[k] = uint32_t(ring0 + k * ringStride);

    long page = sysconf(_SC_PAGESIZE);
    // The mapping is rounded up to whole pages, while MemorySize still reports the configured
    // size.
    d.memMapped = AlignUp(c.memorySize, uint64_t(page));
    // Without a memory file, board memory is private anonymous memory, which starts zero-filled.
    void* m = c.memoryFile.empty()
                  ? mmap(nullptr, d.memMapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                  : MapMemoryFile(c.memoryFile, d.memMapped);
    if (m == MAP_FAILED) throw std::runtime_error("board: cannot map board memory");
    d.mem = static_cast<uint8_t*>(m);
    // The register block is never touched directly: a stray access crashes.
    void* r = mmap(nullptr, kRegisterBlockSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (r == MAP_FAILED) {
        munmap(d.mem, d.memMapped);
        throw std::runtime_error("board: cannot map the register block");
    }
    d.regBlock = r;
    // The window pairs the block's address and size with ReadCb and WriteCb and this Board as
    // their context. Those callbacks pass an access's offset and width on to Read and Write.
    d.window = MmioWindow{reinterpret_cast<uintptr_t>(r), kRegisterBlockSize, &ReadCb, &WriteCb, this};
    // The configured screen starts out shown, with nothing pending, and the register mirrors it.
    d.display.shownOffset = d.display.pendingOffset = c.screenOffset;
    d.regs[reg::DISPLAY_START / 4] = c.screenOffset;
}

// Both mappings made by the constructor are released. With a memory file, the board's contents
// remain in that file.
Board::~Board() {
    munmap(impl_->regBlock, kRegisterBlockSize);
    munmap(impl_->mem, impl_->memMapped);
}

uint8_t* Board::Memory() const { return impl_->mem; }
uintptr_t Board::MemoryBase() const { return reinterpret_cast<uintptr_t>(impl_->mem); }
uint32_t Board::MemorySize() const { return impl_->cfg.memorySize; }
uint32_t Board::ScreenOffset() const { return impl_->cfg.screenOffset; }
uintptr_t Board::ScreenBase() const { return MemoryBase() + impl_->cfg.screenOffset; }
uint32_t Board::ScreenPitch() const { return impl_->cfg.pitch; }
uint32_t Board::Width() const { return impl_->cfg.width; }
uint32_t Board::Height() const { return impl_->cfg.height; }
uint32_t Board::BytesPerPixel() const { return impl_->cfg.bytesPerPixel; }
uint32_t Board::HeapOffset() const { return impl_->heapOffset; }

// Only checks that the new mode fits in screenReserve; the product is taken in 64 bits. With a
// reserve of 614400, 800x600 at 1 byte (480000) fits, but 800x600 at 2 bytes (960000) is refused.
// The pitch becomes packed, and the screen offset and heap layout stay as they are.
bool Board::SetScreenMode(uint32_t width, uint32_t height, uint32_t bytesPerPixel) {
    BoardConfig& c = impl_->cfg;
    if (bytesPerPixel != 1 && bytesPerPixel != 2 && bytesPerPixel != 4) return false;
    if (width == 0 || height == 0 || uint64_t(width) * bytesPerPixel * height > c.screenReserve) return false;
    c.width = width;
    c.height = height;
    c.bytesPerPixel = bytesPerPixel;
    c.pitch = width * bytesPerPixel;
    return true;
}
uint32_t Board::HeapCapacity() const { return impl_->heapCapacity; }
uint8_t* Board::FogTable() { return impl_->fogTable; }
// The index is masked to 0..3, so index 5 names ring 1.
uint32_t Board::RingBufferOffset(int index) const { return impl_->ringOffset[index & 3]; }
uint32_t Board::RingBufferSize() const { return impl_->cfg.ringBufferSize; }
uintptr_t Board::RegisterBase() const { return impl_->window.base; }
const MmioWindow* Board::Window() const { return &impl_->window; }

// ---- registers ------------------------------------------------------------------------------

bool Board::Impl::Starts2D(uint32_t cmd) {
    switch (cmd & chip::CMD_CODE_MASK) {
    case chip::CMD_2D_BLIT:
    case chip::CMD_2D_LINE:
    case chip::CMD_2D_POLYLINE:
    case chip::CMD_2D_PALETTE:
        return true;
    default:
        return false;
    }
}

// Polled registers are worked out from engine and display state on each read and let the engine
// progress. Every other register reads back its stored word with no side effects.
bool Board::Impl::IsPolled(uint32_t reg) const {
    switch (reg) {
    case reg::STATUS:
    case reg::BUSY_COUNT:
    case reg::DLP_START:
    case reg::DLP_END:
    case reg::FLIP_QUEUE:
    case reg::DISPLAY_START:
    case reg::SCAN_COUNT:
    case reg::YUV_CONTROL:
    case reg::BM_CONTROL:
        return true;
    default:
        return false;
    }
}

// ---- the display controller ------------------------------------------------------------------

void Board::Impl::AdvanceRaster() {
    // A frame is the visible lines plus the blank lines, and rasterLine wraps at that total.
    const uint32_t total = cfg.height + cfg.blankLines;
    // Each polling read moves the raster rasterStep lines; with a step of 0 the raster never
    // moves.
    for (uint32_t k = 0; k < rasterStep; ++k) {
        display.rasterLine = (display.rasterLine + 1) % total;
        // A new display start is latched as the vertical blank begins.
        if (display.rasterLine == cfg.height && display.pending) {
            display.shownOffset = display.pendingOffset;
            display.pending = false;
        }
    }
}

uint32_t Board::Impl::DisplayStartBits() const {
    // PENDING stays set until AdvanceRaster latches the new start. ACTIVE is set while the raster
    // is on a visible line.
    return (display.pending ? DISPLAY_START_PENDING : 0) | (display.rasterLine < cfg.height ? DISPLAY_ACTIVE : 0);
}

uint32_t Board::Impl::Compute(uint32_t reg) const {
    switch (reg) {
    case reg::STATUS:
        // Reads busy while Outstanding reports work, or while afterglow polls from recent work
        // remain.
        return (Outstanding() || afterglow) ? STATUS_BUSY_BITS : 0;
    case reg::BUSY_COUNT: {
        // With no engine the count reads all ones, so a loop waiting for zero never ends through
        // this register.
        if (noEngine) return 0xFFFFFFFFu;
        uint32_t n = uint32_t(Outstanding());
        // Afterglow alone, with no outstanding work, reads as a count of 1.
        return (n == 0 && afterglow) ? 1 : n;
    }
    case reg::DLP_START:
        // A start is taken when the processor moves to it, having run every list before it.
        return (regs[reg / 4] & ~DLP_START_BUSY) | (startsQueued ? DLP_START_BUSY : 0);
    case reg::DLP_END: {
        // The last end written; nothing tells where the processor reads before it gets there.
        const uint32_t end = regs[reg / 4] & ~DLP_END_REACHED;
        return end | (endsQueued == 0 && readPos == end ? DLP_END_REACHED : 0);
    }
    case reg::DISPLAY_START:
        return DisplayStartBits();
    case reg::SCAN_COUNT:
        // Reads the value software stored in SCAN_BASE plus the current raster line.
        return regs[reg::SCAN_BASE / 4] + display.rasterLine;
    case reg::YUV_CONTROL:
        // Without an engine nothing answers.
        return (regs[reg / 4] & ~YUV_CONTROL_READY) | (noEngine ? 0 : YUV_CONTROL_READY);
    case reg::BM_CONTROL:
        // A copy is done at the write that starts it: never busy.
        return (regs[reg / 4] & ~(BM_BUSY | BM_DONE)) | (busDone ? BM_DONE : 0);
    default:
        return regs[reg / 4];
    }
}

// Detects a poll that keeps returning the same value with no register write (writeSerial) and no
// executed work (workSerial) between the reads. A poll that is not waiting resets the run. With a
// spinLimit of 3, the fourth identical poll calls the handler, and then counting restarts from
// zero.
void Board::Impl::SpinGuard(uint32_t reg, uint32_t value, bool waiting) {
    if (!waiting) {
        spinRepeats = 0;
        // An all-ones serial means the next waiting poll cannot match and instead starts a new
        // run.
        spinSerial = ~0ull;
        return;
    }
    if (reg == spinReg && value == spinValue && writeSerial == spinSerial && workSerial == spinWork) {
        // spinRepeats counts the polls of this run, the first one included.
        if (++spinRepeats > spinLimit) {
            spinRepeats = 0;
            char msg[200];
            std::snprintf(msg, sizeof msg,
                          "vx4 spin guard: register 0x%04X read 0x%08X more than %u times in a row with no "
                          "register write in between: a wait that never ends",
                          reg, value, spinLimit);
            // A handler set through SetSpinFailureHandler replaces the abort, and polling goes on
            // after it returns.
            SpinFailureHandler h = spinHandler ? spinHandler : SpinFailureHandler(&DefaultSpinFailure);
            h(msg);
        }
        return;
    }
    spinReg = reg;
    spinValue = value;
    spinSerial = writeSerial;
    spinWork = workSerial;
    spinRepeats = 1;
}

// Before computing a polled register, gives the engine a chance to progress according to the mode.
// Lazy drains the queue, Stepwise does one item, and Behind takes one step every pollsPerStep
// polls that the rhythm allows.
uint32_t Board::Impl::ReadReg(uint32_t reg) {
    if (!IsPolled(reg)) return regs[reg / 4];
    if (mode == EngineMode::Lazy) Run();
    if (mode == EngineMode::Stepwise) RunOne();
    // The poll counter only advances when the rhythm returns true. With pollsPerStep set to 3, a
    // step happens on the 3rd, 6th and so on of those polls.
    if (mode == EngineMode::Behind && (!rhythm || rhythm()) && ++pollsSinceStep >= pollsPerStep) {
        pollsSinceStep = 0;
        StepOne();
    }
    // The raster only moves on reads of these two registers, so display timing is driven by
    // software polling them.
    if (reg == reg::DISPLAY_START || reg == reg::SCAN_COUNT) AdvanceRaster();
    uint32_t v = Compute(reg);
    bool waiting;
    switch (reg) {
    case reg::STATUS:
    case reg::BUSY_COUNT:
        // Afterglow is spent after the value is computed. With busyPolls 2 and no work, two reads
        // show busy and the third shows idle.
        if (afterglow) --afterglow;
        waiting = reg == reg::STATUS ? (v & STATUS_BUSY_BITS) != 0 : v != 0;
        break;
    case reg::DLP_START:
        waiting = (v & DLP_START_BUSY) != 0;
        break;
    case reg::DLP_END:
        waiting = (v & DLP_END_REACHED) == 0;
        break;
    case reg::YUV_CONTROL:
        waiting = (v & YUV_CONTROL_READY) == 0;
        break;
    case reg::BM_CONTROL:
        waiting = (v & BM_DONE) == 0;
        break;
    default: // the flip queue and the display start: a value read again and again is a wait
        waiting = true;
        break;
    }
    SpinGuard(reg, v, waiting);
    return v;
}

void Board::Impl::WriteReg(uint32_t reg, uint32_t value, WriteSource source) {
    // Every write is logged and advances writeSerial, which ends any spin run. The register is
    // stored before the switch so that the snapshots below see the new value.
    writes.push_back({reg, value, source});
    ++writeSerial;
    regs[reg / 4] = value;
    switch (reg) {
    case reg::PRIM_CMD:
        primCommand = value;
        break;
    case reg::CMD_2D:
        // The DirectDraw driver gives its primitive command here.
        if ((value & chip::CMD_CODE_MASK) == chip::CMD_TRIANGLE || (value & chip::CMD_CODE_MASK) == chip::CMD_LINE)
            primCommand = value;
        break;
    case reg::DST_XY_2D:
        // Captures every 2D register at this moment into a Blit2D, so later writes to those
        // registers do not change this operation. The written value is the destination position.
        if (Starts2D(regs[reg::CMD_2D / 4])) {
            Work w{Work::Op2D, {}, 0, nullptr};
            Blit2D& b = w.blit;
            b.cmd = regs[reg::CMD_2D / 4];
            b.fgColor = regs[reg::FG_COLOR / 4];
            b.srcOffset = regs[reg::SRC_OFFSET / 4];
            b.srcPitch = regs[reg::SRC_PITCH / 4];
            b.srcXY = regs[reg::SRC_XY_2D / 4];
            b.destOffset = regs[reg::DEST_OFFSET / 4];
            b.destPitch = regs[reg::DEST_PITCH / 4];
            b.dstXY = value;
            b.size = regs[reg::SIZE_2D / 4];
            b.planeMask = regs[reg::PLANE_MASK / 4];
            b.direction = regs[reg::DIRECTION_2D / 4];
            b.destFormat = regs[reg::DEST_FORMAT / 4];
            b.colorKey = regs[reg::COLOR_KEY / 4];
            b.fragmentOps = regs[reg::FRAGMENT_OPS / 4];
            b.alphaRef = regs[reg::ALPHA_REF / 4];
            b.paletteOffset = regs[chip::REG_PALETTE_OFFSET / 4];
            Queue(w, source);
        }
        break;
    case reg::DRAW:
        RecordDraw(source);
        // The draw is always recorded, but it is only rasterised while rasterise is on.
        if (rasterise) Queue(Work{Work::Draw3D, {}, 0, TakeDrawJob()}, source);
        if (busyPolls) afterglow = busyPolls;
        break;
    case reg::DLP_START:
        // givenPos is where the next span handed to KeepUnread begins; the start value is taken
        // with the flag bits stripped.
        givenPos = value & ~(DLP_START_BUSY | DLP_END_REACHED);
        Submit(Work{Work::Start, {}, value});
        break;
    case reg::DISPLAY_START:
        // The new start stays pending until AdvanceRaster latches it at the next vertical blank.
        display.pendingOffset = value & DISPLAY_START_OFFSET_MASK;
        display.pending = true;
        break;
    case reg::DLP_END: {
        const uint32_t end = value & ~DLP_END_REACHED;
        // KeepUnread gets the span from the last start or end written up to this end, and givenPos
        // moves on so the next end continues from here.
        KeepUnread(givenPos, end);
        givenPos = end;
        Submit(Work{Work::End, {}, value});
        break;
    }
    case reg::BM_CONTROL:
        BusMasterCopy(value);
        break;
    default:
        break;
    }
}

// The count field is in 8-byte units, so a count of 4 copies 32 bytes. The copy completes within
// this call. busDone is set afterwards even when the range check logs a fault instead, so a wait
// for BM_DONE still ends. Without BM_START, or with no engine, busDone stays false.
void Board::Impl::BusMasterCopy(uint32_t control) {
    busDone = false;
    if (!(control & BM_START) || noEngine) return;
    const uint64_t bytes = uint64_t(control & BM_COUNT_MASK) * 8;
    const uint32_t source = regs[reg::BM_SOURCE / 4], dest = regs[reg::BM_DEST / 4];
    // This 64-bit difference wraps when source is below busBase, but that case is tested first in
    // the condition below.
    const uint64_t from = uint64_t(source) - busBase;
    if (!busMemory || source < busBase || from + bytes > busSize || !InMemory(dest, bytes)) {
        Fault("bus-master copy of %llu bytes from bus 0x%X to board 0x%X outside memory",
              (unsigned long long)bytes, source, dest);
    } else {
        std::memcpy(mem + dest, busMemory + from, bytes);
    }
    busDone = true;
}

uint32_t Board::Read(uint32_t offset, uint32_t width) {
    uint32_t v = 0;
    bool millisecond = false;
    {
        std::lock_guard<std::recursive_mutex> lock(impl_->mu);
        Impl& d = *impl_;
        // Every read crosses the bus, and the machine's clock goes on meanwhile.
        if (++d.readsThisMillisecond == kReadsPerMillisecond) {
            d.readsThisMillisecond = 0;
            millisecond = true;
        }
        // The offset must lie inside the block and be aligned to the width. A width of 2 at 0x102
        // is accepted; at 0x101 it is logged and the read returns 0.
        if ((width != 1 && width != 2 && width != 4) || (offset & (width - 1)) || offset >= kRegisterBlockSize) {
            d.Fault("register read of width %u at 0x%X", width, offset);
        } else {
            // A byte or halfword read goes through ReadReg for the whole register, so it has the
            // same side effects. For offset 0x103 at width 1, the shift is 24 and the top byte is
            // returned.
            v = d.ReadReg(offset & ~3u);
            const uint32_t shift = (offset & 3) * 8;
            if (width != 4) v = (v >> shift) & (width == 1 ? 0xFFu : 0xFFFFu);
        }
    }
    // Outside the board's lock: the clock wakes the machine's waiters.
    if (millisecond) PlatAdvanceClock(1);
    return v;
}

void Board::Write(uint32_t offset, uint32_t value, uint32_t width) {
    std::lock_guard<std::recursive_mutex> lock(impl_->mu);
    Impl& d = *impl_;
    if ((width != 1 && width != 2 && width != 4) || (offset & (width - 1)) || offset >= kRegisterBlockSize) {
        d.Fault("register write of width %u at 0x%X", width, offset);
        return;
    }
    uint32_t reg = offset & ~3u;
    if (width != 4) {
        uint32_t shift = (offset & 3) * 8;
        uint32_t mask = (width == 1 ? 0xFFu : 0xFFFFu) << shift;
        // A partial write merges into the stored word. A stored 0x11223344 with byte 0xAA written
        // at offset+1 (shift 8) becomes 0x1122AA44.
        value = (d.regs[reg / 4] & ~mask) | ((value << shift) & mask);
    }
    d.WriteReg(reg, value, WriteSource::Direct);
}

// Computes a register's value without running the engine, moving the raster or touching the spin
// guard. The offset is masked with kRegisterBlockSize - 4.
uint32_t Board::Peek(uint32_t reg) const {
    std::lock_guard<std::recursive_mutex> lock(impl_->mu);
    return impl_->Compute(reg & (kRegisterBlockSize - 4));
}

// Stores the raw word while bypassing WriteReg: nothing is logged, writeSerial does not advance,
// and the register's side effects do not happen.
void Board::Poke(uint32_t reg, uint32_t value) {
    std::lock_guard<std::recursive_mutex> lock(impl_->mu);
    impl_->regs[(reg & (kRegisterBlockSize - 4)) / 4] = value;
}

// ---- work -----------------------------------------------------------------------------------

void Board::Impl::Submit(const Work& w) {
    // The Start and End counts let DLP_START and DLP_END show pending work. Immediate mode runs
    // everything now and Behind catches up, while Lazy and Stepwise leave the work for later
    // polls.
    queue.push_back(w);
    if (w.kind == Work::Start) ++startsQueued;
    if (w.kind == Work::End) ++endsQueued;
    if (mode == EngineMode::Immediate) Run();
    if (mode == EngineMode::Behind) CatchUp();
}

void Board::Impl::Queue(const Work& w, WriteSource source) {
    // A packet's operation runs in its place in the display list.
    if (source == WriteSource::Packet)
        Do(w);
    else
        Submit(w);
}

void Board::Impl::Do(const Work& w) {
    // Advancing workSerial tells SpinGuard that progress was made. Each item of work re-arms the
    // afterglow.
    ++workSerial;
    switch (w.kind) {
    case Work::Op2D:
        Execute2D(w.blit);
        break;
    case Work::Draw3D:
        ExecuteDraw(*w.draw);
        break;
    case Work::Start:
        // A Start only sets the read position; the next End processes packets from there.
        readPos = w.value & ~(DLP_START_BUSY | DLP_END_REACHED);
        break;
    case Work::End:
        ProcessTo(w.value & ~DLP_END_REACHED);
        break;
    }
    if (busyPolls) afterglow = busyPolls;
}

// The counters drop before the work runs, so registers computed during it no longer count this
// item.
void Board::Impl::DoOldest() {
    Work w = queue.front();
    queue.pop_front();
    if (w.kind == Work::Start) --startsQueued;
    if (w.kind == Work::End) --endsQueued;
    Do(w);
}

// running stops re-entry: a packet that writes a register while work runs only queues more work,
// which the outer caller picks up.
void Board::Impl::RunOne() {
    if (running || queue.empty()) return;
    running = true;
    DoOldest();
    running = false;
}

// For an End lying more than 16 bytes past readPos, runs the single 16-byte packet at readPos and
// leaves the End queued. Otherwise it does the whole item. With readPos 0x100 and end 0x140, it
// steps through 0x100, 0x110 and 0x120, then DoOldest handles 0x130. Returns false when nothing
// could run.
bool Board::Impl::StepOne() {
    if (running || queue.empty()) return false;
    running = true;
    const Work& w = queue.front();
    const uint32_t end = w.value & ~DLP_END_REACHED;
    if (w.kind == Work::End && end > readPos && end - readPos > 16 && InMemory(uint64_t(cfg.screenOffset) + end, 0)) {
        const uint32_t offset = readPos;
        readPos += 16;
        ExecutePacket(offset);
        if (busyPolls) afterglow = busyPolls;
    } else {
        DoOldest(); // the last packet of a list, or a whole piece of other work
    }
    running = false;
    return true;
}

// Steps until no more than packetsBehind unread entries remain, or until StepOne can do nothing.
void Board::Impl::CatchUp() {
    while (unread.size() > packetsBehind && StepOne()) {
    }
}

void Board::Impl::Run() {
    // Packets that write the start or end register queue more work; the outer loop does it.
    if (running) return;
    running = true;
    while (!queue.empty()) DoOldest();
    running = false;
}

void Board::SetMode(EngineMode mode) {
    std::lock_guard<std::recursive_mutex> lock(impl_->mu);
    impl_->mode = mode;
    // A switch to Immediate or Behind is applied at once to work that is already queued.
    if (mode == EngineMode::Immediate) impl_->Run();
    if (mode == EngineMode::Behind) impl_->CatchUp();
}

void Board::SetRasterise(bool on) {
    std::lock_guard<std::recursive_mutex> lock(impl_->mu);
    impl_->rasterise = on;
}

void Board::SetNoEngine(bool noEngine) {
    std::lock_guard<std::recursive_mutex> lock(impl_->mu);
    impl_->noEngine = noEngine;
}

void Board::SetPacketsBehind(uint32_t packets) {
    std::lock_guard<std::recursive_mutex> lock(impl_->mu);
    impl_->packetsBehind = packets;
}

void Board::SetPollsPerStep(uint32_t polls) {
    std::lock_guard<std::recursive_mutex> lock(impl_->mu);
    // A value of 0 is taken as 1, so every allowed poll steps.
    impl_->pollsPerStep = polls ? polls : 1;
    impl_->pollsSinceStep = 0;
}

void Board::SetRhythm(std::function<bool()> works) {
    std::lock_guard<std::recursive_mutex> lock(impl_->mu);
    impl_->rhythm = std::move(works);
}

uint64_t Board::OverwrittenUnreadWords() const {
    std::lock_guard<std::recursive_mutex> lock(impl_->mu);
    return impl_->overwrittenUnread;
}

void Board::SetBusyPolls(uint32_t polls) {
    std::lock_guard<std::recursive_mutex> lock(impl_->mu);
    impl_->busyPolls = polls;
    // Setting 0 also drops any afterglow still counting down.
    if (polls == 0) impl_->afterglow = 0;
}

void Board::SetSpinLimit(uint32_t polls) {
    std::lock_guard<std::recursive_mutex> lock(impl_->mu);
    impl_->spinLimit = polls;
}

void Board::SetSpinFailureHandler(SpinFailureHandler handler) {
    std::lock_guard<std::recursive_mutex> lock(impl_->mu);
    impl_->spinHandler = std::move(handler);
}

void Board::RunPending() {
    std::lock_guard<std::recursive_mutex> lock(impl_->mu);
    impl_->Run();
}

void Board::SetRasterStep(uint32_t lines) {
    std::lock_guard<std::recursive_mutex> lock(impl_->mu);
    impl_->rasterStep = lines;
}

void Board::SetRasterLine(uint32_t line) {
    std::lock_guard<std::recursive_mutex> lock(impl_->mu);
    // The given line is wrapped to the frame length, visible lines plus blank lines.
    impl_->display.rasterLine = line % (impl_->cfg.height + impl_->cfg.blankLines);
}

DisplayState Board::Display() const {
    std::lock_guard<std::recursive_mutex> lock(impl_->mu);
    return impl_->display;
}

void Board::MapBusMemory(uint32_t busBase, const uint8_t* memory, uint32_t size) {
    std::lock_guard<std::recursive_mutex> lock(impl_->mu);
    impl_->busBase = busBase;
    // Only the pointer is kept. The memory must stay valid for as long as bus-master copies may
    // run.
    impl_->busMemory = memory;
    impl_->busSize = size;
}

// ---- board memory -----------------------------------------------------------------------------

namespace {
// memcpy allows unaligned addresses and uses host byte order; StorePixel mirrors it.
uint32_t LoadPixel(const uint8_t* p, uint32_t bpp) {
    if (bpp == 1) return *p;
    if (bpp == 2) {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
void StorePixel(uint8_t* p, uint32_t bpp, uint32_t value) {
    if (bpp == 1) {
        *p = uint8_t(value);
    } else if (bpp == 2) {
        uint16_t v = uint16_t(value);
        std::memcpy(p, &v, 2);
    } else {
        std::memcpy(p, &value, 4);
    }
}
} // namespace

static uint64_t PixelAt(const Board& b, uint32_t offset, uint32_t pitch, uint32_t x, uint32_t y) {
    // Example: offset 0, pitch 1280, 2 bytes per pixel, at (10, 3) gives 3*1280 + 20 = 3860. Only
    // the end of board memory is checked here, not the screen's width.
    uint64_t a = uint64_t(offset) + uint64_t(y) * pitch + uint64_t(x) * b.BytesPerPixel();
    if (a + b.BytesPerPixel() > b.MemorySize()) throw std::out_of_range("board: pixel outside board memory");
    return a;
}

uint32_t Board::ReadPixel(uint32_t offset, uint32_t pitch, uint32_t x, uint32_t y) const {
    return LoadPixel(impl_->mem + PixelAt(*this, offset, pitch, x, y), BytesPerPixel());
}

void Board::WritePixel(uint32_t offset, uint32_t pitch, uint32_t x, uint32_t y, uint32_t value) {
    StorePixel(impl_->mem + PixelAt(*this, offset, pitch, x, y), BytesPerPixel(), value);
}

// Each pixel is checked separately, so a rectangle that crosses the end of memory writes its
// earlier pixels before the throw.
void Board::FillRect(uint32_t offset, uint32_t pitch, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                     uint32_t value) {
    for (uint32_t j = 0; j < h; ++j)
        for (uint32_t i = 0; i < w; ++i) WritePixel(offset, pitch, x + i, y + j, value);
}

std::vector<uint32_t> Board::ReadRect(uint32_t offset, uint32_t pitch, uint32_t x, uint32_t y, uint32_t w,
                                      uint32_t h) const {
    std::vector<uint32_t> out;
    out.reserve(size_t(w) * h);
    for (uint32_t j = 0; j < h; ++j)
        for (uint32_t i = 0; i < w; ++i) out.push_back(ReadPixel(offset, pitch, x + i, y + j));
    return out;
}

uint32_t Board::ScreenPixel(uint32_t x, uint32_t y) const {
    // Checked against the current mode, which SetScreenMode may have changed.
    if (x >= Width() || y >= Height()) throw std::out_of_range("board: pixel outside the screen");
    return ReadPixel(ScreenOffset(), ScreenPitch(), x, y);
}

void Board::SetScreenPixel(uint32_t x, uint32_t y, uint32_t value) {
    if (x >= Width() || y >= Height()) throw std::out_of_range("board: pixel outside the screen");
    WritePixel(ScreenOffset(), ScreenPitch(), x, y, value);
}

// ---- logs ---------------------------------------------------------------------------------------

std::vector<RegisterWrite> Board::Writes() const {
    // Returns a copy taken under the lock, so callers can read it while the board keeps logging.
    std::lock_guard<std::recursive_mutex> lock(impl_->mu);
    return impl_->writes;
}

std::vector<PacketRecord> Board::Packets() const {
    std::lock_guard<std::recursive_mutex> lock(impl_->mu);
    return impl_->packets;
}

std::vector<DrawEvent> Board::DrawEvents() const {
    std::lock_guard<std::recursive_mutex> lock(impl_->mu);
    return impl_->draws;
}

std::vector<std::string> Board::Faults() const {
    std::lock_guard<std::recursive_mutex> lock(impl_->mu);
    return impl_->faults;
}

void Board::ClearLogs() {
    // Empties the four logs only; the queue, the registers and the overwritten-unread count are
    // kept.
    std::lock_guard<std::recursive_mutex> lock(impl_->mu);
    impl_->writes.clear();
    impl_->packets.clear();
    impl_->draws.clear();
    impl_->faults.clear();
}

RingState Board::Ring() const {
    std::lock_guard<std::recursive_mutex> lock(impl_->mu);
    const Impl& d = *impl_;
    RingState s;
    s.readOffset = d.readPos;
    s.endOffset = d.regs[reg::DLP_END / 4] & ~DLP_END_REACHED;
    s.startOffset = d.regs[reg::DLP_START / 4] & ~DLP_START_BUSY;
    s.startPending = d.startsQueued != 0;
    // Derived through Compute, so it matches what a DLP_END read would show, without that read's
    // side effects.
    s.endReached = (d.Compute(reg::DLP_END) & DLP_END_REACHED) != 0;
    s.queued = d.queue.size();
    return s;
}

} // namespace sim
