#pragma once

// The decoded logos that covers show, one image per file however many covers show it, and the
// decoding of saved logos off the event loop. Everything here but the decoding itself runs on the
// thread of the event loop.

#include <QImage>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

// A decoded logo (cargar_imagen's result), shared by the covers that show it. The image goes
// when the last of them lets it go.
using Logo = std::shared_ptr<const QImage>;

// The logo of the file at `ruta` (a path as the file system takes it), decoded on this thread
// unless a cover already holds it. On failure null, with the reason in *error.
Logo cargar_logo(const QString& ruta, QString* error);

// What a request of pedir_logo gets: the logo, or null and the reason. It returns whether the
// request still stood (its cover still wanted that logo). Of all the requests that waited on one
// decode, `primera` is true for each until one of them returns true.
using LogoListo = std::function<bool(Logo logo, const QString& error, bool primera)>;

// The logo of `ruta` at once, when a cover already holds it. Otherwise null, and the file is
// decoded on a worker thread, one file after another in the order asked, each once for all who
// ask for it meanwhile; `listo` then runs on this thread, from the event loop, unless `contexto`
// has gone by then.
Logo pedir_logo(const QString& ruta, QObject* contexto, LogoListo listo);

// How many decoded logos are held now, by covers or by requests still being delivered.
int logos_en_memoria();
