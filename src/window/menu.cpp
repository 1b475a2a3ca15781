/*
 * Builds the context menu of a cover when it is first asked for, and runs its commands.
 * menu_hecho() makes the menu once and keeps it; actualizar_menu() drops it, so that texts and
 * enabled entries are worked out anew at the next use. Colour, language and peek key sit in shared
 * values: choosing an entry sets the value, then a cambiar_ method copies it into config_dict,
 * saves it and, for colour and language, updates the active covers.
 */
#include "platform/ventana_nativa.h"
#include "settings/config.h"
#include "window/tapas.h"
#include "window/valor_compartido.h"
#include "window/ventana_tapadora.h"
#include "window/vistazo.h"

#include <QActionGroup>
#include <QMenu>
#include <QMouseEvent>

namespace {

// Radio entries bound to a shared value: they show it, set it, then run the command.
template <typename Comando>
void agregar_opciones(QMenu* submenu, ValorCompartido* variable,
                      const QList<std::pair<QString, QString>>& opciones,
                      const VentanaTapadora* ventana, Comando comando) {
    // The group is exclusive by default, so checking one entry clears the one checked before.
    auto* grupo = new QActionGroup(submenu);
    for (const auto& opcion : opciones) {
        const QString& texto = opcion.first;
        const QString valor = opcion.second;
        QAction* accion = submenu->addAction(ventana->t(texto));
        accion->setObjectName(texto);
        accion->setCheckable(true);
        accion->setChecked(variable->valor() == valor);
        grupo->addAction(accion);
        // The shared value can also change from another cover's menu; this keeps the entries in
        // step. setChecked() does not emit triggered(), so following a change does not run the
        // command again. With `accion` as context, the connection ends with the menu.
        QObject::connect(variable, &ValorCompartido::cambiado, accion,
                         [accion, valor](const QString& v) { accion->setChecked(v == valor); });
        QObject::connect(accion, &QAction::triggered, ventana, [variable, valor, comando] {
            // Set first: the commands read the new value back from the shared variable.
            variable->set_valor(valor);
            comando();
        });
    }
}

} // namespace

QMenu* VentanaTapadora::menu_hecho() {
    if (!menu)
        _crear_menu();
    return menu;
}

