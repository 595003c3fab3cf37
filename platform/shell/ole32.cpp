// OLE32: per-thread initialisation, the task allocator and in-process instance creation of
// the platform's own classes.
#include <cstdio>
#include <cstring>

#include "plat/module.h"
#include "win32/ole.h"
#include "win32/shell.h"

namespace {

thread_local int t_initialised = 0;

// The in-process server of each class the platform provides.
struct ClassServer {
    const CLSID* classId;
    const char* library;
};
const ClassServer kClasses[] = {
    {&CLSID_ShellLink, "SHELL32.DLL"},
};

// The task allocator as an IMalloc: one object for the process, never freed.
struct TaskAllocator final : IMalloc {
    HRESULT WINAPI QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IMalloc) {
            *object = static_cast<IMalloc*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG WINAPI AddRef() override { return 1; }
    ULONG WINAPI Release() override { return 1; }
    void* WINAPI Alloc(SIZE_T size) override { return CoTaskMemAlloc(size); }
    void* WINAPI Realloc(void* block, SIZE_T size) override {
        if (!block) return CoTaskMemAlloc(size);
        if (size == 0) {
            CoTaskMemFree(block);
            return nullptr;
        }
        return LocalReAlloc(block, size, LMEM_MOVEABLE);
    }
    void WINAPI Free(void* block) override { CoTaskMemFree(block); }
    SIZE_T WINAPI GetSize(void* block) override { return block ? LocalSize(block) : (SIZE_T)-1; }
    int WINAPI DidAlloc(void* block) override { return block ? -1 : 0; }
    void WINAPI HeapMinimize() override {}
};

TaskAllocator g_allocator;

} // namespace

HRESULT WINAPI CoInitialize(LPVOID) { return t_initialised++ == 0 ? S_OK : S_FALSE; }

void WINAPI CoUninitialize(void) {
    if (t_initialised > 0) --t_initialised;
}

HRESULT WINAPI CoCreateInstance(REFCLSID classId, IUnknown* outer, DWORD context, REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!t_initialised) return CO_E_NOTINITIALIZED;
    if (!(context & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
    const ClassServer* server = nullptr;
    for (const ClassServer& c : kClasses)
        if (*c.classId == classId) server = &c;
    if (!server) return REGDB_E_CLASSNOTREG;
    // The library stays loaded: its objects may outlive this call.
    HMODULE library = LoadLibraryA(server->library);
    auto getClassObject = library ? reinterpret_cast<LPFNGETCLASSOBJECT>(GetProcAddress(library, "DllGetClassObject"))
                                  : nullptr;
    if (!getClassObject) return REGDB_E_CLASSNOTREG;
    IClassFactory* factory = nullptr;
    HRESULT hr = getClassObject(classId, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr)) return hr;
    hr = factory->CreateInstance(outer, iid, object);
    factory->Release();
    return hr;
}

HRESULT WINAPI StringFromCLSID(REFCLSID id, LPOLESTR* text) {
    if (!text) return E_INVALIDARG;
    *text = nullptr;
    char form[40];
    int n = snprintf(form, sizeof form, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", (unsigned)id.Data1,
                     id.Data2, id.Data3, id.Data4[0], id.Data4[1], id.Data4[2], id.Data4[3], id.Data4[4], id.Data4[5],
                     id.Data4[6], id.Data4[7]);
    auto* wide = static_cast<LPOLESTR>(CoTaskMemAlloc((SIZE_T)(n + 1) * sizeof(OLECHAR)));
    if (!wide) return E_OUTOFMEMORY;
    for (int i = 0; i <= n; ++i) wide[i] = (OLECHAR)(unsigned char)form[i];
    *text = wide;
    return S_OK;
}

LPVOID WINAPI CoTaskMemAlloc(SIZE_T size) { return LocalAlloc(LMEM_FIXED, size ? size : 1); }

void WINAPI CoTaskMemFree(LPVOID block) {
    if (block) LocalFree(block);
}

HRESULT WINAPI CoGetMalloc(DWORD, LPMALLOC* malloc) {
    if (!malloc) return E_POINTER;
    *malloc = &g_allocator;
    return S_OK;
}

DECLARE_MODULE("OLE32.DLL", nullptr,
               MODULE_EXPORT_FN(0, CoInitialize),
               MODULE_EXPORT_FN(0, CoUninitialize),
               MODULE_EXPORT_FN(0, CoCreateInstance),
               MODULE_EXPORT_FN(0, StringFromCLSID),
               MODULE_EXPORT_FN(0, CoTaskMemAlloc),
               MODULE_EXPORT_FN(0, CoTaskMemFree),
               MODULE_EXPORT_FN(0, CoGetMalloc))
