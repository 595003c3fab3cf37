// The simulated VX4 board: board memory (screen, off-screen heap, the four display-list
// buffers), the chip's register block behind the platform's MMIO window, the display-list
// processor, the 2D engine, and the drawing engine that draws the 3D primitives and 2D lines
// it is given (vx4/raster.h) and records each 3D draw. Tests and tools drive and inspect
// it through this class; the system reaches it only through RegRead32/RegWrite32 and the
// addresses the display driver hands out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "drv/vx4_regs.h"
#include "plat/mmio.h"
#include "vx4/sim_api.h"

namespace sim {

// Register offsets from the register block, as the chip decodes them. The registers both
// products program are the engine interface's (drv/vx4_regs.h), which the model takes as
// they stand under its own short names. A register only one product programs is named in
// that product's private header, which the simulated machine does not include (it reaches
// the products through their published interfaces only): the model keeps its own reading
// of each such offset below, and that product's tests, which see both headers, assert that
// the two readings agree.
namespace reg {
// The display controller (only the DirectDraw driver programs it).
constexpr uint32_t DISPLAY_START = 0x28; // write: board offset shown from the next vertical blank
constexpr uint32_t SCAN_BASE = 0x44;
constexpr uint32_t SCAN_COUNT = 0x50;    // SCAN_BASE + the raster line
constexpr uint32_t YUV_CONTROL = 0x2000; // bit 8: takes a new value
// The engine.
constexpr uint32_t STATUS = REG_STATUS;         // busy while any of STATUS_BUSY_BITS (read only)
constexpr uint32_t BUSY_COUNT = REG_BUSY_COUNT; // outstanding work, 0 idle, all ones without engine
constexpr uint32_t DEST_FORMAT = REG_DEST_FORMAT;
constexpr uint32_t SRC_OFFSET = REG_SRC_OFFSET;
constexpr uint32_t DEST_OFFSET = REG_DEST_OFFSET;
constexpr uint32_t TEX_PITCH = REG_TEX_PITCH;
constexpr uint32_t DEPTH_PITCH = REG_DEPTH_PITCH;
constexpr uint32_t SRC_PITCH = REG_SRC_PITCH;
constexpr uint32_t DEST_PITCH = REG_DEST_PITCH;
constexpr uint32_t CMD_2D = REG_CMD_2D;
constexpr uint32_t FG_COLOR = REG_FG_COLOR;
constexpr uint32_t PLANE_MASK = 0x4070;  // the OpenGL server's alone
constexpr uint32_t COLOR_KEY = 0x4074;   // the DirectDraw driver's alone
constexpr uint32_t CLIP_MIN = REG_CLIP_MIN;
constexpr uint32_t CLIP_MAX = REG_CLIP_MAX;
constexpr uint32_t SRC_XY_2D = REG_2D_SRC_XY;
constexpr uint32_t DST_XY_2D = REG_2D_DST_XY; // a write starts the 2D operation
constexpr uint32_t SIZE_2D = REG_2D_SIZE;
constexpr uint32_t DIRECTION_2D = REG_2D_DIRECTION; // bit 0 bottom to top, bit 1 right to left
constexpr uint32_t FLIP_QUEUE = REG_FLIP_QUEUE;     // a plain register the flip packets of DirectDraw write
constexpr uint32_t TEX_LEVEL0 = REG_TEX_LEVEL0;
// Read: the last start written, and bit 30 until the processor takes it (it moves there once
// it has run every list given before).
constexpr uint32_t DLP_START = REG_DLP_START;
// Read: the last end written, and bit 31 once the processor has reached it.
constexpr uint32_t DLP_END = REG_DLP_END;
constexpr uint32_t DEPTH_OFFSET = REG_DEPTH_OFFSET;
constexpr uint32_t FOG_COLOR = REG_FOG_COLOR;
constexpr uint32_t ALPHA_REF = REG_ALPHA_REF;
constexpr uint32_t TEX_EXTRA = REG_TEX_EXTRA;
constexpr uint32_t PRIM_CMD = 0x4168;      // the OpenGL server's alone
constexpr uint32_t FRAGMENT_OPS = REG_FRAGMENT_OPS;
constexpr uint32_t RENDER_MODE = REG_RENDER_MODE;
constexpr uint32_t TEXTURE_MODE = REG_TEXTURE_MODE;
constexpr uint32_t VERTEX0 = REG_VERTEX0;  // group k at VERTEX0 + 0x20 × k: X Y Z W ARGB fog S T
constexpr uint32_t DRAW = REG_DRAW;        // a write draws the primitive in the vertex groups
constexpr uint32_t TEX_ENV_COLOR = 0x41E0; // the OpenGL server's alone
// The bus master (only the DirectDraw driver programs it): copies from system memory (a bus
// address) into board memory.
constexpr uint32_t BM_SOURCE = 0x80D0;  // bus address of the source
constexpr uint32_t BM_DEST = 0x80D4;    // board offset of the destination
constexpr uint32_t BM_CONTROL = 0x80D8; // write (bytes / 8) + BM_START; read BM_BUSY, BM_DONE
} // namespace reg

// The words of the shared registers are the engine interface's too.
using ::DLP_END_REACHED;
using ::DLP_START_BUSY;
using ::STATUS_BUSY_BITS;
// The words of the registers only one product programs, as the model reads them.
constexpr uint32_t DLP_MARKER_HEADER = 0x800C0C0Cu;
constexpr uint32_t DISPLAY_START_OFFSET_MASK = 0x1FFFFFF; // write: the board offset (bits 0-24)
constexpr uint32_t DISPLAY_START_PENDING = 0x80;   // read: a written start is not shown yet
constexpr uint32_t DISPLAY_ACTIVE = 0x20000000u;   // read: clear during the vertical blank
constexpr uint32_t YUV_CONTROL_READY = 0x100;
constexpr uint32_t BM_START = 0x1000000;
constexpr uint32_t BM_COUNT_MASK = 0xFFFFFF;       // 8-byte units
constexpr uint32_t BM_BUSY = 0x10000000;
constexpr uint32_t BM_DONE = 0x20000000;

struct BoardConfig {
    uint32_t memorySize = 8u << 20;
    uint32_t width = 640;
    uint32_t height = 480;
    uint32_t bytesPerPixel = 2;     // 1, 2 or 4
    uint32_t pitch = 0;             // bytes per screen row; 0: width × bytes per pixel
    uint32_t screenOffset = 0x20000; // board offset of the screen's first pixel
    uint32_t ringBufferSize = 0x10000; // bytes of each of the four display-list buffers
    uint32_t heapCapacity = 0;      // bytes of off-screen heap; 0: all memory the layout leaves
    uint32_t blankLines = 45;       // lines of the vertical blank after the visible ones
    // A file that holds board memory, shared by every process that maps it (the processes of
    // one machine draw to one screen); empty: memory of this process alone.
    std::string memoryFile;
    // Bytes kept for the screen before the off-screen heap, so that a larger display mode
    // fits later (SetScreenMode); 0: the configured screen's bytes.
    uint32_t screenReserve = 0;
};

enum class WriteSource : uint8_t { Direct, Packet };

struct RegisterWrite {
    uint32_t reg; // offset from the register block
    uint32_t value;
    WriteSource source;
    bool operator==(const RegisterWrite&) const = default;
};

struct PacketRecord {
    uint32_t ringOffset;  // from the screen's first pixel, as the ring record counts
    uint32_t boardOffset; // from board-memory offset 0
    uint32_t header;
    uint32_t data[3];
    bool marker; // the special header: logged, nothing executed
};

struct DrawEvent {
    uint32_t primCmd, fragmentOps, renderMode, textureMode;
    uint32_t fgColor, alphaRef;
    uint32_t destOffset, destPitch, depthOffset, depthPitch;
    uint32_t clipMin, clipMax, planeMask, texEnvColor;
    uint32_t destFormat, colorKey, texLevel0, texPitch;
    uint32_t vertex[3][8]; // X Y Z W ARGB fog S T of each group
    WriteSource source;
    // The float value of a vertex word (X, Y, W, S, T are floats).
    float VertexFloat(int group, int word) const {
        float f;
        std::memcpy(&f, &vertex[group][word], sizeof f);
        return f;
    }
};

// The display-list processor as the chip sees it.
struct RingState {
    uint32_t readOffset;  // next packet the processor executes (ring offset)
    uint32_t endOffset;   // last end offset written
    uint32_t startOffset; // last start offset written
    bool startPending;    // REG_DLP_START bit 30
    bool endReached;      // REG_DLP_END bit 31
    size_t queued;        // work the chip has been given and not done (lazy mode)
};

enum class EngineMode {
    Immediate, // work is done at the register write that gives it
    Lazy,      // work is done only when a status, busy or display-list register is polled
    Stepwise,  // as Lazy, but each poll does only the oldest piece of outstanding work
    // The display-list processor runs a number of packets behind the ring's writer
    // (SetPacketsBehind): the packets handed over run only while more than that many are
    // unread, and each poll (or each n-th, SetPollsPerStep) runs one more packet or one
    // piece of other work, a start among them.
    Behind,
    Stopped, // nothing is ever done: the engine has hung (RunPending still does it)
};

// The display controller: the raster runs over the visible lines, then the blank; each
// poll of the display start or the scan counter moves it on (time passes while the driver
// waits). A display start written takes effect when the next vertical blank begins.
struct DisplayState {
    uint32_t shownOffset;   // board offset the display shows
    uint32_t pendingOffset; // written, not shown yet
    bool pending;
    uint32_t rasterLine;    // 0 .. height + blankLines − 1
};

class SIM_API Board {
public:
    static constexpr uint32_t kRegisterBlockSize = 0x10000;
    static constexpr uint32_t kRingSlack = 32; // tail words written past a buffer's last packet
    // A register read crosses the bus in about a microsecond: the machine's clock moves on a
    // millisecond for every thousand reads through the register window (Peek is free).
    static constexpr uint32_t kReadsPerMillisecond = 1000;

