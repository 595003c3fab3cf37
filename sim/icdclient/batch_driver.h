// The random-batch driver: sessions of an ICD client that sends random batches (see
// random_batch.h) and, between them, swaps, makes other contexts current, releases,
// deletes and re-creates them, moves the window and changes the palette, against the
// server library loaded on a fresh simulated machine. After every escape call it checks
// what must hold whatever a batch did:
// - the calling thread holds neither the Win16 lock nor any critical section, and no lock
//   was taken out of the platform's order (plat/lock_order.h);
// - no byte of board memory changed outside the visible parts of the OpenGL windows, the
//   display-list buffers and the off-screen blocks the server holds (board memory is
//   filled with a canary pattern first);
// - the board saw no impossible work and the display driver no misuse;
// and a watchdog stops the process when one call runs longer than its bound. At the end
// of a session every off-screen block has gone back to the display driver.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "random_batch.h"

namespace sim {

struct BatchDriverConfig {
    uint64_t seed = 1;
    uint32_t calls = 40;            // escape calls of the session after its set-up
    uint32_t bytesPerPixel = 2;     // 2 or 4 (the hardware is never used at 1)
    bool hardware = false;
    bool displayList = false;       // with the hardware: display lists, else direct writes
    std::string serverPath;         // the server library, by Linux path
    uint32_t watchdogSeconds = 120; // a call running longer stops the process
    bool trace = false;             // prints every call and its result
};

// The kinds of drawable a session runs on: 16 and 32 bits per pixel, drawn in software,
// by direct register writes and by display lists.
struct BatchDrawable {
    const char* name;
    uint32_t bytesPerPixel;
    bool hardware, displayList;
};
inline constexpr BatchDrawable kBatchDrawables[] = {
    {"software 16", 2, false, false}, {"software 32", 4, false, false}, {"direct 16", 2, true, false},
    {"direct 32", 4, true, false},    {"list 16", 2, true, true},       {"list 32", 4, true, true},
};

// A session of `calls` calls from `seed` on drawable kind `drawable` (an index of
// kBatchDrawables), against the server library at `serverPath`.
BatchDriverConfig SessionOn(size_t drawable, uint64_t seed, uint32_t calls, const std::string& serverPath);

struct BatchDriverReport {
    uint64_t batches = 0;  // batches run (attention calls)
    uint64_t calls = 0;    // escape calls of every kind
    uint64_t drawEvents = 0;   // 3D draws the board received
    uint64_t bytesDrawn = 0;   // board bytes the calls changed where they may
    RandomBatchStats written;
    std::vector<std::string> findings;
};

// One session on a fresh machine; the server library is loaded and freed by it.
BatchDriverReport RunBatchSession(const BatchDriverConfig& config);

} // namespace sim
