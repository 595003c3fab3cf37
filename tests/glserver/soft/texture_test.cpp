// Texturing and fog in software: texture objects and their entries, texel extraction, the
// filters, the level of detail and the environment, the texture picker, fog, and the
// pixel pieces texture images use (copies from the frame buffer, the read-back).

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "icd/gl_enums.h"
#include "entries.h"
#include "server.h"
#include "soft/fog.h"
#include "soft/pick.h"
#include "soft/pixel.h"
#include "soft/texture.h"
#include "soft_fixture.h"
#include "texture_levels.h"

namespace {

using softtest::SoftContext;
using textest::Level;
using textest::Texture;

// A context with its texture state, current for the entries.
class TextureState : public ::testing::Test {
protected:
    // Each entry reads its context from __gl, so the fixture's context is made current first. The
    // dirty flags are then cleared so a test sees only the flags its entries set.
    void SetUp() override {
        __gl = ctx_.GC();
        __glDDInitTextureState(dd_);
        dd_->dirtyFlags = 0;
    }
    // Frees the texture state before clearing __gl, so no entry is left pointing at a freed
    // context.
    void TearDown() override {
        __glDDFreeTextureState(dd_);
        __gl = nullptr;
    }
    // Index 0 is the 1D target and index 1 the 2D target; four targets exist.
    TextureObject* Bound(uint32_t index) { return dd_->boundTextureObjects[index]; }
    // Returns null when the context's name list has no item for the name.
    TextureObject* Named(uint32_t name) {
        TexObjItem* item = __glDDLookUpTexObjItem(dd_, name);
        return item ? item->object : nullptr;
    }

