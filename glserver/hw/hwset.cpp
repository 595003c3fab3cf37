// The per-batch set-up and restore of the engine, and the context's state words: a batch
// on a hardware drawable owns the chip between HwSetupBeforeBuffer and
// HwRestoreAfterBuffer, under the hardware lock; HwPickTimeSetup loads the state at the
// set-up and after every hardware validation.

#include "ddcontext.h"
#include "glgenwin.h"
#include "drv/vx4_ring.h"
#include "flavour.h"
#include "hw_ring.h"
#include "hw_state.h"
#include "icd/gl_enums.h"
#include "color_convert.h"

namespace {

inline uint32_t BytesPerPixel(const DDContext* dd) { return dd->colorBits / 8; }

// The log2 code of a texture side: 2 → 1 … 512 → 9, anything else 0.
uint32_t SizeCode(int32_t size) {
    for (uint32_t code = 1; code <= 9; ++code)
        if (size == (1 << code)) return code;
    return 0;
}

uint32_t TexelFormatCode(uint32_t baseFormat, bool rgb16) {
    switch (baseFormat) {
    case GL_RGB:
        return rgb16 ? TEXFMT_RGB565 : TEXFMT_ARGB8888;
    case GL_ALPHA:
        return TEXFMT_A8;
    case GL_LUMINANCE:
        return TEXFMT_L8;
    case GL_LUMINANCE_ALPHA:
        return TEXFMT_LA88;
    case GL_INTENSITY:
        return TEXFMT_I8;
    default:
        return TEXFMT_ARGB8888;
    }
}

// The channels the colour mask leaves writable; a 5-6-5 pixel has no alpha.
uint32_t PlaneMask(const DDContext* dd) {
    const uint8_t* mask = dd->rasterState.colorMask;
    const bool sixteen = dd->colorBits == 16;
    uint32_t word = 0;
    for (int c = 0; c < (sixteen ? 3 : 4); ++c)
        if (mask[c]) word |= sixteen ? PLANE_MASK_565[c] : PLANE_MASK_8888[c];
    return word;
}

uint32_t RoundedByte(float v) { return (uint32_t)ColorTrunc(v + 0.5f); }

} // namespace

// ---- where drawing goes ------------------------------------------------------------------------

bool HwDrawsToBack(const DDContext* dd) { return dd->rasterState.drawBufferMode == GL_BACK; }

HwDestination HwDestinationOf(const DDContext* dd, const IcdDrawable* d) {
    if (HwDrawsToBack(dd)) return {d->backBlock.offset, (uint32_t)d->backWidth * BytesPerPixel(dd), 0};
    const RECT& bounds = d->window->clip.bounds;
    const uint32_t offset = (uint32_t)(bounds.left & ~15) * BytesPerPixel(dd) + (uint32_t)bounds.top * d->screenPitch +
                            HwScreenOffset(d);
    return {offset, d->screenPitch, bounds.left & 15};
}

bool HwRgbTexels16(uint32_t hwOptions, uint32_t colorBits) {
    const uint32_t mode = (hwOptions & HWOPT_RGB_TEXELS) >> HWOPT_RGB_TEXELS_SHIFT;
    return mode == 2 || (mode == 0 && colorBits == 16);
}

// ---- state words ---------------------------------------------------------------------------------

uint32_t HwCompareCode(uint32_t function) {
    switch (function) {
    case GL_NEVER: return 0;
    case GL_ALWAYS: return 1;
    case GL_LESS: return 2;
    case GL_LEQUAL: return 3;
    case GL_EQUAL: return 4;
    case GL_GEQUAL: return 5;
    case GL_GREATER: return 6;
    case GL_NOTEQUAL: return 7;
    default: return 0;
    }
}

int32_t HwSourceBlendCode(uint32_t factor) {
    switch (factor) {
    case GL_ZERO: return 0;
    case GL_ONE: return 1;
    case GL_DST_COLOR: return 2;
    case GL_ONE_MINUS_DST_COLOR: return 3;
    case GL_SRC_ALPHA:
    case GL_SRC_ALPHA_SATURATE: return 4;
    case GL_ONE_MINUS_SRC_ALPHA: return 5;
    case GL_DST_ALPHA: return 6;
    case GL_ONE_MINUS_DST_ALPHA: return 7;
    default: return -1;
    }
}

