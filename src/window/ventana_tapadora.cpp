#include "window/ventana_tapadora.h"

#include "platform/filtro_nativo.h"
#include "platform/ventana_nativa.h"
#include "texts/textos.h"
#include "window/lienzo.h"
#include "window/pantallas.h"
#include "window/tapas.h"
#include "window/valor_compartido.h"
#include "window/vistazo.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMouseEvent>
#include <QStyleHints>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdlib>

QList<VentanaTapadora*> VENTANAS_ACTIVAS;

namespace {

// A colour name the toolkit does not know shows as black; the setting itself is kept. A cover is
// opaque, so a colour with transparency ("transparent", "#80ffffff") shows as it would over black.
QColor color_de(const QString& nombre) {
    const QColor c = QColor::fromString(nombre);
    if (!c.isValid())
        return QColor(Qt::black);
    const QColor rgb = c.toRgb();
    return QColor::fromRgbF(rgb.redF() * rgb.alphaF(), rgb.greenF() * rgb.alphaF(),
                            rgb.blueF() * rgb.alphaF());
}

void terminar(QWidget* root) {
    QCoreApplication::quit();
    root->deleteLater();
}

} // namespace

VentanaTapadora::VentanaTapadora(QWidget* win_, Config& config_, const QString& clave,
                                 ValorCompartido* idioma, ValorCompartido* color, QWidget* root_,
                                 Tapas* tapas_)
    : QObject(win_)
    , win(win_)
    , datos(config_, clave)
    , config_dict(config_)
    , idioma_var(idioma)
    , color_var(color)
    , root(root_)
    , tapas(tapas_) {
    // Flags go before the first show. The covers never take the keyboard focus: the DJ keeps
    // typing into the program underneath.
    // Where the window manager would keep them under a full-screen window, it does not handle
    // them at all.
    win->setWindowFlags(
        Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool |
        Qt::WindowDoesNotAcceptFocus |
        (tapas_fuera_del_gestor() ? Qt::X11BypassWindowManagerHint : Qt::WindowFlags()));
    win->setAttribute(Qt::WA_ShowWithoutActivating);
    // Creates the native window now: its style must be set before the first show, and
    // poner_geometria sets the size hints on its windowHandle(), which is null until then.
    instalar_filtro_nativo();
    no_activar_nativa(static_cast<std::uintptr_t>(win->winId()));
    // A cover lost off every screen comes back to the nearest one; nothing is saved for that.
    poner_geometria(geometria_al_arrancar(datos.geometria()));
    win->setAutoFillBackground(true);
    resize_mode = datos.resize();
    fija = datos.fija();

    canvas = new Lienzo(win);
    canvas->setGeometry(win->rect());
    // Shown once its window is: a canvas already visible at the window's first show made every
    // start some 4 ms slower under X11 and openbox (bench/arranque.sh), for the same picture.
    canvas->hide();
    win->installEventFilter(this);
    canvas->installEventFilter(this);
    aplicar_color();

    if (const auto ruta = datos.logo();
        ruta && !ruta->isEmpty() && QFileInfo::exists(desde_el_programa(*ruta)))
        _pedir_logo(*ruta);

    win->show();
    canvas->show();
    redondear_esquinas();
    // Again once the first show has settled: the window system may give the native window its
    // final size or scale only after show() returns, and a region cut before that stays wrong.
    // With `this` as context a timer that fires after the window is gone does nothing.
    QTimer::singleShot(100, this, &VentanaTapadora::redondear_esquinas);
    QTimer::singleShot(500, this, &VentanaTapadora::redondear_esquinas);
}

QRect VentanaTapadora::geometria() const {
    return win->geometry();
}

QString VentanaTapadora::t(const QString& clave_texto) const {
    auto textos = TEXTOS.constFind(idioma_var->valor());
    if (textos == TEXTOS.cend())
        textos = TEXTOS.constFind(IDIOMA_INICIAL);
    return textos->value(clave_texto);
}

