#include "window/lienzo.h"
#include "window/pantallas.h"
#include "window/ventana_tapadora.h"

#include <QHash>
#include <QMouseEvent>
#include <QWidget>

const QHash<QString, QString> CURSOR_MAP = {
    {QStringLiteral("nw"), QStringLiteral("size_nw_se")},
    {QStringLiteral("se"), QStringLiteral("size_nw_se")},
    {QStringLiteral("ne"), QStringLiteral("size_ne_sw")},
    {QStringLiteral("sw"), QStringLiteral("size_ne_sw")},
    {QStringLiteral("w"), QStringLiteral("size_we")},
    {QStringLiteral("e"), QStringLiteral("size_we")},
    {QStringLiteral("n"), QStringLiteral("size_ns")},
    {QStringLiteral("s"), QStringLiteral("size_ns")},
    {QStringLiteral("move"), QStringLiteral("fleur")},
};

Qt::CursorShape forma_cursor(const QString& nombre) {
    static const QHash<QString, Qt::CursorShape> formas = {
        {QStringLiteral("size_nw_se"), Qt::SizeFDiagCursor},
        {QStringLiteral("size_ne_sw"), Qt::SizeBDiagCursor},
        {QStringLiteral("size_we"), Qt::SizeHorCursor},
        {QStringLiteral("size_ns"), Qt::SizeVerCursor},
        {QStringLiteral("fleur"), Qt::SizeAllCursor},
    };
    return formas.value(nombre, Qt::SizeAllCursor);
}

QString VentanaTapadora::get_region(int x, int y, int w, int h) const {
    return region_en({x, y}, {w, h}, resize_mode);
}

void VentanaTapadora::on_motion(QMouseEvent* event) {
    if (dragging)
        return;
    const QPoint p = event->position().toPoint();
    const QString r = get_region(p.x(), p.y(), canvas->width(), canvas->height());
    canvas->setCursor(forma_cursor(CURSOR_MAP.value(r, QStringLiteral("fleur"))));
}

void VentanaTapadora::iniciar_arrastre(QMouseEvent* event) {
    dragging = true;
    const QPoint g = event->globalPosition().toPoint();
    start_x_root = g.x();
    start_y_root = g.y();
    const QRect r = win->geometry();
    start_w = r.width();
    start_h = r.height();
    start_x = r.x();
    start_y = r.y();
    const QPoint p = event->position().toPoint();
    region = get_region(p.x(), p.y(), start_w, start_h);
    pulsacion_arrastro = false;
    if (region != u"move")
        soltar_tamano();
}

void VentanaTapadora::arrastrar(QMouseEvent* event) {
    // A drag that began on another window, or before this one existed, has no press to work from.
    if (!dragging)
        return;
    const QPoint delta = event->globalPosition().toPoint() - QPoint(start_x_root, start_y_root);
    const QRect r = geometria_arrastrada(QRect(start_x, start_y, start_w, start_h), delta, region,
                                         {ANCHO_MINIMO, ALTO_MINIMO}, tamano_maximo());
    if (r != QRect(start_x, start_y, start_w, start_h))
        pulsacion_arrastro = true;
    if (region == u"move")
        win->move(r.topLeft());
    else
        win->setGeometry(r);
}

void VentanaTapadora::finalizar_arrastre(QMouseEvent*) {
    dragging = false;
    if (region != u"move")
        fijar_tamano();
    datos.set_geometria(win->geometry());
    guardar_config(config_dict);
}

void VentanaTapadora::toggle_resize() {
    datos.set_resize(resize_mode);
    guardar_config(config_dict);
    if (!resize_mode)
        canvas->setCursor(Qt::SizeAllCursor);
}
