/*
 * Checks the pure geometry that places covers and windows: the largest size allowed, where a saved
 * cover reopens, where a new cover goes beside an existing one, and where a window moves so that
 * it hides no cover. QTest runs each _data slot first and then its partner once per row, so a
 * column's name and type must match the QFETCH that reads it. Screens come in as plain rectangles,
 * so the results don't depend on the display of the machine running the tests. The shared
 * constants pair whole screens with their free areas, in the same order.
 */
#include "window/arrastre.h"
#include "window/pantallas.h"

#include <QTest>

namespace {

using Rects = QList<QRect>;

// One 1920 x 1080 screen with a 40-pixel taskbar at the bottom; two side by side, the second
// 1280 x 1024 to the right and lower, its taskbar at its top.
const Rects UNA = {QRect(0, 0, 1920, 1080)};
const Rects UNA_LIBRE = {QRect(0, 0, 1920, 1040)};
const Rects DOS = {QRect(0, 0, 1920, 1080), QRect(1920, 200, 1280, 1024)};
// The second free area starts 40 lower and is 40 shorter than its screen: 200 + 40 = 240 and 1024
// - 40 = 984.
const Rects DOS_LIBRES = {QRect(0, 0, 1920, 1040), QRect(1920, 240, 1280, 984)};

} // namespace

class TestPantallas : public QObject {
    Q_OBJECT
private slots:
    void tamano_maximo_data();
    void tamano_maximo();
    void al_arrancar_data();
    void al_arrancar();
    void sin_tapar_data();
    void sin_tapar();
    void junto_a_data();
    void junto_a();
};

void TestPantallas::tamano_maximo_data() {
    QTest::addColumn<Rects>("pantallas");
    QTest::addColumn<QSize>("tope");
    QTest::newRow("one screen") << UNA << QSize(1920, 1080);
    // The limit is the box around both screens, not their sum: the lower one ends at 200 + 1024 =
    // 1224, the right one at 1920 + 1280 = 3200.
    QTest::newRow("two side by side, offset") << DOS << QSize(3200, 1224);
    // A negative origin counts towards the width: from -1280 to 1920 is 3200.
    QTest::newRow("one left of the origin")
        << Rects{QRect(-1280, 0, 1280, 1024), QRect(0, 0, 1920, 1080)} << QSize(3200, 1080);
}

void TestPantallas::tamano_maximo() {
    QFETCH(Rects, pantallas);
    QFETCH(QSize, tope);
    // The leading :: is needed because the slot of the same name hides the free function inside
    // the class.
    QCOMPARE(::tamano_maximo(pantallas), tope);
}

