// The AVX-512 kernels, compiled with AVX-512 F, BW, VL and VNNI: vpdpbusd multiplies bytes and
// accumulates in one instruction.
#include "image/avx512.h"

#include <cstring>

namespace remuestreo {

namespace {

// The alpha bytes of sixteen pixels.
constexpr __mmask64 ALFAS_512 = 0x8888888888888888ull;

// c * a / 255 rounded for the colour of sixteen pixels, as premultiplicar_avx2.
inline __m512i premultiplicado_avx512(__m512i v) {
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

void premultiplicar_avx512(const uint8_t* o, uint8_t* d, int n) {
    int x = 0;
    for (; x + 16 <= n; x += 16) {
        _mm512_storeu_si512(d + x * 4, premultiplicado_avx512(_mm512_loadu_si512(o + x * 4)));
    }
    premultiplicar_avx2(o + x * 4, d + x * 4, n - x);
}

// A vector of sums kept as three digit planes (sum of d2, of d1, of d0 with the rounding term in
// it): (d2 << 16) + (d1 << 8) + d0, shifted down.
inline __m512i suma_de_digitos_avx512(__m512i d0, __m512i d1, __m512i d2) {
    const __m512i suma =
        _mm512_add_epi32(_mm512_add_epi32(_mm512_maskz_slli_epi32(TODO_512, d2, 16),
                                          _mm512_maskz_slli_epi32(TODO_512, d1, 8)),
                         d0);
    return _mm512_maskz_srai_epi32(TODO_512, suma, BITS_PESO);
}

// Four such vectors clamped to 0..255 and packed as the pack instructions do: in each 128-bit
// lane, that lane's four values of vector 0, then of vectors 1, 2 and 3.
inline __m512i bytes_de_sumas_avx512(const __m512i s[4]) {
    return _mm512_packus_epi16(_mm512_packs_epi32(s[0], s[1]), _mm512_packs_epi32(s[2], s[3]));
}

// The bytes of four vectors of digit sums.
inline __m512i bytes_de_digitos_avx512(const __m512i d0[4], const __m512i d1[4],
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
inline void carriles_en_grupos_avx512(const __m512i v[4], __m512i grupos[4]) {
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
inline void en_grupos_avx512(const __m512i filas[4], __m512i grupos[4]) {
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
inline __m512i rgb_en_carriles_avx512(__m512i v) {
    const __m512i dwords = _mm512_setr_epi32(0, 1, 2, 0, 3, 4, 5, 0, 6, 7, 8, 0, 9, 10, 11, 0);
    const __m512i canales = _mm512_maskz_broadcast_i32x4(
        TODO_512, _mm_setr_epi8(0, 3, 6, 9, 1, 4, 7, 10, 2, 5, 8, 11, -1, -1, -1, -1));
    return _mm512_shuffle_epi8(_mm512_maskz_permutexvar_epi32(TODO_512, dwords, v), canales);
}

// The groups of `cuantas` rows, four rows at a time, so that each group gets its 64 bytes in one
// store. Rows past `cuantas` are zeros.
void agrupar_avx512(const uint8_t* const* fuente, int cuantas, int n, uint8_t* grupos) {
    const __m512i opaco = _mm512_set1_epi8(-1);
    for (int r0 = 0; r0 < FILAS_AVX512; r0 += 4) {
        uint8_t* destino = grupos + (r0 / 4) * 64;
        for (int x = 0; x < n; x += 16, destino += 4 * BYTES_GRUPO) {
            const __mmask64 validos = primeros<__mmask64>(menor(n - x, 16) * 4);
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
bool agrupar_opacas_avx512(const uint8_t* const* fuente, int cuantas, int n, uint8_t* grupos) {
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
        const int ultimos = mayor(0, n - 16);
        const __mmask64 al_final = primeros<__mmask64>(menor(n, 16) * 4);
        for (int r = 0; r < cuantas; ++r) {
            const __m512i v = _mm512_maskz_loadu_epi8(al_final, fuente[r] + ultimos * 4);
            if (_mm512_mask_cmpneq_epi8_mask(al_final & ALFAS_512, v, opaco)) {
                return false;
            }
        }
    }
    uint8_t* destino = grupos;
    for (int x = 0; x < n; x += 16, destino += 4 * BYTES_GRUPO_OPACO) {
        const __mmask64 validos = primeros<__mmask64>(menor(n - x, 16) * BYTES_PIXEL);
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
inline void sumar_grupos_avx512(const uint8_t* g, const int32_t* w, int desde, int hasta,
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
EN_LINEA __m512i salida_avx512(const uint8_t* g, const int32_t* w, int grupos, Tramo altos,
                               int alfa) {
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
EN_LINEA void trasponer_16x16_avx512(__m512i v[16]) {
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
void horizontal_avx512(const uint8_t* const* fuente, uint8_t* const* salidas, int cuantas,
                       const Eje& e, uint8_t* memoria) {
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
        const int32_t* w = &e.capas[static_cast<size_t>(i) * e.paso_capas];
        const ptrdiff_t grupo = e.inicio[i] / 4;
        const __m512i r =
            opacas ? salida_avx512<3>(grupos + grupo * BYTES_GRUPO_OPACO, w, cuantos, e.altos[i],
                                      e.alfa_opaca[i])
                   : salida_avx512<4>(grupos + grupo * BYTES_GRUPO, w, cuantos, e.altos[i], 0);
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
void vertical_avx512_pasos(const uint8_t* primera, ptrdiff_t paso, const Eje& e, int i,
                           uint8_t* salida, int bytes) {
    const int cantidad = e.cantidad[i];
    const int hasta = PASOS ? 4 * PASOS : cantidad;
    const int32_t* digitos = &e.capas[static_cast<size_t>(i) * e.paso_capas];
    for (int x = 0; x < bytes; x += 64) {
        const __mmask64 validos = primeros<__mmask64>(menor(bytes - x, 64));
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

void vertical_avx512(const uint8_t* primera, ptrdiff_t paso, const Eje& e, int i, uint8_t* salida,
                     int bytes) {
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
void despremultiplicar_avx512(uint8_t* p, int ancho) {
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
        const __mmask16 validos = primeros<__mmask16>(menor(ancho - x, 16));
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
constexpr FormaPesos DIGITOS_H = {preparar_digitos_h, repartir_digitos_h, lanczos_avx512,
                                  normalizar_avx512};
constexpr FormaPesos DIGITOS_V = {preparar_digitos_v, repartir_digitos_v, lanczos_avx512,
                                  normalizar_avx512};

} // namespace

const Nucleos& nucleos_avx512() {
    static constexpr Nucleos nucleos = {
        premultiplicar_avx512,
        {FILAS_AVX512, memoria_avx512, horizontal_avx512<false>, 4, despremultiplicar_avx512},
        {FILAS_AVX512, memoria_avx512, horizontal_avx512<true>, 4, despremultiplicar_avx512},
        vertical_avx512,
        nullptr,
        despremultiplicar_avx512,
        &DIGITOS_H,
        &DIGITOS_V,
    };
    return nucleos;
}

} // namespace remuestreo
