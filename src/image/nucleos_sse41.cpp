// The SSE4.1 kernels, compiled with SSE4.1.
#include "image/pares_x86.h"

namespace remuestreo {

// ((t >> 8) + t) >> 8 as (t * 257) >> 16: with t = 256q + r, both are q plus the carry of q + r
// past 256, since 256(q + r) + r cannot carry further than (q + r) does.
void premultiplicar_sse41(const uint8_t* o, uint8_t* d, int n) {
    const __m128i cero = _mm_setzero_si128();
    const __m128i c128 = _mm_set1_epi16(128);
    const __m128i c257 = _mm_set1_epi16(257);
    const __m128i alfa = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i copia_alfa =
        _mm_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
    int x = 0;
    for (; x + 4 <= n; x += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(o + x * 4));
        __m128i lo = _mm_unpacklo_epi8(v, cero);
        __m128i hi = _mm_unpackhi_epi8(v, cero);
        lo = _mm_add_epi16(_mm_mullo_epi16(lo, _mm_shuffle_epi8(lo, copia_alfa)), c128);
        hi = _mm_add_epi16(_mm_mullo_epi16(hi, _mm_shuffle_epi8(hi, copia_alfa)), c128);
        lo = _mm_mulhi_epu16(lo, c257);
        hi = _mm_mulhi_epu16(hi, c257);
        const __m128i r = _mm_blendv_epi8(_mm_packus_epi16(lo, hi), v, alfa);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x * 4), r);
    }
    premultiplicar_portable(o + x * 4, d + x * 4, n - x);
}

// Four 24-bit pixels at a time, from 16 bytes that reach no further than the row.
void expandir_rgb_sse41(const uint8_t* o, uint8_t* d, int n) {
    const __m128i orden = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i alfa = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    int x = 0;
    for (; x + 6 <= n; x += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(o + x * 3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x * 4),
                         _mm_or_si128(_mm_shuffle_epi8(v, orden), alfa));
    }
    expandir_rgb_portable(o + x * 3, d + x * 4, n - x);
}

namespace {

// The SSE4.1 and AVX2 horizontal kernels filter FILAS rows at once, so that each load of weights
// serves them all; the remainder of a block uses the same code with FILAS = 1. A step takes two
// taps here and four with AVX2, reading up to RELLENO pixels past the last tap, where the weights
// are zero.
template <int FILAS>
void horizontal_sse41_filas(const uint8_t* const* filas, uint8_t* const* salidas, const Eje& e) {
    const __m128i orden = _mm_setr_epi8(PARES_DE_PIXELES(0));
    for (int i = 0; i < e.m; ++i) {
        const int32_t* w = &e.capas[static_cast<size_t>(i) * e.paso_capas];
        const ptrdiff_t desde = static_cast<ptrdiff_t>(e.inicio[i]) * 4;
        const int pasos = (e.cantidad[i] + 1) / 2;
        __m128i alto[FILAS], bajo[FILAS];
#pragma GCC unroll 4
        for (int r = 0; r < FILAS; ++r) {
            alto[r] = bajo[r] = _mm_setzero_si128();
        }
        for (int s = 0; s < pasos; ++s, w += 2) {
            const __m128i w_alto = _mm_set1_epi32(w[0]);
            const __m128i w_bajo = _mm_set1_epi32(w[1]);
#pragma GCC unroll 4
            for (int r = 0; r < FILAS; ++r) {
                const __m128i p =
                    _mm_shuffle_epi8(_mm_cvtsi64_si128(leer64(filas[r] + desde + s * 8)), orden);
                alto[r] = _mm_add_epi32(alto[r], _mm_madd_epi16(p, w_alto));
                bajo[r] = _mm_add_epi32(bajo[r], _mm_madd_epi16(p, w_bajo));
            }
        }
#pragma GCC unroll 4
        for (int r = 0; r < FILAS; ++r) {
            guardar_pixel_sse41(juntar_sse41(alto[r], bajo[r]), salidas[r] + i * 4);
        }
    }
}

void horizontal_sse41(const uint8_t* const* filas, uint8_t* const* salidas, int cuantas,
                      const Eje& e) {
    if (cuantas == FILAS_POR_PASO) {
        horizontal_sse41_filas<FILAS_POR_PASO>(filas, salidas, e);
        return;
    }
    for (int r = 0; r < cuantas; ++r) {
        horizontal_sse41_filas<1>(filas + r, salidas + r, e);
    }
}

} // namespace

// Two source rows at a time: their bytes interleaved and widened give the 16-bit pairs
// (row t, row t + 1) of four columns per 128-bit lane. An odd last row pairs with itself at
// weight 0. The interleaving and the packing both stay inside 128-bit lanes, so the columns come
// out in order. The last bytes, fewer than a vector, go to the next smaller kernel.
void vertical_sse41(const uint8_t* primera, ptrdiff_t paso, const Eje& e, int i, uint8_t* salida,
                    int bytes) {
    const __m128i cero = _mm_setzero_si128();
    const int cantidad = e.cantidad[i];
    const int32_t* pares = &e.capas[static_cast<size_t>(i) * e.paso_capas];
    int x = 0;
    for (; x + 16 <= bytes; x += 16) {
        __m128i alto[4], bajo[4];
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) {
            alto[k] = bajo[k] = cero;
        }
        const uint8_t* p = primera + x;
        for (int t = 0; t < cantidad; t += 2, p += 2 * paso) {
            const __m128i w_alto = _mm_set1_epi32(pares[t]);
            const __m128i w_bajo = _mm_set1_epi32(pares[t + 1]);
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i b =
                t + 1 < cantidad ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + paso)) : a;
            const __m128i mezcla[2] = {_mm_unpacklo_epi8(a, b), _mm_unpackhi_epi8(a, b)};
#pragma GCC unroll 4
            for (int k = 0; k < 4; ++k) {
                const __m128i v = k % 2 ? _mm_unpackhi_epi8(mezcla[k / 2], cero)
                                        : _mm_unpacklo_epi8(mezcla[k / 2], cero);
                alto[k] = _mm_add_epi32(alto[k], _mm_madd_epi16(v, w_alto));
                bajo[k] = _mm_add_epi32(bajo[k], _mm_madd_epi16(v, w_bajo));
            }
        }
        __m128i s[4];
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) {
            s[k] = redondear_sse41(juntar_sse41(alto[k], bajo[k]));
        }
        const __m128i r =
            _mm_packus_epi16(_mm_packs_epi32(s[0], s[1]), _mm_packs_epi32(s[2], s[3]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(salida + x), r);
    }
    if (x < bytes) {
        vertical_portable(primera + x, paso, e, i, salida + x, bytes - x);
    }
}

namespace {

constexpr FormaPesos PARES_H = {preparar_pares_h_128, repartir_pares, nullptr, nullptr};
constexpr FormaPesos PARES_V = {preparar_pares_v, repartir_pares, nullptr, nullptr};

} // namespace

const Nucleos& nucleos_sse41() {
    static constexpr Nucleos nucleos = {
        premultiplicar_sse41,
        POR_FILAS<premultiplicar_sse41, horizontal_sse41, despremultiplicar_portable>,
        POR_FILAS<expandir_rgb_sse41, horizontal_sse41, hacer_opaca>,
        vertical_sse41,
        nullptr,
        despremultiplicar_portable,
        &PARES_H,
        &PARES_V,
    };
    return nucleos;
}

} // namespace remuestreo