void TestPantallas::al_arrancar_data() {
    QTest::addColumn<Rects>("pantallas");
    QTest::addColumn<Rects>("disponibles");
    QTest::addColumn<QRect>("guardada");
    QTest::addColumn<QRect>("esperada");
    QTest::newRow("on screen, left alone")
        << UNA << UNA_LIBRE << QRect(800, 60, 150, 40) << QRect(800, 60, 150, 40);
    QTest::newRow("partly off to the left, 20 pixels showing, left alone")
        << UNA << UNA_LIBRE << QRect(-130, 60, 150, 40) << QRect(-130, 60, 150, 40);
    QTest::newRow("15 pixels showing above the taskbar, left alone")
        << UNA << UNA_LIBRE << QRect(800, 1025, 150, 40) << QRect(800, 1025, 150, 40);
    // This row and the one 20 pixels wide fix the boundary: -130 + 150 leaves 20 showing and the
    // cover stays, -131 + 150 leaves 19 and it moves. Only x changes, by the least that shows it
    // whole.
    QTest::newRow("19 pixels showing at the left: to the screen's left edge")
        << UNA << UNA_LIBRE << QRect(-131, 60, 150, 40) << QRect(0, 60, 150, 40);
    QTest::newRow("under the taskbar only: just above it")
        << UNA << UNA_LIBRE << QRect(800, 1045, 150, 30) << QRect(800, 1010, 150, 30);
    QTest::newRow("far right: to the right edge, height kept")
        << UNA << UNA_LIBRE << QRect(5000, 60, 150, 40) << QRect(1770, 60, 150, 40);
    QTest::newRow("far above and left: to the top left corner")
        << UNA << UNA_LIBRE << QRect(-3000, -2000, 150, 40) << QRect(0, 0, 150, 40);
    QTest::newRow("a small cover wholly showing is not lost")
        << UNA << UNA_LIBRE << QRect(1910, 1030, 10, 10) << QRect(1910, 1030, 10, 10);
    // Only 5 of its 10 pixels of width show, so it moves to 1920 - 10 = 1910. The row before it
    // shows that a cover narrower than 20 pixels stays if all of it is visible.
    QTest::newRow("a small cover partly showing is lost")
        << UNA << UNA_LIBRE << QRect(1915, 1030, 10, 10) << QRect(1910, 1030, 10, 10);
    QTest::newRow("lost and bigger than the free area: shrunk to it")
        << UNA << UNA_LIBRE << QRect(3000, 0, 1920, 1080) << QRect(0, 0, 1920, 1040);
    // A cover that still shows is bounded by the whole screens, taskbar included, hence 1080. The
    // lost one in the row before is shrunk to the free area, hence 1040.
    QTest::newRow("bigger than every screen: clamped to the box, even when it shows")
        << UNA << UNA_LIBRE << QRect(0, 0, 16384, 16384) << QRect(0, 0, 1920, 1080);
    QTest::newRow("two screens: on the second, left alone")
        << DOS << DOS_LIBRES << QRect(2500, 500, 150, 40) << QRect(2500, 500, 150, 40);
    QTest::newRow("two screens: in the gap above the second, onto it")
        << DOS << DOS_LIBRES << QRect(2500, 50, 150, 40) << QRect(2500, 240, 150, 40);
    QTest::newRow("two screens: far right, onto the second")
        << DOS << DOS_LIBRES << QRect(9000, 600, 150, 40) << QRect(3050, 600, 150, 40);
    QTest::newRow("two screens: far below the first, onto it")
        << DOS << DOS_LIBRES << QRect(100, 4000, 150, 40) << QRect(100, 1000, 150, 40);
    // What shows is added up over the screens: 15 pixels on each side of x = 1920 make 30, though
    // neither side reaches 20 alone.
    QTest::newRow("two screens: across the seam, 15 pixels on each, left alone")
        << DOS << DOS_LIBRES << QRect(1905, 300, 30, 40) << QRect(1905, 300, 30, 40);
    // At y = 100 the second free area, which starts at 240, holds none of it. Only the 15 pixels
    // on the first count, so it goes to 1920 - 30 = 1890.
    QTest::newRow("two screens: across the seam above the second, onto the first")
        << DOS << DOS_LIBRES << QRect(1905, 100, 30, 40) << QRect(1890, 100, 30, 40);
    QTest::newRow("two screens: size bounded by the box of both")
        << DOS << DOS_LIBRES << QRect(0, 0, 16384, 16384) << QRect(0, 0, 3200, 1224);
    QTest::newRow("no screens: as saved")
        << Rects{} << Rects{} << QRect(5000, 60, 150, 40) << QRect(5000, 60, 150, 40);
}

void TestPantallas::al_arrancar() {
    QFETCH(Rects, pantallas);
    QFETCH(Rects, disponibles);
    QFETCH(QRect, guardada);
    QFETCH(QRect, esperada);
    QCOMPARE(geometria_al_arrancar(guardada, pantallas, disponibles), esperada);
}