// The window manager may not resize a cover: its size hints allow only the size the program sets.
// The limits never leave out the size the window has, or Qt itself would resize it at its old
// place before it moves, and the edge opposite a dragged west or north edge would jump. Nor do
// they change between the steps of a drag: under openbox, hints narrowed just after a geometry
// request were seen to take effect before it, with the same jump.
void VentanaTapadora::poner_geometria(const QRect& r) {
    QWindow* ventana = win->windowHandle();
    ventana->setMinimumSize(ventana->minimumSize().boundedTo(r.size()));
    ventana->setMaximumSize(ventana->maximumSize().expandedTo(r.size()));
    win->setGeometry(r);
    puesta = r;
    fijar_tamano();
}

void VentanaTapadora::soltar_tamano() {
    QWindow* ventana = win->windowHandle();
    ventana->setMinimumSize(win->size().boundedTo({ANCHO_MINIMO, ALTO_MINIMO}));
    ventana->setMaximumSize(win->size().expandedTo(tamano_maximo()));
}

void VentanaTapadora::fijar_tamano() {
    QWindow* ventana = win->windowHandle();
    ventana->setMinimumSize(win->size());
    ventana->setMaximumSize(win->size());
}

void VentanaTapadora::aplicar_color() {
    const QColor fondo = color_de(color_var->valor());
    QPalette p = win->palette();
    p.setColor(QPalette::Window, fondo);
    win->setPalette(p);
    canvas->set_fondo(fondo);
    actualizar_contenido();
}

void VentanaTapadora::on_configure() {
    actualizar_contenido();
    redondear_esquinas();
}

void VentanaTapadora::redondear_esquinas() {
    if (!abierta_)
        return;
    const qreal dpr = win->devicePixelRatioF();
    redondear_region_nativa(static_cast<std::uintptr_t>(win->winId()), qRound(win->width() * dpr),
                            qRound(win->height() * dpr), qRound(RADIO_ESQUINAS * dpr));
}

bool VentanaTapadora::pulsada_hace_poco() const {
    return dragging || (desde_la_pulsacion.isValid() &&
                        desde_la_pulsacion.elapsed() <= QApplication::doubleClickInterval());
}

void VentanaTapadora::poner_encima() {
    if (!poner_encima_nativa(static_cast<std::uintptr_t>(win->winId())))
        win->raise();
}

bool VentanaTapadora::tapada() const {
    return abierta_ && win->isVisible() && tapa_tapada(static_cast<std::uintptr_t>(win->winId()));
}

void VentanaTapadora::ver_los_bpm() {
    Vistazo::del_programa()->desde_el_menu();
}

void VentanaTapadora::esconder() {
    if (dragging)
        finalizar_arrastre(nullptr);
    escondida_ = true;
    win->hide();
}

void VentanaTapadora::reaparecer() {
    escondida_ = false;
    // Qt's hide and show leave the native styles as they were; the style is set again all the
    // same, since a cover shown without it takes the keyboard on Windows.
    no_activar_nativa(static_cast<std::uintptr_t>(win->winId()));
    win->show();
    poner_encima();
    redondear_esquinas();
}

void VentanaTapadora::cerrar() {
    // The window goes at the next return to the event loop: this may run inside one of its own
    // handlers or menu actions. Until then it takes no more events.
    abierta_ = false;
    dragging = false;
    win->removeEventFilter(this);
    canvas->removeEventFilter(this);
    win->hide();
    win->deleteLater();
}

void VentanaTapadora::cerrar_ventana() {
    if (!abierta_)
        return;
    dejar_las_abiertas(true);
}

void VentanaTapadora::quitar_tapa() {
    if (!abierta_ || numero_de_tapa(clave()).value_or(0) < 3)
        return;
    if (tapas)
        tapas->olvidar(this);
    dejar_las_abiertas(false);
}