    SoftContext ctx_;
    // Declared after ctx_, so ctx_ is built before DD() is called.
    DDContext* dd_ = ctx_.DD();
};

// ---- objects ------------------------------------------------------------------------------------------

TEST_F(TextureState, BindingANewNameMakesItsObjectAndNameZeroTheDefault) {
    // BindTexture takes a target index, a name and a client value that the object keeps. A new
    // object starts with a min filter of NEAREST_MIPMAP_LINEAR, a mag filter of LINEAR, REPEAT
    // wrapping, and the target's dimension. Its reference count is 2: one from the name list and
    // one from the binding.
    __glsrv_BindTexture(1, 7, 0x70);
    TextureObject* seven = Named(7);
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(Bound(1), seven);
    EXPECT_EQ(dd_->boundTextures[1], &seven->machine);
    EXPECT_EQ(seven->refCount, 2) << "the list and the binding";
    EXPECT_EQ(seven->machine.clientData, 0x70u);
    EXPECT_EQ(seven->machine.params.minFilter, GL_NEAREST_MIPMAP_LINEAR);
    EXPECT_EQ(seven->machine.params.magFilter, GL_LINEAR);
    EXPECT_EQ(seven->machine.params.wrapS, GL_REPEAT);
    EXPECT_EQ(seven->machine.dimension, 2);
    EXPECT_EQ(dd_->textureParams[1].name, 7u);
    EXPECT_EQ(dd_->dirtyFlags, DIRTY_TEXTURE_IMAGES);

    // Name 0 binds the target's default object. The earlier object loses the binding's reference
    // but stays in the list.
    __glsrv_BindTexture(1, 0, 0x55);
    EXPECT_EQ(Bound(1), dd_->defaultTextures[1]);
    EXPECT_EQ(dd_->textureParams[1].name, 0u);
    EXPECT_EQ(seven->refCount, 1) << "only the list holds it now";
}

// Name 7 already has a 2D object, so binding it to target 0 is refused. The object's client value
// (0x70, not 0x99) and its reference count are unchanged.
TEST_F(TextureState, BindingANameToAnotherTargetFailsAndChangesNothing) {
    __glsrv_BindTexture(1, 7, 0x70);
    __glsrv_BindTexture(0, 7, 0x99);
    EXPECT_EQ(dd_->errorCode, GL_INVALID_OPERATION);
    EXPECT_EQ(Bound(0), dd_->defaultTextures[0]);
    EXPECT_EQ(Named(7)->machine.clientData, 0x70u);
    EXPECT_EQ(Named(7)->refCount, 2);
}

// Index 4 is past the four targets. The entry refuses it before making any object.
TEST_F(TextureState, BindingOutsideTheFourTargetsIsRefused) {
    __glsrv_BindTexture(4, 9, 1);
    EXPECT_EQ(dd_->errorCode, GL_INVALID_ENUM);
    EXPECT_EQ(Named(9), nullptr);
}

// DeleteTextures overwrites the names array in place with each deleted object's client value.
// Names with no object (9) and name 0 give 0. Deleting the bound 7 puts the 2D default back, and
// after the deletions the name list is empty.
TEST_F(TextureState, DeletingABoundNameRebindsTheDefaultAndGivesTheClientValueBack) {
    __glsrv_BindTexture(1, 7, 0x70);
    __glsrv_BindTexture(0, 8, 0x80);
    // Unbinds 8 first, so its deletion shows that an unbound object also returns its client value.
    __glsrv_BindTexture(0, 0, 0);
    uint32_t names[] = {7, 9, 0, 8};
    __glsrv_DeleteTextures(4, names);
    EXPECT_EQ(names[0], 0x70u);
    EXPECT_EQ(names[1], 0u) << "no object";
    EXPECT_EQ(names[2], 0u);
    EXPECT_EQ(names[3], 0x80u) << "unbound objects give theirs too";
    EXPECT_EQ(Bound(1), dd_->defaultTextures[1]);
    EXPECT_EQ(dd_->textureParams[1].name, 0u);
    EXPECT_EQ(dd_->texObjItems, nullptr);
}

// A name is a texture from the bind that makes its object to its deletion; 0 never is.
TEST_F(TextureState, IsTextureAnswersForTheNamesTheContextHolds) {
    // Binding 7 and then binding the default leaves object 7 in the name list. Name 8 was never
    // bound and has no object, so IsTexture answers 0 for it.
    __glsrv_BindTexture(1, 7, 0);
    __glsrv_BindTexture(1, 0, 0);
    struct Case {
        uint32_t name;
        uint8_t answer;
    };
    for (const Case& c : {Case{7, 1}, Case{0, 0}, Case{4242, 0}, Case{8, 0}})
        EXPECT_EQ(__glsrv_IsTexture(c.name), c.answer) << c.name;
    uint32_t names[] = {7};
    __glsrv_DeleteTextures(1, names);
    EXPECT_EQ(__glsrv_IsTexture(7), 0u) << "deleted";
}

// Values are clamped to [0, 1]: 1.5 becomes 1 and -0.5 becomes 0. Each priority reaches both the
// object and the binding point's record. Name 5 has no object.
TEST_F(TextureState, PrioritiesAreClampedToZeroAndOne) {
    __glsrv_BindTexture(1, 7, 0);
    __glsrv_BindTexture(0, 8, 0);
    const uint32_t names[] = {7, 8, 5};
    const float priorities[] = {1.5f, -0.5f, 0.25f};
    __glsrv_PrioritizeTextures(3, names, priorities);
    EXPECT_EQ(Named(7)->machine.params.priority, 1.0f);
    EXPECT_EQ(dd_->textureParams[1].priority, 1.0f);
    EXPECT_EQ(Named(8)->machine.params.priority, 0.0f);
    EXPECT_EQ(dd_->textureParams[0].priority, 0.0f);

    // The parameter goes into the record; the machine takes it at the next bind.
    __glsrv_TexParameterf(GL_TEXTURE_2D, GL_TEXTURE_PRIORITY, 0.5f);
    EXPECT_EQ(dd_->textureParams[1].priority, 0.5f);
    EXPECT_EQ(Named(7)->machine.params.priority, 1.0f);
    // Binding away from object 7 writes the record back into it. This is when 0.5 replaces the
    // earlier 1.
    __glsrv_BindTexture(1, 0, 0);
    EXPECT_EQ(Named(7)->machine.params.priority, 0.5f);
}

// The block message reaches the binding point's record too: rebinding writes the record
// back into the machine, which must not undo the block.
TEST_F(TextureState, AParameterBlockSurvivesRebinding) {
    __glsrv_BindTexture(1, 7, 0);
    const IcdTextureParams block{GL_CLAMP, GL_CLAMP, GL_LINEAR, GL_NEAREST, {0.25f, 0.5f, 0.75f, 1.0f}, 0x11223344u,
                                 0, 0};
    // The block is passed as raw words in IcdTextureParams field order: wraps, filters, border
    // colour, packed border colour, then two zero words.
    __glsrv_TexParameter(1, reinterpret_cast<const uint32_t*>(&block));
    // Binding 8 and then binding 7 again makes the record be written back into 7 and read out of
    // it once more. The values must survive that round trip.
    __glsrv_BindTexture(1, 8, 0);
    __glsrv_BindTexture(1, 7, 0);
    for (const IcdTextureParams* p : {&Named(7)->machine.params, &dd_->textureParams[1]}) {
        EXPECT_EQ(p->wrapS, GL_CLAMP);
        EXPECT_EQ(p->minFilter, GL_LINEAR);
        EXPECT_EQ(p->magFilter, GL_NEAREST);
        EXPECT_EQ(p->borderColor[2], 0.75f);
        EXPECT_EQ(p->packedBorderColor, 0x11223344u);
    }
    EXPECT_EQ(dd_->textureParams[1].name, 7u) << "name and priority are not part of the block";
}

// An invalid filter value or an unknown parameter sets no error. Both still mark
// DIRTY_TEXTURE_PARAMS and leave the filter as it was. A proxy target, or a border or environment
// colour given as one value, is GL_INVALID_ENUM and marks nothing. The environment accepts DECAL
// and refuses LINEAR as a mode.
TEST_F(TextureState, ParameterAndEnvironmentRules) {
    struct Case {
        const char* what;
        void (*call)();
        uint32_t error, dirty;
        uint32_t minFilter, envMode; // afterwards, on the 2D default object and the environment
    } cases[] = {
        {"a filter value outside the list", [] { __glsrv_TexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, 0x2704); },
         0, DIRTY_TEXTURE_PARAMS, GL_NEAREST_MIPMAP_LINEAR, GL_MODULATE},
        {"a filter", [] { __glsrv_TexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, (float)GL_LINEAR); }, 0,
         DIRTY_TEXTURE_PARAMS, GL_LINEAR, GL_MODULATE},
        {"an unknown parameter", [] { __glsrv_TexParameterf(GL_TEXTURE_2D, 0x1234, 1.0f); }, 0, DIRTY_TEXTURE_PARAMS,
         GL_NEAREST_MIPMAP_LINEAR, GL_MODULATE},
        {"a proxy target", [] { __glsrv_TexParameterf(GL_PROXY_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, (float)GL_LINEAR); },
         GL_INVALID_ENUM, 0, GL_NEAREST_MIPMAP_LINEAR, GL_MODULATE},
        {"the border colour as one value", [] { __glsrv_TexParameterf(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, 1.0f); },
         GL_INVALID_ENUM, 0, GL_NEAREST_MIPMAP_LINEAR, GL_MODULATE},
        {"a mode", [] { __glsrv_TexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, (float)GL_DECAL); }, 0,
         DIRTY_TEXTURE_PARAMS, GL_NEAREST_MIPMAP_LINEAR, GL_DECAL},
        {"a mode outside the four", [] { __glsrv_TexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, (float)GL_LINEAR); },
         GL_INVALID_ENUM, 0, GL_NEAREST_MIPMAP_LINEAR, GL_MODULATE},
        {"another target", [] { __glsrv_TexEnvf(GL_TEXTURE_2D, GL_TEXTURE_ENV_MODE, (float)GL_DECAL); },
         GL_INVALID_ENUM, 0, GL_NEAREST_MIPMAP_LINEAR, GL_MODULATE},
        {"the environment colour as one value", [] { __glsrv_TexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, 1.0f); },
         GL_INVALID_ENUM, 0, GL_NEAREST_MIPMAP_LINEAR, GL_MODULATE},
    };
    for (const Case& c : cases) {
        // Reinitialising per case puts the default filter and MODULATE back, so each case is
        // checked against the same starting state.
        __glDDInitTextureState(dd_);
        dd_->errorCode = 0;
        dd_->dirtyFlags = 0;
        c.call();
        EXPECT_EQ(dd_->errorCode, c.error) << c.what;
        EXPECT_EQ(dd_->dirtyFlags, c.dirty) << c.what;
        // Unlike priority, a filter set by TexParameterf shows up in the bound machine and in the
        // record at once.
        EXPECT_EQ(dd_->boundTextures[1]->params.minFilter, c.minFilter) << c.what;
        EXPECT_EQ(dd_->textureParams[1].minFilter, c.minFilter) << c.what;
        EXPECT_EQ(dd_->textureEnv.envMode, c.envMode) << c.what;
    }
    const float color[4] = {0.1f, 0.2f, 0.3f, 2.0f};
    // Through the vector form the environment colour is stored as given, so an alpha of 2.0 stays
    // 2.0.
    __glsrv_TexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, color);
    EXPECT_EQ(dd_->textureEnv.envColor[3], 2.0f) << "not clamped";
}

