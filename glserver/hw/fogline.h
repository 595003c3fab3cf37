// The fogged line of both forms (HwFogRenderLine, HwDLPFogRenderLine): the words of its
// set-up and of its two ends, from the software line vertices. The line is the engine's
// line command; its ends carry no half-pixel biases.
#pragma once

#include <cmath>

#include "hwtri.h"
#include "color_convert.h"

namespace hwtri {

struct FogLine {
    // Set-up words, in the order the forms write them.
    uint32_t alphaRef, primCmd, fragmentOps, renderMode, textureMode, planeMask;
    EngineVertex end[2];  // X, Y, packed colour and fog word of u and v
    bool sixteen;
    uint32_t endAlphaRef; // 16 bits per pixel: the reference with v's alpha

    FogLine(const DDContext* dd, const IcdVertex* u, const IcdVertex* v)
        : alphaRef(dd->hw.alphaRefWord), primCmd(dd->hw.primCmdWord | PRIM_CMD_LINE),
          fragmentOps(dd->hw.fragmentOpsWord), renderMode(dd->hw.renderModeWord | RENDER_GOURAUD),
          textureMode(dd->hw.textureModeWord), planeMask(dd->hw.planeMaskWord), sixteen(dd->colorBits == 16) {
        const float range = HwFogRange(dd), fraction = XFraction(dd);
        const float originX = (float)dd->windowBiasX, originY = (float)dd->windowBiasY;
        const float top = (float)(dd->windowHeight - 1);
        const IcdVertex* ends[2] = {u, v};
        for (int k = 0; k < 2; ++k) {
            const IcdVertex* p = ends[k];
            const float x = (p->x - originX) + fraction, y = top - (p->y - originY);
            end[k] = EngineVertex{FloatWord(x > 0.0f ? x : 0.0f), FloatWord(y > 0.0f ? y : 0.0f), p->z,
                                  PackedColor(p->color, sixteen), 0, 0, 0, HwIffr(dd, p->fog, range)};
        }
        endAlphaRef = alphaRef | ((uint32_t)Rounded(v->color[3]) & 0xF8u);
    }

    // A component in the colour buffer's scale, rounded by the processor (to nearest).
    static int32_t Rounded(float c) { return ColorTrunc(std::nearbyint(c)); }
    // At 16 bits per pixel red and blue are 5-bit, green 6-bit and alpha 8-bit: each goes to
    // the top of its byte, alpha keeping its own top five bits.
    static uint32_t PackedColor(const float* c, bool sixteen) {
        const uint32_t r = (uint32_t)Rounded(c[0]), g = (uint32_t)Rounded(c[1]), b = (uint32_t)Rounded(c[2]),
                       a = (uint32_t)Rounded(c[3]);
        if (sixteen) return ((a >> 3) << 27) + (r << 19) + (g << 10) + (b << 3);
        return (a << 24) + (r << 16) + (g << 8) + b;
    }
};

} // namespace hwtri
