#include "image/lanczos.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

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
#else
#define CON_OBJETIVO(x)
#endif

namespace {

constexpr int BITS_PESO = 22;
constexpr int32_t MEDIO = 1 << (BITS_PESO - 1);
// Rows the horizontal kernels filter together.
constexpr int FILAS_POR_PASO = 4;
// Pixels of zeros after each premultiplied row, so vector loads of two or four taps may overrun.
constexpr int RELLENO = 4;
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

// Weights of one axis: output i reads `cantidad[i]` source pixels from `inicio[i]`, with weights
// at pesos[i * paso]. `pesos_x4` repeats each weight four times (one per channel) for the
// vector kernels; the padding up to a multiple of four holds zeros.
struct Eje {
    int n = 0;
    int m = 0;
    int paso = 0;
    std::vector<int> inicio;
    std::vector<int> cantidad;
    std::vector<int32_t> pesos;
    std::vector<int32_t> pesos_x4;
};

inline uint8_t recortar(int32_t suma) {
    suma >>= BITS_PESO;
    return static_cast<uint8_t>(suma < 0 ? 0 : (suma > 255 ? 255 : suma));
}

// 255 * c / a for c <= 255 and 0 < a < 255 as a multiply and shift. Exact: with
// M = floor(2^24 / a) + 1, n * M / 2^24 exceeds n / a by less than n / 2^24 < 1/256, while the
// fraction of n / a is at most 1 - 1/a with 1/a > 1/256.
constexpr uint64_t reciproco(unsigned a) {
    return (uint64_t(1) << 24) / a + 1;
}

struct TablaReciprocos {
    uint64_t valor[256] = {};
    constexpr TablaReciprocos() {
        for (unsigned a = 1; a < 255; ++a) {
            valor[a] = reciproco(a);
        }
    }
};
constexpr TablaReciprocos RECIPROCOS;

void despremultiplicar(uint8_t* p, int ancho) {
    for (int x = 0; x < ancho; ++x, p += 4) {
        const unsigned a = p[3];
        if (a == 0 || a == 255) {
            continue;
        }
        for (int c = 0; c < 3; ++c) {
            const uint64_t v = ((255u * p[c]) * RECIPROCOS.valor[a]) >> 24;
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

void vertical_portable(const uint8_t* primera, ptrdiff_t paso, const int32_t* w, int cantidad,
                       uint8_t* salida, int ancho) {
    for (int x = 0; x < ancho * 4; ++x) {
        int32_t s = MEDIO;
        const uint8_t* p = primera + x;
        for (int t = 0; t < cantidad; ++t, p += paso) {
            s += *p * w[t];
        }
        salida[x] = recortar(s);
    }
}

// ---- x86 kernels ----

#if LANCZOS_X86

inline int32_t leer32(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

CON_OBJETIVO("sse4.1") inline void guardar_pixel_sse41(__m128i suma, uint8_t* d) {
    suma = _mm_srai_epi32(_mm_add_epi32(suma, _mm_set1_epi32(MEDIO)), BITS_PESO);
    suma = _mm_packs_epi32(suma, suma);
    suma = _mm_packus_epi16(suma, suma);
    const int32_t v = _mm_cvtsi128_si32(suma);
    std::memcpy(d, &v, 4);
}

CON_OBJETIVO("sse4.1") inline __m128i cuatro_canales(const uint8_t* p) {
    return _mm_cvtepu8_epi32(_mm_cvtsi32_si128(leer32(p)));
}

CON_OBJETIVO("sse4.1") void premultiplicar_sse41(const uint8_t* o, uint8_t* d, int n) {
    const __m128i cero = _mm_setzero_si128();
    const __m128i c128 = _mm_set1_epi16(128);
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
        lo = _mm_srli_epi16(_mm_add_epi16(_mm_srli_epi16(lo, 8), lo), 8);
        hi = _mm_srli_epi16(_mm_add_epi16(_mm_srli_epi16(hi, 8), hi), 8);
        const __m128i r = _mm_blendv_epi8(_mm_packus_epi16(lo, hi), v, alfa);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x * 4), r);
    }
    premultiplicar_portable(o + x * 4, d + x * 4, n - x);
}

CON_OBJETIVO("sse4.1")
void horizontal_sse41(const uint8_t* const* filas, uint8_t* const* salidas, int cuantas,
                      const Eje& e) {
    for (int i = 0; i < e.m; ++i) {
        const int32_t* w = &e.pesos_x4[static_cast<size_t>(i) * e.paso * 4];
        const ptrdiff_t desde = static_cast<ptrdiff_t>(e.inicio[i]) * 4;
        const int fin = e.cantidad[i] * 4;
        if (cuantas == FILAS_POR_PASO) {
            const uint8_t* p0 = filas[0] + desde;
            const uint8_t* p1 = filas[1] + desde;
            const uint8_t* p2 = filas[2] + desde;
            const uint8_t* p3 = filas[3] + desde;
            __m128i a0 = _mm_setzero_si128(), a1 = a0, a2 = a0, a3 = a0;
            for (int t = 0; t < fin; t += 4) {
                const __m128i peso = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + t));
                a0 = _mm_add_epi32(a0, _mm_mullo_epi32(cuatro_canales(p0 + t), peso));
                a1 = _mm_add_epi32(a1, _mm_mullo_epi32(cuatro_canales(p1 + t), peso));
                a2 = _mm_add_epi32(a2, _mm_mullo_epi32(cuatro_canales(p2 + t), peso));
                a3 = _mm_add_epi32(a3, _mm_mullo_epi32(cuatro_canales(p3 + t), peso));
            }
            guardar_pixel_sse41(a0, salidas[0] + i * 4);
            guardar_pixel_sse41(a1, salidas[1] + i * 4);
            guardar_pixel_sse41(a2, salidas[2] + i * 4);
            guardar_pixel_sse41(a3, salidas[3] + i * 4);
            continue;
        }
        for (int r = 0; r < cuantas; ++r) {
            const uint8_t* p = filas[r] + desde;
            __m128i acc = _mm_setzero_si128();
            for (int t = 0; t < fin; t += 4) {
                const __m128i peso = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + t));
                acc = _mm_add_epi32(acc, _mm_mullo_epi32(cuatro_canales(p + t), peso));
            }
            guardar_pixel_sse41(acc, salidas[r] + i * 4);
        }
    }
}

