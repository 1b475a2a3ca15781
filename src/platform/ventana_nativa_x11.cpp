#include "platform/ventana_nativa.h"
#include "platform/x11.h"

#include <xcb/xcb.h>

#include <vector>

// The covers are override-redirect windows: the window manager neither stacks nor focuses them,
// so they stay above full-screen windows and never take the keyboard. The rest of what only
// Windows has is in ventana_nativa_sin_win32.cpp.

namespace {

using x11::atomo;
using x11::raiz;
using x11::Respuesta;

xcb_connection_t* conexion_x11() {
    return x11::conexion();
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

// The child of the root window that holds `id`: the window manager's frame round it, or the
// window itself when it has none. 0 when it is gone.
xcb_window_t de_primer_nivel(xcb_connection_t* c, xcb_window_t id) {
    const xcb_window_t r = raiz(c);
    while (id != 0 && id != r) {
        Respuesta<xcb_query_tree_reply_t> arbol(
            xcb_query_tree_reply(c, xcb_query_tree(c, id), nullptr), &std::free);
        if (!arbol)
            return 0;
        if (arbol->parent == r)
            return id;
        id = arbol->parent;
    }
    return 0;
}

} // namespace

bool tapas_fuera_del_gestor() {
    return conexion_x11() != nullptr;
}

bool tapa_tapada(std::uintptr_t handle) {
    xcb_connection_t* c = conexion_x11();
    if (!c || handle == 0)
        return false;
    const xcb_window_t tapa = de_primer_nivel(c, static_cast<xcb_window_t>(handle));
    Respuesta<xcb_query_tree_reply_t> arbol(
        xcb_query_tree_reply(c, xcb_query_tree(c, raiz(c)), nullptr), &std::free);
    Respuesta<xcb_get_geometry_reply_t> suya(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, tapa), nullptr), &std::free);
    if (!arbol || !suya)
        return false;
    // The root's children go from the bottom of the stack to its top.
    const xcb_window_t* hijas = xcb_query_tree_children(arbol.get());
    const int n = xcb_query_tree_children_length(arbol.get());
    int i = 0;
    while (i < n && hijas[i] != tapa)
        ++i;
    std::vector<xcb_get_window_attributes_cookie_t> atributos;
    std::vector<xcb_get_geometry_cookie_t> geometrias;
    std::vector<xcb_window_t> encima;
    for (int j = i + 1; j < n; ++j) {
        if (x11::es_nuestra(hijas[j]))
            continue;
        encima.push_back(hijas[j]);
        atributos.push_back(xcb_get_window_attributes(c, hijas[j]));
        geometrias.push_back(xcb_get_geometry(c, hijas[j]));
    }
    bool tapada = false;
    for (std::size_t k = 0; k < encima.size(); ++k) {
        Respuesta<xcb_get_window_attributes_reply_t> a(
            xcb_get_window_attributes_reply(c, atributos[k], nullptr), &std::free);
        Respuesta<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, geometrias[k], nullptr),
                                              &std::free);
        if (tapada || !a || !g || a->map_state != XCB_MAP_STATE_VIEWABLE ||
            a->_class == XCB_WINDOW_CLASS_INPUT_ONLY)
            continue;
        tapada = g->x < suya->x + suya->width && suya->x < g->x + g->width &&
                 g->y < suya->y + suya->height && suya->y < g->y + g->height;
    }
    return tapada;
}

void poner_debajo_de(std::uintptr_t handle, std::uintptr_t ventana) {
    xcb_connection_t* c = conexion_x11();
    if (!c || handle == 0 || ventana == 0)
        return;
    const xcb_window_t tapa = static_cast<xcb_window_t>(handle);
    const xcb_window_t encima = de_primer_nivel(c, static_cast<xcb_window_t>(ventana));
    // Only a cover that is itself a child of the root can be stacked against another one.
    if (encima == 0 || de_primer_nivel(c, tapa) != tapa)
        return;
    const uint32_t valores[] = {encima, XCB_STACK_MODE_BELOW};
    xcb_configure_window(c, tapa, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE,
                         valores);
    xcb_flush(c);
}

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
