// The passes and the public functions. Each vector level's kernels are in a file of their own
// (nucleos_*.cpp), compiled with that level's instructions, and procesador_*.cpp says which the
// processor can run; this file chooses among them.
#include "image/lanczos.h"

#include "image/lanczos_interno.h"
#include "image/memoria.h"
#include "image/reparto.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <optional>

namespace remuestreo {

namespace {

// Below this many multiply-adds a pass stays on the calling thread.
constexpr int64_t TRABAJO_MINIMO_HILOS = int64_t(1) << 22;

std::atomic<int> nivel_pedido{static_cast<int>(NivelSimd::avx512)};
std::atomic<int> hilos_pedidos{0};

NivelSimd nivel_en_uso() {
    return std::min(nivel_simd_del_procesador(), static_cast<NivelSimd>(nivel_pedido.load()));
}

int hilos_para(int64_t trabajo) {
    return trabajo < TRABAJO_MINIMO_HILOS ? 1 : hilos_disponibles();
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

// Output row i of the vertical pass, `ancho` pixels, from rows of pixels of `bytes` bytes, made
// RGBA with straight alpha by `acabar`; or in one pass, from 24-bit rows, where the level can.
void fila_vertical(const Nucleos& k, const uint8_t* primera, ptrdiff_t paso, const Eje& eje_y,
                   int i, uint8_t* fila, int ancho, int bytes, void (*acabar)(uint8_t*, int)) {
    if (bytes == 3 && k.vertical_rgb) {
        k.vertical_rgb(primera, paso, eje_y, i, fila, ancho);
        return;
    }
    k.vertical(primera, paso, eje_y, i, fila, ancho * bytes);
    acabar(fila, ancho);
}

// The bytes from one row to the next of the horizontal pass's output, `ancho` pixels of `bytes`
// a row: whole cache lines, so that its vector stores each fill one instead of straddling two,
// with room for a 24-bit pixel stored as four bytes at the end.
ptrdiff_t paso_alineado(int ancho, int bytes) {
    return (static_cast<ptrdiff_t>(ancho) * bytes + (4 - bytes) + 63) / 64 * 64;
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
    const ptrdiff_t paso_ventana = paso_alineado(mx, paso_h.bytes);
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
            fila_vertical(k, filas + (desde - arriba) * paso_ventana, paso_ventana, eje_y, i,
                          bits_salida + i * paso_salida, mx, paso_h.bytes, paso_h.acabar);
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
    Nucleos k = nucleos_de(nivel_en_uso());
    Eje eje_x = horizontal ? preparar_eje(nx, mx, *k.pesos_h) : Eje{};
    Eje eje_y = vertical ? preparar_eje(ny, my, *k.pesos_v) : Eje{};
    llenar_ejes(&eje_x, &eje_y);
    // A weight too large for AVX-512's three bytes, which normalized Lanczos weights never are,
    // would take the AVX2 kernels.
    const Nucleos& avx2 = nucleos_de(NivelSimd::avx2);
    if (!eje_x.cabe) {
        eje_x = calcular_eje(nx, mx, *avx2.pesos_h);
        k.horizontal = avx2.horizontal;
        k.horizontal_rgb = avx2.horizontal_rgb;
    }
    if (fuente.format() == QImage::Format_RGB888) {
        k.horizontal = k.horizontal_rgb;
    }
    if (!eje_y.cabe) {
        eje_y = calcular_eje(ny, my, *avx2.pesos_v);
        k.vertical = avx2.vertical;
        k.vertical_rgb = avx2.vertical_rgb;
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
        paso_intermedia = paso_alineado(mx, horizontal ? k.horizontal.bytes : 4);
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
                            paso_h.acabar(destino + j * paso_intermedia, mx);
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
        // Without a horizontal pass the rows are the source's, premultiplied RGBA.
        const int bytes = horizontal ? k.horizontal.bytes : 4;
        const auto acabar = horizontal ? k.horizontal.acabar : k.despremultiplicar;
        const int64_t trabajo = int64_t(my) * (eje_y.paso - 1) * mx * bytes;
        const int hilos = hilos_para(trabajo);
        bien = en_paralelo(my, tamano_bloque(my, hilos, 1), hilos, [&](int i0, int i1) {
            for (int i = i0; i < i1; ++i) {
                fila_vertical(k, bits_intermedia + (eje_y.inicio[i] - y0) * paso_intermedia,
                              paso_intermedia, eje_y, i, bits_salida + i * paso_salida, mx, bytes,
                              acabar);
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

int hilos_disponibles() {
    const int pedidos = hilos_pedidos.load();
    return pedidos > 0 ? pedidos : std::max(QThread::idealThreadCount(), 1);
}

// The size of one block of a pass, in rows or columns rounded up to `multiplo`: the pass is cut
// into a few blocks per thread, so that threads that run unevenly still finish together.
int tamano_bloque(int total, int hilos, int multiplo) {
    const int bloques = std::max(1, hilos * 6);
    int bloque = (total + bloques - 1) / bloques;
    bloque = (bloque + multiplo - 1) / multiplo * multiplo;
    return std::max(bloque, multiplo);
}

} // namespace remuestreo

using namespace remuestreo;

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

bool nivel_simd_de_nombre(QStringView nombre, NivelSimd* nivel) {
    for (const NivelSimd n :
         {NivelSimd::portable, NivelSimd::sse41, NivelSimd::avx2, NivelSimd::avx512}) {
        if (nombre == QLatin1String(nombre_nivel_simd(n))) {
            *nivel = n;
            return true;
        }
    }
    return false;
}

void limitar_lanczos(NivelSimd nivel, int hilos) {
    nivel_pedido = static_cast<int>(nivel);
    hilos_pedidos = std::max(hilos, 0);
}

std::vector<int32_t> pesos_lanczos(int n, int m) {
    const Eje eje = calcular_eje(n, m, *nucleos_de(nivel_en_uso()).pesos_v);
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
