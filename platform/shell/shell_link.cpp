// SHELL32: the shell link object (IShellLinkA and IPersistFile on one object), its class
// factory, and the library's export table.
#include <atomic>
#include <cstring>
#include <new>
#include <string>

#include "lnk_file.h"
#include "plat/guarded.h"
#include "plat/module.h"
#include "taskbar_internal.h"
#include "win32/shell.h"

namespace {

std::string Narrow(LPCOLESTR wide) {
    std::string s;
    for (; wide && *wide; ++wide) s.push_back(*wide < 0x100 ? (char)*wide : '?');
    return s;
}

HRESULT CopyOut(const std::string& value, LPSTR buffer, int size) {
    if (!buffer || size <= 0) return E_INVALIDARG;
    lstrcpynA(buffer, value.c_str(), size);
    return S_OK;
}

class ShellLink final : public IShellLinkA, public IPersistFile {
public:
    // ---- IUnknown ----
    HRESULT WINAPI QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IShellLinkA) *object = static_cast<IShellLinkA*>(this);
        else if (iid == IID_IPersistFile || iid == IID_IPersist) *object = static_cast<IPersistFile*>(this);
        else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG WINAPI AddRef() override { return ++refs_; }
    ULONG WINAPI Release() override {
        ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

    // ---- IShellLinkA ----
    HRESULT WINAPI GetPath(LPSTR file, int size, WIN32_FIND_DATAA* data, DWORD) override {
        if (data) memset(data, 0, sizeof *data);
        HRESULT hr = CopyOut(link_.path, file, size);
        return SUCCEEDED(hr) && link_.path.empty() ? S_FALSE : hr;
    }
    HRESULT WINAPI GetIDList(LPITEMIDLIST* list) override {
        if (list) *list = nullptr;
        return E_NOTIMPL;
    }
    HRESULT WINAPI SetIDList(LPCITEMIDLIST) override { return E_NOTIMPL; }
    HRESULT WINAPI GetDescription(LPSTR name, int size) override { return CopyOut(link_.description, name, size); }
    HRESULT WINAPI SetDescription(LPCSTR name) override { return Set(link_.description, name); }
    HRESULT WINAPI GetWorkingDirectory(LPSTR dir, int size) override {
        return CopyOut(link_.workingDirectory, dir, size);
    }
    HRESULT WINAPI SetWorkingDirectory(LPCSTR dir) override { return Set(link_.workingDirectory, dir); }
    HRESULT WINAPI GetArguments(LPSTR args, int size) override { return CopyOut(link_.arguments, args, size); }
    HRESULT WINAPI SetArguments(LPCSTR args) override { return Set(link_.arguments, args); }
    HRESULT WINAPI GetHotkey(WORD* hotkey) override {
        if (!hotkey) return E_POINTER;
        *hotkey = link_.hotkey;
        return S_OK;
    }
    HRESULT WINAPI SetHotkey(WORD hotkey) override {
        link_.hotkey = hotkey;
        dirty_ = true;
        return S_OK;
    }
    HRESULT WINAPI GetShowCmd(int* showCommand) override {
        if (!showCommand) return E_POINTER;
        *showCommand = link_.showCommand;
        return S_OK;
    }
    HRESULT WINAPI SetShowCmd(int showCommand) override {
        link_.showCommand = showCommand;
        dirty_ = true;
        return S_OK;
    }
    HRESULT WINAPI GetIconLocation(LPSTR path, int size, int* index) override {
        if (index) *index = link_.iconIndex;
        return CopyOut(link_.iconPath, path, size);
    }
    HRESULT WINAPI SetIconLocation(LPCSTR path, int index) override {
        link_.iconIndex = index;
        return Set(link_.iconPath, path);
    }
    HRESULT WINAPI SetRelativePath(LPCSTR, DWORD) override { return E_NOTIMPL; }
    HRESULT WINAPI Resolve(HWND, DWORD) override { return S_OK; }
    HRESULT WINAPI SetPath(LPCSTR file) override { return Set(link_.path, file); }

    // ---- IPersistFile ----
    HRESULT WINAPI GetClassID(CLSID* classId) override {
        if (!classId) return E_POINTER;
        *classId = CLSID_ShellLink;
        return S_OK;
    }
    HRESULT WINAPI IsDirty() override { return dirty_ ? S_OK : S_FALSE; }
    HRESULT WINAPI Load(LPCOLESTR, DWORD) override { return E_NOTIMPL; }
    HRESULT WINAPI Save(LPCOLESTR fileName, BOOL remember) override try {
        std::string file = fileName ? Narrow(fileName) : current_;
        if (file.empty()) return E_INVALIDARG;
        std::vector<uint8_t> bytes = shell::BuildLinkFile(link_);
        HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0);
        if (h == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(GetLastError());
        DWORD wrote = 0;
        BOOL ok = WriteFile(h, bytes.data(), (DWORD)bytes.size(), &wrote, nullptr) && wrote == bytes.size();
        CloseHandle(h);
        if (!ok) {
            DeleteFileA(file.c_str());
            return STG_E_WRITEFAULT;
        }
        if (remember || !fileName) {
            current_ = file;
            dirty_ = false;
        }
        return S_OK;
    } catch (...) {
        return plat::CallFailed(E_OUTOFMEMORY);
    }
    HRESULT WINAPI SaveCompleted(LPCOLESTR) override { return S_OK; }
    HRESULT WINAPI GetCurFile(LPOLESTR* fileName) override {
        if (!fileName) return E_POINTER;
        *fileName = nullptr;
        if (current_.empty()) return S_FALSE;
        auto* wide = static_cast<LPOLESTR>(CoTaskMemAlloc((current_.size() + 1) * sizeof(OLECHAR)));
        if (!wide) return E_OUTOFMEMORY;
        for (size_t i = 0; i <= current_.size(); ++i) wide[i] = (unsigned char)current_[i];
        *fileName = wide;
        return S_OK;
    }

private:
    HRESULT Set(std::string& field, LPCSTR value) try {
        field = value ? value : "";
        dirty_ = true;
        return S_OK;
    } catch (...) {
        return plat::CallFailed(E_OUTOFMEMORY);
    }

    std::atomic<ULONG> refs_{1};
    shell::LinkData link_;
    std::string current_;
    bool dirty_ = false;
};

struct ShellLinkFactory final : IClassFactory {
    HRESULT WINAPI QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *object = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG WINAPI AddRef() override { return 1; }
    ULONG WINAPI Release() override { return 1; }
    HRESULT WINAPI CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        auto* link = new (std::nothrow) ShellLink;
        if (!link) return E_OUTOFMEMORY;
        HRESULT hr = link->QueryInterface(iid, object);
        link->Release();
        return hr;
    }
    HRESULT WINAPI LockServer(BOOL) override { return S_OK; }
};

ShellLinkFactory g_factory;

} // namespace

HRESULT WINAPI DllGetClassObject(REFCLSID classId, REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (classId != CLSID_ShellLink) return CLASS_E_CLASSNOTAVAILABLE;
    return g_factory.QueryInterface(iid, object);
}

DECLARE_MODULE_WITH_RESOURCES("SHELL32.DLL", nullptr, &shell::kShellResources,
                              MODULE_EXPORT_FN(0, SHGetSpecialFolderLocation),
                              MODULE_EXPORT_FN(0, SHGetPathFromIDListA),
                              MODULE_EXPORT_FN(0, SHGetMalloc),
                              MODULE_EXPORT_FN(0, Shell_NotifyIconA),
                              MODULE_EXPORT_FN(0, DllGetClassObject))
