#include "entorno.h"

#include <QScreen>
#include <QStyleHints>

class TestPuntero : public QObject {
    Q_OBJECT
private slots:
    void cursor_data();
    void cursor();
    void sin_modo_resize_todo_mueve();
    void arrastre_data();
    void arrastre();
    void solo_cuenta_el_movimiento_total();
    void clic_sin_movimiento_guarda();
    void movimiento_sin_pulsacion_no_hace_nada();
    void toggle_resize_guarda_y_pone_fleur();
    void geometria_restaurada_al_reiniciar();
    void segunda_pulsacion_data();
    void segunda_pulsacion();
    void movida_por_otro_data();
    void movida_por_otro();
    void movida_por_otro_desde_fuera();
};

// Points are relative to the 150 x 40 cover. A corner wins over the sides it joins: (148, 2) is
// near both the top and the right edge and gives the diagonal, while (75, 2) gives the vertical
// arrow.
void TestPuntero::cursor_data() {
    QTest::addColumn<QPoint>("punto");
    QTest::addColumn<Qt::CursorShape>("forma");
    QTest::newRow("nw") << QPoint(2, 2) << Qt::SizeFDiagCursor;
    QTest::newRow("se") << QPoint(148, 38) << Qt::SizeFDiagCursor;
    QTest::newRow("ne") << QPoint(148, 2) << Qt::SizeBDiagCursor;
    QTest::newRow("sw") << QPoint(2, 38) << Qt::SizeBDiagCursor;
    QTest::newRow("w") << QPoint(2, 20) << Qt::SizeHorCursor;
    QTest::newRow("e") << QPoint(148, 20) << Qt::SizeHorCursor;
    QTest::newRow("n") << QPoint(75, 2) << Qt::SizeVerCursor;
    QTest::newRow("s") << QPoint(75, 38) << Qt::SizeVerCursor;
    QTest::newRow("move") << QPoint(75, 20) << Qt::SizeAllCursor;
}

void TestPuntero::cursor() {
    QFETCH(QPoint, punto);
    QFETCH(Qt::CursorShape, forma);
    Entorno e(R"({"v1": {"resize": true}})");
    QVERIFY(vista(e.v1()).resize_mode);
    QCOMPARE(vista(e.v1()).canvas->cursor().shape(), Qt::ArrowCursor);
    mover(e.v1(), punto);
    QCOMPARE(vista(e.v1()).canvas->cursor().shape(), forma);
    QCOMPARE(vista(e.v1()).region, "move"); // only a press sets it
    QCOMPARE(forma_cursor("no such name"), Qt::SizeAllCursor);
}

void TestPuntero::sin_modo_resize_todo_mueve() {
    Entorno e;
    for (const QPoint p : {QPoint(0, 0), QPoint(149, 39), QPoint(75, 0), QPoint(75, 20)}) {
        mover(e.v1(), p);
        QCOMPARE(vista(e.v1()).canvas->cursor().shape(), Qt::SizeAllCursor);
    }
    arrastrar(e.v1(), {149, 39}, {30, 5});
    QCOMPARE(vista(e.v1()).win->geometry(), QRect(830, 65, 150, 40));
}

void TestPuntero::arrastre_data() {
    QTest::addColumn<bool>("resize");
    QTest::addColumn<QPoint>("desde");
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<QRect>("geometria");
    // The window's part: the region found at the press from the mode, a move or a resize in one
    // step, the limits it passes, its size hints and the save. The arithmetic itself is
    // test_arrastre's.
    QTest::newRow("move") << false << QPoint(75, 20) << QPoint(100, 50) << QRect(900, 110, 150, 40);
    QTest::newRow("move zone with resize on")
        << true << QPoint(75, 20) << QPoint(-10, 3) << QRect(790, 63, 150, 40);
    QTest::newRow("w stops at width 20, right edge fixed")
        << true << QPoint(3, 20) << QPoint(200, 0) << QRect(930, 60, 20, 40);
    // One screen offscreen (1920 x 1080), one under wine's null display (1024 x 768).
    QRect pantallas;
    for (const QScreen* s : QGuiApplication::screens())
        pantallas |= s->geometry();
    QTest::newRow("se stops at the box around the screens")
        << true << QPoint(147, 37) << QPoint(5000, 5000) << QRect({800, 60}, pantallas.size());
}