TEST_F(TextureState, ImageEntriesKeepLevelsInTheBoundTexture) {
    Level base(GL_RGBA, 4, 4, 0, nullptr), outside(GL_RGBA, 1, 1, 0, nullptr);
    // The level is kept by pointer (images[0] is &base.image), so the Level must outlive its use
    // by the texture. The argument before the image pointer, 2, becomes maxLevel. The entry also
    // sets the image's extract procedure.
    __glsrv_TexImage2D(GL_TEXTURE_2D, 0, 4, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, 2, &base.image);
    PerTextureMachine* m = dd_->boundTextures[1];
    EXPECT_EQ(m->images[0], &base.image);
    EXPECT_EQ(m->maxLevel, 2);
    EXPECT_NE(base.image.extract, nullptr);
    EXPECT_EQ(dd_->dirtyFlags, DIRTY_TEXTURE_IMAGES);

    // Level 11 is refused with GL_INVALID_VALUE before the image is set up, so its extract stays
    // null.
    __glsrv_TexImage2D(GL_TEXTURE_2D, 11, 4, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, 2, &outside.image);
    EXPECT_EQ(dd_->errorCode, GL_INVALID_VALUE);
    EXPECT_EQ(outside.image.extract, nullptr);
    dd_->errorCode = 0;
    __glsrv_TexImage1D(0x1234, 0, 4, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, 0, &outside.image);
    EXPECT_EQ(dd_->errorCode, GL_INVALID_ENUM);

    const uint32_t table[4] = {1, 2, 3, 4};
    // The palette is kept by pointer, not copied, along with its size and format.
    __glsrv_ColorTableEXT(GL_TEXTURE_2D, GL_RGBA, 4, GL_RGBA, GL_UNSIGNED_BYTE, table, 0);
    EXPECT_EQ(m->palette, table);
    EXPECT_EQ(m->paletteSize, 4);
    // The error from this call is cleared without being checked. After it and the refused size-0
    // call, the palette, size and format are still those of the first call.
    __glsrv_ColorTableEXT(GL_TEXTURE_2D, GL_RGB, 4, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, 0);
    dd_->errorCode = 0;
    __glsrv_ColorTableEXT(GL_TEXTURE_2D, GL_RGB, 0, GL_RGBA, GL_UNSIGNED_BYTE, table + 1, 0);
    EXPECT_EQ(dd_->errorCode, GL_INVALID_VALUE);
    EXPECT_EQ(m->palette, table);
    EXPECT_EQ(m->paletteSize, 4);
    EXPECT_EQ(m->paletteFormat, GL_RGBA);
}

TEST_F(TextureState, ConsistencyOfTheLevels) {
    // Adds square levels of size, size/2 and so on down to 1. The level numbered missing is then
    // emptied in the machine while it is still in the Texture.
    auto mipmapped = [](Texture& t, int32_t size, int32_t missing) {
        t.Machine()->params.minFilter = GL_NEAREST_MIPMAP_NEAREST;
        for (int32_t level = 0, s = size; s >= 1; ++level, s >>= 1) {
            t.Add(std::make_unique<Level>(GL_RGBA, s, s, 0, nullptr));
            if (level == missing) t.Machine()->images[level] = nullptr;
        }
    };
    {
        Texture t;
        mipmapped(t, 1, -1);
        EXPECT_EQ(IsTextureConsistent(dd_, t.Machine()), 1u) << "1 x 1 with a mipmap filter";
        EXPECT_EQ(t.Machine()->levelCount, 1);
    }
    {
        Texture t;
        mipmapped(t, 8, -1);
        EXPECT_EQ(IsTextureConsistent(dd_, t.Machine()), 1u);
        // 8, 4, 2, 1: four levels.
        EXPECT_EQ(t.Machine()->levelCount, 4);
    }
    {
        Texture t;
        mipmapped(t, 8, 2);
        EXPECT_EQ(IsTextureConsistent(dd_, t.Machine()), 0u) << "level 2 missing";
        t.Machine()->params.minFilter = GL_LINEAR;
        EXPECT_EQ(IsTextureConsistent(dd_, t.Machine()), 1u) << "without mipmaps level 0 is enough";
        // An image with no extract procedure counts as absent, even though its slot is filled.
        t.levels[0]->image.extract = nullptr;
        EXPECT_EQ(IsTextureConsistent(dd_, t.Machine()), 0u) << "a level no procedure can read";
    }
    {
        Texture t;
        t.Add(std::make_unique<Level>(GL_LUMINANCE, 4, 4, 0, nullptr));
        dd_->textureEnv.envMode = GL_DECAL;
        // DECAL is refused for a luminance base format, so the texture is not consistent.
        EXPECT_EQ(IsTextureConsistent(dd_, t.Machine()), 0u) << "DECAL of a luminance texture";
    }
}

// ---- texels -------------------------------------------------------------------------------------------

