#pragma once

// Whether the covers are hidden for a peek, as a function of what happened and of the time (in
// milliseconds on any steady clock): the menu's peek hides them for ESPERA_VER_BPM_MS, the peek
// key for as long as it is held. Each holds them on its own; they come back when neither does.

#include "platform/tecla_peek.h"

#include <cstdint>
#include <optional>

// How long "Peek at the BPM" keeps the covers hidden.
inline constexpr int ESPERA_VER_BPM_MS = 3000;
// A held key with no event for longer than this counts as released: its release was missed
// (another program grabbed the keyboard, the session was locked).
inline constexpr int LIMITE_TECLA_MUDA_MS = 10000;

class DecisionVistazo {
public:
    bool escondidas(std::int64_t ahora) const;
    // The next moment at which escondidas() may change with no event, if any.
    std::optional<std::int64_t> proximo_cambio(std::int64_t ahora) const;

    TeclaPeek tecla() const { return tecla_; }
    // Another key: a hold of the old one ends.
    void elegir(TeclaPeek tecla);
    // Events of another key than the chosen one change nothing.
    void bajada(TeclaPeek tecla, std::int64_t ahora);
    void subida(TeclaPeek tecla, std::int64_t ahora);
    // The menu's peek, for ESPERA_VER_BPM_MS from now; a second one starts the wait again.
    void desde_el_menu(std::int64_t ahora);

private:
    bool retenida(std::int64_t ahora) const;

    TeclaPeek tecla_ = TeclaPeek::alt_derecha;
    // The last event of the held key, while it is held.
    std::optional<std::int64_t> ultima_de_la_tecla;
    std::optional<std::int64_t> fin_del_menu;
};
