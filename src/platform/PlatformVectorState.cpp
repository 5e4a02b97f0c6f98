#include "platform/PlatformVectorState.h"

#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#define TORMELLE_X86_VECTOR_STATE 1
#elif defined(_MSC_VER) && (defined(_M_X64) || defined(_M_IX86))
#define TORMELLE_X86_VECTOR_STATE 1
#include <immintrin.h>
#include <intrin.h>
#endif

namespace tormelle {

namespace {

#ifdef TORMELLE_X86_VECTOR_STATE
/// Whether the processor and the system support AVX (vzeroupper is an invalid instruction without).
bool HasAvx()
{
#if defined(_MSC_VER)
    int info[4] = {};
    __cpuid(info, 1);
    const bool osxsave = (info[2] & (1 << 27)) != 0;
    const bool avx = (info[2] & (1 << 28)) != 0;
    return osxsave && avx && (_xgetbv(0) & 0x6) == 0x6;
#else
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx");
#endif
}
#endif

}  // namespace

#if defined(__GNUC__)
__attribute__((noinline))  // no vector values live across it
#endif
void PlatformClearUpperVectorState()
{
#ifdef TORMELLE_X86_VECTOR_STATE
    static const bool avx = HasAvx();
    if (!avx)
        return;
#if defined(_MSC_VER)
    _mm256_zeroupper();
#else
    __asm__ volatile("vzeroupper" ::: "memory");
#endif
#endif
}

}  // namespace tormelle
