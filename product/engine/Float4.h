#pragma once

#include <juce_dsp/juce_dsp.h>

namespace tarvo
{
/** The four-lane single-precision vector of the engine's filter loops. */
using Float4 = juce::dsp::SIMDRegister<float>;

static_assert (Float4::SIMDNumElements == 4, "the filter loops are written for four lanes");

/** Loads four consecutive floats from any address (JUCE's own load wants 16-byte alignment). */
inline Float4 loadFloat4 (const float* source) noexcept
{
#if JUCE_USE_SSE_INTRINSICS
    return Float4::fromNative (_mm_loadu_ps (source));
#elif JUCE_USE_ARM_NEON
    return Float4::fromNative (vld1q_f32 (source));
#else
    auto result = Float4::expand (0.0f);
    for (size_t lane = 0; lane < Float4::SIMDNumElements; ++lane)
        result.set (lane, source[lane]);
    return result;
#endif
}

/** Stores four lanes to four consecutive floats at any address. */
inline void storeFloat4 (float* destination, Float4 value) noexcept
{
#if JUCE_USE_SSE_INTRINSICS
    _mm_storeu_ps (destination, value.value);
#elif JUCE_USE_ARM_NEON
    vst1q_f32 (destination, value.value);
#else
    for (size_t lane = 0; lane < Float4::SIMDNumElements; ++lane)
        destination[lane] = value.get (lane);
#endif
}

/** Writes even[0], odd[0], even[1], odd[1], ... to eight consecutive floats at any address. */
inline void storeInterleaved (float* destination, Float4 even, Float4 odd) noexcept
{
#if JUCE_USE_SSE_INTRINSICS
    _mm_storeu_ps (destination, _mm_unpacklo_ps (even.value, odd.value));
    _mm_storeu_ps (destination + 4, _mm_unpackhi_ps (even.value, odd.value));
#elif JUCE_USE_ARM_NEON
    const auto zipped = vzipq_f32 (even.value, odd.value);
    vst1q_f32 (destination, zipped.val[0]);
    vst1q_f32 (destination + 4, zipped.val[1]);
#else
    for (size_t lane = 0; lane < Float4::SIMDNumElements; ++lane)
    {
        destination[2 * lane] = even.get (lane);
        destination[2 * lane + 1] = odd.get (lane);
    }
#endif
}

/** Whether the CPU runs AVX-512 (the engine's sixteen-lane loops). Decided once per process. */
inline bool cpuHasAvx512() noexcept
{
#if JUCE_USE_SSE_INTRINSICS && defined(__GNUC__)
    static const bool hasAvx512 = []
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx512f") != 0;
    }();
    return hasAvx512;
#else
    return false;
#endif
}

/** The largest of the four lanes. */
inline float maxLane (Float4 value) noexcept
{
    alignas (16) float lanes[4];
    storeFloat4 (lanes, value);
    return juce::jmax (lanes[0], lanes[1], lanes[2], lanes[3]);
}
} // namespace tarvo
