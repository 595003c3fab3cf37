// Texture objects and the texture state of a context: four binding points with a default
// object each, named objects created on their first bind and kept in a list, the
// client-visible parameter records that mirror the bound objects, the environment, and
// the batch entries that bind, delete, prioritise and set parameters.

#include <cstring>

#include "ddcontext.h"
#include "entries.h"
#include "server.h"
#include "color_convert.h"
#include "soft/texture.h"

namespace {

inline IcdContext* Owner(DDContext* dd) { return dd->ownerContext; }
// Whether the texture state exists: defaultTextures is set only once every allocation of
// __glDDInitTextureState has succeeded, and it is cleared by __glDDFreeTextureState, so the
// look-ups and entries check it before touching the binding arrays.
inline bool HasState(const DDContext* dd) { return dd->defaultTextures != nullptr; }

// Below the lower bound gives the lower bound, above the upper bound the upper bound.
inline float Clampf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The value of a parameter that takes an enum, as the client's float.
inline uint32_t EnumValue(const float* values) { return (uint32_t)ColorTrunc(values[0]); }

// The six minification filters accepted; any other value leaves the parameter as it was, with no
// error raised.
bool IsMinFilter(uint32_t v) {
    switch (v) {
    case GL_NEAREST:
    case GL_LINEAR:
    case GL_NEAREST_MIPMAP_NEAREST:
    case GL_LINEAR_MIPMAP_NEAREST:
    case GL_NEAREST_MIPMAP_LINEAR:
    case GL_LINEAR_MIPMAP_LINEAR: return true;
    default: return false;
    }
}
// Magnification takes only the two non-mipmap filters, and wrapping only clamp or repeat.
inline bool IsMagFilter(uint32_t v) { return v == GL_NEAREST || v == GL_LINEAR; }
inline bool IsWrap(uint32_t v) { return v == GL_CLAMP || v == GL_REPEAT; }

// Releases every level image and the palette, then the object itself, without consulting refCount.
// The callers decide when: an unlock that reaches zero, the freeing of a list item, and the
// default objects at teardown.
void FreeTextureObject(DDContext* dd, TextureObject* object) {
    for (TextureImage* image : object->machine.images) ReleaseTextureLevel(image);
    ReleaseTexturePalette(object->machine.palette);
    __glDDFree(Owner(dd), object);
}

// The object's parameter words and its name and priority: what a bind exchanges with the
// binding point's client-visible record.
inline void CopyParams(IcdTextureParams* to, const IcdTextureParams* from) { memcpy(to, from, sizeof *to); }
// Overwrites only the first ICD_TEXTURE_PARAM_WORDS 32-bit words of the record; fields laid out
// after them keep their values.
inline void CopyParameterWords(IcdTextureParams* to, const void* from) {
    memcpy(to, from, ICD_TEXTURE_PARAM_WORDS * sizeof(uint32_t));
}

// The one-value form of a parameter entry carries one value: its parameter that takes four
// (a colour) is not one of its parameters, and reading three more would run past it.
void OneValue(void (*entry)(uint32_t, uint32_t, const float*), uint32_t fourValued, uint32_t target, uint32_t pname,
              float value) {
    if (pname == fourValued) {
        __glDDSetError(Current(), GL_INVALID_ENUM);
        return;
    }
    // The entry gets a pointer to this one local float, which is enough because every other
    // parameter reads only values[0].
    entry(target, pname, &value);
}

// The binding point whose object carries `name`, or -1.
int32_t BoundTargetOf(const DDContext* dd, uint32_t name) {
    // The caller must have checked HasState, since every binding point is dereferenced. The
    // default objects carry name 0, so callers skip name 0. A bind refuses a named object on any
    // target but its own, so at most one point can match a name.
    for (uint32_t i = 0; i < ICD_TEXTURE_TARGETS; ++i)
        if (dd->boundTextureObjects[i]->machine.params.name == name) return (int32_t)i;
    return -1;
}

} // namespace

// ---- look-ups ----------------------------------------------------------------------------------------

