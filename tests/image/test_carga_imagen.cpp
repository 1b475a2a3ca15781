#include "image/carga_imagen.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <cstdlib>

namespace {

QString fixture(const QString& nombre) {
    return QFINDTESTDATA("fixtures/carga/" + nombre);
}

// The bytes as stored, RGBA or RGB.
QRgb pixel(const QImage& imagen, int x, int y) {
    const bool rgb = imagen.format() == QImage::Format_RGB888;
    const uchar* p = imagen.constScanLine(y) + x * (rgb ? 3 : 4);
    return qRgba(p[0], p[1], p[2], rgb ? 255 : p[3]);
}

bool parecido(QRgb a, QRgb b, int tolerancia) {
    return std::abs(qRed(a) - qRed(b)) <= tolerancia &&
           std::abs(qGreen(a) - qGreen(b)) <= tolerancia &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerancia && qAlpha(a) == qAlpha(b);
}

QByteArray be16(int v) {
    return QByteArray(1, char(v >> 8)) + char(v);
}

QByteArray be32(quint32 v) {
    return be16(int(v >> 16)) + be16(int(v & 0xFFFF));
}

// Writes a JPEG whose 8 x 8 blocks are flat, red in the left half of the blocks and blue in the
// right, coded with their DC coefficients alone: a phone photo's size in a few megabytes, written
// without ever holding its pixels. Progressive, it is one DC scan.
class JpegPlano {
public:
    static bool escribir(const QString& ruta, QSize tamano, bool progresivo = false) {
        QFile archivo(ruta);
        if (!archivo.open(QIODevice::WriteOnly)) {
            return false;
        }
        const int w = tamano.width(), h = tamano.height();
        JpegPlano j;
        // All quantisers 1, so that a block's DC coefficient is 8 * (value - 128).
        j.datos = QByteArray::fromHex("FFD8FFDB004300") + QByteArray(64, '\x01');
        j.datos += QByteArray::fromHex(progresivo ? "FFC2001108" : "FFC0001108") + be16(h) +
                   be16(w) + QByteArray::fromHex("03011100021100031100");
        // The usual DC table, and an AC table that holds the end of block alone, coded "0".
        j.datos += QByteArray::fromHex("FFC4001F00"
                                       "00010501010101010100000000000000000102030405060708090A0B");
        if (!progresivo) {
            j.datos += QByteArray::fromHex("FFC400141001") + QByteArray(16, '\0');
        }
        j.datos += QByteArray::fromHex(progresivo ? "FFDA000C03010002000300000000"
                                                  : "FFDA000C03010002000300003F00");
        // Y, Cb and Cr of red and of blue, as DC coefficients.
        constexpr std::array<std::array<int, 3>, 2> dc = {{{-416, -344, 1016}, {-792, 1016, -168}}};
        std::array<int, 3> previo = {0, 0, 0};
        const int bloques_x = (w + 7) / 8, bloques_y = (h + 7) / 8;
        for (int by = 0; by < bloques_y; ++by) {
            for (int bx = 0; bx < bloques_x; ++bx) {
                for (int c = 0; c < 3; ++c) {
                    const int valor = dc[bx < bloques_x / 2 ? 0 : 1][c];
                    j.diferencia(valor - previo[c]);
                    previo[c] = valor;
                    if (!progresivo) {
                        j.bits(0, 1);
                    }
                }
            }
            if (j.datos.size() > (1 << 20) && archivo.write(j.datos) != j.datos.size()) {
                return false;
            }
            if (j.datos.size() > (1 << 20)) {
                j.datos.clear();
            }
        }
        if (j.ocupados > 0) {
            j.bits((1 << (8 - j.ocupados)) - 1, 8 - j.ocupados);
        }
        j.datos += QByteArray::fromHex("FFD9");
        return archivo.write(j.datos) == j.datos.size();
    }

private:
    QByteArray datos;
    int acumulado = 0, ocupados = 0;

