// The AVX2 kernels, compiled with AVX2.
#include "image/pares_x86.h"

namespace remuestreo {

void premultiplicar_avx2(const uint8_t* o, uint8_t* d, int n) {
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

// Eight pixels at a time, 255 * c / a from a reciprocal of a in floats: a gather of the
// integer multipliers waits on eight loads. With r within 2^-21 of 1/a (the estimate of at most
// 1.5 * 2^-12 and one Newton step) and K = 255 + 2^-10, c * K * r lies above 255 * c / a by a
// factor in [1 + 3.4e-6, 1 + 4.1e-6]: enough to lift it past an integer it falls on, and too
// little to reach the next one, which is at least 1 / (255 * c) of it away. Eight pixels whose
// alpha is all 0 or 255, as in most of an opaque logo, are left as they are.
void despremultiplicar_avx2(uint8_t* p, int ancho) {
    const __m256i byte = _mm256_set1_epi32(0xFF);
    const __m256 k = _mm256_set1_ps(255.0f + 1.0f / 1024);
    // Bytes 1 and 2 of each pixel as 32-bit values; and each pixel's bytes together again, from
    // the channels that the packs leave one after another in each lane.
    const __m256i verde =
        _mm256_setr_epi8(1, -1, -1, -1, 5, -1, -1, -1, 9, -1, -1, -1, 13, -1, -1, -1, 1, -1, -1, -1,
                         5, -1, -1, -1, 9, -1, -1, -1, 13, -1, -1, -1);
    const __m256i azul =
        _mm256_setr_epi8(2, -1, -1, -1, 6, -1, -1, -1, 10, -1, -1, -1, 14, -1, -1, -1, 2, -1, -1,
                         -1, 6, -1, -1, -1, 10, -1, -1, -1, 14, -1, -1, -1);
    const __m256i pixeles = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15,
                                             0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    const auto canal = [&](__m256i c, __m256 m) {
        return _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(c), m));
    };
    int x = 0;
    for (; x + 8 <= ancho; x += 8, p += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i a = _mm256_srli_epi32(v, 24);
        const __m256i quedan = _mm256_or_si256(_mm256_cmpeq_epi32(a, byte),
                                               _mm256_cmpeq_epi32(a, _mm256_setzero_si256()));
        if (_mm256_movemask_epi8(quedan) == -1) {
            continue;
        }
        const __m256 af = _mm256_cvtepi32_ps(a);
        const __m256 r0 = _mm256_rcp_ps(af);
        const __m256 r = _mm256_mul_ps(r0, _mm256_fnmadd_ps(af, r0, _mm256_set1_ps(2.0f)));
        const __m256 m = _mm256_mul_ps(r, k);
        // The packs saturate what ringing in the resampled colour took past 255, up to
        // 255 * 255: the first to 32767, since the second reads signed values.
        const __m256i rg = _mm256_packs_epi32(canal(_mm256_and_si256(v, byte), m),
                                              canal(_mm256_shuffle_epi8(v, verde), m));
        const __m256i ba = _mm256_packs_epi32(canal(_mm256_shuffle_epi8(v, azul), m), a);
        const __m256i hecho = _mm256_shuffle_epi8(_mm256_packus_epi16(rg, ba), pixeles);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_blendv_epi8(hecho, v, quedan));
    }
    despremultiplicar_portable(p, ancho - x);
}