int32_t __glDDTextureTargetIndex(uint32_t target) {
    // Ordinary targets come first and proxies after, and other code relies on this order. Indices
    // 0 and 2 get dimension 1, and only 0 and 1 get a parameter record from
    // __glDDLookUpTextureParams.
    switch (target) {
    case GL_TEXTURE_1D: return 0;
    case GL_TEXTURE_2D: return 1;
    case GL_PROXY_TEXTURE_1D: return 2;
    case GL_PROXY_TEXTURE_2D: return 3;
    default: return -1;
    }
}

// Null for an unknown target, or before the state exists.
PerTextureMachine* __glDDLookUpTexture(DDContext* dd, uint32_t target) {
    const int32_t i = __glDDTextureTargetIndex(target);
    return i >= 0 && HasState(dd) ? dd->boundTextures[i] : nullptr;
}

TextureObject* __glDDLookUpTextureObject(DDContext* dd, uint32_t target) {
    const int32_t i = __glDDTextureTargetIndex(target);
    return i >= 0 && HasState(dd) ? dd->boundTextureObjects[i] : nullptr;
}

// Only 1D and 2D hand out their record. A proxy target gives null, which __glsrv_TexParameterfv
// answers with GL_INVALID_ENUM.
IcdTextureParams* __glDDLookUpTextureParams(DDContext* dd, uint32_t target) {
    const int32_t i = __glDDTextureTargetIndex(target);
    return i == 0 || i == 1 ? &dd->textureParams[i] : nullptr;
}

// The address of the record's name field for any of the four targets, taken without a HasState
// check because the records live inside the context.
uint32_t* __glDDLookUpTextureTexobjs(DDContext* dd, uint32_t target) {
    const int32_t i = __glDDTextureTargetIndex(target);
    return i >= 0 ? &dd->textureParams[i].name : nullptr;
}

// A linear walk from the head of the list; duplicate names are not prevented, so the first item
// with the name is the one found.
TexObjItem* __glDDLookUpTexObjItem(DDContext* dd, uint32_t name) {
    for (TexObjItem* item = dd->texObjItems; item; item = item->next)
        if (item->name == name) return item;
    return nullptr;
}

// Adds one reference on success. Each successful lock must be paired with
// __glDDUnlockTextureObject, or the object is never freed.
TextureObject* __glDDLockTextureObject(DDContext* dd, uint32_t name) {
    TexObjItem* item = __glDDLookUpTexObjItem(dd, name);
    if (!item || !item->object) return nullptr;
    ++item->object->refCount;
    return item->object;
}

void __glDDUnlockTextureObject(DDContext* dd, TextureObject* object) {
    // A listed object also carries the list's reference, so dropping a binding's reference alone
    // does not free it.
    if (--object->refCount == 0) FreeTextureObject(dd, object);
}

// ---- the name list -----------------------------------------------------------------------------------

uint32_t __glDDAddTexObjItem(DDContext* dd, uint32_t name, TextureObject* object) {
    // Calloc leaves next null, so the new item becomes the tail once linked. A result of 0 means
    // allocation failed, and __glDDBindTexture then lowers the reference count to match.
    auto* item = static_cast<TexObjItem*>(__glDDCalloc(Owner(dd), 1, sizeof(TexObjItem)));
    if (!item) return 0;
    item->name = name;
    item->object = object;
    TexObjItem** link = &dd->texObjItems;
    TexObjItem* prev = nullptr;
    while (*link) {
        prev = *link;
        link = &prev->next;
    }
    item->prev = prev;
    *link = item;
    return 1;
}

void FreeTexObjItem(DDContext* dd, TexObjItem* item) {
    // The object is freed together with its item. __glsrv_DeleteTextures unbinds the name first,
    // so no binding point is left pointing at it.
    if (item->object) FreeTextureObject(dd, item->object);
    __glDDFree(Owner(dd), item);
}

void DeleteTexObjItem(DDContext* dd, TexObjItem* item) {
    // A null prev marks the head, so the list pointer itself is moved forward.
    if (item->prev)
        item->prev->next = item->next;
    else
        dd->texObjItems = item->next;
    if (item->next) item->next->prev = item->prev;
    FreeTexObjItem(dd, item);
}

