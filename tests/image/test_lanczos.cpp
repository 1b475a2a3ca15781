#include "image/lanczos.h"
#include "image/lanczos_interno.h"

#include <QTest>

#include <cstdlib>
#include <cstring>
#include <random>

Q_DECLARE_METATYPE(NivelSimd)

namespace {

// Every level, those this processor lacks too: their rows are skipped with the reason, so that
// the log says what was not run here.
const QList<NivelSimd> NIVELES = {NivelSimd::portable, NivelSimd::sse41, NivelSimd::avx2,
                                  NivelSimd::avx512};

// The reason a row of `nivel` cannot run on this processor; empty when it can.
QByteArray falta(NivelSimd nivel) {
    if (nivel <= nivel_simd_del_procesador()) {
        return QByteArray();
    }
    return QByteArray("this processor has no ") + nombre_nivel_simd(nivel) +
           (nivel == NivelSimd::avx512 ? " (F, BW, VL and VNNI)" : "") + "; it has " +
           nombre_nivel_simd(nivel_simd_del_procesador()) + " at most";
}

#define SALTAR_SI_FALTA(nivel)                                                                     \
    do {                                                                                           \
        if (const QByteArray motivo = falta(nivel); !motivo.isEmpty()) {                           \
            QSKIP(motivo.constData());                                                             \
        }                                                                                          \
    } while (false)

QImage leer_png(const QString& ruta) {
    return QImage(ruta).convertToFormat(QImage::Format_RGBA8888);
}

int premultiplicado(int c, int a) {
    const int t = c * a + 128;
    return ((t >> 8) + t) >> 8;
}

// Empty when equal; otherwise where and by how much the two differ.
QString diferencias(const QImage& obtenida, const QImage& esperada) {
    if (obtenida.size() != esperada.size() || obtenida.format() != esperada.format()) {
        return QStringLiteral("size or format differs: %1x%2 format %3, expected %4x%5")
            .arg(obtenida.width())
            .arg(obtenida.height())
            .arg(obtenida.format())
            .arg(esperada.width())
            .arg(esperada.height());
    }
    int bytes_distintos = 0;
    int max_premultiplicado = 0;
    QString primera;
    for (int y = 0; y < esperada.height(); ++y) {
        const uchar* o = obtenida.constScanLine(y);
        const uchar* e = esperada.constScanLine(y);
        for (int x = 0; x < esperada.width(); ++x, o += 4, e += 4) {
            for (int c = 0; c < 4; ++c) {
                if (o[c] == e[c]) {
                    continue;
                }
                ++bytes_distintos;
                if (primera.isEmpty()) {
                    primera = QStringLiteral("first at (%1,%2) channel %3: %4, expected %5")
                                  .arg(x)
                                  .arg(y)
                                  .arg(c)
                                  .arg(o[c])
                                  .arg(e[c]);
                }
            }
            for (int c = 0; c < 4; ++c) {
                const int po = c == 3 ? o[3] : premultiplicado(o[c], o[3]);
                const int pe = c == 3 ? e[3] : premultiplicado(e[c], e[3]);
                max_premultiplicado = std::max(max_premultiplicado, std::abs(po - pe));
            }
        }
    }
    if (bytes_distintos == 0) {
        return QString();
    }
    return QStringLiteral("%1 bytes differ, up to %2 in premultiplied channels; %3")
        .arg(bytes_distintos)
        .arg(max_premultiplicado)
        .arg(primera);
}

int max_diferencia_premultiplicada(const QImage& a, const QImage& b) {
    int maximo = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar* p = a.constScanLine(y);
        const uchar* q = b.constScanLine(y);
        for (int x = 0; x < a.width(); ++x, p += 4, q += 4) {
            for (int c = 0; c < 3; ++c) {
                maximo = std::max(
                    maximo, std::abs(premultiplicado(p[c], p[3]) - premultiplicado(q[c], q[3])));
            }
            maximo = std::max(maximo, std::abs(p[3] - q[3]));
        }
    }
    return maximo;
}

// Bytes straight from the generator: the same image on every platform and library.
QImage ruido(int ancho, int alto, unsigned semilla) {
    QImage imagen(ancho, alto, QImage::Format_RGBA8888);
    std::mt19937 generador(semilla);
    for (int y = 0; y < alto; ++y) {
        uchar* p = imagen.scanLine(y);
        for (int x = 0; x < ancho * 4; ++x) {
            p[x] = static_cast<uchar>(generador() >> 24);
        }
    }
    return imagen;
}

