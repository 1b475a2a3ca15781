#include "image/lanczos.h"

#include "image/reparto.h"

#include <QMutex>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <numbers>
#include <optional>
#include <utility>
#include <vector>

#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__) || defined(_M_IX86)
#define LANCZOS_X86 1
#include <immintrin.h>
#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#endif
#else
#define LANCZOS_X86 0
#endif

// MSVC compiles vector intrinsics anywhere; GCC and clang want the target on the function.
#if defined(__GNUC__) || defined(__clang__)
#define CON_OBJETIVO(x) __attribute__((target(x)))
// For the pieces of the innermost loops, which GCC stops inlining once they are called from
// more than one place.
#define EN_LINEA __attribute__((always_inline)) inline
#else
#define CON_OBJETIVO(x)
#define EN_LINEA __forceinline
#endif

namespace {

constexpr int BITS_PESO = 22;
constexpr int32_t MEDIO = 1 << (BITS_PESO - 1);
// The SSE4.1 and AVX2 kernels split each weight in two halves of this many bits and over (see
// below).
constexpr int BITS_BAJO = 11;
constexpr uint32_t MASCARA_BAJO = (1u << BITS_BAJO) - 1;
// Rows the SSE4.1 and AVX2 horizontal kernels filter together.
constexpr int FILAS_POR_PASO = 4;
// Pixels of zeros after each premultiplied row, so vector loads of up to 16 taps may overrun.
constexpr int RELLENO = 16;
// The most rows any horizontal kernel takes at once.
constexpr int MAXIMO_FILAS_H = 16;
// Below this many multiply-adds a pass stays on the calling thread.
constexpr int64_t TRABAJO_MINIMO_HILOS = int64_t(1) << 22;

// The filter and its sampling are Pillow's, operation for operation, so that the rounded
// integer weights come out the same.
double sinc(double x) {
    if (x == 0.0) {
        return 1.0;
    }
    x = x * std::numbers::pi;
    return std::sin(x) / x;
}

double lanczos(double x) {
    if (-3.0 <= x && x < 3.0) {
        return sinc(x) * sinc(x / 3);
    }
    return 0.0;
}

// Groups [desde, hasta) of an output's.
struct Tramo {
    int desde = 0;
    int hasta = 0;
};

// Weights of one axis: output i reads `cantidad[i]` source pixels from `inicio[i]`, with weights
// at pesos[i * paso]. The vector kernels read them as 16-bit halves: `pares_v` holds, for each
// pair of taps, the alto and the bajo pair (vertical pass, at pares_v[i * paso]); `pares_h` the
// same in the order of the horizontal kernels' lanes, `paso_pares_h` values per output.
struct Eje {
    int n = 0;
    int m = 0;
    int paso = 0;
    std::vector<int> inicio;
    std::vector<int> cantidad;
    std::vector<int32_t> pesos;
    std::vector<int32_t> pares_v;
    std::vector<int32_t> pares_h;
    int paso_pares_h = 0;
    // How the weights are sampled, and for which kernels.
    double escala = 1.0;
    double soporte = 0.0;
    int ksize = 0;
    NivelSimd nivel = NivelSimd::portable;
    bool es_horizontal = false;
    // For AVX-512: the three signed bytes of each weight, for each group of four columns an
    // output reads three 32-bit values (d0, d1, d2 of its four taps), `paso_digitos_h` values
    // per output; `digitos_validos` is false when some weight does not fit in them.
    std::vector<int32_t> digitos_h;
    int paso_digitos_h = 0;
    bool digitos_validos = true;
    // The same bytes for the vertical pass: for each four taps, three 32-bit values (d0, d1, d2
    // of the four), at digitos_v[i * paso / 4 * 3].
    std::vector<int32_t> digitos_v;
    // For AVX-512's horizontal pass: output i's alpha where every source alpha is 255, and the
    // groups of four columns in which its d2 bytes are not all zero (d2 is 0 wherever a weight
    // is below 2^15 or so, as in the kernel's tails).
    std::vector<int32_t> alfa_opaca;
    std::vector<Tramo> altos_h;
};

inline uint8_t recortar(int32_t suma) {
    suma >>= BITS_PESO;
    return static_cast<uint8_t>(suma < 0 ? 0 : (suma > 255 ? 255 : suma));
}

// 255 * c / a, rounded down, for c <= 255 and 0 < a < 255 is (c * M) >> 16 with
// M = floor(255 * 2^16 / a) + 1: the product exceeds 255 * c / a by less than c / 2^16, which is
// below 1/a since c * a < 2^16, while the fraction of 255 * c / a is at most 1 - 1/a. c * M stays
// below 2^32. Alpha 0 and 255 leave the colour as it is, as in the reference: M = 2^16.
struct TablaReciprocos {
    uint32_t valor[256] = {};
    constexpr TablaReciprocos() {
        valor[0] = valor[255] = 1u << 16;
        for (unsigned a = 1; a < 255; ++a) {
            valor[a] = 255u * 65536u / a + 1;
        }
    }
};
constexpr TablaReciprocos RECIPROCOS;

void despremultiplicar_portable(uint8_t* p, int ancho) {
    for (int x = 0; x < ancho; ++x, p += 4) {
        const uint32_t m = RECIPROCOS.valor[p[3]];
        for (int c = 0; c < 3; ++c) {
            const uint32_t v = (p[c] * m) >> 16;
            p[c] = static_cast<uint8_t>(v > 255 ? 255 : v);
        }
    }
}

// ---- Portable kernels ----

void premultiplicar_portable(const uint8_t* o, uint8_t* d, int n) {
    for (int x = 0; x < n; ++x, o += 4, d += 4) {
        const unsigned a = o[3];
        for (int c = 0; c < 3; ++c) {
            const unsigned t = o[c] * a + 128;
            d[c] = static_cast<uint8_t>(((t >> 8) + t) >> 8);
        }
        d[3] = static_cast<uint8_t>(a);
    }
}

// A row of 24-bit pixels as RGBA: opaque, so premultiplied as it is.
void expandir_rgb_portable(const uint8_t* o, uint8_t* d, int n) {
    for (int x = 0; x < n; ++x, o += 3, d += 4) {
        d[0] = o[0];
        d[1] = o[1];
        d[2] = o[2];
        d[3] = 255;
    }
}

void horizontal_fila_portable(const uint8_t* fila, uint8_t* salida, const Eje& e) {
    for (int i = 0; i < e.m; ++i, salida += 4) {
        const uint8_t* p = fila + static_cast<ptrdiff_t>(e.inicio[i]) * 4;
        const int32_t* w = &e.pesos[static_cast<size_t>(i) * e.paso];
        int32_t s0 = MEDIO, s1 = MEDIO, s2 = MEDIO, s3 = MEDIO;
        for (int t = 0; t < e.cantidad[i]; ++t, p += 4) {
            s0 += p[0] * w[t];
            s1 += p[1] * w[t];
            s2 += p[2] * w[t];
            s3 += p[3] * w[t];
        }
        salida[0] = recortar(s0);
        salida[1] = recortar(s1);
        salida[2] = recortar(s2);
        salida[3] = recortar(s3);
    }
}

void horizontal_portable(const uint8_t* const* filas, uint8_t* const* salidas, int cuantas,
                         const Eje& e) {
    for (int r = 0; r < cuantas; ++r) {
        horizontal_fila_portable(filas[r], salidas[r], e);
    }
}

// Output row i of the vertical pass, `bytes` bytes from `primera`, the first source row it reads.
void vertical_portable(const uint8_t* primera, ptrdiff_t paso, const Eje& e, int i, uint8_t* salida,
                       int bytes) {
    const int32_t* w = &e.pesos[static_cast<size_t>(i) * e.paso];
    for (int x = 0; x < bytes; ++x) {
        int32_t s = MEDIO;
        const uint8_t* p = primera + x;
        for (int t = 0; t < e.cantidad[i]; ++t, p += paso) {
            s += *p * w[t];
        }
        salida[x] = recortar(s);
    }
}

// ---- x86 kernels ----
//
// A weight w is taken as alto * 2^11 + bajo with bajo in [0, 2^11): both halves fit 16 bits, so
// pmaddwd multiplies two taps of one channel at a time, and (sum of alto << 11) + sum of bajo
// gives the sum with 32-bit weights exactly, wrapping where the reference's int would.

#if LANCZOS_X86

inline int64_t leer64(const uint8_t* p) {
    int64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// 16-bit pairs (w[0], w[1]) of a tap pair, alto and bajo halves.
inline int32_t par_alto(int32_t a, int32_t b) {
    return static_cast<int32_t>((static_cast<uint32_t>(a >> BITS_BAJO) & 0xFFFF) |
                                (static_cast<uint32_t>(b >> BITS_BAJO) << 16));
}

inline int32_t par_bajo(int32_t a, int32_t b) {
    return static_cast<int32_t>((static_cast<uint32_t>(a) & MASCARA_BAJO) |
                                ((static_cast<uint32_t>(b) & MASCARA_BAJO) << 16));
}

// Two RGBA pixels of a 128-bit lane, bytes 0-7 or 8-15, as 16-bit pairs R0 R1 G0 G1 B0 B1 A0 A1.
#define PARES_DE_PIXELES(d)                                                                        \
    d + 0, -1, d + 4, -1, d + 1, -1, d + 5, -1, d + 2, -1, d + 6, -1, d + 3, -1, d + 7, -1

CON_OBJETIVO("sse4.1") inline __m128i juntar_sse41(__m128i alto, __m128i bajo) {
    return _mm_add_epi32(_mm_slli_epi32(alto, BITS_BAJO), bajo);
}

CON_OBJETIVO("sse4.1") inline __m128i redondear_sse41(__m128i suma) {
    return _mm_srai_epi32(_mm_add_epi32(suma, _mm_set1_epi32(MEDIO)), BITS_PESO);
}

CON_OBJETIVO("sse4.1") inline void guardar_pixel_sse41(__m128i suma, uint8_t* d) {
    suma = redondear_sse41(suma);
    suma = _mm_packus_epi16(_mm_packs_epi32(suma, suma), suma);
    const int32_t v = _mm_cvtsi128_si32(suma);
    std::memcpy(d, &v, 4);
}

// ((t >> 8) + t) >> 8 as (t * 257) >> 16: with t = 256q + r, both are q plus the carry of q + r
// past 256, since 256(q + r) + r cannot carry further than (q + r) does.
CON_OBJETIVO("sse4.1") void premultiplicar_sse41(const uint8_t* o, uint8_t* d, int n) {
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

// The SSE4.1 and AVX2 horizontal kernels filter FILAS rows at once, so that each load of weights
// serves them all; the remainder of a block uses the same code with FILAS = 1. A step takes two
// taps here and four with AVX2, reading up to RELLENO pixels past the last tap, where the weights
// are zero.
template <int FILAS>
CON_OBJETIVO("sse4.1")
void horizontal_sse41_filas(const uint8_t* const* filas, uint8_t* const* salidas, const Eje& e) {
    const __m128i orden = _mm_setr_epi8(PARES_DE_PIXELES(0));
    for (int i = 0; i < e.m; ++i) {
        const int32_t* w = &e.pares_h[static_cast<size_t>(i) * e.paso_pares_h];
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

CON_OBJETIVO("sse4.1")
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

// Two source rows at a time: their bytes interleaved and widened give the 16-bit pairs
// (row t, row t + 1) of four columns per 128-bit lane. An odd last row pairs with itself at
// weight 0. The interleaving and the packing both stay inside 128-bit lanes, so the columns come
// out in order. The last bytes, fewer than a vector, go to the next smaller kernel.
CON_OBJETIVO("sse4.1")
void vertical_sse41(const uint8_t* primera, ptrdiff_t paso, const Eje& e, int i, uint8_t* salida,
                    int bytes) {
    const __m128i cero = _mm_setzero_si128();
    const int cantidad = e.cantidad[i];
    const int32_t* pares = &e.pares_v[static_cast<size_t>(i) * e.paso];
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

CON_OBJETIVO("avx2") inline __m256i juntar_avx2(__m256i alto, __m256i bajo) {
    return _mm256_add_epi32(_mm256_slli_epi32(alto, BITS_BAJO), bajo);
}

CON_OBJETIVO("avx2") inline __m256i redondear_avx2(__m256i suma) {
    return _mm256_srai_epi32(_mm256_add_epi32(suma, _mm256_set1_epi32(MEDIO)), BITS_PESO);
}

CON_OBJETIVO("avx2") void premultiplicar_avx2(const uint8_t* o, uint8_t* d, int n) {
    const __m256i cero = _mm256_setzero_si256();
    const __m256i c128 = _mm256_set1_epi16(128);
    const __m256i c257 = _mm256_set1_epi16(257);
    const __m256i alfa = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256i copia_alfa =
        _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15, 6, 7, 6, 7, 6, 7,
                         6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(o + x * 4));
        __m256i lo = _mm256_unpacklo_epi8(v, cero);
        __m256i hi = _mm256_unpackhi_epi8(v, cero);
        lo = _mm256_add_epi16(_mm256_mullo_epi16(lo, _mm256_shuffle_epi8(lo, copia_alfa)), c128);
        hi = _mm256_add_epi16(_mm256_mullo_epi16(hi, _mm256_shuffle_epi8(hi, copia_alfa)), c128);
        lo = _mm256_mulhi_epu16(lo, c257);
        hi = _mm256_mulhi_epu16(hi, c257);
        const __m256i r = _mm256_blendv_epi8(_mm256_packus_epi16(lo, hi), v, alfa);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x * 4), r);
    }
    premultiplicar_sse41(o + x * 4, d + x * 4, n - x);
}

// Eight pixels at a time, the multiplier looked up by alpha with a gather.
CON_OBJETIVO("avx2") void despremultiplicar_avx2(uint8_t* p, int ancho) {
    const __m256i byte = _mm256_set1_epi32(0xFF);
    const __m256i tope = _mm256_set1_epi32(255);
    const int* tabla = reinterpret_cast<const int*>(RECIPROCOS.valor);
    int x = 0;
    for (; x + 8 <= ancho; x += 8, p += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i m = _mm256_i32gather_epi32(tabla, _mm256_srli_epi32(v, 24), 4);
        __m256i r = _mm256_and_si256(v, _mm256_set1_epi32(static_cast<int>(0xFF000000u)));
        for (int c = 0; c < 3; ++c) {
            const __m256i canal = _mm256_and_si256(_mm256_srli_epi32(v, 8 * c), byte);
            const __m256i valor =
                _mm256_min_epu32(_mm256_srli_epi32(_mm256_mullo_epi32(canal, m), 16), tope);
            r = _mm256_or_si256(r, _mm256_slli_epi32(valor, 8 * c));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), r);
    }
    despremultiplicar_portable(p, ancho - x);
}

// The 16 bytes of four pixels in both lanes; each lane takes its pair.
template <int FILAS>
CON_OBJETIVO("avx2")
void horizontal_avx2_filas(const uint8_t* const* filas, uint8_t* const* salidas, const Eje& e) {
    const __m256i orden = _mm256_setr_epi8(PARES_DE_PIXELES(0), PARES_DE_PIXELES(8));
    const __m256i a_carril_alto = _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1);
    const __m256i a_carril_bajo = _mm256_setr_epi32(2, 2, 2, 2, 3, 3, 3, 3);
    for (int i = 0; i < e.m; ++i) {
        const int32_t* w = &e.pares_h[static_cast<size_t>(i) * e.paso_pares_h];
        const ptrdiff_t desde = static_cast<ptrdiff_t>(e.inicio[i]) * 4;
        const int pasos = (e.cantidad[i] + 3) / 4;
        __m256i alto[FILAS], bajo[FILAS];
#pragma GCC unroll 4
        for (int r = 0; r < FILAS; ++r) {
            alto[r] = bajo[r] = _mm256_setzero_si256();
        }
        for (int s = 0; s < pasos; ++s, w += 4) {
            const __m256i cuatro =
                _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(w)));
            const __m256i w_alto = _mm256_permutevar8x32_epi32(cuatro, a_carril_alto);
            const __m256i w_bajo = _mm256_permutevar8x32_epi32(cuatro, a_carril_bajo);
#pragma GCC unroll 4
            for (int r = 0; r < FILAS; ++r) {
                const __m256i p = _mm256_shuffle_epi8(
                    _mm256_broadcastsi128_si256(_mm_loadu_si128(
                        reinterpret_cast<const __m128i*>(filas[r] + desde + s * 16))),
                    orden);
                alto[r] = _mm256_add_epi32(alto[r], _mm256_madd_epi16(p, w_alto));
                bajo[r] = _mm256_add_epi32(bajo[r], _mm256_madd_epi16(p, w_bajo));
            }
        }