namespace {

inline __m256i redondear_avx2(__m256i suma) {
    return _mm256_srai_epi32(_mm256_add_epi32(suma, _mm256_set1_epi32(MEDIO)), BITS_PESO);
}

// Two 24-bit pixels of a 128-bit lane, from byte d, as PARES_DE_PIXELES lays out RGBA ones, the
// alpha pair left at zero.
#define PARES_DE_PIXELES_RGB(d)                                                                    \
    d + 0, -1, d + 3, -1, d + 1, -1, d + 4, -1, d + 2, -1, d + 5, -1, -1, -1, -1, -1

// Eight taps a step, in two loads of four pixels, each 128-bit lane taking a pair of them. The
// step's weights come spread as they are multiplied (see repartir_pares_h_256): loads, which
// leave the shuffle units to the pixels.
// Outputs [desde_i, hasta_i), from rows whose first pixel is column `origen`. With BYTES 3 the
// rows are 24-bit pixels, read as they are (no pass over them first), and so are the outputs:
// each is stored as four bytes, the last of which the next output overwrites. With PASOS, every
// output takes that many steps, both halves in each: for kernels this short, looking up each
// output's own steps and halves costs more than the zero products it saves.
template <int FILAS, int BYTES, int PASOS>
void horizontal_avx2_filas(const uint8_t* const* filas, uint8_t* const* salidas, const Eje& e,
                           int desde_i, int hasta_i, int origen) {
    const __m256i orden = BYTES == 4
                              ? _mm256_setr_epi8(PARES_DE_PIXELES(0), PARES_DE_PIXELES(8))
                              : _mm256_setr_epi8(PARES_DE_PIXELES_RGB(0), PARES_DE_PIXELES_RGB(6));
    // Copies of what the loop reads, which a store through a byte pointer would otherwise make
    // it read again for every output.
    const uint8_t* fila[FILAS];
    uint8_t* salida[FILAS];
#pragma GCC unroll 4
    for (int r = 0; r < FILAS; ++r) {
        fila[r] = filas[r] - static_cast<ptrdiff_t>(origen) * BYTES;
        salida[r] = salidas[r];
    }
    const int32_t* const capas = e.capas.data();
    const size_t paso_capas = static_cast<size_t>(e.paso_capas);
    const int* const inicio = e.inicio.data();
    const int* const cantidad = e.cantidad.data();
    const Tramo* const altos = e.altos.data();
    for (int i = desde_i; i < hasta_i; ++i) {
        const int32_t* w = capas + static_cast<size_t>(i) * paso_capas;
        const uint8_t* desde[FILAS];
#pragma GCC unroll 4
        for (int r = 0; r < FILAS; ++r) {
            desde[r] = fila[r] + static_cast<ptrdiff_t>(inicio[i]) * BYTES;
        }
        const int pasos = PASOS ? PASOS : (cantidad[i] + 7) / 8;
        // Each alto product goes into the one sum of its row shifted, as in vertical_avx2.
        __m256i suma[FILAS];
#pragma GCC unroll 4
        for (int r = 0; r < FILAS; ++r) {
            suma[r] = _mm256_setzero_si256();
        }
        // Outside the steps [con_altos, sin_altos) the alto pairs are zero (see capas.cpp).
        const int con_altos = PASOS ? 0 : altos[i].desde >> 3;
        const int sin_altos = PASOS ? PASOS : altos[i].hasta >> 3;
        const auto paso = [&]<bool ALTOS>(int s) {
            const __m256i* const pesos = reinterpret_cast<const __m256i*>(w + s * 32);
            const __m256i w_bajo[2] = {_mm256_loadu_si256(pesos), _mm256_loadu_si256(pesos + 1)};
            __m256i w_alto[2];
            if constexpr (ALTOS) {
                w_alto[0] = _mm256_loadu_si256(pesos + 2);
                w_alto[1] = _mm256_loadu_si256(pesos + 3);
            }
#pragma GCC unroll 4
            for (int r = 0; r < FILAS; ++r) {
                __m256i p[2];
#pragma GCC unroll 2
                for (int h = 0; h < 2; ++h) {
                    p[h] = _mm256_shuffle_epi8(
                        _mm256_broadcastsi128_si256(_mm_loadu_si128(
                            reinterpret_cast<const __m128i*>(desde[r] + (s * 8 + h * 4) * BYTES))),
                        orden);
                }
                __m256i producto = _mm256_add_epi32(_mm256_madd_epi16(p[0], w_bajo[0]),
                                                    _mm256_madd_epi16(p[1], w_bajo[1]));
                if constexpr (ALTOS) {
                    producto = _mm256_add_epi32(
                        producto,
                        _mm256_slli_epi32(_mm256_add_epi32(_mm256_madd_epi16(p[0], w_alto[0]),
                                                           _mm256_madd_epi16(p[1], w_alto[1])),
                                          BITS_BAJO));
                }
                suma[r] = _mm256_add_epi32(suma[r], producto);
            }
        };
        int s = 0;
        for (; s < con_altos; ++s) {
            paso.template operator()<false>(s);
        }
        for (; s < sin_altos; ++s) {
            paso.template operator()<true>(s);
        }
        for (; s < pasos; ++s) {
            paso.template operator()<false>(s);
        }
        if constexpr (FILAS == 4) {
            // The two lanes of rows 0 and 1 added as one vector, and those of rows 2 and 3, then
            // rounded and packed together: lane 0 ends with rows 0 and 2, lane 1 with 1 and 3.
            const __m256i* j = suma;
            const __m256i s01 =
                redondear_avx2(_mm256_add_epi32(_mm256_permute2x128_si256(j[0], j[1], 0x20),
                                                _mm256_permute2x128_si256(j[0], j[1], 0x31)));
            const __m256i s23 =
                redondear_avx2(_mm256_add_epi32(_mm256_permute2x128_si256(j[2], j[3], 0x20),
                                                _mm256_permute2x128_si256(j[2], j[3], 0x31)));
            const __m256i p = _mm256_packs_epi32(s01, s23);
            const __m256i b = _mm256_packus_epi16(p, p);
            const __m128i b02 = _mm256_castsi256_si128(b);
            const __m128i b13 = _mm256_extracti128_si256(b, 1);
            const int32_t v[4] = {_mm_cvtsi128_si32(b02), _mm_cvtsi128_si32(b13),
                                  _mm_extract_epi32(b02, 1), _mm_extract_epi32(b13, 1)};
#pragma GCC unroll 4
            for (int r = 0; r < 4; ++r) {
                std::memcpy(salida[r] + i * BYTES, &v[r], 4);
            }
        } else {
#pragma GCC unroll 4
            for (int r = 0; r < FILAS; ++r) {
                const __m256i s = suma[r];
                guardar_pixel_sse41(
                    _mm_add_epi32(_mm256_castsi256_si128(s), _mm256_extracti128_si256(s, 1)),
                    salida[r] + i * BYTES);
            }
        }
    }
}

// The steps every output of the axis takes, or 0 where each takes as many as its taps need.
int pasos_fijos(const Eje& e) {
    const int taps = taps_maximos(e);
    return taps <= 8 ? 1 : (taps <= 16 ? 2 : 0);
}

template <int BYTES, int PASOS>
void horizontal_avx2_pasos(const uint8_t* const* filas, uint8_t* const* salidas, int cuantas,
                           const Eje& e, int desde_i, int hasta_i, int origen) {
    if (cuantas == FILAS_POR_PASO) {
        horizontal_avx2_filas<FILAS_POR_PASO, BYTES, PASOS>(filas, salidas, e, desde_i, hasta_i,
                                                            origen);
        return;
    }
    for (int r = 0; r < cuantas; ++r) {
        horizontal_avx2_filas<1, BYTES, PASOS>(filas + r, salidas + r, e, desde_i, hasta_i, origen);
    }
}

template <int BYTES>
void horizontal_avx2_tramo(const uint8_t* const* filas, uint8_t* const* salidas, int cuantas,
                           const Eje& e, int desde_i, int hasta_i, int origen) {
    switch (pasos_fijos(e)) {
    case 1:
        horizontal_avx2_pasos<BYTES, 1>(filas, salidas, cuantas, e, desde_i, hasta_i, origen);
        break;
    case 2:
        horizontal_avx2_pasos<BYTES, 2>(filas, salidas, cuantas, e, desde_i, hasta_i, origen);
        break;
    default:
        horizontal_avx2_pasos<BYTES, 0>(filas, salidas, cuantas, e, desde_i, hasta_i, origen);
    }
}

void horizontal_avx2(const uint8_t* const* filas, uint8_t* const* salidas, int cuantas,
                     const Eje& e) {
    horizontal_avx2_tramo<4>(filas, salidas, cuantas, e, 0, e.m, 0);
}

// The bytes the steps' loads of an output of `taps` taps reach, from its first pixel: the last
// of them reads 16 bytes from its last four pixels.
int alcance_rgb(int taps) {
    return ((taps + 7) / 8 * 8 - 4) * 3 + 16;
}

// The bytes of a copy of a row's last pixels, with zeros after them, from which the outputs whose
// loads would reach past the row read. Those outputs start fewer than alcance_rgb(ksize) bytes
// from the row's end; each reads no further than the last of its taps and 25 bytes, or, with
// fixed steps, than alcance_rgb(16) bytes from its first pixel.
size_t ancho_copia(const Eje& e) {
    return (static_cast<size_t>(e.ksize) + 16) * 3 + 64;
}

// Bytes of scratch for the rows' last pixels.
size_t memoria_rgb(const Eje& e) {
    return static_cast<size_t>(FILAS_POR_PASO) * ancho_copia(e);
}

void horizontal_rgb_avx2(const uint8_t* const* fuente, uint8_t* const* salidas, int cuantas,
                         const Eje& e, uint8_t* memoria) {
    const ptrdiff_t bytes_fila = static_cast<ptrdiff_t>(e.n) * 3;
    // The first output whose loads would reach past the row; every later one starts as far
    // right, but may reach less far. None reaches further than a whole kernel's steps.
    const int alcance_maximo = alcance_rgb(e.ksize);
    const int fijos = pasos_fijos(e);
    int borde = e.m;
    for (int i = e.m - 1; i >= 0; --i) {
        const ptrdiff_t principio = static_cast<ptrdiff_t>(e.inicio[i]) * 3;
        if (principio + alcance_maximo <= bytes_fila) {
            break;
        }
        const int leidos = fijos ? fijos * 8 : e.cantidad[i];
        if (principio + alcance_rgb(leidos) > bytes_fila) {
            borde = i;
        }
    }
    horizontal_avx2_tramo<3>(fuente, salidas, cuantas, e, 0, borde, 0);
    if (borde == e.m) {
        return;
    }
    // Outputs start in order, so the first of these starts leftmost, fewer than ksize + 9
    // pixels from the end.
    const int origen = e.inicio[borde];
    const size_t ancho = ancho_copia(e);
    const size_t copiados = static_cast<size_t>(e.n - origen) * 3;
    const uint8_t* copias[FILAS_POR_PASO];
    for (int r = 0; r < cuantas; ++r) {
        uint8_t* copia = memoria + r * ancho;
        std::memcpy(copia, fuente[r] + static_cast<ptrdiff_t>(origen) * 3, copiados);
        std::memset(copia + copiados, 0, ancho - copiados);
        copias[r] = copia;
    }
    horizontal_avx2_tramo<3>(copias, salidas, cuantas, e, borde, e.m, origen);
}

} // namespace

