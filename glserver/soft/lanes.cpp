// The lane set in force (lanes.h).

#include "soft/lanes.h"

namespace {

// Eight lanes where the processor reports AVX2, else four.
SoftLanes BestLanes() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? SoftLanes::kEight : SoftLanes::kFour;
}

SoftLanes& LanesInForce() {
    static SoftLanes lanes = BestLanes();
    return lanes;
}

} // namespace

SoftLanes SoftLanesInForce() { return LanesInForce(); }

// A request wider than BestLanes is held to it, ranked by the enum order kNone < kFour < kEight.
void SetSoftLanes(SoftLanes lanes) { LanesInForce() = lanes < BestLanes() ? lanes : BestLanes(); }