    explicit Board(const BoardConfig& config = {});
    ~Board();
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    // ---- layout ------------------------------------------------------------------------
    uint8_t* Memory() const;        // board-memory offset 0
    uintptr_t MemoryBase() const;
    uint32_t MemorySize() const;
    uint32_t ScreenOffset() const;
    uintptr_t ScreenBase() const;   // linear address of the screen's first pixel
    uint32_t ScreenPitch() const;
    uint32_t Width() const;
    uint32_t Height() const;
    uint32_t BytesPerPixel() const;
    // A new display mode: the screen at the same offset with a packed pitch. False (nothing
    // changes) when it does not fit the bytes kept for the screen or the depth is not 1, 2
    // or 4 bytes.
    bool SetScreenMode(uint32_t width, uint32_t height, uint32_t bytesPerPixel);
    uint32_t HeapOffset() const;    // board offset of the off-screen heap
    uint32_t HeapCapacity() const;
    uint32_t RingBufferOffset(int index) const; // board offset of display-list buffer 0..3
    uint32_t RingBufferSize() const;
    uintptr_t RegisterBase() const; // linear address of the register block (no access)
    const MmioWindow* Window() const; // the window to register with PlatSetMmioWindow

    // ---- the register interface (what the MMIO window reaches) ---------------------------
    // Offsets from the register block; width 1, 2 or 4, naturally aligned. Polling reads
    // (status, busy count, display-list start and end) do the lazy mode's work and are
    // watched by the spin guard.
    uint32_t Read(uint32_t offset, uint32_t width = 4);
    void Write(uint32_t offset, uint32_t value, uint32_t width = 4);
    // Without side effects: the value a read would give now / a plain store.
    uint32_t Peek(uint32_t reg) const;
    void Poke(uint32_t reg, uint32_t value);

