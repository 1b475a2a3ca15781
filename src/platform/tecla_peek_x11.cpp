/*
 * Finds the watched key in Qt's stream of native X11 events and reports its presses and releases
 * through avisar(). The constructor has preparar() select the events and then installs Datos as an
 * application-wide filter; vigilar() turns the chosen key into keycodes, which the filter compares
 * with each raw event. The connection pointer `c` doubles as the availability flag: it is null
 * after any failed set-up, and disponible(), vigilar() and the destructor all go by it.
 */
#include "platform/tecla_peek.h"
#include "platform/x11.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

// XInput 2 sends raw key events on the root window to every client that selects them, whichever
// window has the keyboard and even while another client grabs it. Selecting them takes nothing
// from anyone: the focused program still gets each key as before. The key is found by its keysym
// in the keyboard mapping, so a layout change (MappingNotify) finds it again.

namespace {

using x11::Respuesta;

constexpr xcb_keysym_t XK_ALT_R = 0xffea;
constexpr xcb_keysym_t XK_ISO_LEVEL3_SHIFT = 0xfe03;
constexpr xcb_keysym_t XK_CONTROL_R = 0xffe4;
constexpr xcb_keysym_t XK_SCROLL_LOCK = 0xff14;
constexpr xcb_keysym_t XK_PAUSE = 0xff13;

// Right Alt is AltGr (ISO_Level3_Shift) on many layouts.
std::vector<xcb_keysym_t> simbolos(TeclaPeek tecla) {
    switch (tecla) {
    case TeclaPeek::alt_derecha:
        return {XK_ALT_R, XK_ISO_LEVEL3_SHIFT};
    case TeclaPeek::ctrl_derecha:
        return {XK_CONTROL_R};
    case TeclaPeek::bloq_despl:
        return {XK_SCROLL_LOCK};
    case TeclaPeek::pausa:
        return {XK_PAUSE};
    case TeclaPeek::ninguna:
        break;
    }
    // Reached for ninguna: the empty list makes buscar_codigos() stop before it asks the server
    // anything.
    return {};
}

} // namespace

struct VigiaTecla::Datos : QAbstractNativeEventFilter {
    VigiaTecla* vigia = nullptr;
    xcb_connection_t* c = nullptr;
    std::uint8_t extension = 0;
    // Several keys may carry a wanted keysym, so this is a list; while it is empty no event
    // matches.
    std::vector<xcb_keycode_t> codigos;

    bool preparar();
    void buscar_codigos();
    bool nativeEventFilter(const QByteArray& tipo, void* mensaje, qintptr*) override;
};

bool VigiaTecla::Datos::preparar() {
    c = x11::conexion();
    if (!c)
        return false;
    const xcb_query_extension_reply_t* datos = xcb_get_extension_data(c, &xcb_input_id);
    if (!datos || !datos->present)
        return false;
    extension = datos->major_opcode;
    // An XInput 2 client must announce its version before its other XInput 2 requests; the reply
    // holds the version the server agrees to.
    Respuesta<xcb_input_xi_query_version_reply_t> version(
        xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr),
        &std::free);
    if (!version || version->major_version < 2)
        return false;
    // The request reads the mask words straight after the header, so both sit in one struct;
    // mask_len counts 4-byte words, here one.
    struct {
        xcb_input_event_mask_t cabecera;
        std::uint32_t bits;
    } mascara{};
    mascara.cabecera.deviceid = XCB_INPUT_DEVICE_ALL_MASTER;
    mascara.cabecera.mask_len = 1;
    mascara.bits = XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE;
    const xcb_window_t raiz = x11::raiz(c);
    // The checked request waits for the server's answer, so a refusal shows up here; no error
    // object means it was accepted.
    Respuesta<xcb_generic_error_t> error(
        xcb_request_check(c, xcb_input_xi_select_events_checked(c, raiz, 1, &mascara.cabecera)),
        &std::free);
    return !error;
}

