#pragma once

#include <QString>

#include <functional>
#include <memory>

class QTimer;
class QWidget;

// The program's modal dialogs, opened above `padre`. Tests replace them, so that none waits on
// a real dialog.
extern std::function<QString(QWidget* padre, const QString& titulo, const QString& filtros)>
    pedir_archivo;
extern std::function<void(QWidget* padre, const QString& titulo, const QString& mensaje)>
    mostrar_error;

// The window that the dialogs of the cover `tapa` are opened above: the cover itself, or on
// Windows a hidden window that the cover owns (made the first time), so that they still stay
// above the cover and the cover never owns a dialog.
QWidget* dueno_de_dialogos(QWidget* tapa);

// True while one of them is open. QApplication::activeModalWidget() is not enough: a native file
// dialog (Windows') is no Qt widget and need not appear there, and the dialogs tests put in their
// place open no window at all.
bool hay_dialogo_abierto();

// Marks a dialog opened above `dueno` as open for as long as it lives: the dialog gets the
// keyboard once it shows, and when the last one closes the keyboard goes back to the window that
// had it before the first.
class DialogoAbierto {
public:
    explicit DialogoAbierto(QWidget* dueno);
    ~DialogoAbierto();
    DialogoAbierto(const DialogoAbierto&) = delete;
    DialogoAbierto& operator=(const DialogoAbierto&) = delete;

private:
    std::unique_ptr<QTimer> dar_teclado;
};
