/*
 * Checks the two calculations behind dragging a cover with the pointer. region_en turns a position
 * and a window size into the set of edges being dragged, with an empty set meaning a move;
 * geometria_arrastrada turns the starting rectangle, the pointer's displacement and those edges
 * into the new rectangle. Most tests read rows from a table, and one sweeps a range of lengths to
 * check the rule that the rows sample. Both functions work on plain values, so no window is
 * needed.
 */
#include "window/arrastre.h"

#include <QTest>

namespace {

// The edges of the regions, named as their codes' letters; a move moves none.
constexpr Qt::Edges N = Qt::TopEdge, S = Qt::BottomEdge, E = Qt::RightEdge, W = Qt::LeftEdge;
// Default construction gives the empty set of flags, so comparing with MOVER asks that no edge at
// all is dragged.
constexpr Qt::Edges MOVER;

} // namespace

// Qt Test calls each slot ending in _data first and then runs the slot of the same name once per
// row. A column name must match its QFETCH variable exactly, and the types must agree.
class TestArrastre : public QObject {
    Q_OBJECT
private slots:
    void region_data();
    void region();
    void zonas_de_un_eje_data();
    void zonas_de_un_eje();
    void zona_de_mover_de_cada_largo();
    void geometria_data();
    void geometria();
    void geometria_con_tope_data();
    void geometria_con_tope();
};

// Pairs of neighbouring positions pin each border. At 150 x 40 the left and top zones end at 8,
// the right one starts at 142 and the bottom one at 32, so (141, 20) and (75, 31) still move.
void TestArrastre::region_data() {
    QTest::addColumn<QPoint>("punto");
    QTest::addColumn<QSize>("tamano");
    QTest::addColumn<Qt::Edges>("esperada");
    const QSize normal(150, 40);
    QTest::newRow("(8, 8) nw") << QPoint(8, 8) << normal << (N | W);
    QTest::newRow("(9, 9) move") << QPoint(9, 9) << normal << MOVER;
    QTest::newRow("(142, 20) e") << QPoint(142, 20) << normal << E;
    QTest::newRow("(141, 20) move") << QPoint(141, 20) << normal << MOVER;
    QTest::newRow("(0, 20) w") << QPoint(0, 20) << normal << W;
    QTest::newRow("(75, 8) n") << QPoint(75, 8) << normal << N;
    QTest::newRow("(75, 32) s") << QPoint(75, 32) << normal << S;
    QTest::newRow("(75, 31) move") << QPoint(75, 31) << normal << MOVER;
    QTest::newRow("(149, 0) ne") << QPoint(149, 0) << normal << (N | E);
    QTest::newRow("(0, 39) sw") << QPoint(0, 39) << normal << (S | W);
    QTest::newRow("(149, 39) se") << QPoint(149, 39) << normal << (S | E);
    // A position outside the window counts for the nearest zones, here beyond both the right and
    // the bottom, so the result does not fall back to a move.
    QTest::newRow("outside, beyond the bottom right") << QPoint(500, 90) << normal << (S | E);
    QTest::newRow("outside, above the top left") << QPoint(-5, -5) << normal << (N | W);
    // On this small cover the zones shrink: 6 is the last column of the left zone and 4 the last
    // row of the top one. Below, 14 and 11 are the first column and row of the opposite zones.
    QTest::newRow("20 x 15: corner") << QPoint(6, 4) << QSize(20, 15) << (N | W);
    QTest::newRow("20 x 15: middle moves") << QPoint(10, 7) << QSize(20, 15) << MOVER;
    QTest::newRow("20 x 15: bottom right") << QPoint(14, 11) << QSize(20, 15) << (S | E);
}

void TestArrastre::zonas_de_un_eje_data() {
    // On an axis of `largo` pixels: the last position of the left or top zone and the first of
    // the right or bottom one; the move zone lies between them.
    QTest::addColumn<int>("largo");
    QTest::addColumn<int>("fin_del_primero");
    QTest::addColumn<int>("inicio_del_ultimo");
    // Positions 0 to 4 belong to the first edge, 5 to 9 move and 10 to 13 belong to the last edge.
    // When the two cannot be equal, the first edge is the wider one.
    QTest::newRow("14: edges of 5 and 4, 5 to move") << 14 << 4 << 10;
    QTest::newRow("15, the least height: 6 to move") << 15 << 4 << 11;
    QTest::newRow("17: 7 to move") << 17 << 5 << 12;
    QTest::newRow("20, the least width: 7 to move") << 20 << 6 << 14;
    QTest::newRow("22: edges of 7 and 6, 9 to move") << 22 << 6 << 16;
    QTest::newRow("25: 9 to move") << 25 << 7 << 18;
    QTest::newRow("26: the full margin") << 26 << 8 << 18;
    QTest::newRow("40: edges of 9 and 8") << 40 << 8 << 32;
    QTest::newRow("150") << 150 << 8 << 142;
    // Position 0 is the edge and 1 moves. The last zone would start at 2, already past the axis,
    // so it is met only outside.
    QTest::newRow("2: a top pixel only") << 2 << 0 << 2;
    // -1 marks an axis without edges: its one pixel moves, and so does every position beyond it.
    // The 2 is not used in that case.
    QTest::newRow("1: no edge") << 1 << -1 << 2;
}

