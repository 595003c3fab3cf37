// The library's bitmaps, as its resource table. Every bitmap is 24 bits per pixel; the
// pixels are painted once, when the library is mapped, before anything can load them.
#include <vector>

#include "artwork.h"
#include "look_internal.h"
#include "plat/resources.h"

namespace look {

namespace {

struct Art {
    UINT id;
    int width, height;
};

// Pictures at 96 dpi, then at other resolutions.
constexpr Art kArt[] = {
    {kTile, 66, 100},
    {kLogo, 52, 53},
    {kBanner96, 196, 61},         {kBanner, 261, 67},
    {kPointer96, 130, 105},       {kPointer, 180, 130},
    {kStatus96, 130, 105},        {kStatus, 180, 130}, // 105 is the options page's too
    {kLanguage96, 130, 105},      {kLanguage, 180, 130},
    {kMonitor96, 124, 103},       {kMonitor, 180, 130},
    {kMonitorSecond96, 130, 143}, {kMonitorSecond, 162, 178},
    {kZoom96, 124, 103},          {kZoom, 180, 130},
    {kZoomSecond96, 196, 146},    {kZoomSecond, 262, 184},
    {kPlacement96, 124, 103},     {kPlacement, 180, 130},
    {kHotKeys96, 130, 104},       {kHotKeys, 180, 130},
    {kOptions, 180, 105},
    {kColor96, 124, 103},         {kColor, 180, 103},
};
constexpr size_t kArtCount = sizeof(kArt) / sizeof(kArt[0]);

std::vector<BYTE> g_pixels[kArtCount];
ResBitmap g_bitmaps[kArtCount];

void Put(std::vector<BYTE>& px, size_t stride, int x, int y, COLORREF c) {
    BYTE* p = px.data() + (size_t)y * stride + (size_t)x * 3;
    p[0] = GetBValue(c);
    p[1] = GetGValue(c);
    p[2] = GetRValue(c);
}

bool Paint() {
    for (size_t i = 0; i < kArtCount; ++i) {
        const Art& a = kArt[i];
        const size_t stride = ((size_t)a.width * 3 + 3) / 4 * 4;
        std::vector<BYTE>& px = g_pixels[i];
        px.assign(stride * (size_t)a.height, 0);
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x) {
                const bool edge = x == 0 || y == 0 || x == a.width - 1 || y == a.height - 1;
                Put(px, stride, x, y, edge ? kArtBorder : (x == 1 && y == 1) ? kArtMarker : ArtFill(a.id));
            }
        g_bitmaps[i] = ResBitmap{a.id, nullptr, a.width, a.height, 24, px.data(), nullptr, 0};
    }
    return true;
}

const bool g_painted = Paint();

} // namespace

const ModuleResources kResources = {RES_NONE, RES_NONE, RES_NONE, g_bitmaps, kArtCount, RES_NONE, RES_NONE};

} // namespace look
