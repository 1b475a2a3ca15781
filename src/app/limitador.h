#pragma once

#include <QtGlobal>

#include <deque>

// At most `maximo` answers in any `ventana_ms` milliseconds: how the covers answer a window that
// puts itself back on top over and over, without fighting it for every turn of the loop.
class Limitador {
public:
    Limitador(int maximo, qint64 ventana_ms);

    // How long after `ahora` the next answer may go: 0 when it may go at once.
    qint64 espera(qint64 ahora) const;
    // An answer went at `ahora`.
    void anotar(qint64 ahora);

private:
    int maximo_;
    qint64 ventana_;
    // The times of the last `maximo_` answers, oldest first.
    std::deque<qint64> dadas_;
};