void TestPuntero::arrastre() {
    QFETCH(bool, resize);
    QFETCH(QPoint, desde);
    QFETCH(QPoint, delta);
    QFETCH(QRect, geometria);
    Entorno e(resize ? R"({"v1": {"resize": true}})" : "{}");
    arrastrar(e.v1(), desde, delta);
    QCOMPARE(vista(e.v1()).win->geometry(), geometria);
    QCOMPARE(vista(e.v1()).canvas->size(), geometria.size());
    QCOMPARE(vista(e.v1()).win->windowHandle()->maximumSize(), geometria.size());
    QVERIFY(!vista(e.v1()).dragging);
    QCOMPARE(vista(e.v2()).win->geometry(), QRect(1000, 60, 150, 40));
    QCOMPARE(DatosVentana(e.programa->config, "v1").geometria(), geometria);
    QCOMPARE(cargar_config(e.ruta), e.programa->config);
}

void TestPuntero::solo_cuenta_el_movimiento_total() {
    Entorno e(R"({"v1": {"resize": true}})");
    // Out past the minimum and back: the result is that of the total movement.
    const QPoint inicio = QPoint(800, 60) + QPoint(3, 20);
    raton(e.v1(), QEvent::MouseButtonPress, inicio, Qt::LeftButton, Qt::LeftButton);
    for (const int dx : {50, 200, 300, 120, 40})
        raton(e.v1(), QEvent::MouseMove, inicio + QPoint(dx, 0), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(vista(e.v1()).win->geometry(), QRect(840, 60, 110, 40));
    // The region stays that of the press, wherever the pointer goes.
    raton(e.v1(), QEvent::MouseMove, inicio + QPoint(60, 500), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(vista(e.v1()).win->geometry(), QRect(860, 60, 90, 40));
    raton(e.v1(), QEvent::MouseButtonRelease, inicio + QPoint(60, 500), Qt::LeftButton,
          Qt::NoButton);
    QCOMPARE(vista(e.v1()).region, "w");
}

void TestPuntero::clic_sin_movimiento_guarda() {
    Entorno e(R"({"v2": {"x": 5}, "idioma": "es"})");
    QTest::mouseClick(vista(e.v2()).canvas, Qt::LeftButton, {}, {75, 20});
    QCOMPARE(e.archivo(), e.programa->config.escribir());
    QVERIFY(e.archivo().startsWith(R"({"v2": {"x": 5, "w": 150, "h": 40, "y": 60, )"));
}

void TestPuntero::movimiento_sin_pulsacion_no_hace_nada() {
    Entorno e;
    raton(e.v1(), QEvent::MouseMove, {900, 100}, Qt::NoButton, Qt::LeftButton);
    QCOMPARE(vista(e.v1()).win->geometry(), QRect(800, 60, 150, 40));
    QVERIFY(!e.hay_archivo());
}

// From the menu's check entry or called by itself, it flips the mode, and the entry shows it.
void TestPuntero::toggle_resize_guarda_y_pone_fleur() {
    Entorno e;
    accion(e.v1(), "menu_resize")->trigger();
    QVERIFY(vista(e.v1()).resize_mode);
    QVERIFY(e.archivo().contains(R"("x": 800, "y": 60, "logo": null, "resize": true})"));
    mover(e.v1(), {148, 20});
    QCOMPARE(vista(e.v1()).canvas->cursor().shape(), Qt::SizeHorCursor);
    e.v1()->toggle_resize();
    QVERIFY(!vista(e.v1()).resize_mode);
    QVERIFY(!accion(e.v1(), "menu_resize")->isChecked());
    QCOMPARE(vista(e.v1()).canvas->cursor().shape(), Qt::SizeAllCursor);
    QVERIFY(e.archivo().contains(R"("x": 800, "y": 60, "logo": null, "resize": false})"));
    e.v1()->toggle_resize();
    QVERIFY(accion(e.v1(), "menu_resize")->isChecked());
    accion(e.v1(), "menu_resize")->trigger();
    QVERIFY(!vista(e.v1()).resize_mode);
    QVERIFY(!accion(e.v1(), "menu_resize")->isChecked());
}

void TestPuntero::geometria_restaurada_al_reiniciar() {
    QByteArray guardado;
    {
        Entorno e(R"({"v2": {"resize": true}})");
        arrastrar(e.v1(), {75, 20}, {-3000, 10});
        arrastrar(e.v2(), {147, 37}, {33, 11});
        guardado = e.archivo();
    }
    Entorno e(guardado);
    // Window 1 was left off every screen: it comes back to the nearest edge, and only there.
    QCOMPARE(vista(e.v1()).win->geometry(), QRect(0, 70, 150, 40));
    QCOMPARE(e.archivo(), guardado);
    QCOMPARE(vista(e.v2()).win->geometry(), QRect(1000, 60, 183, 51));
    QVERIFY(vista(e.v2()).resize_mode);
}

void TestPuntero::segunda_pulsacion_data() {
    QTest::addColumn<QPoint>("punto");
    QTest::addColumn<QPoint>("primera");
    QTest::addColumn<QPoint>("segunda");
    QTest::addColumn<bool>("como_doble_clic");
    QTest::addColumn<int>("pausa_ms");
    QTest::addColumn<QRect>("abierta_en");
    // Resize mode on, window 1 at 800, 60, 150 x 40. `primera` is what the first press moves,
    // `segunda` what the second one would; the second press comes `pausa_ms` after the first, as
    // Qt's double-click event or, as under wine after a press that moved the window, as a plain
    // press. An empty rectangle: the window closes, and its place before the first press stands.
    const int d = QGuiApplication::styleHints()->mouseDoubleClickDistance();
    const int t = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    const QPoint centro(75, 20);
    const QPoint este(145, 20);
    QTest::newRow("two clicks in place")
        << centro << QPoint() << QPoint() << true << 100 << QRect();
    QTest::newRow("a click, then a nudge")
        << centro << QPoint() << QPoint(3, 0) << true << 100 << QRect();
    QTest::newRow("a click, then a press Qt does not pair with it")
        << centro << QPoint() << QPoint(3, 0) << false << 100 << QRect(803, 60, 150, 40);
    QTest::newRow("slip of 1 px") << centro << QPoint(1, 0) << QPoint() << true << 100 << QRect();
    QTest::newRow("slip of 1 px, plain press")
        << centro << QPoint(0, -1) << QPoint() << false << 100 << QRect();
    QTest::newRow("slip of 2 px") << centro << QPoint(-2, 1) << QPoint() << true << 100 << QRect();
    QTest::newRow("slip of 2 px, plain press")
        << centro << QPoint(2, 2) << QPoint() << false << 100 << QRect();
    QTest::newRow("slip at the limit on both axes")
        << centro << QPoint(d, -d) << QPoint() << false << 100 << QRect();
    QTest::newRow("slip of 1 px, second press just in time")
        << centro << QPoint(1, 0) << QPoint() << false << t - 1 << QRect();
    QTest::newRow("slip of 1 px, second press too late")
        << centro << QPoint(1, 0) << QPoint(0, 1) << false << t << QRect(801, 61, 150, 40);
    QTest::newRow("slip of 1 px on the east edge")
        << este << QPoint(1, 0) << QPoint() << true << 100 << QRect();
    QTest::newRow("nudge beyond the limit, then another")
        << centro << QPoint(d + 1, 0) << QPoint(3, 1) << true << 100 << QRect(804 + d, 61, 150, 40);
    QTest::newRow("nudge beyond the limit, then a press in place")
        << centro << QPoint(0, -d - 1) << QPoint() << false << 100 << QRect(800, 59 - d, 150, 40);
    QTest::newRow("two resizes of the east edge beyond the limit")
        << este << QPoint(d + 1, 0) << QPoint(d + 1, 0) << true << 100
        << QRect(800, 60, 152 + 2 * d, 40);
}

// The second press of a double-click closes the window unless the press before it moved or
// resized it further than the double-click distance; then it is a press like any other.
void TestPuntero::segunda_pulsacion() {
    QFETCH(QPoint, punto);
    QFETCH(QPoint, primera);
    QFETCH(QPoint, segunda);
    QFETCH(bool, como_doble_clic);
    QFETCH(int, pausa_ms);
    QFETCH(QRect, abierta_en);
    Entorno e(R"({"v1": {"resize": true}})");
    VentanaTapadora* v = e.v1();
    const QPoint g = vista(v).win->geometry().topLeft() + punto;
    const ulong t0 = 5000;
    const ulong t1 = t0 + pausa_ms;
    raton(v, QEvent::MouseButtonPress, g, Qt::LeftButton, Qt::LeftButton, t0);
    if (!primera.isNull())
        raton(v, QEvent::MouseMove, g + primera, Qt::NoButton, Qt::LeftButton, t0 + 20);
    raton(v, QEvent::MouseButtonRelease, g + primera, Qt::LeftButton, Qt::NoButton, t0 + 40);
    raton(v, como_doble_clic ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress, g + primera,
          Qt::LeftButton, Qt::LeftButton, t1);
    if (v->abierta()) {
        raton(v, QEvent::MouseMove, g + primera + segunda, Qt::NoButton, Qt::LeftButton, t1 + 20);
        raton(v, QEvent::MouseButtonRelease, g + primera + segunda, Qt::LeftButton, Qt::NoButton,
              t1 + 40);
    }
    QCOMPARE(v->abierta(), !abierta_en.isEmpty());
    const QRect guardada = abierta_en.isEmpty() ? QRect(800, 60, 150, 40) : abierta_en;
    QCOMPARE(DatosVentana(e.programa->config, "v1").geometria(), guardada);
    QCOMPARE(e.archivo(), e.programa->config.escribir());
    if (abierta_en.isEmpty())
        return;
    QCOMPARE(vista(v).win->geometry(), abierta_en);
    QVERIFY(!vista(v).dragging);
}

void TestPuntero::movida_por_otro_data() {
    QTest::addColumn<bool>("con_el_boton_pulsado");
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<QRect>("geometria");
    QTest::newRow("before a click") << false << QPoint() << QRect(800, 60, 150, 40);
    QTest::newRow("before a drag") << false << QPoint(30, 20) << QRect(830, 80, 150, 40);
    // Here the press finds the cover in its place, so it is the release that has to put it back.
    QTest::newRow("while the button is held") << true << QPoint() << QRect(800, 60, 150, 40);
}

// Something other than the program (a window manager, wine's X11 driver) moves a cover: the next
// press or release puts it back where the program had put it, a drag works from there, and the
// other place is never saved.
void TestPuntero::movida_por_otro() {
    QFETCH(bool, con_el_boton_pulsado);
    QFETCH(QPoint, delta);
    QFETCH(QRect, geometria);
    Entorno e;
    VentanaTapadora* v = e.v1();
    QWidget* win = vista(v).win;
    const QPoint g = win->geometry().topLeft() + QPoint(75, 20);
    if (!con_el_boton_pulsado)
        win->move(0, 0);
    raton(v, QEvent::MouseButtonPress, g, Qt::LeftButton, Qt::LeftButton);
    if (con_el_boton_pulsado)
        win->move(0, 0);
    if (!delta.isNull())
        raton(v, QEvent::MouseMove, g + delta, Qt::NoButton, Qt::LeftButton);
    raton(v, QEvent::MouseButtonRelease, g + delta, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(win->geometry(), geometria);
    QCOMPARE(DatosVentana(e.programa->config, "v1").geometria(), geometria);
    QCOMPARE(cargar_config(e.ruta), e.programa->config);
}

// A cover dragged off every screen, then brought back by the system (as when its screen goes
// away): the place the program gave is lost, so the system's stands and is saved.
void TestPuntero::movida_por_otro_desde_fuera() {
    Entorno e;
    VentanaTapadora* v = e.v1();
    QWidget* win = vista(v).win;
    arrastrar(v, QPoint(75, 20), QPoint(20000, 20000));
    QCOMPARE(win->geometry(), QRect(20800, 20060, 150, 40));
    win->move(100, 100);
    arrastrar(v, QPoint(75, 20), QPoint());
    QCOMPARE(win->geometry(), QRect(100, 100, 150, 40));
    QCOMPARE(DatosVentana(e.programa->config, "v1").geometria(), QRect(100, 100, 150, 40));
}

// Unlike the tests on plain rectangles, these need an application object for their widgets,
// cursors and list of screens.
QTEST_MAIN(TestPuntero)
#include "test_puntero.moc"
