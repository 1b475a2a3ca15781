#pragma once

#include "app/limitador.h"
#include "settings/config.h"
#include "window/tapas.h"
#include "window/valor_compartido.h"
#include "window/vistazo.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include <functional>

class QTimer;
class VentanaTapadora;

// Whether Qt's image-format plugins (JPEG is one) can be loaded.
bool componente_imagen_disponible();
// The missing-component message: a Spanish line, the same in English, an empty line and an
// indented one, which holds the install command, or, with none (the plugins come beside the
// executable), the path of the plugin folder that the two lines say to unzip again.
QString texto_componente_faltante(const char* comando, const QString& ejecutable);
// The same message for a plugin folder that came in the download and is missing, given its path.
QString texto_carpeta_faltante(const QString& carpeta);
// The title of its box.
QString titulo_componente_faltante();
// The bilingual error box for a missing image component, over a hidden root window.
void avisar_componente_faltante();

// The hook through which the keep-on-top timer puts one window on top: by default
// VentanaTapadora::poner_encima. Tests replace it to count the calls.
extern std::function<void(VentanaTapadora*)> gancho_poner_encima;
// Whether another program's window lies over a cover: by default VentanaTapadora::tapada.
extern std::function<bool(VentanaTapadora*)> gancho_tapada;

// Puts the open covers on top, in the order of VENTANAS_ACTIVAS, skipping one hidden for a peek.
// Skipped whole while one of the program's menus or dialogs is open, so that no cover is lifted
// over it, and between the two presses of a double-click. False when skipped.
bool mantener_encima();

// The most times a second the covers answer a restack, and the window those are counted over.
inline constexpr int RESPUESTAS_POR_SEGUNDO = 10;

// What the program keeps for its whole run: the settings, the shared values, the hidden root
// window and the covers, registered in VENTANAS_ACTIVAS and kept on top every 2000 ms and
// whenever the system reports that something else went above one of them.
class Programa {
public:
    explicit Programa(Config config);
    ~Programa();
    Programa(const Programa&) = delete;
    Programa& operator=(const Programa&) = delete;

    Config config;
    ValorCompartido idioma_var;
    ValorCompartido color_var;
    // Before the covers, which it hides and brings back.
    Vistazo vistazo;
    QPointer<QWidget> root;
    Tapas tapas;

private:
    // Answers a restack the system reported, at once or as soon as the limit allows.
    void al_cambiar_la_pila();
    void responder_a_la_pila();

    Limitador limite{RESPUESTAS_POR_SEGUNDO, 1000};
    QElapsedTimer reloj;
    QTimer* respuesta = nullptr;
};