// The same noise with every alpha 255.
QImage ruido_opaco(int ancho, int alto, unsigned semilla) {
    QImage imagen = ruido(ancho, alto, semilla);
    for (int y = 0; y < alto; ++y) {
        uchar* p = imagen.scanLine(y);
        for (int x = 0; x < ancho; ++x) {
            p[4 * x + 3] = 255;
        }
    }
    return imagen;
}

// Holds the resampler to a vector level and a number of threads for as long as it lives; then it
// may use the whole processor again, as it does outside the tests.
class LimiteLanczos {
public:
    LimiteLanczos(NivelSimd nivel, int hilos) { poner(nivel, hilos); }
    ~LimiteLanczos() { limitar_lanczos(NivelSimd::avx512, 0); }
    LimiteLanczos(const LimiteLanczos&) = delete;
    LimiteLanczos& operator=(const LimiteLanczos&) = delete;
    void poner(NivelSimd nivel, int hilos) { limitar_lanczos(nivel, hilos); }
};

} // namespace

class TestLanczos : public QObject {
    Q_OBJECT
private slots:
    void coincide_con_pillow_data();
    void coincide_con_pillow();
    void nucleos_e_hilos_dan_lo_mismo_data();
    void nucleos_e_hilos_dan_lo_mismo();
    void pasadas_juntas_data();
    void pasadas_juntas();
    void cada_resultado_guarda_sus_pixeles();
    void pesos_iguales_en_cada_nivel_data();
    void pesos_iguales_en_cada_nivel();
    void despremultiplicar_igual_en_cada_nivel_data();
    void despremultiplicar_igual_en_cada_nivel();
    void otros_formatos_se_convierten_data();
    void otros_formatos_se_convierten();
    void entrada_invalida_data();
    void entrada_invalida();
};

// Inputs and Pillow's results come from generar_fixtures.py.
void TestLanczos::coincide_con_pillow_data() {
    QTest::addColumn<QString>("caso");
    QTest::addColumn<NivelSimd>("nivel");
    const char* const casos[] = {
        "reduccion_fuerte",
        "reduccion_suave",
        "ampliacion",
        "proporcion_extrema",
        "mismo_tamano",
        "uno_a_varios",
        "varios_a_uno",
        "uno_a_uno",
        "alfa_ruidoso",
        "transparente_reduccion",
        "transparente_ampliacion",
        "solo_vertical",
        "solo_horizontal",
        "ancho_menor_alto_mayor",
        "bordes_duros_reduccion",
        "bordes_duros_ampliacion",
        "misma_escala_reduccion",
        "misma_escala_ampliacion",
    };
    for (const char* caso : casos) {
        for (NivelSimd nivel : NIVELES) {
            QTest::addRow("%s/%s", caso, nombre_nivel_simd(nivel))
                << QString::fromLatin1(caso) << nivel;
        }
    }
}

void TestLanczos::coincide_con_pillow() {
    QFETCH(QString, caso);
    QFETCH(NivelSimd, nivel);
    SALTAR_SI_FALTA(nivel);
    const QString carpeta = QFINDTESTDATA("fixtures/lanczos");
    QVERIFY(!carpeta.isEmpty());
    const QImage entrada = leer_png(carpeta + "/" + caso + "_entrada.png");
    const QImage esperada = leer_png(carpeta + "/" + caso + "_pillow.png");
    QVERIFY(!entrada.isNull());
    QVERIFY(!esperada.isNull());

    const LimiteLanczos limite(nivel, 0);
    const QImage obtenida = redimensionar_lanczos(entrada, esperada.size());
    QCOMPARE(obtenida.size(), esperada.size());
    QCOMPARE(obtenida.format(), QImage::Format_RGBA8888);
    QVERIFY2(max_diferencia_premultiplicada(obtenida, esperada) <= 1,
             qPrintable(diferencias(obtenida, esperada)));
    // Within one level is the bound; the integer pipeline is meant to be identical.
    const QString distintas = diferencias(obtenida, esperada);
    QVERIFY2(distintas.isEmpty(), qPrintable(distintas));
}

