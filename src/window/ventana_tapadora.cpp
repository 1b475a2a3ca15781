#include "window/ventana_tapadora.h"

#include "platform/filtro_nativo.h"
#include "platform/ventana_nativa.h"
#include "texts/textos.h"
#include "window/lienzo.h"
#include "window/pantallas.h"
#include "window/valor_compartido.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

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
                                 ValorCompartido* idioma, ValorCompartido* color, QWidget* root_)
    : QObject(win_)
    , win(win_)
    , datos(config_, clave)
    , config_dict(config_)
    , idioma_var(idioma)
    , color_var(color)
    , root(root_) {
    // Flags go before the first show. The covers never take the keyboard focus: the DJ keeps
    // typing into the program underneath.
    win->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool |
                        Qt::WindowDoesNotAcceptFocus);
    win->setAttribute(Qt::WA_ShowWithoutActivating);
    // Creates the native window now: its style must be set before the first show, and
    // poner_geometria sets the size hints on its windowHandle(), which is null until then.
    instalar_filtro_nativo();
    no_activar_nativa(static_cast<std::uintptr_t>(win->winId()));
    // A cover lost off every screen comes back to the nearest one; nothing is saved for that.
    poner_geometria(geometria_al_arrancar(datos.geometria()));
    win->setAutoFillBackground(true);
    resize_mode = datos.resize();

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

void VentanaTapadora::ver_los_bpm() {
    for (VentanaTapadora* v : VENTANAS_ACTIVAS)
        v->esconder();
}

bool VentanaTapadora::escondida() const {
    return reaparicion && reaparicion->isActive();
}

void VentanaTapadora::esconder() {
    if (!abierta_)
        return;
    if (!reaparicion) {
        reaparicion = new QTimer(this);
        reaparicion->setSingleShot(true);
        // A coarse timer may fire up to 5 % early.
        reaparicion->setTimerType(Qt::PreciseTimer);
        reaparicion->setInterval(ESPERA_VER_BPM_MS);
        connect(reaparicion, &QTimer::timeout, this, &VentanaTapadora::reaparecer);
    }
    win->hide();
    reaparicion->start();
}

void VentanaTapadora::reaparecer() {
    if (!abierta_)
        return;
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
    cerrar();
    VENTANAS_ACTIVAS.removeOne(this);
    if (VENTANAS_ACTIVAS.isEmpty())
        terminar(root);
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
    if (izquierdo &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick))
        desde_la_pulsacion.start();
    switch (event->type()) {
    case QEvent::MouseMove:
        if (event->buttons() & Qt::LeftButton)
            arrastrar(event);
        else
            on_motion(event);
        break;
    case QEvent::MouseButtonPress:
        if (izquierdo)
            iniciar_arrastre(event);
        else if (event->button() == Qt::RightButton)
            mostrar_menu(event);
        break;
    case QEvent::MouseButtonRelease:
        if (izquierdo)
            finalizar_arrastre(event);
        break;
    case QEvent::MouseButtonDblClick:
        // Qt delivers the second press of a double-click as this event, not as a press. After a
        // press that moved the window it is a press: two quick nudges are two drags.
        if (izquierdo && pulsacion_arrastro)
            iniciar_arrastre(event);
        else if (izquierdo)
            cerrar_ventana();
        break;
    default:
        break;
    }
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
