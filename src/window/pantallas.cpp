/*
 * Computes where covers and dialogs go, as rectangles only; nothing here moves a window. The
 * placing functions share one pattern: keep the wanted place if it will do, otherwise compare
 * candidates or areas, take the nearest, and fall back to a fixed answer when none serves. The
 * overloads without screen lists read the screens at each call and pass them on, so the rest works
 * on plain lists. QRect's right() and bottom() are the last pixel inside, hence the ones added and
 * subtracted.
 */
#include "window/pantallas.h"

#include "window/arrastre.h"

#include <QGuiApplication>
#include <QRegion>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <limits>
#include <optional>

namespace {

// At least ANCHO_MINIMO x ALTO_MINIMO of the cover (all of it, if it is smaller) shows on the
// screens taken together: a cover across the seam of two monitors is not lost on either. Were
// there such a rectangle anywhere, one would fit with its left edge on the left edge, and its top
// on the top, of one of the region's rectangles.
bool se_ve(const QRect& r, const QRegion& pantallas) {
    const QRegion visible = pantallas.intersected(r);
    const QSize minimo(std::min(ANCHO_MINIMO, r.width()), std::min(ALTO_MINIMO, r.height()));
    // The trial rectangle may span several of the region's rectangles: it passes when subtracting
    // the region from it leaves nothing. With no visible part the loops do not run and the answer
    // is false.
    for (const QRect& a : visible)
        for (const QRect& b : visible)
            if (const QRect prueba(QPoint(a.left(), b.top()), minimo);
                (QRegion(prueba) - visible).isEmpty())
                return true;
    return false;
}

// Squared distance between two rectangles; 0 when they touch or overlap.
qint64 distancia(const QRect& a, const QRect& b) {
    // With `a` over x 0 to 99 and `b` starting at 110, 110 - 99 - 1 gives a gap of 10; starting at
    // 100 gives 0. The squares are taken in 64 bits, as a gap of 50000 would already overflow an
    // int.
    const qint64 dx = std::max({0, b.left() - a.right() - 1, a.left() - b.right() - 1});
    const qint64 dy = std::max({0, b.top() - a.bottom() - 1, a.top() - b.bottom() - 1});
    return dx * dx + dy * dy;
}

int dentro(int inicio, int largo, int area_inicio, int area_largo) {
    // `largo` must not exceed `area_largo`, or clamp() gets its bounds reversed; the caller
    // shrinks the size first. In an area starting at 0 and 1920 wide, a cover 400 wide at 1800
    // moves to 1520.
    return std::clamp(inicio, area_inicio, area_inicio + area_largo - largo);
}

} // namespace

QSize tamano_maximo(const QList<QRect>& pantallas) {
    QRect caja;
    for (const QRect& p : pantallas)
        caja |= p;
    return caja.isEmpty() ? QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX) : caja.size();
}

QRect geometria_al_arrancar(const QRect& guardada, const QList<QRect>& pantallas,
                            const QList<QRect>& disponibles) {
    // Bounded before the test, so even a cover that shows well enough may come back smaller than
    // it was saved.
    const QRect r(guardada.topLeft(), guardada.size().boundedTo(tamano_maximo(pantallas)));
    QRegion todas;
    for (const QRect& area : disponibles)
        todas += area;
    if (se_ve(r, todas))
        return r;
    const QRect* cercana = nullptr;
    qint64 menor = std::numeric_limits<qint64>::max();
    for (const QRect& area : disponibles) {
        if (area.isEmpty())
            continue;
        if (const qint64 d = distancia(r, area); d < menor)
            menor = d, cercana = &area;
    }
    if (!cercana)
        return r;
    const QSize tamano = r.size().boundedTo(cercana->size());
    return {dentro(r.x(), tamano.width(), cercana->x(), cercana->width()),
            dentro(r.y(), tamano.height(), cercana->y(), cercana->height()), tamano.width(),
            tamano.height()};
}

namespace {

QList<QRect> rectangulos(QRect (QScreen::*de)() const) {
    QList<QRect> lista;
    for (const QScreen* s : QGuiApplication::screens())
        lista.push_back((s->*de)());
    return lista;
}

} // namespace

QSize tamano_maximo() {
    return tamano_maximo(rectangulos(&QScreen::geometry));
}

QRect geometria_al_arrancar(const QRect& guardada) {
    return geometria_al_arrancar(guardada, rectangulos(&QScreen::geometry),
                                 rectangulos(&QScreen::availableGeometry));
}