void VentanaTapadora::dejar_las_abiertas(bool puede_volver) {
    cerrar();
    VENTANAS_ACTIVAS.removeOne(this);
    if (VENTANAS_ACTIVAS.isEmpty())
        terminar(root);
    else if (puede_volver && tapas)
        tapas->cerrada(this);
}

void VentanaTapadora::salir_del_programa() {
    const QList<VentanaTapadora*> ventanas = VENTANAS_ACTIVAS;
    for (VentanaTapadora* v : ventanas)
        v->cerrar();
    VENTANAS_ACTIVAS.clear();
    terminar(root);
}

void VentanaTapadora::raton(QMouseEvent* event) {
    const bool izquierdo = event->button() == Qt::LeftButton;
    // Locked: no drag, no edge resize, no closing double-click; only the menu. A press still
    // undoes a place that something else gave the cover.
    if (fija && (izquierdo || (event->buttons() & Qt::LeftButton))) {
        if (event->type() == QEvent::MouseButtonPress)
            volver_a_su_sitio();
        return;
    }
    switch (event->type()) {
    case QEvent::MouseMove:
        if (event->buttons() & Qt::LeftButton)
            arrastrar(event);
        else
            on_motion(event);
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (izquierdo && segunda_pulsacion(event)) {
            cerrar_con_doble_clic();
        } else if (izquierdo) {
            desde_la_pulsacion.start();
            iniciar_arrastre(event);
        } else if (event->button() == Qt::RightButton &&
                   event->type() == QEvent::MouseButtonPress) {
            mostrar_menu(event);
        }
        break;
    case QEvent::MouseButtonRelease:
        if (izquierdo)
            finalizar_arrastre(event);
        break;
    default:
        break;
    }
}

// Qt delivers the second press of a double-click as a double-click event, but only when the
// pointer stayed within the double-click distance of the first press all along; under wine, a
// first press that moved the window may also give a plain press. So after a press that moved the
// cover, the two presses themselves decide, as the system measures them: within its double-click
// time and within its distance of each other on both axes. A hand that slips a pixel or two on
// the first press still closes the cover; a nudge further than that is a drag, and so is the
// press after it.
bool VentanaTapadora::segunda_pulsacion(const QMouseEvent* event) const {
    if (!pulsacion_arrastro)
        return event->type() == QEvent::MouseButtonDblClick;
    const QStyleHints* sistema = QGuiApplication::styleHints();
    const QPoint d = event->globalPosition().toPoint() - QPoint(start_x_root, start_y_root);
    return event->timestamp() - momento_de_la_pulsacion <
               ulong(sistema->mouseDoubleClickInterval()) &&
           std::max(std::abs(d.x()), std::abs(d.y())) <= sistema->mouseDoubleClickDistance();
}

// A first press that slipped was saved as a drag; what it moved is undone, in the window and in
// the file, so that the cover comes back where it stood before the double-click.
void VentanaTapadora::cerrar_con_doble_clic() {
    const QRect antes(start_x, start_y, start_w, start_h);
    if (pulsacion_arrastro) {
        poner_geometria(antes);
        if (datos.geometria() != antes) {
            datos.set_geometria(antes);
            guardar_config(config_dict);
        }
    }
    cerrar_ventana();
}

bool VentanaTapadora::eventFilter(QObject* objeto, QEvent* evento) {
    if (objeto == win) {
        if (evento->type() == QEvent::Resize)
            canvas->setGeometry(win->rect());
        // A close request from the window system closes the cover as a double-click does.
        if (evento->type() == QEvent::Close) {
            cerrar_ventana();
            return true;
        }
        return false;
    }
    if (objeto != canvas)
        return false;

    switch (evento->type()) {
    case QEvent::Resize:
        on_configure();
        return false;
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        raton(static_cast<QMouseEvent*>(evento));
        return true;
    default:
        return false;
    }
}
