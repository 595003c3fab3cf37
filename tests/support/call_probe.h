// A record of calls for tests that put probes into the server's procedure slots: each
// probe records its name and operands, the test reads them back in order.
#pragma once

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace probe {

struct Call {
    std::string name;
    std::vector<uint64_t> args;
};

inline std::vector<Call>& Calls() {
    static std::vector<Call> calls;
    return calls;
}

inline void Record(const char* name, std::initializer_list<uint64_t> args) { Calls().push_back({name, args}); }

// Operands as recorded: integers widened, floats by their bits, addresses as numbers.
inline uint64_t Arg(float v) { return std::bit_cast<uint32_t>(v); }
template <typename T>
inline uint64_t Arg(T* p) {
    return reinterpret_cast<uintptr_t>(p);
}
template <typename T>
inline uint64_t Arg(T v) {
    return (uint64_t)v;
}

} // namespace probe
