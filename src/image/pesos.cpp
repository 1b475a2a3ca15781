// The filter and the integer weights of an axis, in the layout of the level that reads them.
#include "image/lanczos_interno.h"
#include "image/reparto.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>
#include <numbers>

namespace remuestreo {

namespace {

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

// Below this many taps the weights are computed on the calling thread.
constexpr int64_t TAPS_MINIMOS_HILOS = 8192;
constexpr double SOPORTE_MAXIMO = 1 << 26;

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
// from a vector sine: its error is far below 1e-7, and about one tap in 30000 comes this near.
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
    const FormaPesos& forma = *eje.forma;
    bool cabe = true;
    std::vector<double> k(eje.ksize);
    for (int xx = desde; xx < hasta; ++xx) {
        if (misma_salida(eje, hecho, xx)) {
            continue;
        }
        const double center = (xx + 0.5) * scale;
        const int xmin = std::max(static_cast<int>(center - support + 0.5), 0);
        const int xmax = std::min(static_cast<int>(center + support + 0.5), n) - xmin;
        const size_t fila = static_cast<size_t>(xx) * eje.paso;
        // The filter with a vector sine is within a few units in the last place of 1 of the C
        // library's, so the rounded weights come out the same unless one lies almost on a half,
        // or a small sum magnifies the difference: then the output is done again with the C
        // library's.
        for (bool rapido = forma.lanczos != nullptr;; rapido = false) {
            for (int x = 0; x < xmax; ++x) {
                k[x] = (x + xmin - center + 0.5) * ss;
            }
            if (rapido) {
                forma.lanczos(k.data(), xmax);
            } else {
                for (int x = 0; x < xmax; ++x) {
                    k[x] = lanczos(k[x]);
                }
            }
            double ww = 0.0;
            for (int x = 0; x < xmax; ++x) {
                ww += k[x];
            }
            if (rapido) {
                if (std::abs(ww) >= 0.5 &&
                    !forma.normalizar(k.data(), xmax, ww, MARGEN_MEDIO, &eje.pesos[fila])) {
                    break;
                }
                continue;
            }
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
        if (!forma.repartir(eje, xx)) {
            cabe = false;
        }
        if (misma_salida(eje, copia, xx)) {
            std::copy_n(&eje.pesos[fila], xmax,
                        &copia->pesos[static_cast<size_t>(xx) * copia->paso]);
            copia->inicio[xx] = xmin;
            copia->cantidad[xx] = xmax;
            if (!copia->forma->repartir(*copia, xx)) {
                *cabe_copia = false;
            }
        }
    }
    return cabe;
}

} // namespace

// Each output's window [center - support, center + support), its bounds rounded as llenar_eje
// rounds them, spans at most 2 * support + 1 pixels, and one more for the rounding.
int taps_maximos(const Eje& e) {
    return std::min(e.ksize, static_cast<int>(2 * e.soporte) + 2);
}

// The sizes of an axis and room for its weights, in the layout `forma` makes.
Eje preparar_eje(int n, int m, const FormaPesos& forma) {
    Eje eje;
    eje.n = n;
    eje.m = m;
    eje.forma = &forma;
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
    forma.preparar(eje);
    return eje;
}

// Each tap costs two sines and a division; long kernels make this a visible part of the call,
// so the outputs of both axes are shared among the threads, which start once for the two.
void llenar_ejes(Eje* a, Eje* b) {
    const int total = a->m + b->m;
    const int64_t taps = int64_t(a->m) * a->ksize + int64_t(b->m) * b->ksize;
    const int hilos = taps < TAPS_MINIMOS_HILOS ? 1 : hilos_disponibles();
    std::atomic<bool> cabe_a{true}, cabe_b{true};
    const bool compartir = a->m > 0 && b->m > 0 && a->escala == b->escala &&
                           a->soporte == b->soporte && a->forma->lanczos == b->forma->lanczos;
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
    a->cabe = cabe_a;
    b->cabe = cabe_b;
}

Eje calcular_eje(int n, int m, const FormaPesos& forma) {
    Eje eje = preparar_eje(n, m, forma);
    Eje nada;
    llenar_ejes(&eje, &nada);
    return eje;
}

} // namespace remuestreo
