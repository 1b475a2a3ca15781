#include "image/carga_imagen.h"

#include <QFileInfo>
#include <QImageReader>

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