    void bits(int valor, int n) {
        for (int i = n - 1; i >= 0; --i) {
            acumulado = acumulado << 1 | ((valor >> i) & 1);
            if (++ocupados == 8) {
                datos.append(char(acumulado));
                if (acumulado == 0xFF) {
                    datos.append('\0');
                }
                acumulado = ocupados = 0;
            }
        }
    }
    // The category's code from the usual DC table, then the difference's own bits.
    void diferencia(int d) {
        static constexpr std::array<std::pair<int, int>, 12> codigos = {{{0b00, 2},
                                                                         {0b010, 3},
                                                                         {0b011, 3},
                                                                         {0b100, 3},
                                                                         {0b101, 3},
                                                                         {0b110, 3},
                                                                         {0b1110, 4},
                                                                         {0b11110, 5},
                                                                         {0b111110, 6},
                                                                         {0b1111110, 7},
                                                                         {0b11111110, 8},
                                                                         {0b111111110, 9}}};
        int categoria = 0;
        while ((std::abs(d) >> categoria) != 0) {
            ++categoria;
        }
        bits(codigos[categoria].first, codigos[categoria].second);
        if (categoria > 0) {
            bits(d >= 0 ? d : d + (1 << categoria) - 1, categoria);
        }
    }
};

quint32 crc32(const QByteArray& datos) {
    quint32 crc = 0xFFFFFFFF;
    for (const char c : datos) {
        crc ^= uchar(c);
        for (int i = 0; i < 8; ++i) {
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
        }
    }
    return ~crc;
}

// A one-bit PNG whose header claims its size and whose data holds its first rows only: what a
// decompression bomb looks like to a reader that refuses it from the header.
bool escribir_png_bomba(const QString& ruta, QSize tamano) {
    auto trozo = [](const char* tipo, const QByteArray& contenido) {
        const QByteArray t = QByteArray(tipo) + contenido;
        return be32(quint32(contenido.size())) + t + be32(crc32(t));
    };
    const QByteArray ihdr = be32(quint32(tamano.width())) + be32(quint32(tamano.height())) +
                            QByteArray::fromHex("0100000000");
    // qCompress puts the length before the zlib stream.
    const QByteArray idat = qCompress(QByteArray(16 * (1 + (tamano.width() + 7) / 8), '\0')).mid(4);
    QFile archivo(ruta);
    return archivo.open(QIODevice::WriteOnly) &&
           archivo.write(QByteArray("\x89PNG\r\n\x1a\n") + trozo("IHDR", ihdr) +
                         trozo("IDAT", idat) + trozo("IEND", {})) > 0;
}

} // namespace

class TestCargaImagen : public QObject {
    Q_OBJECT
private slots:
    void formatos_validos_data();
    void formatos_validos();
    void primer_cuadro_de_gif();
    void sin_orientacion_automatica();
    void archivo_invalido_data();
    void archivo_invalido();
    void archivo_inexistente();
    void no_es_un_archivo_data();
    void no_es_un_archivo();
    void error_nulo_no_falla();
    void jpeg_grande_data();
    void jpeg_grande();
    void demasiado_grande_data();
    void demasiado_grande();
};

// Pixels given in RGBA; JPEG gets a tolerance for its compression.
void TestCargaImagen::formatos_validos_data() {
    QTest::addColumn<QString>("archivo");
    QTest::addColumn<QSize>("tamano");
    QTest::addColumn<QPoint>("punto");
    QTest::addColumn<QRgb>("color");
    QTest::addColumn<int>("tolerancia");
    QTest::addColumn<QImage::Format>("formato");
    const auto rgba = QImage::Format_RGBA8888;
    const auto rgb = QImage::Format_RGB888;
    QTest::newRow("png opaque") << "rgba.png" << QSize(3, 2) << QPoint(0, 0)
                                << qRgba(255, 0, 0, 255) << 0 << rgba;
    QTest::newRow("png half alpha kept straight")
        << "rgba.png" << QSize(3, 2) << QPoint(1, 0) << qRgba(0, 255, 0, 128) << 0 << rgba;
    QTest::newRow("png colour under zero alpha kept")
        << "rgba.png" << QSize(3, 2) << QPoint(2, 0) << qRgba(0, 0, 255, 0) << 0 << rgba;
    QTest::newRow("png low alpha")
        << "rgba.png" << QSize(3, 2) << QPoint(2, 1) << qRgba(1, 2, 3, 4) << 0 << rgba;
    QTest::newRow("png grey with alpha")
        << "gris_alfa.png" << QSize(2, 2) << QPoint(1, 1) << qRgba(90, 90, 90, 200) << 0 << rgba;
    // Without an alpha channel the image is kept in 24 bits.
    QTest::newRow("bmp") << "colores.bmp" << QSize(3, 2) << QPoint(1, 1) << qRgba(200, 100, 50, 255)
                         << 0 << rgb;
    QTest::newRow("bmp corner") << "colores.bmp" << QSize(3, 2) << QPoint(2, 1)
                                << qRgba(1, 2, 3, 255) << 0 << rgb;
    QTest::newRow("jpeg") << "opaca.jpg" << QSize(8, 8) << QPoint(3, 5) << qRgba(200, 40, 90, 255)
                          << 6 << rgb;
}

