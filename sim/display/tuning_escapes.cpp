// Answers to the suite's tuning escapes.
#include "display/tuning_escapes.h"

#include <algorithm>
#include <cstring>

#include "drv/tuning_escapes.h"
#include "plat/thunk.h"

namespace sim {

namespace {

// Copies sizeof(T) input bytes into value. Missing or short input answers false and leaves value
// untouched, and the handlers turn that false into a 0 answer.
template <typename T>
bool TakeValue(const EscapeCall& c, T* value) {
    if (!c.in || c.inSize < (int)sizeof *value) return false;
    std::memcpy(value, c.in, sizeof *value);
    return true;
}

} // namespace

TuningEscapes::TuningEscapes(DisplayDriver& driver) : state_(std::make_shared<TuningDescription>()) {
    std::shared_ptr<TuningDescription> s = state_;
    // Registers the window's bytes as a segment and keeps the high 16 bits of the result as the
    // selector. The destructor shifts the selector back up to unregister it.
    s->registerSelector = PlatRegisterSegment(s->registerWindow.data(), (DWORD)s->registerWindow.size()) >> 16;
    // The query's answer is the escape's return value itself, not something written to the output
    // buffer.
    driver.SetEscapeHandler(ESC_QUERY_GAMMA, [s](const EscapeCall&) { return s->gammaQueryAnswer; });
    driver.SetEscapeHandler(ESC_PREPARE_GAMMA, [](const EscapeCall&) { return 1; });
    driver.SetEscapeHandler(ESC_SET_GAMMA_RAMP, [s](const EscapeCall& c) {
        // Input shorter than GAMMA_PAYLOAD_BYTES answers 0. Longer input keeps only the first
        // GAMMA_PAYLOAD_BYTES.
        if (!c.in || c.inSize < GAMMA_PAYLOAD_BYTES) return 0;
        const auto* in = static_cast<const uint8_t*>(c.in);
        s->gammaRamp.assign(in, in + GAMMA_PAYLOAD_BYTES);
        return 1;
    });
    driver.SetEscapeHandler(ESC_GET_VERTICAL_REFRESH, [s](const EscapeCall& c) {
        // The maximum rate goes in the low 16 bits and the current rate in the high 16 bits: 120
        // and 60 give 0x003C0078.
        return PutValue<uint32_t>(c, uint32_t(s->maxRefresh) | uint32_t(s->currentRefresh) << 16);
    });
    driver.SetEscapeHandler(ESC_SELECT_REFRESH, [s](const EscapeCall& c) {
        RefreshSelectRequest request;
        if (!TakeValue(c, &request)) return 0;
        // Every request records the selected rate. Only a non-probe request also makes it current
        // and fills the reply with the value name (cut so a terminator fits) and up to the reply's
        // data bytes. A probe gets an all-zero reply.
        s->selectedRefresh = request.rate;
        if (!request.probe) s->currentRefresh = (uint16_t)request.rate;
        RefreshSelectReply reply{};
        if (!request.probe) {
            std::strncpy(reply.valueName, s->saveValueName.c_str(), sizeof reply.valueName - 1);
            std::memcpy(reply.data, s->saveData.data(), std::min(s->saveData.size(), sizeof reply.data));
        }
        // The reply is written only if the output can hold all of it. Otherwise nothing is
        // written, and the call still answers 1.
        if (c.out && c.outSize >= (int)sizeof reply) std::memcpy(c.out, &reply, sizeof reply);
        return 1;
    });
    driver.SetEscapeHandler(ESC_SET_REFRESH, [s](const EscapeCall& c) {
        int32_t rate;
        if (!TakeValue(c, &rate)) return 0;
        // Rates above the maximum are lowered to it, so 150 with a maximum of 120 sets and answers
        // 120. Lower or negative rates are kept as given.
        rate = std::min<int32_t>(rate, s->maxRefresh);
        s->currentRefresh = (uint16_t)rate;
        s->selectedRefresh = rate;
        return PutValue<uint32_t>(c, (uint32_t)rate);
    });
    driver.SetEscapeHandler(ESC_GET_VERTICAL_TOTAL, [s](const EscapeCall& c) {
        // Looks up the rate selected last, not the current one. A rate that is not listed answers
        // 0.
        auto it = s->verticalTotals.find(s->selectedRefresh);
        return PutValue<uint32_t>(c, it == s->verticalTotals.end() ? 0u : it->second);
    });
    driver.SetEscapeHandler(ESC_REAPPLY_MODE, [](const EscapeCall&) { return 1; });
    driver.SetEscapeHandler(ESC_GET_ZOOM_LEVEL_COUNT,
                            [s](const EscapeCall& c) { return PutValue<int32_t>(c, s->zoomLevelCount); });
    driver.SetEscapeHandler(ESC_SET_ZOOM_LEVEL, [s](const EscapeCall& c) {
        int32_t in[3] = {0, 0, 0};
        if (!c.in || c.inSize < 4) return 0;
        // Copies at most 12 bytes. The cursor is taken only when all three words arrive, so a
        // 4-byte call changes the level and keeps the earlier cursor.
        std::memcpy(in, c.in, std::min<size_t>(sizeof in, (size_t)c.inSize));
        s->zoomLevel = in[0];
        if (c.inSize >= 12) {
            s->zoomCursorX = in[1];
            s->zoomCursorY = in[2];
        }
        return 1;
    });
    driver.SetEscapeHandler(ESC_SET_ZOOM_DISPLAY_FLAG, [s](const EscapeCall& c) {
        return TakeValue(c, &s->zoomDisplayFlag) ? 1 : 0;
    });
    driver.SetEscapeHandler(ESC_GET_REGISTER_WINDOW, [s](const EscapeCall& c) {
        if (!c.out || c.outSize < REGISTER_WINDOW_REPLY_BYTES) return 0;
        std::memset(c.out, 0, REGISTER_WINDOW_REPLY_BYTES);
        // The reply is zeroed first, then the selector's low 16 bits are placed at byte offset 2.
        const uint16_t selector = (uint16_t)s->registerSelector;
        std::memcpy(static_cast<uint8_t*>(c.out) + 2, &selector, sizeof selector);
        return 1;
    });
    driver.SetEscapeHandler(ESC_SET_PAN_STOP, [s](const EscapeCall& c) {
        uint16_t value;
        if (!TakeValue(c, &value)) return 0;
        s->panStop = value;
        return 1;
    });
}

TuningEscapes::~TuningEscapes() {
    // A selector of 0 means registration gave nothing back, so there is nothing to unregister.
    if (state_->registerSelector) PlatUnregisterSegment(state_->registerSelector << 16);
}

uint32_t TuningEscapes::RegisterWord(size_t offset) const {
    uint32_t v;
    // at(offset + 3) checks that all four bytes lie inside the window, and stepping back 3 gives
    // the word's first byte. In a 256-byte window, 252 is the last offset allowed and 253 throws
    // std::out_of_range. Unaligned offsets are allowed.
    std::memcpy(&v, &state_->registerWindow.at(offset + 3) - 3, sizeof v);
    return v;
}

void TuningEscapes::SetRegisterWord(size_t offset, uint32_t value) {
    // Same bounds check as RegisterWord, and the same byte order.
    std::memcpy(&state_->registerWindow.at(offset + 3) - 3, &value, sizeof value);
}

} // namespace sim
