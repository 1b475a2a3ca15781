#include "window/arrastre.h"

#include <algorithm>

int margen_de_borde(int largo) {
    // The zones take margen + 1 pixels at the start and margen at the end; the move zone between
    // them keeps at least a third: 3 * (largo - 2 * margen - 1) >= largo. Rounded down, also
    // below zero, where no edge zone fits at all.
    const int n = 2 * largo - 3;
    const int mayor = n >= 0 ? n / 6 : (n - 5) / 6;
    return std::min(MARGEN_BORDE, mayor);
}

Qt::Edges region_en(QPoint p, QSize tamano, bool resize_mode) {
    Qt::Edges bordes;
    if (!resize_mode)
        return bordes;
    if (const int m = margen_de_borde(tamano.width()); m >= 0) {
        if (p.x() <= m)
            bordes |= Qt::LeftEdge;
        else if (p.x() >= tamano.width() - m)
            bordes |= Qt::RightEdge;
    }
    if (const int m = margen_de_borde(tamano.height()); m >= 0) {
        if (p.y() <= m)
            bordes |= Qt::TopEdge;
        else if (p.y() >= tamano.height() - m)
            bordes |= Qt::BottomEdge;
    }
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
