#include "window/dialogos.h"

#include <QFileDialog>
#include <QMessageBox>

namespace {
int abiertos = 0;
}

DialogoAbierto::DialogoAbierto() {
    ++abiertos;
}
DialogoAbierto::~DialogoAbierto() {
    --abiertos;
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
        QMessageBox::critical(padre, titulo, mensaje);
    };