QRect lugar_sin_tapar(const QRect& ventana, const QList<QRect>& tapas, const QRect& area) {
    const auto libre = [&tapas](const QRect& r) {
        return std::none_of(tapas.cbegin(), tapas.cend(),
                            [&r](const QRect& t) { return t.intersects(r); });
    };
    if (libre(ventana))
        return ventana;
    std::optional<QRect> mejor;
    const auto distancia = [&ventana](const QRect& r) {
        return (r.topLeft() - ventana.topLeft()).manhattanLength();
    };
    for (const QRect& t : tapas) {
        const QPoint lugares[] = {{ventana.x(), t.bottom() + 1},
                                  {ventana.x(), t.top() - ventana.height()},
                                  {t.right() + 1, ventana.y()},
                                  {t.left() - ventana.width(), ventana.y()}};
        for (const QPoint& p : lugares) {
            QRect r(p, ventana.size());
            // Kept within the area along the other axis; along its own it must fit as it is.
            r.moveLeft(std::clamp(r.left(), area.left(),
                                  std::max(area.left(), area.right() - r.width() + 1)));
            r.moveTop(std::clamp(r.top(), area.top(),
                                 std::max(area.top(), area.bottom() - r.height() + 1)));
            // Above a cover whose top is 100, a dialog 200 high would start at -100. In an area
            // starting at 0 it is clamped to 0, fills rows 0 to 199, hits that cover and is
            // dropped. A window larger than the area fails contains().
            if (area.contains(r) && libre(r) && (!mejor || distancia(r) < distancia(*mejor)))
                mejor = r;
        }
    }
    return mejor.value_or(ventana);
}

namespace {

bool choca(const QRect& r, const QRect& junto_a, const QList<QRect>& otras) {
    return r.intersects(junto_a) || std::any_of(otras.begin(), otras.end(),
                                                [&r](const QRect& o) { return r.intersects(o); });
}

bool en_un_area(const QRect& r, const QList<QRect>& areas) {
    return std::any_of(areas.begin(), areas.end(), [&r](const QRect& a) { return a.contains(r); });
}

} // namespace

QRect sitio_junto_a(const QRect& junto_a, const QList<QRect>& otras,
                    const QList<QRect>& disponibles) {
    const QSize tamano = junto_a.size();
    const int paso_x = tamano.width() + SEPARACION_TAPAS;
    const int paso_y = tamano.height() + SEPARACION_TAPAS;
    auto libre = [&](const QRect& r) {
        return en_un_area(r, disponibles) && !choca(r, junto_a, otras);
    };
    // The places to the right and below use the size of `c`, those to the left and above the new
    // cover's own, since the two may differ. The order is the order of preference, and the right
    // must stay first: the last resort below starts from it.
    auto al_lado_de = [&](const QRect& c) {
        return QList<QPoint>{{c.x() + c.width() + SEPARACION_TAPAS, c.y()},
                             {c.x(), c.y() + c.height() + SEPARACION_TAPAS},
                             {c.x() - paso_x, c.y()},
                             {c.x(), c.y() - paso_y}};
    };
    const QList<QPoint> propios = al_lado_de(junto_a);
    for (const QPoint& p : propios)
        if (libre({p, tamano}))
            return {p, tamano};

    // Otherwise the nearest free place beside another cover or on a lattice through `junto_a`
    // over every area: if there is room anywhere, there is some on one of them.
    QList<QPoint> sitios;
    for (const QRect& o : otras)
        sitios.append(al_lado_de(o));
    auto primero = [](int inicio, int origen, int paso) {
        // Division truncates towards zero, so a negative offset takes one step more, to begin at
        // or before the area's edge. From -1920 with origin 100 and step 310, -2020 / 310 is -6,
        // made -7, which gives -2070.
        const int k = (inicio - origen) / paso;
        return origen + (inicio - origen < 0 ? k - 1 : k) * paso;
    };
    for (const QRect& a : disponibles)
        for (int y = primero(a.top(), junto_a.y(), paso_y); y <= a.bottom(); y += paso_y)
            for (int x = primero(a.left(), junto_a.x(), paso_x); x <= a.right(); x += paso_x)
                sitios.append({x, y});
    std::optional<QRect> mejor;
    qint64 menor = std::numeric_limits<qint64>::max();
    for (const QPoint& p : sitios) {
        const QRect r(p, tamano);
        if (!libre(r))
            continue;
        const qint64 dx = p.x() - junto_a.x(), dy = p.y() - junto_a.y();
        // Strictly less, so among equals the first listed wins, and places beside covers are
        // listed before the lattice.
        if (const qint64 d = dx * dx + dy * dy; d < menor)
            menor = d, mejor = r;
    }
    if (mejor)
        return *mejor;

    // No place is free, so from here on overlapping another cover is accepted.
    const QRect derecha(propios.first(), tamano);
    const QRect* cercana = nullptr;
    menor = std::numeric_limits<qint64>::max();
    for (const QRect& area : disponibles)
        if (const qint64 d = distancia(derecha, area); !area.isEmpty() && d < menor)
            menor = d, cercana = &area;
    if (!cercana)
        return derecha;
    // A cover larger than the area keeps its size, from the area's top-left corner.
    auto sobre = [](int inicio, int largo, int area_inicio, int area_largo) {
        // max() is applied last so that the area's start wins: a cover 2500 long at 3000, in an
        // area from 0 and 1920 long, gives -580 and then 0. dentro() would not do, as its bounds
        // would cross.
        return std::max(area_inicio, std::min(inicio, area_inicio + area_largo - largo));
    };
    return {{sobre(derecha.x(), tamano.width(), cercana->x(), cercana->width()),
             sobre(derecha.y(), tamano.height(), cercana->y(), cercana->height())},
            tamano};
}

QRect sitio_junto_a(const QRect& junto_a, const QList<QRect>& otras) {
    return sitio_junto_a(junto_a, otras, rectangulos(&QScreen::availableGeometry));
}
