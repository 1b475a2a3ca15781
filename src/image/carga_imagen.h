#pragma once

#include <QImage>
#include <QString>

// Loads the first frame of an image file with QImageReader (auto-orientation off, Qt's allocation
// limit left on), converted to Format_RGBA8888, or to Format_RGB888 when it has no alpha channel;
// only a regular file is read. A sequential JPEG above the limit is read at the largest eighth of
// its size within it; any other image above it is refused from its header. On failure returns a
// null QImage and puts the reason, QImageReader::errorString() for an image that fails, in *error
// (when error is not null).
QImage cargar_imagen(const QString& ruta, QString* error);
