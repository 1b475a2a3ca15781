// Which vector level this x86 processor and its system can run, and each level's kernels.
#include "image/lanczos.h"
#include "image/lanczos_interno.h"

#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#endif

namespace remuestreo {

namespace {

NivelSimd detectar_nivel() {
#if defined(_MSC_VER) && !defined(__clang__)
    int r[4];
    __cpuid(r, 0);
    const int hojas = r[0];
    __cpuid(r, 1);
    const bool sse41 = (r[2] >> 19) & 1;
    const bool fma = (r[2] >> 12) & 1;
    // The system must save the vector registers too: YMM state, and opmask plus ZMM state.
    const bool xsave = ((r[2] >> 27) & 1) && ((r[2] >> 28) & 1);
    const unsigned long long estado = xsave ? _xgetbv(0) : 0;
    bool avx2 = false;
    bool avx512 = false;
    if (hojas >= 7) {
        __cpuidex(r, 7, 0);
        avx2 = fma && (estado & 0x6) == 0x6 && ((r[1] >> 5) & 1);
        // Foundation, byte and word instructions, 256-bit forms, and VNNI.
        avx512 = avx2 && (estado & 0xE6) == 0xE6 && ((r[1] >> 16) & 1) && ((r[1] >> 30) & 1) &&
                 ((r[1] >> 31) & 1) && ((r[2] >> 11) & 1);
    }
#else
    __builtin_cpu_init();
    const bool sse41 = __builtin_cpu_supports("sse4.1");
    // The AVX2 level's weights use FMA, which every processor with AVX2 has.
    const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    const bool avx512 = avx2 && __builtin_cpu_supports("avx512f") &&
                        __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
                        __builtin_cpu_supports("avx512vnni");
#endif
    if (avx512) {
        return NivelSimd::avx512;
    }
    if (avx2) {
        return NivelSimd::avx2;
    }
    if (sse41) {
        return NivelSimd::sse41;
    }
    return NivelSimd::portable;
}

} // namespace

const Nucleos& nucleos_de(NivelSimd nivel) {
    switch (nivel) {
    case NivelSimd::avx512:
        return nucleos_avx512();
    case NivelSimd::avx2:
        return nucleos_avx2();
    case NivelSimd::sse41:
        return nucleos_sse41();
    default:
        return nucleos_portable();
    }
}

} // namespace remuestreo

NivelSimd nivel_simd_del_procesador() {
    static const NivelSimd nivel = remuestreo::detectar_nivel();
    return nivel;
}
