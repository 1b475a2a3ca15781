#pragma once

// The arithmetic of moving and resizing a cover with the pointer, without a window. A region is
// the set of edges that a press there moves; a press that moves none moves the whole window.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <qnamespace.h>

// Pointer positions this close to an edge resize the window, when resize mode is on.
inline constexpr int MARGEN_BORDE = 8;
inline constexpr int ANCHO_MINIMO = 20;
inline constexpr int ALTO_MINIMO = 15;

// The margin of the edge tests on an axis `largo` pixels long: MARGEN_BORDE from 26 pixels up;
// below that as much as leaves a third of the axis, or more, to move the window by, and -1 (no
// edge zone) on an axis of a pixel or none.
int margen_de_borde(int largo);

// The edges under the pointer at `p` on a surface of `tamano`: none while resize mode is off.
// Both tests of an axis include equality, with the margin that margen_de_borde gives the axis.
Qt::Edges region_en(QPoint p, QSize tamano, bool resize_mode);

// The window's new geometry after the pointer moved by `delta` since a press on the region
// `bordes` with the window at `al_pulsar`. No edge moves it; otherwise each edge follows the
// pointer, down to `minimo` and up to `maximo`, while the opposite edge stays put.
QRect geometria_arrastrada(const QRect& al_pulsar, QPoint delta, Qt::Edges bordes,
                           QSize minimo = {ANCHO_MINIMO, ALTO_MINIMO},
                           QSize maximo = {1 << 24, 1 << 24});
