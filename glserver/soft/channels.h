// Four colour channels (red, green, blue, alpha) in one SSE register: the set-up, the walks
// and the colour stores compute all four at once, each lane doing exactly the float
// operations the formula does for its channel, so the results are those of four scalar
// computations.
#pragma once

#include <emmintrin.h>

// A wide load takes a colour straight from the store that wrote it only when that store
// was as wide: the set-up and the walks write their colours with StoreChannels.
inline __m128 LoadChannels(const float* c) { return _mm_loadu_ps(c); }
inline void StoreChannels(float* c, __m128 v) { _mm_storeu_ps(c, v); }
inline __m128 Splat(float v) { return _mm_set1_ps(v); }
