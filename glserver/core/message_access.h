// How a decoder reads its message: the record at the message, the message after a
// fixed-size one, and the client's address words as pointers.
#pragma once

#include <cstdint>

#include "icd/icd_batch.h"

namespace icdmsg {

template <typename T>
inline T* As(uint8_t* msg) {
    return reinterpret_cast<T*>(msg);
}

template <typename T>
inline uint8_t* Next(uint8_t* msg) {
    return msg + IcdMsgSize<T>();
}

// The client writes addresses as words of its own; the entries take pointers.
template <typename P>
inline P* Ptr(uintptr_t address) {
    return reinterpret_cast<P*>(address);
}

} // namespace icdmsg
