// The display driver's answers to the Lumetra suite's private escapes (pan origin, driver
// registry key, driver description, view size, 5-5-5 detail, the board's processor,
// RAMDAC, memory, product name, bus width and driver identity, the mode-list switch and the
// resident program's exit), from a board description that tests change at will. Each escape
// can be switched off like any other.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "display/display_driver.h"
#include "display/tuning_escapes.h"
#include "vx4/sim_api.h"

namespace sim {

struct SuiteBoardDescription {
    // The board's name as the driver's registry key gives it ("InfSection" is the name and
    // a final "P").
    std::string boardName = "Cascade";
    // Answer of the driver registry key escape: the key under HKEY_LOCAL_MACHINE, and what
    // the driver adds after a comma.
    std::string driverRegistryKey = "SYSTEM\\CurrentControlSet\\Services\\vx4\\Device0";
    std::string driverKeySuffix = ",vx4";
    std::string driverDescription = "Cascade VX4 Display Driver 4.00.1381"; // GETTECHNOLOGY
    std::string productName = "Cascade 3D";
    std::string processorText = "VX4 rev B";
    std::string ramdacText = "Internal 220 MHz";
    std::string memoryTypeText = "SGRAM";
    uint32_t memoryMegabytes = 0;       // 0: the board's memory
    uint32_t busWidth = 128;
    uint32_t driverIdentity = 0x02150233; // a driver of the family the suite knows
    bool mode555 = false;               // the 16-bit mode's layout: 5-5-5, else 5-6-5
    uint16_t viewWidth = 0;             // 0: the screen's width
    uint16_t viewHeight = 0;            // 0: the screen's height
    int16_t panX = 0;                   // the view's origin on the desktop
    int16_t panY = 0;
    // False: text answers fill the caller's buffer without a terminator (as a careless
    // driver would), so a receiver must terminate them itself.
    bool terminateTexts = true;
    // The last value of the mode-list switch escape.
    uint16_t modeListSwitch = 0;
    // The NT driver's ICD options: the board kind names its display service (4: Cascade4),
    // whose Device0 key the driver's installation writes with these values; the driver
    // answers them and keeps what it is sent.
    uint32_t boardKind = 4;
    uint32_t icdGLType = 0;  // 0 ICD, 1 MCD, 2 software
    uint32_t icdHwAccel = 1;
    uint32_t icdBits = 0;    // bit 0: display-list synchronisation
};

// The part of the desktop the monitor shows: the view (the virtual desktop's, else the whole
// screen) at the pan origin. Zoomed by the NT zoom escape, the view is the zoom factor
// smaller, placed around the cursor the zoom was asked at and kept on the desktop, and the
// monitor shows it magnified by that factor.
struct MonitorView {
    int32_t x = 0, y = 0;
    uint32_t width = 0, height = 0;
    uint32_t magnification = 1;
};

class SIM_API SuiteEscapes {
public:
    // Installs the handlers of every suite escape on the driver, all supported.
    explicit SuiteEscapes(DisplayDriver& driver, const SuiteBoardDescription& board = {});

    // The description the handlers answer from; changes take effect at the next escape.
    SuiteBoardDescription& board() { return *board_; }
    // The gamma, refresh, zoom and stop-box escapes, installed beside these.
    TuningEscapes& tuning() { return *tuning_; }
    void SetSupported(int code, bool supported) { driver_.SetSupported(code, supported); }
    // What the monitor shows now; the pan origin escape answers its corner.
    MonitorView Monitor() const;

    // Creates the driver's registry key with its "InfSection" value on the current machine.
    bool WriteDriverKey() const;
    // The Device0 key of the board kind's display service with the ICD options, as the NT
    // driver's own installation leaves it; false for a kind without a service or when the
    // registry refused.
    bool WriteServiceKey() const;

    // The escapes answered here.
    static const std::vector<int>& Codes();

private:
    DisplayDriver& driver_;
    std::shared_ptr<SuiteBoardDescription> board_;
    std::shared_ptr<TuningEscapes> tuning_;
};

} // namespace sim
