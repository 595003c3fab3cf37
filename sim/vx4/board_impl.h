// Inside of the board model, shared by its source files.
#pragma once

#include <array>
#include <deque>
#include <unordered_map>
#include <mutex>

#include "vx4/board.h"
#include "vx4/raster.h"

namespace sim {

// The 2D engine's parameters, taken when REG_2D_DST_XY starts an operation (a fill or
// copy, a line, or taking the texture palette).
struct Blit2D {
    uint32_t cmd, fgColor;
    uint32_t srcOffset, srcPitch, srcXY;
    uint32_t destOffset, destPitch, dstXY;
    uint32_t size, planeMask, direction;
    uint32_t destFormat, colorKey;
    uint32_t fragmentOps, alphaRef, paletteOffset;
};

// One entry of the chip's command queue: kept in the order given, done in that order.
struct Work {
    enum Kind { Op2D, Start, End, Draw3D } kind;
    Blit2D blit;
    uint32_t value;
    std::shared_ptr<const raster::DrawJob> draw;
};

struct Board::Impl {
    BoardConfig cfg;
    uint8_t* mem = nullptr;
    size_t memMapped = 0;
    void* regBlock = nullptr;
    MmioWindow window{};
    uint32_t heapOffset = 0, heapCapacity = 0;
    uint32_t ringOffset[4] = {};

    mutable std::recursive_mutex mu;
    uint32_t regs[kRegisterBlockSize / 4] = {};

    EngineMode mode = EngineMode::Immediate;
    bool noEngine = false;
    uint32_t busyPolls = 0;
    uint32_t afterglow = 0;
    bool running = false;
    std::deque<Work> queue;
    size_t startsQueued = 0, endsQueued = 0;

    // The display controller.
    DisplayState display{};
    uint32_t rasterStep = 1;
    void AdvanceRaster();
    uint32_t DisplayStartBits() const;

    // The display-list processor.
    uint32_t readPos = 0; // ring offset of the next packet
    uint32_t packetsBehind = 0; // EngineMode::Behind
    uint32_t pollsPerStep = 1, pollsSinceStep = 0;
    std::function<bool()> rhythm; // whether the engine works at a poll (Behind); empty: always
    // What was handed over and not yet read: the words of each packet as they were at the
    // hand-over, by ring offset, and where the last hand-over ended.
    uint32_t givenPos = 0;
    std::unordered_map<uint32_t, std::array<uint32_t, 4>> unread;
    uint64_t overwrittenUnread = 0;
    void KeepUnread(uint32_t from, uint32_t to);
    void CheckUnread(uint32_t ringOffset);

    // The drawing engine (engine3d.cpp).
    bool rasterise = true;     // draws and 2D lines reach board memory
    uint32_t primCommand = 0;  // the primitive command last given
    uint32_t linePoint = 0;    // where the 2D line engine stopped
    std::shared_ptr<const raster::Palette> palette;
    uint8_t fogTable[raster::kFogTableEntries] = {}; // the chip's fog-table memory

    // The bus master: its aperture, and whether the last copy started is done.
    uint32_t busBase = 0, busSize = 0;
    const uint8_t* busMemory = nullptr;
    bool busDone = false;
    void BusMasterCopy(uint32_t control);

    // Spin guard.
    uint32_t spinLimit = 1000000;
    SpinFailureHandler spinHandler;
    uint64_t writeSerial = 0, workSerial = 0; // register writes, pieces of work done
    uint32_t spinReg = 0, spinValue = 0, spinRepeats = 0;
    uint64_t spinSerial = ~0ull, spinWork = ~0ull;

    // The bus: reads since the machine's clock last moved on.
    uint32_t readsThisMillisecond = 0;

    std::vector<RegisterWrite> writes;
    std::vector<PacketRecord> packets;
    std::vector<DrawEvent> draws;
    std::vector<std::string> faults;

    void Fault(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

    // Registers.
    void WriteReg(uint32_t reg, uint32_t value, WriteSource source);
    uint32_t ReadReg(uint32_t reg);
    uint32_t Compute(uint32_t reg) const;
    bool IsPolled(uint32_t reg) const;
    static bool Starts2D(uint32_t cmd); // REG_CMD_2D values a REG_2D_DST_XY write starts
    void SpinGuard(uint32_t reg, uint32_t value, bool waiting);

    // Work.
    void Submit(const Work& w);
    void Queue(const Work& w, WriteSource source); // in place from a packet, else submitted
    void Run();
    void RunOne();
    bool StepOne();   // one packet of the oldest work, or the whole of other work
    void CatchUp();   // EngineMode::Behind: runs until no more than packetsBehind are unread
    void DoOldest();
    void Do(const Work& w);
    size_t Outstanding() const { return queue.size(); }

    // Display-list processor (dlp.cpp).
    void ProcessTo(uint32_t end);
    void ExecutePacket(uint32_t ringOffset);

    // 2D engine (engine2d.cpp).
    void Execute2D(const Blit2D& b);
    void FillOrCopy(const Blit2D& b);

    // Drawing engine (engine3d.cpp).
    void RecordDraw(WriteSource source);
    std::shared_ptr<const raster::DrawJob> TakeDrawJob() const;
    void ExecuteDraw(const raster::DrawJob& job);
    void ExecuteLine2D(const Blit2D& b);
    void TakePalette(uint32_t offset);
    raster::Memory DrawingMemory() const { return {mem, cfg.memorySize, cfg.bytesPerPixel}; }

    bool InMemory(uint64_t offset, uint64_t bytes) const { return offset + bytes <= cfg.memorySize; }
};

} // namespace sim
