// Memory of a simulated NT client process as the kernel meets it: pages fenced by
// inaccessible pages on both sides and entered in the display engine's map of the calling
// process, so that a read the server did not probe, or one past what it probed, faults.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plat/nteng.h"
#include "vx4/sim_api.h"

namespace sim {

class SIM_API ClientMemory {
public:
    // `bytes` of zeroed client memory ending exactly at the guard page after them.
    explicit ClientMemory(size_t bytes, PlatNtAccess access = PlatNtAccess::ReadWrite);
    ~ClientMemory();
    ClientMemory(const ClientMemory&) = delete;
    ClientMemory& operator=(const ClientMemory&) = delete;

    uint8_t* data() const { return data_; }
    size_t size() const { return bytes_; }
    template <class T>
    T* as(size_t offset = 0) const {
        return reinterpret_cast<T*>(data_ + offset);
    }

private:
    size_t bytes_;
    size_t mapped_ = 0;
    uint8_t* base_ = nullptr;
    uint8_t* data_ = nullptr;
};

} // namespace sim
