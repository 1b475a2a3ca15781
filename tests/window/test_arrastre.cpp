#include "window/arrastre.h"

#include <QTest>

class TestArrastre : public QObject {
    Q_OBJECT
private slots:
    void region_data();
    void region();
    void geometria_data();
    void geometria();
    void geometria_con_tope_data();
    void geometria_con_tope();
};

void TestArrastre::region_data() {
    QTest::addColumn<QPoint>("punto");
    QTest::addColumn<QSize>("tamano");
    QTest::addColumn<QString>("esperada");
    const QSize normal(150, 40);
    QTest::newRow("(8, 8) nw") << QPoint(8, 8) << normal << "nw";
    QTest::newRow("(9, 9) move") << QPoint(9, 9) << normal << "move";
    QTest::newRow("(142, 20) e") << QPoint(142, 20) << normal << "e";
    QTest::newRow("(141, 20) move") << QPoint(141, 20) << normal << "move";
    QTest::newRow("(0, 20) w") << QPoint(0, 20) << normal << "w";
    QTest::newRow("(75, 8) n") << QPoint(75, 8) << normal << "n";
    QTest::newRow("(75, 32) s") << QPoint(75, 32) << normal << "s";
    QTest::newRow("(75, 31) move") << QPoint(75, 31) << normal << "move";
    QTest::newRow("(149, 0) ne") << QPoint(149, 0) << normal << "ne";
    QTest::newRow("(0, 39) sw") << QPoint(0, 39) << normal << "sw";
    QTest::newRow("(149, 39) se") << QPoint(149, 39) << normal << "se";
    QTest::newRow("outside, beyond the bottom right") << QPoint(500, 90) << normal << "se";
    QTest::newRow("outside, above the top left") << QPoint(-5, -5) << normal << "nw";
    QTest::newRow("17 wide: left wins") << QPoint(8, 20) << QSize(17, 40) << "w";
    QTest::newRow("17 wide: right") << QPoint(9, 20) << QSize(17, 40) << "e";
    QTest::newRow("17 high: top wins") << QPoint(75, 8) << QSize(150, 17) << "n";
    QTest::newRow("17 high: bottom") << QPoint(75, 9) << QSize(150, 17) << "s";
    QTest::newRow("17 x 17: top left wins") << QPoint(8, 8) << QSize(17, 17) << "nw";
    QTest::newRow("17 x 17: right and top") << QPoint(9, 8) << QSize(17, 17) << "ne";
    QTest::newRow("20 x 15: no move zone") << QPoint(10, 7) << QSize(20, 15) << "n";
    QTest::newRow("18 wide has a move column") << QPoint(9, 20) << QSize(18, 40) << "move";
}

void TestArrastre::region() {
    QFETCH(QPoint, punto);
    QFETCH(QSize, tamano);
    QFETCH(QString, esperada);
    QCOMPARE(region_en(punto, tamano, true), esperada);
    QCOMPARE(region_en(punto, tamano, false), "move");
}

void TestArrastre::geometria_data() {
    QTest::addColumn<QString>("region");
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<QRect>("esperada");
    // Pressed on a 150 x 40 window at (800, 60).
    QTest::newRow("move") << "move" << QPoint(100, 50) << QRect(900, 110, 150, 40);
    QTest::newRow("move to negative coordinates")
        << "move" << QPoint(-2000, -500) << QRect(-1200, -440, 150, 40);
    QTest::newRow("move keeps the size past the minimum")
        << "move" << QPoint(-500, -500) << QRect(300, -440, 150, 40);
    QTest::newRow("a code naming no edge moves")
        << "xyz" << QPoint(5, 5) << QRect(805, 65, 150, 40);
    QTest::newRow("no movement") << "se" << QPoint(0, 0) << QRect(800, 60, 150, 40);
    QTest::newRow("e") << "e" << QPoint(50, 9) << QRect(800, 60, 200, 40);
    QTest::newRow("e stops at width 20") << "e" << QPoint(-500, 0) << QRect(800, 60, 20, 40);
    QTest::newRow("s") << "s" << QPoint(7, 20) << QRect(800, 60, 150, 60);
    QTest::newRow("s stops at height 15, top fixed")
        << "s" << QPoint(0, -100) << QRect(800, 60, 150, 15);
    QTest::newRow("w") << "w" << QPoint(-30, 0) << QRect(770, 60, 180, 40);
    QTest::newRow("w stops at width 20, right edge fixed")
        << "w" << QPoint(200, 0) << QRect(930, 60, 20, 40);
    QTest::newRow("n") << "n" << QPoint(0, -30) << QRect(800, 30, 150, 70);
    QTest::newRow("n stops at height 15, bottom fixed")
        << "n" << QPoint(0, 100) << QRect(800, 85, 150, 15);
    QTest::newRow("nw") << "nw" << QPoint(-10, -10) << QRect(790, 50, 160, 50);
    QTest::newRow("ne") << "ne" << QPoint(10, 10) << QRect(800, 70, 160, 30);
    QTest::newRow("sw") << "sw" << QPoint(10, 10) << QRect(810, 60, 140, 50);
    QTest::newRow("se") << "se" << QPoint(-200, -200) << QRect(800, 60, 20, 15);
    QTest::newRow("nw stops at both minimums, bottom right fixed")
        << "nw" << QPoint(1000, 1000) << QRect(930, 85, 20, 15);
}

void TestArrastre::geometria() {
    QFETCH(QString, region);
    QFETCH(QPoint, delta);
    QFETCH(QRect, esperada);
    QCOMPARE(geometria_arrastrada(QRect(800, 60, 150, 40), delta, region), esperada);
}

void TestArrastre::geometria_con_tope_data() {
    QTest::addColumn<QString>("region");
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<QSize>("maximo");
    QTest::addColumn<QRect>("esperada");
    // Pressed on a 150 x 40 window at (800, 60).
    const QSize tope(1000, 500);
    QTest::newRow("e stops at the maximum width")
        << "e" << QPoint(2000, 0) << tope << QRect(800, 60, 1000, 40);
    QTest::newRow("w stops at the maximum, right edge fixed")
        << "w" << QPoint(-2000, 0) << tope << QRect(-50, 60, 1000, 40);
    QTest::newRow("n stops at the maximum, bottom edge fixed")
        << "n" << QPoint(0, -1000) << tope << QRect(800, -400, 150, 500);
    QTest::newRow("se at both maximums")
        << "se" << QPoint(5000, 5000) << tope << QRect(800, 60, 1000, 500);
    QTest::newRow("below the maximum, as without it")
        << "sw" << QPoint(-100, 100) << tope << QRect(700, 60, 250, 140);
    QTest::newRow("move has no limit")
        << "move" << QPoint(5000, 5000) << tope << QRect(5800, 5060, 150, 40);
    QTest::newRow("a maximum below the minimum gives the minimum")
        << "w" << QPoint(-50, 0) << QSize(10, 10) << QRect(930, 60, 20, 40);
}

void TestArrastre::geometria_con_tope() {
    QFETCH(QString, region);
    QFETCH(QPoint, delta);
    QFETCH(QSize, maximo);
    QFETCH(QRect, esperada);
    QCOMPARE(geometria_arrastrada(QRect(800, 60, 150, 40), delta, region,
                                  {ANCHO_MINIMO, ALTO_MINIMO}, maximo),
             esperada);
}

QTEST_APPLESS_MAIN(TestArrastre)
#include "test_arrastre.moc"
