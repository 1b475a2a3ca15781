// What the resampler's files share: the weights of an axis, the kernel table each vector level
// fills, and the constants of the integer arithmetic.
//
// Each level's kernels are in a file of their own, compiled with that level's instruction set.
// What such a file makes can run only on a processor that has it, so the functions that this
// header defines are static (each file keeps its own copy, compiled with its own flags), and the
// kernel files call no code of the standard library that a build without optimization leaves
// out of line for the linker to share with the other files, but the vectors' element access,
// an address computation that no flag changes.
#pragma once

#include "image/lanczos.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__GNUC__) || defined(__clang__)
// For the pieces of the kernels' innermost loops, which GCC stops inlining once they are called
// from more than one place.
#define EN_LINEA __attribute__((always_inline)) inline
#else
#define EN_LINEA __forceinline
#endif

namespace remuestreo {

constexpr int BITS_PESO = 22;
// One half in the weights' fixed point: added to a sum before its shift, it rounds to nearest.
constexpr int32_t MEDIO = 1 << (BITS_PESO - 1);
// Rows the portable, SSE4.1 and AVX2 horizontal kernels filter together.
constexpr int FILAS_POR_PASO = 4;
// Pixels of zeros after each premultiplied row, so vector loads of up to 16 taps may overrun.
constexpr int RELLENO = 16;
// The most rows any horizontal kernel takes at once.
constexpr int MAXIMO_FILAS_H = 16;
// The SSE4.1 and AVX2 kernels split each weight in two halves of this many bits and over (see
// capas.cpp).
constexpr int BITS_BAJO = 11;

// Groups [desde, hasta) of an output's.
struct Tramo {
    int desde = 0;
    int hasta = 0;
};

struct Eje;

// How a level's kernels read the weights of one axis. `preparar` makes room for them once the
// axis's sizes are known; `repartir` lays out output i's from its integer weights, false if they
// do not fit the layout. `lanczos`, when not null, computes the filter in place over n values in
// place of the C library's sine, and `normalizar` divides and rounds them as the portable code
// does, true if one came within `margen` of a half (then the C library's sine decides).
struct FormaPesos {
    void (*preparar)(Eje&);
    bool (*repartir)(Eje&, int i);
    void (*lanczos)(double* x, int n);
    bool (*normalizar)(const double* k, int n, double ww, double margen, int32_t* pesos);
};

// Weights of one axis: output i reads `cantidad[i]` source pixels from `inicio[i]`, with integer
// weights at pesos[i * paso]. `capas` holds the same weights as the level's kernels read them,
// `paso_capas` values per output, laid out by `forma`.
struct Eje {
    int n = 0;
    int m = 0;
    int paso = 0;
    std::vector<int> inicio;
    std::vector<int> cantidad;
    std::vector<int32_t> pesos;
    std::vector<int32_t> capas;
    int paso_capas = 0;
    // For AVX-512's horizontal pass: output i's alpha where every source alpha is 255.
    std::vector<int32_t> alfa_opaca;
    // Where output i's weights need their high part (in the units of its layout: taps below
    // AVX-512, AVX-512's groups of four columns in its horizontal pass); outside, the kernels
    // that read it skip that part.
    std::vector<Tramo> altos;
    // How the weights are sampled, and for which kernels.
    double escala = 1.0;
    double soporte = 0.0;
    int ksize = 0;
    const FormaPesos* forma = nullptr;
    // False when some weight did not fit the layout.
    bool cabe = true;
};

// The horizontal pass: `filtrar` takes 1 to `filas` source rows (straight alpha) to premultiplied
// output rows, with `memoria(eje)` bytes of scratch aligned to 64 bytes, which hold whatever an
// earlier call left there. Its output pixels are `bytes` bytes: 4, RGBA; 3, the colour of an
// opaque source, for which the alpha would be 255 everywhere. `acabar` makes a row of such
// pixels, `ancho` of them, RGBA with straight alpha in place.
struct PasoHorizontal {
    int filas;
    size_t (*memoria)(const Eje&);
    void (*filtrar)(const uint8_t* const*, uint8_t* const*, int, const Eje&, uint8_t*);
    int bytes;
    void (*acabar)(uint8_t*, int);
};

// One vector level's kernels. `vertical` makes `bytes` bytes of output row i from `primera`, the
// first source row it reads, rows `paso` bytes apart.
struct Nucleos {
    void (*premultiplicar)(const uint8_t*, uint8_t*, int);
    PasoHorizontal horizontal;
    // The same from rows of 24-bit pixels.
    PasoHorizontal horizontal_rgb;
    void (*vertical)(const uint8_t* primera, ptrdiff_t paso, const Eje&, int i, uint8_t* salida,
                     int bytes);
    // When not null, what `vertical` and then horizontal_rgb's `acabar` make of rows of 24-bit
    // pixels, `ancho` of them, in one pass.
    void (*vertical_rgb)(const uint8_t* primera, ptrdiff_t paso, const Eje&, int i, uint8_t* salida,
                         int ancho);
    void (*despremultiplicar)(uint8_t*, int);
    const FormaPesos* pesos_h;
    const FormaPesos* pesos_v;
};

const Nucleos& nucleos_portable();
const Nucleos& nucleos_sse41();
const Nucleos& nucleos_avx2();
const Nucleos& nucleos_avx512();
// The table of a level, the portable one where the build has no other.
const Nucleos& nucleos_de(NivelSimd nivel);

// The axis's sizes and room for its weights, as `forma` lays them out; then outputs [desde,
// hasta) of it (see pesos.cpp), and the two axes of a call at once.
Eje preparar_eje(int n, int m, const FormaPesos& forma);
void llenar_ejes(Eje* a, Eje* b);
// The most taps an output of a prepared axis has, which may be fewer than ksize.
int taps_maximos(const Eje& e);
Eje calcular_eje(int n, int m, const FormaPesos& forma);

// The number of threads a call may use.
int hilos_disponibles();
// The size of one block of a pass, in rows or columns rounded up to `multiplo`.
int tamano_bloque(int total, int hilos, int multiplo);

static inline uint8_t recortar(int32_t suma) {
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
static constexpr TablaReciprocos RECIPROCOS;

// The layouts of the weights (capas.cpp): the halves of tap pairs for the SSE4.1 and AVX2
// kernels, vertical and horizontal with 128- or 256-bit vectors, and room for AVX-512's bytes.
void preparar_pares_v(Eje& e);
void preparar_pares_h_128(Eje& e);
bool repartir_pares(Eje& e, int i);
void preparar_pares_h_256(Eje& e);
bool repartir_pares_h_256(Eje& e, int i);
void preparar_digitos_v(Eje& e);
void preparar_digitos_h(Eje& e);

// The portable kernels, for the other levels' remainders.
void premultiplicar_portable(const uint8_t* o, uint8_t* d, int n);
void expandir_rgb_portable(const uint8_t* o, uint8_t* d, int n);
void despremultiplicar_portable(uint8_t* p, int ancho);
// The `acabar` of rows made from an opaque source as RGBA: their colour is straight already, and
// their alpha is made 255, as the filter gives it but where the rounded weights of a very long
// kernel add up to less than 2^22 by more than 2^22 / 510.
void hacer_opaca(uint8_t* p, int ancho);
// A row of `ancho` 24-bit pixels made RGBA with alpha 255 in place, the row having room for them;
// only pixels [desde, ancho) when `desde` is given.
void completar_rgb_portable(uint8_t* p, int ancho, int desde = 0);
void vertical_portable(const uint8_t* primera, ptrdiff_t paso, const Eje& e, int i, uint8_t* salida,
                       int bytes);

// Below AVX-512 the horizontal kernels read premultiplied rows padded with RELLENO pixels, a
// step of FILAS_POR_PASO rows at a time.
size_t memoria_filas(const Eje& e);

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
          void (*FILTRAR)(const uint8_t* const*, uint8_t* const*, int, const Eje&),
          void (*DESPREMULTIPLICAR)(uint8_t*, int)>
constexpr PasoHorizontal POR_FILAS = {FILAS_POR_PASO, memoria_filas,
                                      premultiplicar_y_filtrar<PREMULTIPLICAR, FILTRAR>, 4,
                                      DESPREMULTIPLICAR};

} // namespace remuestreo