// The sides are tried in the order right, below, left, above, with a gap of 10 pixels: 100 + 150 +
// 10 = 260 to the right, 100 + 40 + 10 = 150 below.
void TestPantallas::junto_a_data() {
    QTest::addColumn<QRect>("junto");
    QTest::addColumn<Rects>("otras");
    QTest::addColumn<Rects>("disponibles");
    QTest::addColumn<QRect>("sitio");
    const QRect aqui(100, 100, 150, 40);
    QTest::newRow("to the right") << aqui << Rects{} << UNA_LIBRE << QRect(260, 100, 150, 40);
    QTest::newRow("right taken: below")
        << aqui << Rects{{300, 90, 150, 40}} << UNA_LIBRE << QRect(100, 150, 150, 40);
    QTest::newRow("right and below taken: left")
        << QRect(300, 100, 150, 40) << Rects{{460, 100, 150, 40}, {300, 150, 150, 40}} << UNA_LIBRE
        << QRect(140, 100, 150, 40);
    QTest::newRow("at the screen's right edge: below")
        << QRect(1800, 100, 100, 40) << Rects{} << UNA_LIBRE << QRect(1800, 150, 100, 40);
    // Three sides fail first: right would start at 1930, below at 1040, and left at 1670 overlaps
    // the cover that spans 1660 to 1780. Above gives 990 - 40 - 10 = 940.
    QTest::newRow("above the taskbar: above")
        << QRect(1800, 990, 120, 40) << Rects{{1660, 990, 120, 40}} << UNA_LIBRE
        << QRect(1800, 940, 120, 40);
    // To the right it would span 1860 to 2010, cut by the seam at 1920. A place must lie within a
    // single free area, even where the two touch.
    QTest::newRow("across the seam is not on a screen: below")
        << QRect(1700, 300, 150, 40) << Rects{} << DOS_LIBRES << QRect(1700, 350, 150, 40);
    QTest::newRow("wholly on the other screen")
        << QRect(1760, 300, 150, 40) << Rects{} << DOS_LIBRES << QRect(1920, 300, 150, 40);
    QTest::newRow("boxed in at the corner: the nearest free place")
        << QRect(0, 0, 150, 40) << Rects{{160, 0, 150, 40}, {0, 50, 150, 40}} << UNA_LIBRE
        << QRect(0, 100, 150, 40);
    // 140 is four steps of 150 + 10 from -500; three steps give -20, still partly off the screen.
    QTest::newRow("off every screen: the nearest place on one")
        << QRect(-500, 100, 150, 40) << Rects{} << UNA_LIBRE << QRect(140, 100, 150, 40);
    // The four places that fit in 320 x 100 are all taken, so staying on the screen wins over not
    // overlapping.
    QTest::newRow("no room: to the right, on the screen, over another")
        << QRect(0, 0, 150, 40) << Rects{{160, 0, 150, 40}, {0, 50, 150, 40}, {160, 50, 150, 40}}
        << Rects{{0, 0, 320, 100}} << QRect(160, 0, 150, 40);
    QTest::newRow("larger than the screen: its top-left corner")
        << QRect(0, 0, 400, 200) << Rects{} << Rects{{0, 0, 320, 100}} << QRect(0, 0, 400, 200);
    QTest::newRow("no screens: to the right")
        << aqui << Rects{} << Rects{} << QRect(260, 100, 150, 40);
}

// A new cover never overlaps another, its neighbour included, where there is room.
void TestPantallas::junto_a() {
    QFETCH(QRect, junto);
    QFETCH(Rects, otras);
    QFETCH(Rects, disponibles);
    QFETCH(QRect, sitio);
    QCOMPARE(sitio_junto_a(junto, otras, disponibles), sitio);
}

// No application object is created, so code tested here can't rely on QGuiApplication or on real
// screens.
QTEST_APPLESS_MAIN(TestPantallas)
#include "test_pantallas.moc"

// A 300 x 120 box centred on a cover at the default place, 150 x 40 at (800, 60).
void TestPantallas::sin_tapar_data() {
    QTest::addColumn<QRect>("ventana");
    QTest::addColumn<Rects>("tapas");
    QTest::addColumn<QRect>("lugar");
    const QRect caja(725, 20, 300, 120);
    const QRect tapa(800, 60, 150, 40);
    QTest::newRow("hides none: stays")
        << QRect(100, 300, 300, 120) << Rects{tapa} << QRect(100, 300, 300, 120);
    // Touching is not hiding: the cover ends at 60 + 40 = 100 and the box starts there, with no
    // gap. That moves it 80 pixels, while either side would take 225 and above would leave the
    // screen.
    QTest::newRow("over its cover: just below it")
        << caja << Rects{tapa} << QRect(725, 100, 300, 120);
    QTest::newRow("below taken by another cover: below that one, the nearest")
        << caja << Rects{tapa, QRect(700, 100, 350, 30)} << QRect(725, 130, 300, 120);
    // Below would end at 1000 + 120 = 1120, past the free area's 1040, so it goes to 960 - 120 =
    // 840.
    QTest::newRow("no room below a cover at the bottom: above it")
        << QRect(725, 900, 300, 120) << Rects{QRect(800, 960, 150, 40)}
        << QRect(725, 840, 300, 120);
    QTest::newRow("covers all round, no room: stays")
        << QRect(0, 0, 300, 120) << Rects{QRect(0, 0, 1920, 1040)} << QRect(0, 0, 300, 120);
}

void TestPantallas::sin_tapar() {
    QFETCH(QRect, ventana);
    QFETCH(Rects, tapas);
    QFETCH(QRect, lugar);
    QCOMPARE(lugar_sin_tapar(ventana, tapas, UNA_LIBRE.first()), lugar);
}
