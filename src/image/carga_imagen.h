#pragma once

#include <QImage>
#include <QString>

// Loads the first frame of an image file with QImageReader (auto-orientation off, Qt's allocation
// limit left on), converted to Format_RGBA8888. On failure returns a null QImage and puts
// QImageReader::errorString() in *error (when error is not null).
QImage cargar_imagen(const QString& ruta, QString* error);
