#include "image/reparto.h"

#include <QSemaphore>
#include <QThreadPool>

#include <algorithm>
#include <memory>

namespace {

// A run's state in one word, so that its thread and one taking rows away agree on every row:
// the next row to hand out, and the end.
uint64_t juntar(int siguiente, int fin) {
    return uint64_t(uint32_t(siguiente)) | uint64_t(uint32_t(fin)) << 32;
}
int siguiente_de(uint64_t estado) {
    return int(uint32_t(estado));
}
int fin_de(uint64_t estado) {
    return int(uint32_t(estado >> 32));
}

// Each on a cache line of its own: the threads write their own all the time.
struct alignas(64) Ranura {
    std::atomic<uint64_t> estado{0};
};

// Moves the lower half of the run with the most rows left to `mia`; false if that half would
// have fewer than `minimo` rows.
bool quitar_mitad(Ranura* ranuras, int cuantas, int minimo, std::atomic<uint64_t>& mia) {
    for (;;) {
        Ranura* mayor = nullptr;
        uint64_t visto = 0;
        int resto_mayor = 0;
        for (int r = 0; r < cuantas; ++r) {
            const uint64_t v = ranuras[r].estado.load(std::memory_order_relaxed);
            if (const int resto = fin_de(v) - siguiente_de(v); resto > resto_mayor) {
                mayor = &ranuras[r];
                visto = v;
                resto_mayor = resto;
            }
        }
        const int mitad = resto_mayor / 2;
        if (!mayor || mitad < minimo) {
            return false;
        }
        const int corte = fin_de(visto) - mitad;
        if (mayor->estado.compare_exchange_strong(visto, juntar(siguiente_de(visto), corte),
                                                  std::memory_order_relaxed)) {
            mia.store(juntar(corte, fin_de(visto)), std::memory_order_relaxed);
            return true;
        }
    }
}

} // namespace

bool en_paralelo(int total, int bloque, int hilos, const std::function<bool(int, int)>& tarea) {
    if (total <= 0) {
        return true;
    }
    const int bloques = (total + bloque - 1) / bloque;
    hilos = std::min(hilos, bloques);
    if (hilos <= 1) {
        return tarea(0, total);
    }
    // Qt's semaphore rather than std::mutex: MinGW's win32-threads runtime has no std::mutex.
    struct Estado {
        std::atomic<int> siguiente{0};
        std::atomic<bool> fallo{false};
        QSemaphore hechos;
    };
    auto estado = std::make_shared<Estado>();
    const std::function<bool(int, int)>* la_tarea = &tarea;
    auto trabajar = [estado, la_tarea, total, bloque, bloques]() {
        for (;;) {
            const int b = estado->siguiente.fetch_add(1);
            if (b >= bloques) {
                return;
            }
            bool bien = false;
            try {
                bien = (*la_tarea)(b * bloque, std::min(total, (b + 1) * bloque));
            } catch (...) {
            }
            if (!bien) {
                estado->fallo = true;
            }
            estado->hechos.release();
        }
    };
    QThreadPool* pool = QThreadPool::globalInstance();
    for (int h = 1; h < hilos; ++h) {
        pool->start(trabajar);
    }
    trabajar();
    estado->hechos.acquire(bloques);
    return !estado->fallo;
}

Racha::Racha(std::atomic<uint64_t>& estado)
    : estado_(estado)
    , hasta_(fin_de(estado.load(std::memory_order_relaxed))) {}

int Racha::siguiente() {
    uint64_t v = estado_.load(std::memory_order_relaxed);
    for (;;) {
        const int i = siguiente_de(v);
        if (i >= fin_de(v)) {
            return -1;
        }
        if (estado_.compare_exchange_weak(v, juntar(i + 1, fin_de(v)), std::memory_order_relaxed)) {
            ++dadas_;
            return i;
        }
    }
}

bool en_paralelo_por_rachas(int total, int hilos, int minimo,
                            const std::function<bool(Racha&)>& tarea) {
    if (total <= 0) {
        return true;
    }
    hilos = std::clamp(hilos, 1, total);
    minimo = std::max(minimo, 1);
    // Ranuras [0, hilos) hold the first runs; ranura hilos + h the rows that the h-th thread to
    // arrive took away from another run.
    struct Estado {
        explicit Estado(int hilos)
            : ranuras(new Ranura[2 * hilos]) {}
        std::unique_ptr<Ranura[]> ranuras;
        std::atomic<int> sin_empezar{0};
        std::atomic<int> llegados{0};
        std::atomic<int> hechas{0};
        std::atomic<bool> fallo{false};
        QSemaphore todas;
    };
    auto estado = std::make_shared<Estado>(hilos);
    for (int t = 0; t < hilos; ++t) {
        estado->ranuras[t].estado =
            juntar(int(int64_t(total) * t / hilos), int(int64_t(total) * (t + 1) / hilos));
    }
    const std::function<bool(Racha&)>* la_tarea = &tarea;
    auto trabajar = [estado, la_tarea, total, hilos, minimo]() {
        const int yo = estado->llegados.fetch_add(1);
        for (;;) {
            std::atomic<uint64_t>* ranura = nullptr;
            if (estado->sin_empezar.load() < hilos) {
                if (const int t = estado->sin_empezar.fetch_add(1); t < hilos) {
                    ranura = &estado->ranuras[t].estado;
                }
            }
            if (!ranura) {
                ranura = &estado->ranuras[hilos + yo].estado;
                if (!quitar_mitad(estado->ranuras.get(), 2 * hilos, minimo, *ranura)) {
                    return;
                }
            }
            Racha racha(*ranura);
            bool bien = false;
            try {
                bien = (*la_tarea)(racha);
            } catch (...) {
            }
            // The rows a failed run leaves are nobody's: they count as done.
            while (racha.siguiente() >= 0) {
            }
            if (!bien) {
                estado->fallo = true;
            }
            if (racha.dadas() > 0 &&
                estado->hechas.fetch_add(racha.dadas()) + racha.dadas() == total) {
                estado->todas.release();
            }
        }
    };
    QThreadPool* pool = QThreadPool::globalInstance();
    for (int h = 1; h < hilos; ++h) {
        pool->start(trabajar);
    }
    trabajar();
    estado->todas.acquire();
    return !estado->fallo;
}
