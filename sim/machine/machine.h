// One simulated machine: the VX4 board and its display driver, plugged into the
// platform (the MMIO window, the display driver behind GDI, the machine root) for the
// lifetime of the object. Tests and tools create one per test; only one exists at a time.
#pragma once

#include <memory>
#include <string>

#include "display/display_driver.h"
#include "vx4/board.h"
#include "vx4/sim_api.h"

namespace sim {

struct MachineConfig {
    BoardConfig board;
    DisplayConfig display;
    // The machine root (C:\ is <root>/c). Empty: a temporary root with C:\WINDOWS and
    // C:\WINDOWS\SYSTEM, removed with the machine.
    std::string root;
};

class SIM_API Machine {
public:
    explicit Machine(const MachineConfig& config = {});
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    Board& board() { return *board_; }
    DisplayDriver& display() { return *display_; }
    const std::string& root() const { return root_; }

    // The machine now installed, or nullptr.
    static Machine* Current();

private:
    std::string root_;
    bool temporaryRoot_ = false;
    std::unique_ptr<Board> board_;
    std::unique_ptr<DisplayDriver> display_;
};

} // namespace sim