int32_t HwDestBlendCode(uint32_t factor) {
    switch (factor) {
    case GL_ZERO: return 0;
    case GL_ONE: return 1;
    case GL_SRC_COLOR: return 2;
    case GL_ONE_MINUS_SRC_COLOR: return 3;
    case GL_SRC_ALPHA: return 4;
    case GL_ONE_MINUS_SRC_ALPHA: return 5;
    case GL_DST_ALPHA: return 6;
    case GL_ONE_MINUS_DST_ALPHA: return 7;
    default: return -1;
    }
}

uint32_t HwAlphaRefWord(float reference) {
    // Formed in double, as the rule's 255.0 says: in single precision 128 of the floats
    // in [0, 1] would round to the byte above.
    return ((uint32_t)ColorTrunc((double)reference * 255.0 + 0.5) & 0xFF) << ALPHA_REF_SHIFT;
}

void HwPickTimeZSetup(DDContext* dd, IcdDrawable* d) {
    DDHardwareWords& hw = dd->hw;
    hw.depthOffsetWord = d->depthBlock.offset;
    hw.depthPitchWord = (uint32_t)d->depthWidth * BytesPerPixel(dd);
    HwRegisterWriter w(d);
    w.Reserve(1);
    w.Put(REG_DEPTH_OFFSET, hw.depthOffsetWord);
    w.Put(REG_DEPTH_PITCH, hw.depthPitchWord);
    w.Kick();
    hw.renderModeWord |= RENDER_DEPTH_TEST;
    // The write flag is the low byte of its word.
    if (dd->depthState.depthWriteEnable & 0xFF)
        hw.renderModeWord &= ~RENDER_DEPTH_WRITES_OFF;
    else
        hw.renderModeWord |= RENDER_DEPTH_WRITES_OFF;
    hw.renderModeWord |= HwCompareCode(dd->depthState.depthFunc) << RENDER_DEPTH_FUNC_SHIFT;
}

uint32_t HwPickTimeAlphaSetup(DDContext* dd) {
    DDHardwareWords& hw = dd->hw;
    if (Enabled(dd, ENABLE_ALPHA_TEST)) {
        hw.fragmentOpsWord |= FRAG_ALPHA_TEST | (HwCompareCode(dd->rasterState.alphaFunc) << FRAG_ALPHA_FUNC_SHIFT);
        hw.alphaRefWord = HwAlphaRefWord(dd->rasterState.alphaRef);
    }
    if (Enabled(dd, ENABLE_BLEND)) {
        hw.fragmentOpsWord |= FRAG_BLEND;
        const int32_t src = HwSourceBlendCode(dd->rasterState.blendSrc);
        const int32_t dst = HwDestBlendCode(dd->rasterState.blendDst);
        if (dst >= 0) hw.fragmentOpsWord |= (uint32_t)dst << FRAG_DST_BLEND_SHIFT;
        if (src >= 0) hw.fragmentOpsWord |= (uint32_t)src << FRAG_SRC_BLEND_SHIFT;
    }
    return 0;
}

uint32_t HwPickTimeFogSetup(DDContext* dd, IcdDrawable*) {
    dd->hw.renderModeWord |= RENDER_FOG;
    const float* c = dd->fogState.color;
    return (RoundedByte(c[3]) << 24) + (RoundedByte(c[0]) << 16) + (RoundedByte(c[1]) << 8) + RoundedByte(c[2]);
}

