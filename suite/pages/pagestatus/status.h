// The status page: the board-information library's three families, the page's texts and the
// clipboard copy of the same information with the options.
#pragma once

#include "boardinfont.h"
#include "optionmodel.h"
#include "pageframework.h"

#define IDC_TREE 1001
#define IDC_GROUP 1003
#define IDC_HEADING 164
#define PAGE_KIND_STATUS 2

// A board-information family bound by ordinal: its heading and its three exports.
struct InfoFamily {
    UINT heading;
    WORD total, label, string;
};
extern const InfoFamily kInfoFamilies[3];
// An export of the board-information library by its ordinal, as the type it is called through.
template <class F>
F Ordinal(HMODULE library, WORD ordinal) {
    return reinterpret_cast<F>(GetProcAddress(library, MAKEINTRESOURCEA(ordinal)));
}

// The board-information library after its checks, or 0 with `error` (300 bytes) filled.
HMODULE LoadBoardInfoLibrary(HMODULE pageModule, HMODULE textInstance, char* error, int size);
// The status page's option roots.
bool StatusRoot(int root, char* path, int size);
// The text of the three sections and the options into buffer[size]; its line count, or -1
// when it does not fit.
int BuildStatusText(char* buffer, int size, HMODULE textInstance);
// Puts the header and the text on the clipboard; the line count, or -1.
int CopyStatusToClipboard(HMODULE textInstance);
// A string of `instance`, else of the page library.
int LoadStatusString(HMODULE instance, UINT id, char* buffer, int size);
