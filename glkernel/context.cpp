// Contexts of the NT build. Each client context has a record of the
// kernel's own (the live contexts): the shared code runs on it, and the client's memory is
// only probed, secured, read value by value and written back, never taken as a pointer,
// procedure or index.

#include <cstring>
#include <map>

#include "contexts.h"
#include "ddcontext.h"
#include "nt_kernel.h"
#include "pixelfmt.h"
#include "surface.h"

IcdContext* __gl = nullptr;
IcdContext* gpvCurrentContext = nullptr;
IcdBatchHeader* gpvBatchInfo = nullptr;

namespace {

std::map<const IcdContext*, NtContext*> gContexts;

void ProbeClientContext(IcdContext* client) { EngProbeForReadAndWrite(client, sizeof(IcdContext), 4); }

uint32_t* ClientDriverObjectWord(IcdContext* client) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(client) + kDriverObjectOffset);
}

// The window's palette translation from the display engine's object: identity when there
// is none or it is trivial, its own table, else the engine's vector of an indexed source
// palette, else nothing (all zero).
void ReadTranslation(NtWindow* w, XLATEOBJ* xlo) {
    IcdXlate& t = w->record.translation;
    t.pulXlate = w->record.paletteVector;
    ++t.iUniq;
    if (!xlo || (xlo->flXlate & XO_TRIVIAL)) {
        t.flXlate = XO_TRIVIAL;
        return;
    }
    const ULONG* table = xlo->pulXlate ? xlo->pulXlate : XLATEOBJ_piVector(xlo);
    if (!table) {
        t.flXlate = 0;
        return;
    }
    t.flXlate = XO_TABLE;
    t.cEntries = xlo->cEntries < ICD_PALETTE_ENTRIES ? xlo->cEntries : ICD_PALETTE_ENTRIES;
    memcpy(w->record.paletteVector, table, t.cEntries * sizeof(uint32_t));
}

// The window object's record, brought up to date, with the surface it is drawn on.
NtWindow* BindWindow(IcdDrawable* d, WNDOBJ* wo, SURFOBJ* surface) {
    NtWindow* w = NtWindowFor(wo);
    if (!w || !NtRefreshWindow(w)) return nullptr;
    d->window = &w->record;
    if (surface) {
        d->screenSurface = NtScreenSurface(w, surface);
        d->dlpControl = DeviceOf(surface);
        NtRingTellWaits(d->dlpControl);
    }
    return w;
}

} // namespace

void NtUnbindContexts(IcdDrawable* d) {
    // A released context is off the drawable's list but still names it (a later delete takes
    // off the nodes a repeated make-current left there): the list alone does not find it.
    for (auto& [client, k] : gContexts)
        if (DDOf(&k->record)->drawable == d) UnbindContext(&k->record);
}

NtContext* NtFindContext(const IcdContext* client) {
    auto it = gContexts.find(client);
    return it == gContexts.end() ? nullptr : it->second;
}

void NtCopyIn(NtContext* k) {
    memcpy(&k->record, k->client, kClientStateBytes);
    // The client writes the capability bytes but the two texture bytes, which are the
    // server's.
    DDEnableBytes in;
    memcpy(&in, &k->client->dd.enableBytes, sizeof in);
    in.texture1D = k->record.dd.enableBytes.texture1D;
    in.texture2D = k->record.dd.enableBytes.texture2D;
    k->record.dd.enableBytes = in;
}

void NtCopyOut(NtContext* k) {
    memcpy(k->client, &k->record, kClientStateBytes);
    uint32_t description[24];
    memcpy(description, k->record.depthDescription, sizeof description);
    description[6] = 0; // the kernel's address of the depth memory stays in the kernel
    memcpy(k->client->depthDescription, description, sizeof description);
}

