// OLE32: the component object model as the system uses it: GUIDs, IUnknown, class factories,
// the task allocator, IPersistFile, and creating an instance of a class.
//
// Interfaces are C++ classes whose virtual functions, in the documented order and with the
// WINAPI convention, make the interface's function table.
#pragma once

#include "win32/kernel.h"

typedef LONG HRESULT;

#define S_OK ((HRESULT)0)
#define S_FALSE ((HRESULT)1)
#define E_NOTIMPL ((HRESULT)0x80004001L)
#define E_NOINTERFACE ((HRESULT)0x80004002L)
#define E_POINTER ((HRESULT)0x80004003L)
#define E_FAIL ((HRESULT)0x80004005L)
#define E_OUTOFMEMORY ((HRESULT)0x8007000EL)
#define E_INVALIDARG ((HRESULT)0x80070057L)
#define CLASS_E_NOAGGREGATION ((HRESULT)0x80040110L)
#define CLASS_E_CLASSNOTAVAILABLE ((HRESULT)0x80040111L)
#define REGDB_E_CLASSNOTREG ((HRESULT)0x80040154L)
#define CO_E_NOTINITIALIZED ((HRESULT)0x800401F0L)
#define STG_E_ACCESSDENIED ((HRESULT)0x80030005L)
#define STG_E_WRITEFAULT ((HRESULT)0x8003001DL)
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)
// An HRESULT for a Win32 error code.
#define HRESULT_FROM_WIN32(e) ((HRESULT)(e) <= 0 ? (HRESULT)(e) : (HRESULT)(((e) & 0xFFFF) | 0x80070000L))

struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
static_assert(sizeof(GUID) == 16, "GUID is 16 bytes");
typedef GUID IID;
typedef GUID CLSID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;

inline bool operator==(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i]) return false;
    return true;
}
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }

typedef WCHAR OLECHAR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;

#define CLSCTX_INPROC_SERVER 0x1
#define CLSCTX_INPROC_HANDLER 0x2
#define CLSCTX_LOCAL_SERVER 0x4
#define CLSCTX_ALL 0x17

// IID_IUnknown {00000000-0000-0000-C000-000000000046}
inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
// IID_IClassFactory {00000001-0000-0000-C000-000000000046}
inline constexpr IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
// IID_IMalloc {00000002-0000-0000-C000-000000000046}
inline constexpr IID IID_IMalloc = {0x00000002, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
// IID_IPersist {0000010C-0000-0000-C000-000000000046}
inline constexpr IID IID_IPersist = {0x0000010C, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
// IID_IPersistFile {0000010B-0000-0000-C000-000000000046}
inline constexpr IID IID_IPersistFile = {0x0000010B, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

struct IUnknown {
    virtual HRESULT WINAPI QueryInterface(REFIID iid, void** object) = 0;
    virtual ULONG WINAPI AddRef() = 0;
    virtual ULONG WINAPI Release() = 0;
};

struct IClassFactory : IUnknown {
    virtual HRESULT WINAPI CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
    virtual HRESULT WINAPI LockServer(BOOL lock) = 0;
};

struct IMalloc : IUnknown {
    virtual void* WINAPI Alloc(SIZE_T size) = 0;
    virtual void* WINAPI Realloc(void* block, SIZE_T size) = 0;
    virtual void WINAPI Free(void* block) = 0;
    virtual SIZE_T WINAPI GetSize(void* block) = 0;
    virtual int WINAPI DidAlloc(void* block) = 0;
    virtual void WINAPI HeapMinimize() = 0;
};
typedef IMalloc* LPMALLOC;

struct IPersist : IUnknown {
    virtual HRESULT WINAPI GetClassID(CLSID* classId) = 0;
};

#define STGM_READ 0x00000000L
#define STGM_WRITE 0x00000001L
#define STGM_READWRITE 0x00000002L

struct IPersistFile : IPersist {
    virtual HRESULT WINAPI IsDirty() = 0;
    virtual HRESULT WINAPI Load(LPCOLESTR fileName, DWORD mode) = 0;
    // Writes the object to `fileName` (nullptr: the file it was loaded from or last saved to
    // with `remember`).
    virtual HRESULT WINAPI Save(LPCOLESTR fileName, BOOL remember) = 0;
    virtual HRESULT WINAPI SaveCompleted(LPCOLESTR fileName) = 0;
    virtual HRESULT WINAPI GetCurFile(LPOLESTR* fileName) = 0;
};

typedef HRESULT(WINAPI* LPFNGETCLASSOBJECT)(REFCLSID classId, REFIID iid, void** object);

// Per thread; CoCreateInstance needs it first.
WINBASEAPI HRESULT WINAPI CoInitialize(LPVOID reserved);
WINBASEAPI void WINAPI CoUninitialize(void);
// The platform's own in-process classes (the shell link): the class's library is loaded and
// asked for its class factory through DllGetClassObject. Other classes are not registered.
WINBASEAPI HRESULT WINAPI CoCreateInstance(REFCLSID classId, IUnknown* outer, DWORD context, REFIID iid,
                                           void** object);
// The class id in the registry's form, "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (upper-case
// hexadecimal), in a block of the task allocator that the caller frees with CoTaskMemFree.
WINBASEAPI HRESULT WINAPI StringFromCLSID(REFCLSID classId, LPOLESTR* text);
// The task allocator (local heap blocks).
WINBASEAPI LPVOID WINAPI CoTaskMemAlloc(SIZE_T size);
WINBASEAPI void WINAPI CoTaskMemFree(LPVOID block);
WINBASEAPI HRESULT WINAPI CoGetMalloc(DWORD context, LPMALLOC* malloc);
