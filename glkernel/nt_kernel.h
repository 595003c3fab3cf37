// The NT build's entry layer: the kernel's record of each client context, the guarded
// regions around client memory and the locks that hold it, and the globals of the build.
#pragma once

#include <cstddef>

#include "icd/icd_context.h"
#include "server.h"
#include "nt_exports.h"
#include "nt_services.h"

// The kernel's own record of a client context. The shared code works on `record`, never
// on the client's memory: the client's context carries only the state the client keeps
// (copied in, value by value, at every call) and receives what the client reads back.
struct NtContext {
    IcdContext record;
    IcdContext* client;
    HDRVOBJ driverObject;
    SURFOBJ* surface; // the surface the context was created on
};

// The bytes of a client context: the record's i386 size, which the client allocates and
// the probes cover.
constexpr uint32_t kClientContextBytes = 0xDD78;
constexpr uint32_t kClientBatchBytes = 0x8000;
// The client's own state at the front of its record (up to the server's copies).
constexpr size_t kClientStateBytes = offsetof(IcdContext, frontBufferCopyAddr);
// Where the client finds its context's driver object (the i386 record's byte 0xDB28).
constexpr size_t kDriverObjectOffset = 0xDB28;

// The live contexts: the kernel record of a client context, null for any other address.
NtContext* NtFindContext(const IcdContext* client);
// Before a drawable goes: every live context that names it, bound or released, forgets it.
void NtUnbindContexts(IcdDrawable* drawable);

// A range of client memory secured for as long as this lives. A refused lock faults like a
// failed probe: unsecured, the client could change or unmap the memory while it is read.
class SecuredClientMemory {
public:
    SecuredClientMemory(void* address, uint32_t bytes) : handle_(EngSecureMem(address, bytes)) {
        if (!handle_) throw EngProbeFault{reinterpret_cast<uintptr_t>(address), bytes};
    }
    ~SecuredClientMemory() {
        if (handle_) EngUnsecureMem(handle_);
    }
    SecuredClientMemory(const SecuredClientMemory&) = delete;
    SecuredClientMemory& operator=(const SecuredClientMemory&) = delete;

private:
    HANDLE handle_;
};

// Runs `body` as a guarded region: a failed probe inside it ends the region with `failure`.
template <class R, class F>
R Guarded(R failure, F&& body) {
    try {
        return body();
    } catch (const EngProbeFault&) {
        return failure;
    }
}

// The NT form of the context entries.
IcdContext* __glDrvCreateContext(IcdContext* client, SURFOBJ* surface, int32_t pixelFormat);
BOOL __glDrvSetContext(IcdContext* client, SURFOBJ* surface, WNDOBJ* wo, XLATEOBJ* xlate);
// Release and delete keep the shared declarations (server.h): they answer nothing.
BOOL __glDrvAttention(SURFOBJ* surface, WNDOBJ* wo, XLATEOBJ* xlate);
void __glDrvDrawableGone(WNDOBJ* wo);
BOOL WINAPI DrvFreeContext(DRIVEROBJ* driverObject);
// The batch run of subcommand 2 (its input checked for size); 1, or 0 after a fault.
uint32_t glsrvsbAttention(SURFOBJ* surface, const IcdNtCommand* input);

// Contexts read the client's state in and write what the client reads back.
void NtCopyIn(NtContext* k);
void NtCopyOut(NtContext* k);

extern IcdContext* gpvCurrentContext; // the client context of the last make-current or attention
extern IcdBatchHeader* gpvBatchInfo;  // the client's header of the running batch
extern const WCHAR* pwszDriverName;

