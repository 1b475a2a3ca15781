#include "platform/ventana_nativa.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

// X11 has no window style that keeps the focus off the covers: Qt::WindowDoesNotAcceptFocus
// already asks the window manager not to focus them. The rest of what only Windows has is in
// ventana_nativa_sin_win32.cpp.

namespace {

xcb_connection_t* conexion_x11() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

template <typename T> using Respuesta = std::unique_ptr<T, decltype(&std::free)>;

xcb_window_t raiz(xcb_connection_t* c) {
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

xcb_atom_t atomo(xcb_connection_t* c, const char* nombre) {
    Respuesta<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(nombre), nombre), nullptr),
        &std::free);
    return r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The window manager's idea of the active window (EWMH), 0 without one.
xcb_window_t ventana_activa(xcb_connection_t* c, xcb_atom_t activa) {
    Respuesta<xcb_get_property_reply_t> r(
        xcb_get_property_reply(c, xcb_get_property(c, 0, raiz(c), activa, XCB_ATOM_WINDOW, 0, 1),
                               nullptr),
        &std::free);
    if (!r || r->type != XCB_ATOM_WINDOW || xcb_get_property_value_length(r.get()) < 4)
        return 0;
    return *static_cast<xcb_window_t*>(xcb_get_property_value(r.get()));
}

} // namespace

std::uintptr_t ventana_con_teclado() {
    xcb_connection_t* c = conexion_x11();
    if (!c)
        return 0;
    if (const xcb_window_t activa = ventana_activa(c, atomo(c, "_NET_ACTIVE_WINDOW")))
        return activa;
    Respuesta<xcb_get_input_focus_reply_t> foco(
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr), &std::free);
    return foco && foco->focus > XCB_INPUT_FOCUS_POINTER_ROOT ? foco->focus : 0;
}

void devolver_teclado(std::uintptr_t ventana) {
    xcb_connection_t* c = conexion_x11();
    if (!c || ventana == 0)
        return;
    const auto id = static_cast<xcb_window_t>(ventana);
    // Gone meanwhile: nothing to give the keyboard to.
    Respuesta<xcb_get_window_attributes_reply_t> atributos(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr), &std::free);
    if (!atributos)
        return;
    const xcb_atom_t activa = atomo(c, "_NET_ACTIVE_WINDOW");
    if (ventana_activa(c, activa) != 0) {
        // Under a window manager the request goes to it, as a pager's (source 2): it is
        // the user's own choice coming back, not a program stealing the focus.
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        e.window = id;
        e.type = activa;
        e.data.data32[0] = 2;
        e.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(c, 0, raiz(c),
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&e));
    } else {
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, id, XCB_CURRENT_TIME);
    }
    xcb_flush(c);
}

const char* comando_instalar_imagenes() {
    // On Debian and Ubuntu the plugins come with Qt's GUI library.
    return "sudo apt-get install --reinstall libqt6gui6";
}

void elegir_plataforma_qt() {
    // Wayland lets no window place itself or stay on top: X11 (XWayland under a Wayland session)
    // does, so it comes first.
    setenv("QT_QPA_PLATFORM", "xcb;wayland", 0);
}