#pragma GCC unroll 4
        for (int r = 0; r < FILAS; ++r) {
            const __m256i s = juntar_avx2(alto[r], bajo[r]);
            guardar_pixel_sse41(
                _mm_add_epi32(_mm256_castsi256_si128(s), _mm256_extracti128_si256(s, 1)),
                salidas[r] + i * 4);
        }
    }
}

CON_OBJETIVO("avx2")
void horizontal_avx2(const uint8_t* const* filas, uint8_t* const* salidas, int cuantas,
                     const Eje& e) {
    if (cuantas == FILAS_POR_PASO) {
        horizontal_avx2_filas<FILAS_POR_PASO>(filas, salidas, e);
        return;
    }
    for (int r = 0; r < cuantas; ++r) {
        horizontal_avx2_filas<1>(filas + r, salidas + r, e);
    }
}

// As vertical_sse41, 32 bytes at a time.
CON_OBJETIVO("avx2")
void vertical_avx2(const uint8_t* primera, ptrdiff_t paso, const Eje& e, int i, uint8_t* salida,
                   int bytes) {
    const __m256i cero = _mm256_setzero_si256();
    const int cantidad = e.cantidad[i];
    const int32_t* pares = &e.pares_v[static_cast<size_t>(i) * e.paso];
    int x = 0;
    for (; x + 32 <= bytes; x += 32) {
        __m256i alto[4], bajo[4];
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) {
            alto[k] = bajo[k] = cero;
        }
        const uint8_t* p = primera + x;
        for (int t = 0; t < cantidad; t += 2, p += 2 * paso) {
            const __m256i w_alto = _mm256_set1_epi32(pares[t]);
            const __m256i w_bajo = _mm256_set1_epi32(pares[t + 1]);
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
            const __m256i b = t + 1 < cantidad
                                  ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + paso))
                                  : a;
            const __m256i mezcla[2] = {_mm256_unpacklo_epi8(a, b), _mm256_unpackhi_epi8(a, b)};
#pragma GCC unroll 4
            for (int k = 0; k < 4; ++k) {
                const __m256i v = k % 2 ? _mm256_unpackhi_epi8(mezcla[k / 2], cero)
                                        : _mm256_unpacklo_epi8(mezcla[k / 2], cero);
                alto[k] = _mm256_add_epi32(alto[k], _mm256_madd_epi16(v, w_alto));
                bajo[k] = _mm256_add_epi32(bajo[k], _mm256_madd_epi16(v, w_bajo));
            }
        }
        __m256i s[4];
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) {
            s[k] = redondear_avx2(juntar_avx2(alto[k], bajo[k]));
        }
        const __m256i r =
            _mm256_packus_epi16(_mm256_packs_epi32(s[0], s[1]), _mm256_packs_epi32(s[2], s[3]));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(salida + x), r);
    }
    if (x < bytes) {
        vertical_sse41(primera + x, paso, e, i, salida + x, bytes - x);
    }
}

// AVX-512 with VNNI: vpdpbusd multiplies bytes and accumulates in one instruction. The masked
// forms of some intrinsics keep GCC 12 from warning about the undefined vectors inside its
// headers.
#define CON_AVX512 CON_OBJETIVO("avx512f,avx512bw,avx512vl,avx512vnni")
constexpr __mmask16 TODO_512 = 0xFFFF;
// The alpha bytes of sixteen pixels.
constexpr __mmask64 ALFAS_512 = 0x8888888888888888ull;

// A mask of its first k lanes (the bytes of a vector, for __mmask64), 1 <= k <= its width.
template <typename Mascara> inline Mascara primeros(int k) {
    return static_cast<Mascara>((uint64_t(1) << (k - 1) << 1) - 1);
}

// c * a / 255 rounded for the colour of sixteen pixels, as premultiplicar_avx2.
CON_AVX512 inline __m512i premultiplicado_avx512(__m512i v) {
    const __m512i cero = _mm512_setzero_si512();
    const __m512i c128 = _mm512_set1_epi16(128);
    const __m512i c257 = _mm512_set1_epi16(257);
    const __m512i copia_alfa = _mm512_maskz_broadcast_i32x4(
        TODO_512, _mm_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15));
    __m512i lo = _mm512_unpacklo_epi8(v, cero);
    __m512i hi = _mm512_unpackhi_epi8(v, cero);
    lo = _mm512_add_epi16(_mm512_mullo_epi16(lo, _mm512_shuffle_epi8(lo, copia_alfa)), c128);
    hi = _mm512_add_epi16(_mm512_mullo_epi16(hi, _mm512_shuffle_epi8(hi, copia_alfa)), c128);
    lo = _mm512_mulhi_epu16(lo, c257);
    hi = _mm512_mulhi_epu16(hi, c257);
    return _mm512_mask_blend_epi8(ALFAS_512, _mm512_packus_epi16(lo, hi), v);
}

