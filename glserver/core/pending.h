// Entries whose work is not built yet record each call here instead, so that the
// batch interpreter and its decoders can be followed message by message.
#pragma once

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

struct PendingCall {
    std::string name;
    std::vector<uint64_t> args;
};

void RecordPending(const char* name, std::initializer_list<uint64_t> args);
std::vector<PendingCall>& PendingCalls();

// Operands as recorded: integers widened, floats by their bits, addresses as numbers.
inline uint64_t PendingArg(float v) { return std::bit_cast<uint32_t>(v); }
inline uint64_t PendingArg(double v) { return std::bit_cast<uint64_t>(v); }
template <typename T>
inline uint64_t PendingArg(T* p) {
    return reinterpret_cast<uintptr_t>(p);
}
template <typename T>
inline uint64_t PendingArg(T v) {
    return (uint64_t)v;
}
