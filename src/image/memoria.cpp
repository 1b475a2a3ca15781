#include "image/memoria.h"

#include <QMutex>

#include <new>
#include <utility>
#include <vector>

namespace remuestreo {

namespace {

constexpr size_t MAXIMO_GUARDADO = size_t(64) << 20;
// Enough for the last two output images and, for two threads, their windows and groups, or the
// intermediate image; no more than twice MAXIMO_GUARDADO in all.
constexpr size_t GUARDADOS = 8;

} // namespace

struct Memoria::Bloque {
    std::unique_ptr<uint8_t[]> datos;
    size_t bytes = 0;
};

namespace {

struct Guardados {
    QMutex mutex;
    std::vector<std::unique_ptr<Memoria::Bloque>> bloques;
};

// Never destroyed: an image may give its block back after the program's statics are gone.
Guardados& guardados() {
    static Guardados* const g = new Guardados;
    return *g;
}

void devolver(std::unique_ptr<Memoria::Bloque> b) {
    if (!b || b->bytes > MAXIMO_GUARDADO) {
        return;
    }
    Guardados& g = guardados();
    const QMutexLocker cerrojo(&g.mutex);
    g.bloques.push_back(std::move(b));
    size_t total = 0;
    for (const auto& bloque : g.bloques) {
        total += bloque->bytes;
    }
    // The ones given back longest ago go first.
    while (g.bloques.size() > GUARDADOS || total > 2 * MAXIMO_GUARDADO) {
        total -= g.bloques.front()->bytes;
        g.bloques.erase(g.bloques.begin());
    }
}

} // namespace

Memoria::Memoria(size_t bytes) {
    {
        Guardados& g = guardados();
        const QMutexLocker cerrojo(&g.mutex);
        auto mejor = g.bloques.end();
        for (auto b = g.bloques.begin(); b != g.bloques.end(); ++b) {
            if ((*b)->bytes >= bytes &&
                (mejor == g.bloques.end() || (*b)->bytes < (*mejor)->bytes)) {
                mejor = b;
            }
        }
        if (mejor != g.bloques.end()) {
            bloque = std::move(*mejor);
            g.bloques.erase(mejor);
            return;
        }
    }
    // Room to grow, so that a drag that makes the image a little larger each time does not
    // allocate each time.
    const size_t pedidos = bytes <= MAXIMO_GUARDADO ? bytes + bytes / 2 : bytes;
    bloque.reset(new (std::nothrow) Bloque);
    if (bloque) {
        bloque->datos.reset(new (std::nothrow) uint8_t[pedidos + 63]);
        bloque->bytes = pedidos;
        if (!bloque->datos) {
            bloque.reset();
        }
    }
}

Memoria::~Memoria() {
    devolver(std::move(bloque));
}

QImage Memoria::imagen(int ancho, int alto, QImage::Format formato) {
    uint8_t* const p = datos();
    if (!p) {
        return QImage();
    }
    QImage resultado(
        p, ancho, alto, static_cast<qsizetype>(ancho) * 4, formato,
        [](void* b) { devolver(std::unique_ptr<Bloque>(static_cast<Bloque*>(b))); }, bloque.get());
    if (!resultado.isNull()) {
        bloque.release();
    }
    return resultado;
}

uint8_t* Memoria::datos() const {
    if (!bloque) {
        return nullptr;
    }
    uint8_t* p = bloque->datos.get();
    return p + (-reinterpret_cast<uintptr_t>(p) & 63);
}

} // namespace remuestreo
