/*
 * Limits a rate over a sliding window: espera only reads the times that anotar records.
 */
#include "app/limitador.h"

#include <algorithm>

Limitador::Limitador(int maximo, qint64 ventana_ms)
    : maximo_(maximo)
    , ventana_(ventana_ms) {}

qint64 Limitador::espera(qint64 ahora) const {
    if (static_cast<int>(dadas_.size()) < maximo_)
        return 0;
    // With three allowed per 1000 ms, the oldest at 200 and now 900, the wait is 300.
    return std::max<qint64>(0, dadas_.front() + ventana_ - ahora);
}

void Limitador::anotar(qint64 ahora) {
    dadas_.push_back(ahora);
    while (static_cast<int>(dadas_.size()) > maximo_)
        dadas_.pop_front();
}
