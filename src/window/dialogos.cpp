#include "window/dialogos.h"

#include "platform/ventana_nativa.h"

#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

#include <utility>

namespace {
int abiertos = 0;
// The window that had the keyboard when the first dialog opened.
std::uintptr_t con_teclado = 0;
} // namespace

DialogoAbierto::DialogoAbierto() {
    if (abiertos++ == 0)
        con_teclado = ventana_con_teclado();
}
DialogoAbierto::~DialogoAbierto() {
    // A closing dialog leaves the keyboard to its owner, a cover that never takes it, or to the
    // window manager: it goes back to the program the DJ was typing into.
    if (--abiertos == 0)
        devolver_teclado(std::exchange(con_teclado, 0));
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