// Sizes large enough for long kernels, several threads and uneven blocks, checked against the
// portable kernels on one thread (which the Pillow fixtures check).
void TestLanczos::nucleos_e_hilos_dan_lo_mismo_data() {
    QTest::addColumn<QImage>("entrada");
    QTest::addColumn<QSize>("destino");
    QTest::addColumn<NivelSimd>("nivel");
    QTest::addColumn<int>("hilos");
    const QImage opaca = ruido_opaco(1501, 1103, 20240611);
    // Opaque but for one pixel in the middle of its last row; opaque in its top rows only, the
    // last of them sharing a block of sixteen rows with translucent ones.
    QImage casi_opaca = opaca;
    casi_opaca.scanLine(casi_opaca.height() - 1)[4 * 750 + 3] = 128;
    QImage media_opaca = ruido(1501, 1103, 20240611);
    for (int y = 0; y < 600; ++y) {
        std::memcpy(media_opaca.scanLine(y), opaca.constScanLine(y), 1501 * 4);
    }
    // Every colour at every alpha in one row; doubling the rows takes each pixel to the output
    // with weight one, through premultiplying and back.
    QImage todas(65536, 1, QImage::Format_RGBA8888);
    for (int i = 0; i < 65536; ++i) {
        uchar* p = todas.scanLine(0) + 4 * i;
        p[0] = static_cast<uchar>(i);
        p[1] = static_cast<uchar>(255 - i % 256);
        p[2] = static_cast<uchar>((i % 256) ^ 0x55);
        p[3] = static_cast<uchar>(i / 256);
    }
    const struct {
        const char* nombre;
        QImage entrada;
        QSize destino;
    } casos[] = {
        {"shrink", ruido(1501, 1103, 20240611), {71, 53}},
        // Kernels of 12 to 14 taps, shorter at the edges.
        {"mild shrink", ruido(1501, 1103, 20240611), {701, 503}},
        {"vertical only", ruido(701, 1103, 20240611), {701, 37}},
        {"horizontal only", ruido(1501, 301, 20240611), {113, 301}},
        {"enlarge", ruido(97, 61, 20240611), {1203, 777}},
        // Fewer rows than the vector kernels take at once.
        {"few rows", ruido(203, 7, 20240611), {29, 5}},
        {"opaque", opaca, {113, 83}},
        {"opaque in 24 bits", opaca.convertToFormat(QImage::Format_RGB888), {113, 83}},
        // 24-bit rows, widened to RGBA as they go to the horizontal pass: an enlargement, fewer
        // rows than a step, a mild shrink.
        {"enlarge in 24 bits",
         ruido_opaco(97, 61, 20240611).convertToFormat(QImage::Format_RGB888),
         {1203, 777}},
        {"few rows in 24 bits",
         ruido_opaco(203, 7, 20240611).convertToFormat(QImage::Format_RGB888),
         {29, 5}},
        {"mild shrink in 24 bits", opaca.convertToFormat(QImage::Format_RGB888), {801, 503}},
        // The AVX2 vertical pass takes 24-bit rows 32 pixels at a time: widths that end a group,
        // and one short of it.
        {"whole groups in 24 bits", opaca.convertToFormat(QImage::Format_RGB888), {256, 97}},
        {"a group short of a pixel in 24 bits",
         ruido_opaco(97, 61, 20240611).convertToFormat(QImage::Format_RGB888),
         {95, 130}},
        {"opaque but one pixel", casi_opaca, {113, 83}},
        {"opaque top rows", media_opaca, {113, 83}},
        {"every colour and alpha", todas, {65536, 2}},
    };
    for (const auto& c : casos) {
        for (NivelSimd nivel : NIVELES) {
            for (int hilos : {0, 3}) {
                QTest::addRow("%s/%s/%d threads", c.nombre, nombre_nivel_simd(nivel), hilos)
                    << c.entrada << c.destino << nivel << hilos;
            }
        }
    }
}

void TestLanczos::nucleos_e_hilos_dan_lo_mismo() {
    QFETCH(QImage, entrada);
    QFETCH(QSize, destino);
    QFETCH(NivelSimd, nivel);
    QFETCH(int, hilos);
    SALTAR_SI_FALTA(nivel);
    LimiteLanczos limite(NivelSimd::portable, 1);
    const QImage referencia = redimensionar_lanczos(entrada, destino);
    QCOMPARE(referencia.size(), destino);

    limite.poner(nivel, hilos);
    const QImage obtenida = redimensionar_lanczos(entrada, destino);
    const QString distintas = diferencias(obtenida, referencia);
    QVERIFY2(distintas.isEmpty(), qPrintable(distintas));
}

