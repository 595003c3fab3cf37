// The simulated Windows 95 display driver of the board: answers ExtEscape and
// GetDeviceCaps on display DCs (plugged into GDI with PlatSetDisplayDriver), hands out
// off-screen board memory, describes the board and owns the display-list ring record.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "drv/icd_escapes.h"
#include "drv/vx4_ring.h"
#include "plat/display.h"
#include "win32/dci.h"
#include "vx4/board.h"
#include "vx4/sim_api.h"

namespace sim {

struct DisplayConfig {
    // Escapes the driver answers; QUERYESCSUPPORT answers from this set. An escape
    // outside it answers 0 (and is logged).
    std::set<int> supportedEscapes = {8 /* QUERYESCSUPPORT */, ESC_ICD_ALLOC_OFFSCREEN, ESC_ICD_FREE_OFFSCREEN,
                                      ESC_ICD_GET_BOARD_INFO,   ESC_ICD_GET_DLP_CONTROL, ESC_ICD_ATTACH,
                                      ESC_ICD_DETACH};
    uint32_t boardVariant = 5;         // IcdBoardInfo word 8
    uint32_t offscreenAlignment = 16;  // off-screen blocks start and grow in these steps (16 or more)
    int refreshRate = 60;              // GetDeviceCaps(VREFRESH)
    // GetDeviceCaps(BITSPIXEL) of a mode the board's pixels cannot show (4: a 16-colour mode);
    // 0: the board's own depth.
    int bitsPerPixel = 0;
    // The modes EnumDisplaySettingsA lists, in this order.
    std::vector<PlatDisplayMode> modes;
};

// One escape as the driver received and answered it.
struct EscapeRecord {
    int code;
    std::vector<uint8_t> input; // the inSize input bytes
    int outSize;                // -1 when the caller gave none (Escape)
    int answer;
};

// The arguments of one escape, handed to a handler.
struct EscapeCall {
    int code;
    int inSize;
    const void* in;
    int outSize; // -1: unknown
    void* out;
};
using EscapeHandler = std::function<int(const EscapeCall& call)>;

// An escape's answer of one value: copied out when the caller's buffer holds it (1), else 0.
template <typename T>
int PutValue(const EscapeCall& c, const T& value) {
    if (!c.out || (c.outSize >= 0 && size_t(c.outSize) < sizeof value)) return 0;
    std::memcpy(c.out, &value, sizeof value);
    return 1;
}

// The handle of a freed block that waits until the chip is past it.
inline constexpr int32_t kWaitingHandle = -1;

struct OffscreenAllocation {
    int32_t handle; // kWaitingHandle while it waits for the chip
    uint32_t offset; // board offset
    uint32_t size;   // bytes reserved (the request rounded up to the alignment)
};

// Holds the Win16 lock for the driver's own use of the chip.
class SIM_API ChipLock {
public:
    ChipLock();
    ~ChipLock();
    ChipLock(const ChipLock&) = delete;
    ChipLock& operator=(const ChipLock&) = delete;
};

class SIM_API DisplayDriver {
public:
    // Sets up the ring record over the board's four buffers and points the chip's
    // display-list processor at buffer 0.
    explicit DisplayDriver(Board& board, const DisplayConfig& config = {});
    ~DisplayDriver();
    DisplayDriver(const DisplayDriver&) = delete;
    DisplayDriver& operator=(const DisplayDriver&) = delete;

    Board& board() const { return board_; }
    // The hooks to install with PlatSetDisplayDriver (valid for the driver's lifetime).
    const DisplayDriverHooks* Hooks() const { return &hooks_; }

    // What GDI calls.
    int Escape(int code, int inSize, const void* in, int outSize, void* out);
    int DeviceCaps(int index) const;
    void SetModes(std::vector<PlatDisplayMode> modes);
    bool Mode(DWORD index, PlatDisplayMode* mode) const;
    // Switches the board's screen to the mode (ChangeDisplaySettings); false when the
    // board cannot show it.
    bool SetMode(const PlatDisplayMode& mode);

