// What the AVX-512 files share, each compiling its own copy with AVX-512 F, BW, VL and VNNI.
// The masked forms of some intrinsics keep GCC 12 from warning about the undefined vectors
// inside its headers.
#pragma once

#include "image/lanczos_interno.h"

#include <immintrin.h>

namespace remuestreo {

constexpr __mmask16 TODO_512 = 0xFFFF;

// std::min and std::max would leave out-of-line copies, compiled for AVX-512, that the linker
// may take for the other files in a build without optimization.
static inline int menor(int a, int b) {
    return a < b ? a : b;
}

static inline int mayor(int a, int b) {
    return a < b ? b : a;
}

// A mask of its first k lanes (the bytes of a vector, for __mmask64), 1 <= k <= its width.
template <typename Mascara> static inline Mascara primeros(int k) {
    return static_cast<Mascara>((uint64_t(1) << (k - 1) << 1) - 1);
}

// The weights in the kernels' bytes (pesos_avx512.cpp), and the filter with a vector sine.
bool repartir_digitos_v(Eje& e, int i);
bool repartir_digitos_h(Eje& e, int i);
void lanczos_avx512(double* x, int n);
bool normalizar_avx512(const double* k, int n, double ww, double margen, int32_t* pesos);

// AVX2's, for the remainders.
void premultiplicar_avx2(const uint8_t* o, uint8_t* d, int n);

} // namespace remuestreo
