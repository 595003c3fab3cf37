// The page framework's library entry, its COM objects (the class factory and the shell's
// property-sheet extension), the property-sheet page and the class-id texts.
#include <cstring>
#include <new>

#include "pageframework.h"
#include "search_path.h"
#include "win32/commctrl.h"
#include "win32/shell.h"

LONG PageLockCount = 0;

namespace {

HMODULE g_pageModule = 0;
BOOL g_pageUsable = FALSE;

// Every live object and page holds the library: it may not be unloaded while one exists.
class LibraryLock {
public:
    LibraryLock() { ++PageLockCount; }
    ~LibraryLock() { --PageLockCount; }
    LibraryLock(const LibraryLock&) = delete;
    LibraryLock& operator=(const LibraryLock&) = delete;
};

// The reference count of an object of the framework, and its hold on the library.
template <class Self>
class Counted {
protected:
    ULONG Up() { return (ULONG)++refs_; }
    // Destroys the object when the count reaches 0.
    ULONG Down() {
        LONG left = --refs_;
        if (left == 0) delete static_cast<Self*>(this);
        return (ULONG)left;
    }

private:
    [[no_unique_address]] LibraryLock lock_;
    LONG refs_ = 0;
};

// The shell's property-sheet extension: two faces on one object, one count.
class PagePropSheetExt final : public IShellExtInit, public IShellPropSheetExt, protected Counted<PagePropSheetExt> {
    friend class Counted<PagePropSheetExt>;

public:
    HRESULT WINAPI QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IShellExtInit) *object = static_cast<IShellExtInit*>(this);
        else if (iid == IID_IShellPropSheetExt) *object = static_cast<IShellPropSheetExt*>(this);
        else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG WINAPI AddRef() override { return Up(); }
    ULONG WINAPI Release() override { return Down(); }
    HRESULT WINAPI Initialize(LPCITEMIDLIST, IDataObject*, HKEY) override { return S_OK; }
    // A page the sheet refuses is destroyed again.
    HRESULT WINAPI AddPages(LPFNADDPROPSHEETPAGE addPage, LPARAM lParam) override {
        HPROPSHEETPAGE page = CreatePage(1);
        if (page && (!addPage || !addPage(page, lParam))) DestroyPropertySheetPage(page);
        return S_OK;
    }
    HRESULT WINAPI ReplacePage(UINT, LPFNADDPROPSHEETPAGE, LPARAM) override { return E_NOTIMPL; }
};

// Hands out the first reference of a new object through its QueryInterface; the object goes
// again when the interface is refused.
template <class Object>
HRESULT Introduce(Object* object, REFIID iid, void** out) {
    if (!object) return E_OUTOFMEMORY;
    object->AddRef();
    HRESULT hr = object->QueryInterface(iid, out);
    object->Release();
    return hr;
}

class PageClassFactory final : public IClassFactory, protected Counted<PageClassFactory> {
    friend class Counted<PageClassFactory>;

public:
    HRESULT WINAPI QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        if (iid != IID_IUnknown && iid != IID_IClassFactory) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    ULONG WINAPI AddRef() override { return Up(); }
    ULONG WINAPI Release() override { return Down(); }
    HRESULT WINAPI CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        return Introduce(new (std::nothrow) PagePropSheetExt, iid, object);
    }
    HRESULT WINAPI LockServer(BOOL) override { return E_NOTIMPL; }
};

// The page's in-memory dialog template: a control-style dialog of 400 x 800 pixels of the
// system font, without items (the page makes its controls itself). One for the library.
const DLGTEMPLATE* PageTemplate() {
    alignas(4) static BYTE block[36];
    DLGTEMPLATE t{};
    t.style = DS_CONTROL;
    const LONG units = GetDialogBaseUnits();
    t.cx = (short)(400 / LOWORD(units));
    t.cy = (short)(800 / HIWORD(units));
    memcpy(block, &t, sizeof t); // menu, class and title stay the empty words after it
    return reinterpret_cast<const DLGTEMPLATE*>(block);
}

// The product folder as the pages spell it: the Windows directory and "\corvane".
void PutProductFolderOnPath() {
    char folder[512];
    UINT n = GetWindowsDirectoryA(folder, sizeof folder - 9);
    if (n == 0 || n >= sizeof folder - 9) return;
    strcpy(folder + n, "\\corvane");
    suite::PutFolderOnPath(folder);
}

} // namespace

HMODULE PageModule() { return g_pageModule; }
BOOL PageUsable() { return g_pageUsable; }

// The own window's class lives while the library is attached and its page usable.
BOOL WINAPI PageDllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
    const PageClass& own = g_pageDefinition.ownWindow;
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        g_pageModule = module;
        g_pageUsable = g_pageDefinition.entry ? g_pageDefinition.entry(module, reason, reserved) : TRUE;
        if (g_pageUsable && own.name) RegisterPageClass(module, PageWindowProc, own);
        break;
    case DLL_PROCESS_DETACH:
        if (g_pageDefinition.entry) g_pageDefinition.entry(module, reason, reserved);
        if (own.name) UnregisterClassA(own.name, module);
        FreePageFont();
        break;
    case DLL_THREAD_ATTACH:
    case DLL_THREAD_DETACH:
        if (g_pageDefinition.entry) g_pageDefinition.entry(module, reason, reserved);
        break;
    }
    return TRUE;
}

HRESULT WINAPI DllCanUnloadNow(void) { return PageLockCount == 0 ? S_OK : S_FALSE; }

HRESULT WINAPI DllGetClassObject(REFCLSID classId, REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (classId != g_pageDefinition.classId || GetLumetraLong(LONG_RESIDENT_WINDOW) == 0)
        return CLASS_E_CLASSNOTAVAILABLE;
    if (g_pageDefinition.needsDriverOk && LOWORD(GetLumetraWord(WORD_DRIVER_OK)) == 0) return CLASS_E_CLASSNOTAVAILABLE;
    if (!g_pageUsable) return CLASS_E_CLASSNOTAVAILABLE;
    return Introduce(new (std::nothrow) PageClassFactory, iid, object);
}

HPROPSHEETPAGE WINAPI CreatePage(DWORD fromShell) try {
    PutProductFolderOnPath();
    if (!g_pageUsable) return 0;
    PROPSHEETPAGEA page{};
    page.dwSize = sizeof page;
    page.dwFlags = PSP_DLGINDIRECT | PSP_USETITLE | PSP_HASHELP | PSP_USEREFPARENT | (fromShell ? PSP_USEICONID : 0);
    page.hInstance = g_pageModule;
    page.pResource = PageTemplate();
    if (fromShell) page.pszIcon = MAKEINTRESOURCEA(PAGE_ICON_SHELL);
    page.pszTitle = MAKEINTRESOURCEA(PAGE_STRING_TITLE);
    page.pfnDlgProc = PageDialogProc;
    page.pcRefParent = reinterpret_cast<UINT*>(&PageLockCount);
    return CreatePropertySheetPageA(&page);
} catch (...) {
    return 0;
}

int WINAPI GetCLSIDTextString(LPSTR buffer, int size) {
    LPOLESTR text = nullptr;
    if (!buffer || FAILED(StringFromCLSID(g_pageDefinition.classId, &text))) return 0;
    int n = WideCharToMultiByte(CP_ACP, 0, text, -1, buffer, size, nullptr, nullptr);
    CoTaskMemFree(text);
    return n;
}

LPSTR WINAPI GetCLSIDLocationString(LPSTR buffer, int size) {
    if (buffer && size > 0) lstrcpynA(buffer, g_pageDefinition.location ? g_pageDefinition.location : "", size);
    return buffer;
}
