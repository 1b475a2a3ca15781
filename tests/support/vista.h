#pragma once

// What the GUI tests read of a cover: its widgets, to drive as a user would, and copies of the
// rest of its state.

#include "window/ventana_tapadora.h"

#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <optional>

struct Vista {
    QWidget* win;
    Lienzo* canvas;
    QMenu* menu;
    bool dragging;
    QString region;
    bool resize_mode;
    bool fija;
    std::optional<QImage> logo_original;
    QPixmap logo_tk;
};

// The window's friend: nothing in it changes the window, but the menu is built if no right-click
// has built it yet.
struct AccesoPrueba {
    static Vista vista(VentanaTapadora& v) {
        return {v.win,
                v.canvas,
                v.menu_hecho(),
                v.dragging,
                codigo_region(v.region),
                v.resize_mode,
                v.fija,
                v.logo_original ? std::optional<QImage>(*v.logo_original) : std::nullopt,
                v.logo_tk};
    }
};

inline Vista vista(VentanaTapadora* v) {
    return AccesoPrueba::vista(*v);
}