CON_AVX512 void premultiplicar_avx512(const uint8_t* o, uint8_t* d, int n) {
    int x = 0;
    for (; x + 16 <= n; x += 16) {
        _mm512_storeu_si512(d + x * 4, premultiplicado_avx512(_mm512_loadu_si512(o + x * 4)));
    }
    premultiplicar_avx2(o + x * 4, d + x * 4, n - x);
}

// A vector of sums kept as three digit planes (sum of d2, of d1, of d0 with the rounding term in
// it): (d2 << 16) + (d1 << 8) + d0, shifted down.
CON_AVX512 inline __m512i suma_de_digitos_avx512(__m512i d0, __m512i d1, __m512i d2) {
    const __m512i suma =
        _mm512_add_epi32(_mm512_add_epi32(_mm512_maskz_slli_epi32(TODO_512, d2, 16),
                                          _mm512_maskz_slli_epi32(TODO_512, d1, 8)),
                         d0);
    return _mm512_maskz_srai_epi32(TODO_512, suma, BITS_PESO);
}

// Four such vectors clamped to 0..255 and packed as the pack instructions do: in each 128-bit
// lane, that lane's four values of vector 0, then of vectors 1, 2 and 3.
CON_AVX512 inline __m512i bytes_de_sumas_avx512(const __m512i s[4]) {
    return _mm512_packus_epi16(_mm512_packs_epi32(s[0], s[1]), _mm512_packs_epi32(s[2], s[3]));
}

// The bytes of four vectors of digit sums.
CON_AVX512 inline __m512i bytes_de_digitos_avx512(const __m512i d0[4], const __m512i d1[4],
                                                  const __m512i d2[4]) {
    __m512i s[4];
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
        s[k] = suma_de_digitos_avx512(d0[k], d1[k], d2[k]);
    }
    return bytes_de_sumas_avx512(s);
}

// The horizontal pass takes sixteen rows at a time. Their premultiplied pixels are first laid
// out in groups of four columns, 256 bytes a group: four vectors of four rows, each 128-bit lane
// one row's four pixels as R0 R1 R2 R3 G0 .. A3. vpdpbusd multiplies unsigned bytes by signed
// ones and adds four products into each 32-bit lane, so with a group's four weights in every
// lane it adds four taps of one channel of one row, and nothing is left to add across lanes at
// the end. Each weight is taken as three signed bytes, w = d2 * 2^16 + d1 * 2^8 + d0, and
// (sum of d2 << 16) + (sum of d1 << 8) + sum of d0 gives the sum exactly, wrapping as the 32-bit
// one does. An output's taps are counted from the start of the group its first one is in, with
// zero weights before it.
constexpr int FILAS_AVX512 = 16;
static_assert(FILAS_AVX512 <= MAXIMO_FILAS_H && FILAS_POR_PASO <= MAXIMO_FILAS_H);
constexpr int BYTES_GRUPO = 256;

int grupos_avx512(int n) {
    return (n + 15) / 16 * 4;
}

// The groups, then 64 bytes for each output's sixteen pixels.
size_t memoria_avx512(const Eje& e) {
    return static_cast<size_t>(grupos_avx512(e.n)) * BYTES_GRUPO + static_cast<size_t>(e.m) * 64;
}

// How far ahead of each row's loads the next bytes are asked from memory: the processor's own
// prefetching does not keep up with four rows read side by side.
constexpr int DISTANCIA = 512;

// Four rows' vectors, each 128-bit lane one group of four columns, as the four groups: group
// g's four rows, one to a lane. The lanes trade places as in a 4 x 4 transpose.
CON_AVX512 inline void carriles_en_grupos_avx512(const __m512i v[4], __m512i grupos[4]) {
    const __m512i t0 = _mm512_maskz_shuffle_i32x4(TODO_512, v[0], v[1], 0x44);
    const __m512i t1 = _mm512_maskz_shuffle_i32x4(TODO_512, v[0], v[1], 0xEE);
    const __m512i t2 = _mm512_maskz_shuffle_i32x4(TODO_512, v[2], v[3], 0x44);
    const __m512i t3 = _mm512_maskz_shuffle_i32x4(TODO_512, v[2], v[3], 0xEE);
    grupos[0] = _mm512_maskz_shuffle_i32x4(TODO_512, t0, t2, 0x88);
    grupos[1] = _mm512_maskz_shuffle_i32x4(TODO_512, t0, t2, 0xDD);
    grupos[2] = _mm512_maskz_shuffle_i32x4(TODO_512, t1, t3, 0x88);
    grupos[3] = _mm512_maskz_shuffle_i32x4(TODO_512, t1, t3, 0xDD);
}

// Sixteen premultiplied pixels of each of four rows as the four groups of four columns they
// fill.
CON_AVX512 inline void en_grupos_avx512(const __m512i filas[4], __m512i grupos[4]) {
    const __m512i trasponer = _mm512_maskz_broadcast_i32x4(
        TODO_512, _mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15));
    __m512i v[4];
#pragma GCC unroll 4
    for (int j = 0; j < 4; ++j) {
        v[j] = _mm512_shuffle_epi8(filas[j], trasponer);
    }
    carriles_en_grupos_avx512(v, grupos);
}

// Sixteen 24-bit pixels, the first 48 bytes of `v`, four to each 128-bit lane as
// R0 R1 R2 R3 G0 .. B3 and a dword of zeros where the alpha would be.
CON_AVX512 inline __m512i rgb_en_carriles_avx512(__m512i v) {
    const __m512i dwords = _mm512_setr_epi32(0, 1, 2, 0, 3, 4, 5, 0, 6, 7, 8, 0, 9, 10, 11, 0);
    const __m512i canales = _mm512_maskz_broadcast_i32x4(
        TODO_512, _mm_setr_epi8(0, 3, 6, 9, 1, 4, 7, 10, 2, 5, 8, 11, -1, -1, -1, -1));
    return _mm512_shuffle_epi8(_mm512_maskz_permutexvar_epi32(TODO_512, dwords, v), canales);
}

// The groups of `cuantas` rows, four rows at a time, so that each group gets its 64 bytes in one
// store. Rows past `cuantas` are zeros.
CON_AVX512 void agrupar_avx512(const uint8_t* const* fuente, int cuantas, int n, uint8_t* grupos) {
    const __m512i opaco = _mm512_set1_epi8(-1);
    for (int r0 = 0; r0 < FILAS_AVX512; r0 += 4) {
        uint8_t* destino = grupos + (r0 / 4) * 64;
        for (int x = 0; x < n; x += 16, destino += 4 * BYTES_GRUPO) {
            const __mmask64 validos = primeros<__mmask64>(std::min(n - x, 16) * 4);
            __m512i v[4];
#pragma GCC unroll 4
            for (int j = 0; j < 4; ++j) {
                if (r0 + j >= cuantas) {
                    v[j] = _mm512_setzero_si512();
                    continue;
                }
                const uint8_t* p = fuente[r0 + j] + x * 4;
                _mm_prefetch(reinterpret_cast<const char*>(p) + DISTANCIA, _MM_HINT_T0);
                v[j] = _mm512_maskz_loadu_epi8(validos, p);
                // Opaque pixels are their own premultiplied form.
                if (_mm512_mask_cmpneq_epi8_mask(validos & ALFAS_512, v[j], opaco)) {
                    v[j] = premultiplicado_avx512(v[j]);
                }
            }
            __m512i g[4];
            en_grupos_avx512(v, g);
#pragma GCC unroll 4
            for (int k = 0; k < 4; ++k) {
                _mm512_store_si512(destino + k * BYTES_GRUPO, g[k]);
            }
        }
    }
}

// Opaque rows need no alpha in the groups: each output's alpha is the same for every row, from
// its weights alone. Their groups are the four vectors above without the alpha dwords, the 48
// left in order in three vectors, 192 bytes a group.
constexpr int BYTES_GRUPO_OPACO = 192;

// agrupar_avx512 for rows all opaque, sixteen rows at each step of sixteen columns. False, with
// the groups unfinished, at the first pixel that is not opaque. With RGB the rows are 24-bit
// pixels, opaque by their format.
template <bool RGB>
CON_AVX512 bool agrupar_opacas_avx512(const uint8_t* const* fuente, int cuantas, int n,
                                      uint8_t* grupos) {
    constexpr int BYTES_PIXEL = RGB ? 3 : 4;
    const __m512i opaco = _mm512_set1_epi8(-1);
    // Dword t of the 48 comes from four-row vector t / 12, dword (t % 12 / 3) * 4 + t % 3.
    const __m512i sin_alfa[3] = {
        _mm512_setr_epi32(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 16, 17, 18, 20),
        _mm512_setr_epi32(5, 6, 8, 9, 10, 12, 13, 14, 16, 17, 18, 20, 21, 22, 24, 25),
        _mm512_setr_epi32(10, 12, 13, 14, 16, 17, 18, 20, 21, 22, 24, 25, 26, 28, 29, 30),
    };
    if constexpr (!RGB) {
        // A translucent edge on the right would only show at the end, after all the work: the
        // last sixteen pixels of each row are looked at first.
        const int ultimos = std::max(0, n - 16);
        const __mmask64 al_final = primeros<__mmask64>(std::min(n, 16) * 4);
        for (int r = 0; r < cuantas; ++r) {
            const __m512i v = _mm512_maskz_loadu_epi8(al_final, fuente[r] + ultimos * 4);
            if (_mm512_mask_cmpneq_epi8_mask(al_final & ALFAS_512, v, opaco)) {
                return false;
            }
        }
    }
    uint8_t* destino = grupos;
    for (int x = 0; x < n; x += 16, destino += 4 * BYTES_GRUPO_OPACO) {
        const __mmask64 validos = primeros<__mmask64>(std::min(n - x, 16) * BYTES_PIXEL);
        // q[c][g]: rows 4c to 4c + 3 of group g.
        __m512i q[4][4];
#pragma GCC unroll 4
        for (int c = 0; c < 4; ++c) {
            __m512i v[4];
#pragma GCC unroll 4
            for (int j = 0; j < 4; ++j) {
                if (4 * c + j >= cuantas) {
                    v[j] = _mm512_setzero_si512();
                    continue;
                }
                const uint8_t* p = fuente[4 * c + j] + x * BYTES_PIXEL;
                _mm_prefetch(reinterpret_cast<const char*>(p) + DISTANCIA, _MM_HINT_T0);
                v[j] = _mm512_maskz_loadu_epi8(validos, p);
                if constexpr (RGB) {
                    v[j] = rgb_en_carriles_avx512(v[j]);
                } else if (_mm512_mask_cmpneq_epi8_mask(validos & ALFAS_512, v[j], opaco)) {
                    return false;
                }
            }
            if constexpr (RGB) {
                carriles_en_grupos_avx512(v, q[c]);
            } else {
                en_grupos_avx512(v, q[c]);
            }
        }
#pragma GCC unroll 4
        for (int g = 0; g < 4; ++g) {
#pragma GCC unroll 3
            for (int k = 0; k < 3; ++k) {
                _mm512_store_si512(destino + g * BYTES_GRUPO_OPACO + 64 * k,
                                   _mm512_permutex2var_epi32(q[k][g], sin_alfa[k], q[k + 1][g]));
            }
        }
    }
    return true;
}

