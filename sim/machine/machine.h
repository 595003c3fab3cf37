// One simulated machine: the VX4 board and its display driver, plugged into the
// platform (the MMIO window, the display driver behind GDI, the machine root) for the
// lifetime of the object. Tests and tools create one per test; only one exists at a time.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "display/display_driver.h"
#include "vx4/board.h"
#include "vx4/sim_api.h"
#include "win32/kernel.h"

namespace sim {

// A drive of the machine besides C: (a fixed disk whose folder exists under the root needs
// no entry). A drive's folder is made when its medium is in.
struct DriveConfig {
    UINT type = DRIVE_FIXED;  // DRIVE_CDROM, DRIVE_REMOVABLE, DRIVE_FIXED …
    bool medium = true;       // false: a CD-ROM or floppy drive without a disk (no folder)
    std::string label;
    // Free and total bytes; 0, 0: the platform's defaults.
    ULONGLONG freeBytes = 0;
    ULONGLONG totalBytes = 0;
};

struct WindowsVersion {
    DWORD platformId = VER_PLATFORM_WIN32_WINDOWS;
    DWORD major = 4, minor = 0, build = 950;
    std::string servicePack;
};

struct MachineConfig {
    BoardConfig board;
    DisplayConfig display;
    // The machine root (C:\ is <root>/c). Empty: a temporary root with C:\WINDOWS and
    // C:\WINDOWS\SYSTEM, removed with the machine.
    std::string root;
    // The drive map, by upper-case letter; C: may appear to set its space or label.
    std::map<char, DriveConfig> drives;
    WindowsVersion windows;
    LCID locale = 0x0409;
    // Board memory kept under the root (<root>/sim/board.mem), so that every process of the
    // machine draws to the one screen; needs a root.
    bool sharedScreen = false;
};

class SIM_API Machine {
public:
    explicit Machine(const MachineConfig& config = {});
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    const MachineConfig& config() const { return config_; }
    Board& board() { return *board_; }
    DisplayDriver& display() { return *display_; }
    const std::string& root() const { return root_; }

    // The machine now installed, or nullptr.
    static Machine* Current();

    // The shell folders of a machine with user profiles: "Common Programs" under HKEY_LOCAL_MACHINE
    // and "Startup" under HKEY_CURRENT_USER in Explorer's Shell Folders key, made under
    // C:\WINDOWS\Profiles, as the shell keeps them at logon. False when the registry refused.
    bool InstallShellFolders() const;

    // Every process of the machine sees it alike: the description (board, display, drives,
    // Windows version, locale) is kept under the root, and the prelude of each program
    // process (sim/prelude) builds the same machine from it.
    bool SaveDescription() const;
    // The description kept under `root` (its root set to `root`); false when there is none.
    static bool LoadDescription(const std::string& root, MachineConfig& config);

private:
    void ApplySettings();

    MachineConfig config_;
    std::string root_;
    bool temporaryRoot_ = false;
    std::unique_ptr<Board> board_;
    std::unique_ptr<DisplayDriver> display_;
};

} // namespace sim
