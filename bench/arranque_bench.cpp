// arranque_bench RUNS [NAME=]PROGRAM... Times start-ups on the X display in $DISPLAY, which needs
// a window manager that frames its windows (openbox): from just before the program is started to
// the moment all its covers are mapped, each either in a frame of the window manager or, unmanaged,
// straight on the root window. How many covers a program shows is counted at its first start,
// untimed: the windows it maps until none more comes for a second. The programs take turns, RUNS
// timed starts each after that one, in the order given in even rounds and in reverse in odd ones.
// After the covers are mapped, each start waits until the program has used no processor time for
// QUIETO_MS and reads its resident memory then (VmRSS) and its peak (VmHWM): with a logo, that is
// after the logo has been decoded and drawn. Then the covers are asked to close, as a window
// manager's close button does, so the program ends as it does for a user and leaves no stale lock
// for the next start. Prints each start, then for each program its covers, its median and minimum
// time to map them in milliseconds, the median time until it fell quiet, and its median memory in
// MB; the last program named is the floor, and each other one's median is also given over the
// floor's. NAME, when given, names the program in the output.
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
#include <fstream>
#include <set>
#include <sstream>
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

// No processor time for this long: the program waits for events only.
constexpr int QUIETO_MS = 500;
// Ticks of /proc/<pid>/stat are 10 ms.
constexpr int SONDEO_MS = 20;

// User and system time of a process, in clock ticks; -1 once it is gone.
long long tiempo_de_cpu(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string linea;
    if (!std::getline(stat, linea))
        return -1;
    // The command name, in brackets, may hold spaces: the fields are counted after it.
    std::istringstream campos(linea.substr(linea.rfind(')') + 2));
    std::string campo;
    long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && campos >> campo; ++i) {
        if (i == 14)
            utime = std::atoll(campo.c_str());
        if (i == 15)
            stime = std::atoll(campo.c_str());
    }
    return utime + stime;
}

// A field of /proc/<pid>/status in kB ("VmRSS:"), or -1.
long long estado_kb(pid_t pid, const char* campo) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string linea;
    while (std::getline(status, linea))
        if (linea.rfind(campo, 0) == 0)
            return std::atoll(linea.c_str() + std::strlen(campo));
    return -1;
}

struct Arranque {
    double ms = -1;
    // The last time the process was seen using the processor, from the start; -1 if it never
    // fell quiet.
    double quieto_ms = -1;
    double rss_mb = -1;
    double pico_mb = -1;
    int tapas = 0;
    bool termino = false;
};

// Waits for QUIETO_MS without processor time, at most 20 s.
void esperar_reposo(pid_t pid, Reloj::time_point t0, Arranque& a) {
    long long antes = tiempo_de_cpu(pid);
    Reloj::time_point cambio = Reloj::now();
    while (antes >= 0 && ms_desde(t0) < 20000) {
        usleep(SONDEO_MS * 1000);
        const long long ahora = tiempo_de_cpu(pid);
        if (ahora != antes) {
            antes = ahora;
            cambio = Reloj::now();
        } else if (ms_desde(cambio) >= QUIETO_MS) {
            a.quieto_ms = std::chrono::duration<double, std::milli>(cambio - t0).count();
            a.rss_mb = estado_kb(pid, "VmRSS:") / 1024.0;
            a.pico_mb = estado_kb(pid, "VmHWM:") / 1024.0;
            return;
        }
    }
}

// Starts `programa` and waits for `tapas` covers mapped, or, with none given, for as many as
// come before a second without one.
Arranque arrancar(xcb_connection_t* c, xcb_window_t raiz, const char* programa, int tapas) {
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
    // The window manager reparents each cover into a frame of its own, then maps the frame; an
    // unmanaged cover maps on the root window itself.
    std::set<xcb_window_t> clientes, marcos, mapeados;
    while (tapas == 0 || int(mapeados.size()) < tapas) {
        xcb_generic_event_t* e = evento(c, tapas == 0 && !mapeados.empty() ? 1000 : 10000);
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
            if (m->event == raiz && marcos.count(m->window)) {
                mapeados.insert(m->window);
            } else if (m->event == raiz && m->override_redirect) {
                clientes.insert(m->window);
                mapeados.insert(m->window);
            }
            if (tapas == 0)
                a.ms = ms_desde(t0);
        }
        std::free(e);
    }
    a.tapas = int(mapeados.size());
    if (tapas > 0 && a.tapas == tapas)
        a.ms = ms_desde(t0);
    if (a.ms >= 0)
        esperar_reposo(pid, t0, a);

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
        std::fprintf(stderr, "uso: %s RONDAS [NOMBRE=]PROGRAMA...\n", argv[0]);
        return 2;
    }
    const int rondas = std::atoi(argv[1]);
    std::vector<const char*> programas;
    std::vector<std::string> nombres;
    for (int i = 2; i < argc; ++i) {
        const char* igual = std::strchr(argv[i], '=');
        const char* ruta = igual && igual[1] == '/' ? igual + 1 : argv[i];
        programas.push_back(ruta);
        nombres.push_back(ruta == argv[i] ? std::string(ruta)
                                          : std::string(argv[i], size_t(igual - argv[i])));
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "sin pantalla X\n");
        return 2;
    }
    const xcb_window_t raiz = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const uint32_t mascara = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, raiz, XCB_CW_EVENT_MASK, &mascara);
    xcb_flush(c);

    const size_t n = programas.size();
    std::vector<std::vector<double>> tiempos(n), quietos(n), rss(n), picos(n);
    std::vector<int> tapas(n);
    // One start of each, untimed, so that every program finds the same warm file cache; it
    // counts the covers.
    for (size_t i = 0; i < n; ++i) {
        tapas[i] = arrancar(c, raiz, programas[i], 0).tapas;
        if (tapas[i] == 0) {
            std::fprintf(stderr, "%s: no mostro ninguna ventana\n", programas[i]);
            return 1;
        }
    }
    for (int r = 0; r < rondas; ++r) {
        for (size_t k = 0; k < n; ++k) {
            const size_t i = r % 2 ? n - 1 - k : k;
            const Arranque a = arrancar(c, raiz, programas[i], tapas[i]);
            if (a.ms < 0) {
                std::fprintf(stderr, "%s: no mostro sus %d ventanas\n", programas[i], tapas[i]);
                return 1;
            }
            std::printf("%s %.1f quiet=%.0f rss=%.1f hwm=%.1f%s\n", nombres[i].c_str(), a.ms,
                        a.quieto_ms, a.rss_mb, a.pico_mb, a.termino ? "" : " (killed)");
            tiempos[i].push_back(a.ms);
            quietos[i].push_back(a.quieto_ms);
            rss[i].push_back(a.rss_mb);
            picos[i].push_back(a.pico_mb);
        }
    }
    const double suelo = mediana(tiempos.back());
    for (size_t i = 0; i < n; ++i) {
        std::printf("%s: covers=%d median_ms=%.1f min_ms=%.1f", nombres[i].c_str(), tapas[i],
                    mediana(tiempos[i]), *std::min_element(tiempos[i].begin(), tiempos[i].end()));
        if (i + 1 < n)
            std::printf(" ratio=%.3f", mediana(tiempos[i]) / suelo);
        std::printf(" quiet_ms=%.0f rss_mb=%.1f hwm_mb=%.1f\n", mediana(quietos[i]),
                    mediana(rss[i]), mediana(picos[i]));
    }
    xcb_disconnect(c);
    return 0;
}