TEST(Texels, AnRGBTexelStoredFromAColourAndReadBack) {
    SoftContext ctx;
    // A scale of 1 leaves the pixel transfer from changing the colour.
    for (float& scale : ctx.DD()->pixelTransfer.scale) scale = 1.0f;
    IcdPixel pixel{GL_RGBA, 1.0f, 0.5f, 0.0f, 0.25f, 0, 0, 0};
    uint32_t word = 0;
    ModifyAndStoreColor(ctx.DD(), GL_RGB, &word, &pixel);
    // Words are laid out alpha, red, green, blue from the top byte down. RGB forces alpha to 0xFF.
    // Green 0.5 × 255 = 127.5 is stored as 0x80, and the 0.25 alpha is dropped.
    EXPECT_EQ(word, 0xFFFF8000u);

    Texture t;
    t.Add(std::make_unique<Level>(GL_RGB, 1, 1, 0, textest::Words([&](int32_t, int32_t) { return word; })));
    Texel texel{};
    t.levels[0]->image.extract(t.Machine(), &t.levels[0]->image, 0, 0, &texel);
    EXPECT_EQ(texel.red, 1.0f);
    EXPECT_EQ(texel.green, 128.0f * (1.0f / 255.0f));
    EXPECT_EQ(texel.blue, 0.0f);
}

TEST(Texels, APaletteIndexWrapsIntoTheTable) {
    Texture t;
    std::vector<uint32_t> palette(256);
    // Entry i holds red i and alpha 0xFF.
    for (uint32_t i = 0; i < 256; ++i) palette[i] = 0xFF000000u | i << 16;
    t.Machine()->palette = palette.data();
    t.Machine()->paletteSize = 256;
    t.Add(std::make_unique<Level>(GL_RGBA, 1, 1, 0, textest::Floats([](int32_t, int32_t) { return 300.7f; }),
                                  ICD_STORAGE_INDEX, 0x80E4 /* COLOR_INDEX8_EXT */));
    Texel texel{};
    t.levels[0]->image.extract(t.Machine(), &t.levels[0]->image, 0, 0, &texel);
    // The float index 300.7 is cut to 300, which wraps into the 256-entry table as 300 - 256 = 44.
    // Red is therefore 44/255.
    EXPECT_EQ(texel.red, 44.0f / 255.0f);
    EXPECT_EQ(texel.alpha, 1.0f);
}

TEST(Texels, OutsideAnImageTheBorderColourOrTheBorderTexels) {
    const float border[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    // The word for stored row r and column c has alpha (r + 1) × 16 and blue c.
    auto word = [](int32_t r, int32_t c) { return 0x10000000u * (uint32_t)(r + 1) + (uint32_t)c; };
    for (int32_t b : {0, 1}) {
        Texture t;
        memcpy(t.Machine()->params.borderColor, border, sizeof border);
        t.Add(std::make_unique<Level>(GL_RGBA, 4, 4, b, textest::Words(word)));
        const TextureImage& image = t.levels[0]->image;
        for (int32_t column : {-1, 4}) {
            Texel texel{};
            image.extract(t.Machine(), &image, 0, column, &texel);
            // With a border, stored data starts one row and one column before the image. Column -1
            // reads stored column 0, so blue is column + 1. Row 0 reads stored row 1, so alpha is
            // 2 × 16 = 32. Without a border, positions outside give the border colour.
            if (b) {
                EXPECT_EQ(texel.blue, (float)(column + 1) / 255.0f) << "stored border texel";
                EXPECT_EQ(texel.alpha, 32.0f / 255.0f) << "row 0 is the first row inside";
            } else {
                EXPECT_EQ(texel.red, 0.25f);
                EXPECT_EQ(texel.alpha, 1.0f);
            }
        }
    }
}

// ---- filters ------------------------------------------------------------------------------------------

// A luminance texture whose texel (row, column) holds row × 8 + column; its border colour
// reads as 100.
Texture& Indexed(Texture& t, int32_t width, int32_t height, uint32_t wrap) {
    // Both wraps are set so s and t wrap alike. Only the red of the border colour is set, and it
    // reads as 100 in luminance.
    t.Machine()->params.wrapS = t.Machine()->params.wrapT = wrap;
    t.Machine()->params.borderColor[0] = 100.0f;
    t.Add(std::make_unique<Level>(GL_LUMINANCE, width, height, 0,
                                  textest::Floats([](int32_t r, int32_t c) { return (float)(r * 8 + c); })));
    return t;
}

TEST(Filters, NearestTexelOfACoordinate) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        uint32_t wrap;
        float s, t;
        float texel; // row × 8 + column; < 0: any texel of the image
    } cases[] = {
        {GL_REPEAT, 1.25f, 0.0f, 2},    {GL_REPEAT, -0.25f, 0.0f, 6},  {GL_REPEAT, -1e-8f, 0.0f, 0},
        {GL_REPEAT, 0.5f, -1e-8f, 4},   {GL_REPEAT, nan, 0.5f, -1},    {GL_REPEAT, 0.0f, nan, -1},
        {GL_CLAMP, 1.25f, 0.0f, 7},     {GL_CLAMP, -0.1f, 0.0f, 0},    {GL_CLAMP, 0.5f, 1.5f, 7 * 8 + 4},
        {GL_CLAMP, nan, 0.0f, 0},
    };
    for (const Case& c : cases) {
        Texture t;
        Indexed(t, 8, 8, c.wrap);
        Texel out{};
        // The filter factory takes the dimension and the two wraps. This filter needs no context
        // and no fragment.
        __glDDNearestFilterFor(2, c.wrap, c.wrap)(nullptr, t.Machine(), t.Machine()->images[0], nullptr, c.s, c.t,
                                                   &out);
        if (c.texel >= 0)
            EXPECT_EQ(out.luminance, c.texel) << c.s << ", " << c.t;
        else
            EXPECT_TRUE(out.luminance >= 0 && out.luminance < 64) << c.s << ", " << c.t;
    }
}

// s = 0 lies at the left edge of texel 0, so the filter mixes column 0 half and half with its left
// neighbour. REPEAT takes column 7: (7 + 0) / 2 = 3.5. CLAMP takes the border colour: (100 + 0) /
// 2 = 50.
TEST(Filters, LinearAtTheEdgesMixesTheBorderOrTheOtherEnd) {
    for (uint32_t wrap : {GL_REPEAT, GL_CLAMP}) {
        Texture t(1);
        Indexed(t, 8, 1, wrap);
        Texel out{};
        __glDDLinearFilterFor(1, GL_LUMINANCE, wrap, wrap)(nullptr, t.Machine(), t.Machine()->images[0], nullptr, 0.0f,
                                                            0.0f, &out);
        // Column 7 and column 0, or the border colour and column 0, half and half.
        EXPECT_EQ(out.luminance, wrap == GL_REPEAT ? 3.5f : 50.0f);
    }
}

