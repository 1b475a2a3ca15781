#pragma once

#include <QObject>

#include <memory>

// Tells when the system has restacked the top-level windows: another window raised, mapped or made
// full screen, or the keyboard given to another program. Our own windows' changes are not told.
// One file per system: X11 watches the root window, Windows asks for the system's window events,
// elsewhere nothing is ever told.
class VigiaPila : public QObject {
    Q_OBJECT
public:
    explicit VigiaPila(QObject* padre = nullptr);
    ~VigiaPila() override;

signals:
    void cambiada();

private:
    struct Datos;
    std::unique_ptr<Datos> d;
};