void VigiaTecla::Datos::buscar_codigos() {
    // Cleared first, so that each early return below leaves no key matching instead of the
    // previous one.
    codigos.clear();
    const std::vector<xcb_keysym_t> buscados = simbolos(vigia->vigilada);
    if (buscados.empty())
        return;
    const xcb_setup_t* setup = xcb_get_setup(c);
    const int cuantos = setup->max_keycode - setup->min_keycode + 1;
    Respuesta<xcb_get_keyboard_mapping_reply_t> mapa(
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, setup->min_keycode, cuantos),
                                       nullptr),
        &std::free);
    if (!mapa || mapa->keysyms_per_keycode == 0)
        return;
    const xcb_keysym_t* todos = xcb_get_keyboard_mapping_keysyms(mapa.get());
    const int por_tecla = mapa->keysyms_per_keycode;
    const int total = xcb_get_keyboard_mapping_keysyms_length(mapa.get());
    // Each keycode has a row of por_tecla keysyms: with min_keycode 8 and 7 per key, i = 100 is
    // keycode 108, at entries 700 to 706. The second condition keeps the row inside the reply.
    for (int i = 0; i < cuantos && (i + 1) * por_tecla <= total; ++i) {
        const xcb_keysym_t* propios = todos + i * por_tecla;
        if (std::any_of(propios, propios + por_tecla, [&](xcb_keysym_t s) {
                return std::find(buscados.begin(), buscados.end(), s) != buscados.end();
            }))
            codigos.push_back(static_cast<xcb_keycode_t>(setup->min_keycode + i));
    }
}

bool VigiaTecla::Datos::nativeEventFilter(const QByteArray& tipo, void* mensaje, qintptr*) {
    if (tipo != "xcb_generic_event_t")
        return false;
    const auto* evento = static_cast<const xcb_generic_event_t*>(mensaje);
    // The top bit only marks an event sent by another client: 0xa3 becomes 0x23.
    const std::uint8_t clase = evento->response_type & 0x7f;
    if (clase == XCB_MAPPING_NOTIFY) {
        buscar_codigos();
        return false;
    }
    if (clase != XCB_GE_GENERIC)
        return false;
    const auto* generico = reinterpret_cast<const xcb_ge_generic_event_t*>(evento);
    // Event type numbers are unique only within one extension, so the opcode is compared too.
    if (generico->extension != extension || (generico->event_type != XCB_INPUT_RAW_KEY_PRESS &&
                                             generico->event_type != XCB_INPUT_RAW_KEY_RELEASE))
        return false;
    const auto* crudo = reinterpret_cast<const xcb_input_raw_key_press_event_t*>(evento);
    if (std::find(codigos.begin(), codigos.end(), crudo->detail) != codigos.end()) {
        // After the event's own handling: the covers are hidden from the loop, not from in here.
        const bool abajo = generico->event_type == XCB_INPUT_RAW_KEY_PRESS;
        // The key is captured now and compared again in avisar(): if vigilar() changes it before
        // the queued call runs, the old key's event is dropped.
        QMetaObject::invokeMethod(
            vigia, [v = vigia, abajo, t = vigia->vigilada] { v->avisar(abajo, t); },
            Qt::QueuedConnection);
    }
    // Qt selects no raw events itself: they are this watcher's alone.
    return true;
}

VigiaTecla::VigiaTecla(QObject* parent)
    : QObject(parent)
    , datos(std::make_unique<Datos>()) {
    datos->vigia = this;
    if (!datos->preparar()) {
        // preparar() may fail after it has set the connection, so it is reset here.
        datos->c = nullptr;
        return;
    }
    QCoreApplication::instance()->installNativeEventFilter(datos.get());
}

VigiaTecla::~VigiaTecla() {
    // The application object may already be gone, and then there is nothing to remove the filter
    // from.
    if (datos->c && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(datos.get());
}

bool VigiaTecla::disponible() const {
    return datos->c != nullptr;
}

void VigiaTecla::vigilar(TeclaPeek tecla) {
    // Set before the search, because buscar_codigos() reads it.
    vigilada = tecla;
    if (datos->c)
        datos->buscar_codigos();
}
