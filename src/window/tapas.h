#pragma once

#include "settings/config.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

class QWidget;
class ValorCompartido;
class VentanaTapadora;

// Every cover of a run, one per record ("v1", "v2", "v3"...): it makes them, keeps VENTANAS_ACTIVAS
// in the records' order, and remembers which were closed, to show them again.
class Tapas {
public:
    Tapas(Config& config, ValorCompartido* idioma_var, ValorCompartido* color_var, QWidget* root);
    Tapas(const Tapas&) = delete;
    Tapas& operator=(const Tapas&) = delete;

    // At start-up: a cover for each record, in order, each one built whole before the next.
    void crear_todas();

    // The cover of the record `clave`, open or closed; null once it is gone.
    VentanaTapadora* tapa(const QString& clave) const;
    // Whether another cover may be added, and whether any was closed in this run.
    bool cabe_otra() const;
    bool hay_cerradas() const { return !cerradas_.isEmpty(); }

    // A new cover beside `junto_a`, of its size, saved at once; null when there is no room for
    // another record.
    VentanaTapadora* anadir_junto_a(VentanaTapadora* junto_a);
    // Every cover closed in this run comes back from its record, as it was saved.
    void mostrar_cerradas();
    // `v` was closed: it may be shown again.
    void cerrada(VentanaTapadora* v);
    // `v`'s record leaves the settings, which are saved; the cover itself is for its caller to
    // close.
    void olvidar(VentanaTapadora* v);

private:
    VentanaTapadora* crear(const QString& clave);
    // Each open cover's menu is built afresh at its next use, with its entries enabled as they
    // now may be.
    void menus_al_dia();

    Config& config_;
    ValorCompartido* const idioma_var_;
    ValorCompartido* const color_var_;
    QWidget* const root_;
    std::vector<std::pair<QString, QPointer<VentanaTapadora>>> tapas_;
    QStringList cerradas_;
};
