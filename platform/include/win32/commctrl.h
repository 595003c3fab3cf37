// COMCTL32: the common controls the system uses (the progress bar) and property sheets
// (win32/prsht.h).
#pragma once

#include "win32/prsht.h"
#include "win32/user.h"

// Registers the common control classes (they are registered when the library loads, too).
WINBASEAPI void WINAPI InitCommonControls(void);

// ---- tree view ------------------------------------------------------------------------------------
// Items with text and a parameter under a parent, shown collapsed until expanded (TVM_EXPAND, a
// click on an item's button, a double click on its label, or the keys); the window's own
// scroll bars come and go with what the items need.
#define WC_TREEVIEWA "SysTreeView32"
#define TVS_HASBUTTONS 0x0001
#define TVS_HASLINES 0x0002
#define TVS_LINESATROOT 0x0004
typedef struct _TREEITEM* HTREEITEM;
#define TVI_ROOT ((HTREEITEM)(intptr_t)-0x10000)
#define TVI_FIRST ((HTREEITEM)(intptr_t)-0x0FFFF)
#define TVI_LAST ((HTREEITEM)(intptr_t)-0x0FFFE)
#define TVIF_TEXT 0x0001
#define TVIF_PARAM 0x0004
#define TVIF_STATE 0x0008
#define TVIF_HANDLE 0x0010
#define TVIF_CHILDREN 0x0040
#define TVIS_SELECTED 0x0002
#define TVIS_EXPANDED 0x0020
typedef struct tagTVITEMA {
    UINT mask;
    HTREEITEM hItem;
    UINT state;
    UINT stateMask;
    LPSTR pszText;
    int cchTextMax;
    int iImage;
    int iSelectedImage;
    int cChildren;
    LPARAM lParam;
} TVITEMA;
typedef struct tagTVINSERTSTRUCTA {
    HTREEITEM hParent;
    HTREEITEM hInsertAfter;
    TVITEMA item;
} TVINSERTSTRUCTA;
#define TV_FIRST 0x1100
#define TVM_INSERTITEMA (TV_FIRST + 0) // lParam: TVINSERTSTRUCTA; the new item or 0
#define TVM_DELETEITEM (TV_FIRST + 1)  // lParam: the item (TVI_ROOT: all)
#define TVM_EXPAND (TV_FIRST + 2)      // wParam: TVE_*, lParam: the item
#define TVM_GETITEMRECT (TV_FIRST + 4) // wParam: label only; lParam: RECT holding the item in
                                       // its first bytes; FALSE while the item is not shown
#define TVM_GETCOUNT (TV_FIRST + 5)
#define TVM_GETNEXTITEM (TV_FIRST + 10) // wParam: TVGN_*, lParam: the item
#define TVM_SELECTITEM (TV_FIRST + 11)  // wParam: TVGN_CARET, lParam: the item (0: none)
#define TVM_GETITEMA (TV_FIRST + 12)    // lParam: TVITEMA with hItem
#define TVE_COLLAPSE 0x0001
#define TVE_EXPAND 0x0002
#define TVE_TOGGLE 0x0003
#define TVGN_ROOT 0x0000
#define TVGN_NEXT 0x0001
#define TVGN_PARENT 0x0003
#define TVGN_CHILD 0x0004
#define TVGN_FIRSTVISIBLE 0x0005
#define TVGN_NEXTVISIBLE 0x0006
#define TVGN_CARET 0x0009

// ---- progress bar -------------------------------------------------------------------------------
// A bar filled from the left in proportion to its position within its range (0 to 100 until
// set); positions outside the range are held at its ends.
#define PROGRESS_CLASSA "msctls_progress32"

// The hot-key control: a word of the virtual key (low byte) and HOTKEYF_* modifiers (high
// byte); rules are HKCOMB_* combinations that take the replacement modifiers instead.
#define HOTKEY_CLASSA "msctls_hotkey32"
#define HKM_SETHOTKEY (WM_USER + 1)
#define HKM_GETHOTKEY (WM_USER + 2)
#define HKM_SETRULES (WM_USER + 3)
#define HOTKEYF_SHIFT 0x01
#define HOTKEYF_CONTROL 0x02
#define HOTKEYF_ALT 0x04
#define HOTKEYF_EXT 0x08
#define HKCOMB_NONE 0x0001
#define HKCOMB_S 0x0002
#define HKCOMB_C 0x0004
#define HKCOMB_A 0x0008
#define HKCOMB_SC 0x0010
#define HKCOMB_SA 0x0020
#define HKCOMB_CA 0x0040
#define HKCOMB_SCA 0x0080
#define PBM_SETRANGE (WM_USER + 1)   // lParam: MAKELPARAM(low, high); returns the old range likewise
#define PBM_SETPOS (WM_USER + 2)     // wParam: position; returns the old one
#define PBM_DELTAPOS (WM_USER + 3)   // wParam: amount added; returns the old position
#define PBM_SETSTEP (WM_USER + 4)    // wParam: step (10 until set); returns the old one
#define PBM_STEPIT (WM_USER + 5)     // adds the step; returns the old position
#define PBM_SETRANGE32 (WM_USER + 6) // wParam: low, lParam: high
#define PBM_GETRANGE (WM_USER + 7)   // wParam: TRUE for the low end, else the high end
#define PBM_GETPOS (WM_USER + 8)