IcdContext* __glDrvCreateContext(IcdContext* client, SURFOBJ* surface, int32_t pixelFormat) {
    return Guarded<IcdContext*>(nullptr, [&]() -> IcdContext* {
        ProbeClientContext(client);
        SecuredClientMemory lock(client, sizeof(IcdContext));
        if (NtFindContext(client)) __glDrvDeleteContext(client);
        PIXELFORMATDESCRIPTOR pfd{};
        const int32_t count = IcdDescribePixelFormat(DeviceOf(surface), pixelFormat, sizeof pfd, &pfd);
        if (pixelFormat < 1 || pixelFormat > count) return nullptr;
        auto* k = static_cast<NtContext*>(__glDDCalloc(nullptr, 1, sizeof(NtContext)));
        if (!k) return nullptr;
        k->client = client;
        k->surface = surface;
        NtCopyIn(k);
        if (!BuildServerPart(&k->record, pixelFormat, pfd)) {
            __glDDFree(nullptr, k);
            return nullptr;
        }
        k->driverObject = EngCreateDriverObj(client, DrvFreeContext, surface ? surface->hdev : 0);
        if (!k->driverObject) {
            DropServerPart(&k->record);
            __glDDFree(nullptr, k);
            return nullptr;
        }
        gContexts[client] = k;
        NtCopyOut(k);
        *ClientDriverObjectWord(client) = k->driverObject;
        return client;
    });
}

BOOL __glDrvSetContext(IcdContext* client, SURFOBJ* surface, WNDOBJ* wo, XLATEOBJ* xlate) {
    return Guarded<BOOL>(FALSE, [&]() -> BOOL {
        ProbeClientContext(client);
        SecuredClientMemory lock(client, sizeof(IcdContext));
        NtContext* k = NtFindContext(client);
        // The window object is the engine's; its consumer is a drawable of this server.
        IcdDrawable* d = wo ? static_cast<IcdDrawable*>(wo->pvConsumer) : nullptr;
        if (!k || !d) return FALSE;
        NtCopyIn(k);
        NtWindow* w = BindWindow(d, wo, surface);
        if (!w) return FALSE;
        ReadTranslation(w, xlate);
        // Made current again on the drawable it is on, the context keeps one link, which
        // the release takes off.
        const bool linked = OnList(&k->record, d->contexts);
        if (!BindContext(&k->record, d, &w->record, &w->record.translation)) return FALSE;
        if (linked) DeleteRef(&k->record, &d->contexts);
        gpvCurrentContext = client;
        NtCopyOut(k);
        return TRUE;
    });
}

void __glDrvReleaseContext(IcdContext* client) {
    Guarded<BOOL>(FALSE, [&]() -> BOOL {
        ProbeClientContext(client);
        SecuredClientMemory lock(client, sizeof(IcdContext));
        if (NtContext* k = NtFindContext(client); k && k->record.drawable) {
            DeleteRef(&k->record, &k->record.drawable->contexts);
            k->record.drawable = nullptr;
        }
        gpvCurrentContext = nullptr;
        return TRUE;
    });
}

// The kernel's record goes whatever the client's memory: at the end of a process the
// client's context may be gone already.
void __glDrvDeleteContext(IcdContext* client) {
    NtContext* k = NtFindContext(client);
    if (!k) return;
    gContexts.erase(client);
    DropServerPart(&k->record);
    if (gpvCurrentContext == client) gpvCurrentContext = nullptr;
    __glDDFree(nullptr, k);
    Guarded<BOOL>(FALSE, [&]() -> BOOL {
        ProbeClientContext(client);
        SecuredClientMemory lock(client, sizeof(IcdContext));
        client->depthDescription[6] = 0;
        return TRUE;
    });
}

BOOL WINAPI DrvFreeContext(DRIVEROBJ* driverObject) {
    __glDrvDeleteContext(static_cast<IcdContext*>(driverObject->pvObj));
    return TRUE;
}

// Inside the batch's guarded region, with the context probed and secured.
BOOL __glDrvAttention(SURFOBJ* surface, WNDOBJ* wo, XLATEOBJ* xlate) {
    NtContext* k = NtFindContext(gpvCurrentContext);
    if (!k) return FALSE;
    NtCopyIn(k);
    IcdContext* gc = &k->record;
    IcdDrawable* d = gc->drawable;
    if (!d) return FALSE;
    __gl = gc;
    NtWindow* w = wo && wo->pvConsumer == d ? BindWindow(d, wo, surface) : NtWindowOf(d->window);
    if (!w) return FALSE;
    ReadTranslation(w, xlate);
    gc->window = &w->record;
    gc->windowTranslation = &w->record.translation;
    if (d->pfd.cColorBits < 16) ComputeInverseTranslationVector(gc);
    __glDrvDrawableChanged(d);
    return TRUE;
}
