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