// Four levels of a 2D texture, each of one luminance: level k holds k / 4.
Texture& Chain(Texture& t, uint32_t minFilter, int32_t maxLevel) {
    // The levels are 8, 4, 2 and 1 texels wide, with luminance 0, 0.25, 0.5 and 0.75. The mipmap
    // filters read each level through the nearest and linear procedures, so both are installed
    // here.
    t.Machine()->params.minFilter = minFilter;
    for (int32_t k = 0, size = 8; size >= 1; ++k, size >>= 1)
        t.Add(std::make_unique<Level>(GL_LUMINANCE, size, size, 0,
                                      textest::Floats([k](int32_t, int32_t) { return (float)k / 4.0f; })));
    t.Machine()->maxLevel = maxLevel;
    t.Machine()->nearestFilterProc = __glDDNearestFilterFor(2, GL_REPEAT, GL_REPEAT);
    t.Machine()->linearFilterProc = __glDDLinearFilterFor(2, GL_LUMINANCE, GL_REPEAT, GL_REPEAT);
    return t;
}

// The nearest-level cases fit level = ceil(lambda + 0.5) - 1: 0.5 gives 0, 0.51 gives 1, 1.5 gives
// 1 and 2.6 gives 3. maxLevel caps the level, so 2.6 with maxLevel 1 reads level 1.
// LINEAR_MIPMAP_LINEAR at 1.25 mixes level 1 and level 2 as 0.75 × 0.25 + 0.25 × 0.5. A lambda
// past the chain reads its last level.
TEST(Filters, MipmapLevelsOfALambda) {
    struct Case {
        uint32_t filter;
        int32_t maxLevel;
        float lambda;
        float luminance;
    } cases[] = {
        {GL_NEAREST_MIPMAP_NEAREST, 3, 0.5f, 0.0f},
        {GL_NEAREST_MIPMAP_NEAREST, 3, 0.51f, 0.25f},
        {GL_NEAREST_MIPMAP_NEAREST, 3, 1.49f, 0.25f},
        {GL_NEAREST_MIPMAP_NEAREST, 3, 1.5f, 0.25f},
        {GL_LINEAR_MIPMAP_NEAREST, 3, 2.6f, 0.75f},
        {GL_NEAREST_MIPMAP_NEAREST, 1, 2.6f, 0.25f},
        {GL_LINEAR_MIPMAP_LINEAR, 3, 1.25f, 0.75f * 0.25f + 0.25f * 0.5f},
        {GL_NEAREST_MIPMAP_LINEAR, 3, 1.25f, 0.75f * 0.25f + 0.25f * 0.5f},
        {GL_NEAREST_MIPMAP_LINEAR, 3, 3.5f, 0.75f},
        // A maximum level beyond the chain the texture has: its last level.
        {GL_NEAREST_MIPMAP_NEAREST, 10, 7.0f, 0.75f},
        {GL_LINEAR_MIPMAP_LINEAR, 10, 5.5f, 0.75f},
    };
    for (const Case& c : cases) {
        Texture t;
        Chain(t, c.filter, c.maxLevel);
        Texel out{};
        // The min filter factory takes the filter and the base format. It is called with a null
        // context and fragment at the point (0.3, 0.6).
        __glDDMinFilterFor(c.filter, GL_LUMINANCE)(nullptr, t.Machine(), c.lambda, nullptr, 0.3f, 0.6f, &out);
        EXPECT_FLOAT_EQ(out.luminance, c.luminance) << std::hex << c.filter << " lambda " << c.lambda;
    }
}

// ---- environment --------------------------------------------------------------------------------------

