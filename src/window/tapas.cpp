/*
 * Makes one cover window for each record in the settings and keeps three lists in step: `tapas_`
 * pairs record keys with windows, VENTANAS_ACTIVAS holds the open windows, and `cerradas_` the
 * keys closed in this run. Start-up, adding and showing again all go through crear; a window
 * reports its own closing through cerrada or its removal through olvidar. Changes made after
 * start-up end in menus_al_dia, once the lists are up to date.
 */
#include "window/tapas.h"

#include "window/pantallas.h"
#include "window/ventana_tapadora.h"

#include <QWidget>

#include <algorithm>

Tapas::Tapas(Config& config, ValorCompartido* idioma_var, ValorCompartido* color_var, QWidget* root)
    : config_(config)
    , idioma_var_(idioma_var)
    , color_var_(color_var)
    , root_(root) {}

void Tapas::crear_todas() {
    for (const QString& clave : claves_de_tapas(config_))
        crear(clave);
}

VentanaTapadora* Tapas::tapa(const QString& clave) const {
    for (const auto& [k, v] : tapas_)
        if (k == clave)
            return v;
    return nullptr;
}

bool Tapas::cabe_otra() const {
    return clave_libre(config_).has_value();
}

VentanaTapadora* Tapas::crear(const QString& clave) {
    auto* v = new VentanaTapadora(new QWidget(root_), config_, clave, idioma_var_, color_var_,
                                  root_, this);
    // A record shown again already has an entry, whose pointer is null or still names the closed
    // window. Replacing it keeps one entry per key, which tapa relies on.
    const auto propia = std::find_if(tapas_.begin(), tapas_.end(),
                                     [&clave](const auto& t) { return t.first == clave; });
    if (propia != tapas_.end())
        propia->second = v;
    else
        tapas_.emplace_back(clave, v);
    // In the records' order, whenever a cover opens.
    const int numero = numero_de_tapa(clave).value_or(0);
    // With covers 1 and 3 open, cover 2 stops at 3 and goes in before it; with no higher number it
    // goes at the end.
    const auto despues = std::find_if(VENTANAS_ACTIVAS.begin(), VENTANAS_ACTIVAS.end(),
                                      [numero](VentanaTapadora* otra) {
                                          return numero_de_tapa(otra->clave()).value_or(0) > numero;
                                      });
    VENTANAS_ACTIVAS.insert(despues, v);
    return v;
}

VentanaTapadora* Tapas::anadir_junto_a(VentanaTapadora* junto_a) {
    const std::optional<QString> clave = clave_libre(config_);
    if (!clave || !junto_a)
        return nullptr;
    // Clear of every cover, those closed in this run too: they may come back.
    QList<QRect> otras;
    for (const auto& [k, v] : tapas_)
        if (v != junto_a)
            otras.append(v && v->abierta() ? v->geometria() : DatosVentana(config_, k).geometria());
    // The record goes in before crear, since the cover's constructor reads its geometry from it.
    config_[*clave] = registro_de_tapa(sitio_junto_a(junto_a->geometria(), otras));
    guardar_config(config_);
    VentanaTapadora* nueva = crear(*clave);
    menus_al_dia();
    return nueva;
}

void Tapas::mostrar_cerradas() {
    const QStringList con_registro = claves_de_tapas(config_);
    for (const QString& clave : con_registro)
        if (cerradas_.contains(clave))
            crear(clave);
    cerradas_.clear();
    menus_al_dia();
}

void Tapas::cerrada(VentanaTapadora* v) {
    if (!cerradas_.contains(v->clave()))
        cerradas_.append(v->clave());
    menus_al_dia();
}

void Tapas::olvidar(VentanaTapadora* v) {
    const QString clave = v->clave();
    config_.quitar(clave);
    guardar_config(config_);
    // The key leaves both lists, so mostrar_cerradas cannot bring this cover back.
    std::erase_if(tapas_, [&clave](const auto& t) { return t.first == clave; });
    cerradas_.removeAll(clave);
    menus_al_dia();
}

void Tapas::menus_al_dia() {
    for (VentanaTapadora* v : VENTANAS_ACTIVAS)
        v->actualizar_menu();
}
