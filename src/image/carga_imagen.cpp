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
    imagen = imagen.convertToFormat(QImage::Format_RGBA8888);
    if (imagen.isNull()) {
        // Only a failed allocation during the conversion gets here.
        if (error) {
            *error = QStringLiteral("Not enough memory to convert the image");
        }
        return QImage();
    }
    return imagen;
}