void TestCargaImagen::formatos_validos() {
    QFETCH(QString, archivo);
    QFETCH(QSize, tamano);
    QFETCH(QPoint, punto);
    QFETCH(QRgb, color);
    QFETCH(int, tolerancia);
    QFETCH(QImage::Format, formato);
    QString error = QStringLiteral("unchanged");
    const QImage imagen = cargar_imagen(fixture(archivo), &error);
    QVERIFY2(!imagen.isNull(), qPrintable(error));
    QCOMPARE(imagen.format(), formato);
    QCOMPARE(imagen.size(), tamano);
    const QRgb obtenido = pixel(imagen, punto.x(), punto.y());
    QVERIFY2(parecido(obtenido, color, tolerancia),
             qPrintable(QStringLiteral("got #%1, expected #%2")
                            .arg(obtenido, 8, 16, QLatin1Char('0'))
                            .arg(color, 8, 16, QLatin1Char('0'))));
}

void TestCargaImagen::primer_cuadro_de_gif() {
    QString error;
    const QImage imagen = cargar_imagen(fixture("animada.gif"), &error);
    QVERIFY2(!imagen.isNull(), qPrintable(error));
    QCOMPARE(imagen.format(), QImage::Format_RGB888);
    QCOMPARE(imagen.size(), QSize(4, 3));
    // The first frame is red, the second blue.
    QCOMPARE(pixel(imagen, 2, 1), qRgba(255, 0, 0, 255));
}

// The file is 16x8, red on the left and green on the right, with EXIF orientation 6.
void TestCargaImagen::sin_orientacion_automatica() {
    QString error;
    const QImage imagen = cargar_imagen(fixture("rotada_exif.jpg"), &error);
    QVERIFY2(!imagen.isNull(), qPrintable(error));
    QCOMPARE(imagen.size(), QSize(16, 8));
    QVERIFY(parecido(pixel(imagen, 2, 4), qRgba(255, 0, 0, 255), 24));
    QVERIFY(parecido(pixel(imagen, 13, 4), qRgba(0, 255, 0, 255), 24));
}

void TestCargaImagen::archivo_invalido_data() {
    QTest::addColumn<QString>("archivo");
    QTest::newRow("text file") << "texto.txt";
    QTest::newRow("text named .png") << "texto_con_nombre.png";
    QTest::newRow("truncated png") << "truncada.png";
    // 60000 x 60000 in the header: Qt's allocation limit refuses it before allocating.
    QTest::newRow("header claims gigapixels") << "gigante.png";
}

void TestCargaImagen::archivo_invalido() {
    QFETCH(QString, archivo);
    const QString ruta = fixture(archivo);
    QVERIFY(!ruta.isEmpty());
    QString error;
    const QImage imagen = cargar_imagen(ruta, &error);
    QVERIFY(imagen.isNull());
    QVERIFY(!error.isEmpty());
}

void TestCargaImagen::archivo_inexistente() {
    QTemporaryDir carpeta;
    QVERIFY(carpeta.isValid());
    QString error;
    QVERIFY(cargar_imagen(carpeta.filePath("no_such_logo.png"), &error).isNull());
    QVERIFY(!error.isEmpty());
    error.clear();
    QVERIFY(cargar_imagen(QString(), &error).isNull());
    QVERIFY(!error.isEmpty());
}

void TestCargaImagen::no_es_un_archivo_data() {
    QTest::addColumn<QString>("destino");
    // A FIFO would block the reader for good.
    QTest::newRow("FIFO") << "fifo";
    QTest::newRow("folder") << "folder";
    QTest::newRow("symlink to /dev/zero") << "/dev/zero";
}

void TestCargaImagen::no_es_un_archivo() {
    QFETCH(QString, destino);
    QTemporaryDir carpeta;
    const QString ruta = carpeta.filePath("logo.png");
    if (destino == u"fifo") {
        if (QProcess::execute("mkfifo", {ruta}) != 0)
            QSKIP("no mkfifo here");
    } else if (destino == u"folder") {
        QVERIFY(QDir(carpeta.path()).mkdir("logo.png"));
    } else if (!QFileInfo::exists(destino) || !QFile::link(destino, ruta) ||
               !QFileInfo(ruta).isSymbolicLink()) {
        QSKIP("no such device or no symlinks here");
    }
    QString error;
    QVERIFY(cargar_imagen(ruta, &error).isNull());
    QCOMPARE(error, "Not a regular file");
}

