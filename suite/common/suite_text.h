// Parameter substitution into a bounded buffer: a text's marks "#", any one character and a
// digit 1-4 are replaced by the parameter texts p1 to p4.
#pragma once

#include "win32/base.h"

namespace suite {

// Builds destination[capacity] from `source`. A mark "#xN" with N 1-4 becomes parameter N
// (a null parameter stands for an empty text); any other "#xy" becomes "xy". The copy stops
// at the end of the source or when the destination holds capacity - 1 characters, so a
// parameter that does not fit is cut; the destination is always terminated inside its
// capacity (nothing is written when the capacity is 0 or less). A "#" at the very end of the
// source is dropped, and "#x" at the end gives "x". Returns -1, writing nothing, when source
// and destination are the same buffer; otherwise the length of the result.
int SubstituteParameters(const char* source, char* destination, int capacity, const char* p1, const char* p2,
                         const char* p3, const char* p4);

} // namespace suite
