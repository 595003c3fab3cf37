// COMCTL32 for the simulated user: what a property sheet of this process shows.
#pragma once

#include "win32/base.h"

#define PLATCOMCTLAPI extern "C" __attribute__((visibility("default")))

// TRUE for the window of a property sheet that is up.
PLATCOMCTLAPI BOOL PlatIsPropertySheet(HWND window);
PLATCOMCTLAPI UINT PlatPropertySheetPageCount(HWND sheet);
// The title of page `index` (its tab's text) into title[size]; "" for a page without one.
PLATCOMCTLAPI BOOL PlatPropertySheetPageTitle(HWND sheet, UINT index, LPSTR title, UINT size);
// The screen rectangle of page `index`'s tab as it is drawn, where the user clicks it.
PLATCOMCTLAPI BOOL PlatPropertySheetTabRect(HWND sheet, UINT index, RECT* rect);
