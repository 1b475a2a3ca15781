// The weights of an axis as the vector kernels read them. Plain code, compiled for any
// processor: the kernel files, compiled for their own, only fill what is made here.
//
// The SSE4.1 and AVX2 kernels take a weight w as alto * 2^11 + bajo with bajo in [0, 2^11): both
// halves fit 16 bits, so pmaddwd multiplies two taps of one channel at a time, and (sum of alto
// << 11) + sum of bajo gives the sum with 32-bit weights exactly, wrapping where the reference's
// int would.
//
// Where both weights of a pair fit 16 bits, as most do in a strong shrink (the largest is about
// 2^22 / scale), the bajo pair holds them whole and the alto pair is zero: a kernel that takes
// both halves gets the same sum, and the AVX2 kernels skip the zero halves, outside each
// output's `altos` (taps [desde, hasta), where some weight needs both).
#include "image/lanczos_interno.h"

#include <algorithm>

namespace remuestreo {

namespace {

constexpr uint32_t MASCARA_BAJO = (1u << BITS_BAJO) - 1;

// 16-bit pairs (w[0], w[1]) of a tap pair, alto and bajo halves.
int32_t par_alto(int32_t a, int32_t b) {
    return static_cast<int32_t>((static_cast<uint32_t>(a >> BITS_BAJO) & 0xFFFF) |
                                (static_cast<uint32_t>(b >> BITS_BAJO) << 16));
}

int32_t par_bajo(int32_t a, int32_t b) {
    return static_cast<int32_t>((static_cast<uint32_t>(a) & MASCARA_BAJO) |
                                ((static_cast<uint32_t>(b) & MASCARA_BAJO) << 16));
}

bool cabe_16(int32_t w) {
    return w >= -32768 && w <= 32767;
}

int32_t par_entero(int32_t a, int32_t b) {
    return static_cast<int32_t>((static_cast<uint32_t>(a) & 0xFFFF) |
                                (static_cast<uint32_t>(b) << 16));
}

// The alto and bajo pair of taps a and b; false when both fit whole, with a zero alto pair.
bool poner_par(int32_t a, int32_t b, int32_t* alto, int32_t* bajo) {
    if (cabe_16(a) && cabe_16(b)) {
        *alto = 0;
        *bajo = par_entero(a, b);
        return false;
    }
    *alto = par_alto(a, b);
    *bajo = par_bajo(a, b);
    return true;
}

// Widens `tramo` to take taps [desde, hasta).
void incluir(Tramo& tramo, int desde, int hasta) {
    if (tramo.hasta <= tramo.desde) {
        tramo = {desde, hasta};
        return;
    }
    tramo.desde = std::min(tramo.desde, desde);
    tramo.hasta = std::max(tramo.hasta, hasta);
}

} // namespace

// For each pair of taps, the alto and the bajo pair, at capas[i * paso].
void preparar_pares_v(Eje& e) {
    e.paso_capas = e.paso;
    e.capas.assign(e.pesos.size(), 0);
    e.altos.assign(e.m, Tramo{});
}

// SSE4.1's, a tap pair a 128-bit vector: per pair, its alto and its bajo pair; the kernel spreads
// each over the four channels.
void preparar_pares_h_128(Eje& e) {
    e.paso_capas = (e.ksize + 1) / 2 * 2;
    e.capas.assign(static_cast<size_t>(e.m) * e.paso_capas, 0);
    e.altos.assign(e.m, Tramo{});
}

// Both layouts above put each pair's alto then bajo pair side by side, from capas[i * paso_capas].
bool repartir_pares(Eje& e, int xx) {
    const size_t fila = static_cast<size_t>(xx) * e.paso;
    const int cantidad = e.cantidad[xx];
    const int32_t* w = &e.pesos[fila];
    int32_t* v = &e.capas[static_cast<size_t>(xx) * e.paso_capas];
    Tramo altos;
    for (int t = 0; t < cantidad; t += 2) {
        const int32_t siguiente = t + 1 < cantidad ? w[t + 1] : 0;
        if (poner_par(w[t], siguiente, &v[t], &v[t + 1])) {
            incluir(altos, t, t + 2);
        }
    }
    e.altos[xx] = altos;
    return true;
}

// AVX2's, eight taps a step in four vectors of eight values, each spread as the kernel multiplies
// it, so that it needs no shuffle of its own: the bajo pairs of taps 0-3, then of taps 4-7, then
// the alto pairs alike. In each, lane 0 holds the pair of the first two taps four times, lane 1
// that of the next two.
void preparar_pares_h_256(Eje& e) {
    e.paso_capas = (e.ksize + 7) / 8 * 32;
    e.capas.assign(static_cast<size_t>(e.m) * e.paso_capas, 0);
    e.altos.assign(e.m, Tramo{});
}

bool repartir_pares_h_256(Eje& e, int xx) {
    const size_t fila = static_cast<size_t>(xx) * e.paso;
    const int cantidad = e.cantidad[xx];
    const auto peso = [&](int t) {
        return t < cantidad ? e.pesos[fila + t] : 0;
    };
    int32_t* v = &e.capas[static_cast<size_t>(xx) * e.paso_capas];
    Tramo altos;
    for (int t = 0; t < cantidad; t += 8, v += 32) {
        bool enteros = true;
        for (int j = 0; j < 8; ++j) {
            enteros &= cabe_16(peso(t + j));
        }
        // A step takes both halves of all its taps or of none. Pair j (taps 2j, 2j + 1) goes to
        // the vector of its half of the step, in the lane of its place in that half.
        for (int j = 0; j < 4; ++j) {
            const int32_t a = peso(t + 2 * j);
            const int32_t b = peso(t + 2 * j + 1);
            int32_t* const bajo = v + (j / 2) * 8 + (j % 2) * 4;
            int32_t* const alto = bajo + 16;
            std::fill(bajo, bajo + 4, enteros ? par_entero(a, b) : par_bajo(a, b));
            std::fill(alto, alto + 4, enteros ? 0 : par_alto(a, b));
        }
        if (!enteros) {
            incluir(altos, t, t + 8);
        }
    }
    e.altos[xx] = altos;
    return true;
}

// AVX-512's vertical kernel: for each four taps, three 32-bit values (the bytes d0, d1, d2 of
// the four), at capas[i * paso / 4 * 3].
void preparar_digitos_v(Eje& e) {
    e.paso_capas = e.paso / 4 * 3;
    e.capas.assign(e.pesos.size() / 4 * 3, 0);
}

// AVX-512's horizontal kernel: for each group of four columns an output reads, three 32-bit
// values, with up to three zero weights before the first tap; and each output's opaque alpha
// and the groups whose d2 bytes are not all zero.
void preparar_digitos_h(Eje& e) {
    e.paso_capas = (e.ksize + 3 + 3) / 4 * 3;
    e.capas.assign(static_cast<size_t>(e.m) * e.paso_capas, 0);
    e.alfa_opaca.assign(e.m, 0);
    e.altos.assign(e.m, Tramo{});
}

} // namespace remuestreo
