// arranque_bench RUNS PROGRAM... Times start-ups on the X display in $DISPLAY, which needs a
// window manager that frames its windows (openbox): from just before the program is started to
// the moment the window manager has mapped the frames of two of its windows, the two covers, or
// the program has mapped them itself where the window manager does not handle them. The
// programs take turns, RUNS timed starts each after one untimed one, in the order given in even
// rounds and in reverse in odd ones. After each start the covers are asked to close, as a window
// manager's close button does, so the program ends as it does for a user and leaves no stale lock
// for the next start. Prints each start's time, then each program's median and minimum in
// milliseconds; the last program named is the floor, and each other one's median is also given
// over the floor's.
#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Reloj = std::chrono::steady_clock;

double ms_desde(Reloj::time_point t0) {
    return std::chrono::duration<double, std::milli>(Reloj::now() - t0).count();
}

xcb_atom_t atomo(xcb_connection_t* c, const char* nombre) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(nombre), nombre), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(r);
    return a;
}

// The next event, or null after `ms` milliseconds without one.
xcb_generic_event_t* evento(xcb_connection_t* c, int ms) {
    if (xcb_generic_event_t* e = xcb_poll_for_event(c))
        return e;
    pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
    if (poll(&p, 1, ms) <= 0)
        return nullptr;
    return xcb_poll_for_event(c);
}

struct Arranque {
    double ms = -1;
    bool termino = false;
};

Arranque arrancar(xcb_connection_t* c, xcb_window_t raiz, const char* programa) {
    static const xcb_atom_t protocolos = atomo(c, "WM_PROTOCOLS");
    static const xcb_atom_t borrar = atomo(c, "WM_DELETE_WINDOW");
    // Whatever an earlier run left in the queue.
    while (xcb_generic_event_t* e = xcb_poll_for_event(c))
        std::free(e);

    char* argv[] = {const_cast<char*>(programa), nullptr};
    Arranque a;
    const Reloj::time_point t0 = Reloj::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, programa, nullptr, nullptr, argv, environ) != 0) {
        std::fprintf(stderr, "no se pudo arrancar %s\n", programa);
        std::exit(2);
    }
    // The window manager reparents each cover it handles into a frame of its own, then maps the
    // frame.
    std::set<xcb_window_t> clientes, marcos, mapeados;
    while (mapeados.size() < 2) {
        xcb_generic_event_t* e = evento(c, 10000);
        if (!e)
            break;
        const int tipo = e->response_type & 0x7f;
        if (tipo == XCB_REPARENT_NOTIFY) {
            const auto* r = reinterpret_cast<xcb_reparent_notify_event_t*>(e);
            if (r->event == raiz && r->parent != raiz) {
                clientes.insert(r->window);
                marcos.insert(r->parent);
            }
        } else if (tipo == XCB_MAP_NOTIFY) {
            const auto* m = reinterpret_cast<xcb_map_notify_event_t*>(e);
            // Covers that the window manager does not handle are mapped as they are.
            if (m->event == raiz && m->override_redirect)
                clientes.insert(m->window);
            if (m->event == raiz && (marcos.count(m->window) || m->override_redirect))
                mapeados.insert(m->window);
        }
        std::free(e);
    }
    if (mapeados.size() == 2)
        a.ms = ms_desde(t0);

    for (const xcb_window_t v : clientes) {
        xcb_client_message_event_t m{};
        m.response_type = XCB_CLIENT_MESSAGE;
        m.format = 32;
        m.window = v;
        m.type = protocolos;
        m.data.data32[0] = borrar;
        m.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(c, 0, v, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&m));
    }
    xcb_flush(c);
    int estado = 0;
    for (int i = 0; i < 500 && waitpid(pid, &estado, WNOHANG) == 0; ++i)
        usleep(10000);
    if (waitpid(pid, &estado, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &estado, 0);
    } else {
        a.termino = true;
    }
    // Lets the window manager and the server settle before the next start.
    usleep(200000);
    return a;
}

double mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "uso: %s RONDAS PROGRAMA...\n", argv[0]);
        return 2;
    }
    const int rondas = std::atoi(argv[1]);
    const std::vector<const char*> programas(argv + 2, argv + argc);
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "sin pantalla X\n");
        return 2;
    }
    const xcb_window_t raiz = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const uint32_t mascara = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, raiz, XCB_CW_EVENT_MASK, &mascara);
    xcb_flush(c);

    std::vector<std::vector<double>> tiempos(programas.size());
    // One start of each, untimed, so that every program finds the same warm file cache.
    for (const char* p : programas)
        arrancar(c, raiz, p);
    for (int r = 0; r < rondas; ++r) {
        for (size_t k = 0; k < programas.size(); ++k) {
            const size_t i = r % 2 ? programas.size() - 1 - k : k;
            const Arranque a = arrancar(c, raiz, programas[i]);
            if (a.ms < 0) {
                std::fprintf(stderr, "%s: no mostro dos ventanas\n", programas[i]);
                return 1;
            }
            std::printf("%s %.1f%s\n", programas[i], a.ms, a.termino ? "" : " (killed)");
            tiempos[i].push_back(a.ms);
        }
    }
    const double suelo = mediana(tiempos.back());
    for (size_t i = 0; i < programas.size(); ++i) {
        std::printf("%s: median_ms=%.1f min_ms=%.1f", programas[i], mediana(tiempos[i]),
                    *std::min_element(tiempos[i].begin(), tiempos[i].end()));
        if (i + 1 < programas.size())
            std::printf(" ratio=%.3f", mediana(tiempos[i]) / suelo);
        std::printf("\n");
    }
    xcb_disconnect(c);
    return 0;
}