// The products of groups [desde, hasta) added to the digit sums, those of d2 only with CON_D2.
template <int VECTORES, bool CON_D2>
CON_AVX512 inline void sumar_grupos_avx512(const uint8_t* g, const int32_t* w, int desde, int hasta,
                                           __m512i d0[], __m512i d1[], __m512i d2[]) {
    g += static_cast<ptrdiff_t>(desde) * 64 * VECTORES;
    w += desde * 3;
#pragma GCC unroll 2
    for (int j = desde; j < hasta; ++j, g += 64 * VECTORES, w += 3) {
        const __m512i w0 = _mm512_set1_epi32(w[0]);
        const __m512i w1 = _mm512_set1_epi32(w[1]);
#pragma GCC unroll 4
        for (int k = 0; k < VECTORES; ++k) {
            const __m512i p = _mm512_load_si512(g + 64 * k);
            d0[k] = _mm512_dpbusd_epi32(d0[k], p, w0);
            d1[k] = _mm512_dpbusd_epi32(d1[k], p, w1);
            if constexpr (CON_D2) {
                d2[k] = _mm512_dpbusd_epi32(d2[k], p, _mm512_set1_epi32(w[2]));
            }
        }
    }
}

// One output pixel of the sixteen rows, row r's in 32-bit lane r, from `grupos` groups, whose
// d2 bytes are zero outside `altos`. VECTORES is 4 for the groups of agrupar_avx512, 3 for those
// of agrupar_opacas_avx512, whose output alpha is `alfa` in every row.
template <int VECTORES>
CON_AVX512 EN_LINEA __m512i salida_avx512(const uint8_t* g, const int32_t* w, int grupos,
                                          Tramo altos, int alfa) {
    __m512i d0[4], d1[4], d2[4];
#pragma GCC unroll 4
    for (int k = 0; k < VECTORES; ++k) {
        d0[k] = _mm512_set1_epi32(MEDIO);
        d1[k] = d2[k] = _mm512_setzero_si512();
    }
    sumar_grupos_avx512<VECTORES, false>(g, w, 0, altos.desde, d0, d1, d2);
    sumar_grupos_avx512<VECTORES, true>(g, w, altos.desde, altos.hasta, d0, d1, d2);
    sumar_grupos_avx512<VECTORES, false>(g, w, altos.hasta, grupos, d0, d1, d2);
    __m512i s[4];
#pragma GCC unroll 4
    for (int k = 0; k < VECTORES; ++k) {
        s[k] = suma_de_digitos_avx512(d0[k], d1[k], d2[k]);
    }
    if constexpr (VECTORES == 3) {
        // The 48 sums are the sixteen rows' colours, row after row. Packed to bytes with the
        // alpha as a fourth vector, dword 4k + v holds sums 16v + 4k to 16v + 4k + 3, and dword
        // 4k + 3 the alpha. Each 128-bit lane then takes the twelve bytes of its four rows and
        // an alpha, and spreads them to pixels.
        s[3] = _mm512_set1_epi32(alfa);
        const __m512i filas = _mm512_maskz_permutexvar_epi32(
            TODO_512, _mm512_setr_epi32(0, 4, 8, 3, 12, 1, 5, 3, 9, 13, 2, 3, 6, 10, 14, 3),
            bytes_de_sumas_avx512(s));
        const __m512i en_pixeles = _mm512_maskz_broadcast_i32x4(
            TODO_512, _mm_setr_epi8(0, 1, 2, 12, 3, 4, 5, 12, 6, 7, 8, 12, 9, 10, 11, 12));
        return _mm512_shuffle_epi8(filas, en_pixeles);
    }
    // After the packs, lane j holds rows j, 4 + j, 8 + j and 12 + j.
    const __m512i filas = bytes_de_sumas_avx512(s);
    const __m512i en_orden =
        _mm512_setr_epi32(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    return _mm512_maskz_permutexvar_epi32(TODO_512, en_orden, filas);
}

// Sixteen vectors of sixteen 32-bit values, transposed in place: at each step the off-diagonal
// blocks of each 2h x 2h block trade places.
CON_AVX512 EN_LINEA void trasponer_16x16_avx512(__m512i v[16]) {
#pragma GCC unroll 4
    for (int h = 8; h >= 1; h /= 2) {
        alignas(64) int32_t bajo[16], alto[16];
        for (int c = 0; c < 16; ++c) {
            bajo[c] = (c & h) ? 16 + c - h : c;
            alto[c] = (c & h) ? 16 + c : c + h;
        }
        const __m512i i_bajo = _mm512_load_si512(bajo);
        const __m512i i_alto = _mm512_load_si512(alto);
#pragma GCC unroll 16
        for (int i = 0; i < 16; ++i) {
            if (i & h) {
                continue;
            }
            const __m512i a = v[i];
            v[i] = _mm512_permutex2var_epi32(a, i_bajo, v[i + h]);
            v[i + h] = _mm512_permutex2var_epi32(a, i_alto, v[i + h]);
        }
    }
}

// With RGB the rows are 24-bit pixels.
template <bool RGB>
CON_AVX512 void horizontal_avx512(const uint8_t* const* fuente, uint8_t* const* salidas,
                                  int cuantas, const Eje& e, uint8_t* memoria) {
    uint8_t* const grupos = memoria;
    const bool opacas = agrupar_opacas_avx512<RGB>(fuente, cuantas, e.n, grupos);
    if constexpr (!RGB) {
        if (!opacas) {
            agrupar_avx512(fuente, cuantas, e.n, grupos);
        }
    }
    // Output i of the sixteen rows, at resultados[i].
    __m512i* const resultados =
        reinterpret_cast<__m512i*>(memoria + static_cast<size_t>(grupos_avx512(e.n)) * BYTES_GRUPO);
    for (int i = 0; i < e.m; ++i) {
        const int desplazamiento = e.inicio[i] % 4;
        const int cuantos = (desplazamiento + e.cantidad[i] + 3) / 4;
        const int32_t* w = &e.digitos_h[static_cast<size_t>(i) * e.paso_digitos_h];
        const ptrdiff_t grupo = e.inicio[i] / 4;
        const __m512i r =
            opacas ? salida_avx512<3>(grupos + grupo * BYTES_GRUPO_OPACO, w, cuantos, e.altos_h[i],
                                      e.alfa_opaca[i])
                   : salida_avx512<4>(grupos + grupo * BYTES_GRUPO, w, cuantos, e.altos_h[i], 0);
        _mm512_store_si512(resultados + i, r);
    }
    // Back to rows: sixteen outputs at a time through a transpose, the rest one by one.
    int i = 0;
    for (; i + 16 <= e.m; i += 16) {
        __m512i v[16];
#pragma GCC unroll 16
        for (int j = 0; j < 16; ++j) {
            v[j] = _mm512_load_si512(resultados + i + j);
        }
        trasponer_16x16_avx512(v);
        for (int r = 0; r < cuantas; ++r) {
            _mm512_storeu_si512(salidas[r] + i * 4, v[r]);
        }
    }
    const auto* valores = reinterpret_cast<const uint32_t*>(resultados);
    for (; i < e.m; ++i) {
        for (int r = 0; r < cuantas; ++r) {
            std::memcpy(salidas[r] + i * 4, &valores[i * 16 + r], 4);
        }
    }
}

// Four source rows at a time with vpdpbusd: their bytes interleaved give, in each 32-bit lane,
// one column of the four rows, and each weight is split in three signed bytes as in the
// horizontal kernel. Missing rows of the last four repeat the first at weight 0. 64 bytes at a
// time; the last bytes through masked loads and stores. PASOS, when not 0, is the number of
// steps (output i's taps over four, rounded up): with the loop unrolled GCC keeps the
// accumulators in place instead of copying them at every step.
template <int PASOS>
CON_AVX512 void vertical_avx512_pasos(const uint8_t* primera, ptrdiff_t paso, const Eje& e, int i,
                                      uint8_t* salida, int bytes) {
    const int cantidad = e.cantidad[i];
    const int hasta = PASOS ? 4 * PASOS : cantidad;
    const int32_t* digitos = &e.digitos_v[static_cast<size_t>(i) * e.paso / 4 * 3];
    for (int x = 0; x < bytes; x += 64) {
        const __mmask64 validos = primeros<__mmask64>(std::min(bytes - x, 64));
        __m512i d0[4], d1[4], d2[4];
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) {
            d0[k] = _mm512_set1_epi32(MEDIO);
            d1[k] = d2[k] = _mm512_setzero_si512();
        }
        const uint8_t* p = primera + x;
#pragma GCC unroll 5
        for (int t = 0; t < hasta; t += 4, p += 4 * paso) {
            const __m512i w0 = _mm512_set1_epi32(digitos[t / 4 * 3]);
            const __m512i w1 = _mm512_set1_epi32(digitos[t / 4 * 3 + 1]);
            // The taps far from the centre are small enough to need no third digit.
            const bool altos = digitos[t / 4 * 3 + 2] != 0;
            const __m512i w2 = _mm512_set1_epi32(digitos[t / 4 * 3 + 2]);
            __m512i f[4];
#pragma GCC unroll 4
            for (int j = 0; j < 4; ++j) {
                f[j] =
                    _mm512_maskz_loadu_epi8(validos, t + j < cantidad ? p + j * paso : primera + x);
            }
            const __m512i ab[2] = {_mm512_unpacklo_epi8(f[0], f[1]),
                                   _mm512_unpackhi_epi8(f[0], f[1])};
            const __m512i cd[2] = {_mm512_unpacklo_epi8(f[2], f[3]),
                                   _mm512_unpackhi_epi8(f[2], f[3])};
#pragma GCC unroll 4
            for (int k = 0; k < 4; ++k) {
                const __m512i v = k % 2 ? _mm512_unpackhi_epi16(ab[k / 2], cd[k / 2])
                                        : _mm512_unpacklo_epi16(ab[k / 2], cd[k / 2]);
                d0[k] = _mm512_dpbusd_epi32(d0[k], v, w0);
                d1[k] = _mm512_dpbusd_epi32(d1[k], v, w1);
                if (altos) {
                    d2[k] = _mm512_dpbusd_epi32(d2[k], v, w2);
                }
            }
        }
        _mm512_mask_storeu_epi8(salida + x, validos, bytes_de_digitos_avx512(d0, d1, d2));
    }
}

