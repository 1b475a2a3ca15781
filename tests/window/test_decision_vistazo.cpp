/*
 * Plays scripted stories against a DecisionVistazo, which answers from key and menu events whether
 * things are hidden at a given time and when that may next change. historias_data() supplies each
 * story as a list of text steps, and historias() runs them in order on a fresh object, splitting
 * each into a verb and its arguments. Time comes in as a number inside the steps, so no clock,
 * timer or event loop takes part. State carries over from one step to the next, so the order
 * within a row matters.
 */
#include "window/decision_vistazo.h"

#include <QTest>

#include <map>

// Each row is a story told in steps, at times in milliseconds:
//   "choose <key>", "down <key> <t>", "up <key> <t>", "menu <t>": events;
//   "hidden <t>", "shown <t>": what escondidas(t) must say;
//   "next <t> <t'>": proximo_cambio(t) must be t', "next <t> -" that there is none.
class TestDecisionVistazo : public QObject {
    Q_OBJECT
private slots:
    void historias_data();
    void historias();
};

namespace {
// Keys as the steps spell them. A name missing here makes at() throw std::out_of_range instead of
// reaching the QFAIL for unknown steps.
const std::map<QString, TeclaPeek> TECLAS = {{"ralt", TeclaPeek::alt_derecha},
                                             {"rctrl", TeclaPeek::ctrl_derecha},
                                             {"scrolllock", TeclaPeek::bloq_despl},
                                             {"pause", TeclaPeek::pausa},
                                             {"none", TeclaPeek::ninguna}};
} // namespace

void TestDecisionVistazo::historias_data() {
    QTest::addColumn<QStringList>("pasos");
    QTest::newRow("nothing happened") << QStringList{"shown 0", "next 0 -"};
    QTest::newRow("press and release") << QStringList{"down ralt 100", "hidden 100", "hidden 5000",
                                                      "up ralt 5000",  "shown 5000", "next 5000 -"};
    QTest::newRow("repeats change nothing")
        << QStringList{"down ralt 0", "down ralt 30", "down ralt 60", "hidden 60",
                       "up ralt 90",  "shown 90",     "up ralt 120",  "shown 120"};
    QTest::newRow("a release without a press")
        << QStringList{"up ralt 0", "shown 0", "down ralt 10", "hidden 10"};
    // The hold outlives its last press by 10000 ms inclusive: down at 0 still hides at 10000, and
    // 10001 is the first shown time, which is what proximo_cambio() must announce.
    QTest::newRow("missed release: silent for more than 10 s") << QStringList{
        "down ralt 0", "hidden 10000", "next 0 10001", "shown 10001", "next 10001 -"};
    // A repeat restarts the silence count, so the last hidden time is 9000 + 10000 = 19000.
    QTest::newRow("repeats keep a long hold") << QStringList{
        "down ralt 0", "down ralt 9000", "hidden 19000", "next 9000 19001", "shown 19001"};
    QTest::newRow("a press after a missed release holds again")
        << QStringList{"down ralt 0",  "shown 12000",   "down ralt 12000",
                       "hidden 12000", "up ralt 12500", "shown 12500"};
    QTest::newRow("another key is not the peek key")
        << QStringList{"down rctrl 0", "shown 0", "down pause 0", "down scrolllock 0", "shown 0"};
    // Changing the key drops the hold at once, and later events of the old key count for nothing.
    QTest::newRow("key changed while held") << QStringList{
        "down ralt 0", "choose rctrl",  "shown 10",  "up ralt 20",  "shown 20", "down ralt 30",
        "shown 30",    "down rctrl 40", "hidden 40", "up rctrl 50", "shown 50"};
    QTest::newRow("the same key chosen again keeps the hold")
        << QStringList{"down ralt 0", "choose ralt", "hidden 10", "up ralt 20", "shown 20"};
    QTest::newRow("none") << QStringList{"choose none", "down none 0", "shown 0",
                                         "down ralt 0", "shown 0",     "next 0 -"};
    QTest::newRow("none, then a key again")
        << QStringList{"choose none", "choose pause", "down pause 0", "hidden 0"};
    // Unlike the key's limit, this end is exclusive: at 1000 + 3000 = 4000 they are already shown.
    QTest::newRow("menu peek lasts its time") << QStringList{
        "menu 1000", "hidden 1000", "next 1000 4000", "hidden 3999", "shown 4000", "next 4000 -"};
    QTest::newRow("a second menu peek starts the wait again")
        << QStringList{"menu 0", "menu 2000", "hidden 4000", "shown 5000"};
    QTest::newRow("menu peek not cut short by the key") << QStringList{
        "menu 0", "down ralt 1000", "up ralt 1500", "hidden 1500", "hidden 2999", "shown 3000"};
    // The announced time is the next deadline, even if nothing visible changes then: at 1000 it is
    // the menu peek's end, 3000, though the key goes on hiding; from 3000 it is the key's limit,
    // 1000 + 10001 = 11001.
    QTest::newRow("key held past the menu peek's end")
        << QStringList{"menu 0",          "down ralt 1000", "hidden 3000",  "next 1000 3000",
                       "next 3000 11001", "hidden 3500",    "up ralt 4000", "shown 4000"};
    QTest::newRow("menu peek while the key is held")
        << QStringList{"down ralt 0", "menu 500", "up ralt 1000", "hidden 1000", "shown 3500"};
    QTest::newRow("key changed during a menu peek")
        << QStringList{"menu 0", "down ralt 100", "choose none", "hidden 200", "shown 3000"};
}

void TestDecisionVistazo::historias() {
    QFETCH(QStringList, pasos);
    DecisionVistazo d;
    // Right Alt is the starting key, which is why most rows press ralt without a choose step.
    QCOMPARE(d.tecla(), TeclaPeek::alt_derecha);
    for (const QString& paso : pasos) {
        const QStringList p = paso.split(u' ');
        const QString& que = p[0];
        if (que == u"choose") {
            d.elegir(TECLAS.at(p[1]));
            QCOMPARE(d.tecla(), TECLAS.at(p[1]));
        } else if (que == u"down") {
            d.bajada(TECLAS.at(p[1]), p[2].toLongLong());
        } else if (que == u"up") {
            d.subida(TECLAS.at(p[1]), p[2].toLongLong());
        } else if (que == u"menu") {
            d.desde_el_menu(p[1].toLongLong());
        } else if (que == u"hidden" || que == u"shown") {
            // QFAIL returns from the slot, so a row stops at its first wrong step and names it.
            if (d.escondidas(p[1].toLongLong()) != (que == u"hidden"))
                QFAIL(qPrintable(QStringLiteral("wrong at '%1'").arg(paso)));
        } else if (que == u"next") {
            // An empty optional becomes "-", so both outcomes compare as text with the step's last
            // word.
            const auto proximo = d.proximo_cambio(p[1].toLongLong());
            const QString visto = proximo ? QString::number(*proximo) : QStringLiteral("-");
            if (visto != p[2])
                QFAIL(qPrintable(QStringLiteral("'%1' gave %2").arg(paso, visto)));
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown step '%1'").arg(paso)));
        }
    }
}

QTEST_APPLESS_MAIN(TestDecisionVistazo)
#include "test_decision_vistazo.moc"
