// A first-fit allocator over a range of offsets, and a plan of injected allocation
// failures: what the simulated machine's memory managers (the board-memory allocator, the
// runtime's video-memory heaps) are built from. Deterministic: the same calls give the
// same offsets.
#pragma once

#include <cstdint>
#include <map>

namespace plat {

class FirstFitArena {
public:
    // Offsets handed out lie in [base, base + size) and are multiples of `align` from base.
    void Reset(uint64_t base, uint64_t size, uint64_t align) {
        base_ = base;
        size_ = size;
        align_ = align ? align : 1;
        blocks_.clear();
    }
    // The lowest place with room for `bytes` (rounded up to the alignment; 0 takes one unit).
    bool Alloc(uint64_t bytes, uint64_t* at) {
        const uint64_t need = bytes ? (bytes + align_ - 1) / align_ * align_ : align_;
        uint64_t cursor = base_;
        for (const auto& [start, length] : blocks_) {
            if (start - cursor >= need) break;
            cursor = start + length;
        }
        if (base_ + size_ - cursor < need) return false;
        blocks_[cursor] = need;
        *at = cursor;
        return true;
    }
    // False when no block starts at `at`.
    bool Free(uint64_t at) { return blocks_.erase(at) != 0; }
    uint64_t FreeBytes() const {
        uint64_t used = 0;
        for (const auto& b : blocks_) used += b.second;
        return size_ - used;
    }
    uint64_t Base() const { return base_; }
    uint64_t Size() const { return size_; }
    // Live blocks: start → length as reserved.
    const std::map<uint64_t, uint64_t>& Blocks() const { return blocks_; }

private:
    uint64_t base_ = 0, size_ = 0, align_ = 1;
    std::map<uint64_t, uint64_t> blocks_;
};

// After `successes` more successful allocations, the next `failures` fail; then it is off.
class FailurePlan {
public:
    void Set(int successes, int failures) {
        on_ = successes >= 0;
        successes_ = successes;
        failures_ = failures;
    }
    // Whether the allocation being made now is to fail.
    bool Next() {
        if (!on_) return false;
        if (successes_ > 0) {
            --successes_;
            return false;
        }
        if (failures_ > 0) {
            --failures_;
            return true;
        }
        on_ = false;
        return false;
    }

private:
    bool on_ = false;
    int successes_ = 0, failures_ = 0;
};

} // namespace plat
