// What the depth family's own files share: the compare functions as a template
// parameter, the write-enable test and the table index of the depth function.
#pragma once

#include "depth.h"

namespace depth {

enum class Fn { NEVER, LESS, EQUAL, LEQUAL, GREATER, NOTEQUAL, GEQUAL, ALWAYS };

// Incoming value on the left, stored value on the right, both unsigned.
template <Fn F, typename T>
inline bool Passes(T w, T e) {
    if constexpr (F == Fn::LESS) return w < e;
    else if constexpr (F == Fn::EQUAL) return w == e;
    else if constexpr (F == Fn::LEQUAL) return w <= e;
    else if constexpr (F == Fn::GREATER) return w > e;
    else if constexpr (F == Fn::NOTEQUAL) return w != e;
    else if constexpr (F == Fn::GEQUAL) return w >= e;
    else return F == Fn::ALWAYS;
}

// The write enable is a byte in a word; the client may leave the rest of the word unset.
inline bool WritesOn(const DDContext* dd) { return (uint8_t)dd->depthState.depthWriteEnable != 0; }

// The depth function as a table index 0..7. A function outside NEVER..ALWAYS (which the
// whole-block state message can still bring in) never indexes a table: the one the record
// picked last stays in force, LESS before any pick.
uint32_t PickedFunctionIndex(const IcdDepthBuffer* db);
inline uint32_t FunctionIndex(const DDContext* dd, const IcdDepthBuffer* db) {
    const uint32_t f = dd->depthState.depthFunc - (uint32_t)GL_NEVER;
    return f < 8u ? f : PickedFunctionIndex(db);
}

}  // namespace depth
