// Two-pass trilinear texturing: a textured triangle message drawn twice by its textured
// emitter, once per mipmap level of a pair, the second pass added onto the first by
// blending. The passes change the three mode words the emitters send with their set-up
// and the undo puts them back; the wrappers are the emitters' families (display-list and
// direct) with the passes around them. The triangle picker never installs them: its
// hardware test keeps the two filters they serve in software.

#include "emitters.h"
#include "hw_ring.h"
#include "icd/gl_enums.h"
#include "soft/texture.h"

namespace {

// The minification filter of the current texture.
inline uint32_t MinFilter(const DDContext* dd) { return dd->currentTexture->params.minFilter; }

// Pass 1 of both forms but the fog colour: the words saved, no blending, depth writes off
// and the fog bit on, one level filtered (the nearest texel of it unless the filter is
// LINEAR).
void ChangeWordsForPass1(DDContext* dd) {
    DDHardwareWords& hw = dd->hw;
    dd->savedModeWords[0] = hw.fragmentOpsWord;
    dd->savedModeWords[1] = hw.textureModeWord;
    dd->savedModeWords[2] = hw.renderModeWord;
    hw.fragmentOpsWord &= ~FRAG_BLEND;
    hw.renderModeWord |= RENDER_DEPTH_WRITES_OFF | RENDER_FOG;
    hw.textureModeWord |= TEXMODE_ONE_LEVEL;
    if (MinFilter(dd) == GL_LINEAR)
        hw.textureModeWord &= ~TEXMODE_MIN_NOT_LINEAR;
    else
        hw.textureModeWord |= TEXMODE_MIN_NOT_LINEAR;
}

} // namespace

void HwDLPTrilinearPass1(DDContext* dd) {
    ChangeWordsForPass1(dd);
    // The fog colour blends nothing into the first level; the emitter that follows hands
    // this packet to the engine with its own.
    IcdDrawable* d = dd->drawable;
    HwDLPReserve(d, 1);
    DlpPut(d, DlpHeader(REG_FOG_COLOR), 0);
}

void HwTrilinearPass1(DDContext* dd) {
    ChangeWordsForPass1(dd);
    HwWriteReg(dd->hw.regBlock, REG_FOG_COLOR, 0);
}

// The second level added onto the first (source and destination factors ONE), depth
// written again. Nothing is sent: the second emitter call sends the words with its set-up.
uint32_t HwTrilinearPass2(DDContext* dd) {
    DDHardwareWords& hw = dd->hw;
    hw.fragmentOpsWord = FRAG_BLEND | 1u << FRAG_DST_BLEND_SHIFT | 1u << FRAG_SRC_BLEND_SHIFT;
    hw.textureModeWord |= TEXMODE_SECOND_LEVEL;
    hw.renderModeWord &= ~RENDER_DEPTH_WRITES_OFF;
    return 0;
}
uint32_t HwDLPTrilinearPass2(DDContext* dd) { return HwTrilinearPass2(dd); }

// The fog colour stays 0 until the next set-up writes it again.
uint32_t HwUndoTrilinear(DDContext* dd) {
    dd->hw.fragmentOpsWord = dd->savedModeWords[0];
    dd->hw.textureModeWord = dd->savedModeWords[1];
    dd->hw.renderModeWord = dd->savedModeWords[2];
    return 0;
}
uint32_t HwDLPUndoTrilinear(DDContext* dd) { return HwUndoTrilinear(dd); }

namespace {

// A wrapper: pass 1, the emitter, pass 2, the emitter again on the same groups, undo.
template <DDRenderProc Emitter, void (*Pass1)(DDContext*), uint32_t (*Pass2)(DDContext*), uint32_t (*Undo)(DDContext*)>
void TwoPass(DDContext* dd, uint32_t groupCount, int32_t flags, void* firstGroup) {
    Pass1(dd);
    Emitter(dd, groupCount, flags, firstGroup);
    Pass2(dd);
    Emitter(dd, groupCount, flags, firstGroup);
    Undo(dd);
}

} // namespace

#define HW_TRILINEAR_MEMBER(Z, Kind)                                                                               \
    void HwDLPFill##Z##Linear##Kind(DDContext* dd, uint32_t groupCount, int32_t flags, void* firstGroup) {         \
        TwoPass<HwDLPFill##Z##Textured##Kind, HwDLPTrilinearPass1, HwDLPTrilinearPass2, HwDLPUndoTrilinear>(        \
            dd, groupCount, flags, firstGroup);                                                                    \
    }                                                                                                              \
    void HwFill##Z##Linear##Kind(DDContext* dd, uint32_t groupCount, int32_t flags, void* firstGroup) {            \
        TwoPass<HwFill##Z##Textured##Kind, HwTrilinearPass1, HwTrilinearPass2, HwUndoTrilinear>(dd, groupCount,    \
                                                                                               flags, firstGroup); \
    }
#define HW_TRILINEAR_KINDS(Z) HW_TRILINEAR_MEMBER(Z, Triangles) HW_TRILINEAR_MEMBER(Z, Strip) HW_TRILINEAR_MEMBER(Z, Fan)
HW_TRILINEAR_KINDS(Z)
HW_TRILINEAR_KINDS()
#undef HW_TRILINEAR_KINDS
#undef HW_TRILINEAR_MEMBER