    // ---- modes -----------------------------------------------------------------------------
    void SetMode(EngineMode mode);
    // Whether 3D draws and 2D lines reach board memory (default on); off, the board keeps
    // only their events, and fills and copies still run.
    void SetRasterise(bool on);
    // REG_BUSY_COUNT reads 0xFFFFFFFF.
    void SetNoEngine(bool noEngine);
    // Packets the processor stays behind the writer in EngineMode::Behind (default 0).
    void SetPacketsBehind(uint32_t packets);
    // Polls of a polled register for each step the processor takes in EngineMode::Behind
    // (default 1): an engine that keeps working, slowly.
    void SetPollsPerStep(uint32_t polls);
    // An engine that stalls and goes on again by itself, as one held up in an operation
    // does (EngineMode::Behind): each poll asks `works` whether the engine works at that
    // moment, and a poll it answers false for takes no step. nullptr: it always works.
    // Called with the board's lock held: it must not call the board.
    void SetRhythm(std::function<bool()> works);
    // Words of packets handed over (REG_DLP_END) that were changed in board memory before the
    // processor read them: a writer that reused a buffer too early.
    uint64_t OverwrittenUnreadWords() const;
    // After each piece of work, status and busy count read busy for `polls` more polls.
    void SetBusyPolls(uint32_t polls);
    // A polling read that shows the same waiting value more than `polls` times in a row,
    // with no register write and no work done in between, calls the spin failure handler:
    // a wait that would never end. Default 1000000.
    void SetSpinLimit(uint32_t polls);
    using SpinFailureHandler = std::function<void(const std::string& message)>;
    // nullptr restores the default: print the message and abort(). A handler that
    // returns lets the read go on (and counting starts again).
    void SetSpinFailureHandler(SpinFailureHandler handler);
    // Does every piece of outstanding work now (as a poll in lazy mode would).
    void RunPending();
    // Raster lines each poll of the display start or scan counter moves on (default 1).
    void SetRasterStep(uint32_t lines);
    void SetRasterLine(uint32_t line);
    DisplayState Display() const;