// A shrink of a photo this size runs both passes together, runs of rows through a window that
// slides down; on an opaque image that is the horizontal pass alone, then the vertical pass
// alone, each a call of its own. One thread makes one run; with two or three, a thread that
// finishes first takes the lower half of what another has left. The photo comes as RGBA and in
// 24 bits, as a JPEG is kept.
void TestLanczos::pasadas_juntas_data() {
    QTest::addColumn<NivelSimd>("nivel");
    QTest::addColumn<int>("hilos");
    QTest::addColumn<QImage::Format>("formato");
    for (NivelSimd nivel : NIVELES) {
        for (int hilos : {1, 2, 3}) {
            QTest::addRow("%s/%d threads", nombre_nivel_simd(nivel), hilos)
                << nivel << hilos << QImage::Format_RGBA8888;
            QTest::addRow("%s/%d threads/24 bits", nombre_nivel_simd(nivel), hilos)
                << nivel << hilos << QImage::Format_RGB888;
        }
    }
}

void TestLanczos::pasadas_juntas() {
    QFETCH(NivelSimd, nivel);
    QFETCH(int, hilos);
    QFETCH(QImage::Format, formato);
    SALTAR_SI_FALTA(nivel);
    static const QImage opaca = ruido_opaco(2400, 1800, 20261221);
    const QImage entrada = opaca.convertToFormat(formato);
    const LimiteLanczos limite(nivel, hilos);
    const QImage juntas = redimensionar_lanczos(entrada, {1201, 797});
    const QImage una_tras_otra =
        redimensionar_lanczos(redimensionar_lanczos(entrada, {1201, 1800}), {1201, 797});
    const QString distintas = diferencias(juntas, una_tras_otra);
    QVERIFY2(distintas.isEmpty(), qPrintable(distintas));
}

// Results are kept in memory that goes back for reuse when their last copy goes: one still held
// keeps its pixels while later calls of every size run, and copies outlive the original.
void TestLanczos::cada_resultado_guarda_sus_pixeles() {
    const QImage entrada = ruido(300, 200, 7);
    QImage primero = redimensionar_lanczos(entrada, {150, 100});
    const QImage copia_profunda = primero.copy();
    const QImage copia = primero;
    primero = QImage();
    for (const QSize tamano : {QSize(150, 100), QSize(149, 99), QSize(40, 30), QSize(600, 400)}) {
        const QImage otro = redimensionar_lanczos(ruido(300, 200, 8), tamano);
        QCOMPARE(otro.size(), tamano);
    }
    QCOMPARE(copia, copia_profunda);
}

// The vector levels may compute the filter with their own sine; every rounded weight must still
// be the one the C library's sine gives, which the portable level uses. Every pair of small
// sizes, then random larger ones and the extremes.
void TestLanczos::pesos_iguales_en_cada_nivel_data() {
    QTest::addColumn<NivelSimd>("nivel");
    for (NivelSimd nivel : NIVELES) {
        if (nivel != NivelSimd::portable) {
            QTest::addRow("%s", nombre_nivel_simd(nivel)) << nivel;
        }
    }
}

void TestLanczos::pesos_iguales_en_cada_nivel() {
    QFETCH(NivelSimd, nivel);
    SALTAR_SI_FALTA(nivel);
    QList<QPair<int, int>> tamanos;
    for (int n = 1; n <= 100; ++n) {
        for (int m = 1; m <= 100; ++m) {
            tamanos.append({n, m});
        }
    }
    std::mt19937 generador(21);
    for (int i = 0; i < 100; ++i) {
        tamanos.append({1 + int(generador() % 8000), 1 + int(generador() % 1000)});
    }
    tamanos.append({{6000, 401}, {4000, 267}, {100000, 7}, {7, 100000}});
    LimiteLanczos limite(NivelSimd::portable, 0);
    for (const auto& [n, m] : tamanos) {
        limite.poner(NivelSimd::portable, 0);
        const std::vector<int32_t> referencia = pesos_lanczos(n, m);
        limite.poner(nivel, 0);
        if (pesos_lanczos(n, m) != referencia) {
            QFAIL(qPrintable(QStringLiteral("%1 -> %2: the weights differ").arg(n).arg(m)));
        }
    }
}

void TestLanczos::despremultiplicar_igual_en_cada_nivel_data() {
    QTest::addColumn<NivelSimd>("nivel");
    for (NivelSimd nivel : NIVELES.mid(1)) {
        QTest::newRow(nombre_nivel_simd(nivel)) << nivel;
    }
}

