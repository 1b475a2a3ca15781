#pragma once

// The arithmetic of moving and resizing a cover with the pointer, without a window. Region codes
// ("move", "n", "s", "e", "w", "nw", "ne", "sw", "se") are what callers keep; inside, a region is
// the set of edges it moves.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

// Pointer positions this close to an edge resize the window, when resize mode is on.
inline constexpr int MARGEN_BORDE = 8;
inline constexpr int ANCHO_MINIMO = 20;
inline constexpr int ALTO_MINIMO = 15;

// The region under the pointer at `p` on a surface of `tamano`: "move" everywhere while resize
// mode is off. Both tests of an axis include equality; where a small window meets both, left and
// top win.
QString region_en(QPoint p, QSize tamano, bool resize_mode);

// The window's new geometry after the pointer moved by `delta` since a press on `region` with the
// window at `al_pulsar`. "move" (or any code that names no edge) moves it; otherwise each edge the
// region names follows the pointer, down to `minimo` and up to `maximo`, while the opposite edge
// stays put.
QRect geometria_arrastrada(const QRect& al_pulsar, QPoint delta, const QString& region,
                           QSize minimo = {ANCHO_MINIMO, ALTO_MINIMO},
                           QSize maximo = {1 << 24, 1 << 24});