CON_AVX512 void vertical_avx512(const uint8_t* primera, ptrdiff_t paso, const Eje& e, int i,
                                uint8_t* salida, int bytes) {
    switch ((e.cantidad[i] + 3) / 4) {
    case 2:
        vertical_avx512_pasos<2>(primera, paso, e, i, salida, bytes);
        break;
    case 3:
        vertical_avx512_pasos<3>(primera, paso, e, i, salida, bytes);
        break;
    case 4:
        vertical_avx512_pasos<4>(primera, paso, e, i, salida, bytes);
        break;
    case 5:
        vertical_avx512_pasos<5>(primera, paso, e, i, salida, bytes);
        break;
    default:
        vertical_avx512_pasos<0>(primera, paso, e, i, salida, bytes);
    }
}

// Sixteen pixels at a time in single precision: 1 / a from vrcp14ps (relative error below
// 2^-14) and one Newton step is within 2e-7 of it relative, so c * 255 * (1 / a) is within 1e-4
// of 255 * c / a, whose fraction is a multiple of 1/a and so at most 1 - 1/254 when not zero;
// adding 1/1000 before truncating gives the quotient rounded down in every case. Alpha 0 and
// 255 keep the colour, and sixteen such pixels are left as they are.
CON_AVX512 void despremultiplicar_avx512(uint8_t* p, int ancho) {
    const __m512i byte = _mm512_set1_epi32(0xFF);
    const __m512i alfa = _mm512_set1_epi32(static_cast<int>(0xFF000000u));
    const __m512 margen = _mm512_set1_ps(1.0f / 1000);
    // Byte c of each pixel, widened to 32 bits.
    const __m512i canales[3] = {
        _mm512_set1_epi32(static_cast<int>(0xFFFFFF00u)),
        _mm512_set1_epi32(static_cast<int>(0xFFFFFF01u)),
        _mm512_set1_epi32(static_cast<int>(0xFFFFFF02u)),
    };
    const __m512i en_pixel = _mm512_setr_epi32(0, 4, 8, 12, 0, 4, 8, 12, 0, 4, 8, 12, 0, 4, 8, 12);
    for (int x = 0; x < ancho; x += 16, p += 64) {
        const __mmask16 validos = primeros<__mmask16>(std::min(ancho - x, 16));
        const __m512i v = _mm512_maskz_loadu_epi32(validos, p);
        const __m512i a = _mm512_maskz_srli_epi32(TODO_512, v, 24);
        const __mmask16 cambian =
            _mm512_mask_cmpneq_epi32_mask(validos, a, _mm512_setzero_si512()) &
            _mm512_cmpneq_epi32_mask(a, byte);
        if (!cambian) {
            continue;
        }
        const __m512 af = _mm512_maskz_cvtepi32_ps(TODO_512, a);
        const __m512 estimado = _mm512_maskz_rcp14_ps(TODO_512, af);
        const __m512 factor = _mm512_mul_ps(_mm512_mul_ps(estimado, _mm512_set1_ps(255.0f)),
                                            _mm512_fnmadd_ps(af, estimado, _mm512_set1_ps(2.0f)));
        __m512i valor[3];
#pragma GCC unroll 3
        for (int c = 0; c < 3; ++c) {
            const __m512i canal = _mm512_shuffle_epi8(v, _mm512_add_epi8(canales[c], en_pixel));
            const __m512 q =
                _mm512_fmadd_ps(_mm512_maskz_cvtepi32_ps(TODO_512, canal), factor, margen);
            valor[c] =
                _mm512_maskz_min_epi32(TODO_512, _mm512_maskz_cvttps_epi32(TODO_512, q), byte);
        }
        // (v & alfa) | R | G << 8 | B << 16.
        const __m512i color =
            _mm512_ternarylogic_epi32(valor[0], _mm512_maskz_slli_epi32(TODO_512, valor[1], 8),
                                      _mm512_maskz_slli_epi32(TODO_512, valor[2], 16), 0xFE);
        const __m512i r = _mm512_ternarylogic_epi32(v, alfa, color, 0xEA);
        _mm512_mask_storeu_epi32(p, validos, _mm512_mask_blend_epi32(cambian, v, r));
    }
}

// c[0] + c[1] z + ... + c[5] z^5.
CON_AVX512 inline __m512d polinomio_avx512(__m512d z, const double (&c)[6]) {
    __m512d p = _mm512_set1_pd(c[5]);
    for (int i = 4; i >= 0; --i) {
        p = _mm512_fmadd_pd(p, z, _mm512_set1_pd(c[i]));
    }
    return p;
}

