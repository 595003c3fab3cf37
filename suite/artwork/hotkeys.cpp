// The hot-keys page's pictures, one above the key of each feature the page assigns: the
// zoom, the stop box and the placement of windows (bitmaps 103, 102 and 101 of its template).
#include <iterator>

#include "drawings.h"
#include "motifs.h"

namespace art {

namespace {

namespace hotkeys_art {

constexpr Drawing kDrawings[] = {
    {101, 80, 60, SceneOnCard<PlacementScene>},
    {102, 80, 60, SceneOnCard<StopScene>},
    {103, 80, 60, SceneOnCard<ZoomScene>},
};

} // namespace hotkeys_art

} // namespace

const DrawingSet kHotKeysSet = {"pagehotkeys", hotkeys_art::kDrawings, std::size(hotkeys_art::kDrawings)};

} // namespace art