void FreeTexObjItemChain(DDContext* dd) {
    TexObjItem* item = dd->texObjItems;
    while (item) {
        // Next is read before the item is freed, because the item's memory is gone afterwards.
        TexObjItem* next = item->next;
        FreeTexObjItem(dd, item);
        item = next;
    }
    dd->texObjItems = nullptr;
}

// ---- objects and state -------------------------------------------------------------------------------

void __glDDInitTextureObject(DDContext*, TextureObject* object, uint32_t name, uint32_t targetIndex) {
    // The count of 1 is the creator's reference. For a default object it is never released by a
    // bind, because __glDDBindTexture unlocks only named objects.
    object->refCount = 1;
    object->targetIndex = (int32_t)targetIndex;
    PerTextureMachine& m = object->machine;
    m.params.priority = 1.0f;
    m.params.name = name;
    m.paletteSize = 1;
    m.palette = nullptr;
    m.paletteFormat = GL_RGBA;
    m.clientData = 0;
}

// The defaults are repeat wrapping, a mipmapped-linear minification filter and a linear
// magnification filter. All images are null, so the object stays inconsistent until a level 0 is
// loaded.
void __glDDInitPerTextureMachine(DDContext* dd, uint32_t targetIndex, PerTextureMachine* m) {
    m->owner = dd;
    m->params.wrapS = m->params.wrapT = GL_REPEAT;
    m->params.minFilter = GL_NEAREST_MIPMAP_LINEAR;
    m->params.magFilter = GL_LINEAR;
    m->params.priority = 1.0f;
    m->dimension = targetIndex == 0 || targetIndex == 2 ? 1 : 2;
    for (TextureImage*& image : m->images) image = nullptr;
}

void __glDDInitTextureState(DDContext* dd) {
    // A second InitDDContext starts from a clean state instead of leaking the first.
    __glDDFreeTextureState(dd);
    IcdContext* gc = Owner(dd);
    dd->texObjItems = nullptr;
    auto** bound = static_cast<PerTextureMachine**>(__glDDCalloc(gc, ICD_TEXTURE_TARGETS, sizeof(void*)));
    auto** boundObjects = static_cast<TextureObject**>(__glDDCalloc(gc, ICD_TEXTURE_TARGETS, sizeof(void*)));
    auto** defaults = static_cast<TextureObject**>(__glDDCalloc(gc, ICD_TEXTURE_TARGETS, sizeof(void*)));
    bool ok = bound && boundObjects && defaults;
    for (uint32_t i = 0; ok && i < ICD_TEXTURE_TARGETS; ++i) {
        defaults[i] = static_cast<TextureObject*>(__glDDCalloc(gc, 1, sizeof(TextureObject)));
        ok = defaults[i] != nullptr;
    }
    // Calloc zeroed the default slots that were never filled, so the loop frees exactly what was
    // allocated.
    if (!ok) {
        // Without the whole state no texture entry does anything (the look-ups give null).
        for (uint32_t i = 0; defaults && i < ICD_TEXTURE_TARGETS; ++i) __glDDFree(gc, defaults[i]);
        __glDDFree(gc, bound);
        __glDDFree(gc, boundObjects);
        __glDDFree(gc, defaults);
        __glDDSetError(dd, GL_OUT_OF_MEMORY);
        return;
    }
    // The arrays are published only now, so HasState turns true only for a complete state.
    dd->boundTextures = bound;
    dd->boundTextureObjects = boundObjects;
    dd->defaultTextures = defaults;
    for (uint32_t i = 0; i < ICD_TEXTURE_TARGETS; ++i) {
        TextureObject* object = defaults[i];
        __glDDInitTextureObject(dd, object, 0, i);
        __glDDInitPerTextureMachine(dd, i, &object->machine);
        bound[i] = &object->machine;
        boundObjects[i] = object;
        // Each client-visible record starts equal to its default object's parameters.
        CopyParams(&dd->textureParams[i], &object->machine.params);
    }
    dd->textureEnv.envMode = GL_MODULATE;
}