// sin(y) for |y| up to a few times pi, within a few units in the last place of the true value:
// the argument is brought to [-pi/4, pi/4] around the nearest multiple of pi/2, whose first part
// has few enough bits that the product stays exact, and the sine or cosine of what is left comes
// from fdlibm's polynomials.
CON_AVX512 inline __m512d seno_avx512(__m512d y) {
    const __m512d n =
        _mm512_maskz_roundscale_pd(0xFF, _mm512_mul_pd(y, _mm512_set1_pd(2 / std::numbers::pi)),
                                   _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    __m512d r = _mm512_fnmadd_pd(n, _mm512_set1_pd(1.57079632673412561417e+00), y);
    r = _mm512_fnmadd_pd(n, _mm512_set1_pd(6.07710050650619224932e-11), r);
    const __m512d z = _mm512_mul_pd(r, r);
    const __m512d seno = _mm512_fmadd_pd(
        _mm512_mul_pd(r, z),
        polinomio_avx512(z, {-1.66666666666666324348e-01, 8.33333333332248946124e-03,
                             -1.98412698298579493134e-04, 2.75573137070700676789e-06,
                             -2.50507602534068634195e-08, 1.58969099521155010221e-10}),
        r);
    const __m512d coseno = _mm512_fmadd_pd(
        _mm512_mul_pd(z, z),
        polinomio_avx512(z, {4.16666666666666019037e-02, -1.38888888888741095749e-03,
                             2.48015872894767294178e-05, -2.75573143513906633035e-07,
                             2.08757232129817482790e-09, -1.13596475577881948265e-11}),
        _mm512_fnmadd_pd(z, _mm512_set1_pd(0.5), _mm512_set1_pd(1.0)));
    const __m256i cuadrante = _mm512_maskz_cvtpd_epi32(0xFF, n);
    const __mmask8 impar = _mm256_test_epi32_mask(cuadrante, _mm256_set1_epi32(1));
    const __mmask8 negativo = _mm256_test_epi32_mask(cuadrante, _mm256_set1_epi32(2));
    const __m512d v = _mm512_mask_blend_pd(impar, seno, coseno);
    return _mm512_mask_sub_pd(v, negativo, _mm512_setzero_pd(), v);
}

CON_AVX512 inline __m512d sinc_avx512(__m512d x) {
    const __m512d y = _mm512_mul_pd(x, _mm512_set1_pd(std::numbers::pi));
    return _mm512_mask_blend_pd(_mm512_cmp_pd_mask(x, _mm512_setzero_pd(), _CMP_EQ_OQ),
                                _mm512_div_pd(seno_avx512(y), y), _mm512_set1_pd(1.0));
}

// lanczos() of each of the n values, in place, with the sine above.
CON_AVX512 void lanczos_avx512(double* x, int n) {
    for (int i = 0; i < n; i += 8) {
        const __mmask8 validos = primeros<__mmask8>(std::min(n - i, 8));
        const __m512d v = _mm512_maskz_loadu_pd(validos, x + i);
        const __mmask8 dentro = _mm512_cmp_pd_mask(v, _mm512_set1_pd(-3.0), _CMP_GE_OQ) &
                                _mm512_cmp_pd_mask(v, _mm512_set1_pd(3.0), _CMP_LT_OQ);
        const __m512d k =
            _mm512_mul_pd(sinc_avx512(v), sinc_avx512(_mm512_div_pd(v, _mm512_set1_pd(3.0))));
        _mm512_mask_storeu_pd(x + i, validos, _mm512_maskz_mov_pd(dentro, k));
    }
}

// The weights k[x] / ww of n taps, times 2^BITS_PESO and rounded as llenar_eje rounds them, eight
// at a time: the same operations, each rounded as the scalar one is. True if one lies within
// `margen` of a half before rounding.
CON_AVX512 bool normalizar_avx512(const double* k, int n, double ww, double margen,
                                  int32_t* pesos) {
    const __m512d divisor = _mm512_set1_pd(ww != 0.0 ? ww : 1.0);
    __mmask8 dudosos = 0;
    for (int x = 0; x < n; x += 8) {
        const __mmask8 validos = primeros<__mmask8>(std::min(n - x, 8));
        const __m512d w = _mm512_div_pd(_mm512_maskz_loadu_pd(validos, k + x), divisor);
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

// The low byte of each 32-bit value, sign-extended.
CON_AVX512 inline __m512i byte_bajo_avx512(__m512i x) {
    return _mm512_maskz_srai_epi32(TODO_512, _mm512_maskz_slli_epi32(TODO_512, x, 24), 24);
}

// The kernels' weights: `desplazamiento` zeros, then the `cantidad` weights, in groups of four
// taps, each group as three 32-bit values whose bytes are its taps' digits d0, d1 and d2 of
// w = d2 * 2^16 + d1 * 2^8 + d0 in signed bytes. False if a weight needs more. With `altos`, the
// groups from the first to the last whose d2 bytes are not all zero.
CON_AVX512 bool digitos_avx512(const int32_t* pesos, int cantidad, int desplazamiento, int32_t* v,
                               Tramo* altos = nullptr) {
    const int grupos = (desplazamiento + cantidad + 3) / 4;
    Tramo tramo{grupos, 0};
    for (int g = 0; g < grupos; g += 4) {
        // Lane i holds tap g * 4 - desplazamiento + i.
        const int t = g * 4 - desplazamiento;
        const int desde = std::max(0, -t);
        const int hasta = std::min(16, cantidad - t);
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
                tramo.desde = std::min(tramo.desde, g + j);
                tramo.hasta = g + j + 1;
            }
        }
    }
    if (altos) {
        *altos = tramo.hasta > 0 ? tramo : Tramo{};
    }
    return true;
}

#undef CON_AVX512
#undef PARES_DE_PIXELES

#endif // LANCZOS_X86

// The horizontal pass: `filtrar` takes 1 to `filas` source rows (straight alpha) to premultiplied
// output rows, with `memoria(eje)` bytes of scratch aligned to 64 bytes, which hold whatever an
// earlier call left there.
struct PasoHorizontal {
    int filas;
    size_t (*memoria)(const Eje&);
    void (*filtrar)(const uint8_t* const*, uint8_t* const*, int, const Eje&, uint8_t*);
};

// Below AVX-512 the kernels read premultiplied rows padded with RELLENO pixels.
size_t memoria_filas(const Eje& e) {
    return FILAS_POR_PASO * (static_cast<size_t>(e.n) + RELLENO) * 4;
}

template <void (*PREMULTIPLICAR)(const uint8_t*, uint8_t*, int),
          void (*FILTRAR)(const uint8_t* const*, uint8_t* const*, int, const Eje&)>
void premultiplicar_y_filtrar(const uint8_t* const* fuente, uint8_t* const* salidas, int cuantas,
                              const Eje& e, uint8_t* memoria) {
    const size_t ancho = (static_cast<size_t>(e.n) + RELLENO) * 4;
    const uint8_t* filas[FILAS_POR_PASO];
    for (int j = 0; j < cuantas; ++j) {
        uint8_t* fila = memoria + j * ancho;
        PREMULTIPLICAR(fuente[j], fila, e.n);
        std::memset(fila + static_cast<size_t>(e.n) * 4, 0, RELLENO * 4);
        filas[j] = fila;
    }
    FILTRAR(filas, salidas, cuantas, e);
}

template <void (*PREMULTIPLICAR)(const uint8_t*, uint8_t*, int),
          void (*FILTRAR)(const uint8_t* const*, uint8_t* const*, int, const Eje&)>
constexpr PasoHorizontal POR_FILAS = {FILAS_POR_PASO, memoria_filas,
                                      premultiplicar_y_filtrar<PREMULTIPLICAR, FILTRAR>};

// `vertical` makes `bytes` bytes of output row i.
struct Nucleos {
    void (*premultiplicar)(const uint8_t*, uint8_t*, int);
    PasoHorizontal horizontal;
    // The same from rows of 24-bit pixels.
    PasoHorizontal horizontal_rgb;
    void (*vertical)(const uint8_t*, ptrdiff_t, const Eje&, int, uint8_t*, int);
    void (*despremultiplicar)(uint8_t*, int);
};

NivelSimd detectar_nivel() {
#if LANCZOS_X86
#if defined(_MSC_VER) && !defined(__clang__)
    int r[4];
    __cpuid(r, 0);
    const int hojas = r[0];
    __cpuid(r, 1);
    const bool sse41 = (r[2] >> 19) & 1;
    // The system must save the vector registers too: YMM state, and opmask plus ZMM state.
    const bool xsave = ((r[2] >> 27) & 1) && ((r[2] >> 28) & 1);
    const unsigned long long estado = xsave ? _xgetbv(0) : 0;
    bool avx2 = false;
    bool avx512 = false;
    if (hojas >= 7) {
        __cpuidex(r, 7, 0);
        avx2 = (estado & 0x6) == 0x6 && ((r[1] >> 5) & 1);
        // Foundation, byte and word instructions, 256-bit forms, and VNNI.
        avx512 = avx2 && (estado & 0xE6) == 0xE6 && ((r[1] >> 16) & 1) && ((r[1] >> 30) & 1) &&
                 ((r[1] >> 31) & 1) && ((r[2] >> 11) & 1);
    }
#else
    __builtin_cpu_init();
    const bool sse41 = __builtin_cpu_supports("sse4.1");
    const bool avx2 = __builtin_cpu_supports("avx2");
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
#endif
    return NivelSimd::portable;
}

std::atomic<int> nivel_pedido{static_cast<int>(NivelSimd::avx512)};
std::atomic<int> hilos_pedidos{0};

Nucleos nucleos_de(NivelSimd nivel) {
    switch (nivel) {
#if LANCZOS_X86
    case NivelSimd::avx512:
        return {premultiplicar_avx512,
                {FILAS_AVX512, memoria_avx512, horizontal_avx512<false>},
                {FILAS_AVX512, memoria_avx512, horizontal_avx512<true>},
                vertical_avx512,
                despremultiplicar_avx512};
    case NivelSimd::avx2:
        return {premultiplicar_avx2, POR_FILAS<premultiplicar_avx2, horizontal_avx2>,
                POR_FILAS<expandir_rgb_portable, horizontal_avx2>, vertical_avx2,
                despremultiplicar_avx2};
    case NivelSimd::sse41:
        return {premultiplicar_sse41, POR_FILAS<premultiplicar_sse41, horizontal_sse41>,
                POR_FILAS<expandir_rgb_portable, horizontal_sse41>, vertical_sse41,
                despremultiplicar_portable};
#endif
    default:
        return {premultiplicar_portable, POR_FILAS<premultiplicar_portable, horizontal_portable>,
                POR_FILAS<expandir_rgb_portable, horizontal_portable>, vertical_portable,
                despremultiplicar_portable};
    }
}

#if LANCZOS_X86
// 128-bit lanes of the SSE4.1 and AVX2 horizontal kernels' vectors, and the tap pair each lane
// holds. (AVX-512 lays its weights out by groups of columns.)
struct Carriles {
    int cuantos;
    int orden[2];
};

Carriles carriles_de(NivelSimd nivel) {
    return nivel == NivelSimd::avx2 ? Carriles{2, {0, 1}} : Carriles{1, {0}};
}
#endif

NivelSimd nivel_en_uso() {
    return std::min(nivel_simd_del_procesador(), static_cast<NivelSimd>(nivel_pedido.load()));
}

int hilos_disponibles() {
    const int pedidos = hilos_pedidos.load();
    return pedidos > 0 ? pedidos : std::max(QThread::idealThreadCount(), 1);
}

// Buffers aligned to 64 bytes, kept from one call to the next: a live resize asks for a slightly
// larger output image at every frame, and fresh pages from the system, which it zeroes, cost a
// good part of the work. A few blocks of up to MAXIMO_GUARDADO bytes are kept, and each request
// takes the smallest that is large enough. A block holds whatever was last written to it: every
// pass writes what it later reads.
class Memoria {
public:
    explicit Memoria(size_t bytes) {
        {
            Guardados& g = guardados();
            const QMutexLocker cerrojo(&g.mutex);
            auto mejor = g.bloques.end();
            for (auto b = g.bloques.begin(); b != g.bloques.end(); ++b) {
                if ((*b)->bytes >= bytes &&
                    (mejor == g.bloques.end() || (*b)->bytes < (*mejor)->bytes)) {
                    mejor = b;
                }
            }
            if (mejor != g.bloques.end()) {
                bloque = std::move(*mejor);
                g.bloques.erase(mejor);
                return;
            }
        }
        // Room to grow, so that a drag that makes the image a little larger each time does not
        // allocate each time.
        const size_t pedidos = bytes <= MAXIMO_GUARDADO ? bytes + bytes / 2 : bytes;
        bloque.reset(new (std::nothrow) Bloque);
        if (bloque) {
            bloque->datos.reset(new (std::nothrow) uint8_t[pedidos + 63]);
            bloque->bytes = pedidos;
            if (!bloque->datos) {
                bloque.reset();
            }
        }
    }
    ~Memoria() { devolver(std::move(bloque)); }
    Memoria(const Memoria&) = delete;
    Memoria& operator=(const Memoria&) = delete;

    // An image on the block, ancho * 4 bytes a row, which gives the block back when its last copy
    // goes. Null if the memory could not be had.
    QImage imagen(int ancho, int alto, QImage::Format formato) {
        uint8_t* const p = datos();
        if (!p) {
            return QImage();
        }
        QImage resultado(
            p, ancho, alto, static_cast<qsizetype>(ancho) * 4, formato,
            [](void* b) { devolver(std::unique_ptr<Bloque>(static_cast<Bloque*>(b))); },
            bloque.get());
        if (!resultado.isNull()) {
            bloque.release();
        }
        return resultado;
    }

    // Null if the memory could not be had.
    uint8_t* datos() const {
        if (!bloque) {
            return nullptr;
        }
        uint8_t* p = bloque->datos.get();
        return p + (-reinterpret_cast<uintptr_t>(p) & 63);
    }

private:
    static constexpr size_t MAXIMO_GUARDADO = size_t(64) << 20;
    // Enough for the last two output images and, for two threads, their windows and groups, or
    // the intermediate image; no more than twice MAXIMO_GUARDADO in all.
    static constexpr size_t GUARDADOS = 8;
    struct Bloque {
        std::unique_ptr<uint8_t[]> datos;
        size_t bytes = 0;
    };
    struct Guardados {
        QMutex mutex;
        std::vector<std::unique_ptr<Bloque>> bloques;
    };
    // Never destroyed: an image may give its block back after the program's statics are gone.
    static Guardados& guardados() {
        static Guardados* const g = new Guardados;
        return *g;
    }
    static void devolver(std::unique_ptr<Bloque> b) {
        if (!b || b->bytes > MAXIMO_GUARDADO) {
            return;
        }
        Guardados& g = guardados();
        const QMutexLocker cerrojo(&g.mutex);
        g.bloques.push_back(std::move(b));
        size_t total = 0;
        for (const auto& bloque : g.bloques) {
            total += bloque->bytes;
        }
        // The ones given back longest ago go first.
        while (g.bloques.size() > GUARDADOS || total > 2 * MAXIMO_GUARDADO) {
            total -= g.bloques.front()->bytes;
            g.bloques.erase(g.bloques.begin());
        }
    }
    std::unique_ptr<Bloque> bloque;
};

// The size of one block of a pass, in rows or columns rounded up to `multiplo`: the pass is cut
// into a few blocks per thread, so that threads that run unevenly still finish together.
int tamano_bloque(int total, int hilos, int multiplo) {
    const int bloques = std::max(1, hilos * 6);
    int bloque = (total + bloques - 1) / bloques;
    bloque = (bloque + multiplo - 1) / multiplo * multiplo;
    return std::max(bloque, multiplo);
}

int hilos_para(int64_t trabajo) {
    return trabajo < TRABAJO_MINIMO_HILOS ? 1 : hilos_disponibles();
}

// Below this many taps the weights are computed on the calling thread.
constexpr int64_t TAPS_MINIMOS_HILOS = 8192;
constexpr double SOPORTE_MAXIMO = 1 << 26;

#if LANCZOS_X86
// Row xx's weights in the layouts the vector kernels read; false if they do not fit.
bool repartir_pares(Eje& eje, int xx, const Carriles* carriles) {
    const size_t fila = static_cast<size_t>(xx) * eje.paso;
    const int cantidad = eje.cantidad[xx];
    const auto peso = [&](int t) {
        return t < cantidad ? eje.pesos[fila + t] : 0;
    };
    if (!carriles && !eje.digitos_v.empty()) {
        return digitos_avx512(&eje.pesos[fila], cantidad, 0, &eje.digitos_v[fila / 4 * 3]);
    }
    if (!carriles) {
        for (int t = 0; t < cantidad; t += 2) {
            eje.pares_v[fila + t] = par_alto(peso(t), peso(t + 1));
            eje.pares_v[fila + t + 1] = par_bajo(peso(t), peso(t + 1));
        }
        return true;
    }
    if (!eje.digitos_h.empty()) {
        // What 255 in every tap gives, in the kernels' wrapping 32-bit sums.
        uint32_t alfa = MEDIO;
        for (int t = 0; t < cantidad; ++t) {
            alfa += 255u * static_cast<uint32_t>(eje.pesos[fila + t]);
        }
        eje.alfa_opaca[xx] = recortar(static_cast<int32_t>(alfa));
        // Counted from the start of the group of four columns the first tap is in.
        return digitos_avx512(&eje.pesos[fila], cantidad, eje.inicio[xx] % 4,
                              &eje.digitos_h[static_cast<size_t>(xx) * eje.paso_digitos_h],
                              &eje.altos_h[xx]);
    }
    // Per step, the alto pairs of the lanes in order, then their bajo pairs; the kernels spread
    // each pair over its lane's four channels.
    const int cuantos = carriles->cuantos;
    int32_t* v = &eje.pares_h[static_cast<size_t>(xx) * eje.paso_pares_h];
    for (int s = 0; s * 2 * cuantos < cantidad; ++s, v += 2 * cuantos) {
        for (int j = 0; j < cuantos; ++j) {
            const int t = s * 2 * cuantos + 2 * carriles->orden[j];
            v[j] = par_alto(peso(t), peso(t + 1));
            v[cuantos + j] = par_bajo(peso(t), peso(t + 1));
        }
    }
    return true;
}
#endif

// The sizes of an axis and room for its weights; `nivel` decides which layouts of them are made:
// the vertical pass's, or the horizontal one's.
Eje preparar_eje(int n, int m, NivelSimd nivel, bool es_horizontal) {
    Eje eje;
    eje.n = n;
    eje.m = m;
    eje.nivel = nivel;
    eje.es_horizontal = es_horizontal;
    const double scale = static_cast<double>(n) / m;
    const double filterscale = scale < 1.0 ? 1.0 : scale;
    const double support = 3.0 * filterscale;
    // Keeps tap counts and offsets well inside int; only absurd shrinks reach this.
    if (support > SOPORTE_MAXIMO) {
        throw std::bad_alloc();
    }
    const int ksize = static_cast<int>(std::ceil(support)) * 2 + 1;
    eje.escala = scale;
    eje.soporte = support;
    eje.ksize = ksize;
    eje.paso = (ksize + 3) / 4 * 4;
    eje.inicio.resize(m);
    eje.cantidad.resize(m);
    eje.pesos.assign(static_cast<size_t>(m) * eje.paso, 0);
#if LANCZOS_X86
    const Carriles carriles = carriles_de(nivel);
    if (nivel != NivelSimd::portable) {
        if (es_horizontal) {
            if (nivel == NivelSimd::avx512) {
                // Up to three zero weights before the first tap.
                eje.paso_digitos_h = (ksize + 3 + 3) / 4 * 3;
                eje.digitos_h.assign(static_cast<size_t>(m) * eje.paso_digitos_h, 0);
                eje.alfa_opaca.assign(m, 0);
                eje.altos_h.assign(m, Tramo{});
            } else {
                const int taps = 2 * carriles.cuantos;
                eje.paso_pares_h = (ksize + taps - 1) / taps * taps;
                eje.pares_h.assign(static_cast<size_t>(m) * eje.paso_pares_h, 0);
            }
        } else if (nivel == NivelSimd::avx512) {
            eje.digitos_v.assign(eje.pesos.size() / 4 * 3, 0);
        } else {
            eje.pares_v.assign(eje.pesos.size(), 0);
        }
    }
#endif
    return eje;
}

// Whether output xx of `otro`, an axis of the same scale, has the same taps as output xx of
// `eje`: all but the last few outputs of a resize that keeps the aspect ratio.
bool misma_salida(const Eje& eje, const Eje* otro, int xx) {
    if (!otro || xx >= otro->m) {
        return false;
    }
    const double center = (xx + 0.5) * eje.escala;
    const int xmax = static_cast<int>(center + eje.soporte + 0.5);
    return std::min(xmax, eje.n) == std::min(xmax, otro->n);
}

// How near a weight before rounding, times 2^BITS_PESO, may come to a half and still be taken
// from the vector sine: its error is far below 1e-7, and about one tap in 30000 comes this near.
constexpr double MARGEN_MEDIO = 1.0 / (1 << 16);

// Outputs [desde, hasta) of a prepared axis; false if a weight does not fit the layout. With
// `copia`, an axis of the same scale, its outputs that have the same taps are filled too (their
// sines cost as much as the rest of the work on the weights), `cabe_copia` false if they do not
// fit; with `hecho`, the axis of which `eje` is the copy, those outputs are left alone.
bool llenar_eje(Eje& eje, int desde, int hasta, Eje* copia = nullptr, bool* cabe_copia = nullptr,
                const Eje* hecho = nullptr) {
    const int n = eje.n;
    const double scale = eje.escala;
    const double support = eje.soporte;
    const double ss = 1.0 / (scale < 1.0 ? 1.0 : scale);
    bool cabe = true;
#if LANCZOS_X86
    const Carriles carriles = carriles_de(eje.nivel);
    const Carriles* por_carriles = eje.es_horizontal ? &carriles : nullptr;
    const Carriles* por_carriles_copia = nullptr;
    Carriles carriles_copia;
    if (copia) {
        carriles_copia = carriles_de(copia->nivel);
        por_carriles_copia = copia->es_horizontal ? &carriles_copia : nullptr;
    }
#endif
    std::vector<double> k(eje.ksize);
    for (int xx = desde; xx < hasta; ++xx) {
        if (misma_salida(eje, hecho, xx)) {
            continue;
        }
        const double center = (xx + 0.5) * scale;
        const int xmin = std::max(static_cast<int>(center - support + 0.5), 0);
        const int xmax = std::min(static_cast<int>(center + support + 0.5), n) - xmin;
        const size_t fila = static_cast<size_t>(xx) * eje.paso;
        // The vector sine is within a few units in the last place of the C library's, so the
        // rounded weights come out the same unless one lies almost on a half, or a small sum
        // magnifies the difference: then the output is done again with the C library's.
        for (bool rapido = LANCZOS_X86 && eje.nivel == NivelSimd::avx512;; rapido = false) {
            for (int x = 0; x < xmax; ++x) {
                k[x] = (x + xmin - center + 0.5) * ss;
            }
#if LANCZOS_X86
            if (rapido) {
                lanczos_avx512(k.data(), xmax);
            }
#endif
            if (!rapido) {
                for (int x = 0; x < xmax; ++x) {
                    k[x] = lanczos(k[x]);
                }
            }
            double ww = 0.0;
            for (int x = 0; x < xmax; ++x) {
                ww += k[x];
            }
#if LANCZOS_X86
            if (rapido) {
                if (std::abs(ww) >= 0.5 &&
                    !normalizar_avx512(k.data(), xmax, ww, MARGEN_MEDIO, &eje.pesos[fila])) {
                    break;
                }
                continue;
            }
#endif
            for (int x = 0; x < xmax; ++x) {
                const double w = ww != 0.0 ? k[x] / ww : k[x];
                // v = w * 2^BITS_PESO to the nearest integer, halves away from zero, as
                // (int)(v + 0.5) and (int)(v - 0.5) do for either sign.
                const int32_t r = static_cast<int32_t>(std::abs(w * (1 << BITS_PESO)) + 0.5);
                eje.pesos[fila + x] = w < 0 ? -r : r;
            }
            break;
        }
        eje.inicio[xx] = xmin;
        eje.cantidad[xx] = xmax;
#if LANCZOS_X86
        if (eje.nivel != NivelSimd::portable && !repartir_pares(eje, xx, por_carriles)) {
            cabe = false;
        }
#endif
        if (misma_salida(eje, copia, xx)) {
            std::copy_n(&eje.pesos[fila], xmax,
                        &copia->pesos[static_cast<size_t>(xx) * copia->paso]);
            copia->inicio[xx] = xmin;
            copia->cantidad[xx] = xmax;
#if LANCZOS_X86
            if (copia->nivel != NivelSimd::portable &&
                !repartir_pares(*copia, xx, por_carriles_copia)) {
                *cabe_copia = false;
            }
#endif
        }
    }
    return cabe;
}

// Each tap costs two sines and a division; long kernels make this a visible part of the call,
// so the outputs of both axes are shared among the threads, which start once for the two.
void llenar_ejes(Eje* a, Eje* b) {
    const int total = a->m + b->m;
    const int64_t taps = int64_t(a->m) * a->ksize + int64_t(b->m) * b->ksize;
    const int hilos = taps < TAPS_MINIMOS_HILOS ? 1 : hilos_disponibles();
    std::atomic<bool> cabe_a{true}, cabe_b{true};
    const bool compartir = a->m > 0 && b->m > 0 && a->escala == b->escala &&
                           a->soporte == b->soporte && a->nivel == b->nivel;
    const bool bien =
        en_paralelo(total, tamano_bloque(total, hilos, 1), hilos, [&](int desde, int hasta) {
            bool cabe_copia = true;
            if (desde < a->m && !llenar_eje(*a, desde, std::min(hasta, a->m),
                                            compartir ? b : nullptr, &cabe_copia)) {
                cabe_a = false;
            }
            if (hasta > a->m && !llenar_eje(*b, std::max(desde, a->m) - a->m, hasta - a->m, nullptr,
                                            nullptr, compartir ? a : nullptr)) {
                cabe_b = false;
            }
            if (!cabe_copia) {
                cabe_b = false;
            }
            return true;
        });
    if (!bien) {
        throw std::bad_alloc();
    }
    a->digitos_validos = cabe_a;
    b->digitos_validos = cabe_b;
}

Eje calcular_eje(int n, int m, NivelSimd nivel, bool es_horizontal) {
    Eje eje = preparar_eje(n, m, nivel, es_horizontal);
    Eje nada;
    llenar_ejes(&eje, &nada);
    return eje;
}

// The horizontal pass over `cuantas` rows, at most a step's, from `fuente` to `destino`: rows
// `paso_fuente` and `paso_destino` bytes apart.
void filtrar_filas(const PasoHorizontal& paso_h, const Eje& eje_x, const uint8_t* fuente,
                   ptrdiff_t paso_fuente, uint8_t* destino, ptrdiff_t paso_destino, int cuantas,
                   uint8_t* memoria) {
    const uint8_t* fuentes[MAXIMO_FILAS_H];
    uint8_t* salidas[MAXIMO_FILAS_H];
    for (int j = 0; j < cuantas; ++j) {
        fuentes[j] = fuente + j * paso_fuente;
        salidas[j] = destino + j * paso_destino;
    }
    paso_h.filtrar(fuentes, salidas, cuantas, eje_x, memoria);
}

// The bytes from one row to the next of the horizontal pass's output, `ancho` pixels a row: whole
// cache lines, so that its vector stores each fill one instead of straddling two.
ptrdiff_t paso_alineado(int ancho) {
    return (static_cast<ptrdiff_t>(ancho) * 4 + 63) / 64 * 64;
}

// Both passes, a run of output rows at a time. The horizontal pass's rows go to a window a few
// kernels tall, and the vertical pass reads them from there while they are still in the cache:
// an intermediate image of the whole height would go out to memory and come back, a third as
// much traffic again as the source for a camera photo shrunk to a cover. When the window is
// full, the rows still to be read move to its top. The rows two runs share are filtered by
// both, so a run is cut only where its lower half is worth two kernels' height of them.
bool ambas_pasadas(const QImage& fuente, const Eje& eje_x, const Eje& eje_y, const Nucleos& k,
                   int hilos, QImage& salida) {
    const PasoHorizontal& paso_h = k.horizontal;
    const int mx = eje_x.m;
    const int my = eje_y.m;
    const ptrdiff_t paso_ventana = paso_alineado(mx);
    const uint8_t* const bits_fuente = fuente.constBits();
    const ptrdiff_t paso_fuente = fuente.bytesPerLine();
    uint8_t* const bits_salida = salida.bits();
    const ptrdiff_t paso_salida = salida.bytesPerLine();
    const int minimo = static_cast<int>(int64_t(eje_y.ksize) * 2 * my / eje_y.n);
    return en_paralelo_por_rachas(my, hilos, minimo, [&](Racha& racha) {
        const int i0 = racha.siguiente();
        if (i0 < 0) {
            return true;
        }
        const int primera = eje_y.inicio[i0];
        // The run may lose rows at its bottom while it goes; these are the most it can have.
        const int ultima = eje_y.inicio[racha.hasta() - 1] + eje_y.cantidad[racha.hasta() - 1];
        // Room for any output's rows and a step of the horizontal pass after them.
        const int capacidad = std::min(ultima - primera, 4 * (eje_y.ksize + paso_h.filas));
        const Memoria ventana(static_cast<size_t>(capacidad) * paso_ventana);
        const Memoria reserva(paso_h.memoria(eje_x));
        uint8_t* const filas = ventana.datos();
        uint8_t* const memoria = reserva.datos();
        if (!filas || !memoria) {
            return false;
        }
        // The window holds source rows [arriba, hechas).
        int arriba = primera;
        int hechas = primera;
        for (int i = i0; i >= 0; i = racha.siguiente()) {
            const int desde = eje_y.inicio[i];
            const int hasta = desde + eje_y.cantidad[i];
            while (hechas < hasta) {
                const int cuantas = std::min(paso_h.filas, ultima - hechas);
                if (hechas + cuantas - arriba > capacidad) {
                    std::memmove(filas, filas + (desde - arriba) * paso_ventana,
                                 (hechas - desde) * paso_ventana);
                    arriba = desde;
                }
                filtrar_filas(paso_h, eje_x, bits_fuente + hechas * paso_fuente, paso_fuente,
                              filas + (hechas - arriba) * paso_ventana, paso_ventana, cuantas,
                              memoria);
                hechas += cuantas;
            }
            uint8_t* const fila = bits_salida + i * paso_salida;
            k.vertical(filas + (desde - arriba) * paso_ventana, paso_ventana, eje_y, i, fila,
                       mx * 4);
            k.despremultiplicar(fila, mx);
        }
        return true;
    });
}

// Whether the two passes do better joined in ambas_pasadas than apart. Apart where the
// intermediate image is a small part of what the call reads (a strong shrink), or where the
// rows that the first runs share would add more than a sixteenth to the horizontal pass. Even
// images that would fit in the caches together do better joined: the caches are shared with
// the rest of the machine.
bool juntas(const Eje& eje_x, const Eje& eje_y, int hilos) {
    return int64_t(eje_x.m) * 16 >= eje_x.n && int64_t(hilos - 1) * eje_y.ksize * 16 <= eje_y.n;
}

// `fuente` is RGBA8888, or RGB888 where the width changes.
QImage redimensionar(const QImage& fuente, QSize destino) {
    const int nx = fuente.width();
    const int ny = fuente.height();
    const int mx = destino.width();
    const int my = destino.height();
    const bool horizontal = mx != nx;
    const bool vertical = my != ny;
    // First, so that a size QImage refuses costs nothing more: it is asked on an image without
    // pixels of its own.
    static const uchar nada = 0;
    if (QImage(&nada, mx, my, static_cast<qsizetype>(mx) * 4, QImage::Format_RGBA8888).isNull()) {
        return QImage();
    }
    QImage salida =
        Memoria(static_cast<size_t>(mx) * my * 4).imagen(mx, my, QImage::Format_RGBA8888);
    if (salida.isNull()) {
        return QImage();
    }
    const NivelSimd nivel = nivel_en_uso();
    Nucleos k = nucleos_de(nivel);

    Eje eje_x = horizontal ? preparar_eje(nx, mx, nivel, true) : Eje{};
    Eje eje_y = vertical ? preparar_eje(ny, my, nivel, false) : Eje{};
    llenar_ejes(&eje_x, &eje_y);
    // A weight too large for three bytes, which normalized Lanczos weights never are, would
    // take the AVX2 kernels.
    if (!eje_x.digitos_validos) {
        eje_x = calcular_eje(nx, mx, NivelSimd::avx2, true);
        const Nucleos avx2 = nucleos_de(NivelSimd::avx2);
        k.horizontal = avx2.horizontal;
        k.horizontal_rgb = avx2.horizontal_rgb;
    }
    if (fuente.format() == QImage::Format_RGB888) {
        k.horizontal = k.horizontal_rgb;
    }
    if (!eje_y.digitos_validos) {
        eje_y = calcular_eje(ny, my, NivelSimd::avx2, false);
        k.vertical = nucleos_de(NivelSimd::avx2).vertical;
    }
    // Source rows the vertical pass reads: [y0, y1).
    const int y0 = vertical ? eje_y.inicio[0] : 0;
    const int y1 = vertical ? eje_y.inicio[my - 1] + eje_y.cantidad[my - 1] : ny;
    const int filas = y1 - y0;

    uint8_t* const bits_salida = salida.bits();
    const ptrdiff_t paso_salida = salida.bytesPerLine();
    const uint8_t* const bits_fuente = fuente.constBits();
    const ptrdiff_t paso_fuente = fuente.bytesPerLine();

    if (horizontal && vertical) {
        const int64_t trabajo =
            (int64_t(filas) * eje_x.paso + int64_t(my) * eje_y.paso) * int64_t(mx) * 4;
        const int hilos = hilos_para(trabajo);
        if (juntas(eje_x, eje_y, hilos)) {
            return ambas_pasadas(fuente, eje_x, eje_y, k, hilos, salida) ? salida : QImage();
        }
    }

    // Premultiplied rows y0..y1 at the output width; with no vertical pass they are the output.
    std::optional<Memoria> intermedia;
    uint8_t* bits_intermedia = bits_salida;
    ptrdiff_t paso_intermedia = paso_salida;
    if (vertical) {
        paso_intermedia = paso_alineado(mx);
        bits_intermedia = intermedia.emplace(static_cast<size_t>(filas) * paso_intermedia).datos();
        if (!bits_intermedia) {
            return QImage();
        }
    }

    bool bien = true;
    if (horizontal) {
        const int64_t trabajo = int64_t(filas) * (eje_x.paso - 1) * mx * 4;
        const int hilos = hilos_para(trabajo);
        const PasoHorizontal& paso_h = k.horizontal;
        bien = en_paralelo(
            filas, tamano_bloque(filas, hilos, paso_h.filas), hilos, [&](int r0, int r1) {
                const Memoria reserva(paso_h.memoria(eje_x));
                uint8_t* const memoria = reserva.datos();
                if (!memoria) {
                    return false;
                }
                for (int r = r0; r < r1; r += paso_h.filas) {
                    const int cuantas = std::min(paso_h.filas, r1 - r);
                    uint8_t* const destino = bits_intermedia + r * paso_intermedia;
                    filtrar_filas(paso_h, eje_x, bits_fuente + (y0 + r) * paso_fuente, paso_fuente,
                                  destino, paso_intermedia, cuantas, memoria);
                    if (!vertical) {
                        for (int j = 0; j < cuantas; ++j) {
                            k.despremultiplicar(destino + j * paso_intermedia, mx);
                        }
                    }
                }
                return true;
            });
    } else {
        const int hilos = hilos_para(int64_t(filas) * nx * 8);
        bien = en_paralelo(filas, tamano_bloque(filas, hilos, 1), hilos, [&](int r0, int r1) {
            for (int r = r0; r < r1; ++r) {
                k.premultiplicar(bits_fuente + (y0 + r) * paso_fuente,
                                 bits_intermedia + r * paso_intermedia, nx);
            }
            return true;
        });
    }
    if (!bien) {
        return QImage();
    }

    if (vertical) {
        const int64_t trabajo = int64_t(my) * (eje_y.paso - 1) * mx * 4;
        const int hilos = hilos_para(trabajo);
        bien = en_paralelo(my, tamano_bloque(my, hilos, 1), hilos, [&](int i0, int i1) {
            for (int i = i0; i < i1; ++i) {
                uint8_t* const fila = bits_salida + i * paso_salida;
                k.vertical(bits_intermedia + (eje_y.inicio[i] - y0) * paso_intermedia,
                           paso_intermedia, eje_y, i, fila, mx * 4);
                k.despremultiplicar(fila, mx);
            }
            return true;
        });
        if (!bien) {
            return QImage();
        }
    }
    return salida;
}

} // namespace

