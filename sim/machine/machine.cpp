// Installs the board and the display driver into the platform.
#include "machine/machine.h"

#include <atomic>
#include <cctype>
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

// The slot is claimed atomically before the platform is touched, so a second machine throws at
// once. A destructor does not run for a throwing constructor, so the catch removes a temporary
// root and frees the slot.
Machine::Machine(const MachineConfig& config) {
    Machine* expected = nullptr;
    if (!g_current.compare_exchange_strong(expected, this))
        throw std::logic_error("sim::Machine: another machine is installed");
    try {
        if (config.root.empty()) {
            // mkdtemp replaces the XXXXXX in place, which is why the string's own buffer is
            // passed.
            std::string tmpl = (fs::temp_directory_path() / "cascade-machine-XXXXXX").string();
            if (!mkdtemp(tmpl.data())) throw std::runtime_error("sim::Machine: cannot create a temporary root");
            root_ = tmpl;
            temporaryRoot_ = true;
            fs::create_directories(root_ + "/c/WINDOWS/SYSTEM");
        } else {
            root_ = config.root;
        }
        PlatSetMachineRoot(root_.c_str());
        config_ = config;
        config_.root = root_;
        // ApplySettings reads config_, so it must follow the copy and the root fix-up.
        ApplySettings();

        BoardConfig board = config.board;
        // With a shared screen, the board's memory is backed by a file under the root.
        if (config.sharedScreen) {
            fs::create_directories(root_ + "/sim");
            board.memoryFile = root_ + "/sim/board.mem";
        }
        board_ = std::make_unique<Board>(board);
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

void Machine::ApplySettings() {
    const WindowsVersion& v = config_.windows;
    PlatSetWindowsVersion(v.platformId, v.major, v.minor, v.build, v.servicePack.c_str());
    PlatSetLocale(config_.locale);
    for (const auto& [letter, drive] : config_.drives) {
        // Drive C's type is never set. Each drive with a medium gets a lowercase directory, so 'D'
        // gives <root>/d.
        if (letter != 'C') PlatSetDriveType(letter, drive.type);
        PlatSetVolumeLabel(letter, drive.label.c_str());
        // Disk space is set only when at least one figure is nonzero.
        if (drive.freeBytes || drive.totalBytes) PlatSetDiskSpace(letter, drive.freeBytes, drive.totalBytes);
        if (drive.medium) fs::create_directories(root_ + "/" + (char)tolower((unsigned char)letter));
    }
}

Machine::~Machine() {
    // The platform hooks point into the display and board, so they are cleared before those
    // objects are destroyed. The slot is freed last.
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