void TestCargaImagen::error_nulo_no_falla() {
    QVERIFY(cargar_imagen(fixture("texto.txt"), nullptr).isNull());
    QVERIFY(!cargar_imagen(fixture("rgba.png"), nullptr).isNull());
}

// Qt refuses more than 128 MB, 33554432 pixels at 4 bytes: a JPEG above that is read at the
// largest eighth of its size that fits, one below it as it is.
void TestCargaImagen::jpeg_grande_data() {
    QTest::addColumn<QSize>("archivo");
    QTest::addColumn<bool>("progresivo");
    QTest::addColumn<QSize>("leida");
    QTest::newRow("20 MP as it is") << QSize(5000, 4000) << false << QSize(5000, 4000);
    QTest::newRow("128 MB exactly, as it is") << QSize(8192, 4096) << false << QSize(8192, 4096);
    QTest::newRow("one row of blocks more, at 7/8")
        << QSize(8192, 4104) << false << QSize(7168, 3591);
    QTest::newRow("7000 x 5000 at 7/8") << QSize(7000, 5000) << false << QSize(6125, 4375);
    // libjpeg gives 6126 x 4378; asked for that, Qt's own arithmetic would choose 8/8.
    QTest::newRow("odd sides at 7/8, rounded down")
        << QSize(7001, 5003) << false << QSize(6125, 4377);
    QTest::newRow("12000 x 9000 at 1/2") << QSize(12000, 9000) << false << QSize(6000, 4500);
    QTest::newRow("200 MP at 3/8") << QSize(16320, 12240) << false << QSize(6120, 4590);
    QTest::newRow("progressive, small") << QSize(800, 600) << true << QSize(800, 600);
}

void TestCargaImagen::jpeg_grande() {
    QFETCH(QSize, archivo);
    QFETCH(bool, progresivo);
    QFETCH(QSize, leida);
    QTemporaryDir carpeta;
    const QString ruta = carpeta.filePath("foto.jpg");
    QVERIFY(JpegPlano::escribir(ruta, archivo, progresivo));
    QString error;
    const QImage imagen = cargar_imagen(ruta, &error);
    QVERIFY2(!imagen.isNull(), qPrintable(error));
    QCOMPARE(imagen.size(), leida);
    QCOMPARE(imagen.format(), QImage::Format_RGB888);
    // Red left of the middle, blue right of it, at any size.
    const int y = leida.height() / 2;
    QVERIFY(parecido(pixel(imagen, leida.width() / 4, y), qRgba(254, 0, 0, 255), 3));
    QVERIFY(parecido(pixel(imagen, leida.width() * 3 / 4, y), qRgba(0, 0, 254, 255), 3));
}

void TestCargaImagen::demasiado_grande_data() {
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QSize>("tamano");
    // At 1/8 it would still be 8187 x 4104, just above the limit (libjpeg stops at 65500).
    QTest::newRow("jpeg above the limit at 1/8") << "jpeg" << QSize(65496, 32832);
    // It would keep all its coefficients, some 100 MB, in memory to decode at any size.
    QTest::newRow("progressive jpeg above the limit") << "progresivo" << QSize(7000, 5000);
    QTest::newRow("one-bit png bomb") << "png" << QSize(40000, 40000);
}

void TestCargaImagen::demasiado_grande() {
    QFETCH(QString, tipo);
    QFETCH(QSize, tamano);
    QTemporaryDir carpeta;
    const QString ruta = carpeta.filePath(tipo == u"png" ? "bomba.png" : "bomba.jpg");
    if (tipo == u"png") {
        QVERIFY(escribir_png_bomba(ruta, tamano));
    } else {
        // The header is enough: the loader must refuse before it decodes.
        QVERIFY(JpegPlano::escribir(ruta, QSize(tamano.width(), 8), tipo == u"progresivo"));
        QFile archivo(ruta);
        QVERIFY(archivo.open(QIODevice::ReadWrite));
        QByteArray datos = archivo.readAll();
        datos.replace(be16(8) + be16(tamano.width()), be16(tamano.height()) + be16(tamano.width()));
        QVERIFY(archivo.seek(0));
        QCOMPARE(archivo.write(datos), datos.size());
    }
    QString error;
    QVERIFY(cargar_imagen(ruta, &error).isNull());
    QCOMPARE(
        error,
        QStringLiteral("Image too large: %1 x %2 pixels").arg(tamano.width()).arg(tamano.height()));
}

QTEST_GUILESS_MAIN(TestCargaImagen)
#include "test_carga_imagen.moc"
