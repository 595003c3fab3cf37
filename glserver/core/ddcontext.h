// The context-wide procedures of DDContext: error recording, the clip box, the
// defaults, the heap wrappers and the empty procedures.
#pragma once

#include "icd/gl_enums.h"
#include "icd/icd_context.h"
#include "flavour.h"

void __glDDError(IcdContext* gc, uint32_t code);

// Records the first error; every error goes on to `errorProc`.
void __glDDSetError(DDContext* dd, uint32_t code);
// `clipBox` from the drawable size, the scissor box when enabled, and the bias.
void __glDDComputeClipBox(DDContext* dd);

// Procedure slots, the colour reciprocals and the shade model, at the end of context creation.
void __glDDResetContext(IcdContext* gc, DDContext* dd);
// What a context deletion releases of the device-dependent state.
void __glDDDestroyContext(DDContext* dd);

// GL's initial shade model, SMOOTH, which a client that never sends one draws with: every
// context starts with it, and InitDDContext restores it with the other defaults.
inline void __glDDInitShadeModel(DDContext* dd) { dd->shadeModel = GL_SMOOTH; }

// The defaults written by the InitDDContext message.
void __glDDInitHintState(DDContext* dd);
void __glDDInitFogState(DDContext* dd);
void __glDDInitPointState(DDContext* dd);
void __glDDInitLineState(DDContext* dd);
void __glDDInitPolygonState(DDContext* dd);
void __glDDInitAccumState(DDContext* dd);
void __glDDInitStencilState(DDContext* dd);
void __glDDInitDepthState(DDContext* dd);
void __glDDInitRasterState(DDContext* dd);

// The draw and read buffer of a new context: BACK when double-buffered, else FRONT.
inline uint32_t DefaultBufferMode(const DDContext* dd) { return dd->doubleBuffered ? GL_BACK : GL_FRONT; }
// Whether any of the ENABLE_* `bits` is on.
inline bool Enabled(const DDContext* dd, uint32_t bits) { return (dd->enableFlags & bits) != 0; }

// Empty procedures.
void __glDDNop();
void DDapplyScissorNOP(DDContext* dd);
void DDerrorNOP(DDContext* dd, uint32_t code);
