// The filter with a vector sine for the AVX2 level, compiled with AVX2 and FMA: the AVX-512
// code's arithmetic (pesos_avx512.cpp), operation for operation, four values at a time.
#include "image/lanczos_interno.h"
#include "image/seno_vectorial.h"

#include <immintrin.h>

#include <numbers>

namespace remuestreo {

namespace {

// seno_vectorial's operations on four lanes.
struct OperacionesAvx2 {
    using V = __m256d;
    static V todos(double x) { return _mm256_set1_pd(x); }
    static V mul(V a, V b) { return _mm256_mul_pd(a, b); }
    static V fmadd(V a, V b, V c) { return _mm256_fmadd_pd(a, b, c); }
    static V fnmadd(V a, V b, V c) { return _mm256_fnmadd_pd(a, b, c); }
    static V redondear(V a) {
        return _mm256_round_pd(a, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    }
    static V cuadrante(V n, V seno, V coseno) {
        // The quadrant's two low bits, each as a mask of all the 64 bits of its value.
        const __m256i c = _mm256_cvtepi32_epi64(_mm256_cvtpd_epi32(n));
        const __m256d impar = _mm256_castsi256_pd(
            _mm256_cmpeq_epi64(_mm256_and_si256(c, _mm256_set1_epi64x(1)), _mm256_set1_epi64x(1)));
        const __m256d negativo = _mm256_castsi256_pd(
            _mm256_cmpeq_epi64(_mm256_and_si256(c, _mm256_set1_epi64x(2)), _mm256_set1_epi64x(2)));
        const __m256d v = _mm256_blendv_pd(seno, coseno, impar);
        return _mm256_blendv_pd(v, _mm256_sub_pd(_mm256_setzero_pd(), v), negativo);
    }
};

// The first k of four 64-bit lanes, 1 <= k <= 4, as the masked loads take them.
inline __m256i primeros_avx2(int k) {
    return _mm256_cmpgt_epi64(_mm256_set1_epi64x(k), _mm256_setr_epi64x(0, 1, 2, 3));
}

} // namespace

void lanczos_avx2(double* x, int n) {
    const __m256d pi = _mm256_set1_pd(std::numbers::pi);
    const __m256d tercio = _mm256_set1_pd(1.0 / 3);
    for (int i = 0; i < n; i += 4) {
        const __m256i validos = primeros_avx2(n - i < 4 ? n - i : 4);
        const __m256d v = _mm256_maskload_pd(x + i, validos);
        const __m256d dentro = _mm256_and_pd(_mm256_cmp_pd(v, _mm256_set1_pd(-3.0), _CMP_GE_OQ),
                                             _mm256_cmp_pd(v, _mm256_set1_pd(3.0), _CMP_LT_OQ));
        // As lanczos_avx512.
        const __m256d y = _mm256_mul_pd(v, pi);
        const __m256d y3 = _mm256_mul_pd(y, tercio);
        const __m256d s = seno_vectorial<OperacionesAvx2>(y3);
        const __m256d s3 = _mm256_mul_pd(
            s, _mm256_fnmadd_pd(_mm256_set1_pd(4.0), _mm256_mul_pd(s, s), _mm256_set1_pd(3.0)));
        const __m256d k = _mm256_blendv_pd(
            _mm256_div_pd(_mm256_mul_pd(s3, s), _mm256_mul_pd(y, y3)), _mm256_set1_pd(1.0),
            _mm256_cmp_pd(v, _mm256_setzero_pd(), _CMP_EQ_OQ));
        _mm256_maskstore_pd(x + i, validos, _mm256_and_pd(dentro, k));
    }
}

// As normalizar_avx512.
bool normalizar_avx2(const double* k, int n, double ww, double margen, int32_t* pesos) {
    const __m256d inverso = _mm256_set1_pd(1.0 / (ww != 0.0 ? ww : 1.0));
    const __m256d signo = _mm256_set1_pd(-0.0);
    __m256d dudosos = _mm256_setzero_pd();
    for (int x = 0; x < n; x += 4) {
        const __m256i validos = primeros_avx2(n - x < 4 ? n - x : 4);
        const __m256d w = _mm256_mul_pd(_mm256_maskload_pd(k + x, validos), inverso);
        const __m256d f =
            _mm256_add_pd(_mm256_andnot_pd(signo, _mm256_mul_pd(w, _mm256_set1_pd(1 << BITS_PESO))),
                          _mm256_set1_pd(0.5));
        const __m128i r = _mm256_cvttpd_epi32(f);
        const __m256d resto = _mm256_sub_pd(f, _mm256_cvtepi32_pd(r));
        dudosos = _mm256_or_pd(
            dudosos,
            _mm256_and_pd(
                _mm256_castsi256_pd(validos),
                _mm256_or_pd(_mm256_cmp_pd(resto, _mm256_set1_pd(margen), _CMP_LT_OQ),
                             _mm256_cmp_pd(resto, _mm256_set1_pd(1.0 - margen), _CMP_GT_OQ))));
        // Negative weights: the 32-bit lanes of the four signs, taken from the high halves.
        const __m128i negativos = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(
            _mm256_castpd_si256(_mm256_cmp_pd(w, _mm256_setzero_pd(), _CMP_LT_OQ)),
            _mm256_setr_epi32(1, 3, 5, 7, 0, 0, 0, 0)));
        const __m128i con_signo = _mm_sub_epi32(_mm_xor_si128(r, negativos), negativos);
        const __m128i guardar = _mm256_castsi256_si128(
            _mm256_permutevar8x32_epi32(validos, _mm256_setr_epi32(1, 3, 5, 7, 0, 0, 0, 0)));
        _mm_maskstore_epi32(pesos + x, guardar, con_signo);
    }
    return _mm256_movemask_pd(dudosos) != 0;
}

} // namespace remuestreo
