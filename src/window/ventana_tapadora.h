#pragma once

#include "image/logos_compartidos.h"
#include "settings/config.h"
#include "window/arrastre.h"
#include "window/decision_vistazo.h"

#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QString>

#include <optional>

class Lienzo;
class QMenu;
class QMouseEvent;
class QWidget;
class Tapas;
class ValorCompartido;

class VentanaTapadora;

// The open cover windows, in the order of their records: window 1 first.
extern QList<VentanaTapadora*> VENTANAS_ACTIVAS;

// Despite its name, a diameter: the width and height of the ellipse that rounds each corner, as
// CreateRoundRectRgn takes them, so each corner is a quarter of a 14 x 14 ellipse, a radius of 7.
inline constexpr int RADIO_ESQUINAS = 14;

// Region code (move, n, ne, ...) to the name of its cursor, and the name to Qt's shape. Anything
// unknown is "fleur", the four-headed move arrow.
extern const QHash<QString, QString> CURSOR_MAP;
Qt::CursorShape forma_cursor(const QString& nombre);
// The code of the region whose press moves `bordes`, move for none. Opposite edges together are
// no region.
QString codigo_region(Qt::Edges bordes);

// One cover window: an undecorated, always-on-top rectangle showing the banner or a logo, moved,
// resized and configured with the mouse. It lives as a child of its window `win` and goes with it.
class VentanaTapadora : public QObject {
    Q_OBJECT
public:
    // The window's record is the one under `clave` ("v1", "v2", "v3"...) in `config_dict`.
    // `tapas`, when given, holds every cover of the run: without it the menu can neither add a
    // cover nor show closed ones.
    VentanaTapadora(QWidget* win, Config& config_dict, const QString& clave,
                    ValorCompartido* idioma_var, ValorCompartido* color_var, QWidget* root,
                    Tapas* tapas = nullptr);

    const QString& clave() const { return datos.clave(); }
    QRect geometria() const;

    // The text of `clave` in the current language.
    QString t(const QString& clave) const;

    // Shell and lifecycle.
    void aplicar_color();
    void on_configure();
    void redondear_esquinas();
    void cerrar_ventana();
    void salir_del_programa();
    bool abierta() const { return abierta_; }
    // Puts the window above others without activating it.
    void poner_encima();
    // Open, shown, and another program's window lies above it.
    bool tapada() const;
    // The cover's window, which the program's dialogs keep clear of and stay above.
    QWidget* ventana() const { return win; }
    // Hides every open cover; ESPERA_VER_BPM_MS later each comes back where and as it was, above
    // the other windows and without taking the keyboard, unless the peek key still holds them.
    // Nothing is saved.
    void ver_los_bpm();
    // Hidden for a peek, by the menu or the key, and not back yet.
    bool escondida() const { return escondida_; }
    // What the program's peek (Vistazo) does to each open cover. Hiding ends a drag under way,
    // which keeps the place it gave the cover as a release would.
    void esconder();
    void reaparecer();
    // A left press on the window less than the double-click time ago, or still held.
    bool pulsada_hace_poco() const;

    // Content.
    void actualizar_contenido();
    void insertar_logo();
    void quitar_logo();

    // Pointer. get_region gives the region's code.
    QString get_region(int x, int y, int w, int h) const;
    void on_motion(QMouseEvent* event);
    void iniciar_arrastre(QMouseEvent* event);
    void arrastrar(QMouseEvent* event);
    void finalizar_arrastre(QMouseEvent* event);
    // Turns resize mode on or off, with the menu's check entry; writes it to the record and saves,
    // and shows the move cursor at once when the mode is now off (when on, the cursor follows at
    // the next motion).
    void toggle_resize();
    // Keeps the lock that the menu's check entry has just put into `fija`, as toggle_resize does
    // the resize mode. A locked cover takes no left-button gesture and shows the plain arrow.
    void toggle_fija();

    // Menu.
    void actualizar_menu();
    void mostrar_menu(QMouseEvent* event);
    void cambiar_idioma();
    void cambiar_color();
    // Keeps the peek key that the submenu has just put into the program's shared value.
    void cambiar_tecla_peek();
    void anadir_tapa();
    void mostrar_cerradas();
    // Closes this cover for good, its record gone from the settings; only covers beyond the
    // first two.
    void quitar_tapa();

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    // The GUI tests' read-only view of the state below (tests/support/vista.h).
    friend struct AccesoPrueba;

    QWidget* const win;
    DatosVentana datos;
    Config& config_dict;
    ValorCompartido* const idioma_var;
    ValorCompartido* const color_var;
    QWidget* const root;
    Tapas* const tapas;

    bool dragging = false;
    // The edges the current press moves: none for a move.
    Qt::Edges region;
    // Shared with the other covers that show the same file.
    Logo logo_original;
    // The logo as drawn now: logo_original resampled to the window's size, made at its first
    // paint; null without a logo.
    QPixmap logo_tk;
    // The saved logo is being decoded: the cover shows its colour alone until it is drawn.
    bool logo_en_camino = false;
    // Counts the logos set and removed, so that a decode asked for before one of them is left
    // unused when it comes.
    unsigned cambios_de_logo = 0;
    bool resize_mode = false;
    bool fija = false;
    Lienzo* canvas = nullptr;
    QMenu* menu = nullptr;
    int start_x_root = 0, start_y_root = 0, start_w = 0, start_h = 0, start_x = 0, start_y = 0;
    // The last left press moved or resized the window.
    bool pulsacion_arrastro = false;
    // The time of the last left press, on the clock of the window system's events.
    ulong momento_de_la_pulsacion = 0;
    // The geometry the program gave the window last: at its construction or by a drag.
    QRect puesta;
    // Since the last left press; invalid before the first.
    QElapsedTimer desde_la_pulsacion;

    // Built at the first right-click, not with the window: a start-up shows the covers sooner.
    QMenu* menu_hecho();
    void _crear_menu();
    void _dibujar_logo();
    void _dibujar_cartel();
    bool _cargar_logo(const QString& ruta, bool guardar = true);
    // The saved logo at start-up, decoded off the event loop and drawn when it is ready; the
    // settings are not written.
    void _pedir_logo(const QString& ruta);

    // Size and position in one call, the size also fixed for the window manager.
    void poner_geometria(const QRect& r);
    // For the length of a resize drag the window manager's limits hold every size the drag can
    // give, so that each step is a single geometry request; afterwards they fix the size again.
    void soltar_tamano();
    void fijar_tamano();
    // Puts the window back at `puesta` when something other than the program moved it.
    void volver_a_su_sitio();
    // Hands a pointer event of the surface to its handler.
    void raton(QMouseEvent* event);
    // This left press is the second of a double-click.
    bool segunda_pulsacion(const QMouseEvent* event) const;
    void cerrar_con_doble_clic();
    void cerrar();
    // Closes the cover and takes it off the open ones; the last one ends the program. One that
    // `puede_volver` is one that "show closed covers" brings back.
    void dejar_las_abiertas(bool puede_volver);

    bool abierta_ = true;
    bool escondida_ = false;
};
