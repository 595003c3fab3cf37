// Answers to the Lumetra suite's private escapes.
#include "display/suite_escapes.h"

#include <algorithm>
#include <cstring>

#include "drv/suite_escapes.h"
#include "win32/kernel.h"
#include "win32/registry.h"

namespace sim {

namespace {

// A text into the caller's buffer: cut to fit with its terminator, or, for a careless
// driver, as many characters as fit and no terminator.
int PutText(const EscapeCall& c, const std::string& text, bool terminate) {
    // No buffer or a zero size writes nothing and answers 0. A negative outSize counts as
    // unbounded: room becomes the text length plus one, so the whole text and its terminator go
    // out.
    if (!c.out || c.outSize == 0) return 0;
    size_t room = c.outSize < 0 ? text.size() + 1 : size_t(c.outSize);
    auto* out = static_cast<char*>(c.out);
    if (terminate) {
        // Room is at least 1 here because a zero size has already returned, so room - 1 always
        // leaves space for the terminator. Example: outSize 4 and text "abcde" write "abc"
        // followed by a 0.
        size_t n = std::min(text.size(), room - 1);
        std::memcpy(out, text.data(), n);
        out[n] = 0;
    } else {
        // Copies min(length, room) characters. A buffer longer than the text keeps its old bytes
        // after the copied characters, so the receiver must find the end itself.
        std::memcpy(out, text.data(), std::min(text.size(), room));
    }
    return 1;
}

// The Device0 key of the board kind's display service; empty for a kind without one.
std::string ServiceKey(uint32_t boardKind) {
    // Only kinds 2, 3 and 4 have a service. Any other kind yields an empty string, which
    // WriteServiceKey turns into false before it touches the registry.
    switch (boardKind) {
    case 2: return "SYSTEM\\CurrentControlSet\\Services\\qxorrv2\\Device0";
    case 3: return "SYSTEM\\CurrentControlSet\\Services\\Cascade3D\\Device0";
    case 4: return "SYSTEM\\CurrentControlSet\\Services\\Cascade4\\Device0";
    }
    return {};
}

// Each ICD option as the driver keeps it: a query answers it, a set takes the 4-byte input.
void InstallIcdOptionEscapes(DisplayDriver& driver, const std::shared_ptr<SuiteBoardDescription>& d) {
    // Reads boardKind when the escape is called, so a test that changes the description changes
    // the answer.
    driver.SetEscapeHandler(ESC_GET_BOARD_KIND, [d](const EscapeCall& c) { return PutValue<uint32_t>(c, d->boardKind); });
    // Each row names a query code, a set code and the description field that both act on. Because
    // the field is a member pointer, one pair of handler bodies serves all three options.
    static constexpr struct {
        int get, set;
        uint32_t SuiteBoardDescription::*field;
    } kOptions[] = {{ESC_GET_ICD_HW_ACCEL, ESC_SET_ICD_HW_ACCEL, &SuiteBoardDescription::icdHwAccel},
                    {ESC_GET_ICD_GL_TYPE, ESC_SET_ICD_GL_TYPE, &SuiteBoardDescription::icdGLType},
                    {ESC_GET_ICD_BITS, ESC_SET_ICD_BITS, &SuiteBoardDescription::icdBits}};
    for (const auto& o : kOptions) {
        // The member pointer is captured by value, so each handler keeps its own field after the
        // loop ends.
        const auto field = o.field;
        driver.SetEscapeHandler(o.get, [d, field](const EscapeCall& c) { return PutValue<uint32_t>(c, (*d).*field); });
        driver.SetEscapeHandler(o.set, [d, field](const EscapeCall& c) {
            // A set needs at least 4 input bytes. Shorter or missing input answers 0 and leaves
            // the field as it was. Otherwise the 4 bytes are copied raw, so any 32-bit value is
            // kept as sent.
            if (!c.in || c.inSize < 4) return 0;
            std::memcpy(&((*d).*field), c.in, 4);
            return 1;
        });
    }
}

// The zoom levels the NT driver offers, each halving the view: beyond them it does not zoom.
MonitorView MonitorOf(const SuiteBoardDescription& d, const TuningDescription& t, const Board& hw) {
    // A view size of 0 falls back to the board's current screen size, so an unzoomed view with no
    // virtual desktop is the whole screen at magnification 1.
    const uint32_t screenWidth = hw.Width(), screenHeight = hw.Height();
    MonitorView v{d.panX, d.panY, d.viewWidth ? d.viewWidth : screenWidth,
                  d.viewHeight ? d.viewHeight : screenHeight, 1};
    constexpr int32_t kDeepest = 9;
    // Level 0, a negative level, a level not below zoomLevelCount, or a level above 9 leave the
    // view unzoomed. With the default count of 4, only levels 1 to 3 zoom.
    if (t.zoomLevel <= 0 || t.zoomLevel >= t.zoomLevelCount || t.zoomLevel > kDeepest) return v;
    // Level n magnifies by 2^n, and the view, first clipped to the screen, shrinks by the same
    // shift but never below 1 pixel. Example: a 640x480 view at level 2 becomes 160x120, shown
    // four times larger.
    v.magnification = 1u << t.zoomLevel;
    v.width = std::max(1u, std::min(v.width, screenWidth) >> t.zoomLevel);
    v.height = std::max(1u, std::min(v.height, screenHeight) >> t.zoomLevel);
    // Centres the view on the cursor, then clamps it so it stays on the screen. On a 640-wide
    // screen with width 160, cursor 600 gives 520, clamped to 480, and cursor 10 gives -70,
    // clamped to 0. The clip above keeps size at most screen, so the upper bound is never
    // negative.
    auto around = [](int32_t cursor, uint32_t size, uint32_t screen) {
        return std::clamp<int32_t>(cursor - int32_t(size / 2), 0, int32_t(screen - size));
    };
    v.x = around(t.zoomCursorX, v.width, screenWidth);
    v.y = around(t.zoomCursorY, v.height, screenHeight);
    return v;
}

} // namespace

// Built once on the first call and then shared. It lists the ICD option codes but none of the
// tuning escapes, which TuningEscapes installs itself.
const std::vector<int>& SuiteEscapes::Codes() {
    static const std::vector<int> codes = {GETTECHNOLOGY,          ESC_GET_VIEW_SIZE,       ESC_IS_555_MODE,
                                           ESC_GET_PAN_ORIGIN,     ESC_GET_DRIVER_REGISTRY_KEY,
                                           ESC_GET_PROCESSOR_TEXT, ESC_GET_RAMDAC_TEXT,     ESC_GET_MEMORY_TYPE_TEXT,
                                           ESC_GET_MEMORY_SIZE,    ESC_GET_PRODUCT_NAME,    ESC_GET_BUS_WIDTH,
                                           ESC_GET_DRIVER_IDENTITY, ESC_SET_MODE_LIST_SWITCH, ESC_RESIDENT_EXIT,
                                           ESC_GET_BOARD_KIND,     ESC_GET_ICD_HW_ACCEL,    ESC_SET_ICD_HW_ACCEL,
                                           ESC_GET_ICD_GL_TYPE,    ESC_SET_ICD_GL_TYPE,     ESC_SET_ICD_BITS,
                                           ESC_GET_ICD_BITS};
    return codes;
}

// tuning_ is constructed before this body runs, so its handlers are already on the driver when
// these are added. The description is a copy that this object and every handler share.
SuiteEscapes::SuiteEscapes(DisplayDriver& driver, const SuiteBoardDescription& board)
    : driver_(driver), board_(std::make_shared<SuiteBoardDescription>(board)),
      tuning_(std::make_shared<TuningEscapes>(driver)) {
    // The handlers share the description, so they stay valid whatever outlives what.
    std::shared_ptr<SuiteBoardDescription> d = board_;
    // Handlers keep this raw pointer to the driver's board and read its size and memory when
    // called, so they rely on the board outliving them.
    Board* hw = &driver.board();
    // Makes the handler for one string field. terminateTexts is read at each call, so a test can
    // switch the text form between escapes.
    auto text = [d](std::string SuiteBoardDescription::*field) {
        return [d, field](const EscapeCall& c) { return PutText(c, (*d).*field, d->terminateTexts); };
    };
    driver.SetEscapeHandler(GETTECHNOLOGY, text(&SuiteBoardDescription::driverDescription));
    driver.SetEscapeHandler(ESC_GET_PROCESSOR_TEXT, text(&SuiteBoardDescription::processorText));
    driver.SetEscapeHandler(ESC_GET_RAMDAC_TEXT, text(&SuiteBoardDescription::ramdacText));
    driver.SetEscapeHandler(ESC_GET_MEMORY_TYPE_TEXT, text(&SuiteBoardDescription::memoryTypeText));
    driver.SetEscapeHandler(ESC_GET_PRODUCT_NAME, text(&SuiteBoardDescription::productName));
    // The suffix is appended with no separator of its own, so it must carry its leading comma.
    driver.SetEscapeHandler(ESC_GET_DRIVER_REGISTRY_KEY, [d](const EscapeCall& c) {
        return PutText(c, d->driverRegistryKey + d->driverKeySuffix, d->terminateTexts);
    });
    driver.SetEscapeHandler(ESC_GET_VIEW_SIZE, [d, hw](const EscapeCall& c) {
        uint32_t width = d->viewWidth ? d->viewWidth : hw->Width();
        uint32_t height = d->viewHeight ? d->viewHeight : hw->Height();
        // Width goes in the low 16 bits and height in the high 16 bits, each masked: 1024x768
        // answers 0x03000400.
        return PutValue<uint32_t>(c, (width & 0xFFFF) | (height & 0xFFFF) << 16);
    });
    driver.SetEscapeHandler(ESC_IS_555_MODE, [d](const EscapeCall& c) {
        // Answered as a 16-bit value: 1 for 5-5-5 and 0 for 5-6-5.
        return PutValue<uint16_t>(c, d->mode555 ? 1 : 0);
    });
    std::shared_ptr<TuningEscapes> tuning = tuning_;
    // Uses the same MonitorOf as Monitor(), so under zoom the answer is the zoomed view's corner
    // rather than panX/panY. Each coordinate is cut to 16 bits, so an x of -1 becomes 0xFFFF in
    // the low half.
    driver.SetEscapeHandler(ESC_GET_PAN_ORIGIN, [d, tuning, hw](const EscapeCall& c) {
        const MonitorView v = MonitorOf(*d, tuning->state(), *hw);
        return PutValue<uint32_t>(c, uint32_t(uint16_t(v.x)) | uint32_t(uint16_t(v.y)) << 16);
    });
    driver.SetEscapeHandler(ESC_GET_MEMORY_SIZE, [d, hw](const EscapeCall& c) {
        // An unset size answers the board's memory in megabytes by shifting the byte count right
        // by 20: a 1 MB board gives 1, and a board under 1 MB gives 0.
        return PutValue<uint32_t>(c, d->memoryMegabytes ? d->memoryMegabytes : hw->MemorySize() >> 20);
    });
    driver.SetEscapeHandler(ESC_GET_BUS_WIDTH, [d](const EscapeCall& c) { return PutValue<uint32_t>(c, d->busWidth); });
    driver.SetEscapeHandler(ESC_GET_DRIVER_IDENTITY,
                            [d](const EscapeCall& c) { return PutValue<uint32_t>(c, d->driverIdentity); });
    driver.SetEscapeHandler(ESC_SET_MODE_LIST_SWITCH, [d](const EscapeCall& c) {
        // Needs at least 2 input bytes. Only the first 2 are read, and they are kept as the last
        // switch value.
        if (!c.in || c.inSize < 2) return 0;
        uint16_t value;
        std::memcpy(&value, c.in, sizeof value);
        d->modeListSwitch = value;
        return 1;
    });
    // Always puts 0 in the output and ignores any input.
    driver.SetEscapeHandler(ESC_RESIDENT_EXIT, [](const EscapeCall& c) { return PutValue<uint32_t>(c, 0); });
    // The option handlers share d with the text and value handlers, so a set through one escape is
    // seen by the matching query and by WriteServiceKey.
    InstallIcdOptionEscapes(driver, d);
}

// Reads the tuning state at call time, so the result follows the last zoom escape.
MonitorView SuiteEscapes::Monitor() const { return MonitorOf(*board_, tuning_->state(), driver_.board()); }

// Creates the key, or opens it if it exists, under HKEY_LOCAL_MACHINE. If that fails, it answers
// false and writes nothing.
bool SuiteEscapes::WriteDriverKey() const {
    HKEY key;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, board_->driverRegistryKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    // The value is the board name with "P" appended. The size passed includes the terminating
    // zero, as REG_SZ data carries it.
    std::string section = board_->boardName + "P";
    LSTATUS e = RegSetValueExA(key, "InfSection", 0, REG_SZ, reinterpret_cast<const BYTE*>(section.c_str()),
                               DWORD(section.size() + 1));
    RegCloseKey(key);
    return e == ERROR_SUCCESS;
}

bool SuiteEscapes::WriteServiceKey() const {
    const std::string path = ServiceKey(board_->boardKind);
    HKEY key;
    if (path.empty() || RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                        KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    // Each option is written from the description as it is now, as a 4-byte REG_DWORD.
    const std::pair<const char*, uint32_t> values[] = {
        {"IcdGLType", board_->icdGLType}, {"IcdHwAccel", board_->icdHwAccel}, {"IcdBitsA", board_->icdBits}};
    LSTATUS e = ERROR_SUCCESS;
    // After the first failed write the rest are skipped. The key is still closed before the result
    // is returned.
    for (const auto& [name, value] : values)
        if (e == ERROR_SUCCESS) e = RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
    RegCloseKey(key);
    return e == ERROR_SUCCESS;
}

} // namespace sim
