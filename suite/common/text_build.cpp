// Parameter substitution into a bounded buffer.
#include "suite_text.h"

namespace suite {

int SubstituteParameters(const char* source, char* destination, int capacity, const char* p1, const char* p2,
                         const char* p3, const char* p4) {
    // This is checked first, so the same buffer gives -1 even with a capacity of 0.
    if (source == destination) return -1;
    if (!destination || capacity <= 0) return 0;
    const char* params[4] = {p1, p2, p3, p4};
    // One byte stays free for the terminator. put refuses anything past it, and that refusal also
    // ends a parameter copy early.
    const int limit = capacity - 1;
    int n = 0;
    auto put = [&](char c) {
        if (n >= limit) return false;
        destination[n++] = c;
        return true;
    };
    // A null source reads as an empty text.
    const char* s = source ? source : "";
    while (*s && n < limit) {
        if (*s != '#') {
            put(*s++);
            continue;
        }
        // A mark is "#", one character that is never examined, and a digit.
        if (!s[1]) break;
        if (!s[2]) {
            put(s[1]);
            break;
        }
        // The digit picks the parameter: "#P2" copies p2, and a null parameter copies nothing. For
        // example, "file #P1." with p1 "a.dll" gives "file a.dll.".
        if (s[2] >= '1' && s[2] <= '4') {
            for (const char* p = params[s[2] - '1']; p && *p && put(*p); ++p) {
            }
        } else {
            put(s[1]);
            put(s[2]);
        }
        s += 3;
    }
    destination[n] = 0;
    return n;
}

} // namespace suite