CON_OBJETIVO("sse4.1")
void vertical_sse41(const uint8_t* primera, ptrdiff_t paso, const int32_t* w, int cantidad,
                    uint8_t* salida, int ancho) {
    const int bytes = ancho * 4;
    const __m128i medio = _mm_set1_epi32(MEDIO);
    int x = 0;
    for (; x + 16 <= bytes; x += 16) {
        __m128i a0 = _mm_setzero_si128(), a1 = a0, a2 = a0, a3 = a0;
        const uint8_t* p = primera + x;
        for (int t = 0; t < cantidad; ++t, p += paso) {
            const __m128i peso = _mm_set1_epi32(w[t]);
            a0 = _mm_add_epi32(a0, _mm_mullo_epi32(cuatro_canales(p), peso));
            a1 = _mm_add_epi32(a1, _mm_mullo_epi32(cuatro_canales(p + 4), peso));
            a2 = _mm_add_epi32(a2, _mm_mullo_epi32(cuatro_canales(p + 8), peso));
            a3 = _mm_add_epi32(a3, _mm_mullo_epi32(cuatro_canales(p + 12), peso));
        }
        a0 = _mm_srai_epi32(_mm_add_epi32(a0, medio), BITS_PESO);
        a1 = _mm_srai_epi32(_mm_add_epi32(a1, medio), BITS_PESO);
        a2 = _mm_srai_epi32(_mm_add_epi32(a2, medio), BITS_PESO);
        a3 = _mm_srai_epi32(_mm_add_epi32(a3, medio), BITS_PESO);
        const __m128i r = _mm_packus_epi16(_mm_packs_epi32(a0, a1), _mm_packs_epi32(a2, a3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(salida + x), r);
    }
    for (; x < bytes; x += 4) {
        __m128i acc = _mm_setzero_si128();
        const uint8_t* p = primera + x;
        for (int t = 0; t < cantidad; ++t, p += paso) {
            acc = _mm_add_epi32(acc, _mm_mullo_epi32(cuatro_canales(p), _mm_set1_epi32(w[t])));
        }
        guardar_pixel_sse41(acc, salida + x);
    }
}

CON_OBJETIVO("avx2") inline void guardar_pixel_avx2(__m256i suma, uint8_t* d) {
    guardar_pixel_sse41(
        _mm_add_epi32(_mm256_castsi256_si128(suma), _mm256_extracti128_si256(suma, 1)), d);
}

CON_OBJETIVO("avx2") inline __m256i ocho_canales(const uint8_t* p) {
    return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}

CON_OBJETIVO("avx2") inline __m256i cargar_pesos_avx2(const int32_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

CON_OBJETIVO("avx2") void premultiplicar_avx2(const uint8_t* o, uint8_t* d, int n) {
    const __m256i cero = _mm256_setzero_si256();
    const __m256i c128 = _mm256_set1_epi16(128);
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
        lo = _mm256_srli_epi16(_mm256_add_epi16(_mm256_srli_epi16(lo, 8), lo), 8);
        hi = _mm256_srli_epi16(_mm256_add_epi16(_mm256_srli_epi16(hi, 8), hi), 8);
        const __m256i r = _mm256_blendv_epi8(_mm256_packus_epi16(lo, hi), v, alfa);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x * 4), r);
    }
    premultiplicar_sse41(o + x * 4, d + x * 4, n - x);
}

