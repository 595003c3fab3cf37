// The applet's entry, the Control Panel protocol and the sheet.
#include "panel.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "feature_contract.h"
#include "language_loader.h"
#include "lookbind.h"
#include "search_path.h"
#include "suite_helpers.h"
#include "win32/commctrl.h"
#include "win32/registry.h"

UINT panel::g_instanceCount = 0;

namespace {

HMODULE g_module = 0;

constexpr int kRegistryText = 80; // Board Name, Features value names

typedef WORD(WINAPI* GETLUMETRAWORDPROC)(int slot);

// A feature library whose page went into the sheet.
struct FeaturePage {
    HPROPSHEETPAGE page;
    HMODULE module;
};

// ---- the Control Panel protocol -------------------------------------------------------------------

void FillNewInquire(NEWCPLINFOA* info) {
    if (!info) return;
    *info = NEWCPLINFOA{};
    info->dwSize = sizeof *info;
    info->hIcon = LoadIconA(g_module, MAKEINTRESOURCEA(PANEL_ICON));
    LoadStringA(g_module, PANEL_STRING_NAME, info->szName, sizeof info->szName);
    HMODULE language = suite::LoadLanguageLibrary(KEY_QUERY_VALUE);
    suite::LoadSuiteString(language, g_module, PANEL_STRING_INFO, info->szInfo, sizeof info->szInfo);
    suite::FreeLibraryIfLoaded(language);
}

// ---- the sheet ----------------------------------------------------------------------------------------

// Moves the owner where the sheet opens centred in the visible view (the view words of the
// settings block; the sheet's own size at 0, 0 without them).
void PlaceOwner(HWND owner) {
    const LONG units = GetDialogBaseUnits();
    const int sheetWidth = LOWORD(units) * 284 / 4, sheetHeight = HIWORD(units) * 222 / 8;
    int viewWidth = sheetWidth, viewHeight = sheetHeight, viewX = 0, viewY = 0;
    HMODULE filter = LoadLibraryA("hookfilter.DLL");
    auto getWord = filter ? reinterpret_cast<GETLUMETRAWORDPROC>(GetProcAddress(filter, "GetLumetraWord")) : nullptr;
    if (getWord) {
        viewWidth = (int16_t)getWord(4);
        viewHeight = (int16_t)getWord(5);
        viewX = (int16_t)getWord(6);
        viewY = (int16_t)getWord(7);
    }
    suite::FreeLibraryIfLoaded(filter);
    const int x = viewX + (viewWidth > sheetWidth ? (viewWidth - sheetWidth) / 2 : 0);
    const int y = viewY + (viewHeight > sheetHeight ? (viewHeight - sheetHeight) / 2 : 0);
    MoveWindow(owner, x, y, 0, 0, FALSE);
}

// Loads a feature library for the sheet when it passes the probe: it exports Initialize and
// GetCLSIDTextString and Initialize(0) says it can be used, in a load of its own.
bool ProbeFeature(const char* path) {
    HMODULE module = LoadLibraryA(path);
    if (!module) return false;
    auto initialize = reinterpret_cast<FEATUREINITIALIZEPROC>(GetProcAddress(module, "Initialize"));
    bool passed = initialize && GetProcAddress(module, "GetCLSIDTextString") && initialize(0);
    FreeLibrary(module);
    return passed;
}

bool AddFeaturePage(const char* path, std::vector<FeaturePage>& features) {
    if (!ProbeFeature(path)) return false;
    HMODULE module = LoadLibraryA(path);
    if (!module) return false;
    auto createPage = reinterpret_cast<FEATURECREATEPAGEPROC>(GetProcAddress(module, "CreatePage"));
    HPROPSHEETPAGE page = createPage ? createPage(0) : 0;
    if (!page) {
        FreeLibrary(module);
        return false;
    }
    features.push_back(FeaturePage{page, module});
    return true;
}

// The pages of the board's Features key, in its order, while the sheet has room.
void CollectFeaturePages(std::vector<FeaturePage>& features) {
    char board[kRegistryText];
    if (!suite::ReadMachineString(suite::kCurrentSettingsKey, KEY_QUERY_VALUE, "Board Name", board, sizeof board))
        return;
    char path[160];
    snprintf(path, sizeof path, "SOFTWARE\\Corvane\\%s\\Features", board);
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    for (DWORD index = 0; features.size() < PANEL_MAX_PAGES - 1; ++index) {
        char name[kRegistryText], library[MAX_PATH];
        DWORD nameSize = sizeof name, dataSize = sizeof library - 1, type = 0;
        const LSTATUS e =
            RegEnumValueA(key, index, name, &nameSize, nullptr, &type, reinterpret_cast<BYTE*>(library), &dataSize);
        // A value that does not fit names no library this applet could load; the ones after it still count.
        if (e == ERROR_MORE_DATA) continue;
        if (e != ERROR_SUCCESS) break;
        library[dataSize] = 0;
        AddFeaturePage(library, features);
    }
    RegCloseKey(key);
}

INT_PTR ShowSheet(HWND owner, const std::vector<HPROPSHEETPAGE>& pages) {
    std::vector<HPROPSHEETPAGE> list = pages;
    PROPSHEETHEADERA header{};
    header.dwSize = sizeof header;
    header.dwFlags = PSH_USEICONID;
    header.hwndParent = owner;
    header.hInstance = g_module;
    header.pszIcon = MAKEINTRESOURCEA(PANEL_ICON);
    header.pszCaption = MAKEINTRESOURCEA(PANEL_STRING_NAME);
    header.nPages = (UINT)list.size();
    header.phpage = list.data();
    return PropertySheetA(&header);
}

} // namespace

