#pragma once

// Watches one key of the whole keyboard, whichever program has it, without ever taking it: the
// program that has the keyboard gets that key and every other one as if nothing watched. On X11
// XInput 2 raw key events on the root window, with no grab; on Windows a low-level keyboard hook
// that only posts to the event loop; elsewhere nothing.

#include <QObject>

#include <memory>

enum class TeclaPeek { alt_derecha, ctrl_derecha, bloq_despl, pausa, ninguna };

class VigiaTecla : public QObject {
    Q_OBJECT
public:
    // Needs the application object.
    explicit VigiaTecla(QObject* parent = nullptr);
    ~VigiaTecla() override;

    // Whether this system lets a key be watched at all (not on Wayland without XWayland).
    bool disponible() const;
    // Watches `tecla` from now on instead of the key before; ninguna watches none.
    void vigilar(TeclaPeek tecla);

signals:
    // The watched key went down (a repeat of a held key comes again) or up; from the event loop.
    void bajada(TeclaPeek tecla);
    void subida(TeclaPeek tecla);

public:
    // For the platform's own file, from the event loop: a press (true) or release of `tecla`,
    // told only while it is still the watched key.
    void avisar(bool abajo, TeclaPeek tecla);

private:
    struct Datos;
    std::unique_ptr<Datos> datos;
    TeclaPeek vigilada = TeclaPeek::ninguna;
};