// Every position along the axis, and a little beyond it, across both axes.
void TestArrastre::zonas_de_un_eje() {
    QFETCH(int, largo);
    QFETCH(int, fin_del_primero);
    QFETCH(int, inicio_del_ultimo);
    // Without edges the two limits are not compared at all, and every position is expected to
    // move.
    const bool con_bordes = fin_del_primero >= 0;
    // Starts two positions before the axis and ends two after it, so the zones are also checked
    // outside the window.
    for (int v = -2; v < largo + 2; ++v) {
        const QByteArray donde = QByteArray::number(v);
        const Qt::Edges alto = !con_bordes              ? MOVER
                               : v <= fin_del_primero   ? N
                               : v >= inicio_del_ultimo ? S
                                                        : MOVER;
        const Qt::Edges ancho = !con_bordes              ? MOVER
                                : v <= fin_del_primero   ? W
                                : v >= inicio_del_ultimo ? E
                                                         : MOVER;
        // The other coordinate stays in the middle of a normal side, x = 75 of 150 and y = 20 of
        // 40, so it adds no edge of its own. One table thus serves both axes.
        QVERIFY2(region_en({75, v}, {150, largo}, true) == alto, donde);
        QVERIFY2(region_en({v, 20}, {largo, 40}, true) == ancho, donde);
    }
}

// However small, the move zone keeps a third of the axis, the edge zones are as wide as that
// leaves, and from 26 pixels up they are MARGEN_BORDE wide, as on any larger cover.
void TestArrastre::zona_de_mover_de_cada_largo() {
    // Counts pixels instead of comparing limits, so it checks the rule at lengths that the table
    // does not list.
    for (int largo = 1; largo <= 120; ++largo) {
        int mover = 0, primero = 0;
        for (int y = 0; y < largo; ++y) {
            const Qt::Edges r = region_en({75, y}, {150, largo}, true);
            mover += r == MOVER;
            primero += r == N;
        }
        const QByteArray donde = QByteArray::number(largo);
        // Multiplying by 3 keeps the comparison in whole numbers, with no rounding of a third.
        QVERIFY2(3 * mover >= largo, donde);
        // At 26 the edges take 9 and 8 pixels and leave 9 to move, and 27 is at least 26. Length 1
        // enters neither branch, as it has no edge zone to count.
        if (largo >= 26) {
            QVERIFY2(primero == MARGEN_BORDE + 1 && mover == largo - 2 * MARGEN_BORDE - 1, donde);
        } else if (largo > 1) {
            // One pixel more at each edge would leave less than a third.
            QVERIFY2(3 * (mover - 2) < largo, donde);
            QVERIFY2(primero >= 1, donde);
        }
    }
}

// Each row is checked twice. With the last argument false resizing is off, and even the corners
// must give a move.
void TestArrastre::region() {
    QFETCH(QPoint, punto);
    QFETCH(QSize, tamano);
    QFETCH(Qt::Edges, esperada);
    QCOMPARE(region_en(punto, tamano, true), esperada);
    QCOMPARE(region_en(punto, tamano, false), MOVER);
}

