// Several pixels at once: the vectors the software rasterizer's row procedures work in, and
// the lane sets it has members for. Each lane of a vector is one pixel, and each step does
// to its lanes what the one-pixel rule does to one pixel, so every pixel comes out as the
// general path makes it. The vectors are the compiler's (GCC vector extensions), N lanes
// wide: one source gives the 4-lane members, compiled for SSE2 (which every processor both
// builds run on has), and the 8-lane ones, compiled for AVX2 by the members that carry that
// target. Everything used by a member is inlined into it, so it takes the member's
// instruction set; what the compiler's vectors cannot say (a lane mask as bits) comes from
// the target's builtins in Isa<N>, used only by members of the target.
#pragma once

#include <cstdint>
#include <cstring>

// The lane sets: none (the general, one-pixel procedures draw), four (SSE2) or eight (AVX2).
// Validation and the pixel rectangles take the members of the set in force: the widest the
// processor has, unless a test asked for a narrower one, to draw the same pixels through
// each; a set the processor lacks is never put in force. (Kept in texture_span.cpp.)
enum class SoftLanes { kNone, kFour, kEight };
SoftLanes SoftLanesInForce();
void SetSoftLanes(SoftLanes lanes);

// The 8-lane vectors pass through inline functions compiled for the default target; every
// one is inlined into an AVX2 member, so none crosses a call in either convention. The
// compiler reports such functions when it emits the unit's code, at its end, so the
// warning stays off to the end of the unit (it names only an ABI change of GCC 4.6).
#pragma GCC diagnostic ignored "-Wpsabi"

namespace lanes {

template <int N>
struct Vec {
    typedef float F __attribute__((vector_size(4 * N)));
    typedef int32_t I __attribute__((vector_size(4 * N)));
    typedef uint32_t U __attribute__((vector_size(4 * N)));
    typedef uint64_t Q __attribute__((vector_size(8 * N)));
    typedef uint16_t H __attribute__((vector_size(2 * N)));
};
template <int N>
using F = typename Vec<N>::F;
template <int N>
using I = typename Vec<N>::I;
template <int N>
using U = typename Vec<N>::U;

// The compiler declares a target's builtins once a function for that target is declared.
[[gnu::target("avx2")]] void DeclaresTheAvx2Builtins();

template <int N>
struct Isa;
template <>
struct Isa<4> {
    [[gnu::always_inline]] static inline int Bits(const I<4>& m) { return __builtin_ia32_movmskps((F<4>)m); }
};
template <>
struct Isa<8> {
    [[gnu::always_inline]] static inline int Bits(const I<8>& m) { return __builtin_ia32_movmskps256((F<8>)m); }
};

template <int N>
[[gnu::always_inline]] inline F<N> Load(const float* p) {
    F<N> v;
    memcpy(&v, p, sizeof v);
    return v;
}
template <int N>
[[gnu::always_inline]] inline void Store(float* p, const F<N>& v) {
    memcpy(p, &v, sizeof v);
}
template <int N>
[[gnu::always_inline]] inline F<N> Splat(float v) {
    return F<N>{} + v;
}
template <int N>
[[gnu::always_inline]] inline I<N> SplatI(int32_t v) {
    return I<N>{} + v;
}
template <int N>
[[gnu::always_inline]] inline bool All(const I<N>& m) {
    return Isa<N>::Bits(m) == (1 << N) - 1;
}
template <int N>
[[gnu::always_inline]] inline bool Any(const I<N>& m) {
    return Isa<N>::Bits(m) != 0;
}

} // namespace lanes
