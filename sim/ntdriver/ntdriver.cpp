// The simulated NT display driver and the NT ICD client.

#include "ntdriver/ntdriver.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include "plat/nteng.h"

// What the driver's own waits know of the chip (the board's watch is in the device record).
// Where the server's objects are linked into the same program (the NT build's tests), the
// driver and the server it loaded share the server's record.
namespace {
ChipWatchRecord gNtDriverChipWatch;
}
__attribute__((weak)) ChipWatchRecord& ModuleChipWatch() { return gNtDriverChipWatch; }

namespace sim {

// ---- client memory --------------------------------------------------------------------------------

ClientMemory::ClientMemory(size_t bytes, PlatNtAccess access) : bytes_(bytes) {
    const size_t page = (size_t)sysconf(_SC_PAGESIZE);
    const size_t span = (bytes + page - 1) / page * page;
    mapped_ = span + 2 * page;
    base_ = static_cast<uint8_t*>(mmap(nullptr, mapped_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    mprotect(base_ + page, span, PROT_READ | PROT_WRITE);
    data_ = base_ + page + (span - bytes);
    memset(data_, 0, bytes);
    PlatNtAddClientRange(data_, bytes, access);
}

ClientMemory::~ClientMemory() {
    PlatNtRemoveClientRange(data_);
    munmap(base_, mapped_);
}

// ---- the display driver -----------------------------------------------------------------------------

namespace {

NtDisplayDriver* gDriver = nullptr; // the callbacks' way back to the driver

ULONG FormatOf(uint32_t bytesPerPixel) {
    return bytesPerPixel == 1 ? BMF_8BPP : bytesPerPixel == 2 ? BMF_16BPP : BMF_32BPP;
}

} // namespace

NtDisplayDriver::NtDisplayDriver(Board& board, const NtIcdExports& icd, const NtDriverOptions& options)
    : board_(board), icd_(icd), device_(std::make_unique<NtDeviceRecord>()) {
    gDriver = this;
    NtDeviceRecord& d = *device_;
    d.enabled = 1;
    d.bitmapFormat = FormatOf(board.BytesPerPixel());
    // The chip counts display-list offsets from the screen's first pixel.
    for (int i = 0; i < 4; ++i) {
        NtRingDescriptor& r = d.rings[i];
        r.base = board.Memory() + board.RingBufferOffset(i);
        r.limit = r.base + board.RingBufferSize();
        r.write = r.base;
        r.startOffset = board.RingBufferOffset(i) - board.ScreenOffset();
        r.endOffset = r.startOffset;
    }
    d.currentRing = &d.rings[0];
    d.startPending = 1;
    // The driver's own waits share the board's watch of the chip with the server's.
    ChipWaitKnowRing(board.RingBufferSize(), d.watch);
    screenHandle_ = PlatNtCreateDeviceSurface(&d, (LONG)board.Width(), (LONG)board.Height(), d.bitmapFormat,
                                              reinterpret_cast<void*>(board.ScreenBase()), (LONG)board.ScreenPitch());
    d.screenSurface = screenHandle_;
    screen_ = EngLockSurface(screenHandle_);
    setMode(options);
}

NtDisplayDriver::~NtDisplayDriver() {
    if (screen_) EngUnlockSurface(screen_);
    EngDeleteSurface(screenHandle_);
    if (gDriver == this) gDriver = nullptr;
}

void NtDisplayDriver::setMode(const NtDriverOptions& o) {
    NtModeRecord m{};
    m.layout = o.layout;
    m.hwAccel = o.hwAccel;
    m.displayList = o.displayList;
    m.options = o.options;
    m.screenPitch = board_.ScreenPitch();
    m.bitsPerPixel = board_.BytesPerPixel() * 8;
    m.frameBuffer = board_.MemoryBase();
    m.registers = board_.RegisterBase();
    m.displayListMemory = board_.ScreenBase();
    m.boardVariant = o.boardVariant;
    if (o.callbacks) {
        m.allocate = Allocate;
        m.free = Free;
    }
    mode_ = m;
    icd_.setMode(&mode_);
}

uint32_t NtDisplayDriver::escape(uint32_t code, uint32_t inSize, const void* in, uint32_t outSize, void* out) {
    return icd_.escape(screen_, code, inSize, in, outSize, out);
}

uint32_t NtDisplayDriver::command(HWND window, uint32_t subcommand, uintptr_t target, uintptr_t context,
                                  int32_t pixelFormat, uintptr_t* output) {
    IcdNtCommand cmd{};
    cmd.head.command = subcommand;
    cmd.head.pwo = PlatNtWindowObject(window);
    cmd.head.pxo = xlate_;
    cmd.target = target;
    cmd.context = context;
    cmd.pixelFormat = pixelFormat;
    uintptr_t made = 0;
    const uint32_t result = escape(0x1100, sizeof cmd, &cmd, sizeof made, &made);
    if (output) *output = made;
    return result;
}

int32_t NtDisplayDriver::describePixelFormat(int32_t index, uint32_t size, PIXELFORMATDESCRIPTOR* pfd) {
    return icd_.describePixelFormat(device_.get(), index, size, pfd);
}

BOOL NtDisplayDriver::setPixelFormat(HWND window, int32_t index) { return icd_.setPixelFormat(screen_, index, window); }

BOOL NtDisplayDriver::swapBuffers(HWND window) { return icd_.swapBuffers(screen_, PlatNtWindowObject(window)); }

uint32_t NtDisplayDriver::freeAllBuffers() { return icd_.freeAllBuffers(device_.get()); }

void NtDisplayDriver::placeWindow(HWND window, const RECTL& client, const std::vector<RECTL>& visible) {
    PlatNtSetWindowClip(window, client, visible);
}

void NtDisplayDriver::destroyWindow(HWND window) { PlatNtDestroyWindow(window); }

size_t NtDisplayDriver::liveBlocks() const { return blocks_.size() - waiting_.Size(); }

ChipRing NtDisplayDriver::chip() const { return ChipRing{board_.RegisterBase(), &device_->progress}; }

void NtDisplayDriver::reclaim() {
    ChipGiveBackPast(chip(), waiting_, [this](uint32_t offset) { giveBack(offset); });
}

void NtDisplayDriver::reassign(NtMemoryBlock* block) { block->id = nextId_++; }

// First fit over the board's off-screen heap, 16-byte aligned; blocks that wait for the chip
// are not free yet.
NtMemoryBlock* NtDisplayDriver::place(uint32_t bytes) {
    const uint32_t size = (bytes + 15) & ~15u;
    uint32_t at = board_.HeapOffset();
    const uint64_t end = (uint64_t)board_.HeapOffset() + board_.HeapCapacity();
    for (const auto& [offset, block] : blocks_) {
        if ((uint64_t)at + size <= offset) break;
        at = std::max(at, offset + ((block->driverWords[0] + 15) & ~15u));
    }
    if (!size || (uint64_t)at + size > end) return nullptr;
    auto block = std::make_unique<NtMemoryBlock>();
    block->driverWords[0] = size;
    block->offset = at;
    block->id = nextId_++;
    NtMemoryBlock* raw = block.get();
    blocks_[at] = std::move(block);
    return raw;
}

// What the chip is past comes back first; with no room, the oldest block waiting for the
// chip is waited for (drv/vx4_ring.h) and the allocation made again.
NtMemoryBlock* WINAPI NtDisplayDriver::Allocate(NtDeviceRecord*, uint32_t bytes) {
    NtDisplayDriver* d = gDriver;
    if (!d) return nullptr;
    d->requests_.push_back(bytes);
    if (d->failAllocations_) {
        --d->failAllocations_;
        return nullptr;
    }
    NtMemoryBlock* got = nullptr;
    ChipAllocate(d->chip(), d->waiting_, [&] { return (got = d->place(bytes)) != nullptr; },
                 [d](uint32_t offset) { d->giveBack(offset); });
    return got;
}

// A block given back waits until the chip is past the work handed over by now: a chip that
// runs late never draws into the block's next owner.
uint32_t WINAPI NtDisplayDriver::Free(NtDeviceRecord*, NtMemoryBlock* block) {
    NtDisplayDriver* d = gDriver;
    if (!d || !block) return 0;
    auto it = d->blocks_.find(block->offset);
    if (it == d->blocks_.end() || it->second.get() != block || block->driverWords[1]) return 0;
    block->driverWords[1] = 1; // waiting
    ChipGiveBackWhenPast(d->chip(), d->waiting_, block->offset, [d](uint32_t offset) { d->giveBack(offset); });
    return 1;
}

// ---- the NT ICD client ---------------------------------------------------------------------------------

NtIcdClient::NtIcdClient(NtDisplayDriver& driver) : driver_(driver), batch_(ICD_BATCH_BYTES) {}
NtIcdClient::~NtIcdClient() = default;

IcdContext* NtIcdClient::createContext(HWND window, int32_t pixelFormat) {
    auto memory = std::make_unique<ClientMemory>(sizeof(IcdContext));
    auto* gc = memory->as<IcdContext>();
    uintptr_t made = 0;
    if (!driver_.command(window, ICDCMD_CREATECONTEXT, 0, reinterpret_cast<uintptr_t>(gc), pixelFormat, &made) ||
        made != reinterpret_cast<uintptr_t>(gc))
        return nullptr;
    contexts_[gc] = std::move(memory);
    return gc;
}

uint32_t NtIcdClient::makeCurrent(IcdContext* gc, HWND window) {
    return driver_.command(window, ICDCMD_SETCONTEXT, 0, reinterpret_cast<uintptr_t>(gc));
}

uint32_t NtIcdClient::attention(IcdContext* gc, HWND window, IcdBatch& batch) {
    memcpy(batch_.data(), batch.data(), ICD_BATCH_BYTES);
    return driver_.command(window, ICDCMD_ATTENTION, reinterpret_cast<uintptr_t>(batch_.data()),
                           reinterpret_cast<uintptr_t>(gc));
}

uint32_t NtIcdClient::release(IcdContext* gc, HWND window) {
    return driver_.command(window, ICDCMD_RELEASECONTEXT, reinterpret_cast<uintptr_t>(gc), 0);
}

uint32_t NtIcdClient::deleteContext(IcdContext* gc, HWND window) {
    const uint32_t result = driver_.command(window, ICDCMD_DELETECONTEXT, reinterpret_cast<uintptr_t>(gc), 0);
    if (result) contexts_.erase(gc);
    return result;
}

} // namespace sim
