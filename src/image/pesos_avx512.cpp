// The AVX-512 code of the weights, compiled with AVX-512 F, BW, VL and VNNI: the filter with a
// vector sine, and the weights as the kernels' signed bytes.
#include "image/avx512.h"
#include "image/seno_vectorial.h"

#include <numbers>

namespace remuestreo {

namespace {

// seno_vectorial's operations on eight lanes.
struct OperacionesAvx512 {
    using V = __m512d;
    static V todos(double x) { return _mm512_set1_pd(x); }
    static V mul(V a, V b) { return _mm512_mul_pd(a, b); }
    static V fmadd(V a, V b, V c) { return _mm512_fmadd_pd(a, b, c); }
    static V fnmadd(V a, V b, V c) { return _mm512_fnmadd_pd(a, b, c); }
    static V redondear(V a) {
        return _mm512_maskz_roundscale_pd(0xFF, a, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    }
    static V cuadrante(V n, V seno, V coseno) {
        const __m256i c = _mm512_maskz_cvtpd_epi32(0xFF, n);
        const __mmask8 impar = _mm256_test_epi32_mask(c, _mm256_set1_epi32(1));
        const __mmask8 negativo = _mm256_test_epi32_mask(c, _mm256_set1_epi32(2));
        const __m512d v = _mm512_mask_blend_pd(impar, seno, coseno);
        return _mm512_mask_sub_pd(v, negativo, _mm512_setzero_pd(), v);
    }
};

} // namespace

// lanczos() of each of the n values, in place, with the vector sine.
void lanczos_avx512(double* x, int n) {
    const __m512d pi = _mm512_set1_pd(std::numbers::pi);
    const __m512d tercio = _mm512_set1_pd(1.0 / 3);
    for (int i = 0; i < n; i += 8) {
        const __mmask8 validos = primeros<__mmask8>(menor(n - i, 8));
        const __m512d v = _mm512_maskz_loadu_pd(validos, x + i);
        const __mmask8 dentro = _mm512_cmp_pd_mask(v, _mm512_set1_pd(-3.0), _CMP_GE_OQ) &
                                _mm512_cmp_pd_mask(v, _mm512_set1_pd(3.0), _CMP_LT_OQ);
        // sinc(v) sinc(v / 3) from one sine, sin(3a) = sin(a) (3 - 4 sin(a)^2), and one
        // division; 1 at 0. Near the zeros of sin(3a) the difference is within a few units in
        // the last place of 1, far less than the weights' margin (see pesos.cpp).
        const __m512d y = _mm512_mul_pd(v, pi);
        const __m512d y3 = _mm512_mul_pd(y, tercio);
        const __m512d s = seno_vectorial<OperacionesAvx512>(y3);
        const __m512d s3 = _mm512_mul_pd(
            s, _mm512_fnmadd_pd(_mm512_set1_pd(4.0), _mm512_mul_pd(s, s), _mm512_set1_pd(3.0)));
        const __m512d k = _mm512_mask_blend_pd(
            _mm512_cmp_pd_mask(v, _mm512_setzero_pd(), _CMP_EQ_OQ),
            _mm512_div_pd(_mm512_mul_pd(s3, s), _mm512_mul_pd(y, y3)), _mm512_set1_pd(1.0));
        _mm512_mask_storeu_pd(x + i, validos, _mm512_maskz_mov_pd(dentro, k));
    }
}

// The weights k[x] / ww of n taps, times 2^BITS_PESO and rounded as llenar_eje rounds them, eight
// at a time, the division a product with 1 / ww: within a unit in the last place of the scalar
// one. True if one lies within `margen` of a half before rounding.
bool normalizar_avx512(const double* k, int n, double ww, double margen, int32_t* pesos) {
    const __m512d inverso = _mm512_set1_pd(1.0 / (ww != 0.0 ? ww : 1.0));
    __mmask8 dudosos = 0;
    for (int x = 0; x < n; x += 8) {
        const __mmask8 validos = primeros<__mmask8>(menor(n - x, 8));
        const __m512d w = _mm512_mul_pd(_mm512_maskz_loadu_pd(validos, k + x), inverso);
        const __m512d f = _mm512_add_pd(
            _mm512_abs_pd(_mm512_mul_pd(w, _mm512_set1_pd(1 << BITS_PESO))), _mm512_set1_pd(0.5));
        const __m256i r = _mm512_maskz_cvttpd_epi32(0xFF, f);
        const __m512d resto = _mm512_sub_pd(f, _mm512_maskz_cvtepi32_pd(0xFF, r));
        dudosos |=
            _mm512_mask_cmp_pd_mask(validos, resto, _mm512_set1_pd(margen), _CMP_LT_OQ) |
            _mm512_mask_cmp_pd_mask(validos, resto, _mm512_set1_pd(1.0 - margen), _CMP_GT_OQ);
        const __mmask8 negativos = _mm512_cmp_pd_mask(w, _mm512_setzero_pd(), _CMP_LT_OQ);
        _mm256_mask_storeu_epi32(pesos + x, validos,
                                 _mm256_mask_sub_epi32(r, negativos, _mm256_setzero_si256(), r));
    }
    return dudosos != 0;
}

namespace {

// The low byte of each 32-bit value, sign-extended.
inline __m512i byte_bajo_avx512(__m512i x) {
    return _mm512_maskz_srai_epi32(TODO_512, _mm512_maskz_slli_epi32(TODO_512, x, 24), 24);
}

// The kernels' weights: `desplazamiento` zeros, then the `cantidad` weights, in groups of four
// taps, each group as three 32-bit values whose bytes are its taps' digits d0, d1 and d2 of
// w = d2 * 2^16 + d1 * 2^8 + d0 in signed bytes. False if a weight needs more. With `altos`, the
// groups from the first to the last whose d2 bytes are not all zero.
bool digitos_avx512(const int32_t* pesos, int cantidad, int desplazamiento, int32_t* v,
                    Tramo* altos = nullptr) {
    const int grupos = (desplazamiento + cantidad + 3) / 4;
    Tramo tramo{grupos, 0};
    for (int g = 0; g < grupos; g += 4) {
        // Lane i holds tap g * 4 - desplazamiento + i.
        const int t = g * 4 - desplazamiento;
        const int desde = mayor(0, -t);
        const int hasta = menor(16, cantidad - t);
        const __mmask16 validos =
            static_cast<__mmask16>(((1u << hasta) - 1) & ~((1u << desde) - 1));
        const __m512i w = t < 0 ? _mm512_maskz_expandloadu_epi32(validos, pesos)
                                : _mm512_maskz_loadu_epi32(validos, pesos + t);
        const __m512i d0 = byte_bajo_avx512(w);
        const __m512i resto = _mm512_maskz_srai_epi32(TODO_512, _mm512_sub_epi32(w, d0), 8);
        const __m512i d1 = byte_bajo_avx512(resto);
        const __m512i d2 = _mm512_maskz_srai_epi32(TODO_512, _mm512_sub_epi32(resto, d1), 8);
        if (_mm512_cmplt_epi32_mask(d2, _mm512_set1_epi32(-128)) |
            _mm512_cmpgt_epi32_mask(d2, _mm512_set1_epi32(127))) {
            return false;
        }
        alignas(16) int32_t bytes[3][4];
        _mm_store_si128(reinterpret_cast<__m128i*>(bytes[0]),
                        _mm512_maskz_cvtepi32_epi8(TODO_512, d0));
        _mm_store_si128(reinterpret_cast<__m128i*>(bytes[1]),
                        _mm512_maskz_cvtepi32_epi8(TODO_512, d1));
        _mm_store_si128(reinterpret_cast<__m128i*>(bytes[2]),
                        _mm512_maskz_cvtepi32_epi8(TODO_512, d2));
        for (int j = 0; j < 4 && g + j < grupos; ++j) {
            for (int d = 0; d < 3; ++d) {
                v[(g + j) * 3 + d] = bytes[d][j];
            }
            if (bytes[2][j] != 0) {
                tramo.desde = menor(tramo.desde, g + j);
                tramo.hasta = g + j + 1;
            }
        }
    }
    if (altos) {
        *altos = tramo.hasta > 0 ? tramo : Tramo{};
    }
    return true;
}

} // namespace

bool repartir_digitos_v(Eje& e, int xx) {
    const size_t fila = static_cast<size_t>(xx) * e.paso;
    return digitos_avx512(&e.pesos[fila], e.cantidad[xx], 0,
                          &e.capas[static_cast<size_t>(xx) * e.paso_capas]);
}

bool repartir_digitos_h(Eje& e, int xx) {
    const size_t fila = static_cast<size_t>(xx) * e.paso;
    const int cantidad = e.cantidad[xx];
    // What 255 in every tap gives, in the kernels' wrapping 32-bit sums.
    uint32_t alfa = MEDIO;
    for (int t = 0; t < cantidad; ++t) {
        alfa += 255u * static_cast<uint32_t>(e.pesos[fila + t]);
    }
    e.alfa_opaca[xx] = recortar(static_cast<int32_t>(alfa));
    // Counted from the start of the group of four columns the first tap is in.
    return digitos_avx512(&e.pesos[fila], cantidad, e.inicio[xx] % 4,
                          &e.capas[static_cast<size_t>(xx) * e.paso_capas], &e.altos[xx]);
}

} // namespace remuestreo
