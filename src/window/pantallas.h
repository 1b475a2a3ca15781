#pragma once

// Where a cover may be, given the screens. Positions are never limited while the program runs: a
// cover may be dragged off every screen. Only at start-up is one that was lost brought back.

#include <QList>
#include <QRect>
#include <QSize>

// The largest useful size of a cover: the box around every screen. No limit without screens.
QSize tamano_maximo(const QList<QRect>& pantallas);

// The geometry a cover saved at `guardada` gets at start-up, for screens of `pantallas` (whole
// geometries) with `disponibles` (their available areas). Its size is bounded by
// `tamano_maximo`. A cover that shows less than ANCHO_MINIMO x ALTO_MINIMO of itself (or the
// whole of itself, if it is smaller) on every available area is lost: it is moved, the least
// distance, wholly onto the nearest area, and shrunk to that area if it is bigger.
QRect geometria_al_arrancar(const QRect& guardada, const QList<QRect>& pantallas,
                            const QList<QRect>& disponibles);

// The same for the screens there are now.
QSize tamano_maximo();
QRect geometria_al_arrancar(const QRect& guardada);

// Where a window of the program (a dialog, a box) at `ventana` goes so that it hides none of the
// covers `tapas`: where it is, if it hides none; otherwise the nearest place beside one of them,
// above, below, left or right, that lies within `area` and hides none. Where there is no such
// place it stays.
QRect lugar_sin_tapar(const QRect& ventana, const QList<QRect>& tapas, const QRect& area);

// Gap between a cover and the one added beside it.
inline constexpr int SEPARACION_TAPAS = 10;

// Where a new cover of the size of `junto_a` goes: wholly on one of the available areas
// `disponibles`, overlapping none of `otras` (nor `junto_a`), and beside `junto_a`: to its right,
// below it, to its left or above it, the first of these that is free; else the free place nearest
// to it. Where there is no room anywhere, to its right all the same, moved wholly onto the area
// nearest to that place.
QRect sitio_junto_a(const QRect& junto_a, const QList<QRect>& otras,
                    const QList<QRect>& disponibles);
// The same on the screens there are now.
QRect sitio_junto_a(const QRect& junto_a, const QList<QRect>& otras);
