// Float-to-integer conversions of the colour path. Colours reach the buffers from many
// producers (blending has no lower or upper clamp on some equations, pixel transfer
// scales freely), so a plain cast could overflow; every conversion here saturates.
#pragma once

#include <cstdint>

// Truncates toward zero into the int32 range; NaN gives 0.
inline int32_t ColorTrunc(float value) {
    if (!(value == value)) return 0;
    if (value >= 2147483648.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return (int32_t)value;
}

inline int32_t ColorTrunc(double value) {
    if (!(value == value)) return 0;
    if (value >= 2147483648.0) return INT32_MAX;
    if (value <= -2147483648.0) return INT32_MIN;
    return (int32_t)value;
}

// Truncates toward zero into the uint32 range; NaN and values at or below zero give 0.
inline uint32_t ColorTruncUnsigned(double value) {
    if (!(value > 0.0)) return 0;
    if (value >= 4294967296.0) return UINT32_MAX;
    return (uint32_t)value;
}

inline int32_t ColorClamp(int32_t value, int32_t maximum) {
    return value < 0 ? 0 : (value > maximum ? maximum : value);
}
