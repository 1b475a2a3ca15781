/*
 * Works out which edges a press grabs, then derives the new rectangle from the one at the press
 * and the total travel, so a limit hit midway leaves no trace when the pointer returns.
 */
#include "window/arrastre.h"

#include <algorithm>

Qt::Edges region_en(QPoint p, QSize tamano, bool resize_mode) {
    Qt::Edges bordes;
    if (!resize_mode)
        return bordes;
    // With a width of 100, x up to 8 is left and x from 92 is right.
    if (p.x() <= MARGEN_BORDE)
        bordes |= Qt::LeftEdge;
    else if (p.x() >= tamano.width() - MARGEN_BORDE)
        bordes |= Qt::RightEdge;
    if (p.y() <= MARGEN_BORDE)
        bordes |= Qt::TopEdge;
    else if (p.y() >= tamano.height() - MARGEN_BORDE)
        bordes |= Qt::BottomEdge;
    return bordes;
}

QRect geometria_arrastrada(const QRect& al_pulsar, QPoint delta, Qt::Edges bordes, QSize minimo,
                           QSize maximo) {
    if (!bordes)
        return al_pulsar.translated(delta);
    // The minimum wins over a maximum below it.
    const auto ancho = [&](int v) {
        return std::max(minimo.width(), std::min(maximo.width(), v));
    };
    const auto alto = [&](int v) {
        return std::max(minimo.height(), std::min(maximo.height(), v));
    };
    int x = al_pulsar.x(), y = al_pulsar.y(), w = al_pulsar.width(), h = al_pulsar.height();
    if (bordes & Qt::RightEdge)
        w = ancho(al_pulsar.width() + delta.x());
    if (bordes & Qt::BottomEdge)
        h = alto(al_pulsar.height() + delta.y());
    if (bordes & Qt::LeftEdge) {
        w = ancho(al_pulsar.width() - delta.x());
        // Taken from the limited width, so the right edge holds: x 100, width 50 and delta 40 give
        // width 20 and x 130, and x plus width stays 150.
        x = al_pulsar.x() + (al_pulsar.width() - w);
    }
    if (bordes & Qt::TopEdge) {
        h = alto(al_pulsar.height() - delta.y());
        y = al_pulsar.y() + (al_pulsar.height() - h);
    }
    return {x, y, w, h};
}
