#pragma once

#include "settings/config.h"
#include "window/valor_compartido.h"

#include <QPointer>
#include <QWidget>

#include <functional>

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

// Puts both windows on top, window 1 first, skipping a closed one and one hidden for a peek.
// Skipped whole while one of the program's menus or dialogs is open, so that no cover is lifted
// over it.
void mantener_encima(VentanaTapadora* v1, VentanaTapadora* v2);

// What the program keeps for its whole run: the settings, the shared values, the hidden root
// window and the two covers, registered in VENTANAS_ACTIVAS and kept on top every 2000 ms.
class Programa {
public:
    explicit Programa(Config config);
    ~Programa();
    Programa(const Programa&) = delete;
    Programa& operator=(const Programa&) = delete;

    Config config;
    ValorCompartido idioma_var;
    ValorCompartido color_var;
    QPointer<QWidget> root;
    QPointer<VentanaTapadora> v1;
    QPointer<VentanaTapadora> v2;
};
