// Installs the board and the display driver into the platform.
#include "machine/machine.h"

#include <atomic>
#include <filesystem>
#include <stdexcept>

#include <stdlib.h>

#include "plat/display.h"
#include "plat/machine.h"
#include "plat/mmio.h"

namespace fs = std::filesystem;

namespace sim {

namespace {
std::atomic<Machine*> g_current{nullptr};
}

Machine* Machine::Current() { return g_current.load(); }

Machine::Machine(const MachineConfig& config) {
    Machine* expected = nullptr;
    if (!g_current.compare_exchange_strong(expected, this))
        throw std::logic_error("sim::Machine: another machine is installed");
    try {
        if (config.root.empty()) {
            std::string tmpl = (fs::temp_directory_path() / "cascade-machine-XXXXXX").string();
            if (!mkdtemp(tmpl.data())) throw std::runtime_error("sim::Machine: cannot create a temporary root");
            root_ = tmpl;
            temporaryRoot_ = true;
            fs::create_directories(root_ + "/c/WINDOWS/SYSTEM");
        } else {
            root_ = config.root;
        }
        PlatSetMachineRoot(root_.c_str());

        board_ = std::make_unique<Board>(config.board);
        display_ = std::make_unique<DisplayDriver>(*board_, config.display);
        PlatSetMmioWindow(board_->Window());
        PlatSetDisplayDriver(display_->Hooks());
        // Tests see only what happens after the machine is up.
        board_->ClearLogs();
        display_->ClearEscapeLog();
    } catch (...) {
        if (temporaryRoot_) {
            std::error_code ec;
            fs::remove_all(root_, ec);
        }
        g_current.store(nullptr);
        throw;
    }
}

Machine::~Machine() {
    PlatSetDisplayDriver(nullptr);
    PlatSetMmioWindow(nullptr);
    display_.reset();
    board_.reset();
    if (temporaryRoot_) {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    g_current.store(nullptr);
}

} // namespace sim