// Two taps per step: the rows carry padding and the weights zeros up to a multiple of four, so
// an odd count reads one pixel past the end and adds nothing for it. Four rows share each load
// of weights, which for long kernels come from L2.
CON_OBJETIVO("avx2")
void horizontal_avx2(const uint8_t* const* filas, uint8_t* const* salidas, int cuantas,
                     const Eje& e) {
    for (int i = 0; i < e.m; ++i) {
        const int32_t* w = &e.pesos_x4[static_cast<size_t>(i) * e.paso * 4];
        const ptrdiff_t desde = static_cast<ptrdiff_t>(e.inicio[i]) * 4;
        const int fin = (e.cantidad[i] + 1) / 2 * 8;
        if (cuantas == FILAS_POR_PASO) {
            const uint8_t* p0 = filas[0] + desde;
            const uint8_t* p1 = filas[1] + desde;
            const uint8_t* p2 = filas[2] + desde;
            const uint8_t* p3 = filas[3] + desde;
            __m256i a0 = _mm256_setzero_si256(), a1 = a0, a2 = a0, a3 = a0;
            for (int t = 0; t < fin; t += 8) {
                const __m256i peso = cargar_pesos_avx2(w + t);
                a0 = _mm256_add_epi32(a0, _mm256_mullo_epi32(ocho_canales(p0 + t), peso));
                a1 = _mm256_add_epi32(a1, _mm256_mullo_epi32(ocho_canales(p1 + t), peso));
                a2 = _mm256_add_epi32(a2, _mm256_mullo_epi32(ocho_canales(p2 + t), peso));
                a3 = _mm256_add_epi32(a3, _mm256_mullo_epi32(ocho_canales(p3 + t), peso));
            }
            guardar_pixel_avx2(a0, salidas[0] + i * 4);
            guardar_pixel_avx2(a1, salidas[1] + i * 4);
            guardar_pixel_avx2(a2, salidas[2] + i * 4);
            guardar_pixel_avx2(a3, salidas[3] + i * 4);
            continue;
        }
        for (int r = 0; r < cuantas; ++r) {
            const uint8_t* p = filas[r] + desde;
            __m256i acc = _mm256_setzero_si256();
            for (int t = 0; t < fin; t += 8) {
                acc = _mm256_add_epi32(
                    acc, _mm256_mullo_epi32(ocho_canales(p + t), cargar_pesos_avx2(w + t)));
            }
            guardar_pixel_avx2(acc, salidas[r] + i * 4);
        }
    }
}