namespace {

// Output i's weights as the vertical pass reads them.
struct PesosVertical {
    const int32_t* pares;
    int cantidad;
    int con_altos;
    int sin_altos;

    PesosVertical(const Eje& e, int i)
        : pares(&e.capas[static_cast<size_t>(i) * e.paso_capas])
        , cantidad(e.cantidad[i])
        , con_altos(e.altos[i].desde)
        , sin_altos(e.altos[i].hasta) {}
};

// Taps t and t + 1 of bloque_vertical, from `fila`, the first of their rows, into its sums; a
// lone last tap takes its row twice, with a zero weight the second time. Here and in
// bloque_vertical, forced inline: GCC keeps the sums in memory when either is called apart.
template <bool ALTOS, bool SOLA>
EN_LINEA void par_vertical(__m256i (&bajo)[4], __m256i (&alto)[4], const uint8_t* fila,
                           ptrdiff_t paso, const int32_t* par) {
    const __m256i par_bajo = _mm256_set1_epi32(0x00FF00FF);
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(fila));
    const __m256i b = SOLA ? a : _mm256_loadu_si256(reinterpret_cast<const __m256i*>(fila + paso));
    const __m256i mezcla[2] = {_mm256_unpacklo_epi16(a, b), _mm256_unpackhi_epi16(a, b)};
    const __m256i w_alto = _mm256_set1_epi32(par[0]);
    const __m256i w_bajo = _mm256_set1_epi32(par[1]);
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
        const __m256i v =
            k % 2 ? _mm256_srli_epi16(mezcla[k / 2], 8) : _mm256_and_si256(mezcla[k / 2], par_bajo);
        bajo[k] = _mm256_add_epi32(bajo[k], _mm256_madd_epi16(v, w_bajo));
        if constexpr (ALTOS) {
            alto[k] = _mm256_add_epi32(alto[k], _mm256_madd_epi16(v, w_alto));
        }
    }
}

