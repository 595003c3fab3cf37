// The per-batch set-up and restore of the engine, and the context's state words: a batch
// on a hardware drawable owns the chip between HwSetupBeforeBuffer and
// HwRestoreAfterBuffer, under the hardware lock; HwPickTimeSetup loads the state at the
// set-up and after every hardware validation.

#include "backend.h"
#include "glgenwin.h"
#include "hw_ring.h"
#include "hw_state.h"
#include "icd/gl_enums.h"
#include "server.h"
#include "soft/color_convert.h"
#include "soft/pick.h"

namespace {

constexpr uint32_t kRenderModeBase = 0x4000900; // bits 8, 11 and 26 are always set
constexpr uint32_t kRenderGouraud = 0x1000000;
constexpr uint32_t kRenderDepthTest = 0x1, kRenderDepthWritesOff = 0x2, kRenderDither = 0x10000;
constexpr uint32_t kRenderFog = 0x8000000;
constexpr uint32_t kFragmentBlend = 0x400, kFragmentAlphaTest = 0x80000;

inline bool Enabled(const DDContext* dd, uint32_t bits) { return (dd->enableFlags & bits) != 0; }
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

uint32_t PlaneMask(const DDContext* dd) {
    const uint8_t* mask = dd->rasterState.colorMask;
    if (dd->colorBits == 16)
        return (mask[0] ? 0xF800F800u : 0) | (mask[1] ? 0x07E007E0u : 0) | (mask[2] ? 0x001F001Fu : 0);
    return (mask[3] ? 0xFF000000u : 0) | (mask[0] ? 0x00FF0000u : 0) | (mask[1] ? 0x0000FF00u : 0) |
           (mask[2] ? 0x000000FFu : 0);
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

void HwPickTimeZSetup(DDContext* dd, IcdDrawable* d) {
    DDHardwareWords& hw = dd->hw;
    hw.depthOffsetWord = d->depthBlock.offset;
    hw.depthPitchWord = (uint32_t)d->depthWidth * BytesPerPixel(dd);
    if (d->HWDlp) {
        HwDLPReserve(d, 1);
        DlpPut(d, DlpHeader(REG_DEPTH_OFFSET, REG_DEPTH_PITCH), hw.depthOffsetWord, hw.depthPitchWord);
        HwDLPKick(d);
    } else {
        HwWriteReg(hw.regBlock, REG_DEPTH_OFFSET, hw.depthOffsetWord);
        HwWriteReg(hw.regBlock, REG_DEPTH_PITCH, hw.depthPitchWord);
    }
    hw.renderModeWord |= kRenderDepthTest;
    if (dd->depthState.depthWriteEnable & 0xFF)
        hw.renderModeWord &= ~kRenderDepthWritesOff;
    else
        hw.renderModeWord |= kRenderDepthWritesOff;
    hw.renderModeWord |= HwCompareCode(dd->depthState.depthFunc) << 5;
}

uint32_t HwPickTimeAlphaSetup(DDContext* dd) {
    DDHardwareWords& hw = dd->hw;
    if (Enabled(dd, ENABLE_ALPHA_TEST)) {
        hw.fragmentOpsWord |= kFragmentAlphaTest | (HwCompareCode(dd->rasterState.alphaFunc) << 16);
        hw.alphaRefWord = ((uint32_t)ColorTrunc(dd->rasterState.alphaRef * 255.0f + 0.5f) & 0xFF) << 16;
    }
    if (Enabled(dd, ENABLE_BLEND)) {
        hw.fragmentOpsWord |= kFragmentBlend;
        const int32_t src = HwSourceBlendCode(dd->rasterState.blendSrc);
        const int32_t dst = HwDestBlendCode(dd->rasterState.blendDst);
        if (dst >= 0) hw.fragmentOpsWord |= (uint32_t)dst << 4;
        if (src >= 0) hw.fragmentOpsWord |= (uint32_t)src;
    }
    return 0;
}

uint32_t HwPickTimeFogSetup(DDContext* dd, IcdDrawable*) {
    dd->hw.renderModeWord |= kRenderFog;
    const float* c = dd->fogState.color;
    return (RoundedByte(c[3]) << 24) + (RoundedByte(c[0]) << 16) + (RoundedByte(c[1]) << 8) + RoundedByte(c[2]);
}

HwTextureWords HwTextureModeWords(const HwTextureInfo& t, uint32_t envMode, uint32_t hwOptions, uint32_t colorBits,
                                  uint32_t txCompress) {
    HwTextureWords w{0xC0000014u, 0, 0, false, false};
    if (t.magFilter == GL_LINEAR) w.textureMode &= ~0x4u;
    if (t.minFilter == GL_LINEAR) w.textureMode &= ~0x10u;
    if (t.minFilter != GL_NEAREST && t.minFilter != GL_LINEAR) w.textureMode |= 0x2u | ((uint32_t)t.maxLevel << 12);
    if (t.wrapS == GL_CLAMP) w.textureMode |= 0x100;
    if (t.wrapT == GL_CLAMP) w.textureMode |= 0x200;
    if (t.border) {
        w.textureMode |= 0x80;
        w.border = true;
    }
    int32_t width = t.width, height = t.dimension == 1 ? t.width : t.height;
    if (txCompress) {
        if (width > 64) width = 64;
        if (height > 64) height = 64;
    }
    w.textureMode |= SizeCode(width) << 16 | SizeCode(height) << 20;
    w.textureMode |= TexelFormatCode(t.baseFormat, HwRgbTexels16(hwOptions, colorBits)) << 24;

    const uint32_t base = t.baseFormat;
    const bool rgbOrLuminance = base == GL_RGB || base == GL_LUMINANCE;
    switch (envMode) {
    case GL_DECAL:
        w.fragmentOpsBits = base == GL_RGBA ? 0x5000000 : 0x1000000;
        break;
    case GL_MODULATE:
        w.textureMode |= 0x20;
        w.fragmentOpsBits = rgbOrLuminance ? 0x1000000 : 0x2000000;
        break;
    case GL_BLEND:
        w.envColor = true;
        w.renderModeBits = 0x40000;
        if (rgbOrLuminance)
            w.fragmentOpsBits = 0x1000000;
        else if (base == GL_LUMINANCE_ALPHA || base == GL_RGBA)
            w.fragmentOpsBits = 0x2000000;
        else if (base == GL_INTENSITY)
            w.renderModeBits |= 0x20000;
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
    const uint32_t envMode = dd->textureEnv.words[0], envWord = dd->textureEnv.words[5];
    uint32_t compress;
    TextureCacheLock();
    compress = TxCompress;
    TextureCacheUnlock();
    const HwTextureWords w = HwTextureModeWords(t, envMode, d->HWOptions, dd->colorBits, compress);
    hw.textureModeWord = w.textureMode;
    hw.fragmentOpsWord |= w.fragmentOpsBits;
    hw.renderModeWord |= w.renderModeBits;
    if (w.border) {
        if (d->HWDlp) {
            HwDLPReserve(d, 1);
            DlpPut(d, DlpHeader(REG_TEX_EXTRA), t.borderWord);
        } else {
            HwWriteReg(hw.regBlock, REG_TEX_EXTRA, t.borderWord);
        }
    }
    if (w.envColor) {
        if (d->HWDlp) {
            HwDLPReserve(d, 1);
            DlpPut(d, DlpHeader(REG_TEX_ENV_COLOR), envWord);
        } else {
            HwWriteReg(hw.regBlock, REG_TEX_ENV_COLOR, envWord);
        }
    }
}

uint32_t HwPickTimeSetup(DDContext* dd) {
    IcdDrawable* d = dd->drawable;
    if (!d->registerBase) return 0; // no board description: no engine to load
    DDHardwareWords& hw = dd->hw;
    d->engineBusy = 1;
    hw.regBlock = hw.vertexRegBlock = HwRegBlock(d);

    const HwDestination dest = HwDestinationOf(dd, d);
    if (dd->hasDepthBuffer) {
        hw.xAlignRemainder = dest.remainder;
        dd->depthBuffer.xBias = dest.remainder;
    }
    if (d->HWDlp) {
        d->dlpUsed = 1;
        HwDLPReserve(d, 1);
        DlpPut(d, DlpHeader(REG_DEST_OFFSET, REG_DEST_PITCH), dest.offset, dest.pitch);
    } else {
        HwWriteReg(hw.regBlock, REG_DEST_OFFSET, dest.offset);
        HwWriteReg(hw.regBlock, REG_DEST_PITCH, dest.pitch);
    }
    HwApplyScissors(dd, d);

    hw.fragmentOpsWord = 0;
    hw.renderModeWord = kRenderModeBase | (dd->shadeModel == GL_SMOOTH ? kRenderGouraud : 0);
    if (Enabled(dd, ENABLE_DEPTH_TEST)) HwPickTimeZSetup(dd, d);
    if (Enabled(dd, ENABLE_DITHER)) hw.renderModeWord |= kRenderDither;
    hw.planeMaskWord = PlaneMask(dd);
    if (Enabled(dd, ENABLE_ALPHA_TEST | ENABLE_BLEND)) HwPickTimeAlphaSetup(dd);
    if (dd->texturing && d->textureBlock.handle) HwPickTimeTextureSetup(dd, d);
    const uint32_t fogColor = Enabled(dd, ENABLE_FOG) ? HwPickTimeFogSetup(dd, d) : 0;

    // REG_RENDER_MODE and REG_PRIM_CMD go with every primitive the emitters send.
    if (d->HWDlp) {
        HwDLPReserve(d, 2);
        DlpPut(d, DlpHeader(REG_ALPHA_REF, REG_FRAGMENT_OPS, REG_TEXTURE_MODE), hw.alphaRefWord, hw.fragmentOpsWord,
               hw.textureModeWord);
        DlpPut(d, DlpHeader(REG_PLANE_MASK, REG_FOG_COLOR), hw.planeMaskWord, fogColor);
        HwDLPKick(d);
    } else {
        HwWriteReg(hw.regBlock, REG_ALPHA_REF, hw.alphaRefWord);
        HwWriteReg(hw.regBlock, REG_FRAGMENT_OPS, hw.fragmentOpsWord);
        HwWriteReg(hw.regBlock, REG_TEXTURE_MODE, hw.textureModeWord);
        HwWriteReg(hw.regBlock, REG_PLANE_MASK, hw.planeMaskWord);
        HwWriteReg(hw.regBlock, REG_FOG_COLOR, fogColor);
    }
    return 0;
}

// ---- the batch -----------------------------------------------------------------------------------

void HwSetupBeforeBuffer(DDContext* dd) {
    if (DDContextProc pick = dd->pickProcs[PICK_TRIANGLES]) pick(dd);
    if (DDContextProc pick = dd->pickProcs[PICK_LINES]) pick(dd);
    IcdDrawable* d = dd->drawable;
    if (!d || !d->HWAccel) return;
    DDHardwareWords& hw = dd->hw;
    hw.regBlock = hw.vertexRegBlock = HwRegBlock(d);

    EnterHardwareCriticalSection(d);
    if (d->HWDlp) {
        d->dlpUsed = 1;
    } else {
        HwWaitEngineIdle(d);
        d->dlpUsed = 0;
    }

    // Fragment operations, alpha reference, render mode, batch word, plane mask.
    hw.restoreWords[0] = 0;
    hw.restoreWords[1] = 0;
    hw.restoreWords[2] = 0;
    hw.restoreWords[3] = 0;
    hw.restoreWords[4] = 0xFFFFFFFFu;
    hw.destFormatWord = dd->colorBits == 16 ? DEST_FORMAT_16BPP : DEST_FORMAT_32BPP;
    hw.hwBatchSeen = 1;
    hw.primCmdWord = 0;
    hw.textureModeWord = 0;
    hw.fragmentOpsWord = 0;

    const HwDestination dest = HwDestinationOf(dd, d);
    if (dd->hasDepthBuffer) {
        hw.xAlignRemainder = dest.remainder;
        dd->depthBuffer.xBias = dest.remainder;
    }
    const bool depth = Enabled(dd, ENABLE_DEPTH_TEST);
    if (d->HWDlp) {
        // REG_DEST_FORMAT is still what the restore of the previous batch left.
        HwDLPReserve(d, 2);
        DlpPut(d, DlpHeader(REG_BATCH_WORD), 0xFFFFFFFFu);
        DlpPut(d, DlpHeader(REG_DEST_OFFSET, REG_DEST_PITCH, REG_SRC_PITCH), dest.offset, dest.pitch, hw.texPitchWord);
        if (depth) {
            HwDLPReserve(d, 1);
            DlpPut(d, DlpHeader(REG_DEPTH_OFFSET, REG_DEPTH_PITCH), hw.depthOffsetWord, hw.depthPitchWord);
        }
        if (d->dlpPending) HwDLPKick(d);
    } else {
        HwWriteReg(hw.regBlock, REG_DEST_FORMAT, hw.destFormatWord);
        HwWriteReg(hw.regBlock, REG_DEST_OFFSET, dest.offset);
        HwWriteReg(hw.regBlock, REG_DEST_PITCH, dest.pitch);
        if (depth) {
            HwWriteReg(hw.regBlock, REG_DEPTH_OFFSET, hw.depthOffsetWord);
            HwWriteReg(hw.regBlock, REG_DEPTH_PITCH, hw.depthPitchWord);
        }
        HwWriteReg(hw.regBlock, REG_BATCH_WORD, 0xFFFFFFFFu);
    }
    HwPickTimeSetup(dd);
}

void HwRestoreAfterBuffer(DDContext* dd) {
    IcdDrawable* d = dd->drawable;
    DDHardwareWords& hw = dd->hw;
    hw.regBlock = HwRegBlock(d);
    const uintptr_t regs = hw.regBlock;
    const uint32_t* restore = hw.restoreWords;
    const uint32_t pitch = d->screenPitch;
    if (d->HWDlp) {
        HwDLPReserve(d, 2);
        DlpPut(d, DlpHeader(REG_ALPHA_REF, REG_FRAGMENT_OPS, REG_DEST_FORMAT), restore[1], restore[0],
               hw.destFormatWord);
        DlpPut(d, DlpHeader(REG_PLANE_MASK, REG_BATCH_WORD, REG_RENDER_MODE), restore[4], restore[3], restore[2]);
        // The screen as destination and source, as the display driver draws.
        HwDLPReserve(d, 2);
        DlpPut(d, DlpHeader(REG_DEST_OFFSET, REG_DEST_PITCH, REG_SRC_OFFSET), 0, pitch, 0);
        DlpPut(d, DlpHeader(REG_SRC_PITCH, REG_2D_PARAM0, REG_2D_PARAM1), pitch, 0, 0);
        // A one-pixel 2D operation in the default state.
        HwDLPReserve(d, 2);
        DlpPut(d, DlpHeader(REG_FG_COLOR, REG_CMD_2D, REG_2D_PARAM0), 0, CMD_2D_DEFAULT, 0);
        DlpPut(d, DlpHeader(REG_2D_SIZE, REG_2D_DST_XY, REG_2D_DST_XY), Pack2D(1, 1), 0, 0);
        if (d->dlpPending) HwDLPKick(d);
    } else {
        HwWriteReg(regs, REG_ALPHA_REF, restore[1]);
        HwWriteReg(regs, REG_FRAGMENT_OPS, restore[0]);
        HwWriteReg(regs, REG_DEST_FORMAT, hw.destFormatWord);
        HwWriteReg(regs, REG_PLANE_MASK, restore[4]);
        HwWriteReg(regs, REG_BATCH_WORD, restore[3]);
        HwWriteReg(regs, REG_RENDER_MODE, restore[2]);
        HwWriteReg(regs, REG_DEST_OFFSET, 0);
        HwWriteReg(regs, REG_DEST_PITCH, pitch);
        HwWriteReg(regs, REG_SRC_OFFSET, 0);
        HwWriteReg(regs, REG_SRC_PITCH, pitch);
        HwWriteReg(regs, REG_2D_PARAM0, 0);
        HwWriteReg(regs, REG_2D_PARAM1, 0);
        HwWriteReg(regs, REG_FG_COLOR, 0);
        HwWriteReg(regs, REG_CMD_2D, CMD_2D_DEFAULT);
        HwWriteReg(regs, REG_2D_PARAM0, 0);
        HwWriteReg(regs, REG_2D_SIZE, Pack2D(1, 1));
        HwWriteReg(regs, REG_2D_DST_XY, 0);
        HwFlushPipeline(d);
    }
    d->engineBusy = 0;
    LeaveHardwareCriticalSection(d);
}