HwTextureWords HwTextureModeWords(const HwTextureInfo& t, uint32_t envMode, uint32_t hwOptions, uint32_t colorBits,
                                  uint32_t txCompress) {
    HwTextureWords w{TEXMODE_BASE, 0, 0, false, false};
    if (t.magFilter == GL_LINEAR) w.textureMode &= ~TEXMODE_MAG_NEAREST;
    if (t.minFilter == GL_LINEAR) w.textureMode &= ~TEXMODE_MIN_NOT_LINEAR;
    if (t.minFilter != GL_NEAREST && t.minFilter != GL_LINEAR)
        w.textureMode |= TEXMODE_MIPMAP | ((uint32_t)t.maxLevel << TEXMODE_MAX_LEVEL_SHIFT);
    if (t.wrapS == GL_CLAMP) w.textureMode |= TEXMODE_CLAMP_S;
    if (t.wrapT == GL_CLAMP) w.textureMode |= TEXMODE_CLAMP_T;
    if (t.border) {
        w.textureMode |= TEXMODE_BORDER;
        w.border = true;
    }
    int32_t width = t.width, height = t.dimension == 1 ? t.width : t.height;
    if (txCompress) {
        if (width > 64) width = 64;
        if (height > 64) height = 64;
    }
    w.textureMode |= SizeCode(width) << TEXMODE_WIDTH_SHIFT | SizeCode(height) << TEXMODE_HEIGHT_SHIFT;
    w.textureMode |= TexelFormatCode(t.baseFormat, HwRgbTexels16(hwOptions, colorBits)) << TEXMODE_FORMAT_SHIFT;

    const uint32_t base = t.baseFormat;
    const bool rgbOrLuminance = base == GL_RGB || base == GL_LUMINANCE;
    switch (envMode) {
    case GL_DECAL:
        w.fragmentOpsBits = base == GL_RGBA ? FRAG_TEX_COLOR | FRAG_TEX_DECAL_ALPHA : FRAG_TEX_COLOR;
        break;
    case GL_MODULATE:
        w.textureMode |= TEXMODE_MODULATE;
        w.fragmentOpsBits = rgbOrLuminance ? FRAG_TEX_COLOR : FRAG_TEX_COLOR_ALPHA;
        break;
    case GL_BLEND:
        w.envColor = true;
        w.renderModeBits = RENDER_TEX_ENV_BLEND;
        if (rgbOrLuminance)
            w.fragmentOpsBits = FRAG_TEX_COLOR;
        else if (base == GL_LUMINANCE_ALPHA || base == GL_RGBA)
            w.fragmentOpsBits = FRAG_TEX_COLOR_ALPHA;
        else if (base == GL_INTENSITY)
            w.renderModeBits |= RENDER_TEX_INTENSITY_BLEND;
        break;
    default: // REPLACE
        break;
    }
    return w;
}

void HwPickTimeTextureSetup(DDContext* dd, IcdDrawable* d) {
    HwTextureInfo t;
    if (!HwCurrentTextureInfo(dd, &t)) return;
    DDHardwareWords& hw = dd->hw;
    const uint32_t envMode = dd->textureEnv.envMode, envWord = dd->textureEnv.packedEnvColor;
    uint32_t compress;
    TextureCacheLock();
    compress = TxCompress;
    TextureCacheUnlock();
    const HwTextureWords w = HwTextureModeWords(t, envMode, d->HWOptions, dd->colorBits, compress);
    hw.textureModeWord = w.textureMode;
    hw.fragmentOpsWord |= w.fragmentOpsBits;
    hw.renderModeWord |= w.renderModeBits;
    // Each in a packet of its own; the kick at the end of HwPickTimeSetup hands them over.
    HwRegisterWriter out(d);
    if (w.border) {
        out.Reserve(1);
        out.Put(REG_TEX_EXTRA, t.borderWord);
    }
    if (w.envColor) {
        out.Reserve(1);
        out.Put(REG_TEX_ENV_COLOR, envWord);
    }
}

uint32_t HwPickTimeSetup(DDContext* dd) {
    IcdDrawable* d = dd->drawable;
    if (!d->registerBase) return 0; // no board description: no engine to load
    DDHardwareWords& hw = dd->hw;
    hw.regBlock = hw.vertexRegBlock = HwRegBlock(d);

    const HwDestination dest = HwDestinationOf(dd, d);
    if (dd->hasDepthBuffer) {
        hw.xAlignRemainder = dest.remainder;
        dd->depthBuffer.xBias = dest.remainder;
    }
    {
        HwRegisterWriter w(d);
        w.MarkRingUsed();
        w.Reserve(1);
        w.Put(REG_DEST_OFFSET, dest.offset);
        w.Put(REG_DEST_PITCH, dest.pitch);
    }
    HwApplyScissors(dd, d);

    hw.fragmentOpsWord = 0;
    hw.renderModeWord = RENDER_ALWAYS | (dd->shadeModel == GL_SMOOTH ? RENDER_GOURAUD : 0);
    if (Enabled(dd, ENABLE_DEPTH_TEST)) HwPickTimeZSetup(dd, d);
    if (Enabled(dd, ENABLE_DITHER)) hw.renderModeWord |= RENDER_DITHER;
    hw.planeMaskWord = PlaneMask(dd);
    if (Enabled(dd, ENABLE_ALPHA_TEST | ENABLE_BLEND)) HwPickTimeAlphaSetup(dd);
    if (dd->texturing && d->textureBlock.handle) HwPickTimeTextureSetup(dd, d);
    const uint32_t fogColor = Enabled(dd, ENABLE_FOG) ? HwPickTimeFogSetup(dd, d) : 0;

    // REG_RENDER_MODE and REG_PRIM_CMD go with every primitive the emitters send.
    HwRegisterWriter w(d);
    w.Reserve(2);
    w.Put(REG_ALPHA_REF, hw.alphaRefWord);
    w.Put(REG_FRAGMENT_OPS, hw.fragmentOpsWord);
    w.Put(REG_TEXTURE_MODE, hw.textureModeWord);
    w.Put(REG_PLANE_MASK, hw.planeMaskWord);
    w.Put(REG_FOG_COLOR, fogColor);
    w.Kick();
    return 0;
}

