#pragma once

// The few things the program asks of the platform itself, without Qt. `handle` is the native
// window handle (QWidget::winId(), an HWND on Windows); sizes are in physical pixels.

#include <cstdint>
#include <string>

// Gives the window a rounded-rectangle region: CreateRoundRectRgn(0, 0, w + 1, h + 1, diametro,
// diametro), then SetWindowRgn(handle, region, TRUE); the window then owns the region. Returns at
// once when w <= 0 or h <= 0, when handle is 0, and everywhere but on Windows. Failures are
// silent.
void redondear_region_nativa(std::uintptr_t handle, int w, int h, int diametro);
// Makes the window topmost without moving, sizing or activating it:
// SetWindowPos(handle, HWND_TOPMOST, 0,0,0,0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE).
// On Windows it does nothing while a cover's left press is younger than the double-click time
// or still held (seen by atender_mensaje_nativo), so that a double-click is not split.
// Returns true on Windows, where the native call exists, whether or not it succeeded (a failure is
// silent like the rest); false on platforms with no native call, where the caller uses
// QWidget::raise() instead.
bool poner_encima_nativa(std::uintptr_t handle);

// Whether the covers are windows the window manager does not handle (X11's override-redirect),
// which stack themselves: no window manager keeps a managed window above a full-screen one.
// Such a window never gets the keyboard from the window manager. False on Windows and elsewhere.
bool tapas_fuera_del_gestor();
// Whether a visible window of another program lies above the window and overlaps it. False where
// the platform cannot tell.
bool tapa_tapada(std::uintptr_t handle);
// Stacks the window just below the top-level window that holds `ventana` (its frame, where the
// window manager gave it one), so that one of the program's dialogs shows above a cover that
// stacks itself. Does nothing where the window manager stacks the covers, and on Windows, where a
// dialog stays above the cover that owns it.
void poner_debajo_de(std::uintptr_t handle, std::uintptr_t ventana);

// Keeps the window from ever being activated: WS_EX_NOACTIVATE on Windows. Qt's
// Qt::WindowDoesNotAcceptFocus only answers mouse activation, so without it Windows activates a
// cover when its pop-up menu closes. Call once the native window exists, before it is first shown;
// it also makes the window one of the covers that atender_mensaje_nativo() looks after.
void no_activar_nativa(std::uintptr_t handle);

// Sees a native message before Qt does (`tipo` is Qt's name for its kind, `mensaje` the
// message); true when it was answered, with the answer in *resultado. On Windows a cover never
// stays active: it is not activated by a click (MA_NOACTIVATE), and an activation that reaches it
// anyway (the owner of a closing dialog, wine after a menu) goes straight back to the window that
// had it, or to the one ventana_con_teclado() remembered when that was one of the program's own.
// Elsewhere it answers nothing.
bool atender_mensaje_nativo(const char* tipo, void* mensaje, std::intptr_t* resultado);

// Gives the keyboard to a pop-up menu that has just been shown: on Windows a pop-up is shown
// without activation, so over covers that never take the keyboard its keys would go to the
// program underneath. Elsewhere the menu grabs the keyboard itself.
void dar_teclado_al_menu(std::uintptr_t handle);

// Gives the keyboard to the dialog that the window `dueno` owns, on Windows, where a dialog opened
// from a menu over a window of another program may open behind it or without the keyboard. True
// once the dialog has it, false while it has not shown yet. Elsewhere the window manager gives a
// new dialog the keyboard itself: true at once.
bool dar_teclado_al_dialogo(std::uintptr_t dueno);

// True where a dialog must not be owned by a cover itself (Windows): a window that owns a dialog
// is one the window manager handles under wine, which then places, stacks and focuses it as its
// own; the dialogs are owned by a hidden window that the cover owns instead. False elsewhere.
bool dialogos_con_dueno_oculto();

// The window that has the keyboard now (Windows' foreground window; on X11 the window manager's
// active window, or the input focus), 0 when none is known. On Windows, while one of the
// program's own windows has it, the window of another program that had it last; that window is
// remembered, and a menu or dialog of the program that has the keyboard gives it back to it as it
// hides.
std::uintptr_t ventana_con_teclado();
// Gives the keyboard back to a window that ventana_con_teclado() named, once one of the
// program's dialogs has closed. Does nothing for 0 or a window that is gone.
void devolver_teclado(std::uintptr_t ventana);

// The command that installs Qt's image-format plugins for this platform, shown when they are
// missing at start-up; nullptr where they come in the program's own folder (Windows), so that the
// folder is named instead.
const char* comando_instalar_imagenes();

// Chooses Qt's platform before the application starts, unless the user chose one.
void elegir_plataforma_qt();

// Where Qt's platform plugin comes in the program's own folder (Windows: platforms beside the
// executable), the path of that folder when the plugin is not in it, so that the program can say
// so before Qt, which cannot start without it, shows an English box of its own. Empty elsewhere,
// and where the user points Qt at plugins of their own (QT_PLUGIN_PATH,
// QT_QPA_PLATFORM_PLUGIN_PATH).
std::u16string carpeta_de_plataforma_faltante();
// A plain error box of the system's, for when Qt cannot show one: MessageBoxW on Windows; the
// text goes to standard error elsewhere.
void avisar_sin_qt(const std::u16string& titulo, const std::u16string& texto);
