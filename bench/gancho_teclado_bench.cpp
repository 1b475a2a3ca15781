// What the peek key's low-level keyboard hook costs every key: the time SendInput takes for a
// press and release of a key, without the hook and with it, for the watched key (the hook posts
// to the event loop) and for another (it only passes the key on). Under wine, as on Windows,
// SendInput returns once every low-level hook has seen the key. Also checks that each press and
// release of the watched key reached the watcher.
// Usage: gancho_teclado_bench [pairs]

#include "platform/tecla_peek.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Microseconds of each SendInput of a press and its release, median and worst.
std::pair<double, double> medir(WORD vk, int pares) {
    std::vector<double> tiempos;
    INPUT teclas[2]{};
    for (INPUT& t : teclas) {
        t.type = INPUT_KEYBOARD;
        t.ki.wVk = vk;
    }
    teclas[1].ki.dwFlags = KEYEVENTF_KEYUP;
    for (int i = 0; i < pares; ++i) {
        QElapsedTimer reloj;
        reloj.start();
        SendInput(2, teclas, sizeof(INPUT));
        tiempos.push_back(reloj.nsecsElapsed() / 2000.0);
        QCoreApplication::processEvents();
    }
    std::sort(tiempos.begin(), tiempos.end());
    return {tiempos[tiempos.size() / 2], tiempos.back()};
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const int pares = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;

    const auto [sin_mediana, sin_peor] = medir(VK_RCONTROL, pares);
    int bajadas = 0, subidas = 0;
    VigiaTecla vigia;
    QObject::connect(&vigia, &VigiaTecla::bajada, [&] { ++bajadas; });
    QObject::connect(&vigia, &VigiaTecla::subida, [&] { ++subidas; });
    vigia.vigilar(TeclaPeek::alt_derecha);
    const auto [otra_mediana, otra_peor] = medir(VK_RCONTROL, pares);
    const auto [vigilada_mediana, vigilada_peor] = medir(VK_RMENU, pares);
    QElapsedTimer espera;
    espera.start();
    while ((bajadas < pares || subidas < pares) && espera.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    std::printf("hook %s; per key, median and worst, in microseconds:\n",
                vigia.disponible() ? "installed" : "NOT installed");
    std::printf("  no hook:          %8.1f %8.1f\n", sin_mediana, sin_peor);
    std::printf("  hook, other key:  %8.1f %8.1f\n", otra_mediana, otra_peor);
    std::printf("  hook, peek key:   %8.1f %8.1f\n", vigilada_mediana, vigilada_peor);
    std::printf("peek key seen: %d presses, %d releases of %d\n", bajadas, subidas, pares);
    return bajadas == pares && subidas == pares ? 0 : 1;
}