// A dragged edge follows the pointer and the opposite one stays fixed. The starting window has its
// right edge at 950 and its bottom at 100, which the rows with minimums rely on.
void TestArrastre::geometria_data() {
    QTest::addColumn<Qt::Edges>("region");
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<QRect>("esperada");
    // Pressed on a 150 x 40 window at (800, 60).
    QTest::newRow("move") << MOVER << QPoint(100, 50) << QRect(900, 110, 150, 40);
    QTest::newRow("move to negative coordinates")
        << MOVER << QPoint(-2000, -500) << QRect(-1200, -440, 150, 40);
    // A move ignores the size limits: both coordinates shift by -500 and the window stays 150 x
    // 40.
    QTest::newRow("move keeps the size past the minimum")
        << MOVER << QPoint(-500, -500) << QRect(300, -440, 150, 40);
    QTest::newRow("no movement") << (S | E) << QPoint(0, 0) << QRect(800, 60, 150, 40);
    // The 9 pixels of vertical movement are dropped, since only the right edge is being dragged.
    QTest::newRow("e") << E << QPoint(50, 9) << QRect(800, 60, 200, 40);
    QTest::newRow("e stops at width 20") << E << QPoint(-500, 0) << QRect(800, 60, 20, 40);
    QTest::newRow("s") << S << QPoint(7, 20) << QRect(800, 60, 150, 60);
    QTest::newRow("s stops at height 15, top fixed")
        << S << QPoint(0, -100) << QRect(800, 60, 150, 15);
    QTest::newRow("w") << W << QPoint(-30, 0) << QRect(770, 60, 180, 40);
    // The width would become negative, so it stops at 20 and the left edge at 950 - 20 = 930.
    // Moving the left edge by the full 200 would push the whole window along.
    QTest::newRow("w stops at width 20, right edge fixed")
        << W << QPoint(200, 0) << QRect(930, 60, 20, 40);
    QTest::newRow("n") << N << QPoint(0, -30) << QRect(800, 30, 150, 70);
    // The top stops at 100 - 15 = 85, which keeps the bottom where it was.
    QTest::newRow("n stops at height 15, bottom fixed")
        << N << QPoint(0, 100) << QRect(800, 85, 150, 15);
    QTest::newRow("nw") << (N | W) << QPoint(-10, -10) << QRect(790, 50, 160, 50);
    // Each axis is worked out alone: to the right the window grows by 10, while the top edge
    // moving down takes 10 from the height.
    QTest::newRow("ne") << (N | E) << QPoint(10, 10) << QRect(800, 70, 160, 30);
    QTest::newRow("sw") << (S | W) << QPoint(10, 10) << QRect(810, 60, 140, 50);
    QTest::newRow("se") << (S | E) << QPoint(-200, -200) << QRect(800, 60, 20, 15);
    QTest::newRow("nw stops at both minimums, bottom right fixed")
        << (N | W) << QPoint(1000, 1000) << QRect(930, 85, 20, 15);
}

// The size limits are left out of this call, so the rows that stop at 20 and 15 also check the
// default minimum.
void TestArrastre::geometria() {
    QFETCH(Qt::Edges, region);
    QFETCH(QPoint, delta);
    QFETCH(QRect, esperada);
    QCOMPARE(geometria_arrastrada(QRect(800, 60, 150, 40), delta, region), esperada);
}

// These rows pass both limits explicitly; the maximum must hold back the dragged edge in the same
// way as the minimum does.
void TestArrastre::geometria_con_tope_data() {
    QTest::addColumn<Qt::Edges>("region");
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<QSize>("maximo");
    QTest::addColumn<QRect>("esperada");
    // Pressed on a 150 x 40 window at (800, 60).
    const QSize tope(1000, 500);
    QTest::newRow("e stops at the maximum width")
        << E << QPoint(2000, 0) << tope << QRect(800, 60, 1000, 40);
    // The right edge stays at 950, so the left one stops at 950 - 1000 = -50 and not at the
    // pointer.
    QTest::newRow("w stops at the maximum, right edge fixed")
        << W << QPoint(-2000, 0) << tope << QRect(-50, 60, 1000, 40);
    QTest::newRow("n stops at the maximum, bottom edge fixed")
        << N << QPoint(0, -1000) << tope << QRect(800, -400, 150, 500);
    QTest::newRow("se at both maximums")
        << (S | E) << QPoint(5000, 5000) << tope << QRect(800, 60, 1000, 500);
    QTest::newRow("below the maximum, as without it")
        << (S | W) << QPoint(-100, 100) << tope << QRect(700, 60, 250, 140);
    QTest::newRow("move has no limit")
        << MOVER << QPoint(5000, 5000) << tope << QRect(5800, 5060, 150, 40);
    // The limits conflict and the minimum wins: the width is 20, with the left edge at 930. The
    // height stays 40 although the maximum is 10, because this drag does not touch that axis.
    QTest::newRow("a maximum below the minimum gives the minimum")
        << W << QPoint(-50, 0) << QSize(10, 10) << QRect(930, 60, 20, 40);
}

void TestArrastre::geometria_con_tope() {
    QFETCH(Qt::Edges, region);
    QFETCH(QPoint, delta);
    QFETCH(QSize, maximo);
    QFETCH(QRect, esperada);
    QCOMPARE(geometria_arrastrada(QRect(800, 60, 150, 40), delta, region,
                                  {ANCHO_MINIMO, ALTO_MINIMO}, maximo),
             esperada);
}

// Runs without an application object, which the plain value types used here do not need.
QTEST_APPLESS_MAIN(TestArrastre)
#include "test_arrastre.moc"
