/*
 * Keeps two moments, the last event of the held key and the end of the menu's peek, and works out
 * from them and the caller's clock whether either still hides the covers and when that may next
 * change.
 */
#include "window/decision_vistazo.h"

#include <algorithm>

bool DecisionVistazo::retenida(std::int64_t ahora) const {
    return ultima_de_la_tecla && ahora - *ultima_de_la_tecla <= LIMITE_TECLA_MUDA_MS;
}

bool DecisionVistazo::escondidas(std::int64_t ahora) const {
    return retenida(ahora) || (fin_del_menu && ahora < *fin_del_menu);
}

std::optional<std::int64_t> DecisionVistazo::proximo_cambio(std::int64_t ahora) const {
    std::optional<std::int64_t> proximo;
    auto considerar = [&](std::int64_t momento) {
        if (momento > ahora)
            proximo = proximo ? std::min(*proximo, momento) : momento;
    };
    // The limit itself still counts as held, hence the extra millisecond: a last event at 1000
    // holds through 11000 and lets go at 11001.
    if (retenida(ahora))
        considerar(*ultima_de_la_tecla + LIMITE_TECLA_MUDA_MS + 1);
    if (fin_del_menu)
        considerar(*fin_del_menu);
    return proximo;
}

void DecisionVistazo::elegir(TeclaPeek tecla) {
    if (tecla != tecla_)
        ultima_de_la_tecla.reset();
    tecla_ = tecla;
}

void DecisionVistazo::bajada(TeclaPeek tecla, std::int64_t ahora) {
    if (tecla == tecla_ && tecla != TeclaPeek::ninguna)
        ultima_de_la_tecla = ahora;
}

void DecisionVistazo::subida(TeclaPeek tecla, std::int64_t) {
    if (tecla == tecla_)
        ultima_de_la_tecla.reset();
}

void DecisionVistazo::desde_el_menu(std::int64_t ahora) {
    fin_del_menu = ahora + ESPERA_VER_BPM_MS;
}
