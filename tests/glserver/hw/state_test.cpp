// The context's state words as HwPickTimeSetup builds and loads them, the texture mode
// word, and the clip registers.

#include <functional>

#include "hw_fixture.h"

namespace {

using namespace hwtest;

// One case of the state words: set changes the rig's context after it is put to flat shading; the
// first four words are checked in the context's hw words and on the board, fogColor only in its
// register.
struct WordCase {
    const char* what;
    uint32_t bytesPerPixel;
    std::function<void(DDContext*)> set;
    uint32_t renderMode, fragmentOps, alphaRef, planeMask, fogColor;
};

// Flat shading, no enables: render mode 0x4000900, everything else 0, all planes on.
TEST(StateWords, FromTheContextsState) {
    // At 16 bits per pixel the plane mask repeats a 16-bit field mask in both halves, so green
    // alone is 0x07E0 twice and alpha has no field to mask; at 32 bits alpha and blue give
    // 0xFF0000FF.
    const WordCase cases[] = {
        {"nothing on", 2, [](DDContext*) {}, 0x4000900, 0, 0, 0xFFFFFFFF, 0},
        {"smooth", 2, [](DDContext* dd) { dd->shadeModel = GL_SMOOTH; }, 0x5000900, 0, 0, 0xFFFFFFFF, 0},
        {"depth ALWAYS", 2,
         [](DDContext* dd) {
             dd->enableFlags = ENABLE_DEPTH_TEST;
             dd->depthState.depthFunc = GL_ALWAYS;
         },
         0x4000921, 0, 0, 0xFFFFFFFF, 0},
        {"depth NEVER", 2,
         [](DDContext* dd) {
             dd->enableFlags = ENABLE_DEPTH_TEST;
             dd->depthState.depthFunc = GL_NEVER;
         },
         0x4000901, 0, 0, 0xFFFFFFFF, 0},
        {"depth GEQUAL, writes off", 2,
         [](DDContext* dd) {
             dd->enableFlags = ENABLE_DEPTH_TEST;
             dd->depthState.depthFunc = GL_GEQUAL;
             dd->depthState.depthWriteEnable = 0x100; // only the low byte is the flag
         },
         0x40009A3, 0, 0, 0xFFFFFFFF, 0},
        {"dither", 2, [](DDContext* dd) { dd->enableFlags = ENABLE_DITHER; }, 0x4010900, 0, 0, 0xFFFFFFFF, 0},
        {"blend SRC_ALPHA_SATURATE, ONE", 2,
         [](DDContext* dd) {
             dd->enableFlags = ENABLE_BLEND;
             dd->rasterState.blendSrc = GL_SRC_ALPHA_SATURATE;
             dd->rasterState.blendDst = GL_ONE;
         },
         0x4000900, 0x414, 0, 0xFFFFFFFF, 0},
        {"blend ONE_MINUS_DST_ALPHA, SRC_COLOR", 4,
         [](DDContext* dd) {
             dd->enableFlags = ENABLE_BLEND;
             dd->rasterState.blendSrc = GL_ONE_MINUS_DST_ALPHA;
             dd->rasterState.blendDst = GL_SRC_COLOR;
         },
         0x4000900, 0x427, 0, 0xFFFFFFFF, 0},
        {"blend with a factor the chip lacks", 2,
         [](DDContext* dd) {
             dd->enableFlags = ENABLE_BLEND;
             // GL_CONSTANT_COLOR has no chip factor, yet the set-up must still produce a fragment
             // word, 0x450 here, with blending on.
             dd->rasterState.blendSrc = GL_CONSTANT_COLOR;
             dd->rasterState.blendDst = GL_ONE_MINUS_SRC_ALPHA;
         },
         0x4000900, 0x450, 0, 0xFFFFFFFF, 0},
        {"alpha GREATER 0.5", 2,
         [](DDContext* dd) {
             dd->enableFlags = ENABLE_ALPHA_TEST;
             dd->rasterState.alphaFunc = GL_GREATER;
             // 0.5 × 255 is 127.5, which rounds to 0x80; the reference sits in bits 16 to 23,
             // giving 0x800000, and 1.0 gives 0xFF0000.
             dd->rasterState.alphaRef = 0.5f;
         },
         0x4000900, 0xE0000, 0x800000, 0xFFFFFFFF, 0},
        // Formed in double: in single precision 128.5 / 255 would give 0x81.
        {"alpha LESS 128.5 / 255", 4,
         [](DDContext* dd) {
             dd->enableFlags = ENABLE_ALPHA_TEST;
             dd->rasterState.alphaFunc = GL_LESS;
             dd->rasterState.alphaRef = 128.5f / 255.0f;
         },
         0x4000900, 0xA0000, 0x800000, 0xFFFFFFFF, 0},
        {"alpha NOTEQUAL 1.0", 2,
         [](DDContext* dd) {
             dd->enableFlags = ENABLE_ALPHA_TEST;
             dd->rasterState.alphaFunc = GL_NOTEQUAL;
             dd->rasterState.alphaRef = 1.0f;
         },
         0x4000900, 0xF0000, 0xFF0000, 0xFFFFFFFF, 0},
        {"16 bpp, green only", 2,
         [](DDContext* dd) { dd->rasterState.colorMask[0] = dd->rasterState.colorMask[2] = 0; }, 0x4000900, 0, 0,
         0x07E007E0, 0},
        {"16 bpp, alpha off changes nothing", 2, [](DDContext* dd) { dd->rasterState.colorMask[3] = 0; }, 0x4000900,
         0, 0, 0xFFFFFFFF, 0},
        {"32 bpp, alpha and blue", 4,
         [](DDContext* dd) { dd->rasterState.colorMask[0] = dd->rasterState.colorMask[1] = 0; }, 0x4000900, 0, 0,
         0xFF0000FF, 0},
        {"fog", 4,
         [](DDContext* dd) {
             dd->enableFlags = ENABLE_FOG;
             // Each component is rounded to a byte: 128.4 becomes 0x80 and 0.6 becomes 0x01, and
             // the fourth component, 64, takes the top byte, giving 0x40FF8001.
             const float color[4] = {255.0f, 128.4f, 0.6f, 64.0f};
             memcpy(dd->fogState.color, color, sizeof color);
         },
         0xC000900, 0, 0, 0xFFFFFFFF, 0x40FF8001},
    };
    for (const WordCase& k : cases) {
        SCOPED_TRACE(k.what);
        for (bool dlp : {false, true}) {
            SCOPED_TRACE(dlp);
            RigConfig c;
            c.dlp = dlp;
            c.bytesPerPixel = k.bytesPerPixel;
            Rig rig(c);
            // Setting flat shading before the case keeps the base render mode 0x4000900 unless a
            // case sets GL_SMOOTH itself.
            rig.dd->shadeModel = GL_FLAT;
            k.set(rig.dd);
            // It returns 0 in every case, and in both forms the registers already hold the words
            // when it returns, since they are peeked with no run of the ring.
            EXPECT_EQ(HwPickTimeSetup(rig.dd), 0u);
            const DDHardwareWords& hw = rig.dd->hw;
            EXPECT_EQ(hw.renderModeWord, k.renderMode);
            EXPECT_EQ(hw.fragmentOpsWord, k.fragmentOps);
            EXPECT_EQ(hw.alphaRefWord, k.alphaRef);
            EXPECT_EQ(hw.planeMaskWord, k.planeMask);
            EXPECT_EQ(rig.d.engineBusy, 1u);
            sim::Board& b = rig.board();
            EXPECT_EQ(b.Peek(REG_FRAGMENT_OPS), k.fragmentOps);
            EXPECT_EQ(b.Peek(REG_ALPHA_REF), k.alphaRef);
            EXPECT_EQ(b.Peek(REG_PLANE_MASK), k.planeMask);
            EXPECT_EQ(b.Peek(REG_FOG_COLOR), k.fogColor);
            EXPECT_EQ(b.Peek(REG_RENDER_MODE), 0u) << "the emitters send the render mode";
        }
    }
}

// A depth-enabled set-up points the depth words at the rig's depth block, whose pitch is 64 pixels
// at 2 bytes, 128.
TEST(StateWords, DepthLoadsTheDepthBlock) {
    Rig rig;
    rig.dd->enableFlags = ENABLE_DEPTH_TEST;
    HwPickTimeSetup(rig.dd);
    EXPECT_EQ(rig.dd->hw.depthOffsetWord, rig.d.depthBlock.offset);
    EXPECT_EQ(rig.dd->hw.depthPitchWord, 64u * 2);
    EXPECT_EQ(rig.board().Peek(REG_DEPTH_OFFSET), rig.d.depthBlock.offset);
    EXPECT_EQ(rig.board().Peek(REG_DEPTH_PITCH), 128u);
}

// ---- the texture mode word ----------------------------------------------------------------------
HwTextureInfo TextureInfo(int32_t w, int32_t h, uint32_t format, uint32_t minFilter = GL_LINEAR, int32_t maxLevel = 0) {
    // Zero-initialized, then a plain texture: linear magnification, repeating in both directions,
    // two-dimensional, and maxLevel 0 unless one is given.
    HwTextureInfo t{};
    t.width = w;
    t.height = h;
    t.baseFormat = format;
    t.minFilter = minFilter;
    t.magFilter = GL_LINEAR;
    t.wrapS = t.wrapT = GL_REPEAT;
    t.maxLevel = maxLevel;
    t.dimension = 2;
    return t;
}

// HwTextureModeWords is called directly without a context: env, hwOptions, colorBits and compress
// go in beside the texture, and the mode word, the fragment and render bits and the border and
// env-colour flags come out.
TEST(StateWords, TextureModeWord) {
    struct Case {
        const char* what;
        HwTextureInfo t;
        uint32_t env, hwOptions, colorBits, compress;
        uint32_t mode, fragment, render;
        bool border, envColor;
    };
    // Eight levels take 256 down to 1 by halving; this case also switches magnification to
    // nearest.
    HwTextureInfo mip = TextureInfo(256, 256, GL_RGBA, GL_NEAREST_MIPMAP_NEAREST, 8);
    mip.magFilter = GL_NEAREST;
    // GL_CLAMP with a border is the only case expected to report border.
    HwTextureInfo clamped = TextureInfo(64, 32, GL_RGBA);
    clamped.wrapS = clamped.wrapT = GL_CLAMP;
    clamped.border = 1;
    HwTextureInfo oneD = TextureInfo(64, 1, GL_RGBA);
    oneD.dimension = 1;
    // Pairs in the table show how settings move the word: MODULATE adds 0x20 to the mode and
    // 0x2000000 to the fragment bits; hwOptions 8 gives the 16 bpp word even at 32 colour bits and
    // 4 the 32 bpp word at 16; only the BLEND cases report envColor and set render bits.
    const Case cases[] = {
        {"256 x 64 RGBA, linear, repeat", TextureInfo(256, 64, GL_RGBA), GL_REPLACE, 0, 32, 0, 0xD4680000, 0, 0, false,
         false},
        {"the same, MODULATE", TextureInfo(256, 64, GL_RGBA), GL_MODULATE, 0, 32, 0, 0xD4680020, 0x2000000, 0, false,
         false},
        {"640 wide", TextureInfo(640, 64, GL_RGBA), GL_REPLACE, 0, 32, 0, 0xD4600000, 0, 0, false, false},
        {"mipmapped to level 8, nearest", mip, GL_REPLACE, 0, 32, 0, 0xD4888016, 0, 0, false, false},
        {"clamped, with border", clamped, GL_REPLACE, 0, 32, 0, 0xD4560380, 0, 0, true, false},
        {"one-dimensional", oneD, GL_REPLACE, 0, 32, 0, 0xD4660000, 0, 0, false, false},
        {"sizes above 64 with TxCompress", TextureInfo(256, 128, GL_RGBA), GL_REPLACE, 0, 32, 1, 0xD4660000, 0, 0,
         false, false},
        {"RGB at 16 bpp", TextureInfo(8, 8, GL_RGB), GL_REPLACE, 0, 16, 0, 0xD2330000, 0, 0, false, false},
        {"RGB at 32 bpp", TextureInfo(8, 8, GL_RGB), GL_REPLACE, 0, 32, 0, 0xD4330000, 0, 0, false, false},
        {"RGB, 5-6-5 forced", TextureInfo(8, 8, GL_RGB), GL_REPLACE, 8, 32, 0, 0xD2330000, 0, 0, false, false},
        {"RGB, 32-bit forced", TextureInfo(8, 8, GL_RGB), GL_REPLACE, 4, 16, 0, 0xD4330000, 0, 0, false, false},
        {"ALPHA, BLEND", TextureInfo(8, 8, GL_ALPHA), GL_BLEND, 0, 16, 0, 0xE1330000, 0, 0x40000, false, true},
        {"INTENSITY, BLEND", TextureInfo(8, 8, GL_INTENSITY), GL_BLEND, 0, 16, 0, 0xED330000, 0, 0x60000, false, true},
        {"LUMINANCE, BLEND", TextureInfo(8, 8, GL_LUMINANCE), GL_BLEND, 0, 16, 0, 0xE5330000, 0x1000000, 0x40000, false,
         true},
        {"LUMINANCE_ALPHA, MODULATE", TextureInfo(8, 8, GL_LUMINANCE_ALPHA), GL_MODULATE, 0, 16, 0, 0xEA330020,
         0x2000000, 0, false, false},
        {"LUMINANCE, MODULATE", TextureInfo(8, 8, GL_LUMINANCE), GL_MODULATE, 0, 16, 0, 0xE5330020, 0x1000000, 0, false,
         false},
        {"RGBA, DECAL", TextureInfo(8, 8, GL_RGBA), GL_DECAL, 0, 32, 0, 0xD4330000, 0x5000000, 0, false, false},
        {"RGB, DECAL", TextureInfo(8, 8, GL_RGB), GL_DECAL, 0, 32, 0, 0xD4330000, 0x1000000, 0, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const HwTextureWords w = HwTextureModeWords(k.t, k.env, k.hwOptions, k.colorBits, k.compress);
        EXPECT_EQ(w.textureMode, k.mode) << std::hex << w.textureMode;
        EXPECT_EQ(w.fragmentOpsBits, k.fragment);
        EXPECT_EQ(w.renderModeBits, k.render);
        EXPECT_EQ(w.border, k.border);
        EXPECT_EQ(w.envColor, k.envColor);
    }
}

// ---- clip registers ---------------------------------------------------------------------------------
// The rig's window: client (37, 20), 48 × 32; its destination starts at x = 32.
TEST(ClipRegisters, FromTheClipBoxAndTheWindow) {
    // written says whether the clip registers are sent at all, clipBit whether PRIM_CMD_CLIP stays
    // in primCmdWord; each word holds x in its upper 16 bits, offset by the 5 pixels between the
    // window's x of 37 and the destination's 32, and y in its lower.
    struct Case {
        const char* what;
        std::function<void(Rig&)> set;
        bool written;
        uint32_t min, max;
        bool clipBit;
    } cases[] = {
        // The drawable, corners included.
        {"scissor off", [](Rig&) {}, true, 0x50000, 0x34001F, true},
        {"scissor on",
         [](Rig& r) {
             r.dd->enableFlags = ENABLE_SCISSOR_TEST;
             // The box is given as corners with y counted from the bottom: x 10 to 30 becomes 15
             // to 34, and y 4 to 12 becomes 32 − 12 = 20 to 32 − 4 − 1 = 27, giving 0xF0014 and
             // 0x22001B.
             const int32_t box[4] = {10, 4, 30, 12};
             memcpy(r.dd->clipBox, box, sizeof box);
         },
         true, 0xF0014, 0x22001B, true},
        {"one visible rectangle, front",
         [](Rig& r) { r.Visible({37, 20, 70, 40}); }, true, 0x50000, 0x250013, true},
        {"complex, front: unclipped", [](Rig& r) { r.Complex({{37, 20, 60, 30}, {60, 40, 85, 52}}); }, false, 0, 0,
         false},
        {"complex, back: the drawable",
         [](Rig& r) {
             // With two visible rectangles the front buffer is left unclipped, with no write and
             // the clip bit cleared, while the back buffer is clipped to its drawable.
             r.Complex({{37, 20, 60, 30}, {60, 40, 85, 52}});
             r.dd->rasterState.drawBufferMode = GL_BACK;
         },
         true, 0x0, 0x2F001F, true},
        {"one visible rectangle, back: not cut",
         [](Rig& r) {
             // The rectangle (37, 20) to (70, 40) cuts the front buffer to (5, 0) to (37, 19),
             // 0x250013, but the back buffer keeps the whole drawable from x 0, to (47, 31),
             // 0x2F001F.
             r.Visible({37, 20, 70, 40});
             r.dd->rasterState.drawBufferMode = GL_BACK;
         },
         true, 0x0, 0x2F001F, true},
        {"empty bounds, both corners 0, front",
         [](Rig& r) {
             // Empty bounds with the scissor on load both corners as 0 for either buffer and keep
             // the clip bit; with the scissor off the drawable is written but the bit is cleared.
             r.window.clip.bounds = {0, 0, 0, 0};
             r.dd->enableFlags = ENABLE_SCISSOR_TEST;
             const int32_t box[4] = {0, 31, 1, 32};
             memcpy(r.dd->clipBox, box, sizeof box);
         },
         true, 0, 0, true},
        // A window off the screen still draws its back buffer: clipped to it.
        {"empty bounds, both corners 0, back",
         [](Rig& r) {
             r.window.clip.bounds = {0, 0, 0, 0};
             r.dd->enableFlags = ENABLE_SCISSOR_TEST;
             const int32_t box[4] = {0, 31, 1, 32};
             memcpy(r.dd->clipBox, box, sizeof box);
             r.dd->rasterState.drawBufferMode = GL_BACK;
         },
         true, 0, 0, true},
        {"empty bounds, scissor off", [](Rig& r) { r.window.clip.bounds = {0, 0, 0, 0}; }, true, 0x0, 0x2F001F,
         false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        for (bool dlp : {false, true}) {
            SCOPED_TRACE(dlp);
            RigConfig c;
            c.dlp = dlp;
            Rig rig(c);
            k.set(rig);
            // The low bits 0x9 are seeded beside the clip bit so the last check shows
            // HwApplyScissors changes only PRIM_CMD_CLIP.
            rig.dd->hw.primCmdWord = PRIM_CMD_CLIP | 0x9;
            HwApplyScissors(rig.dd, &rig.d);
            std::vector<Packet> packets;
            std::vector<Write> writes;
            // The display-list form must run one clip packet carrying both words and the direct
            // form write the two registers; when nothing is written both logs must stay empty.
            if (k.written) {
                packets = {{0x000C8480, {k.min, k.max}}};
                writes = {{REG_CLIP_MIN, k.min}, {REG_CLIP_MAX, k.max}};
            }
            if (dlp) {
                EXPECT_EQ(Executed(rig.board()), packets);
            } else {
                EXPECT_EQ(DirectWrites(rig.board()), writes);
            }
            EXPECT_EQ(rig.dd->hw.primCmdWord, (k.clipBit ? PRIM_CMD_CLIP : 0) | 0x9);
        }
    }
}

} // namespace
