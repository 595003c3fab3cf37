// COMCTL32: the common controls the system uses (the progress bar) and property sheets
// (win32/prsht.h).
#pragma once

#include "win32/prsht.h"
#include "win32/user.h"

// Registers the common control classes (they are registered when the library loads, too).
WINBASEAPI void WINAPI InitCommonControls(void);

// ---- progress bar -------------------------------------------------------------------------------
// A bar filled from the left in proportion to its position within its range (0 to 100 until
// set); positions outside the range are held at its ends.
#define PROGRESS_CLASSA "msctls_progress32"
#define PBM_SETRANGE (WM_USER + 1)   // lParam: MAKELPARAM(low, high); returns the old range likewise
#define PBM_SETPOS (WM_USER + 2)     // wParam: position; returns the old one
#define PBM_DELTAPOS (WM_USER + 3)   // wParam: amount added; returns the old position
#define PBM_SETSTEP (WM_USER + 4)    // wParam: step (10 until set); returns the old one
#define PBM_STEPIT (WM_USER + 5)     // adds the step; returns the old position
#define PBM_SETRANGE32 (WM_USER + 6) // wParam: low, lParam: high
#define PBM_GETRANGE (WM_USER + 7)   // wParam: TRUE for the low end, else the high end
#define PBM_GETPOS (WM_USER + 8)
