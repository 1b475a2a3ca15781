#pragma once

#include "settings/config.h"
#include "window/decision_vistazo.h"
#include "window/valor_compartido.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

class QTimer;
class VigiaTecla;

// The peek key's codes in the settings, in the submenu's order, with their text keys.
struct OpcionTeclaPeek {
    TeclaPeek tecla;
    const char* codigo;
    const char* texto;
};
extern const OpcionTeclaPeek TECLAS_PEEK[5];
// The key of a code; an unknown one is Right Alt, as no code is.
TeclaPeek tecla_de_codigo(const QString& codigo);
QString codigo_de_tecla(TeclaPeek tecla);

// The program's peeks: hides every open cover while the menu's peek or the peek key holds them,
// and brings them back when neither does. One for the whole run, made before the covers.
class Vistazo : public QObject {
    Q_OBJECT
public:
    explicit Vistazo(Config& config, QObject* parent = nullptr);
    ~Vistazo() override;
    Vistazo(const Vistazo&) = delete;
    Vistazo& operator=(const Vistazo&) = delete;

    // The one the program runs with, null when there is none.
    static Vistazo* del_programa();

    // The chosen key's code ("ralt", ...), shared by every cover's submenu.
    ValorCompartido* tecla_var() { return &tecla_var_; }
    // Whether this system lets the key be watched.
    bool hay_tecla() const;
    // What tells the key's presses and releases; tests emit its signals.
    VigiaTecla* vigia() const { return vigia_; }

    // "Peek at the BPM": the covers go for ESPERA_VER_BPM_MS.
    void desde_el_menu();
    bool escondidas() const;

private:
    std::int64_t ahora() const { return reloj.elapsed(); }
    // Hides or brings back the covers when the decision changed, and waits for its next change.
    void aplicar();

    ValorCompartido tecla_var_;
    VigiaTecla* vigia_;
    DecisionVistazo decision;
    QElapsedTimer reloj;
    QTimer* revision;
    bool escondidas_ = false;
};
