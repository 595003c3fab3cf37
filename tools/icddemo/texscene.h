// The demo's second scene: a textured floor in perspective receding into linear fog, with
// a textured, lit torus above it, drawn from mipmapped textures in the client's memory.
#pragma once

#include <memory>
#include <vector>

#include "icd/icd_texture.h"
#include "icdclient.h"
#include "scene.h"

namespace demo {

// The texture levels the client keeps while the batch runs (the server reads them there).
struct SceneTexture {
    std::vector<TextureImage> levels;
    std::vector<std::vector<uint32_t>> texels;
};

// Appends InitDDContext, state, the two textures, fog, clears and the strips; gives the
// number of triangles.
int BuildTexturedScene(sim::IcdBatch& batch, const SceneWindow& window, uint32_t depthMax,
                       std::vector<std::unique_ptr<SceneTexture>>& textures);

} // namespace demo