void VentanaTapadora::_crear_menu() {
    menu = new QMenu(win);

    auto comando = [this](const QString& clave_texto, auto funcion) {
        QAction* accion = menu->addAction(t(clave_texto));
        accion->setObjectName(clave_texto);
        connect(accion, &QAction::triggered, this, funcion);
        return accion;
    };

    // toggle_resize() finds this entry by its object name, so the two names must stay equal.
    QAction* resize = comando(QStringLiteral("menu_resize"), [this] { toggle_resize(); });
    resize->setCheckable(true);
    resize->setChecked(resize_mode);
    menu->addSeparator();
    comando(QStringLiteral("menu_insert_logo"), [this] { insertar_logo(); });
    comando(QStringLiteral("menu_remove_logo"), [this] { quitar_logo(); });
    menu->addSeparator();

    QMenu* colores = menu->addMenu(t(QStringLiteral("menu_color")));
    colores->setObjectName(QStringLiteral("menu_color"));
    agregar_opciones(colores, color_var,
                     {{QStringLiteral("color_blanco"), QStringLiteral("white")},
                      {QStringLiteral("color_negro"), QStringLiteral("black")}},
                     this, [this] { cambiar_color(); });
    QMenu* idiomas = menu->addMenu(t(QStringLiteral("menu_language")));
    idiomas->setObjectName(QStringLiteral("menu_language"));
    agregar_opciones(idiomas, idioma_var,
                     {{QStringLiteral("lang_es"), QStringLiteral("es")},
                      {QStringLiteral("lang_en"), QStringLiteral("en")}},
                     this, [this] { cambiar_idioma(); });
    QMenu* teclas = menu->addMenu(t(QStringLiteral("menu_peek_key")));
    teclas->setObjectName(QStringLiteral("menu_peek_key"));
    Vistazo* vistazo = Vistazo::del_programa();
    // The choice is kept all the same: the folder may travel to a system that has the key.
    if (!vistazo->hay_tecla()) {
        QAction* aviso = teclas->addAction(t(QStringLiteral("tecla_no_disponible")));
        aviso->setObjectName(QStringLiteral("tecla_no_disponible"));
        aviso->setEnabled(false);
        teclas->addSeparator();
    }
    QList<std::pair<QString, QString>> opciones;
    for (const OpcionTeclaPeek& o : TECLAS_PEEK)
        opciones.append({QString::fromLatin1(o.texto), QString::fromLatin1(o.codigo)});
    agregar_opciones(teclas, vistazo->tecla_var(), opciones, this,
                     [this] { cambiar_tecla_peek(); });
    menu->addSeparator();

    // Asked once, as the menu is built: a menu already made does not follow a later change by
    // itself, but has to be dropped with actualizar_menu().
    comando(QStringLiteral("menu_show_closed"), [this] {
        mostrar_cerradas();
    })->setEnabled(tapas && tapas->hay_cerradas());
    QAction* fijar = comando(QStringLiteral("menu_lock"), [this](bool activa) {
        // triggered() passes the new check state. It is stored here because toggle_fija() saves
        // `fija` as it stands, unlike toggle_resize(), which flips its own flag.
        fija = activa;
        toggle_fija();
    });
    fijar->setCheckable(true);
    fijar->setChecked(fija);
    comando(QStringLiteral("menu_add"), [this] {
        anadir_tapa();
    })->setEnabled(tapas && tapas->cabe_otra());
    // A cover without a number counts as 0, so it gets no delete entry, nor do numbers 1 and 2;
    // number 3 is the first that does.
    if (numero_de_tapa(clave()).value_or(0) >= 3)
        comando(QStringLiteral("menu_delete"), [this] { quitar_tapa(); });
    menu->addSeparator();

    comando(QStringLiteral("menu_peek"), [this] { ver_los_bpm(); });
    comando(QStringLiteral("menu_close"), [this] { cerrar_ventana(); });
    comando(QStringLiteral("menu_quit"), [this] { salir_del_programa(); });
}

void VentanaTapadora::actualizar_menu() {
    // The old menu may be the one whose entry is running now: it goes when that is done. The
    // next right-click builds the new one.
    if (menu)
        menu->deleteLater();
    menu = nullptr;
}

void VentanaTapadora::mostrar_menu(QMouseEvent* event) {
    // Asked before the menu takes the keyboard: on Windows the platform layer remembers that
    // window, and hands the keyboard back to it as the menu hides. Elsewhere the menu's keyboard
    // grab never moved the focus.
    ventana_con_teclado();
    // popup() returns at once, unlike exec(), so the keyboard can be given to the menu already on
    // show. menu_hecho() has to come first, since `menu` is null until it is built, and again
    // after a change of language.
    menu_hecho()->popup(event->globalPosition().toPoint());
    dar_teclado_al_menu(static_cast<std::uintptr_t>(menu->winId()));
}

void VentanaTapadora::cambiar_idioma() {
    DatosCompartidos(config_dict).set_idioma(idioma_var->valor());
    guardar_config(config_dict);
    for (VentanaTapadora* v : VENTANAS_ACTIVAS) {
        v->actualizar_menu();
        v->actualizar_contenido();
    }
}

void VentanaTapadora::cambiar_color() {
    DatosCompartidos(config_dict).set_color(color_var->valor());
    guardar_config(config_dict);
    // The menus are kept: their texts do not depend on the colour, and the colour entries follow
    // the shared value by themselves.
    for (VentanaTapadora* v : VENTANAS_ACTIVAS)
        v->aplicar_color();
}

void VentanaTapadora::cambiar_tecla_peek() {
    DatosCompartidos(config_dict).set_tecla_peek(Vistazo::del_programa()->tecla_var()->valor());
    guardar_config(config_dict);
}

void VentanaTapadora::anadir_tapa() {
    if (tapas)
        tapas->anadir_junto_a(this);
}

void VentanaTapadora::mostrar_cerradas() {
    if (tapas)
        tapas->mostrar_cerradas();
}
