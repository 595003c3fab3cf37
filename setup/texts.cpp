// Texts by string id through the language library, and the message table that outlives it.
#include <cstdio>
#include <cstring>

#include "langsupport.h"
#include "setup.h"

namespace setup {

namespace {

// One row per message entry: up to three string ids handed to BuildIntlString, with zero where a
// row has fewer, plus flags that pick what #P2 becomes or that load the first id unbuilt.
struct MessageRow {
    UINT ids[3];
    bool withBoard;    // #P2 is the board name
    bool withConfig;   // #P2 is the configuration file's path
    bool asWritten;    // the placeholders stay for the moment the text is shown
};

// By entry (enum Message); every built entry gets #P1 = the title unless kept as written.
const MessageRow kMessages[kMessageCount] = {
    {{kTxtNotInstalled, kTxtNotInstalled + 1, 0}, false, false, false},
    {{kTxtInstalled, kTxtInstalled + 1, 0}, true, false, false},
    {{kTxtNoGroup, kTxtNoGroup + 1, kTxtNoGroup + 2}, false, false, false},
    {{kTxtNoMemory, kTxtNoMemory + 1, 0}, false, false, false},
    {{kTxtNoDestination, kTxtNoDestination + 1, 0}, false, false, false},
    {{kTxtConfirmCancel, kTxtConfirmCancel + 1, 0}, false, false, false},
    {{kTxtCannotCreate, 0, 0}, false, true, false},
    {{kTxtCannotRun, 0, 0}, false, false, true},
    {{kTxtCopying, 0, 0}, false, false, true},
    {{kTxtExpanding, 0, 0}, false, false, true},
    {{kTxtNeedDisk, 0, 0}, false, false, true},
    {{kTxtOk, 0, 0}, false, false, true},
    {{kTxtCancel, 0, 0}, false, false, true},
    {{kTxtCorrupt, 0, 0}, false, false, true},
};

} // namespace

// Concatenates a and b into out, failing when the joined text plus its terminator would not fit.
// On failure out is left empty if it has room for a terminator. Example: size 8, a "abc", b "defg"
// gives 3 + 4 = 7 < 8, so it fits. memmove lets a overlap out, but b is copied with memcpy.
bool JoinPath(char* out, size_t size, const char* a, const char* b) {
    size_t la = strlen(a), lb = strlen(b);
    if (la + lb >= size) {
        if (size) out[0] = 0;
        return false;
    }
    memmove(out, a, la);
    memcpy(out + la, b, lb + 1);
    return true;
}

// Copies at most size - 1 characters and always terminates, so size 4 with "hello" gives "hel". A
// size of zero writes nothing.
void CopyCut(char* out, size_t size, const char* text) {
    if (!size) return;
    size_t n = strnlen(text, size - 1);
    memmove(out, text, n);
    out[n] = 0;
}

// Appends after the existing text, cutting to fit. Example: size 8, out "abc", text "defghij"
// gives CopyCut(out + 3, 5, …), which makes "abcdefg". If out has no terminator within size,
// nothing is appended.
void AppendCut(char* out, size_t size, const char* text) {
    size_t used = strnlen(out, size);
    if (used < size) CopyCut(out + used, size - used, text);
}

void BuildText(char* out, UINT id1, UINT id2, UINT id3, const char* p1, const char* p2, const char* p3,
               const char* p4) {
    BuildIntlString(S().instance, out, id1, id2, id3, 0, p1, p2, p3, p4);
}

// Returns the library's count unchanged, but empties the buffer on zero or negative so callers
// always get a terminated string.
int LoadText(UINT id, char* out, int size) {
    int n = GetIntlTextString(S().instance, id, out, size);
    if (n <= 0 && size > 0) out[0] = 0;
    return n;
}

// Returns "" for an entry out of range, for a slot whose allocation failed, and before
// BuildMessageTable or after ReleaseMessageTable, so callers never see null.
const char* MessageText(int entry) {
    const char* text = entry >= 0 && entry < kMessageCount ? S().messages[entry] : nullptr;
    return text ? text : "";
}

void BuildMessageTable() {
    State& s = S();
    for (int i = 0; i < kMessageCount; ++i) {
        // LPTR gives zeroed memory. A failed allocation leaves the slot as it was, and MessageText
        // then answers "" for a null slot.
        char* text = static_cast<char*>(LocalAlloc(LPTR, kTextBuffer));
        if (!text) continue;
        const MessageRow& row = kMessages[i];
        if (row.asWritten) {
            // The raw text keeps its #P placeholders so ShowMessage can fill them in when the
            // message is shown.
            LoadText(row.ids[0], text, kTextBuffer);
        } else {
            // The board name wins when a row sets both flags; with neither flag set, #P2 stays
            // null.
            const char* p2 = row.withBoard ? s.config.boardName : row.withConfig ? s.configPath : nullptr;
            BuildText(text, row.ids[0], row.ids[1], row.ids[2], s.title, p2);
        }
        s.messages[i] = text;
    }
}

void ReleaseMessageTable() {
    // Each slot is nulled after freeing, so MessageText answers "" afterwards and a second release
    // frees nothing.
    for (char*& text : S().messages) {
        if (text) LocalFree(text);
        text = nullptr;
    }
}

int ShowMessage(int entry, UINT type, const char* p1, const char* p2) {
    State& s = S();
    // The shared scratch buffer s.text[0] is overwritten, so the table entry keeps its
    // placeholders for the next call.
    char* text = s.text[0];
    CopyCut(text, kTextBuffer, MessageText(entry));
    if (p1 || p2) IntlSubstituteParameters(text, p1, p2, nullptr, nullptr);
    // A task-modal box gets no owner; any other box is owned by the background window.
    HWND owner = (type & MB_TASKMODAL) ? 0 : s.background;
    return MessageBoxA(owner, text, s.title, type);
}

} // namespace setup
