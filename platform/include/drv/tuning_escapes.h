// The private display-driver escapes with which the suite tunes the display: the gamma ramp,
// the refresh rate and its timing, hardware zoom and the stop box. Each is asked with
// QUERYESCSUPPORT first unless its sender says otherwise.
#pragma once

#include <cstdint>

#include "win32/base.h"

// 4 bytes in (s32 0 or 1: bit 6 of the mode's display_flags); no output. Windows 95.
#define ESC_SET_ZOOM_DISPLAY_FLAG 109
// 1028 bytes in: u16 0, u16 256, 256 entries {0, red, green, blue}; no output.
#define ESC_SET_GAMMA_RAMP 112
// No input, no output: sent right before every ramp.
#define ESC_PREPARE_GAMMA 113
// No input, no output; the answer is 0 when gamma correction works at the current depth.
#define ESC_QUERY_GAMMA 115
// No input; 100 bytes out, the 16-bit word at byte 2 the selector of the register window.
#define ESC_GET_REGISTER_WINDOW 125
// No input; s32 out: the number of zoom levels (NT).
#define ESC_GET_ZOOM_LEVEL_COUNT 139
// s32 level in (Windows 95), or s32 level, s32 cursor x, s32 cursor y (NT); no output.
#define ESC_SET_ZOOM_LEVEL 140
// 2 bytes in: bit 0 stop horizontal panning, bit 1 stop vertical panning; no output. Sent
// without a QUERYESCSUPPORT query.
#define ESC_SET_PAN_STOP 141
// No input; 4 bytes out: low 16 bits the highest vertical refresh rate, high 16 bits the
// current one, in Hz.
#define ESC_GET_VERTICAL_REFRESH 200
// RefreshSelectRequest in; RefreshSelectReply out.
#define ESC_SELECT_REFRESH 215
// s32 rate in Hz in; 4 bytes out: the rate the driver applied.
#define ESC_SET_REFRESH 216
// No input; u32 out: the vertical total in lines of the timing last selected.
#define ESC_GET_VERTICAL_TOTAL 217
// s32 1 in; no output.
#define ESC_REAPPLY_MODE 218

struct RefreshSelectRequest {
    int32_t rate;  // Hz
    int32_t probe; // 1: only select the timing for a later query; 0: apply
};
static_assert(sizeof(RefreshSelectRequest) == 8, "RefreshSelectRequest is 8 bytes");

struct RefreshSelectReply {
    char valueName[32];
    uint8_t data[12]; // the first 32-bit word nonzero: the driver wants the data saved
};
static_assert(sizeof(RefreshSelectReply) == 44, "RefreshSelectReply is 44 bytes");

// Bytes of the gamma ramp's driver payload.
#define GAMMA_PAYLOAD_BYTES 1028
// Bytes of the register window's description (ESC_GET_REGISTER_WINDOW).
#define REGISTER_WINDOW_REPLY_BYTES 100
