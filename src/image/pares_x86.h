// What the SSE4.1 and AVX2 kernels share, each file compiling its own copy with its own flags.
// They read the weights in halves (see capas.cpp).
#pragma once

#include "image/lanczos_interno.h"

#include <immintrin.h>

#include <cstring>

namespace remuestreo {

static inline int64_t leer64(const uint8_t* p) {
    int64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// Two RGBA pixels of a 128-bit lane, bytes 0-7 or 8-15, as 16-bit pairs R0 R1 G0 G1 B0 B1 A0 A1.
#define PARES_DE_PIXELES(d)                                                                        \
    d + 0, -1, d + 4, -1, d + 1, -1, d + 5, -1, d + 2, -1, d + 6, -1, d + 3, -1, d + 7, -1

static inline __m128i juntar_sse41(__m128i alto, __m128i bajo) {
    return _mm_add_epi32(_mm_slli_epi32(alto, BITS_BAJO), bajo);
}

static inline __m128i redondear_sse41(__m128i suma) {
    return _mm_srai_epi32(_mm_add_epi32(suma, _mm_set1_epi32(MEDIO)), BITS_PESO);
}

static inline void guardar_pixel_sse41(__m128i suma, uint8_t* d) {
    suma = redondear_sse41(suma);
    suma = _mm_packus_epi16(_mm_packs_epi32(suma, suma), suma);
    const int32_t v = _mm_cvtsi128_si32(suma);
    std::memcpy(d, &v, 4);
}

// The filter with a vector sine, for the AVX2 level (pesos_avx2.cpp).
void lanczos_avx2(double* x, int n);
bool normalizar_avx2(const double* k, int n, double ww, double margen, int32_t* pesos);

// SSE4.1's, for the AVX2 kernels' remainders.
void premultiplicar_sse41(const uint8_t* o, uint8_t* d, int n);
void vertical_sse41(const uint8_t* primera, ptrdiff_t paso, const Eje& e, int i, uint8_t* salida,
                    int bytes);

} // namespace remuestreo