HMODULE panel::Module() { return g_module; }

BOOL WINAPI panel::Entry(HINSTANCE module, DWORD reason, LPVOID) {
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        g_module = module;
        LoadLookLibrary();
        // The applet exists only while the resident program does.
        if (FindWindowA(RESIDENT_CLASS, nullptr)) return TRUE;
        FreeLookLibrary();
        return FALSE;
    case DLL_PROCESS_DETACH:
        FreeLookLibrary();
        return TRUE;
    }
    return TRUE;
}


LONG APIENTRY CPlApplet(HWND, UINT message, LPARAM, LPARAM lParam2) {
    switch (message) {
    case CPL_INIT:
        ++panel::g_instanceCount;
        return 1;
    case CPL_GETCOUNT:
        return 1;
    case CPL_DBLCLK:
        PostMessageA(FindWindowA(RESIDENT_CLASS, nullptr), WM_RESIDENT_NOTIFY, 0, WM_LBUTTONDBLCLK);
        return 0;
    case CPL_EXIT:
        --panel::g_instanceCount;
        return 0;
    case CPL_NEWINQUIRE:
        FillNewInquire(reinterpret_cast<NEWCPLINFOA*>(lParam2));
        return 0;
    }
    return 0;
}

BOOL WINAPI DisplaySheet(HWND owner) try {
    char caption[64] = "";
    LoadStringA(g_module, PANEL_STRING_NAME, caption, sizeof caption);
    if (HWND open = FindWindowA(nullptr, caption)) {
        SetForegroundWindow(open);
        return 0;
    }
    char folder[80];
    if (suite::ProductDirectory(folder, sizeof folder)) suite::PutFolderOnPath(folder);
    PlaceOwner(owner);

    std::vector<FeaturePage> features;
    std::vector<HPROPSHEETPAGE> pages;
    if (HPROPSHEETPAGE own = panel::CreateOwnPage()) pages.push_back(own);
    CollectFeaturePages(features);
    for (const FeaturePage& f : features) pages.push_back(f.page);
    INT_PTR result = pages.empty() ? -1 : ShowSheet(owner, pages);
    for (const FeaturePage& f : features) FreeLibrary(f.module);
    return result >= 0 ? 1 : 0;
} catch (...) {
    return 0;
}
