/*
 * Checks how the program handles any number of cover windows: which config records open one, where
 * a new one lands, how covers are deleted, closed, reopened, locked and limited in number. Each
 * test builds an Entorno from config text or its default, drives it through menu actions and
 * simulated mouse gestures, then compares the live windows with the bytes of the config file. The
 * list VENTANAS_ACTIVAS is shared global state, so a program must be gone before its successor is
 * built. Byte comparisons make key order and spacing part of what is tested.
 */
#include "entorno.h"

#include <QScreen>
#include <QWindow>

namespace {

// Keys come out in the order of the global list, so comparing the result checks the order of the
// windows as well as which ones are open.
QStringList claves_activas() {
    QStringList claves;
    for (VentanaTapadora* v : VENTANAS_ACTIVAS)
        claves.append(v->clave());
    return claves;
}

// Gives the text of the first canvas element labelled "cartel", or an empty string when there is
// none, so a missing label shows up as a failed comparison.
QString cartel(VentanaTapadora* v) {
    for (const ElementoLienzo& e : vista(v).canvas->elementos())
        if (e.etiqueta == u"cartel")
            return e.texto;
    return {};
}

// A record as the program writes it.
QByteArray registro(const char* clave, QRect r) {
    // Key order and spacing must match the saved file exactly, because callers compare bytes. The
    // logo is fixed to null, resize to false, and there is no "fija" key, so this only fits a
    // cover with no logo, no resize mode and no saved lock. For example, "v3" with (400, 130, 200,
    // 60) gives w 200, h 60, x 400, y 130.
    return QStringLiteral(R"("%1": {"w": %2, "h": %3, "x": %4, "y": %5, "logo": null, )"
                          R"("resize": false})")
        .arg(clave)
        .arg(r.width())
        .arg(r.height())
        .arg(r.x())
        .arg(r.y())
        .toUtf8();
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows for the one it is named after.
class TestTapas : public QObject {
    Q_OBJECT
private slots:
    void claves_data();
    void claves();
    void anadir_junto_a_la_tapa();
    void anadir_toma_el_numero_libre_mas_bajo();
    void no_mas_de_dieciseis();
    void quitar_esta_tapa();
    void cerrar_y_mostrar_las_cerradas();
    void la_ultima_abierta_termina();
    void lo_compartido_llega_a_todas();
    void fijada_data();
    void fijada();
    void fija_se_guarda_y_vuelve();
};

// Each row holds a file, the keys expected to open as covers, and the key a new cover would take.
// An empty "libre" means that no key is left.
void TestTapas::claves_data() {
    QTest::addColumn<QByteArray>("archivo");
    QTest::addColumn<QStringList>("claves");
    QTest::addColumn<QString>("libre");
    // Only a position is given, so these records also have to work without a size, logo or resize
    // entry.
    const QByteArray r = R"({"x": 5, "y": 5})";
    QTest::newRow("v1 and v2 only")
        << QByteArray(R"({"idioma": "en"})") << QStringList{"v1", "v2"} << "v3";
    QTest::newRow("v3 only") << QByteArray(R"({"v3": )" + r + "}") << QStringList{"v1", "v2", "v3"}
                             << "v4";
    QTest::newRow("v7 alone: the lowest free number is 3")
        << QByteArray(R"({"v7": )" + r + "}") << QStringList{"v1", "v2", "v7"} << "v3";
    QTest::newRow("by number, not by place in the file")
        << QByteArray(R"({"v10": )" + r + R"(, "v4": )" + r + R"(, "v3": )" + r + "}")
        << QStringList{"v1", "v2", "v3", "v4", "v10"} << "v5";
    QTest::newRow("v3 not an object: no cover, and its key stays taken")
        << QByteArray(R"({"v3": "nota", "v4": [1], "v5": null})") << QStringList{"v1", "v2"}
        << "v6";
    // Leading zero, capital letter, trailing letter, minus sign, zero, no digits, and a number too
    // big for a 32-bit int: none opens a cover, and v3 stays free.
    QTest::newRow("keys that only look like covers")
        << QByteArray(R"({"v03": {}, "V3": {}, "v3a": {}, "v-3": {}, "v0": {}, "v": {}, )"
                      R"("v99999999999": {}})")
        << QStringList{"v1", "v2"} << "v3";
    QByteArray diecisiete = "{";
    QStringList dieciseis{"v1", "v2"};
    // The file gets v3 to v17 here and v18 below, while the expected list stops at v16: v1 and v2
    // plus 14 more make 16. Each piece ends in a comma, so the v18 piece has to close the object.
    for (int n = 3; n <= 17; ++n) {
        diecisiete += QStringLiteral(R"("v%1": {}, )").arg(n).toUtf8();
        if (n <= 16)
            dieciseis.append(QStringLiteral("v%1").arg(n));
    }
    diecisiete += R"("v18": {}})";
    QTest::newRow("17 records and more: the first 16 covers, no room for another")
        << diecisiete << dieciseis << QString();
}

// Which records give covers at start-up, in what order, and which key a new one takes.
void TestTapas::claves() {
    QFETCH(QByteArray, archivo);
    QFETCH(QStringList, claves);
    QFETCH(QString, libre);
    const std::optional<Json> config = Json::leer(archivo);
    QVERIFY(config);
    QCOMPARE(claves_de_tapas(*config), claves);
    // With no free key the optional is empty, and value_or turns that into the empty string used
    // in the table.
    QCOMPARE(clave_libre(*config).value_or(QString()), libre);

    // The key functions were checked on the parsed file alone; from here the same expectations are
    // applied to a started program.
    Entorno e(archivo);
    QCOMPARE(claves_activas(), claves);
    for (const QString& clave : claves) {
        VentanaTapadora* v = e.tapa(clave);
        QCOMPARE(vista(v).win->geometry(), DatosVentana(e.programa->config, clave).geometria());
        QVERIFY(vista(v).win->isVisible());
        // The delete entry is missing altogether for v1 and v2, not just disabled, so the lookup
        // must give null for them.
        QCOMPARE(accion(v, "menu_delete") != nullptr, clave != u"v1" && clave != u"v2");
        QCOMPARE(accion(v, "menu_add")->isEnabled(), !libre.isEmpty());
    }
    // Lets the event loop run for a moment, so that a write queued during start-up would show in
    // the comparison below.
    QTest::qWait(20);
    QCOMPARE(e.archivo(), archivo); // nothing is written at start-up
}

void TestTapas::anadir_junto_a_la_tapa() {
    // Window 1 with a logo, resize mode on and locked: the new cover has none of them.
    QImage imagen(40, 20, QImage::Format_RGB32);
    imagen.fill(Qt::red);
    Entorno e;
    const QString logo = e.dir.filePath("logo.png");
    QVERIFY(imagen.save(logo));
    e.escribir(R"({"v1": {"w": 200, "h": 60, "x": 400, "y": 60, "logo": ")" + logo.toUtf8() +
               R"(", "resize": true, "fija": true}, "idioma": "en", "color": "white", )" +
               registro("v2", {700, 60, 150, 40}) + "}");
    // The old program is destroyed first. Assigning directly would build the new one while the old
    // one was still alive, and both would share the global window list.
    e.programa.reset();
    e.programa = std::make_unique<Programa>(cargar_config(e.ruta));
    const QByteArray antes = e.archivo();

    // Right of window 1 is window 2: the new one goes below.
    accion(e.v1(), "menu_add")->trigger();
    VentanaTapadora* v3 = e.tapa("v3");
    QVERIFY(v3);
    // Window 1 covers x 400 to 599. With a gap of 10 the place to its right would start at 610 and
    // be 200 wide, running into window 2 at 700. Below it, y is 60 + 60 + 10 = 130.
    const QRect sitio(400, 130, 200, 60);
    QCOMPARE(vista(v3).win->geometry(), sitio);
    // Saved at once, after the keys already there.
    QCOMPARE(e.archivo(), antes.chopped(1) + ", " + registro("v3", sitio) + "}");
    QCOMPARE(claves_activas(), (QStringList{"v1", "v2", "v3"}));
    QVERIFY(vista(v3).win->isVisible());
    QVERIFY(!vista(v3).resize_mode && !vista(v3).fija && !vista(v3).logo_original);
    QCOMPARE(cartel(v3), "Cover the BPM");
    QCOMPARE(vista(v3).canvas->palette().color(QPalette::Window), QColor(Qt::white));
    QVERIFY(vista(v3).win->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    QVERIFY(accion(v3, "menu_delete"));

    // From the new one: to its right, clear of window 2.
    accion(v3, "menu_add")->trigger();
    QCOMPARE(vista(e.tapa("v4")).win->geometry(), QRect(610, 130, 200, 60));
    // Reading the file back must give the same config as the one in memory, so the two have not
    // drifted apart.
    QCOMPARE(cargar_config(e.ruta), e.programa->config);
}

