// The thread record of the Windows 95 build: one per thread, in the thread-local slot the
// process attach took, read straight from the thread block.

#include "plat/threadblock.h"
#include "server.h"

namespace {

IcdThreadRecord* NewThreadRecord() {
    auto* record = static_cast<IcdThreadRecord*>(LocalAlloc(LMEM_FIXED, sizeof(IcdThreadRecord)));
    if (!record) return nullptr;
    record->currentBatch = nullptr;
    record->procTable = nullptr;
    record->reserved[0] = 0;
    record->reserved[1] = 0;
    record->currentContext = nullptr;
    record->contextLife = 0;
    return record;
}

} // namespace

BOOL GLInitializeThread() {
    IcdThreadRecord* record = NewThreadRecord();
    if (!record) return FALSE;
    return TlsSetValue(dwTlsIndex, record);
}

void GLUnInitializeThread() {
    if (dwTlsIndex >= TLS_MINIMUM_AVAILABLE) return;
    if (auto* record = static_cast<IcdThreadRecord*>(TlsGetValue(dwTlsIndex))) LocalFree(record);
    TlsSetValue(dwTlsIndex, nullptr);
}

IcdThreadRecord* GetThreadRecord() {
    if (dwTlsIndex >= TLS_MINIMUM_AVAILABLE) return nullptr;
    auto* record = static_cast<IcdThreadRecord*>(ReadThreadBlockSlot(dwTlsOffset));
    if (record) return record;
    record = NewThreadRecord();
    if (record && !TlsSetValue(dwTlsIndex, record)) {
        LocalFree(record);
        record = nullptr;
    }
    return record;
}
