#pragma once

// What the X11 files of the platform layer share: Qt's own connection to the X server and a few
// small requests on it.

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace x11 {

// A reply of the X server, freed with it.
template <typename T> using Respuesta = std::unique_ptr<T, decltype(&std::free)>;

// Qt's connection, null when the program does not run on X11 (offscreen, Wayland).
xcb_connection_t* conexion();
xcb_window_t raiz(xcb_connection_t* c);
xcb_atom_t atomo(xcb_connection_t* c, const char* nombre);
// Whether the window is one of the program's own top-level windows.
bool es_nuestra(xcb_window_t id);

} // namespace x11
