#include "image/carga_imagen.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QtMath>

namespace {

// Qt's readers allocate at most QImageReader::allocationLimit() megabytes for an image, counting
// every format at 4 bytes a pixel (QImageIOHandler::allocateImage).
bool cabe_en_el_limite(QSize tamano) {
    const qint64 limite = qint64(QImageReader::allocationLimit()) << 20;
    return limite == 0 || qint64(tamano.width()) * 4 * tamano.height() <= limite;
}

// Qt's JPEG plugin has libjpeg decode at ceil(8 / f) eighths of the full size, f being the smaller
// of the two ratios full / requested, and smooth-scales libjpeg's output when it is not the size
// requested.
int octavos_de_qt(QSize original, QSize pedido) {
    const double f = qMin(double(original.width()) / pedido.width(),
                          double(original.height()) / pedido.height());
    return qBound(1, qCeil(8 / f), 8);
}

// The largest size, in eighths of the full size, at which libjpeg can decode the image within
// Qt's limit, or an empty size when not even an eighth fits. libjpeg rounds each side up; asking
// for exactly that size spares a second scaling by Qt, and where Qt's arithmetic would then pick
// the next eighth, the sides rounded down keep it on this one.
QSize tamano_jpeg_reducido(QSize original) {
    for (int m = 7; m >= 1; --m) {
        const QSize salida((original.width() * m + 7) / 8, (original.height() * m + 7) / 8);
        if (!cabe_en_el_limite(salida)) {
            continue;
        }
        if (octavos_de_qt(original, salida) == m) {
            return salida;
        }
        const QSize menor(original.width() * m / 8, original.height() * m / 8);
        if (!menor.isEmpty() && octavos_de_qt(original, menor) == m) {
            return menor;
        }
    }
    return QSize();
}

// A progressive JPEG keeps the coefficients of the whole image in memory at any output size, so
// only sequential ones are decoded smaller. Walks the markers up to the frame header.
bool jpeg_secuencial(const QString& ruta) {
    QFile archivo(ruta);
    if (!archivo.open(QIODevice::ReadOnly) || archivo.read(2) != QByteArray("\xFF\xD8", 2)) {
        return false;
    }
    for (;;) {
        char byte = 0;
        if (!archivo.getChar(&byte) || uchar(byte) != 0xFF) {
            return false;
        }
        do {
            if (!archivo.getChar(&byte)) {
                return false;
            }
        } while (uchar(byte) == 0xFF);
        const uchar marcador = uchar(byte);
        if (marcador >= 0xC0 && marcador <= 0xCF && marcador != 0xC4 && marcador != 0xC8 &&
            marcador != 0xCC) {
            // Baseline, extended sequential and lossless frames; not the progressive ones.
            return marcador == 0xC0 || marcador == 0xC1;
        }
        if (marcador == 0x01 || (marcador >= 0xD0 && marcador <= 0xD8)) {
            continue;
        }
        const QByteArray largo = archivo.read(2);
        if (largo.size() != 2) {
            return false;
        }
        const int bytes = (uchar(largo[0]) << 8 | uchar(largo[1])) - 2;
        if (bytes < 0 || !archivo.seek(archivo.pos() + bytes)) {
            return false;
        }
    }
}

} // namespace

QImage cargar_imagen(const QString& ruta, QString* error) {
    // Opening a FIFO would block for good, and a device may never end.
    if (const QFileInfo info(ruta); info.exists() && !info.isFile()) {
        if (error) {
            *error = QStringLiteral("Not a regular file");
        }
        return QImage();
    }
    QImageReader lector(ruta);
    // The logo is shown as stored; an EXIF rotation is not applied.
    lector.setAutoTransform(false);
    // A phone photo of 7000 x 5000 or more is above Qt's limit at full size. A JPEG decodes in
    // eighths at little cost, so it is read at the largest of them within the limit, and is then
    // resampled from that size like any logo: the result matches the reference resize of that
    // decoded image, not of the full one. Anything else above the limit is refused before a byte
    // of it is decoded, which keeps a decompression bomb harmless.
    const QSize tamano = lector.size();
    if (tamano.isValid() && !cabe_en_el_limite(tamano)) {
        const QSize reducido = lector.format() == "jpeg" && jpeg_secuencial(ruta)
                                   ? tamano_jpeg_reducido(tamano)
                                   : QSize();
        if (reducido.isEmpty()) {
            if (error) {
                *error = QStringLiteral("Image too large: %1 x %2 pixels")
                             .arg(tamano.width())
                             .arg(tamano.height());
            }
            return QImage();
        }
        lector.setScaledSize(reducido);
    }
    QImage imagen;
    if (!lector.read(&imagen)) {
        if (error) {
            *error = lector.errorString();
        }
        return QImage();
    }
    // An image without alpha is kept in 24 bits, its RGBA form with the 255s left out: a camera
    // photo takes a quarter less memory, and so a quarter less to read at each resample. Other
    // formats go through RGBA first, so their colours are what the RGBA conversion gives.
    const bool opaca = !imagen.hasAlphaChannel();
    if (opaca && imagen.format() != QImage::Format_RGB32) {
        imagen = imagen.convertToFormat(QImage::Format_RGBA8888);
    }
    imagen = imagen.convertToFormat(opaca ? QImage::Format_RGB888 : QImage::Format_RGBA8888);
    if (imagen.isNull()) {
        // Only a failed allocation during the conversion gets here.
        if (error) {
            *error = QStringLiteral("Not enough memory to convert the image");
        }
        return QImage();
    }
    return imagen;
}