CON_OBJETIVO("avx2")
void vertical_avx2(const uint8_t* primera, ptrdiff_t paso, const int32_t* w, int cantidad,
                   uint8_t* salida, int ancho) {
    const int bytes = ancho * 4;
    const __m256i medio = _mm256_set1_epi32(MEDIO);
    // packs and packus work within 128-bit lanes; this puts the eight pixels back in order.
    const __m256i orden = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    int x = 0;
    for (; x + 32 <= bytes; x += 32) {
        __m256i a0 = _mm256_setzero_si256(), a1 = a0, a2 = a0, a3 = a0;
        const uint8_t* p = primera + x;
        for (int t = 0; t < cantidad; ++t, p += paso) {
            const __m256i peso = _mm256_set1_epi32(w[t]);
            a0 = _mm256_add_epi32(a0, _mm256_mullo_epi32(ocho_canales(p), peso));
            a1 = _mm256_add_epi32(a1, _mm256_mullo_epi32(ocho_canales(p + 8), peso));
            a2 = _mm256_add_epi32(a2, _mm256_mullo_epi32(ocho_canales(p + 16), peso));
            a3 = _mm256_add_epi32(a3, _mm256_mullo_epi32(ocho_canales(p + 24), peso));
        }
        a0 = _mm256_srai_epi32(_mm256_add_epi32(a0, medio), BITS_PESO);
        a1 = _mm256_srai_epi32(_mm256_add_epi32(a1, medio), BITS_PESO);
        a2 = _mm256_srai_epi32(_mm256_add_epi32(a2, medio), BITS_PESO);
        a3 = _mm256_srai_epi32(_mm256_add_epi32(a3, medio), BITS_PESO);
        __m256i r = _mm256_packus_epi16(_mm256_packs_epi32(a0, a1), _mm256_packs_epi32(a2, a3));
        r = _mm256_permutevar8x32_epi32(r, orden);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(salida + x), r);
    }
    if (x < bytes) {
        vertical_sse41(primera + x, paso, w, cantidad, salida + x, (bytes - x) / 4);
    }
}

// Through memory: GCC 12 warns inside its headers about the 512-to-256-bit extracts.
CON_OBJETIVO("avx512f") inline void guardar_pixel_avx512(__m512i suma, uint8_t* d) {
    alignas(64) int32_t partes[16];
    _mm512_store_si512(partes, suma);
    const __m128i* q = reinterpret_cast<const __m128i*>(partes);
    guardar_pixel_sse41(_mm_add_epi32(_mm_add_epi32(_mm_load_si128(q), _mm_load_si128(q + 1)),
                                      _mm_add_epi32(_mm_load_si128(q + 2), _mm_load_si128(q + 3))),
                        d);
}

