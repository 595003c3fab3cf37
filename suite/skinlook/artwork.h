// The library's bitmaps: their ids (artwork.cpp draws them).
#pragma once

#include "win32/base.h"

namespace look {

constexpr UINT kTile = 50;
constexpr UINT kLogo = 102;
// Each picture has an id for 96 dpi and an id for any other resolution; the logo has a single id
// that serves both.
constexpr UINT kBanner96 = 103, kBanner = 121;
constexpr UINT kPointer96 = 104, kPointer = 129;
constexpr UINT kStatus96 = 105, kStatus = 134;
constexpr UINT kLanguage96 = 109, kLanguage = 131;
constexpr UINT kMonitor96 = 119, kMonitor = 135;
constexpr UINT kMonitorSecond96 = 126, kMonitorSecond = 112;
constexpr UINT kZoom96 = 115, kZoom = 123;
constexpr UINT kZoomSecond96 = 116, kZoomSecond = 122;
constexpr UINT kPlacement96 = 117, kPlacement = 132;
constexpr UINT kHotKeys96 = 120, kHotKeys = 130;
// The options picture at 96 dpi shares id 105 with the status picture, so both pages draw the same
// bitmap at that resolution.
constexpr UINT kOptions96 = 105, kOptions = 138;
constexpr UINT kColor96 = 136, kColor = 137;

} // namespace look
