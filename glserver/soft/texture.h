// Texturing in software: the context's texture objects and their state, the levels the
// client describes (icd/icd_texture.h) and the texels read from them, and the procedures
// that filter a texel for a fragment and combine it with the fragment's colour. The
// texture picker chooses every procedure once per validation; nothing here tests a mode
// per fragment. The hardware back end reads the same objects to download textures.
#pragma once

#include "flavour_types.h"
#include "icd/icd_context.h"
#include "icd/icd_span.h"
#include "icd/icd_texture.h"
#include "drawing.h"

// ---- procedure slots of a texture ------------------------------------------------------------
// Combines a filtered texel with the fragment's colour (colour-buffer units).
typedef void (*TextureEnvProc)(DDContext* dd, IcdFragment* fragment, const Texel* texel);
// Filters the texture at (s, t) for a level of detail lambda (the minification filters).
typedef void (*TextureFilterProc)(DDContext* dd, const PerTextureMachine* texture, float lambda, IcdFragment* fragment,
                                  float s, float t, Texel* out);
// Filters one image at (s, t).
typedef void (*TextureImageFilterProc)(DDContext* dd, const PerTextureMachine* texture, const TextureImage* image,
                                       IcdFragment* fragment, float s, float t, Texel* out);

// The state of one texture, embedded in its object. `currentTexture` and the binding
// points of the context point at it; the hardware back end reads it.
struct PerTextureMachine {
    DDContext* owner;
    IcdTextureParams params;     // wraps, filters, border colour, packed border word, name, priority
    TextureImage* images[ICD_TEXTURE_LEVELS]; // client records of levels 0 to 10, null when not given
    int32_t levelCount;          // levels of the mipmap chain (the consistency test sets it)
    int32_t dimension;           // 1 or 2
    int32_t maxLevel;            // largest level number, as the client sends it with level 0
    float minMagSwitch;          // rho above which the minification filter is used
    int32_t paletteSize;         // entries of the colour table, a power of two
    const uint32_t* palette;     // client colour table, entries 0xAARRGGBB; null by default
    uint32_t paletteFormat;
    DDTextureFragmentProc fragmentProc;
    TextureEnvProc envProc;
    TextureFilterProc magFilterProc;
    TextureFilterProc minFilterProc;
    TextureImageFilterProc linearFilterProc;
    TextureImageFilterProc nearestFilterProc;
    uint32_t clientData;         // the client's word of the bind message; 0 for a default object
};

struct TextureObject {
    int32_t refCount;            // 1 for the name list (or a default object), +1 bound, +1 per holder
    int32_t targetIndex;         // the only binding point the object can be bound to
    PerTextureMachine machine;
};

// One named object in the context's list; new items go to the tail.
struct TexObjItem {
    uint32_t name;
    TexObjItem* prev;
    TexObjItem* next;
    TextureObject* object;
};

// Binding points: 0 TEXTURE_1D, 1 TEXTURE_2D, 2 PROXY_TEXTURE_1D, 3 PROXY_TEXTURE_2D.
#define ICD_TEXTURE_TARGETS 4u

// ---- objects and state -----------------------------------------------------------------------------
// The binding-point index of a target enum, or -1.
int32_t __glDDTextureTargetIndex(uint32_t target);
PerTextureMachine* __glDDLookUpTexture(DDContext* dd, uint32_t target);
TextureObject* __glDDLookUpTextureObject(DDContext* dd, uint32_t target);
// The client-visible parameter record of TEXTURE_1D or TEXTURE_2D, else null.
IcdTextureParams* __glDDLookUpTextureParams(DDContext* dd, uint32_t target);
// The name and priority pair of any of the four targets' records, else null.
uint32_t* __glDDLookUpTextureTexobjs(DDContext* dd, uint32_t target);
TexObjItem* __glDDLookUpTexObjItem(DDContext* dd, uint32_t name);
// The named object with its count raised, or null.
TextureObject* __glDDLockTextureObject(DDContext* dd, uint32_t name);
void __glDDUnlockTextureObject(DDContext* dd, TextureObject* object);
uint32_t __glDDAddTexObjItem(DDContext* dd, uint32_t name, TextureObject* object);
void DeleteTexObjItem(DDContext* dd, TexObjItem* item);
void FreeTexObjItem(DDContext* dd, TexObjItem* item);
void FreeTexObjItemChain(DDContext* dd);
// Binds a name (0: the default object) to a binding point; false when it reported an error.
bool __glDDBindTexture(DDContext* dd, uint32_t targetIndex, uint32_t name);
uint32_t __glDDIsTextureConsistent(DDContext* dd, uint32_t target);
uint32_t IsTextureConsistent(DDContext* dd, PerTextureMachine* machine);
void __glDDInitTextureObject(DDContext* dd, TextureObject* object, uint32_t name, uint32_t targetIndex);
void __glDDInitPerTextureMachine(DDContext* dd, uint32_t targetIndex, PerTextureMachine* machine);