CON_OBJETIVO("avx512f") inline __m512i dieciseis_canales(const uint8_t* p) {
    // The masked form, for the same GCC 12 warning about the plain one.
    return _mm512_maskz_cvtepu8_epi32(0xFFFF, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// As horizontal_avx2 with four taps per step.
CON_OBJETIVO("avx512f")
void horizontal_avx512(const uint8_t* const* filas, uint8_t* const* salidas, int cuantas,
                       const Eje& e) {
    for (int i = 0; i < e.m; ++i) {
        const int32_t* w = &e.pesos_x4[static_cast<size_t>(i) * e.paso * 4];
        const ptrdiff_t desde = static_cast<ptrdiff_t>(e.inicio[i]) * 4;
        const int fin = (e.cantidad[i] + 3) / 4 * 16;
        if (cuantas == FILAS_POR_PASO) {
            const uint8_t* p0 = filas[0] + desde;
            const uint8_t* p1 = filas[1] + desde;
            const uint8_t* p2 = filas[2] + desde;
            const uint8_t* p3 = filas[3] + desde;
            __m512i a0 = _mm512_setzero_si512(), a1 = a0, a2 = a0, a3 = a0;
            for (int t = 0; t < fin; t += 16) {
                const __m512i peso = _mm512_loadu_si512(w + t);
                a0 = _mm512_add_epi32(a0, _mm512_mullo_epi32(dieciseis_canales(p0 + t), peso));
                a1 = _mm512_add_epi32(a1, _mm512_mullo_epi32(dieciseis_canales(p1 + t), peso));
                a2 = _mm512_add_epi32(a2, _mm512_mullo_epi32(dieciseis_canales(p2 + t), peso));
                a3 = _mm512_add_epi32(a3, _mm512_mullo_epi32(dieciseis_canales(p3 + t), peso));
            }
            guardar_pixel_avx512(a0, salidas[0] + i * 4);
            guardar_pixel_avx512(a1, salidas[1] + i * 4);
            guardar_pixel_avx512(a2, salidas[2] + i * 4);
            guardar_pixel_avx512(a3, salidas[3] + i * 4);
            continue;
        }
        for (int r = 0; r < cuantas; ++r) {
            const uint8_t* p = filas[r] + desde;
            __m512i acc = _mm512_setzero_si512();
            for (int t = 0; t < fin; t += 16) {
                acc = _mm512_add_epi32(
                    acc, _mm512_mullo_epi32(dieciseis_canales(p + t), _mm512_loadu_si512(w + t)));
            }
            guardar_pixel_avx512(acc, salidas[r] + i * 4);
        }
    }
}

#endif // LANCZOS_X86

// `horizontal` filters 1 to FILAS_POR_PASO premultiplied rows (padded with RELLENO pixels).
struct Nucleos {
    void (*premultiplicar)(const uint8_t*, uint8_t*, int);
    void (*horizontal)(const uint8_t* const*, uint8_t* const*, int, const Eje&);
    void (*vertical)(const uint8_t*, ptrdiff_t, const int32_t*, int, uint8_t*, int);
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
        avx512 = avx2 && (estado & 0xE6) == 0xE6 && ((r[1] >> 16) & 1);
    }
#else
    __builtin_cpu_init();
    const bool sse41 = __builtin_cpu_supports("sse4.1");
    const bool avx2 = __builtin_cpu_supports("avx2");
    const bool avx512 = avx2 && __builtin_cpu_supports("avx512f");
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
        return {premultiplicar_avx2, horizontal_avx512, vertical_avx2};
    case NivelSimd::avx2:
        return {premultiplicar_avx2, horizontal_avx2, vertical_avx2};
    case NivelSimd::sse41:
        return {premultiplicar_sse41, horizontal_sse41, vertical_sse41};
#endif
    default:
        return {premultiplicar_portable, horizontal_portable, vertical_portable};
    }
}

NivelSimd nivel_en_uso() {
    return std::min(nivel_simd_del_procesador(), static_cast<NivelSimd>(nivel_pedido.load()));
}

int hilos_disponibles() {
    const int pedidos = hilos_pedidos.load();
    return pedidos > 0 ? pedidos : std::max(QThread::idealThreadCount(), 1);
}

// Runs tarea over [0, total) in blocks, on the calling thread and on pool threads as they come
// free. The caller works through the blocks too, so a busy or small pool just means less help
// and never a wait on a queued task. A helper that starts after everything is done finds no
// block left and touches nothing but the shared state it owns. Returns false if a block failed.
bool en_paralelo(int total, int bloque, int hilos, const std::function<bool(int, int)>& tarea) {
    if (total <= 0) {
        return true;
    }
    const int bloques = (total + bloque - 1) / bloque;
    hilos = std::min(hilos, bloques);
    if (hilos <= 1) {
        return tarea(0, total);
    }
    // Qt's semaphore rather than std::mutex: MinGW's win32-threads runtime has no std::mutex.
    struct Estado {
        std::atomic<int> siguiente{0};
        std::atomic<bool> fallo{false};
        QSemaphore hechos;
    };
    auto estado = std::make_shared<Estado>();
    const std::function<bool(int, int)>* la_tarea = &tarea;
    auto trabajar = [estado, la_tarea, total, bloque, bloques]() {
        for (;;) {
            const int b = estado->siguiente.fetch_add(1);
            if (b >= bloques) {
                return;
            }
            bool bien = false;
            try {
                bien = (*la_tarea)(b * bloque, std::min(total, (b + 1) * bloque));
            } catch (...) {
            }
            if (!bien) {
                estado->fallo = true;
            }
            estado->hechos.release();
        }
    };
    QThreadPool* pool = QThreadPool::globalInstance();
    for (int h = 1; h < hilos; ++h) {
        pool->start(trabajar);
    }
    trabajar();
    estado->hechos.acquire(bloques);
    return !estado->fallo;
}

