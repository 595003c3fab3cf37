// The resolution page: the colour depth, the monitor resolution and the virtual desktop,
// from the board's mode-list library. The page's state lives in module globals: one page at
// a time per process.
#pragma once

#include "modelist.h"
#include "pageframework.h"

// Controls of the page's child dialog.
#define IDC_MONITOR_LIST 258
#define IDC_DESKTOP_LIST 259
#define IDC_PREVIEW 260
#define IDC_DEPTH_FIRST 768 // 768..773: 1, 4, 8, 15, 16, 32 bits
#define IDC_DEPTH_LAST 773
#define IDC_GROUP_PAGE 356
#define IDC_GROUP_DEPTH 789
#define IDC_LABEL_COLORS 805
#define IDC_LABEL_MONITOR 806
#define IDC_LABEL_DESKTOP 807
// The explanation and keep dialogs' text.
#define IDC_SWITCH_TEXT 320
#define IDT_KEEP 264

#define RES_MODE_CAPACITY 200
#define PAGE_KIND_RESOLUTION 4

struct ResolutionPage {
    ResolutionEntry modes[RES_MODE_CAPACITY];
    ResolutionEntry spare[RES_MODE_CAPACITY];
    WORD modeCount;
    WORD selectedMode;
    WORD selectedSlot;
    WORD appliedMode;
    WORD appliedSlot;
    int currentWidth;
    int currentHeight;
    WORD depthButton;
    int screenMemory[4]; // width, height, bits, packed monitor maximum
    bool changed;
    bool applying;
    HWND page;
    HWND child;
    HWND sheet;
    bool dialogShown;
    HBRUSH brush;
};
extern ResolutionPage g_res;
// The class of the page's own window.
extern const char kResolutionClass[];
// An export of the mode-list library by name, as the type it is called through.
template <class F>
F Bind(HMODULE library, const char* name) {
    return reinterpret_cast<F>(GetProcAddress(library, name));
}
// The virtual slots of the selected mode; slot 0 is always 0, 0.
extern VirtualSize g_slots[4];

// ---- the page's hooks and entry ----------------------------------------------------------------------
void ResolutionCreate(HWND page, LPARAM creationParameter);
void ResolutionSetActive(HWND page);
void ResolutionApply(HWND page, BOOL closing);
void ResolutionReset(HWND page);
void ResolutionDestroy(HWND page);
BOOL WINAPI ResolutionEntryProc(HINSTANCE module, DWORD reason, LPVOID reserved);

// ---- mode lists ---------------------------------------------------------------------------------------
// The mode-list library, or 0 after telling the user why not.
HMODULE LoadModeListLibrary(HMODULE pageModule);
int RefreshModeLists(HWND dialog, BOOL force);
int FindModeEntry(const ResolutionEntry* table, int count, const ResolutionEntry& key);
int FillMonitorList(HWND dialog, int depth, const ResolutionEntry* table, int count, int width, int height);
void RestoreAppliedSelection(HWND dialog, WORD appliedMode, WORD appliedSlot);
int DepthKey(int depth); // 24 counts as 32
LONG ReadMonitorMaxResolution(char* buffer, int size);
void CapModeList(ResolutionEntry* table, LONG maximum, LONG screen);
BOOL IsNonStandardShape(int width, int height);
void RepaintList(HWND list, int oldTop);

// ---- restart, fonts, virtual shapes ----------------------------------------------------------------
void AskRestartWindows(HWND window);
int SetFontDpi(int dpi);
int GetScreenDpi(void);
int BuildVirtualList(HWND list, const ResolutionEntry& entry);
int FillVirtualList(HWND dialog, const ResolutionEntry& entry);
// Selects the desktop list's item whose data is `slot`.
void SelectSlotItem(HWND list, int slot);
int VirtualShapeName(const ResolutionEntry& entry, int slot, char* buffer, int size, HWND window);
BOOL SameVirtualSize(const VirtualSize& a, const VirtualSize& b);
BOOL IsFarEastLocale(void);
extern const char kPreviewClass[];
LRESULT CALLBACK PreviewProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);

// ---- mode change ------------------------------------------------------------------------------------------
void ApplyPageChoice(HWND dialog);
void ApplyResolution(HMODULE pageModule, HWND window, const ResolutionEntry& entry, const VirtualSize& size);
BOOL SameMonitorMode(const ResolutionEntry& a, const ResolutionEntry& b);
BOOL IsDepthSwitch(const ResolutionEntry& current, const ResolutionEntry& next);
