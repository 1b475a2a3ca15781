#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

// Work shared among the calling thread and Qt's global pool. The caller always works too, so a
// busy or small pool just means less help and never a wait on a queued task. A helper that
// starts after everything is done finds nothing left and touches nothing but the shared state
// it owns. Both return false if the task failed (returned false or threw) somewhere.

// Runs tarea over [0, total) in blocks of `bloque`, each to the first thread free to take it.
bool en_paralelo(int total, int bloque, int hilos, const std::function<bool(int, int)>& tarea);

// Consecutive rows of [0, total) that one thread works through from the top, one at a time,
// while another may take the rows at its bottom away.
class Racha {
public:
    explicit Racha(std::atomic<uint64_t>& estado);
    // The next row, or -1 when there is none left for this run.
    int siguiente();
    // Where the run ended when this thread took it: no row from it comes later.
    int hasta() const { return hasta_; }
    // Rows handed out so far.
    int dadas() const { return dadas_; }

private:
    std::atomic<uint64_t>& estado_;
    int hasta_;
    int dadas_ = 0;
};

// Runs tarea over [0, total) in runs of consecutive rows, for work where each run costs
// something to start (for the resampler, the source rows it shares with the run above). The
// rows start as one run a thread. A thread left with nothing takes the lower half of the run
// with the most rows still to do, if that half has at least `minimo` rows: so a thread that
// starts late, or that the system slows down, leaves no one waiting, and runs are cut only
// where some thread would otherwise stand idle.
bool en_paralelo_por_rachas(int total, int hilos, int minimo,
                            const std::function<bool(Racha&)>& tarea);
