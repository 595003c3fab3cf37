// Text building for the applet, the resident program and the pages: parameter substitution
// into a bounded buffer and texts joined from the string table.
#include <cstring>

#include "hookfilter.h"
#include "suite_text.h"
#include "win32/user.h"

int WINAPI SubstituteParameters(LPCSTR source, LPSTR destination, int capacity, LPCSTR p1, LPCSTR p2, LPCSTR p3,
                                LPCSTR p4) {
    return suite::SubstituteParameters(source, destination, capacity, p1, p2, p3, p4);
}

int WINAPI BuildMultipleLineString(HMODULE module, LPSTR destination, int capacity, UINT id1, UINT id2, UINT id3,
                                   UINT id4, LPCSTR p1, LPCSTR p2, LPCSTR p3, LPCSTR p4) {
    constexpr int kPart = 200; // 199 characters of each text
    char joined[4 * (kPart - 1) + 1] = "";
    int count = 0;
    const UINT ids[4] = {id1, id2, id3, id4};
    for (UINT id : ids) {
        if (LOWORD(id) == 0) break;
        char part[kPart];
        int n = LoadStringA(module, LOWORD(id), part, sizeof part);
        if (n <= 0) continue;
        memcpy(joined + count, part, (size_t)n + 1);
        count += n;
    }
    if (count < capacity) suite::SubstituteParameters(joined, destination, capacity, p1, p2, p3, p4);
    return destination && capacity > 0 ? (int)strnlen(destination, (size_t)capacity) : 0;
}