void __glDDFreeTextureState(DDContext* dd) {
    if (!HasState(dd)) return;
    IcdContext* gc = Owner(dd);
    // Rebinding every point to its default drops the binding references first. An object bound
    // without a list item has only that reference, so it is freed here; the chain below frees
    // every listed object.
    for (uint32_t i = 0; i < ICD_TEXTURE_TARGETS; ++i) __glDDBindTexture(dd, i, 0);
    FreeTexObjItemChain(dd);
    for (uint32_t i = 0; i < ICD_TEXTURE_TARGETS; ++i) FreeTextureObject(dd, dd->defaultTextures[i]);
    __glDDFree(gc, dd->boundTextures);
    __glDDFree(gc, dd->boundTextureObjects);
    __glDDFree(gc, dd->defaultTextures);
    // With every pointer cleared, HasState is false and a second call returns at once.
    dd->texObjItems = nullptr;
    dd->boundTextures = nullptr;
    dd->boundTextureObjects = nullptr;
    dd->defaultTextures = nullptr;
    dd->currentTexture = nullptr;
    dd->texturing = 0;
}

bool __glDDBindTexture(DDContext* dd, uint32_t index, uint32_t name) {
    if (index >= ICD_TEXTURE_TARGETS) {
        __glDDSetError(dd, GL_INVALID_ENUM);
        return false;
    }
    if (!HasState(dd)) return false;
    TextureObject* object;
    // Name 0 selects the default object, which is never locked or counted, and its client value is
    // reset.
    if (name == 0) {
        object = dd->defaultTextures[index];
        object->machine.clientData = 0;
    } else if (!(object = __glDDLockTextureObject(dd, name))) {
        object = static_cast<TextureObject*>(__glDDCalloc(Owner(dd), 1, sizeof(TextureObject)));
        if (!object) {
            __glDDSetError(dd, GL_OUT_OF_MEMORY);
            return false;
        }
        __glDDInitPerTextureMachine(dd, index, &object->machine);
        __glDDInitTextureObject(dd, object, name, index);
        // The list holds one reference and the binding another; without a list item the
        // binding alone keeps the object, so unbinding frees it.
        if (!__glDDAddTexObjItem(dd, name, object)) object->refCount = 0;
        // New object: refCount 1 from __glDDInitTextureObject, plus 1 here, gives 2 (the list and
        // the binding). If the item could not be added, 0 plus 1 gives 1, the binding alone.
        ++object->refCount;
    } else if (object->targetIndex != (int32_t)index) {
        __glDDSetError(dd, GL_INVALID_OPERATION);
        // The lock taken just above is undone, so a refused bind leaves the count unchanged.
        __glDDUnlockTextureObject(dd, object);
        return false;
    }

    // The client-visible record may be newer than the machine it mirrors (a priority).
    TextureObject* previous = dd->boundTextureObjects[index];
    // The record is written back before the reference is dropped. Rebinding the bound name is
    // neutral: the lock adds one and this unlock removes it.
    CopyParams(&previous->machine.params, &dd->textureParams[index]);
    if (previous->machine.params.name != 0) __glDDUnlockTextureObject(dd, previous);
    dd->boundTextures[index] = &object->machine;
    dd->boundTextureObjects[index] = object;
    CopyParams(&dd->textureParams[index], &object->machine.params);
    return true;
}

// The smallest of maxLevel, levelCount − 1 and the last slot, and never below 0. Example: maxLevel
// 1000 and levelCount 5 give 4, and levelCount 0 gives 0.
int32_t __glDDLastTextureLevel(const PerTextureMachine* t) {
    int32_t last = t->maxLevel;
    if (last > t->levelCount - 1) last = t->levelCount - 1;
    if (last > ICD_TEXTURE_LEVELS - 1) last = ICD_TEXTURE_LEVELS - 1;
    return last < 0 ? 0 : last;
}

