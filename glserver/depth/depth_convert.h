// The one conversion from a floating-point depth to a stored depth value. A plain cast
// to an integer overflows from 2^31 on (the 32-bit maximum is 0xFFFFF708) and is
// undefined for NaN and negatives; every depth value the server forms goes through here.
#pragma once

#include <cstdint>

// Truncates toward zero into [0, maximum]: NaN and values at or below zero give 0,
// values at or above the maximum give the maximum.
inline uint32_t DepthFromDouble(double value, uint32_t maximum) {
    if (!(value > 0.0)) return 0;
    if (value >= (double)maximum) return maximum;
    return (uint32_t)value;
}