// How many blocks to split a pass into: a few per thread so uneven threads even out.
int tamano_bloque(int total, int hilos, int multiplo) {
    const int bloques = std::max(1, hilos * 6);
    int bloque = (total + bloques - 1) / bloques;
    bloque = (bloque + multiplo - 1) / multiplo * multiplo;
    return std::max(bloque, multiplo);
}

int hilos_para(int64_t trabajo) {
    return trabajo < TRABAJO_MINIMO_HILOS ? 1 : hilos_disponibles();
}

// Each tap costs two sines and a division; long kernels make this a visible part of the call,
// so the outputs are shared among the threads too.
constexpr int64_t TAPS_MINIMOS_HILOS = 8192;
constexpr double SOPORTE_MAXIMO = 1 << 26;

Eje calcular_eje(int n, int m, bool con_x4) {
    Eje eje;
    eje.n = n;
    eje.m = m;
    const double scale = static_cast<double>(n) / m;
    const double filterscale = scale < 1.0 ? 1.0 : scale;
    const double support = 3.0 * filterscale;
    // Keeps tap counts and offsets well inside int; only absurd shrinks reach this.
    if (support > SOPORTE_MAXIMO) {
        throw std::bad_alloc();
    }
    const int ksize = static_cast<int>(std::ceil(support)) * 2 + 1;
    eje.paso = (ksize + 3) / 4 * 4;
    eje.inicio.resize(m);
    eje.cantidad.resize(m);
    eje.pesos.assign(static_cast<size_t>(m) * eje.paso, 0);
    if (con_x4) {
        eje.pesos_x4.assign(eje.pesos.size() * 4, 0);
    }
    const double ss = 1.0 / filterscale;
    const int hilos = int64_t(m) * ksize < TAPS_MINIMOS_HILOS ? 1 : hilos_disponibles();
    const bool bien = en_paralelo(m, tamano_bloque(m, hilos, 1), hilos, [&](int desde, int hasta) {
        std::vector<double> k(ksize);
        for (int xx = desde; xx < hasta; ++xx) {
            const double center = (xx + 0.5) * scale;
            const int xmin = std::max(static_cast<int>(center - support + 0.5), 0);
            const int xmax = std::min(static_cast<int>(center + support + 0.5), n) - xmin;
            double ww = 0.0;
            for (int x = 0; x < xmax; ++x) {
                const double w = lanczos((x + xmin - center + 0.5) * ss);
                k[x] = w;
                ww += w;
            }
            const size_t fila = static_cast<size_t>(xx) * eje.paso;
            for (int x = 0; x < xmax; ++x) {
                const double w = ww != 0.0 ? k[x] / ww : k[x];
                const int32_t entero = w < 0 ? static_cast<int32_t>(-0.5 + w * (1 << BITS_PESO))
                                             : static_cast<int32_t>(0.5 + w * (1 << BITS_PESO));
                eje.pesos[fila + x] = entero;
                if (con_x4) {
                    std::fill_n(&eje.pesos_x4[(fila + x) * 4], 4, entero);
                }
            }
            eje.inicio[xx] = xmin;
            eje.cantidad[xx] = xmax;
        }
        return true;
    });
    if (!bien) {
        throw std::bad_alloc();
    }
    return eje;
}

