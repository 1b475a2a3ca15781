#include "image/carga_imagen.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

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

QTEST_GUILESS_MAIN(TestCargaImagen)
#include "test_carga_imagen.moc"
