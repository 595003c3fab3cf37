// Several pixels at once: the vectors the software rasterizer's row procedures work in, and
// the lane sets it has members for. Each lane of a vector is one pixel, and each step does
// to its lanes what the one-pixel rule does to one pixel, so every pixel comes out as the
// general path makes it. The vectors are the compiler's (the vector extensions GCC and clang
// share; a lane is read and written by value, never through its address), N lanes wide:
// one source gives the 4-lane members, compiled for SSE2 (which every processor both builds
// run on has), and the 8-lane ones, compiled for AVX2 by the members that carry that target.
// Everything used by a member is inlined into it, so it takes the member's instruction set;
// what the compiler's vectors cannot say (a lane mask as bits) comes from Isa<N>, used only
// by members of the target.
#pragma once

#include <cstdint>
#include <cstring>

#include <emmintrin.h>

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
// warning stays off to the end of the unit (it names only an ABI change of GCC 4.6, or
// clang's notice of the AVX convention). Clang refuses outright a call that passes or
// returns an 8-lane vector by value between an AVX2 member and a default-target function:
// a member hands its inline work pointers and references only, and takes back none.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace lanes {

template <int N>
struct Vec {
    typedef float F __attribute__((vector_size(4 * N)));
    typedef int32_t I __attribute__((vector_size(4 * N)));
    typedef uint32_t U __attribute__((vector_size(4 * N)));
    typedef uint64_t Q __attribute__((vector_size(8 * N)));
    typedef uint16_t H __attribute__((vector_size(2 * N)));
    typedef int16_t S __attribute__((vector_size(2 * N)));
    // A register's worth of floats anywhere in memory, read or written as any other floats.
    typedef float Floats __attribute__((vector_size(4 * N), aligned(4), may_alias));
};
template <int N>
using F = typename Vec<N>::F;
template <int N>
using I = typename Vec<N>::I;
template <int N>
using U = typename Vec<N>::U;
// Twice as many 16-bit lanes in the same width: a pixel of a 16-bit buffer a lane, or half of
// a 32-bit group.
template <int N>
using W = typename Vec<2 * N>::H;

template <int N>
struct Isa;
// Bits: bit k set where lane k is. Floor (8 lanes only; SSE2 has no rounding instruction):
// std::floor of every lane, by the instruction that rounds toward minus infinity.
// MultiplyAddPairs: each pair of signed 16-bit lanes of a
// times b's, the two products added, a 32-bit lane. PackSigned: a's 32-bit lanes then b's as
// 16-bit lanes, in order, each held to the signed range. InterleaveLow (High): the first
// (second) halves of a's and b's 16-bit lanes, one of a's and one of b's in turn.
template <>
struct Isa<4> {
    [[gnu::always_inline]] static inline int Bits(const I<4>& m) { return _mm_movemask_ps((__m128)m); }
    [[gnu::always_inline]] static inline I<4> MultiplyAddPairs(const W<4>& a, const W<4>& b) {
        return (I<4>)_mm_madd_epi16((__m128i)a, (__m128i)b);
    }
    [[gnu::always_inline]] static inline W<4> PackSigned(const I<4>& a, const I<4>& b) {
        return (W<4>)_mm_packs_epi32((__m128i)a, (__m128i)b);
    }
    [[gnu::always_inline]] static inline W<4> InterleaveLow(const W<4>& a, const W<4>& b) {
        return __builtin_shufflevector(a, b, 0, 8, 1, 9, 2, 10, 3, 11);
    }
    [[gnu::always_inline]] static inline W<4> InterleaveHigh(const W<4>& a, const W<4>& b) {
        return __builtin_shufflevector(a, b, 4, 12, 5, 13, 6, 14, 7, 15);
    }
};

