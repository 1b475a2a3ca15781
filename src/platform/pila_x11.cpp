#include "platform/pila.h"
#include "platform/x11.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>

#include <xcb/xcb.h>

#include <cstring>

// The root window tells of every change to its children (SubstructureNotify): a window raised,
// lowered, mapped or moved, and the window manager's stacking list (_NET_CLIENT_LIST_STACKING)
// when it rewrites it. The events reach Qt's native event filters like its own.

struct VigiaPila::Datos : QAbstractNativeEventFilter {
    VigiaPila* vigia = nullptr;
    xcb_window_t raiz = 0;
    xcb_atom_t pila = XCB_ATOM_NONE;
    xcb_atom_t activa = XCB_ATOM_NONE;

    bool nativeEventFilter(const QByteArray& tipo, void* mensaje, qintptr*) override {
        if (tipo != "xcb_generic_event_t")
            return false;
        const auto* e = static_cast<const xcb_generic_event_t*>(mensaje);
        xcb_window_t evento = 0, ventana = 0;
        switch (e->response_type & ~0x80) {
        case XCB_CONFIGURE_NOTIFY: {
            const auto* c = reinterpret_cast<const xcb_configure_notify_event_t*>(e);
            evento = c->event;
            ventana = c->window;
            break;
        }
        case XCB_MAP_NOTIFY: {
            const auto* m = reinterpret_cast<const xcb_map_notify_event_t*>(e);
            evento = m->event;
            ventana = m->window;
            break;
        }
        case XCB_CIRCULATE_NOTIFY: {
            const auto* c = reinterpret_cast<const xcb_circulate_notify_event_t*>(e);
            evento = c->event;
            ventana = c->window;
            break;
        }
        case XCB_PROPERTY_NOTIFY: {
            const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(e);
            if (p->window == raiz && (p->atom == pila || p->atom == activa))
                emit vigia->cambiada();
            return false;
        }
        default:
            return false;
        }
        // Our own restacks come back as events too: answering them would never end.
        if (evento == raiz && !x11::es_nuestra(ventana))
            emit vigia->cambiada();
        return false;
    }
};

VigiaPila::VigiaPila(QObject* padre)
    : QObject(padre)
    , d(std::make_unique<Datos>()) {
    d->vigia = this;
    xcb_connection_t* c = x11::conexion();
    if (!c)
        return;
    d->raiz = x11::raiz(c);
    // One round trip for the three requests: start-up waits on it.
    const auto pedir = [c](const char* nombre) {
        return xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(nombre)), nombre);
    };
    const xcb_intern_atom_cookie_t pila = pedir("_NET_CLIENT_LIST_STACKING");
    const xcb_intern_atom_cookie_t activa = pedir("_NET_ACTIVE_WINDOW");
    const xcb_get_window_attributes_cookie_t raiz = xcb_get_window_attributes(c, d->raiz);
    const auto atomo = [c](xcb_intern_atom_cookie_t cookie) {
        x11::Respuesta<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(c, cookie, nullptr),
                                                  &std::free);
        return r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
    };
    d->pila = atomo(pila);
    d->activa = atomo(activa);
    // Added to what Qt already asks of the root window, not in its place.
    x11::Respuesta<xcb_get_window_attributes_reply_t> atributos(
        xcb_get_window_attributes_reply(c, raiz, nullptr), &std::free);
    const uint32_t mascara = (atributos ? atributos->your_event_mask : 0) |
                             XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, d->raiz, XCB_CW_EVENT_MASK, &mascara);
    xcb_flush(c);
    QCoreApplication::instance()->installNativeEventFilter(d.get());
}

VigiaPila::~VigiaPila() {
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(d.get());
}
