// The fog tables: 65 bytes in the chip's fog-table memory, entry i the fog factor of the
// i-th depth step (0 = all fog colour, 255 = no fog). The z steps and the factors are
// computed by the x87 unit under the context's control word (53-bit precision, nearest),
// from single-precision constants, e^x as 2^(x · log2 e), and truncated into bytes.
#include "d3d.h"
#include "fpu.h"

namespace {

constexpr int kFogEntries = 65;
constexpr float kStep = 0.015625f; // 1/64
constexpr float kFar = 10.0f;
constexpr float kExpSpan = 9.9f;
constexpr float kLinearSpan = 9.8f;
constexpr float kOne = 1.0f, kTwo = 2.0f, kZero = 0.0f, kFull = 255.0f;

// The factor clamped to [0, 1] (a value that is not a number counts as 0), as a byte.
uint8_t FogByte(long double f) {
    if (!(f > kZero)) f = kZero;
    if (f > kOne) f = kOne;
    return (uint8_t)TruncateToInt(f * kFull);
}

long double ExpZ(int i) { return kOne / (kFar - (long double)i * kStep * kExpSpan); }
long double LinearZ(int i) { return kTwo / (kFar - (long double)i * kStep * kLinearSpan); }

long double Factor(uint32_t mode, int i, long double density, long double start, long double end) {
    switch (mode) {
    case D3DFOG_EXP:
        return X87Exp(-(density * ExpZ(i)));
    case D3DFOG_EXP2: {
        const long double dz = density * ExpZ(i);
        return X87Exp(-(dz * dz));
    }
    default:
        return (end - LinearZ(i)) / (end - start);
    }
}

} // namespace

void BuildFogTable(HalContext& c) {
    const uint32_t mode = c.fogTableMode;
    if (mode == D3DFOG_EXP || mode == D3DFOG_EXP2 || mode == D3DFOG_LINEAR) {
        X87ControlScope scope(gDD.d3d.fpuContext);
        volatile float density = c.fogDensity, start = c.fogStart, end = c.fogEnd;
        volatile uint8_t* table = reinterpret_cast<volatile uint8_t*>(c.fogTableAddress);
        for (int i = 0; i < kFogEntries; ++i) {
            volatile int step = i; // nothing of the steps is worked out before the scope
            table[i] = FogByte(Factor(mode, step, density, start, end));
        }
    }
    c.fogTableDirty = 0;
}
