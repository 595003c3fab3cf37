// The demo's scene: a lit torus of Gouraud-shaded, depth-tested triangle strips, with a
// wireframe cube and a point cloud beside it, built as the ICD client would record it (and
// the torus alone in colour indexes, with its palette).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "icdclient.h"
#include "win32/gdi.h"

namespace demo {

// Window placement of the scene on the screen: its window's client area.
struct SceneWindow {
    int left = 40, top = 24, width = 320, height = 240;
};

// The scene's window as an application opens it on the desktop: a frame with a caption
// titled `title` around a client area at the scene's place, shown and painted.
HWND OpenSceneWindow(const char* title, const SceneWindow& place);

// What is drawn over the scene after the torus, with the depth test off, in drawing order:
// a wireframe cube left of the torus (its back square and front square closed polylines,
// its four receding edges separate lines) and a cloud of points of sizes 1 and 3 right of
// it. Every vertex lies on a pixel centre; each stroke is one constant-colour group.
enum class StrokeKind { Polyline, Lines, Points };
struct Stroke {
    StrokeKind kind;
    int32_t pointSize; // points: the size in pixels
    uint32_t color;    // packed ARGB
    std::vector<std::array<float, 2>> vertices; // window coordinates
};
std::vector<Stroke> SceneOverlay(const SceneWindow& window);

// Appends InitDDContext, state, clears, the torus's strips and the overlay to the batch;
// the depth values are scaled to `depthMax`. Gives the number of triangles.
int BuildScene(sim::IcdBatch& batch, const SceneWindow& window, uint32_t depthMax, float angle);

// The same torus in a colour-index context: InitDDContext, state, the clear index and
// the torus's strips with colour indexes into ScenePalette's ramps. Gives the number of
// triangles.
int BuildIndexScene(sim::IcdBatch& batch, const SceneWindow& window, uint32_t depthMax, float angle);
// The logical palette the colour-index scene draws with: the background at 0, then ramps
// of shades of eight hues.
std::vector<PALETTEENTRY> ScenePalette();
// The scene's palette selected into a DC and realised into the system palette, as a
// colour-index application does before it makes its context current; and given up again.
HPALETTE RealizeScenePalette(HDC dc);
void ReleaseScenePalette(HDC dc, HPALETTE palette);

} // namespace demo
