// The demo's scene: a lit torus of Gouraud-shaded, depth-tested triangle strips, built as
// the ICD client would record it, and a screen dump.
#pragma once

#include <string>

#include "icdclient.h"

namespace sim {
class Machine;
}

namespace demo {

// Window placement of the scene on the screen.
struct SceneWindow {
    int left = 40, top = 24, width = 320, height = 240;
};

// Appends InitDDContext, state, clears and the torus's strips to the batch; the depth
// values are scaled to `depthMax`. Gives the number of triangles.
int BuildScene(sim::IcdBatch& batch, const SceneWindow& window, uint32_t depthMax, float angle);

// Writes the board's visible screen to a PNG file.
bool DumpScreen(sim::Machine& machine, const std::string& path);

} // namespace demo