void TestTapas::anadir_toma_el_numero_libre_mas_bajo() {
    // The text under v3 opens no cover but holds its key, and v4 is in use, so the first new cover
    // must be v5.
    Entorno e(R"({"v2": {"x": 600, "y": 60}, "v4": {"x": 100, "y": 500}, "v3": "nota"})");
    accion(e.v2(), "menu_add")->trigger();
    QVERIFY(e.tapa("v5"));
    QCOMPARE(e.programa->config.buscar(u"v3")->texto(), "nota");
    accion(e.tapa("v4"), "menu_delete")->trigger();
    // Delivers pending deleteLater requests now, because the test does not go back to the event
    // loop between these steps.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    accion(e.v2(), "menu_add")->trigger();
    QVERIFY(e.tapa("v4"));
    // v4 is free again after the deletion and is the lowest such number. The window list is
    // ordered by number, whereas the file keeps the new v4 record at the end, after v5.
    QCOMPARE(claves_activas(), (QStringList{"v1", "v2", "v4", "v5"}));
    // Right of window 2 is window 1; below it is v5 now.
    QVERIFY(e.archivo().endsWith(registro("v5", {600, 110, 150, 40}) + ", " +
                                 registro("v4", {440, 60, 150, 40}) + "}"));
}

void TestTapas::no_mas_de_dieciseis() {
    Entorno e;
    // Fourteen additions, v3 to v16, on top of the two default windows reach the limit of 16.
    for (int n = 3; n <= 16; ++n) {
        QVERIFY(accion(e.v1(), "menu_add")->isEnabled());
        accion(e.v1(), "menu_add")->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QCOMPARE(VENTANAS_ACTIVAS.size(), 16);
    // No two overlap, and all are on the screen.
    const QRect pantalla = QGuiApplication::primaryScreen()->availableGeometry();
    for (VentanaTapadora* a : VENTANAS_ACTIVAS) {
        // Window 2 is exempt from the screen check only; the overlap check still applies to it.
        QVERIFY(pantalla.contains(vista(a).win->geometry()) || a == e.v2());
        for (VentanaTapadora* b : VENTANAS_ACTIVAS)
            QVERIFY(a == b || !vista(a).win->geometry().intersects(vista(b).win->geometry()));
    }
    const QByteArray archivo = e.archivo();
    for (VentanaTapadora* v : VENTANAS_ACTIVAS)
        QVERIFY(!accion(v, "menu_add")->isEnabled());
    // Calls the method directly, past the disabled menu entry, to show that the method itself
    // keeps the limit.
    e.v1()->anadir_tapa();
    QCOMPARE(VENTANAS_ACTIVAS.size(), 16);
    QCOMPARE(e.archivo(), archivo);
    // Deleting one makes room again.
    accion(e.tapa("v9"), "menu_delete")->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(accion(e.v1(), "menu_add")->isEnabled());
}

void TestTapas::quitar_esta_tapa() {
    // v3 stands first in the file and settings sit between the records, so the deletion has to
    // remove one record with its comma and leave every other byte and the order as they were.
    const QByteArray archivo = "{" + registro("v3", {100, 300, 150, 40}) + ", " +
                               registro("v1", {800, 60, 150, 40}) + ", " +
                               registro("v2", {1000, 60, 150, 40}) + R"(, "idioma": "es", )" +
                               R"("color": "black", )" + registro("v4", {100, 400, 150, 40}) + "}";
    Entorno e(archivo);
    accion(e.tapa("v3"), "menu_delete")->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!e.tapa("v3"));
    QCOMPARE(claves_activas(), (QStringList{"v1", "v2", "v4"}));
    QCOMPARE(e.archivo(),
             QByteArray(archivo).replace(registro("v3", {100, 300, 150, 40}) + ", ", ""));
    // Deleted is not closed: it does not come back.
    QVERIFY(!accion(e.v1(), "menu_show_closed")->isEnabled());
    // Called directly because the menu entry is disabled; it must find nothing to reopen.
    e.v1()->mostrar_cerradas();
    QCOMPARE(claves_activas(), (QStringList{"v1", "v2", "v4"}));
    // The first two have no such entry, nor does the call delete them.
    e.v1()->quitar_tapa();
    QVERIFY(e.v1()->abierta());
    QVERIFY(e.programa->config.buscar(u"v1"));
}

