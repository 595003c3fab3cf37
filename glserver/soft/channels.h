// Four colour channels (red, green, blue, alpha) in one SSE register: the set-up, the walks
// and the colour stores compute all four at once, each lane doing exactly the float
// operations the formula does for its channel, so the results are those of four scalar
// computations.
#pragma once

#include <emmintrin.h>

// The producers of colours (vertex unpacking, the walks, the fragment makers) write them
// a channel at a time; four loads take them from the stores just made, where one wide
// load would wait for those stores to reach the cache.
inline __m128 LoadChannels(const float* c) { return _mm_setr_ps(c[0], c[1], c[2], c[3]); }
inline void StoreChannels(float* c, __m128 v) { _mm_storeu_ps(c, v); }
inline __m128 Splat(float v) { return _mm_set1_ps(v); }