// The last level the mipmap filters may read: the client's maximum level, held inside the
// chain the consistency test found and inside the level array.
int32_t __glDDLastTextureLevel(const PerTextureMachine* texture);

// ---- images -----------------------------------------------------------------------------------------
// Chooses the image's extract procedure from its requested format (`_B` members for a
// border); a format without one leaves it as it was.
void PickTextureExtractProcs(DDContext* dd, TextureImage* image, int32_t border);
// Copies width × height pixels of the read buffer at window (x, y) into a level from texel
// (y offset, x offset) on.
void __glDDCopyScreenToTexture(DDContext* dd, PerTextureMachine* texture, int32_t level, int32_t x, int32_t y,
                               int32_t xoffset, int32_t yoffset, int32_t width, int32_t height, int32_t border,
                               uint32_t internalFormat);
// Whether an image without a border holds the fields of a base format in the layout the
// textured spans read: RGB or RGBA words, or LUMINANCE, ALPHA, INTENSITY (one float) and
// LUMINANCE_ALPHA (two floats), rows of 2^widthLog2 texels.
bool IsPlainTexelImage(const TextureImage* image, uint32_t baseFormat);
// The layout an image's extract procedure reads, for the textured spans that read the
// others: `fields` the base format whose fields a texel holds (RGB, RGBA, LUMINANCE,
// LUMINANCE_ALPHA, ALPHA, INTENSITY), or ICD_STORAGE_INDEX for a colour index read through
// the texture's colour table (an RGBA entry); `bordered` when the border texels are data.
struct TexelLayout {
    uint32_t fields;
    bool bordered;
};
// False for an image without texels or without one of the extract procedures.
bool TexelLayoutOf(const TextureImage* image, TexelLayout* out);
struct IcdPixel;
// Transfers a pixel and stores it into one texel word (two for LUMINANCE_ALPHA).
void ModifyAndStoreColor(DDContext* dd, uint32_t storageFormat, void* destination, IcdPixel* pixel);
// Reads a whole level back into client memory in the client's format and type.
void __glDDCopyFromTexture(DDContext* dd, PerTextureMachine* texture, int32_t level, uint32_t format, uint32_t type,
                           void* destination);

// ---- filtering, level of detail and environment -------------------------------------------------------
void __glDDFastTextureFragment(DDContext* dd, IcdFragment* fragment, float s, float t, float rho);
void __glDDTextureFragment(DDContext* dd, IcdFragment* fragment, float s, float t, float rho);
void __glDDMipMapFragment(DDContext* dd, IcdFragment* fragment, float s, float t, float rho);

float __glDDComputePolygonRho(DDContext* dd, IcdShade* shade, float s, float t, float q);
float __glDDNopPolygonRho(DDContext* dd, IcdShade* shade, float s, float t, float q);
float __glDDComputeLineRho(DDContext* dd, LineOptions* line, float s, float t, float q);
float __glDDNopLineRho(DDContext* dd, LineOptions* line, float s, float t, float q);

// The filters the picker installs: whole-texture filters by filter enum, one-image filters
// by dimension and wrap modes, each combining the fields of the texture's base format.
void __glDDNearestFilter(DDContext* dd, const PerTextureMachine* texture, float lambda, IcdFragment* fragment,
                         float s, float t, Texel* out);
void __glDDLinearFilter(DDContext* dd, const PerTextureMachine* texture, float lambda, IcdFragment* fragment,
                        float s, float t, Texel* out);
void __glDDNMNFilter(DDContext* dd, const PerTextureMachine* texture, float lambda, IcdFragment* fragment, float s,
                     float t, Texel* out);
void __glDDLMNFilter(DDContext* dd, const PerTextureMachine* texture, float lambda, IcdFragment* fragment, float s,
                     float t, Texel* out);
// The filter of a minification enum, for a base format (NEAREST_MIPMAP_LINEAR and
// LINEAR_MIPMAP_LINEAR mix two levels by it); null for anything else.
TextureFilterProc __glDDMinFilterFor(uint32_t minFilter, uint32_t baseFormat);
// The one-image filters of a dimension (1 or 2) and the wrap modes of s and t; the linear
// filter combines the fields of a base format.
TextureImageFilterProc __glDDNearestFilterFor(int32_t dimension, uint32_t wrapS, uint32_t wrapT);
TextureImageFilterProc __glDDLinearFilterFor(int32_t dimension, uint32_t baseFormat, uint32_t wrapS, uint32_t wrapT);
// The environment procedure of a mode and a base format; the procedure that changes
// nothing where the pair has no effect.
TextureEnvProc __glDDTextureEnvFor(uint32_t envMode, uint32_t baseFormat);
// Changes nothing (DECAL of a texture without colour).
void __glDDTextureNop(DDContext* dd, IcdFragment* fragment, const Texel* texel);
