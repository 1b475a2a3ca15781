// The portable kernels: plain loops, for any processor, and for the other levels' remainders.
#include "image/lanczos_interno.h"

namespace remuestreo {

void despremultiplicar_portable(uint8_t* p, int ancho) {
    for (int x = 0; x < ancho; ++x, p += 4) {
        const uint32_t m = RECIPROCOS.valor[p[3]];
        for (int c = 0; c < 3; ++c) {
            const uint32_t v = (p[c] * m) >> 16;
            p[c] = static_cast<uint8_t>(v > 255 ? 255 : v);
        }
    }
}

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

void hacer_opaca(uint8_t* p, int ancho) {
    for (int x = 0; x < ancho; ++x) {
        p[x * 4 + 3] = 255;
    }
}

// From the last pixel back, so that no pixel is overwritten before it is read.
void completar_rgb_portable(uint8_t* p, int ancho, int desde) {
    for (int x = ancho - 1; x >= desde; --x) {
        const uint8_t r = p[x * 3];
        const uint8_t g = p[x * 3 + 1];
        const uint8_t b = p[x * 3 + 2];
        p[x * 4] = r;
        p[x * 4 + 1] = g;
        p[x * 4 + 2] = b;
        p[x * 4 + 3] = 255;
    }
}

namespace {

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

} // namespace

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

size_t memoria_filas(const Eje& e) {
    return FILAS_POR_PASO * (static_cast<size_t>(e.n) + RELLENO) * 4;
}

namespace {

void sin_capas(Eje&) {}

bool nada_que_repartir(Eje&, int) {
    return true;
}

// The integer weights as they are, and the C library's sine.
constexpr FormaPesos PESOS_PORTABLES = {sin_capas, nada_que_repartir, nullptr, nullptr};

} // namespace

const Nucleos& nucleos_portable() {
    static constexpr Nucleos nucleos = {
        premultiplicar_portable,
        POR_FILAS<premultiplicar_portable, horizontal_portable, despremultiplicar_portable>,
        POR_FILAS<expandir_rgb_portable, horizontal_portable, hacer_opaca>,
        vertical_portable,
        nullptr,
        despremultiplicar_portable,
        &PESOS_PORTABLES,
        &PESOS_PORTABLES,
    };
    return nucleos;
}

} // namespace remuestreo
