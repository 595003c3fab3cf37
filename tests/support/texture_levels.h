// Texture levels as the ICD client keeps them: a TextureImage record and its texels in the
// client's memory, filled texel by texel, and a texture machine that holds them, for the
// tests of texturing in software, the picker, the download and the textured scenes.
#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "icd/gl_enums.h"
#include "icd/icd_texture.h"
#include "soft/texture.h"

namespace textest {

// Words of one texel in a storage format.
inline int32_t WordsPerTexel(uint32_t storage) { return storage == GL_LUMINANCE_ALPHA ? 2 : 1; }

inline uint32_t FloatBits(float f) {
    uint32_t w;
    memcpy(&w, &f, sizeof w);
    return w;
}

// One level: (row, column) of the fill count from the top-left of the full image, border
// included; the fill writes the texel's words.
struct Level {
    TextureImage image{};
    std::vector<uint32_t> words;

    using Fill = std::function<void(int32_t row, int32_t column, uint32_t* texel)>;

    // `base` is the base format; `storage` the layout (1: a colour index as a float);
    // `requested` the application's internal format.
    Level(uint32_t base, int32_t width, int32_t height, int32_t border, const Fill& fill, uint32_t storage = 0,
          uint32_t requested = 0) {
        TextureImage& i = image;
        i.width = width;
        i.height = height;
        i.widthF = (float)width;
        i.heightF = (float)height;
        i.border = border;
        i.fullWidth = width + 2 * border;
        i.fullHeight = height + 2 * border;
        for (int32_t w = width; w > 1; w >>= 1) ++i.widthLog2;
        i.baseFormat = base;
        i.storageFormat = storage ? storage : base;
        i.requestedFormat = requested ? requested : base;
        const int32_t n = WordsPerTexel(i.storageFormat);
        words.assign((size_t)i.fullWidth * i.fullHeight * n, 0);
        if (fill)
            for (int32_t r = 0; r < i.fullHeight; ++r)
                for (int32_t c = 0; c < i.fullWidth; ++c) fill(r, c, &words[((size_t)r * i.fullWidth + c) * n]);
        i.data = words.data();
    }
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;
};

// A whole texture outside any context: its machine and its levels.
struct Texture {
    TextureObject object{};
    std::vector<std::unique_ptr<Level>> levels;

    explicit Texture(int32_t dimension = 2) {
        PerTextureMachine& m = object.machine;
        m.params.wrapS = m.params.wrapT = GL_REPEAT;
        m.params.minFilter = m.params.magFilter = GL_NEAREST;
        m.params.priority = 1.0f;
        m.dimension = dimension;
        m.paletteSize = 1;
        m.paletteFormat = GL_RGBA;
        object.refCount = 1;
    }
    PerTextureMachine* Machine() { return &object.machine; }

    // Adds the next level; its extract procedure as the image entries pick it.
    Level& Add(std::unique_ptr<Level> level) {
        PerTextureMachine& m = object.machine;
        PickTextureExtractProcs(nullptr, &level->image, level->image.border);
        m.images[levels.size()] = &level->image;
        m.maxLevel = (int32_t)levels.size();
        m.levelCount = (int32_t)levels.size() + 1;
        levels.push_back(std::move(level));
        return *levels.back();
    }
};

// A packed 0xAARRGGBB texel word.
inline Level::Fill Words(std::function<uint32_t(int32_t row, int32_t column)> word) {
    return [word](int32_t r, int32_t c, uint32_t* t) { *t = word(r, c); };
}
// One float a texel.
inline Level::Fill Floats(std::function<float(int32_t row, int32_t column)> value) {
    return [value](int32_t r, int32_t c, uint32_t* t) { *t = FloatBits(value(r, c)); };
}

} // namespace textest
