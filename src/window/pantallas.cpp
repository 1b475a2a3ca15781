#include "window/pantallas.h"

#include "window/arrastre.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <limits>

namespace {

bool se_ve(const QRect& r, const QRect& area) {
    const QRect comun = r.intersected(area);
    return comun.width() >= std::min(ANCHO_MINIMO, r.width()) &&
           comun.height() >= std::min(ALTO_MINIMO, r.height());
}

// Squared distance between two rectangles; 0 when they touch or overlap.
qint64 distancia(const QRect& a, const QRect& b) {
    const qint64 dx = std::max({0, b.left() - a.right() - 1, a.left() - b.right() - 1});
    const qint64 dy = std::max({0, b.top() - a.bottom() - 1, a.top() - b.bottom() - 1});
    return dx * dx + dy * dy;
}

int dentro(int inicio, int largo, int area_inicio, int area_largo) {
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
    const QRect r(guardada.topLeft(), guardada.size().boundedTo(tamano_maximo(pantallas)));
    const QRect* cercana = nullptr;
    qint64 menor = std::numeric_limits<qint64>::max();
    for (const QRect& area : disponibles) {
        if (area.isEmpty())
            continue;
        if (se_ve(r, area))
            return r;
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