TEST(Environment, CombinesTheTexelWithTheFragment) {
    struct Case {
        uint32_t mode, base;
        Texel texel;
        float expected[4];
    } cases[] = {
        {GL_MODULATE, GL_RGB, {0.5f, 0.25f, 1.0f, 0, 0, 0}, {127.5f, 63.75f, 255.0f, 128.0f}},
        {GL_MODULATE, GL_INTENSITY, {0, 0, 0, 0, 0, 0.5f}, {127.5f, 127.5f, 127.5f, 64.0f}},
        {GL_REPLACE, GL_ALPHA, {0, 0, 0, 0, 0.5f, 0}, {255.0f, 255.0f, 255.0f, 127.5f}},
        {GL_REPLACE, GL_LUMINANCE_ALPHA, {0, 0, 0, 0.5f, 0.25f, 0}, {127.5f, 127.5f, 127.5f, 63.75f}},
        {GL_DECAL, GL_RGBA, {1.0f, 0.0f, 0.0f, 0, 0.25f, 0}, {255.0f, 191.25f, 191.25f, 128.0f}},
        {GL_DECAL, GL_LUMINANCE, {0, 0, 0, 1.0f, 0, 0}, {255.0f, 255.0f, 255.0f, 128.0f}},
        // BLEND takes the environment colour as the client stored it.
        {GL_BLEND, GL_LUMINANCE, {0, 0, 0, 0.5f, 0, 0}, {128.0f, 127.75f, 127.5f, 128.0f}},
        {GL_BLEND, GL_INTENSITY, {0, 0, 0, 0, 0, 0.5f}, {128.0f, 127.75f, 127.5f, 66.0f}},
    };
    SoftContext ctx;
    DDContext* dd = ctx.DD();
    const float env[4] = {1.0f, 0.5f, 0.0f, 4.0f};
    memcpy(dd->textureEnv.envColor, env, sizeof env);
    for (const Case& c : cases) {
        IcdFragment frag{};
        frag.color[0] = frag.color[1] = frag.color[2] = 255.0f;
        frag.color[3] = 128.0f;
        __glDDTextureEnvFor(c.mode, c.base)(dd, &frag, &c.texel);
        for (int k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(frag.color[k], c.expected[k]) << std::hex << c.mode << " " << c.base << " channel " << k;
    }
}

// ---- level of detail and the fragment procedures ------------------------------------------------------

const TextureFilterProc* gCalled = nullptr;
// -1 stands for "no minifying filter called". gCalled holds the address of the machine field the
// probe was reached through, which tells whether the min or the mag procedure ran.
float gLambda = -1.0f;
void MagProbe(DDContext*, const PerTextureMachine* t, float, IcdFragment*, float, float, Texel*) {
    gCalled = &t->magFilterProc;
}
void MinProbe(DDContext*, const PerTextureMachine* t, float lambda, IcdFragment*, float, float, Texel*) {
    gCalled = &t->minFilterProc;
    gLambda = lambda;
}

// Rho at or below minMagSwitch takes the mag filter; above it takes the min filter. The plain
// texture procedure passes lambda 0. The mipmap procedure passes half of log2(rho): 16 gives 2.
// The fast procedure always magnifies, even at rho 100. The environment is a no-op, so only the
// filter call is observed.
TEST(LevelOfDetail, RhoAboveTheSwitchMinifies) {
    SoftContext ctx;
    DDContext* dd = ctx.DD();
    Texture t;
    PerTextureMachine* m = t.Machine();
    m->magFilterProc = MagProbe;
    m->minFilterProc = MinProbe;
    m->envProc = __glDDTextureNop;
    m->minMagSwitch = 2.0f;
    dd->currentTexture = m;
    IcdFragment frag{};
    struct Case {
        DDTextureFragmentProc proc;
        float rho;
        const TextureFilterProc* filter;
        float lambda;
    } cases[] = {
        {__glDDTextureFragment, 2.0f, &m->magFilterProc, -1.0f},
        {__glDDTextureFragment, 2.5f, &m->minFilterProc, 0.0f},
        {__glDDMipMapFragment, 2.0f, &m->magFilterProc, -1.0f},
        {__glDDMipMapFragment, 16.0f, &m->minFilterProc, 2.0f},
        {__glDDFastTextureFragment, 100.0f, &m->magFilterProc, -1.0f},
    };
    for (const Case& c : cases) {
        gCalled = nullptr;
        gLambda = -1.0f;
        c.proc(dd, &frag, 0.5f, 0.5f, c.rho);
        EXPECT_EQ(gCalled, c.filter) << c.rho;
        EXPECT_FLOAT_EQ(gLambda, c.lambda) << c.rho;
    }
}

// On the 8-wide texture, ds/dx of 0.25 gives 2 texels per pixel and dt/dy of 0.125 gives 1. Rho is
// the larger square, 2² = 4.
TEST(LevelOfDetail, PolygonRhoIsTheSquaredTexelsPerPixel) {
    SoftContext ctx;
    Texture t;
    Indexed(t, 8, 8, GL_REPEAT);
    ctx.DD()->currentTexture = t.Machine();
    IcdShade shade{};
    shade.dstqdx[0] = 0.25f; // 2 texels a pixel in x
    shade.dstqdy[1] = 0.125f; // 1 in y
    EXPECT_FLOAT_EQ(__glDDComputePolygonRho(ctx.DD(), &shade, 0.3f, 0.7f, 1.0f), 4.0f);
    // q of zero on either side of the pixel: no measure in that direction.
    shade.dstqdx[2] = 1.0f;
    // With the x measure gone, rho comes from y alone: 1² = 1.
    EXPECT_FLOAT_EQ(__glDDComputePolygonRho(ctx.DD(), &shade, 0.3f, 0.7f, 1.0f), 1.0f);
}

// ---- the texture picker -----------------------------------------------------------------------------------

TEST_F(TextureState, PickerChoosesTheProceduresOfTheFilters) {
    struct Case {
        uint32_t minFilter, magFilter;
        DDTextureFragmentProc fragment;
        bool measured; // the level-of-detail procedures compute
        float minMagSwitch;
    } cases[] = {
        {GL_NEAREST, GL_NEAREST, __glDDFastTextureFragment, false, 0.0f},
        {GL_LINEAR, GL_LINEAR, __glDDFastTextureFragment, false, 0.0f},
        {GL_LINEAR, GL_NEAREST, __glDDTextureFragment, true, 1.0f},
        {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR, __glDDMipMapFragment, true, 2.0f},
        {GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR, __glDDMipMapFragment, true, 2.0f},
        {GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST, __glDDMipMapFragment, true, 1.0f},
        {GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, __glDDMipMapFragment, true, 1.0f},
    };
    Level level(GL_RGB, 1, 1, 0, nullptr);
    // One 1 × 1 RGB level makes the 2D texture consistent under every filter in the table. It also
    // fixes the environment procedure to MODULATE with RGB.
    __glsrv_TexImage2D(GL_TEXTURE_2D, 0, 3, 1, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, 0, &level.image);
    dd_->enableFlags = ENABLE_TEXTURE_2D;
    for (const Case& c : cases) {
        PerTextureMachine* m = dd_->boundTextures[1];
        m->params.minFilter = c.minFilter;
        m->params.magFilter = c.magFilter;
        __glDDGenericPickTextureProcs(dd_);
        ASSERT_EQ(dd_->currentTexture, m) << std::hex << c.minFilter;
        EXPECT_EQ(dd_->textureFragmentProc, c.fragment) << std::hex << c.minFilter;
        EXPECT_EQ(dd_->polygonRhoProc, c.measured ? __glDDComputePolygonRho : __glDDNopPolygonRho);
        EXPECT_EQ(dd_->lineRhoProc, c.measured ? __glDDComputeLineRho : __glDDNopLineRho);
        if (c.measured) {
            EXPECT_EQ(m->minMagSwitch, c.minMagSwitch) << std::hex << c.minFilter << " " << c.magFilter;
        }
        EXPECT_EQ(m->envProc, __glDDTextureEnvFor(GL_MODULATE, GL_RGB));
        EXPECT_EQ(m->magFilterProc, c.magFilter == GL_NEAREST ? __glDDNearestFilter : __glDDLinearFilter);
    }
    // Only the 1D target enabled: its texture has no level, so none is current.
    dd_->enableFlags = ENABLE_TEXTURE_1D;
    __glDDGenericPickTextureProcs(dd_);
    EXPECT_EQ(dd_->currentTexture, nullptr);
    EXPECT_EQ(dd_->textureFragmentProc, nullptr);
}

// ---- fog ------------------------------------------------------------------------------------------------------

TEST(Fog, FactorsAndTheBlend) {
    struct Case {
        const char* what;
        uint32_t mode;
        float start, end, density;
        bool slow;       // from a distance (else the value is the factor)
        float value;
        float expected;  // red afterwards, from 200 with a fog colour of 100
    } cases[] = {
        {"linear 0 to 1 at 0.25", GL_LINEAR, 0, 1, 1, true, 0.25f, 0.75f * 200 + 0.25f * 100},
        {"a negative distance counts as positive", GL_LINEAR, 0, 4, 1, true, -2.0f, 150.0f},
        {"start equal to end: all fog", GL_LINEAR, 3, 3, 1, true, 1.0f, 100.0f},
        {"EXP at distance 0: no fog", GL_EXP, 0, 1, 1, true, 0.0f, 200.0f},
        {"EXP2 at density × distance 1", GL_EXP2, 0, 1, 0.5f, true, 2.0f, 200.0f / 2.7182817f + 100 * (1 - 1 / 2.7182817f)},
        {"a factor above 1", GL_LINEAR, 0, 1, 1, false, 1.2f, 200.0f},
        {"a negative factor", GL_LINEAR, 0, 1, 1, false, -0.1f, 100.0f},
    };
    SoftContext ctx;
    DDContext* dd = ctx.DD();
    // A scale of 1 applies the fog colour of 100 as given. The 5-6-5 case below scales it instead.
    dd->vertexColorScale[0] = dd->vertexColorScale[1] = dd->vertexColorScale[2] = 1.0f;
    dd->fogState.color[0] = 100.0f;
    for (const Case& c : cases) {
        dd->fogState.mode = c.mode;
        dd->fogState.start = c.start;
        dd->fogState.end = c.end;
        dd->fogState.density = c.density;
        IcdFragment frag{};
        frag.color[0] = 200.0f;
        frag.color[3] = 77.0f;
        (c.slow ? __glDDFogFragmentSlow : __glDDFogFragmentFast)(dd, &frag, c.value);
        EXPECT_NEAR(frag.color[0], c.expected, 1e-3) << c.what;
        EXPECT_EQ(frag.color[3], 77.0f) << c.what << ": alpha is never fogged";
    }
    // The vertex factor is not clamped.
    dd->fogState = FogState{GL_LINEAR, {}, 0, 1.0f, 0.0f, 1.0f, 0.0f};
    IcdVertex v{};
    v.fog = -3.0f;
    // The vertex factor comes out as -2, below 0, and is returned unclamped.
    EXPECT_EQ(__glDDFogVertex(dd, &v), -2.0f);
}

TEST(Fog, ColourIndexAndSixteenBitUnits) {
    SoftContext ctx;
    DDContext* dd = ctx.DD();
    dd->fogState.index = 8.0f;
    dd->colorIndexMode = 1;
    IcdFragment frag{};
    frag.color[0] = 3.0f;
    // In colour index mode, fog adds (1 - f) times the fog index: 3 + 0.5 × 8 = 7.
    __glDDFogFragmentFast(dd, &frag, 0.5f);
    EXPECT_EQ(frag.color[0], 7.0f);

    // The fog colour comes in 8-bit units; a 5-6-5 buffer takes it scaled.
    dd->colorIndexMode = 0;
    dd->fogState.color[1] = 255.0f;
    // A factor of 0 gives all fog, so green becomes 255 × 63/255 = 63.
    dd->vertexColorScale[1] = 63.0f / 255.0f;
    frag.color[1] = 0.0f;
    __glDDFogFragmentFast(dd, &frag, 0.0f);
    EXPECT_FLOAT_EQ(frag.color[1], 63.0f);
}

// ---- copies from the frame buffer and the read-back ---------------------------------------------------------

// The read buffer's colour at window (x, y): red = x, green = y (8-bit units).
void FetchXY(DDContext* dd, IcdColorBuffer*, int32_t x, int32_t y, float* rgba) {
    // Subtracting the bias gives the x and y the client asked for, so a test can tell which pixel
    // was read.
    rgba[0] = (float)(x - dd->windowBiasX);
    rgba[1] = (float)(y - dd->windowBiasY);
    rgba[2] = 0.0f;
    rgba[3] = 255.0f;
}

class FrameBufferCopy : public TextureState {
protected:
    void SetUp() override {
        TextureState::SetUp();
        IcdColorBuffer* cb = dd_->readBuffer;
        cb->readColor = FetchXY;
        cb->head.width = cb->head.height = 64;
        // 1/255 turns the 8-bit values returned by FetchXY into the 0..1 range.
        for (float& inv : dd_->frontColorBuffer.oneOverColorMax) inv = 1.0f / 255.0f;
        for (float& s : dd_->pixelTransfer.scale) s = 1.0f;
        dd_->windowBiasX = 5; // reads carry the window bias
        // Entries that validate now only clear the dirty flags, so no real procedure chain is
        // built.
        dd_->validateProc = [](DDContext* dd) { dd->dirtyFlags = 0; };
    }
};

TEST_F(FrameBufferCopy, SubImageCopiesLandInsideTheBorderAndForceADownload) {
    Level level(GL_RGB, 4, 4, 1, textest::Words([](int32_t, int32_t) { return 0x01010101u; }));
    __glsrv_TexImage2D(GL_TEXTURE_2D, 0, 3, 4, 4, 1, GL_RGB, GL_UNSIGNED_BYTE, 0, &level.image);
    level.image.cacheSlot = 3;
    level.image.downloadSerial = 9;
    // Copies a 2 × 1 block from window (10, 20) to texel offset (1, 2). With the border, each
    // stored row is 6 texels wide. The first texel takes red 10 (0x0A) and green 20 (0x14); the
    // next takes red 11. Its neighbours keep 0x01010101. The copy also clears the image's cache
    // slot and download serial.
    __glsrv_CopyTexSubImage2D(GL_TEXTURE_2D, 0, 1, 2, 10, 20, 2, 1);
    EXPECT_EQ(level.image.cacheSlot, 0);
    EXPECT_EQ(level.image.downloadSerial, 0u);
    const uint32_t* words = level.words.data();
    // Texel (2, 1) of the image is (3, 2) of the bordered data; alpha all ones (RGB).
    EXPECT_EQ(words[3 * 6 + 2], 0xFF0A1400u);
    EXPECT_EQ(words[3 * 6 + 3], 0xFF0B1400u);
    EXPECT_EQ(words[3 * 6 + 1], 0x01010101u);
    EXPECT_EQ(words[3 * 6 + 4], 0x01010101u);

    // A copy reaching past the image writes only the texels inside it.
    __glsrv_CopyTexSubImage2D(GL_TEXTURE_2D, 0, 3, 3, 0, 0, 8, 8);
    // The bordered image spans texels -1 to 4, so from offset 3 only texels 3 and 4 of each axis
    // are written. Stored (5, 5) is texel (4, 4). It takes pixel (1, 1): red 1 and green 1.
    EXPECT_EQ(words[5 * 6 + 5], 0xFF010100u) << "bottom-right border texel, from pixel (1, 1)";
}

TEST_F(FrameBufferCopy, OneDimensionalCopyWithBorderWritesTheMiddleRow) {
    Level level(GL_LUMINANCE_ALPHA, 4, 1, 1, nullptr);
    __glsrv_CopyTexImage1D(GL_TEXTURE_1D, 0, GL_LUMINANCE_ALPHA, 51, 7, 2, 1, 0, &level.image);
    EXPECT_EQ(dd_->boundTextures[0]->dimension, 1);
    // Luminance-alpha texels are two floats each, so a bordered row of 6 texels holds 12 floats.
    const float* f = reinterpret_cast<const float*>(level.words.data());
    // Row 1, column 0: luminance from red, then alpha.
    EXPECT_FLOAT_EQ(f[2 * 6 + 0], 51.0f / 255.0f);
    EXPECT_FLOAT_EQ(f[2 * 6 + 1], 1.0f);
    EXPECT_FLOAT_EQ(f[2 * 6 + 2], 52.0f / 255.0f);
    EXPECT_EQ(f[0], 0.0f) << "the rows above and below stay";
}

TEST_F(FrameBufferCopy, ReadsOutsideTheWindowGiveZero) {
    IcdPixel pixel{};
    // x = 70 is past the 64-wide buffer. The pixel comes back as RGBA zeros.
    __glDDGetPixel(dd_, &pixel, 70, 3, GL_COLOR);
    EXPECT_EQ(pixel.kind, GL_RGBA);
    EXPECT_EQ(pixel.red, 0.0f);
    __glDDGetPixel(dd_, &pixel, 6, 3, GL_COLOR);
    // The read adds the window bias and FetchXY removes it, so pixel 6 reads red 6/255. Alpha 255
    // reads as 1.
    EXPECT_FLOAT_EQ(pixel.red, 6.0f / 255.0f);
    EXPECT_EQ(pixel.alpha, 1.0f);
}

TEST_F(TextureState, ALevelIsReadBackInTheClientsFormatAndType) {
    // Each word has alpha 0x80, red row × 2 + column, green 0xFF and blue 0. Read back as RGBA
    // bytes, every texel gives (index, 255, 0, 128).
    Level level(GL_RGBA, 2, 2, 0, textest::Words([](int32_t r, int32_t c) {
        return 0x80000000u | (uint32_t)(r * 2 + c) << 16 | 0xFF00u;
    }));
    __glsrv_TexImage2D(GL_TEXTURE_2D, 0, 4, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, 0, &level.image);
    for (float& s : dd_->pixelTransfer.scale) s = 1.0f;
    uint8_t bytes[16] = {};
    __glsrv_GetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes);
    const uint8_t expected[16] = {0, 255, 0, 128, 1, 255, 0, 128, 2, 255, 0, 128, 3, 255, 0, 128};
    EXPECT_EQ(memcmp(bytes, expected, sizeof bytes), 0);

    float lum[4] = {};
    __glsrv_GetTexImage(GL_TEXTURE_2D, 0, GL_LUMINANCE, GL_FLOAT, lum);
    // Texel 3 sums to 3/255 + 1 + 0, which is clamped to 1.
    EXPECT_FLOAT_EQ(lum[3], 1.0f) << "red + green + blue, at most 1";
    __glsrv_GetTexImage(0x1234, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes);
    EXPECT_EQ(dd_->errorCode, GL_INVALID_ENUM);
}

