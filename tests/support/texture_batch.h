// Texture messages as the ICD client records them: bind a name to the 2D (or 1D) target,
// set its filters, wraps and border colour, and define its levels from records in the
// client's memory (texture_levels.h).
#pragma once

#include "icdclient.h"
#include "texture_levels.h"

namespace textest {

struct Parameters {
    uint32_t minFilter = GL_NEAREST, magFilter = GL_NEAREST;
    uint32_t wrapS = GL_REPEAT, wrapT = GL_REPEAT;
    float border[4] = {0, 0, 0, 0};
};

inline void SetParameter(sim::IcdBatch& batch, uint32_t pname, const float* values, uint32_t target = GL_TEXTURE_2D) {
    auto& m = batch.add<MsgTexParameterfv>(MSG_TexParameterfv);
    m.target = target;
    m.pname = pname;
    memcpy(m.values, values, sizeof m.values);
}

// The filters, wraps and border colour of the texture bound to `target`.
inline void SetParameters(sim::IcdBatch& batch, const Parameters& p, uint32_t target) {
    const float filters[][4] = {{(float)p.minFilter}, {(float)p.magFilter}, {(float)p.wrapS}, {(float)p.wrapT}};
    const uint32_t pnames[] = {GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER, GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T};
    for (int i = 0; i < 4; ++i) SetParameter(batch, pnames[i], filters[i], target);
    SetParameter(batch, GL_TEXTURE_BORDER_COLOR, p.border, target);
}

// The fields a 1D and a 2D image message share, for level k of `t`.
template <typename Message>
inline void DescribeLevel(Message& m, uint32_t target, Texture& t, size_t k) {
    const TextureImage& image = t.levels[k]->image;
    m.target = target;
    m.level = (uint32_t)k;
    m.components = image.requestedFormat;
    m.width = image.fullWidth;
    m.border = image.border;
    m.format = image.baseFormat;
    m.type = GL_UNSIGNED_BYTE;
    m.maxLevel = (uint32_t)t.levels.size() - 1;
    m.levelRecord = reinterpret_cast<uintptr_t>(&t.levels[k]->image);
}

// Binds `name` (with client value `name`) and defines every level of `t`.
inline void DefineTexture2D(sim::IcdBatch& batch, uint32_t name, const Parameters& p, Texture& t) {
    batch.add<MsgBindTexture>(MSG_BindTexture) = {MSG_BindTexture, 1, name, name};
    SetParameters(batch, p, GL_TEXTURE_2D);
    for (size_t k = 0; k < t.levels.size(); ++k) {
        auto& m = batch.add<MsgTexImage2D>(MSG_TexImage2D);
        DescribeLevel(m, GL_TEXTURE_2D, t, k);
        m.height = t.levels[k]->image.fullHeight;
    }
}

// The same for the 1D target: every level of `t` one row (its border rows besides).
inline void DefineTexture1D(sim::IcdBatch& batch, uint32_t name, const Parameters& p, Texture& t) {
    batch.add<MsgBindTexture>(MSG_BindTexture) = {MSG_BindTexture, 0, name, name};
    SetParameters(batch, p, GL_TEXTURE_1D);
    for (size_t k = 0; k < t.levels.size(); ++k)
        DescribeLevel(batch.add<MsgTexImage1D>(MSG_TexImage1D), GL_TEXTURE_1D, t, k);
}

} // namespace textest
