#include "platform/tecla_peek.h"

// What every system's watcher shares: a key told from the event loop counts only while it is still
// the watched one.

void VigiaTecla::avisar(bool abajo, TeclaPeek tecla) {
    if (tecla != vigilada)
        return;
    if (abajo)
        emit bajada(tecla);
    else
        emit subida(tecla);
}
