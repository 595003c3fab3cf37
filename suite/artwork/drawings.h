// The pictures artgen draws, one set per module: each picture's resource id, its size and
// the routine that draws it.
#pragma once

#include <cstddef>

#include "picture.h"

namespace art {

struct Drawing {
    UINT id;
    int width, height;
    void (*draw)(Picture&);
};

struct DrawingSet {
    const char* name; // the generator's argument
    const Drawing* drawings;
    size_t count;
};

// An icon or a cursor: the name of its pictures in the module's source (kArtworkIcon<name>,
// and kArtworkIcon<name>Small for the 16 x 16 one) and the routine that draws it for the
// picture's size, over a ground that shows through wherever it draws nothing. Icons keep the
// standard 16 colours (kIconColours), so a routine draws in them.
struct IconDrawing {
    const char* name;
    void (*draw)(Picture&);
    bool small; // a 16 x 16 picture beside the 32 x 32 one
};

struct IconSet {
    const char* name; // the generator's argument, the module's set
    const IconDrawing* icons;
    size_t count;
};

// The colours an icon's picture may hold, in the order of the digits that name them.
constexpr Rgb kIconColours[16] = {
    {0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0},   {0, 0, 128},   {128, 0, 128}, {0, 128, 128},   {192, 192, 192},
    {128, 128, 128}, {255, 0, 0}, {0, 255, 0}, {255, 255, 0}, {0, 0, 255}, {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
};
namespace vga {
constexpr Rgb kBlack = kIconColours[0], kMaroon = kIconColours[1], kGreen = kIconColours[2], kOlive = kIconColours[3],
              kNavy = kIconColours[4], kPurple = kIconColours[5], kTeal = kIconColours[6], kSilver = kIconColours[7],
              kGrey = kIconColours[8], kRed = kIconColours[9], kLime = kIconColours[10], kYellow = kIconColours[11],
              kBlue = kIconColours[12], kFuchsia = kIconColours[13], kAqua = kIconColours[14], kWhite = kIconColours[15];
} // namespace vga

// The icons and cursors of the suite's modules and of setup, a set per module (icons.cpp).
extern const IconSet kIconSets[];
extern const size_t kIconSetCount;

// skinlook's surface tile, logo, banners and page pictures (look.cpp).
extern const DrawingSet kLookSet;
// The hot-keys page's pictures of the features whose keys it assigns (hotkeys.cpp).
extern const DrawingSet kHotKeysSet;
// The board library's welcome picture, which setup puts into its welcome dialog, and setup's
// own pictures there (welcome.cpp).
extern const DrawingSet kBoardInfoSet;
extern const DrawingSet kSetupSet;
// The identity pictures of the applet's own page (applet.cpp).
extern const DrawingSet kAppletSet;
// The pictures the pointer, stop-box, placement and resolution pages draw among their
// controls (pages.cpp).
extern const DrawingSet kPointerSet;
extern const DrawingSet kStopSet;
extern const DrawingSet kPlacementSet;
extern const DrawingSet kResolutionSet;

} // namespace art