// 32 bytes of an output row of the vertical pass, from `p` in its first source row. Two source
// rows interleaved in 16-bit units give, in each 32-bit value, bytes 2k and 2k + 1 of both rows:
// a mask takes the pair of byte 2k, a shift that of byte 2k + 1, so that the rows are widened
// with one unpack per 16 bytes. Each 16 bytes of the result thus come as their even bytes, then
// their odd ones (see EN_ORDEN). The alto products go to sums of their own, shifted once at the
// end (the same sums, wrapping alike): the eight stay in registers with no more than two vectors
// of the rows live at a time.
EN_LINEA __m256i bloque_vertical(const uint8_t* p, ptrdiff_t paso, const PesosVertical& w) {
    // Per 16 bytes: bytes 0, 2, 4, 6; 1, 3, 5, 7; 8, 10, 12, 14; 9, 11, 13, 15. The bajo sums
    // start from the rounding's half.
    const __m256i medio = _mm256_set1_epi32(MEDIO);
    const __m256i cero = _mm256_setzero_si256();
    __m256i bajo[4] = {medio, medio, medio, medio};
    __m256i alto[4] = {cero, cero, cero, cero};
    // Outside the pairs [con_altos, sin_altos) the alto pairs are zero (see capas.cpp).
    const int juntas = w.cantidad & ~1;
    int t = 0;
    for (; t < w.con_altos && t < juntas; t += 2) {
        par_vertical<false, false>(bajo, alto, p + t * paso, paso, w.pares + t);
    }
    for (; t < w.sin_altos && t < juntas; t += 2) {
        par_vertical<true, false>(bajo, alto, p + t * paso, paso, w.pares + t);
    }
    for (; t < juntas; t += 2) {
        par_vertical<false, false>(bajo, alto, p + t * paso, paso, w.pares + t);
    }
    if (t < w.cantidad) {
        if (t < w.sin_altos && t >= w.con_altos) {
            par_vertical<true, true>(bajo, alto, p + t * paso, paso, w.pares + t);
        } else {
            par_vertical<false, true>(bajo, alto, p + t * paso, paso, w.pares + t);
        }
    }
    __m256i suma[4];
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
        suma[k] = _mm256_srai_epi32(
            _mm256_add_epi32(_mm256_slli_epi32(alto[k], BITS_BAJO), bajo[k]), BITS_PESO);
    }
    return _mm256_packus_epi16(_mm256_packs_epi32(suma[0], suma[2]),
                               _mm256_packs_epi32(suma[1], suma[3]));
}