// Sizes exclude the border on both sides. With a non-mipmap filter only level 0 matters and
// levelCount is not written. Otherwise each level must halve, clamped at 1, and share the border
// and requested format. Example: an 8×2 base checks 4×1, 2×1 and 1×1, then sets levelCount to 4.
uint32_t IsTextureConsistent(DDContext* dd, PerTextureMachine* m) {
    // A level is usable when it has texels and a procedure to read them with.
    auto usable = [](const TextureImage* image) { return image && image->data && image->extract; };
    if (!m || !usable(m->images[0])) return 0;
    const TextureImage& base = *m->images[0];
    const int32_t b = base.border;
    int32_t w = base.fullWidth - 2 * b, h = base.fullHeight - 2 * b;
    if (w == 0 || h == 0) return 0;
    if (dd->textureEnv.envMode == GL_DECAL && base.baseFormat != GL_RGB && base.baseFormat != GL_RGBA) return 0;
    const uint32_t minFilter = m->params.minFilter;
    if (minFilter == GL_NEAREST || minFilter == GL_LINEAR) return 1;
    for (int32_t i = 1; i < ICD_TEXTURE_LEVELS; ++i) {
        if (w == 1 && h == 1) {
            m->levelCount = i;
            return 1;
        }
        w = w > 1 ? w >> 1 : 1;
        h = h > 1 ? h >> 1 : 1;
        const TextureImage* level = m->images[i];
        if (!usable(level) || level->border != b || level->requestedFormat != base.requestedFormat ||
            level->fullWidth - 2 * b != w || level->fullHeight - 2 * b != h)
            return 0;
    }
    m->levelCount = ICD_TEXTURE_LEVELS;
    return 1;
}

uint32_t __glDDIsTextureConsistent(DDContext* dd, uint32_t target) {
    return IsTextureConsistent(dd, __glDDLookUpTexture(dd, target));
}

// ---- entries -------------------------------------------------------------------------------------------

void __glsrv_BindTexture(uint32_t targetIndex, uint32_t name, uint32_t clientValue) {
    DDContext* dd = Current();
    if (!__glDDBindTexture(dd, targetIndex, name)) return;
    // Runs only after a successful bind, so the client value is stored on the object now bound,
    // including a default.
    dd->boundTextureObjects[targetIndex]->machine.clientData = clientValue;
    dd->dirtyFlags |= DIRTY_TEXTURE_IMAGES;
}

void __glsrv_DeleteTextures(int32_t n, uint32_t* names) {
    DDContext* dd = Current();
    for (int32_t k = 0; k < n; ++k) {
        const uint32_t name = names[k];
        if (name == 0) continue;
        if (HasState(dd))
            if (const int32_t target = BoundTargetOf(dd, name); target >= 0) __glDDBindTexture(dd, (uint32_t)target, 0);
        TexObjItem* item = __glDDLookUpTexObjItem(dd, name);
        if (item && item->object) {
            // The caller's array is rewritten in place: each name becomes the deleted object's
            // client value, or 0 when the list holds no object for it.
            names[k] = item->object->machine.clientData;
            DeleteTexObjItem(dd, item);
        } else {
            names[k] = 0;
        }
    }
    dd->dirtyFlags |= DIRTY_TEXTURE_IMAGES;
}

// The client makes the names.
void __glsrv_GenTextures(int32_t, uint32_t*) {}

void __glsrv_PrioritizeTextures(int32_t n, const uint32_t* names, const float* priorities) {
    DDContext* dd = Current();
    for (int32_t k = 0; k < n; ++k) {
        if (names[k] == 0) continue;
        TextureObject* object = __glDDLockTextureObject(dd, names[k]);
        if (!object) continue;
        // The priority is clamped to [0, 1]. The lock keeps the object alive while it is updated.
        const float priority = Clampf(priorities[k], 0.0f, 1.0f);
        object->machine.params.priority = priority;
        // The bound record is updated too. The next bind copies the record back over the machine,
        // which would otherwise restore the old priority.
        if (HasState(dd))
            if (const int32_t target = BoundTargetOf(dd, names[k]); target >= 0)
                dd->textureParams[target].priority = priority;
        __glDDUnlockTextureObject(dd, object);
    }
    dd->dirtyFlags |= DIRTY_TEXTURE_IMAGES;
}

// Every texture is reported resident, and the output array is left unwritten.
uint8_t __glsrv_AreTexturesResident(int32_t, const uint32_t*, uint8_t*) { return 1; }
// A name is a texture once a bind has made its object: 0 and names the context's list
// does not hold are not.
uint8_t __glsrv_IsTexture(uint32_t name) {
    DDContext* dd = Current();
    return name != 0 && HasState(dd) && __glDDLookUpTexObjItem(dd, name) ? 1 : 0;
}