// ---- the batch -----------------------------------------------------------------------------------

namespace {

// The batch's destination, depth buffer and batch word. The two forms differ here: the
// display list starts with the batch word in a packet of its own, sends the texture pitch
// beside the destination and finds REG_DEST_FORMAT as the restore of the previous batch
// left it; the direct form writes the destination format first and the batch word last.
void LoadBatchDestination(DDContext* dd, IcdDrawable* d, const HwDestination& dest) {
    const DDHardwareWords& hw = dd->hw;
    HwRegisterWriter w(d);
    w.Reserve(2);
    if (w.DisplayList()) {
        w.Put(REG_BATCH_WORD, BATCH_WORD_OWNED);
        w.EndPacket();
    } else {
        w.Put(REG_DEST_FORMAT, hw.destFormatWord);
    }
    w.Put(REG_DEST_OFFSET, dest.offset);
    w.Put(REG_DEST_PITCH, dest.pitch);
    if (w.DisplayList()) w.Put(REG_SRC_PITCH, hw.texPitchWord);
    if (Enabled(dd, ENABLE_DEPTH_TEST)) {
        w.Reserve(1);
        w.Put(REG_DEPTH_OFFSET, hw.depthOffsetWord);
        w.Put(REG_DEPTH_PITCH, hw.depthPitchWord);
    }
    if (!w.DisplayList()) w.Put(REG_BATCH_WORD, BATCH_WORD_OWNED);
    w.KickIfPending();
}

// The Windows 95 build keeps a partially masked colour off the chip; the NT display
// driver's board variant chooses (the board's word is not changed).
uint32_t ColorMaskMode(const IcdDrawable* d) {
    if constexpr (!kFlavourNt) return COLOR_MASK_OFF_CHIP;
    switch (d->boardVariant) {
    case kNtVariantMaskOffChip: return COLOR_MASK_OFF_CHIP;
    case kNtVariantMaskedDestination: return COLOR_MASK_DESTINATION_BITS;
    default: return COLOR_MASK_ON_CHIP;
    }
}

// The set-up's work under the hardware lock.
void SetupUnderLock(DDContext* dd, IcdDrawable* d, bool textureLoaded) {
    DDHardwareWords& hw = dd->hw;
    if (d->HWDlp) {
        d->dlpUsed = 1;
    } else {
        HwWaitEngineIdle(d);
        d->dlpUsed = 0;
    }

    // What the restore gives back: the display driver's neutral state.
    hw.restoreWords = DDRestoreWords{0, 0, 0, BATCH_WORD_RELEASED, PLANE_MASK_ALL};
    hw.destFormatWord = dd->colorBits == 16 ? DEST_FORMAT_16BPP : DEST_FORMAT_32BPP;
    hw.colorMaskMode = ColorMaskMode(d);
    if (hw.colorMaskMode == COLOR_MASK_DESTINATION_BITS) hw.destFormatWord |= DEST_FORMAT_NT_MASK_BITS;
    hw.primCmdWord = 0;
    hw.textureModeWord = 0;
    hw.fragmentOpsWord = 0;

    const HwDestination dest = HwDestinationOf(dd, d);
    if (dd->hasDepthBuffer) {
        hw.xAlignRemainder = dest.remainder;
        dd->depthBuffer.xBias = dest.remainder;
    }
    LoadBatchDestination(dd, d, dest);
    HwPickTimeSetup(dd);
    // The texture registers are the chip's until someone else loads theirs.
    if (textureLoaded) HwLoadTexture(dd, d, 0);
}

// The choices of chip or software that rest on what may have changed since the last
// validation: the texture loaded then may have left the cache (another drawable's downloads
// reuse its slot), and on a miss the emptied texture block keeps textured triangles in
// software; the window may have moved or been covered, and a front buffer the chip cannot
// clip to is drawn in software. Gives whether the texture is still loaded.
bool PickForTheBatch(DDContext* dd, IcdDrawable* d) {
    const bool textureLoaded = d && d->HWAccel && dd->texturing && d->textureBlock.handle &&
                               HwCheckTextureCache(dd, d);
    for (PickSlot slot : {PICK_TRIANGLES, PICK_LINES, PICK_POINTS})
        if (DDContextProc pick = dd->pickProcs[slot]) pick(dd);
    return textureLoaded;
}

} // namespace

