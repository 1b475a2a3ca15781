// redibujo_bench [--simd=portable|sse41|avx2|avx512] [FRAMES] Times the live-resize redraw of a
// cover showing a 6000x4000 camera-sized logo, offscreen: for each size of a drag, the cover's
// canvas takes the size, as it does when its window is resized (the cover lays the logo out again
// for it), and is painted into a pixmap, which resamples the logo. Prints the median and the 95th
// percentile of the frame times, and the median time to read a picture of the logo's size once,
// taken after every frame: on a shared machine it shows how much memory the neighbours left during
// the same minutes.
#include "app/programa.h"
#include "image/lanczos.h"
#include "lectura.h"
#include "settings/config.h"
#include "window/lienzo.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

// A photograph-like picture: smooth gradients and discs under fine noise, opaque.
QImage foto(int ancho, int alto) {
    QImage imagen(ancho, alto, QImage::Format_RGB32);
    std::mt19937 generador(6000);
    for (int y = 0; y < alto; ++y) {
        QRgb* p = reinterpret_cast<QRgb*>(imagen.scanLine(y));
        for (int x = 0; x < ancho; ++x) {
            const int ruido = static_cast<int>(generador() % 17) - 8;
            const int r = 128 + static_cast<int>(100 * std::sin(x * 0.0021 + y * 0.0009)) + ruido;
            const int g = (x * 255 / ancho + ruido + 256) % 256;
            const int b = ((x / 400 + y / 400) % 2 ? 200 : 60) + ruido;
            p[x] = qRgb(std::clamp(r, 0, 255), g, std::clamp(b, 0, 255));
        }
    }
    return imagen;
}

// The cover whose canvas shows the logo.
QWidget* ventana_con_logo() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (const Lienzo* lienzo = w->findChild<Lienzo*>()) {
            for (const ElementoLienzo& e : lienzo->elementos()) {
                if (e.etiqueta == u"logo") {
                    return w;
                }
            }
        }
    }
    return nullptr;
}

double percentil(std::vector<double> tiempos, double p) {
    std::sort(tiempos.begin(), tiempos.end());
    const size_t i = std::min(tiempos.size() - 1, static_cast<size_t>(p * tiempos.size()));
    return tiempos[i];
}

} // namespace

int main(int argc, char** argv) {
    // Offscreen, on one 1920x1080 screen at scale 1, so that the drag fits on it.
    QTemporaryDir carpeta;
    const QString pantalla = carpeta.filePath("pantalla.json");
    {
        QFile f(pantalla);
        if (!f.open(QIODevice::WriteOnly)) {
            return 1;
        }
        f.write(R"({"screens": [{"name": "pantalla", "x": 0, "y": 0, "width": 1920, )"
                R"("height": 1080, "logicalDpi": 96, "dpr": 1}]})");
    }
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + pantalla.toLocal8Bit());
    QApplication app(argc, argv);
    QStringList argumentos = app.arguments().mid(1);
    NivelSimd nivel = nivel_simd_del_procesador();
    if (!argumentos.isEmpty() && argumentos.first().startsWith(QLatin1String("--simd="))) {
        NivelSimd pedido;
        if (!nivel_simd_de_nombre(QStringView(argumentos.takeFirst()).mid(7), &pedido)) {
            std::fprintf(stderr, "usage: redibujo_bench [--simd=portable|sse41|avx2|avx512] "
                                 "[FRAMES]\n");
            return 2;
        }
        nivel = std::min(pedido, nivel);
    }
    limitar_lanczos(nivel, 0);
    const int cuadros = argumentos.isEmpty() ? 120 : std::max(1, argumentos.first().toInt());

    const QString ruta_logo = carpeta.filePath("foto.jpg");
    const QImage original = foto(6000, 4000);
    if (!original.save(ruta_logo, "JPEG", 92)) {
        std::fprintf(stderr, "could not write the logo\n");
        return 1;
    }
    set_config_path(carpeta.filePath("cubretempo_config.json"));
    Config config = config_por_defecto();
    DatosVentana(config, QStringLiteral("v1")).set_logo(ruta_logo);
    Programa programa(config);
    QWidget* ventana = ventana_con_logo();
    Lienzo* lienzo = ventana ? ventana->findChild<Lienzo*>() : nullptr;
    if (!lienzo) {
        std::fprintf(stderr, "the cover did not show the logo\n");
        return 1;
    }
    // Let start-up settle (placement, the timers that follow the first show).
    QElapsedTimer arranque;
    arranque.start();
    while (arranque.elapsed() < 700) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    lienzo->grab();

    // A drag of the south-east corner: both sides grow, unevenly, a few pixels per event.
    const int hilos = std::max(QThread::idealThreadCount(), 1);
    std::vector<double> tiempos, lecturas;
    for (int i = 0; i < cuadros; ++i) {
        const QSize tamano(400 + i * 600 / cuadros, 300 + i * 400 / cuadros + (i % 3));
        const auto inicio = std::chrono::steady_clock::now();
        lienzo->resize(tamano);
        const QPixmap cuadro = lienzo->grab();
        const auto fin = std::chrono::steady_clock::now();
        if (lienzo->size() != tamano || cuadro.isNull()) {
            std::fprintf(stderr, "the canvas did not take the size %dx%d\n", tamano.width(),
                         tamano.height());
            return 1;
        }
        tiempos.push_back(std::chrono::duration<double, std::milli>(fin - inicio).count());
        lecturas.push_back(leer_una_vez(original, hilos));
    }
    std::printf("logo=6000x4000 frames=%d sizes=400x300..1000x700 threads=%d simd=%s\n", cuadros,
                hilos, nombre_nivel_simd(nivel));
    std::printf("read_ms=%.3f\n", percentil(lecturas, 0.5));
    std::printf("median_ms=%.3f p95_ms=%.3f max_ms=%.3f\n", percentil(tiempos, 0.5),
                percentil(tiempos, 0.95), percentil(tiempos, 1.0));
    return 0;
}