QImage redimensionar(const QImage& fuente, QSize destino) {
    const int nx = fuente.width();
    const int ny = fuente.height();
    const int mx = destino.width();
    const int my = destino.height();
    const bool horizontal = mx != nx;
    const bool vertical = my != ny;
    // First, so that a size QImage refuses costs nothing more.
    QImage salida(mx, my, QImage::Format_RGBA8888);
    if (salida.isNull()) {
        return QImage();
    }
    const NivelSimd nivel = nivel_en_uso();
    const Nucleos k = nucleos_de(nivel);

    const Eje eje_x = horizontal ? calcular_eje(nx, mx, nivel != NivelSimd::portable) : Eje{};
    const Eje eje_y = vertical ? calcular_eje(ny, my, false) : Eje{};
    // Source rows the vertical pass reads: [y0, y1).
    const int y0 = vertical ? eje_y.inicio[0] : 0;
    const int y1 = vertical ? eje_y.inicio[my - 1] + eje_y.cantidad[my - 1] : ny;
    const int filas = y1 - y0;

    uint8_t* const bits_salida = salida.bits();
    const ptrdiff_t paso_salida = salida.bytesPerLine();
    const uint8_t* const bits_fuente = fuente.constBits();
    const ptrdiff_t paso_fuente = fuente.bytesPerLine();

    // Premultiplied rows y0..y1 at the output width; with no vertical pass they are the output.
    std::unique_ptr<uint8_t[]> intermedia;
    uint8_t* bits_intermedia = bits_salida;
    ptrdiff_t paso_intermedia = paso_salida;
    if (vertical) {
        paso_intermedia = static_cast<ptrdiff_t>(mx) * 4;
        intermedia.reset(new (std::nothrow) uint8_t[static_cast<size_t>(filas) * paso_intermedia]);
        if (!intermedia) {
            return QImage();
        }
        bits_intermedia = intermedia.get();
    }

    bool bien = true;
    if (horizontal) {
        const int64_t trabajo = int64_t(filas) * (eje_x.paso - 1) * mx * 4;
        const int hilos = hilos_para(trabajo);
        bien = en_paralelo(
            filas, tamano_bloque(filas, hilos, FILAS_POR_PASO), hilos, [&](int r0, int r1) {
                const size_t ancho_fila = (static_cast<size_t>(nx) + RELLENO) * 4;
                std::unique_ptr<uint8_t[]> premultiplicadas(
                    new (std::nothrow) uint8_t[FILAS_POR_PASO * ancho_fila]());
                if (!premultiplicadas) {
                    return false;
                }
                const uint8_t* filas_p[FILAS_POR_PASO];
                uint8_t* salidas[FILAS_POR_PASO];
                for (int r = r0; r < r1; r += FILAS_POR_PASO) {
                    const int cuantas = std::min(FILAS_POR_PASO, r1 - r);
                    for (int j = 0; j < cuantas; ++j) {
                        uint8_t* fila = premultiplicadas.get() + j * ancho_fila;
                        k.premultiplicar(bits_fuente + (y0 + r + j) * paso_fuente, fila, nx);
                        filas_p[j] = fila;
                        salidas[j] = bits_intermedia + (r + j) * paso_intermedia;
                    }
                    k.horizontal(filas_p, salidas, cuantas, eje_x);
                    if (!vertical) {
                        for (int j = 0; j < cuantas; ++j) {
                            despremultiplicar(salidas[j], mx);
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
                           paso_intermedia, &eje_y.pesos[static_cast<size_t>(i) * eje_y.paso],
                           eje_y.cantidad[i], fila, mx);
                despremultiplicar(fila, mx);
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

QImage redimensionar_lanczos(const QImage& origen, QSize destino) {
    if (origen.isNull() || destino.width() < 1 || destino.height() < 1) {
        return QImage();
    }
    const QImage fuente = origen.format() == QImage::Format_RGBA8888
                              ? origen
                              : origen.convertToFormat(QImage::Format_RGBA8888);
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
