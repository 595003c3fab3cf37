// The board's NT display driver as the server meets it: its device record with the four
// ring descriptors over the board's display-list buffers, the screen surface, the mode
// record handed to IcdSetMode (allocate and free callbacks with block ids over the board's
// off-screen heap), escapes forwarded with the OPENGLCMD header the platform fills in, and
// windows whose moves, resizes and ends reach the server as window-object callbacks.
// Beside it, the NT ICD client: context records and batches in guarded client memory.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "drv/nt_icd.h"
#include "drv/vx4_ring.h"
#include "icdclient/icdclient.h"
#include "ntdriver/client_memory.h"
#include "vx4/board.h"
#include "vx4/sim_api.h"
#include "win32/gdi.h"

namespace sim {

// The exports the driver binds by name.
struct NtIcdExports {
    BOOL(WINAPI* checkVersion)(uint32_t, uint32_t);
    int32_t(WINAPI* describePixelFormat)(NtDeviceRecord*, int32_t, uint32_t, PIXELFORMATDESCRIPTOR*);
    uint32_t(WINAPI* escape)(SURFOBJ*, uint32_t, uint32_t, const void*, uint32_t, void*);
    uint32_t(WINAPI* freeAllBuffers)(NtDeviceRecord*);
    void(WINAPI* setMode)(const NtModeRecord*);
    BOOL(WINAPI* setPixelFormat)(SURFOBJ*, int32_t, HWND);
    BOOL(WINAPI* swapBuffers)(SURFOBJ*, WNDOBJ*);
};

struct NtDriverOptions {
    uint32_t hwAccel = 0;     // DrvData word 1
    uint32_t displayList = 0; // word 2
    uint32_t options = 0;     // word 3
    uint32_t layout = 0;      // word 0
    uint32_t boardVariant = 0; // word 17
    bool callbacks = true;    // words 11 and 12 set
};

class SIM_API NtDisplayDriver {
public:
    NtDisplayDriver(Board& board, const NtIcdExports& icd, const NtDriverOptions& options = {});
    ~NtDisplayDriver();
    NtDisplayDriver(const NtDisplayDriver&) = delete;
    NtDisplayDriver& operator=(const NtDisplayDriver&) = delete;

    NtDeviceRecord& device() { return *device_; }
    const NtModeRecord& modeRecord() const { return mode_; }
    // IcdSetMode with the record built from the options (again, after changing them).
    void setMode(const NtDriverOptions& options);

    // Forwarded entries.
    uint32_t escape(uint32_t code, uint32_t inSize, const void* in, uint32_t outSize, void* out);
    // OPENGL_CMD for a window: the platform's header (window object, translation) first.
    uint32_t command(HWND window, uint32_t subcommand, uintptr_t target, uintptr_t context, int32_t pixelFormat = 0,
                     uintptr_t* output = nullptr);
    int32_t describePixelFormat(int32_t index, uint32_t size, PIXELFORMATDESCRIPTOR* pfd);
    BOOL setPixelFormat(HWND window, int32_t index);
    BOOL swapBuffers(HWND window);
    uint32_t freeAllBuffers();

    // Windows: client rectangle and visible rectangles in screen pixels.
    void placeWindow(HWND window, const RECTL& client, const std::vector<RECTL>& visible);
    void destroyWindow(HWND window);
    void setTranslation(XLATEOBJ* xlate) { xlate_ = xlate; }

    // Off-screen blocks lent and not given back, and the sizes asked for.
    size_t liveBlocks() const;
    // Blocks given back that wait until the chip is past the work handed over before them;
    // and the look that gives back those it is past (every allocation and free makes one).
    size_t waitingBlocks() const { return waiting_.Size(); }
    void reclaim();
    const std::vector<uint32_t>& requests() const { return requests_; }
    // The next `n` allocations fail (0) or give a block at offset 0.
    void failAllocations(uint32_t n) { failAllocations_ = n; }
    // Gives a lent block to somebody else (its id changes).
    void reassign(NtMemoryBlock* block);

private:
    static NtMemoryBlock* WINAPI Allocate(NtDeviceRecord* device, uint32_t bytes);
    static uint32_t WINAPI Free(NtDeviceRecord* device, NtMemoryBlock* block);
    ChipRing chip() const;
    NtMemoryBlock* place(uint32_t bytes);
    void giveBack(uint32_t offset) { blocks_.erase(offset); }

    Board& board_;
    NtIcdExports icd_;
    std::unique_ptr<NtDeviceRecord> device_;
    HSURF screenHandle_ = 0;
    SURFOBJ* screen_ = nullptr;
    NtModeRecord mode_{};
    XLATEOBJ* xlate_ = nullptr;
    std::map<uint32_t, std::unique_ptr<NtMemoryBlock>> blocks_; // by offset, lent and waiting
    ChipWaitingFifo<uint32_t> waiting_; // offsets of blocks given back while the chip may use them
    std::vector<uint32_t> requests_;
    uint32_t failAllocations_ = 0;
    uint32_t nextId_ = 1;
};

// The ICD client of an NT process: records in guarded client memory, escapes through the
// display driver.
class SIM_API NtIcdClient {
public:
    explicit NtIcdClient(NtDisplayDriver& driver);
    ~NtIcdClient();

    // A zeroed context record in client memory, created on the server; null on failure.
    IcdContext* createContext(HWND window, int32_t pixelFormat);
    uint32_t makeCurrent(IcdContext* gc, HWND window);
    // Copies the batch into the client's 32 KB batch memory and sends it.
    uint32_t attention(IcdContext* gc, HWND window, IcdBatch& batch);
    uint32_t release(IcdContext* gc, HWND window);
    uint32_t deleteContext(IcdContext* gc, HWND window);
    // The client's batch memory (its header receives the query results).
    ClientMemory& batchMemory() { return batch_; }

private:
    NtDisplayDriver& driver_;
    ClientMemory batch_;
    std::map<IcdContext*, std::unique_ptr<ClientMemory>> contexts_;
};

} // namespace sim