void TestTapas::cerrar_y_mostrar_las_cerradas() {
    Entorno e(R"({"v3": {"w": 90, "h": 30, "x": 10, "y": 700, "logo": null, "resize": true, )"
              R"("fija": true}})");
    // Moves window 1 from (800, 60) to (500, 160). The file read next is the baseline, so
    // reopening has to use the dragged position and not the one from start-up.
    arrastrar(e.v1(), {75, 20}, {-300, 100});
    const QByteArray archivo = e.archivo();
    QVERIFY(!accion(e.v2(), "menu_show_closed")->isEnabled());
    e.v2()->mostrar_cerradas();
    QCOMPARE(claves_activas(), (QStringList{"v1", "v2", "v3"}));

    accion(e.tapa("v3"), "menu_close")->trigger();
    // Double-clicking is the second way to close a cover; v3 was closed from its menu, and both
    // must be reopenable.
    doble_clic(e.v1(), {75, 20});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!e.v1() && !e.tapa("v3"));
    QCOMPARE(claves_activas(), QStringList{"v2"});
    QVERIFY(accion(e.v2(), "menu_show_closed")->isEnabled());
    accion(e.v2(), "menu_show_closed")->trigger();

    // Back where they were, as they were saved, and nothing written.
    QCOMPARE(claves_activas(), (QStringList{"v1", "v2", "v3"}));
    QCOMPARE(vista(e.v1()).win->geometry(), QRect(500, 160, 150, 40));
    QCOMPARE(vista(e.tapa("v3")).win->geometry(), QRect(10, 700, 90, 30));
    QVERIFY(vista(e.tapa("v3")).fija && vista(e.tapa("v3")).resize_mode);
    for (VentanaTapadora* v : VENTANAS_ACTIVAS)
        QVERIFY(vista(v).win->isVisible());
    QCOMPARE(e.archivo(), archivo);
    QVERIFY(!accion(e.v2(), "menu_show_closed")->isEnabled());
}

