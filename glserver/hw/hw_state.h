// The chip's state for a batch: where drawing goes, the context's state words and what
// loads them, the clip registers, and the 2D work of swaps and clears.
#pragma once

#include "drawable.h"
#include "hw_regs.h"
#include "hwmem.h"

struct IcdWindow;

// ---- the batch -----------------------------------------------------------------------------------
// Before the first message of a batch on a drawable drawn by the chip (also re-runs the
// triangle, line and point pickers, by the clip list read under the hardware lock), and
// after its last.
void HwSetupBeforeBuffer(DDContext* dd);
void HwRestoreAfterBuffer(DDContext* dd);
// In place of the restore when a wait on the chip ran out (ChipTimeout): the ring reset
// and the hardware lock given back, nothing more sent to a chip that does not answer.
void HwAbortBatch(DDContext* dd);
// Chip state words and clip registers from the current state; 0.
uint32_t HwPickTimeSetup(DDContext* dd);

// ---- where drawing goes ------------------------------------------------------------------------
// The context draws into the back buffer (draw buffer GL_BACK).
bool HwDrawsToBack(const DDContext* dd);
// The chip offset of the screen's first pixel (IcdBoardInfo word 5 - word 3).
inline uint32_t HwScreenOffset(const IcdDrawable* d) { return (uint32_t)(d->screenBase - d->memoryBase); }

// The destination registers of the context's drawing: the back block, or the window's
// position on the screen with its left edge aligned down to 16 pixels (the emitters add
// `remainder` to every X).
struct HwDestination {
    uint32_t offset;
    uint32_t pitch;
    int32_t remainder;
};
HwDestination HwDestinationOf(const DDContext* dd, const IcdDrawable* d);

// RGB textures are kept as 5-6-5 texels (HWOptions bits 2-3 and the colour depth).
bool HwRgbTexels16(uint32_t hwOptions, uint32_t colorBits);

// ---- state words ---------------------------------------------------------------------------------
// The chip's code of a compare function (depth and alpha); 0 for anything else.
uint32_t HwCompareCode(uint32_t function);
// The chip's blend-factor codes; -1 for a factor the chip does not have.
int32_t HwSourceBlendCode(uint32_t factor);
int32_t HwDestBlendCode(uint32_t factor);

// REG_ALPHA_REF's reference byte: truncate(reference × 255.0 + 0.5) in bits 16-23.
uint32_t HwAlphaRefWord(float reference);

void HwPickTimeZSetup(DDContext* dd, IcdDrawable* d);
uint32_t HwPickTimeAlphaSetup(DDContext* dd);
// Sets the fog bit; gives the packed fog colour.
uint32_t HwPickTimeFogSetup(DDContext* dd, IcdDrawable* d);
void HwPickTimeTextureSetup(DDContext* dd, IcdDrawable* d);

// What a texture adds to the state words.
struct HwTextureWords {
    uint32_t textureMode;     // the whole texture mode word
    uint32_t fragmentOpsBits; // texture application bits of the fragment word
    uint32_t renderModeBits;  // environment BLEND bits of the render mode word
    bool border;              // REG_TEX_EXTRA gets the border word
    bool envColor;            // REG_TEX_ENV_COLOR gets the environment word
};
HwTextureWords HwTextureModeWords(const HwTextureInfo& t, uint32_t envMode, uint32_t hwOptions, uint32_t colorBits,
                                  uint32_t txCompress);

// ---- clip registers, swap and clears -------------------------------------------------------------
// The box drawing is clipped to, in the destination's engine coordinates, corners
// included; `loaded` when REG_CLIP_MIN/MAX get it (not for a complex window's front buffer
// without scissors), `on` when the chip clips to it.
struct HwClip {
    int32_t left, top, right, bottom;
    bool loaded, on;
};
HwClip HwClipOf(const DDContext* dd, const IcdDrawable* d);
// Loads REG_CLIP_MIN/MAX from the clip box and the window, and the clip-enable bit of
// `primCmdWord`.
void HwApplyScissors(DDContext* dd, IcdDrawable* d);
// Copies one clip rectangle of the back buffer to the window; 1.
uint32_t HwBltSwapRegion(IcdDrawable* d, IcdWindow* window, const RECT* rect);
// The back buffer to the window through its clip; 1, or 0 for an unknown clip.
uint32_t HwSwapBuffers(IcdWindow* window, IcdDrawable* drawable);
// Solid fills; 0 when the software must clear (a complex clip, a scissored back or depth
// clear, nothing visible).
uint32_t HwClearFrontBuffer(DDContext* dd, IcdDrawable* drawable, int32_t width, int32_t height, const float* color);
uint32_t HwClearBackBuffer(DDContext* dd, IcdDrawable* drawable, int32_t width, int32_t height, const float* color);
uint32_t HwClearDepthBuffer(DDContext* dd, IcdDrawable* drawable, int32_t width, int32_t height, uint32_t value);
// The fill word of a clear colour (four floats in the colour buffer's units).
uint32_t HwColorFillWord(const float* color, uint32_t colorBits);