    // ---- escape table ----------------------------------------------------------------
    // Installs (or replaces) the handler of an escape and marks it supported.
    void SetEscapeHandler(int code, EscapeHandler handler);
    void SetSupported(int code, bool supported);
    bool Supported(int code) const;
    std::vector<EscapeRecord> EscapeLog() const;
    void ClearEscapeLog();

    // ---- failure injection ------------------------------------------------------------
    void FailBoardInfo(bool fail);   // ESC_ICD_GET_BOARD_INFO answers 0
    void FailDlpControl(bool fail);  // ESC_ICD_GET_DLP_CONTROL answers 0
    // The nth allocation from now fails (1: the next one); 0 cancels.
    void FailAllocation(unsigned nth);

    // ---- off-screen memory --------------------------------------------------------------
    // A block freed waits until the chip is past the work handed over before the free (the
    // ring's hand-over numbers, drv/vx4_ring.h); every allocation and free first gives back
    // what the chip is past, and an allocation that finds no room waits for the oldest, under
    // the Win16 lock that every writer of the ring hands its work over under.
    std::vector<OffscreenAllocation> OffscreenBlocks() const; // live blocks by offset
    uint32_t OffscreenFreeBytes() const;  // neither live nor waiting
    uint32_t OffscreenWaitingBytes() const;
    // The look an allocation makes: gives back the blocks the chip is past.
    void ReclaimOffscreen();
    // Before the processor draws on `area` of the screen (GDI; screen pixels), the driver
    // waits, as the board's driver serialises its own drawing with the engine, until the
    // chip is past the work handed over so far, unless that work cannot reach the area: its
    // lists in the ring draw elsewhere (ring_reader.h) and no register-path work is left to
    // run. With no area (the clear of a mode set, all of the screen's memory) it always
    // waits. A chip that shows no work for the wait's bound is drawn over.
    void AwaitEngineForScreen(const RECT* area = nullptr);
    // Misuse the driver noticed (double free, unknown handle, short payloads ...).
    std::vector<std::string> Errors() const;
    void ClearErrors();

    // ---- DCI ----------------------------------------------------------------------------------
    // The primary surface as DCI describes it: the board's screen, its first pixel's
    // linear address in the surface word.
    DCISURFACEINFO PrimarySurface() const;
    // The same screen as GDI draws into it.
    DisplaySurface Screen() const;

    // ---- the display-list ring record -----------------------------------------------------
    DlpControl* RingControl() { return ring_; }
    // Moves the record, with the hand-over numbers that follow it (DlpRingRecord), to `to`
    // (the DirectDraw half of the driver keeps it inside the block it shares with the
    // DirectDraw driver); ESC_ICD_GET_DLP_CONTROL answers the new place. nullptr moves it
    // back into the driver.
    void MoveRingControl(DlpControl* to);

private:
    int QueryEscSupport(const EscapeCall& c);
    int AllocOffscreen(const EscapeCall& c);
    int FreeOffscreen(const EscapeCall& c);
    int GetBoardInfo(const EscapeCall& c);
    int GetDlpControl(const EscapeCall& c);
    void Error(std::string message);
    ChipRing Chip() const;
    bool RingMayDrawOn(const RECT& area) const;
    bool PlaceOffscreen(uint32_t size, uint32_t* offset) const;
    bool PlaceWhenPast(std::unique_lock<std::mutex>& lock, uint32_t size, uint32_t* offset);
    void GiveOffscreenBack(uint32_t offset) { blocks_.erase(offset); }

    Board& board_;
    DisplayConfig cfg_;
    DisplayDriverHooks hooks_;
    alignas(16) DlpRingRecord ownRing_;
    DlpControl* ring_ = &ownRing_.control;

    mutable std::mutex mu_;
    std::map<int, EscapeHandler> handlers_;
    std::vector<EscapeRecord> log_;
    std::vector<std::string> errors_;
    bool failBoardInfo_ = false;
    bool failDlpControl_ = false;
    unsigned failAllocationIn_ = 0;
    std::map<uint32_t, OffscreenAllocation> blocks_; // by offset, live and waiting
    ChipWaitingFifo<uint32_t> waiting_;             // offsets of freed blocks the chip may still use
    std::set<int32_t> freedHandles_;
    int32_t nextHandle_ = 0x101;
};

} // namespace sim