void TestTapas::la_ultima_abierta_termina() {
    Entorno e(R"({"v3": {"x": 10, "y": 700}})");
    accion(e.v1(), "menu_close")->trigger();
    accion(e.v2(), "menu_close")->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(claves_activas(), QStringList{"v3"});
    QVERIFY(accion(e.tapa("v3"), "menu_show_closed")->isEnabled());
    // The zero timer fires only once the event loop is running, so the deletion happens inside it
    // and can end it. v1 and v2 are merely closed, and that must not keep the program going.
    QTimer::singleShot(0, e.tapa("v3"), [&] { accion(e.tapa("v3"), "menu_delete")->trigger(); });
    QVERIFY(termina_el_bucle());
    QVERIFY(!e.archivo().contains("v3"));
}

void TestTapas::lo_compartido_llega_a_todas() {
    Entorno e(R"({"v5": {"x": 10, "y": 700}, "v3": {"x": 10, "y": 650}})");
    // A copy of the list, so the later checks cover the same four windows in the same order. The
    // pointers stay usable because no cover is closed before the quit step at the end.
    const QList<VentanaTapadora*> todas = VENTANAS_ACTIVAS;
    QCOMPARE(todas.size(), 4);
    // Colour is changed from one cover and language from another, then both are checked on all
    // four, so the result cannot depend on which window's menu was used.
    accion(e.tapa("v5"), "color_blanco")->trigger();
    accion(e.tapa("v3"), "lang_en")->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (VentanaTapadora* v : todas) {
        QCOMPARE(vista(v).canvas->palette().color(QPalette::Window), QColor(Qt::white));
        QCOMPARE(cartel(v), "Cover the BPM");
        QCOMPARE(accion(v, "menu_add")->text(), "Add a cover");
    }

    QList<VentanaTapadora*> encima;
    {
        // The replacement hook records the windows in call order. The block ends its life before
        // the next steps, while the list is declared outside so it can still be compared.
        Sustitucion s(gancho_poner_encima, [&](VentanaTapadora* v) { encima.append(v); });
        mantener_encima();
    }
    QCOMPARE(encima, todas);

    accion(e.tapa("v5"), "menu_peek")->trigger();
    for (VentanaTapadora* v : todas)
        QVERIFY(!vista(v).win->isVisible());
    // Polls until every cover is visible again, allowing two seconds beyond the program's own
    // delay.
    QTRY_VERIFY_WITH_TIMEOUT(
        std::all_of(todas.begin(), todas.end(),
                    [](VentanaTapadora* v) { return vista(v).win->isVisible(); }),
        ESPERA_VER_BPM_MS + 2000);

    QTimer::singleShot(0, e.tapa("v3"), [&] { accion(e.tapa("v3"), "menu_quit")->trigger(); });
    QVERIFY(termina_el_bucle());
    QVERIFY(VENTANAS_ACTIVAS.isEmpty());
}