const char* nombre_nivel_simd(NivelSimd nivel) {
    switch (nivel) {
    case NivelSimd::avx512:
        return "avx512";
    case NivelSimd::avx2:
        return "avx2";
    case NivelSimd::sse41:
        return "sse41";
    default:
        return "portable";
    }
}

NivelSimd nivel_simd_del_procesador() {
    static const NivelSimd nivel = detectar_nivel();
    return nivel;
}

void limitar_lanczos(NivelSimd nivel, int hilos) {
    nivel_pedido = static_cast<int>(nivel);
    hilos_pedidos = std::max(hilos, 0);
}

std::vector<int32_t> pesos_lanczos(int n, int m) {
    const Eje eje = calcular_eje(n, m, nivel_en_uso(), false);
    std::vector<int32_t> pesos;
    for (int i = 0; i < m; ++i) {
        const auto fila = eje.pesos.begin() + static_cast<ptrdiff_t>(i) * eje.paso;
        pesos.insert(pesos.end(), fila, fila + eje.cantidad[i]);
    }
    return pesos;
}

QImage redimensionar_lanczos(const QImage& origen, QSize destino) {
    if (origen.isNull() || destino.width() < 1 || destino.height() < 1) {
        return QImage();
    }
    // Opaque 24-bit rows go straight to the horizontal pass, which reads them as RGBA with
    // alpha 255: a quarter less memory to read than their RGBA form.
    const bool como_esta =
        origen.format() == QImage::Format_RGBA8888 ||
        (origen.format() == QImage::Format_RGB888 && destino.width() != origen.width());
    const QImage fuente = como_esta ? origen : origen.convertToFormat(QImage::Format_RGBA8888);
    if (fuente.isNull()) {
        return QImage();
    }
    if (fuente.size() == destino) {
        return fuente.copy();
    }
    try {
        return redimensionar(fuente, destino);
    } catch (const std::bad_alloc&) {
        return QImage();
    }
}
