#pragma once

#include "settings/json.h"

#include <QRect>
#include <QString>

#include <optional>

// The settings document: "v1", "v2", "idioma" and "color", plus whatever else the file held,
// in the file's order.
using Config = Json;

// The default records of the two windows: "w", "h", "x", "y", "logo", "resize".
extern const Json VENTANA_1_INICIAL;
extern const Json VENTANA_2_INICIAL;

// The directory of the executable and the settings file in it; fixed at the first call, which
// must come after the application object exists.
const QString& BASE_DIR();
const QString& CONFIG_PATH();
// Points CONFIG_PATH elsewhere; for tests, which must not write beside their executable.
void set_config_path(const QString& ruta);

Config config_por_defecto();
// Never fails: a missing, unreadable or malformed file gives the defaults. Never writes.
Config cargar_config(const QString& ruta = CONFIG_PATH());
// Replaces the file whole or not at all; failures are silent.
void guardar_config(const Config& config, const QString& ruta = CONFIG_PATH());

// One window's record inside a Config. Reading a field that holds a value of the wrong type or
// out of range gives that field's default, and the record keeps what it holds until the program
// writes the field.
class DatosVentana {
public:
    // `registro` must stay where it is: the program adds no keys to a loaded Config, so members
    // never move.
    DatosVentana(Json& registro, const Json& inicial)
        : registro_(registro)
        , inicial_(inicial) {}

    int w() const;
    int h() const;
    int x() const;
    int y() const;
    QRect geometria() const { return {x(), y(), w(), h()}; }
    std::optional<QString> logo() const;
    bool resize() const;

    void set_geometria(const QRect& r);
    void set_logo(const std::optional<QString>& ruta);
    void set_resize(bool activo);

private:
    int entero(const QString& clave, int minimo, int maximo) const;

    Json& registro_;
    const Json& inicial_;
};
