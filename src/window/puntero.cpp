#include "window/lienzo.h"
#include "window/pantallas.h"
#include "window/ventana_tapadora.h"

#include <QAction>
#include <QHash>
#include <QMenu>
#include <QMouseEvent>
#include <QWidget>

namespace {

// Every region: its code, the edges a press there moves and the name of its cursor. The codes and
// the cursor names are what the program shows of a region; the drag itself works on the edges.
struct Region {
    QStringView codigo;
    Qt::Edges bordes;
    QStringView cursor;
};

constexpr Region REGIONES[] = {
    {u"move", {}, u"fleur"},
    {u"n", Qt::TopEdge, u"size_ns"},
    {u"s", Qt::BottomEdge, u"size_ns"},
    {u"e", Qt::RightEdge, u"size_we"},
    {u"w", Qt::LeftEdge, u"size_we"},
    {u"nw", Qt::TopEdge | Qt::LeftEdge, u"size_nw_se"},
    {u"ne", Qt::TopEdge | Qt::RightEdge, u"size_ne_sw"},
    {u"sw", Qt::BottomEdge | Qt::LeftEdge, u"size_ne_sw"},
    {u"se", Qt::BottomEdge | Qt::RightEdge, u"size_nw_se"},
};

} // namespace

const QHash<QString, QString> CURSOR_MAP = [] {
    QHash<QString, QString> mapa;
    for (const Region& r : REGIONES)
        mapa.insert(r.codigo.toString(), r.cursor.toString());
    return mapa;
}();

QString codigo_region(Qt::Edges bordes) {
    for (const Region& r : REGIONES)
        if (r.bordes == bordes)
            return r.codigo.toString();
    // region_en never pairs opposite edges.
    Q_UNREACHABLE();
}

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
    return codigo_region(region_en({x, y}, {w, h}, resize_mode));
}

void VentanaTapadora::on_motion(QMouseEvent* event) {
    if (dragging)
        return;
    if (fija) {
        canvas->setCursor(Qt::ArrowCursor);
        return;
    }
    const QPoint p = event->position().toPoint();
    const QString r = get_region(p.x(), p.y(), canvas->width(), canvas->height());
    canvas->setCursor(forma_cursor(CURSOR_MAP.value(r, QStringLiteral("fleur"))));
}

void VentanaTapadora::iniciar_arrastre(QMouseEvent* event) {
    dragging = true;
    volver_a_su_sitio();
    const QPoint g = event->globalPosition().toPoint();
    start_x_root = g.x();
    start_y_root = g.y();
    const QRect r = win->geometry();
    start_w = r.width();
    start_h = r.height();
    start_x = r.x();
    start_y = r.y();
    region = region_en(event->position().toPoint(), {start_w, start_h}, resize_mode);
    momento_de_la_pulsacion = event->timestamp();
    pulsacion_arrastro = false;
    if (region)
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
    puesta = r;
    if (region)
        win->setGeometry(r);
    else
        win->move(r.topLeft());
}

void VentanaTapadora::finalizar_arrastre(QMouseEvent*) {
    dragging = false;
    if (region)
        fijar_tamano();
    volver_a_su_sitio();
    datos.set_geometria(puesta);
    guardar_config(config_dict);
}

// Only the program places a cover. A window manager, or wine's X11 driver when it hands a cover
// to one, may move it elsewhere: that place is undone at the next press or release, and never
// saved. But when the place the program gave is lost on the screens there are now (its screen
// was unplugged, and the system brought the cover onto another), where the system put it stands.
void VentanaTapadora::volver_a_su_sitio() {
    if (win->geometry() == puesta)
        return;
    if (geometria_al_arrancar(puesta) != puesta)
        puesta = win->geometry();
    else
        poner_geometria(puesta);
}

void VentanaTapadora::toggle_resize() {
    resize_mode = !resize_mode;
    // The check entry has flipped itself when it is what runs this; set all the same, so that it
    // shows the mode however the mode changed.
    if (menu)
        menu->findChild<QAction*>(QStringLiteral("menu_resize"))->setChecked(resize_mode);
    datos.set_resize(resize_mode);
    guardar_config(config_dict);
    if (!resize_mode && !fija)
        canvas->setCursor(Qt::SizeAllCursor);
}

void VentanaTapadora::toggle_fija() {
    datos.set_fija(fija);
    guardar_config(config_dict);
    canvas->setCursor(fija ? Qt::ArrowCursor : Qt::SizeAllCursor);
}
