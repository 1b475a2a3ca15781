#include "image/reparto.h"

#include <QDeadlineTimer>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>
#include <stdexcept>

namespace {

// What the runs of one call did: how often each row came, and whether each run's rows came in
// order, one after the other.
struct Registro {
    explicit Registro(int total)
        : veces(new std::atomic<int>[total])
        , total(total) {
        for (int i = 0; i < total; ++i) {
            veces[i] = 0;
        }
    }
    // Takes the run's rows; calls cada(i) for each.
    template <typename F> void recorrer(Racha& racha, F&& cada) {
        int anterior = -1;
        for (int i = racha.siguiente(); i >= 0; i = racha.siguiente()) {
            if (anterior >= 0 && i != anterior + 1) {
                desordenadas = true;
            }
            if (i >= racha.hasta()) {
                desordenadas = true;
            }
            anterior = i;
            ++veces[i];
            cada(i);
        }
        ++rachas;
    }
    // Empty if every row came once.
    QString faltas() const {
        for (int i = 0; i < total; ++i) {
            if (veces[i] != 1) {
                return QStringLiteral("row %1 came %2 times").arg(i).arg(veces[i].load());
            }
        }
        return desordenadas ? QStringLiteral("a run's rows came out of order or past its end")
                            : QString();
    }
    std::unique_ptr<std::atomic<int>[]> veces;
    const int total;
    std::atomic<bool> desordenadas{false};
    std::atomic<int> rachas{0};
};

} // namespace

class TestReparto : public QObject {
    Q_OBJECT
private slots:
    void cada_fila_una_vez_data();
    void cada_fila_una_vez();
    void ayuda_a_un_hilo_parado_data();
    void ayuda_a_un_hilo_parado();
    void un_fallo_llega_al_llamador_data();
    void un_fallo_llega_al_llamador();
    void bloques_cada_fila_una_vez_data();
    void bloques_cada_fila_una_vez();
};

void TestReparto::cada_fila_una_vez_data() {
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("hilos");
    QTest::addColumn<int>("minimo");
    QTest::newRow("one row") << 1 << 1 << 1;
    QTest::newRow("more threads than rows") << 5 << 8 << 1;
    QTest::newRow("uneven runs") << 7 << 3 << 1;
    QTest::newRow("many rows, small halves taken") << 5000 << 4 << 1;
    QTest::newRow("no half small enough") << 1000 << 2 << 1000;
}

// However the threads meet, every row is handed out once, and a run's rows in order.
void TestReparto::cada_fila_una_vez() {
    QFETCH(int, total);
    QFETCH(int, hilos);
    QFETCH(int, minimo);
    for (int vuelta = 0; vuelta < 20; ++vuelta) {
        Registro registro(total);
        const bool bien = en_paralelo_por_rachas(total, hilos, minimo, [&](Racha& racha) {
            registro.recorrer(racha, [](int i) {
                // Uneven rows, so that threads run out of work at different times.
                if (i % 13 == 0) {
                    QThread::usleep(50);
                }
            });
            return true;
        });
        QVERIFY(bien);
        const QString faltas = registro.faltas();
        QVERIFY2(faltas.isEmpty(), qPrintable(faltas));
    }
    QVERIFY(en_paralelo_por_rachas(0, 2, 1, [](Racha&) { return false; }));
}

void TestReparto::ayuda_a_un_hilo_parado_data() {
    QTest::addColumn<int>("minimo");
    QTest::addColumn<bool>("ayudado");
    QTest::newRow("half worth taking") << 10 << true;
    QTest::newRow("half too small") << 300 << false;
}

// Two threads, 1000 rows: the one with row 0 stops there until another thread has done one of
// the first run's rows. The other thread, done with its own 500, takes the lower half of what
// the first run has left, if that half has at least `minimo` rows.
void TestReparto::ayuda_a_un_hilo_parado() {
    QFETCH(int, minimo);
    QFETCH(bool, ayudado);
    Registro registro(1000);
    std::atomic<int> ajenas{0};
    const bool bien = en_paralelo_por_rachas(1000, 2, minimo, [&](Racha& racha) {
        registro.recorrer(racha, [&](int i) {
            if (i == 0) {
                const QDeadlineTimer plazo(ayudado ? 20000 : 300);
                while (ajenas == 0 && !plazo.hasExpired()) {
                    QThread::msleep(1);
                }
            } else if (i < 500) {
                ++ajenas;
            }
        });
        return true;
    });
    QVERIFY(bien);
    const QString faltas = registro.faltas();
    QVERIFY2(faltas.isEmpty(), qPrintable(faltas));
    QCOMPARE(registro.rachas.load() > 2, ayudado);
}

void TestReparto::un_fallo_llega_al_llamador_data() {
    QTest::addColumn<int>("hilos");
    QTest::addColumn<bool>("lanza");
    QTest::newRow("1 thread") << 1 << false;
    QTest::newRow("3 threads") << 3 << false;
    QTest::newRow("3 threads, throws") << 3 << true;
}

// A run that fails leaves its rows; the call still returns, and says so.
void TestReparto::un_fallo_llega_al_llamador() {
    QFETCH(int, hilos);
    QFETCH(bool, lanza);
    std::atomic<int> hechas{0};
    const bool bien = en_paralelo_por_rachas(300, hilos, 1, [&](Racha& racha) {
        for (int i = racha.siguiente(); i >= 0; i = racha.siguiente()) {
            if (i == 150) {
                if (lanza) {
                    throw std::runtime_error("no memory");
                }
                return false;
            }
            ++hechas;
        }
        return true;
    });
    QVERIFY(!bien);
    QVERIFY(hechas < 300);
}

void TestReparto::bloques_cada_fila_una_vez_data() {
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("bloque");
    QTest::addColumn<int>("hilos");
    QTest::newRow("whole blocks") << 64 << 16 << 4;
    QTest::newRow("a short last block") << 70 << 16 << 4;
    QTest::newRow("more threads than blocks") << 33 << 16 << 8;
    QTest::newRow("fewer rows than a block") << 5 << 16 << 4;
    QTest::newRow("blocks of one row") << 37 << 1 << 3;
    QTest::newRow("one thread") << 70 << 16 << 1;
}

// Every row in one block, each block once, whatever the rows left over for the last one.
void TestReparto::bloques_cada_fila_una_vez() {
    QFETCH(int, total);
    QFETCH(int, bloque);
    QFETCH(int, hilos);
    for (int vuelta = 0; vuelta < 20; ++vuelta) {
        Registro registro(total);
        std::atomic<bool> fuera{false};
        const bool bien = en_paralelo(total, bloque, hilos, [&](int desde, int hasta) {
            if (desde < 0 || hasta > total || desde >= hasta) {
                fuera = true;
                return true;
            }
            for (int i = desde; i < hasta; ++i) {
                ++registro.veces[i];
            }
            return true;
        });
        QVERIFY(bien);
        QVERIFY2(!fuera, "a block was empty or went past the rows");
        const QString faltas = registro.faltas();
        QVERIFY2(faltas.isEmpty(), qPrintable(faltas));
    }
    QVERIFY(en_paralelo(0, 16, 4, [](int, int) { return false; }));
}

QTEST_GUILESS_MAIN(TestReparto)
#include "test_reparto.moc"
