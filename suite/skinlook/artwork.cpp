// The library's bitmaps, as its resource table. Every bitmap is 24 bits per pixel; artgen
// draws them when the library is built (suite/artwork/look.cpp).
#include "artwork.h"
#include "look_internal.h"

namespace look {

namespace {

#include "skinlook_art.inc"

} // namespace

const ModuleResources kResources = {RES_NONE, RES_NONE, RES_NONE, RES_LIST(kArtwork), RES_NONE, RES_NONE};

} // namespace look
