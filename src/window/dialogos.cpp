#include "window/dialogos.h"

#include "platform/ventana_nativa.h"
#include "window/pantallas.h"
#include "window/ventana_tapadora.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QScreen>
#include <QSpacerItem>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace {
int abiertos = 0;
// The window that had the keyboard when the first dialog opened.
std::uintptr_t con_teclado = 0;
// How often, and for how long, an opening dialog is looked for to give it the keyboard.
constexpr int INTERVALO_DIALOGO_MS = 50;
constexpr int INTENTOS_DIALOGO = 100;

// A dialog of the program, once it shows, hides no cover where its screen has room, and stays
// above them: a cover that stacks itself would otherwise cover the dialog it opened.
bool sobre_las_tapas() {
    QWidget* dialogo = QApplication::activeModalWidget();
    if (!dialogo || !dialogo->isVisible())
        return false;
    QList<QRect> tapas;
    for (const VentanaTapadora* v : VENTANAS_ACTIVAS)
        if (v->ventana()->isVisible())
            tapas.append(v->ventana()->frameGeometry());
    const QRect marco = dialogo->frameGeometry();
    const QRect lugar = lugar_sin_tapar(marco, tapas, dialogo->screen()->availableGeometry());
    if (lugar != marco)
        dialogo->move(lugar.topLeft());
    for (const VentanaTapadora* v : VENTANAS_ACTIVAS)
        poner_debajo_de(static_cast<std::uintptr_t>(v->ventana()->winId()),
                        static_cast<std::uintptr_t>(dialogo->winId()));
    return true;
}
} // namespace

DialogoAbierto::DialogoAbierto(QWidget* dueno)
    : dar_teclado(std::make_unique<QTimer>()) {
    if (abiertos++ == 0)
        con_teclado = ventana_con_teclado();
    // The dialog shows inside the modal call that follows, whose event loop runs this timer.
    const auto handle = static_cast<std::uintptr_t>(dueno->winId());
    dar_teclado->setInterval(INTERVALO_DIALOGO_MS);
    QObject::connect(dar_teclado.get(), &QTimer::timeout,
                     [temporizador = dar_teclado.get(), handle, intentos = 0, con_teclado = false,
                      puesto = false]() mutable {
                         con_teclado = con_teclado || dar_teclado_al_dialogo(handle);
                         puesto = puesto || sobre_las_tapas();
                         if ((con_teclado && puesto) || ++intentos >= INTENTOS_DIALOGO)
                             temporizador->stop();
                     });
    dar_teclado->start();
}

DialogoAbierto::~DialogoAbierto() {
    // A closing dialog leaves the keyboard to its owner, a cover that never takes it, or to the
    // window manager: it goes back to the program the DJ was typing into. Only once the window
    // system has activated the owner, or that activation would take it again.
    // The covers, kept under it while it showed, go back on top.
    if (--abiertos == 0)
        QTimer::singleShot(0, [ventana = std::exchange(con_teclado, 0)] {
            if (hay_dialogo_abierto())
                return;
            devolver_teclado(ventana);
            for (VentanaTapadora* v : VENTANAS_ACTIVAS)
                if (!v->escondida())
                    v->poner_encima();
        });
}

QWidget* dueno_de_dialogos(QWidget* tapa) {
    if (!dialogos_con_dueno_oculto())
        return tapa;
    const QString nombre = QStringLiteral("dueno_de_dialogos");
    auto* dueno = tapa->findChild<QWidget*>(nombre, Qt::FindDirectChildrenOnly);
    if (!dueno) {
        // Owned by the topmost cover and topmost itself, so that what it owns opens above it;
        // never shown.
        dueno = new QWidget(tapa, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                      Qt::WindowDoesNotAcceptFocus);
        dueno->setObjectName(nombre);
    }
    // A dialog opens centred on its owner; a native window that exists and is hidden does not
    // follow a new geometry, so it is made after it.
    dueno->setGeometry(tapa->geometry());
    poner_encima_nativa(static_cast<std::uintptr_t>(dueno->winId()));
    return dueno;
}

bool hay_dialogo_abierto() {
    return abiertos > 0;
}

std::function<QString(QWidget*, const QString&, const QString&)> pedir_archivo =
    [](QWidget* padre, const QString& titulo, const QString& filtros) {
        return QFileDialog::getOpenFileName(padre, titulo, QString(), filtros);
    };

std::function<void(QWidget*, const QString&, const QString&)> mostrar_error =
    [](QWidget* padre, const QString& titulo, const QString& mensaje) {
        QMessageBox caja(QMessageBox::Critical, titulo, mensaje, QMessageBox::Ok, padre);
        // Qt sizes the box for its text and guesses the title's width with its own font; window
        // managers draw the title larger, bold, beside their buttons, and cut it short. A spacer
        // as wide as the title in such a font, plus room for the buttons, keeps it whole.
        QFont fuente = caja.font();
        fuente.setBold(true);
        fuente.setPointSizeF(fuente.pointSizeF() * 1.3);
        const int ancho = QFontMetrics(fuente).horizontalAdvance(titulo) + 150;
        if (auto* rejilla = qobject_cast<QGridLayout*>(caja.layout()))
            rejilla->addItem(new QSpacerItem(ancho, 0, QSizePolicy::Fixed, QSizePolicy::Minimum),
                             rejilla->rowCount(), 0, 1, rejilla->columnCount());
        caja.exec();
    };