// The element writes of an image, by type.
TEST(PixelImages, ElementsAreWrittenByType) {
    // Unsigned byte rounds 0.5 × 255 to 128, and byte gives 127 for 1.0. A float colour index adds
    // the fraction as a 16-bit fixed-point part: 2 + 0xC000/0x10000 = 2.75, stored as the float
    // bits 0x40300000. A byte colour index keeps the low byte, 0x34.
    struct Case {
        uint32_t type, format;
        float value;
        int32_t index, fraction;
        uint32_t expected; // the element's bits
    } cases[] = {
        {GL_UNSIGNED_BYTE, GL_RED, 0.5f, 0, 0, 128},         {GL_UNSIGNED_BYTE, GL_RED, 1.0f, 0, 0, 255},
        {GL_BYTE, GL_RED, 1.0f, 0, 0, 127},                   {GL_UNSIGNED_SHORT, GL_RED, 1.0f, 0, 0, 65535},
        {GL_UNSIGNED_INT, GL_RED, 1.0f, 0, 0, 0xFFFFF708u},   {GL_INT, GL_RED, 1.0f, 0, 0, 2147482500u},
        {GL_FLOAT, GL_COLOR_INDEX, 0, 2, 0xC000, 0x40300000u}, {GL_UNSIGNED_BYTE, GL_COLOR_INDEX, 0, 0x1234, 0, 0x34},
    };
    for (const Case& c : cases) {
        IcdPixel pixel{GL_RGBA, c.value, 0, 0, 0, 0, c.index, c.fraction};
        uint32_t element = 0;
        __glDDInsertPixel(nullptr, &pixel, 0, 0, c.type, c.format, 1, 1, &element);
        EXPECT_EQ(element, c.expected) << std::hex << c.type << " " << c.format;
    }
    // Rows of a bitmap start on whole bytes: (column 1, row 1) of a 10-wide image is bit 17,
    // the second from the top of byte 2.
    uint8_t bits[4] = {};
    IcdPixel one{GL_COLOR_INDEX, 0, 0, 0, 0, 0, 1, 0};
    __glDDInsertPixel(nullptr, &one, 1, 1, GL_BITMAP, GL_COLOR_INDEX, 10, 2, bits);
    // A 10-wide row takes 2 bytes, so row 1 starts at byte 2. Bits run from the top down, so
    // column 1 is 0x40.
    EXPECT_EQ(bits[2], 0x40);
}

} // namespace
