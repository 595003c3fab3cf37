// SHELL32: special folders, item identifier lists, the shell's task allocator, the shell
// link object (shortcut files) with its IShellLinkA and IPersistFile interfaces, the icons of
// the taskbar's notification area, and the interfaces of property-sheet extensions.
#pragma once

#include "win32/kernel.h"
#include "win32/ole.h"
#include "win32/prsht.h"
#include "win32/user.h"

// An item identifier list: items of `cb` bytes (the count included), ended by a zero count.
#pragma pack(push, 1)
struct SHITEMID {
    USHORT cb;
    BYTE abID[1];
};
struct ITEMIDLIST {
    SHITEMID mkid;
};
#pragma pack(pop)
typedef ITEMIDLIST* LPITEMIDLIST;
typedef const ITEMIDLIST* LPCITEMIDLIST;

// Special folders. A folder is known through the value of the same name of the key
// Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders (the common folders under
// HKEY_LOCAL_MACHINE), as the shell keeps it; a folder without its value, or whose value
// names no existing folder, cannot be given (E_FAIL), as on a system without user profiles.
#define CSIDL_COMMON_PROGRAMS 0x0017

// The list is a single item holding the folder's path; free it with the shell's allocator.
WINBASEAPI HRESULT WINAPI SHGetSpecialFolderLocation(HWND owner, int folder, LPITEMIDLIST* list);
// `path` holds MAX_PATH bytes. FALSE for a list that names no file-system folder.
WINBASEAPI BOOL WINAPI SHGetPathFromIDListA(LPCITEMIDLIST list, LPSTR path);
WINBASEAPI HRESULT WINAPI SHGetMalloc(LPMALLOC* malloc);
WINBASEAPI HRESULT WINAPI DllGetClassObject(REFCLSID classId, REFIID iid, void** object);

// CLSID_ShellLink {00021401-0000-0000-C000-000000000046}
inline constexpr CLSID CLSID_ShellLink = {0x00021401, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
// IID_IShellLinkA {000214EE-0000-0000-C000-000000000046}
inline constexpr IID IID_IShellLinkA = {0x000214EE, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

#define SLGP_SHORTPATH 0x1
#define SLGP_UNCPRIORITY 0x2
#define SLGP_RAWPATH 0x4

// A shortcut: its target, arguments, working directory, description, icon, hot key and show
// command. IPersistFile::Save writes it as a shell link file in the documented binary format
// (header, link information with the target's volume and local path, then the description,
// relative path, working directory, arguments and icon location as counted UTF-16 strings).
struct IShellLinkA : IUnknown {
    virtual HRESULT WINAPI GetPath(LPSTR file, int size, WIN32_FIND_DATAA* data, DWORD flags) = 0;
    virtual HRESULT WINAPI GetIDList(LPITEMIDLIST* list) = 0;
    virtual HRESULT WINAPI SetIDList(LPCITEMIDLIST list) = 0;
    virtual HRESULT WINAPI GetDescription(LPSTR name, int size) = 0;
    virtual HRESULT WINAPI SetDescription(LPCSTR name) = 0;
    virtual HRESULT WINAPI GetWorkingDirectory(LPSTR dir, int size) = 0;
    virtual HRESULT WINAPI SetWorkingDirectory(LPCSTR dir) = 0;
    virtual HRESULT WINAPI GetArguments(LPSTR args, int size) = 0;
    virtual HRESULT WINAPI SetArguments(LPCSTR args) = 0;
    virtual HRESULT WINAPI GetHotkey(WORD* hotkey) = 0;
    virtual HRESULT WINAPI SetHotkey(WORD hotkey) = 0;
    virtual HRESULT WINAPI GetShowCmd(int* showCommand) = 0;
    virtual HRESULT WINAPI SetShowCmd(int showCommand) = 0;
    virtual HRESULT WINAPI GetIconLocation(LPSTR path, int size, int* index) = 0;
    virtual HRESULT WINAPI SetIconLocation(LPCSTR path, int index) = 0;
    virtual HRESULT WINAPI SetRelativePath(LPCSTR path, DWORD reserved) = 0;
    virtual HRESULT WINAPI Resolve(HWND window, DWORD flags) = 0;
    virtual HRESULT WINAPI SetPath(LPCSTR file) = 0;
};
typedef IShellLinkA* LPSHELLLINKA;

// ---- the taskbar's notification area ------------------------------------------------------------
// An icon of a window: the shell posts the icon's callback message to the window, wParam the
// icon's id and lParam the mouse message (WM_LBUTTONDBLCLK, WM_RBUTTONUP ...) over it.
struct NOTIFYICONDATAA {
    DWORD cbSize;
    HWND hWnd;
    UINT uID;
    UINT uFlags; // NIF_*: which of the three below count
    UINT uCallbackMessage;
    HICON hIcon;
    CHAR szTip[64];
};
typedef NOTIFYICONDATAA* PNOTIFYICONDATAA;
static_assert(sizeof(NOTIFYICONDATAA) == 88, "NOTIFYICONDATAA is 88 bytes");

#define NIM_ADD 0x00000000
#define NIM_MODIFY 0x00000001
#define NIM_DELETE 0x00000002
#define NIF_MESSAGE 0x00000001
#define NIF_ICON 0x00000002
#define NIF_TIP 0x00000004

// Adds, changes or removes the icon of (hWnd, uID); FALSE when it exists (add) or does not
// (modify, delete). The icons are the machine's: any process's shell sees them.
WINBASEAPI BOOL WINAPI Shell_NotifyIconA(DWORD message, PNOTIFYICONDATAA data);

// ---- property-sheet extensions --------------------------------------------------------------------
struct IDataObject;

// IID_IShellExtInit {000214E8-0000-0000-C000-000000000046}
inline constexpr IID IID_IShellExtInit = {0x000214E8, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
// IID_IShellPropSheetExt {000214E9-0000-0000-C000-000000000046}
inline constexpr IID IID_IShellPropSheetExt = {0x000214E9, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// Told which folder, selection and class key the extension is for.
struct IShellExtInit : IUnknown {
    virtual HRESULT WINAPI Initialize(LPCITEMIDLIST folder, IDataObject* data, HKEY classKey) = 0;
};
typedef IShellExtInit* LPSHELLEXTINIT;

// Adds pages to a sheet through the sheet's callback, which takes (TRUE) or refuses each.
struct IShellPropSheetExt : IUnknown {
    virtual HRESULT WINAPI AddPages(LPFNADDPROPSHEETPAGE addPage, LPARAM lParam) = 0;
    virtual HRESULT WINAPI ReplacePage(UINT pageId, LPFNADDPROPSHEETPAGE replaceWith, LPARAM lParam) = 0;
};
typedef IShellPropSheetExt* LPSHELLPROPSHEETEXT;
