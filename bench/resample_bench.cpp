// resample_bench [--simd=portable|sse41|avx2|avx512] [--hilos=N] [--durante=MS] [--calentar=MS]
// INPUT OUTPUT.png WIDTH HEIGHT [RUNS] Times redimensionar_lanczos on an image already loaded and
// converted, as Pillow's resize is timed on an image already decoded, and the time to read that
// image once on the same number of threads: no resampler can go below it. With --durante, it runs
// RUNS times and then on until the timed runs add up to MS milliseconds, so that a median is taken
// over as long a stretch as another program's. Before the clock starts it resizes once, or with
// --calentar at least three times and for MS milliseconds, as another program may be warmed.
#include "image/carga_imagen.h"
#include "image/lanczos.h"
#include "lectura.h"

#include <QCoreApplication>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

int uso() {
    std::fprintf(stderr, "usage: resample_bench [--simd=portable|sse41|avx2|avx512] [--hilos=N] "
                         "[--durante=MS] [--calentar=MS] INPUT OUTPUT.png WIDTH HEIGHT [RUNS]\n");
    return 2;
}

double mediana(std::vector<double> tiempos) {
    std::sort(tiempos.begin(), tiempos.end());
    const size_t mitad = tiempos.size() / 2;
    return tiempos.size() % 2 ? tiempos[mitad] : (tiempos[mitad - 1] + tiempos[mitad]) / 2;
}

} // namespace

int main(int argc, char** argv) {
    // The application object gives QImageReader its plugin paths.
    QCoreApplication app(argc, argv);
    QStringList argumentos = app.arguments().mid(1);
    NivelSimd nivel = nivel_simd_del_procesador();
    int hilos = 0;
    double durante = 0;
    double calentar = -1;
    while (!argumentos.isEmpty() && argumentos.first().startsWith(QLatin1String("--"))) {
        const QString opcion = argumentos.takeFirst();
        bool bien = true;
        if (opcion.startsWith(QLatin1String("--simd="))) {
            bien = nivel_simd_de_nombre(QStringView(opcion).mid(7), &nivel);
        } else if (opcion.startsWith(QLatin1String("--hilos="))) {
            hilos = opcion.mid(8).toInt(&bien);
            bien = bien && hilos >= 0;
        } else if (opcion.startsWith(QLatin1String("--durante="))) {
            durante = opcion.mid(10).toDouble(&bien);
            bien = bien && durante >= 0 && durante <= 600000;
        } else if (opcion.startsWith(QLatin1String("--calentar="))) {
            calentar = opcion.mid(11).toDouble(&bien);
            bien = bien && calentar >= 0 && calentar <= 600000;
        } else {
            bien = false;
        }
        if (!bien) {
            return uso();
        }
    }
    if (argumentos.size() < 4 || argumentos.size() > 5) {
        return uso();
    }
    bool ancho_bien = false, alto_bien = false, corridas_bien = true;
    const int ancho = argumentos[2].toInt(&ancho_bien);
    const int alto = argumentos[3].toInt(&alto_bien);
    const int corridas = argumentos.size() == 5 ? argumentos[4].toInt(&corridas_bien) : 10;
    if (!ancho_bien || !alto_bien || !corridas_bien || ancho < 1 || alto < 1 || corridas < 1) {
        return uso();
    }

    QString error;
    const QImage fuente = cargar_imagen(argumentos[0], &error);
    if (fuente.isNull()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(argumentos[0]), qPrintable(error));
        return 1;
    }
    limitar_lanczos(nivel, hilos);
    const QSize destino(ancho, alto);

    QImage resultado = redimensionar_lanczos(fuente, destino);
    if (calentar >= 0) {
        const auto inicio = std::chrono::steady_clock::now();
        for (int i = 1; i < 3 || std::chrono::duration<double, std::milli>(
                                     std::chrono::steady_clock::now() - inicio)
                                         .count() < calentar;
             ++i) {
            resultado = redimensionar_lanczos(fuente, destino);
        }
    }
    std::vector<double> tiempos;
    double total = 0;
    while (static_cast<int>(tiempos.size()) < corridas || total < durante) {
        const auto inicio = std::chrono::steady_clock::now();
        resultado = redimensionar_lanczos(fuente, destino);
        const auto fin = std::chrono::steady_clock::now();
        tiempos.push_back(std::chrono::duration<double, std::milli>(fin - inicio).count());
        total += tiempos.back();
    }
    if (resultado.isNull()) {
        std::fprintf(stderr, "resampling failed (out of memory)\n");
        return 1;
    }
    if (!resultado.save(argumentos[1], "PNG")) {
        std::fprintf(stderr, "%s: could not write the PNG\n", qPrintable(argumentos[1]));
        return 1;
    }
    const int hilos_usados = hilos > 0 ? hilos : std::max(QThread::idealThreadCount(), 1);
    std::vector<double> lecturas;
    for (int i = 0; i < corridas; ++i) {
        lecturas.push_back(leer_una_vez(fuente, hilos_usados));
    }
    std::printf("source=%dx%d target=%dx%d simd=%s threads=%d runs=%d min_ms=%.3f\n",
                fuente.width(), fuente.height(), ancho, alto,
                nombre_nivel_simd(std::min(nivel, nivel_simd_del_procesador())), hilos_usados,
                static_cast<int>(tiempos.size()),
                *std::min_element(tiempos.begin(), tiempos.end()));
    std::printf("read_ms=%.3f\n", mediana(lecturas));
    std::printf("median_ms=%.3f\n", mediana(tiempos));
    return 0;
}
