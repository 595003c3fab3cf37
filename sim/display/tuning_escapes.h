// The display driver's answers to the suite's tuning escapes (drv/tuning_escapes.h): the
// gamma ramp, the refresh rate with its timings, hardware zoom with the Windows 95 board's
// register window, and the stop box. Tests change the description at will and read back
// what the suite set.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "display/display_driver.h"
#include "vx4/sim_api.h"

namespace sim {

struct TuningDescription {
    // Gamma: the answer of the query (0 = gamma works), the last ramp payload.
    int gammaQueryAnswer = 0;
    std::vector<uint8_t> gammaRamp;
    // Refresh: the highest and the current rate (Hz), the vertical total of each rate's
    // timing (lines; rates not listed have 0), the rate selected last.
    uint16_t maxRefresh = 120;
    uint16_t currentRefresh = 60;
    std::map<int, uint32_t> verticalTotals = {{60, 806}, {70, 806}, {72, 806}, {75, 806}, {85, 808}};
    int selectedRefresh = 0;
    // What ESC_SELECT_REFRESH answers when applying: the value name and its 12 data bytes.
    std::string saveValueName = "RefreshTiming";
    std::vector<uint8_t> saveData = std::vector<uint8_t>(12, 0);
    // Zoom: the NT level count, the last level set and the cursor it was set around.
    int32_t zoomLevelCount = 4;
    int32_t zoomLevel = 0;
    int32_t zoomCursorX = 0, zoomCursorY = 0;
    int32_t zoomDisplayFlag = -1;
    // The Windows 95 board's register window: plain bytes behind a selector.
    std::vector<uint8_t> registerWindow = std::vector<uint8_t>(256, 0);
    uint32_t registerSelector = 0;
    // The stop box: the last pan-stop input, -1 before any.
    int panStop = -1;
};

class SIM_API TuningEscapes {
public:
    // Installs the handlers of the tuning escapes on the driver, all supported.
    explicit TuningEscapes(DisplayDriver& driver);
    ~TuningEscapes();
    TuningEscapes(const TuningEscapes&) = delete;
    TuningEscapes& operator=(const TuningEscapes&) = delete;

    TuningDescription& state() { return *state_; }
    // The register window's byte at `offset`, and a 32-bit word there.
    uint8_t RegisterByte(size_t offset) const { return state_->registerWindow.at(offset); }
    uint32_t RegisterWord(size_t offset) const;
    void SetRegisterWord(size_t offset, uint32_t value);

private:
    std::shared_ptr<TuningDescription> state_;
};

} // namespace sim