// Every colour at every alpha in each channel, the colour above the alpha too: after two passes
// of ringing a resampled colour can be far above its alpha, and 255 * c / a far above 255.
void TestLanczos::despremultiplicar_igual_en_cada_nivel() {
    QFETCH(NivelSimd, nivel);
    SALTAR_SI_FALTA(nivel);
    using namespace remuestreo;
    const Nucleos& k = nucleos_de(nivel);
    std::vector<uint8_t> fila(65536 * 4 * 3);
    for (int i = 0; i < 65536 * 3; ++i) {
        const int canal = i / 65536;
        uint8_t* p = &fila[i * 4];
        p[0] = p[1] = p[2] = static_cast<uint8_t>(i * 37 / 3);
        p[canal] = static_cast<uint8_t>(i % 256);
        p[3] = static_cast<uint8_t>(i / 256 % 256);
    }
    std::vector<uint8_t> referencia = fila;
    despremultiplicar_portable(referencia.data(), 65536 * 3);
    k.despremultiplicar(fila.data(), 65536 * 3);
    for (size_t i = 0; i < fila.size(); ++i) {
        if (fila[i] != referencia[i]) {
            const uint8_t* p = &fila[i / 4 * 4];
            QFAIL(qPrintable(QStringLiteral("pixel %1, channel %2: %3, not %4 (alpha %5)")
                                 .arg(i / 4)
                                 .arg(i % 4)
                                 .arg(fila[i])
                                 .arg(referencia[i])
                                 .arg(p[3])));
        }
    }
}

// From 45 x 33, at every level. 24-bit rows go to the horizontal pass as they are, and must come
// out as their RGBA form does, opaque; with the width kept they are converted first, as any other
// format.
void TestLanczos::otros_formatos_se_convierten_data() {
    QTest::addColumn<QImage::Format>("formato");
    QTest::addColumn<QSize>("destino");
    QTest::addColumn<NivelSimd>("nivel");
    const struct {
        const char* nombre;
        QImage::Format formato;
        QSize destino;
    } casos[] = {
        {"ARGB32", QImage::Format_ARGB32, {19, 40}},
        {"ARGB32 premultiplied", QImage::Format_ARGB32_Premultiplied, {19, 40}},
        {"RGB32", QImage::Format_RGB32, {19, 40}},
        {"RGB888", QImage::Format_RGB888, {19, 40}},
        {"RGB888, enlarged", QImage::Format_RGB888, {301, 70}},
        {"RGB888, width only", QImage::Format_RGB888, {64, 33}},
        {"RGB888, height only", QImage::Format_RGB888, {45, 70}},
        {"RGB888, same size", QImage::Format_RGB888, {45, 33}},
        {"Grayscale8", QImage::Format_Grayscale8, {19, 40}},
        {"RGBA64", QImage::Format_RGBA64, {19, 40}},
    };
    for (const auto& c : casos) {
        for (NivelSimd nivel : NIVELES) {
            QTest::addRow("%s/%s", c.nombre, nombre_nivel_simd(nivel))
                << c.formato << c.destino << nivel;
        }
    }
}

void TestLanczos::otros_formatos_se_convierten() {
    QFETCH(QImage::Format, formato);
    QFETCH(QSize, destino);
    QFETCH(NivelSimd, nivel);
    SALTAR_SI_FALTA(nivel);
    const LimiteLanczos limite(nivel, 0);
    const QImage entrada = ruido(45, 33, 7).convertToFormat(formato);
    const QImage esperada =
        redimensionar_lanczos(entrada.convertToFormat(QImage::Format_RGBA8888), destino);
    const QImage obtenida = redimensionar_lanczos(entrada, destino);
    QCOMPARE(obtenida.format(), QImage::Format_RGBA8888);
    const QString distintas = diferencias(obtenida, esperada);
    QVERIFY2(distintas.isEmpty(), qPrintable(distintas));
}

void TestLanczos::entrada_invalida_data() {
    QTest::addColumn<QImage>("entrada");
    QTest::addColumn<QSize>("destino");
    QTest::newRow("null image") << QImage() << QSize(4, 4);
    QTest::newRow("zero width") << ruido(8, 8, 1) << QSize(0, 4);
    QTest::newRow("zero height") << ruido(8, 8, 1) << QSize(4, 0);
    QTest::newRow("negative") << ruido(8, 8, 1) << QSize(-3, -3);
    QTest::newRow("invalid QSize") << ruido(8, 8, 1) << QSize();
    // More than QImage can allocate: a null image, not a crash.
    QTest::newRow("huge target") << ruido(8, 8, 1) << QSize(2000000000, 2000000000);
}

void TestLanczos::entrada_invalida() {
    QFETCH(QImage, entrada);
    QFETCH(QSize, destino);
    QVERIFY(redimensionar_lanczos(entrada, destino).isNull());
}

QTEST_GUILESS_MAIN(TestLanczos)
#include "test_lanczos.moc"