void TestTapas::fijada_data() {
    QTest::addColumn<QString>("gesto");
    QTest::newRow("drag") << "drag";
    QTest::newRow("edge with resize mode on") << "edge";
    QTest::newRow("double-click") << "double-click";
}

// A locked cover takes no left-button gesture and writes nothing; its menu still works.
void TestTapas::fijada() {
    QFETCH(QString, gesto);
    // Resize mode is on so that the edge row tests the lock: the window is 150 wide, and x 148
    // lies at its right edge, where a drag would otherwise resize it.
    const QByteArray archivo = R"({"v1": {"w": 150, "h": 40, "x": 800, "y": 60, "logo": null, )"
                               R"("resize": true, "fija": true}})";
    Entorno e(archivo);
    VentanaTapadora* v = e.v1();
    QVERIFY(vista(v).fija);
    const QRect antes = vista(v).win->geometry();
    if (gesto == u"drag")
        arrastrar(v, {75, 20}, {40, 30});
    else if (gesto == u"edge")
        arrastrar(v, {148, 20}, {40, 0});
    else
        doble_clic(v, {75, 20});
    QVERIFY(v->abierta());
    QVERIFY(!vista(v).dragging);
    QCOMPARE(vista(v).win->geometry(), antes);
    QCOMPARE(e.archivo(), archivo);
    // Hovering over the edge must not show a resize cursor either, although resize mode is still
    // on.
    mover(v, {148, 20});
    QCOMPARE(vista(v).canvas->cursor().shape(), Qt::ArrowCursor);
    QVERIFY(!v->pulsada_hace_poco());

    QTest::mouseClick(vista(v).canvas, Qt::RightButton, {}, {30, 10});
    QTRY_COMPARE(QApplication::activePopupWidget(), vista(v).menu);
    vista(v).menu->close();
    QVERIFY(accion(v, "menu_lock")->isChecked());
    // Resize mode turned off while locked: still the plain arrow.
    accion(v, "menu_resize")->trigger();
    QCOMPARE(vista(v).canvas->cursor().shape(), Qt::ArrowCursor);
    // Unlocking must refresh the cursor by itself, since no mouse move is sent before the check.
    accion(v, "menu_lock")->trigger();
    QVERIFY(!vista(v).fija);
    QCOMPARE(vista(v).canvas->cursor().shape(), Qt::SizeAllCursor);
    // Once a lock has been saved, unlocking stores false and does not drop the key.
    QVERIFY(e.archivo().contains(R"("resize": false, "fija": false})"));
    // The same drag that did nothing while locked now moves the window from (800, 60) to (840,
    // 90), which shows that the gesture itself is valid.
    arrastrar(v, {75, 20}, {40, 30});
    QCOMPARE(vista(v).win->geometry(), antes.translated(40, 30));
}

void TestTapas::fija_se_guarda_y_vuelve() {
    Entorno e;
    arrastrar(e.v2(), {75, 20}, {0, 0});
    // A file that never had a lock keeps none.
    QVERIFY(!e.archivo().contains("fija"));
    accion(e.v2(), "menu_lock")->trigger();
    QVERIFY(vista(e.v2()).fija);
    QCOMPARE(vista(e.v2()).canvas->cursor().shape(), Qt::ArrowCursor);
    // The lock is added as the last key of the window's own record, and the settings after it keep
    // their place.
    QVERIFY(e.archivo().endsWith(
        R"("x": 1000, "y": 60, "logo": null, "resize": false, "fija": true}, "idioma": "es", )"
        R"("color": "black"})"));
    // Changing the language must not lose the check mark on the lock entry, nor spread it to
    // window 1.
    accion(e.v2(), "lang_en")->trigger();
    QVERIFY(accion(e.v2(), "menu_lock")->isChecked());
    QVERIFY(!accion(e.v1(), "menu_lock")->isChecked());

    // The old program and its pending deletions are cleared before the restart, so the lock seen
    // afterwards can only come from the file.
    e.programa.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    e.programa = std::make_unique<Programa>(cargar_config(e.ruta));
    QVERIFY(vista(e.v2()).fija);
    QVERIFY(!vista(e.v1()).fija);
    QVERIFY(accion(e.v2(), "menu_lock")->isChecked());
}

// Supplies main() with an application object. The class is declared in a .cpp file, so its
// generated moc code has to be included after it.
QTEST_MAIN(TestTapas)
#include "test_tapas.moc"
