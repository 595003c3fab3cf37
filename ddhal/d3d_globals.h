// The Direct3D side's process-wide state, part of the driver's one shared data section:
// the device description handed to the runtime, the translation tables of the render
// states, the batch words, the scene words and the emitters' routine tables and state.
#pragma once

#include <cstdint>

#include "ddraw/d3dhal.h"

struct HalContext;
struct EmitState;
typedef void (*EmitRoutine)(EmitState&);
typedef void (*RenderStateHandler)(HalContext&, uint32_t value);

// ---- the translation tables of the render states ----------------------------------------------
// A row (AND mask, OR value) applied to a context word as word = (word AND mask) OR value.
struct StatePair {
    uint32_t andMask, orValue;
};
inline constexpr StatePair kUnchanged = {0xFFFFFFFF, 0};

struct MapBlendRow {
    StatePair textureMode, fragmentOps;
};

// One block of 199 words in the driver's data: the sub-tables that turn Direct3D
// enumerations into chip bits, indexed by the state's value, and the few words the
// emitters read (two of them set at run time).
struct RenderStateTables {
    // [0] clears the level-count field of REG_TEXTURE_MODE; [n] for n = 1 to 10 levels is
    // the field, (n − 1) << 12; [11] is 0.
    uint32_t levelField[12];
    MapBlendRow mapBlend[9];      // TEXTUREMAPBLEND
    StatePair textureAddress[5];  // TEXTUREADDRESS (both coordinates)
    StatePair textureAddressU[5];
    StatePair textureAddressV[5];
    StatePair textureMag[7];
    StatePair textureMin[7];
    StatePair srcBlend[14];
    StatePair destBlend[14];
    uint32_t zFunc[10];           // bits 5-7 of renderModeWord
    uint32_t alphaFunc[10];       // bits 16-18 of fragmentOpsWord
    StatePair fogTableMode[4];    // on renderModeWord
    uint32_t depthCeiling;        // float bits: the largest z the emitters let through
    uint32_t unused[6];
    float supersampleScale;       // 2.0 while a batch draws into the supersampled buffers
    float pointExtent;            // the x extent of a point
};
static_assert(sizeof(RenderStateTables) == 199 * 4, "the render-state block is 199 words");

// The block as the driver image holds it.
extern const RenderStateTables kRenderStateTablesImage;

// ---- batch words ---------------------------------------------------------------------------------
// The chip words of the batch being sent, rebuilt by every state step; the two-pass words
// are read by the two-pass draw routine.
struct BatchWords {
    uint32_t renderMode, fragmentOps, alphaRef, textureMode, fogColor;
    uint32_t firstPassRenderMode, firstPassTextureMode, firstPassFragmentOps;
    uint32_t secondPassRenderMode, secondPassTextureMode, secondPassFragmentOps;
    // The two-pass words were computed by this batch's state step: only then may the
    // two-pass draw run (words of an earlier batch describe another state).
    uint32_t passWordsValid;
};

// ---- the emitters' routine state -------------------------------------------------------------------
// One batch's walk over its vertices: the three pointers the routines keep in fast storage,
// the routines picked for the batch and their state.
struct EmitState {
    const uint8_t* vertex; // sequential batches: the next vertex; indexed: the vertex array
    const uint8_t* data;   // the next index record
    uint8_t* write;        // ring write position
    uint8_t* limit;        // end of the room in the current ring buffer

    EmitRoutine fetch, advance, emit, texCoord, draw;
    uint32_t remaining;    // primitives still to draw
    uint32_t stride;       // bytes from one index record to the next
    uint32_t pointCount;   // points left in the current point record
    uint32_t cullMode;
    uint32_t stripCounter; // 1 at the start, +1 per strip step: its parity gives the winding
    uint32_t slotDirty;    // bit j: slot j must be sent before drawing
    uint32_t usedSlots;
    const D3DTLVERTEX* triangle[3]; // a, b, c of the current triangle
    const D3DTLVERTEX* slot[3];     // the vertex each chip slot holds (null: none)
    float scale;           // supersampleScale for this batch
    uint32_t ceiling;      // depthCeiling for this batch
};

struct D3dGlobals {
    // The device description, the callback table and the texture formats handed out.
    D3DHAL_GLOBALDRIVERDATA driverData;
    D3DHAL_CALLBACKS callbacks;
    DDSURFACEDESC textureFormats[6];

    uint32_t liveContexts;
    uint16_t fpuContext = 0x027F; // the x87 word contexts compute under: 53-bit precision, nearest

    RenderStateTables tables = kRenderStateTablesImage;
    uint32_t handlersBuilt;
    RenderStateHandler handlers[256];

    BatchWords batch;
    uint32_t frameCounter; // scene ends since the last context creation
    // Engine mip generations so far; each one puts the 2D destination back to the screen.
    uint32_t destinationRestores;

    EmitRoutine fetchRoutines[64];
    EmitRoutine advanceRoutines[64];
    EmitRoutine triangleEmitters[256];
    EmitRoutine texCoordRoutines[4];
    EmitRoutine drawRoutines[2];
    EmitRoutine refillRoutine;
    EmitState emit;
};
