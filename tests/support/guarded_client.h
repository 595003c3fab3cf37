// Client memory as an NT kernel-mode library meets it: pages of the client's own, fenced by
// inaccessible pages on both sides and entered in the engine's map of the calling process,
// so that a read the library did not probe, or one past what it probed, faults the test.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "plat/nteng.h"

class GuardedClientMemory {
public:
    // `bytes` of client memory that end exactly at the guard page after them.
    explicit GuardedClientMemory(size_t bytes, PlatNtAccess access = PlatNtAccess::ReadWrite) : bytes_(bytes) {
        const size_t page = (size_t)sysconf(_SC_PAGESIZE);
        const size_t span = (bytes + page - 1) / page * page;
        mapped_ = span + 2 * page;
        base_ = static_cast<uint8_t*>(mmap(nullptr, mapped_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        mprotect(base_ + page, span, PROT_READ | PROT_WRITE);
        data_ = base_ + page + (span - bytes);
        memset(data_, 0, bytes);
        PlatNtAddClientRange(data_, bytes, access);
    }
    ~GuardedClientMemory() {
        PlatNtRemoveClientRange(data_);
        munmap(base_, mapped_);
    }
    GuardedClientMemory(const GuardedClientMemory&) = delete;
    GuardedClientMemory& operator=(const GuardedClientMemory&) = delete;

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