// The 8-lane operations are written in functions compiled for the default target and take
// the AVX2 instructions only once inlined into a member. GCC checks a target's builtins
// where it emits them, after inlining, so they are its instructions' own builtins; clang
// checks them (and the intrinsics) against the function they are written in, so there
// each is made of the 4-lane operation on the two halves, the same lanes in the same order.
#if !defined(__clang__)
// GCC declares a target's builtins once a function for that target is declared.
[[gnu::target("avx2")]] void DeclaresTheAvx2Builtins();
#endif
template <>
struct Isa<8> {
#if defined(__clang__)
private:
    // The 128-bit halves of a 256-bit vector, and the vector of two halves.
    template <typename V>
    [[gnu::always_inline]] static inline auto Low(const V& v) {
        if constexpr (sizeof v[0] == 4) return __builtin_shufflevector(v, v, 0, 1, 2, 3);
        else return __builtin_shufflevector(v, v, 0, 1, 2, 3, 4, 5, 6, 7);
    }
    template <typename V>
    [[gnu::always_inline]] static inline auto High(const V& v) {
        if constexpr (sizeof v[0] == 4) return __builtin_shufflevector(v, v, 4, 5, 6, 7);
        else return __builtin_shufflevector(v, v, 8, 9, 10, 11, 12, 13, 14, 15);
    }
    template <typename V>
    [[gnu::always_inline]] static inline auto Join(const V& low, const V& high) {
        if constexpr (sizeof low[0] == 4) return __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7);
        else return __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    }

public:
    [[gnu::always_inline]] static inline int Bits(const I<8>& m) {
        return Isa<4>::Bits(Low(m)) | Isa<4>::Bits(High(m)) << 4;
    }
    [[gnu::always_inline]] static inline I<8> MultiplyAddPairs(const W<8>& a, const W<8>& b) {
        return Join(Isa<4>::MultiplyAddPairs(Low(a), Low(b)), Isa<4>::MultiplyAddPairs(High(a), High(b)));
    }
    [[gnu::always_inline]] static inline W<8> PackSigned(const I<8>& a, const I<8>& b) {
        return Join(Isa<4>::PackSigned(Low(a), High(a)), Isa<4>::PackSigned(Low(b), High(b)));
    }
    // Clang's element-wise floor names no target: inlined into a member it is the rounding
    // instruction.
    [[gnu::always_inline]] static inline F<8> Floor(const F<8>& x) { return __builtin_elementwise_floor(x); }
#else
    [[gnu::always_inline]] static inline int Bits(const I<8>& m) { return __builtin_ia32_movmskps256((F<8>)m); }
    [[gnu::always_inline]] static inline I<8> MultiplyAddPairs(const W<8>& a, const W<8>& b) {
        return __builtin_ia32_pmaddwd256((Vec<16>::S)a, (Vec<16>::S)b);
    }
    // The instruction packs each 128-bit half alone: its 64-bit quarters put back in order.
    [[gnu::always_inline]] static inline W<8> PackSigned(const I<8>& a, const I<8>& b) {
        const Vec<4>::Q halves = (Vec<4>::Q)__builtin_ia32_packssdw256(a, b);
        return (W<8>)__builtin_shufflevector(halves, halves, 0, 2, 1, 3);
    }
    [[gnu::always_inline]] static inline F<8> Floor(const F<8>& x) { return __builtin_ia32_roundps256(x, 0x01); }
#endif
    [[gnu::always_inline]] static inline W<8> InterleaveLow(const W<8>& a, const W<8>& b) {
        return __builtin_shufflevector(a, b, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
    }
    [[gnu::always_inline]] static inline W<8> InterleaveHigh(const W<8>& a, const W<8>& b) {
        return __builtin_shufflevector(a, b, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
    }
};

template <int N>
[[gnu::always_inline]] inline F<N> Load(const float* p) {
    return *reinterpret_cast<const typename Vec<N>::Floats*>(p);
}
// A move of the register, not a copy of bytes: a copy of each of several registers can be
// made into a loop of narrower moves through memory.
template <int N>
[[gnu::always_inline]] inline void Store(float* p, const F<N>& v) {
    *reinterpret_cast<typename Vec<N>::Floats*>(p) = v;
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
