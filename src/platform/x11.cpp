/*
 * Qt supplies the connection and window list, the connection's setup data the root, and a blocking
 * round trip each atom.
 */
#include "platform/x11.h"

#include <QGuiApplication>
#include <QWindow>

#include <cstring>

namespace x11 {

xcb_connection_t* conexion() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t raiz(xcb_connection_t* c) {
    // The first screen's root, whatever the display's default screen is.
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

xcb_atom_t atomo(xcb_connection_t* c, const char* nombre) {
    Respuesta<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(nombre), nombre), nullptr),
        &std::free);
    return r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
}

bool es_nuestra(xcb_window_t id) {
    const auto ventanas = QGuiApplication::allWindows();
    // handle() is tested first because winId() would create a native window for a QWindow that has
    // none yet.
    for (const QWindow* w : ventanas)
        if (w->handle() && static_cast<xcb_window_t>(w->winId()) == id)
            return true;
    return false;
}

} // namespace x11