void HwSetupBeforeBuffer(DDContext* dd) {
    IcdDrawable* d = dd->drawable;
    if (!d || !d->HWAccel) {
        PickForTheBatch(dd, d);
        return;
    }
    dd->hw.regBlock = dd->hw.vertexRegBlock = HwRegBlock(d);

    EnterHardwareCriticalSection(d);
    HwFrameDrawn(d);
    try {
        // The window manager changes the layout under the same lock: from here to the
        // restore the window stays where the clip list read now says, and the pickers, the
        // destination and the clip registers all follow that list.
        RefreshClipUnderLock(d);
        SetupUnderLock(dd, d, PickForTheBatch(dd, d));
    } catch (const ChipTimeout&) {
        HwAbortBatch(dd);
        throw;
    }
}

void HwAbortBatch(DDContext* dd) {
    IcdDrawable* d = dd->drawable;
    HwRingReset(d);
    LeaveHardwareCriticalSection(d);
}

void HwRestoreAfterBuffer(DDContext* dd) {
    IcdDrawable* d = dd->drawable;
    DDHardwareWords& hw = dd->hw;
    hw.regBlock = HwRegBlock(d);
    const DDRestoreWords& restore = hw.restoreWords;
    const uint32_t pitch = d->screenPitch;
    {
        HwRegisterWriter w(d);
        w.Reserve(2);
        w.Put(REG_ALPHA_REF, restore.alphaRef);
        w.Put(REG_FRAGMENT_OPS, restore.fragmentOps);
        w.Put(REG_DEST_FORMAT, hw.destFormatWord);
        w.Put(REG_PLANE_MASK, restore.planeMask);
        w.Put(REG_BATCH_WORD, restore.batchWord);
        w.Put(REG_RENDER_MODE, restore.renderMode);
        if constexpr (kFlavourNt) {
            // The NT display driver keeps its own source and destination words.
            w.Reserve(1);
            w.Put(REG_2D_PARAM0, 0);
        } else {
            // The screen as destination and source, as the display driver draws.
            w.Reserve(2);
            w.Put(REG_DEST_OFFSET, 0);
            w.Put(REG_DEST_PITCH, pitch);
            w.Put(REG_SRC_OFFSET, 0);
            w.Put(REG_SRC_PITCH, pitch);
            w.Put(REG_2D_PARAM0, 0);
            w.Put(REG_2D_PARAM1, 0);
        }
        // A one-pixel 2D operation in the default state; the display list starts it twice.
        w.Reserve(2);
        w.Put(REG_FG_COLOR, 0);
        w.Put(REG_CMD_2D, CMD_2D_DEFAULT);
        w.Put(REG_2D_PARAM0, 0);
        w.Put(REG_2D_SIZE, Pack2D(1, 1));
        w.Put(REG_2D_DST_XY, 0);
        // The batch's packets may still run: the drawable stays busy until the chip is past them.
        if (w.DisplayList()) {
            w.Put(REG_2D_DST_XY, 0);
            w.KickIfPending();
        }
    }
    if (!d->HWDlp) HwFlushPipeline(d);
    LeaveHardwareCriticalSection(d);
}