void __glsrv_TexParameter(uint32_t targetIndex, const uint32_t* block) {
    DDContext* dd = Current();
    // An out-of-range target or a missing state is ignored silently, unlike __glDDBindTexture,
    // which raises GL_INVALID_ENUM.
    if (targetIndex >= ICD_TEXTURE_TARGETS || !HasState(dd)) return;
    // The record is what the next bind writes back into the machine: both take the words.
    CopyParameterWords(&dd->boundTextures[targetIndex]->params, block);
    CopyParameterWords(&dd->textureParams[targetIndex], block);
    dd->dirtyFlags |= DIRTY_TEXTURE_PARAMS;
}

void __glsrv_TexParameterfv(uint32_t target, uint32_t pname, const float* values) {
    DDContext* dd = Current();
    IcdTextureParams* record = __glDDLookUpTextureParams(dd, target);
    PerTextureMachine* machine = __glDDLookUpTexture(dd, target);
    if (!record || !machine) {
        __glDDSetError(dd, GL_INVALID_ENUM);
        return;
    }
    IcdTextureParams& m = machine->params;
    // values[0] is truncated to an enum for every pname. A value that is not a valid enum for its
    // parameter is ignored without an error, but the dirty flag is still set.
    const uint32_t v = EnumValue(values);
    switch (pname) {
    case GL_TEXTURE_BORDER_COLOR:
        // The four floats are stored as given, without clamping, and the packed colour is copied
        // from the record as it stands.
        memcpy(record->borderColor, values, sizeof record->borderColor);
        memcpy(m.borderColor, record->borderColor, sizeof m.borderColor);
        m.packedBorderColor = record->packedBorderColor;
        break;
    case GL_TEXTURE_MAG_FILTER:
        if (IsMagFilter(v)) record->magFilter = m.magFilter = v;
        break;
    case GL_TEXTURE_MIN_FILTER:
        if (IsMinFilter(v)) record->minFilter = m.minFilter = v;
        break;
    case GL_TEXTURE_WRAP_S:
        if (IsWrap(v)) record->wrapS = m.wrapS = v;
        break;
    case GL_TEXTURE_WRAP_T:
        if (IsWrap(v)) record->wrapT = m.wrapT = v;
        break;
    case GL_TEXTURE_PRIORITY:
        // The machine takes it when the target is bound again.
        record->priority = Clampf(values[0], 0.0f, 1.0f);
        break;
    // An unknown pname is ignored without an error.
    default:
        break;
    }
    dd->dirtyFlags |= DIRTY_TEXTURE_PARAMS;
}

void __glsrv_TexParameterf(uint32_t target, uint32_t pname, float value) {
    // The border colour takes four values, so its one-value form answers GL_INVALID_ENUM.
    OneValue(__glsrv_TexParameterfv, GL_TEXTURE_BORDER_COLOR, target, pname, value);
}

void __glsrv_TexEnvfv(uint32_t target, uint32_t pname, const float* values) {
    DDContext* dd = Current();
    IcdTextureEnv& env = dd->textureEnv;
    const uint32_t mode = EnumValue(values);
    // A mode outside the four accepted modes falls through to the last branch and gets
    // GL_INVALID_ENUM, as does any other target or pname. The environment colour is copied
    // unclamped.
    if (target == GL_TEXTURE_ENV && pname == GL_TEXTURE_ENV_MODE &&
        (mode == GL_REPLACE || mode == GL_BLEND || mode == GL_MODULATE || mode == GL_DECAL)) {
        env.envMode = mode;
    } else if (target == GL_TEXTURE_ENV && pname == GL_TEXTURE_ENV_COLOR) {
        memcpy(env.envColor, values, sizeof env.envColor);
    } else {
        __glDDSetError(dd, GL_INVALID_ENUM);
        return;
    }
    dd->dirtyFlags |= DIRTY_TEXTURE_PARAMS;
}

void __glsrv_TexEnvf(uint32_t target, uint32_t pname, float value) {
    // The environment colour takes four values, so its one-value form answers GL_INVALID_ENUM.
    OneValue(__glsrv_TexEnvfv, GL_TEXTURE_ENV_COLOR, target, pname, value);
}