    // ---- the fog table ---------------------------------------------------------------------------
    // The chip's fog-table memory (65 bytes, vx4/raster.h), which the driver writes directly
    // while the engine is idle and table-fog draws read.
    uint8_t* FogTable();

    // ---- the bus master ------------------------------------------------------------------------
    // The system memory that bus addresses from `busBase` reach (the non-local aperture).
    void MapBusMemory(uint32_t busBase, const uint8_t* memory, uint32_t size);

    // ---- board memory ------------------------------------------------------------------------
    // Pixels of the screen's bytes per pixel at (x, y) of a rectangle at board offset
    // `offset` with row pitch `pitch`. Out-of-range access throws std::out_of_range.
    uint32_t ReadPixel(uint32_t offset, uint32_t pitch, uint32_t x, uint32_t y) const;
    void WritePixel(uint32_t offset, uint32_t pitch, uint32_t x, uint32_t y, uint32_t value);
    void FillRect(uint32_t offset, uint32_t pitch, uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t value);
    std::vector<uint32_t> ReadRect(uint32_t offset, uint32_t pitch, uint32_t x, uint32_t y, uint32_t w,
                                   uint32_t h) const; // row by row
    uint32_t ScreenPixel(uint32_t x, uint32_t y) const;
    void SetScreenPixel(uint32_t x, uint32_t y, uint32_t value);

    // ---- logs -------------------------------------------------------------------------------------
    std::vector<RegisterWrite> Writes() const;   // every register write, in order
    std::vector<PacketRecord> Packets() const;   // every packet the processor executed
    std::vector<DrawEvent> DrawEvents() const; // every REG_DRAW write, drawn or not
    // Work the chip could not do as given (a 2D operation or a packet outside board
    // memory, an end offset behind the read position, a misaligned access ...).
    std::vector<std::string> Faults() const;
    void ClearLogs();
    RingState Ring() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace sim