// Where in each 16 bytes of bloque_vertical's result byte j is.
#define EN_ORDEN 0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15

} // namespace

// As vertical_sse41, a block at a time. The last bytes, fewer than a block, are made by a block
// that ends where the row does, which makes some bytes of the one before it again, the same:
// with a long kernel, the narrower kernels would take far longer over those last bytes.
void vertical_avx2(const uint8_t* primera, ptrdiff_t paso, const Eje& e, int i, uint8_t* salida,
                   int bytes) {
    const __m256i en_orden = _mm256_setr_epi8(EN_ORDEN, EN_ORDEN);
    if (bytes < 32) {
        vertical_sse41(primera, paso, e, i, salida, bytes);
        return;
    }
    const PesosVertical w(e, i);
    for (int x = 0; x < bytes; x += 32) {
        x = x + 32 <= bytes ? x : bytes - 32;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(salida + x),
                            _mm256_shuffle_epi8(bloque_vertical(primera + x, paso, w), en_orden));
    }
}

// As completar_rgb_portable, the last ancho % 8 pixels first, then eight at a time: the 28 bytes
// read from 3x reach no further than 4x + 32, where the pixels after them went.
void completar_rgb_avx2(uint8_t* p, int ancho) {
    const int enteros = ancho / 8 * 8;
    completar_rgb_portable(p, ancho, enteros);
    const __m256i orden = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0,
                                           1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m256i alfa = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    for (int x = enteros - 8; x >= 0; x -= 8) {
        const __m256i v = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(p + x * 3 + 12),
                                              reinterpret_cast<const __m128i*>(p + x * 3));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + x * 4),
                            _mm256_or_si256(_mm256_shuffle_epi8(v, orden), alfa));
    }
}

// From rows of 24-bit pixels to RGBA with alpha 255, 32 pixels (three blocks) at a time: for
// each eight, the 32-bit values of the one or two blocks that hold their bytes are blended and
// permuted to 12 bytes a 128-bit lane, and one shuffle takes those from where bloque_vertical
// leaves them to their places. As in vertical_avx2, the last pixels are made in a group that
// ends with the row; a row of fewer than 32 is made as 24 bits and widened in place.
void vertical_rgb_avx2(const uint8_t* primera, ptrdiff_t paso, const Eje& e, int i, uint8_t* salida,
                       int ancho) {
    // Generated from where bloque_vertical leaves each byte; the first and third eight pixels
    // take one shuffle, the second and fourth the other.
    const __m256i orden[2] = {
        _mm256_setr_epi8(0, 8, 1, -1, 9, 2, 10, -1, 3, 11, 4, -1, 12, 5, 13, -1, 2, 6, 3, -1, 7, 8,
                         12, -1, 9, 13, 10, -1, 14, 11, 15, -1),
        _mm256_setr_epi8(0, 4, 1, -1, 5, 2, 6, -1, 3, 7, 8, -1, 12, 9, 13, -1, 2, 10, 3, -1, 11, 4,
                         12, -1, 5, 13, 6, -1, 14, 7, 15, -1)};
    const __m256i alfa = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const auto guardar = [&](uint8_t* d, __m256i v, __m256i indices, int j) {
        const __m256i pixeles =
            _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(v, indices), orden[j]);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_or_si256(pixeles, alfa));
    };
    if (ancho < 32) {
        vertical_avx2(primera, paso, e, i, salida, ancho * 3);
        completar_rgb_avx2(salida, ancho);
        return;
    }
    const PesosVertical w(e, i);
    for (int x = 0; x < ancho; x += 32) {
        x = x + 32 <= ancho ? x : ancho - 32;
        const uint8_t* p = primera + x * 3;
        uint8_t* d = salida + x * 4;
        const __m256i r0 = bloque_vertical(p, paso, w);
        guardar(d, r0, _mm256_setr_epi32(0, 1, 2, 3, 1, 3, 4, 6), 0);
        const __m256i r1 = bloque_vertical(p + 32, paso, w);
        guardar(d + 32, _mm256_blend_epi32(r1, r0, 0xA0), _mm256_setr_epi32(5, 7, 0, 2, 0, 1, 2, 3),
                1);
        const __m256i r2 = bloque_vertical(p + 64, paso, w);
        guardar(d + 64, _mm256_blend_epi32(r2, r1, 0xF0), _mm256_setr_epi32(4, 5, 6, 7, 5, 7, 0, 2),
                0);
        guardar(d + 96, r2, _mm256_setr_epi32(1, 3, 4, 6, 4, 5, 6, 7), 1);
    }
}

namespace {

constexpr FormaPesos PARES_H = {preparar_pares_h_256, repartir_pares_h_256, lanczos_avx2,
                                normalizar_avx2};
constexpr FormaPesos PARES_V = {preparar_pares_v, repartir_pares, lanczos_avx2, normalizar_avx2};

} // namespace

const Nucleos& nucleos_avx2() {
    static constexpr Nucleos nucleos = {
        premultiplicar_avx2,
        POR_FILAS<premultiplicar_avx2, horizontal_avx2, despremultiplicar_avx2>,
        {FILAS_POR_PASO, memoria_rgb, horizontal_rgb_avx2, 3, completar_rgb_avx2},
        vertical_avx2,
        vertical_rgb_avx2,
        despremultiplicar_avx2,
        &PARES_H,
        &PARES_V,
    };
    return nucleos;
}

} // namespace remuestreo
