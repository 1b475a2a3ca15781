/*
 * Runs the whole program against a temporary settings file and checks its covers from start-up to
 * exit: their place, colour and window flags, when they are raised, and what closing writes. Most
 * tests build an Entorno, act on its covers with simulated mouse input or direct calls, and then
 * compare windows, the global VENTANAS_ACTIVAS and the file's bytes. Calls that would raise a
 * window, ask whether it is covered or open a file dialog are replaced by lambdas that count or
 * answer. Two tests need no window: the rate limiter and the missing-component message.
 */
#include "entorno.h"

#include <QDir>
#include <QElapsedTimer>
#include <QWindow>

#include "app/limitador.h"
#include "platform/pila.h"

// Qt Test runs the private slots in the order declared here. A slot whose name ends in _data is
// not a test itself: it fills the table for the slot of the same name, which then runs once for
// each row.
class TestPrograma : public QObject {
    Q_OBJECT
private slots:
    void geometria_y_color_data();
    void geometria_y_color();
    void ventanas_sin_marco_encima_y_sin_foco();
    void registradas_antes_de_la_primera_vuelta();
    void encima_salta_la_ventana_cerrada();
    void encima_cada_dos_segundos();
    void encima_no_tapa_los_menus();
    void encima_no_entre_dos_pulsaciones();
    void limitador_data();
    void limitador();
    void encima_al_cambiar_la_pila();
    void nada_se_escribe_al_arrancar_data();
    void nada_se_escribe_al_arrancar();
    void cerrar_data();
    void cerrar();
    void salir_termina_sin_escribir();
    void config_sin_registros();
    void texto_componente_faltante_data();
    void texto_componente_faltante();
};

void TestPrograma::geometria_y_color_data() {
    QTest::addColumn<QByteArray>("archivo");
    QTest::addColumn<QRect>("g1");
    QTest::addColumn<QRect>("g2");
    QTest::addColumn<QColor>("fondo");
    QTest::newRow("no file") << QByteArray() << QRect(800, 60, 150, 40) << QRect(1000, 60, 150, 40)
                             << QColor(Qt::black);
    // The second record has no width or height and gets the default 150 x 40. Its x of -50 puts
    // part of it left of the origin, and the saved place is still kept.
    QTest::newRow("saved") << QByteArray(R"({"v1": {"w": 300, "h": 100, "x": 10, "y": 20}, )"
                                         R"("v2": {"x": -50, "y": 700}, "color": "white"})")
                           << QRect(10, 20, 300, 100) << QRect(-50, 700, 150, 40)
                           << QColor(Qt::white);
    QTest::newRow("another colour name")
        << QByteArray(R"({"color": "red"})") << QRect(800, 60, 150, 40) << QRect(1000, 60, 150, 40)
        << QColor(Qt::red);
    QTest::newRow("unknown colour shows black")
        << QByteArray(R"({"color": "nocolor"})") << QRect(800, 60, 150, 40)
        << QRect(1000, 60, 150, 40) << QColor(Qt::black);
}

void TestPrograma::geometria_y_color() {
    QFETCH(QByteArray, archivo);
    QFETCH(QRect, g1);
    QFETCH(QRect, g2);
    QFETCH(QColor, fondo);
    Entorno e(archivo);
    QCOMPARE(vista(e.v1()).win->geometry(), g1);
    QCOMPARE(vista(e.v2()).win->geometry(), g2);
    for (VentanaTapadora* v : {e.v1(), e.v2()}) {
        QVERIFY(vista(v).win->isVisible());
        QCOMPARE(vista(v).canvas->geometry(), QRect(QPoint(0, 0), vista(v).win->size()));
        QCOMPARE(vista(v).canvas->palette().color(QPalette::Window), fondo);
        QCOMPARE(vista(v).win->palette().color(QPalette::Window), fondo);
        // The palette only says what should be painted, so a pixel of the rendered window is
        // checked as well.
        const QImage pantalla = vista(v).win->grab().toImage();
        QCOMPARE(pantalla.pixelColor(1, 1), fondo);
    }
}

void TestPrograma::ventanas_sin_marco_encima_y_sin_foco() {
    Entorno e;
    for (VentanaTapadora* v : {e.v1(), e.v2()}) {
        const Qt::WindowFlags f = vista(v).win->windowFlags();
        QVERIFY(vista(v).win->isWindow());
        QVERIFY(f.testFlag(Qt::FramelessWindowHint));
        QVERIFY(f.testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(f.testFlag(Qt::WindowDoesNotAcceptFocus));
        // Window types share bits: testFlag(Qt::Tool) would also pass for Qt::SplashScreen, which
        // contains them all. Comparing the whole type mask accepts Tool alone.
        QCOMPARE(f & Qt::WindowType_Mask, Qt::Tool);
        QVERIFY(vista(v).win->testAttribute(Qt::WA_ShowWithoutActivating));
        // Only the program sets the size.
        QCOMPARE(vista(v).win->windowHandle()->minimumSize(), vista(v).win->size());
        QCOMPARE(vista(v).win->windowHandle()->maximumSize(), vista(v).win->size());
    }
    // A drag of no distance from the middle of the 150 x 40 cover: a press and release that must
    // neither activate the window nor give it the focus.
    arrastrar(e.v1(), {75, 20}, {0, 0});
    QCOMPARE(QApplication::activeWindow(), nullptr);
    QCOMPARE(QApplication::focusWidget(), nullptr);
}

void TestPrograma::registradas_antes_de_la_primera_vuelta() {
    QList<VentanaTapadora*> llamadas;
    QList<QList<VentanaTapadora*>> registradas;
    // In place before the program is built, or the calls made during start-up would be missed.
    // Each call copies the list as it stands then, so a cover raised before both were registered
    // would show as a shorter list.
    Sustitucion encima(gancho_poner_encima, [&](VentanaTapadora* v) {
        llamadas.append(v);
        registradas.append(VENTANAS_ACTIVAS);
    });
    Entorno e;
    QCOMPARE(llamadas, (QList<VentanaTapadora*>{e.v1(), e.v2()}));
    for (const auto& lista : registradas)
        QCOMPARE(lista, (QList<VentanaTapadora*>{e.v1(), e.v2()}));
}

void TestPrograma::encima_salta_la_ventana_cerrada() {
    Entorno e;
    QList<VentanaTapadora*> llamadas;
    Sustitucion encima(gancho_poner_encima, [&](VentanaTapadora* v) { llamadas.append(v); });
    // Taken now because the expected list needs the pointer after the first cover has closed.
    VentanaTapadora* v2 = e.v2();
    e.v1()->cerrar_ventana();
    mantener_encima(); // closed, not yet deleted
    // Closing only asks for deletion with deleteLater; this carries it out without running the
    // rest of the event loop. The cover is a child of its window and goes with it, which makes
    // e.v1() null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!e.v1());
    mantener_encima(); // deleted
    QCOMPARE(llamadas, (QList<VentanaTapadora*>{v2, v2}));
}

void TestPrograma::encima_cada_dos_segundos() {
    Entorno e;
    int llamadas = 0;
    Sustitucion encima(gancho_poner_encima, [&](VentanaTapadora*) { ++llamadas; });
    // One turn of the timer makes two calls, one for each cover. None may come in the first 1.5 s
    // and both must come in the next 1.5 s, which ends before a second turn at 4 s could add two
    // more.
    QTest::qWait(1500);
    QCOMPARE(llamadas, 0);
    QTRY_COMPARE_WITH_TIMEOUT(llamadas, 2, 1500);
}

void TestPrograma::encima_no_tapa_los_menus() {
    Entorno e;
    int llamadas = 0;
    Sustitucion encima(gancho_poner_encima, [&](VentanaTapadora*) { ++llamadas; });
    vista(e.v1()).menu->popup(vista(e.v1()).win->geometry().center());
    QTRY_VERIFY(QApplication::activePopupWidget());
    mantener_encima();
    QCOMPARE(llamadas, 0);
    vista(e.v1()).menu->close();
    QTRY_VERIFY(!QApplication::activePopupWidget());

    Sustitucion dialogo(pedir_archivo, [&](QWidget*, const QString&, const QString&) {
        mantener_encima();
        return QString();
    });
    e.v1()->insertar_logo();
    QCOMPARE(llamadas, 0);
    mantener_encima();
    QCOMPARE(llamadas, 2);
}

// Not between the two presses of a double-click, nor while the button is held.
void TestPrograma::encima_no_entre_dos_pulsaciones() {
    Entorno e;
    int llamadas = 0;
    Sustitucion encima(gancho_poner_encima, [&](VentanaTapadora*) { ++llamadas; });
    const QPoint g = vista(e.v2()).win->geometry().center();
    // The press is on the second cover alone, yet neither cover may be raised: one of them coming
    // up could put itself between the pointer and the window being clicked.
    raton(e.v2(), QEvent::MouseButtonPress, g, Qt::LeftButton, Qt::LeftButton);
    raton(e.v2(), QEvent::MouseButtonRelease, g, Qt::LeftButton, Qt::NoButton);
    mantener_encima();
    QCOMPARE(llamadas, 0);
    // Once the double-click time is over, the covers come back on top.
    QTRY_VERIFY_WITH_TIMEOUT((mantener_encima(), llamadas > 0),
                             4 * QApplication::doubleClickInterval());

    llamadas = 0;
    raton(e.v2(), QEvent::MouseButtonPress, g, Qt::LeftButton, Qt::LeftButton);
    QElapsedTimer sostenido;
    sostenido.start();
    // Holds the button until the double-click time has run out, so that only the press still being
    // held, `dragging` in pulsada_hace_poco, can keep the covers back.
    while (sostenido.elapsed() <= QApplication::doubleClickInterval())
        QTest::qWait(50);
    mantener_encima();
    QCOMPARE(llamadas, 0);
    raton(e.v2(), QEvent::MouseButtonRelease, g, Qt::LeftButton, Qt::NoButton);
    // The time is counted from the press, not from the release, and is already over, so both
    // covers are raised at once.
    mantener_encima();
    QCOMPARE(llamadas, 2);
}

// At most 3 answers in any 1000 ms: the times given, then how long the next one waits.
void TestPrograma::limitador_data() {
    QTest::addColumn<QList<qint64>>("dadas");
    QTest::addColumn<qint64>("ahora");
    QTest::addColumn<qint64>("espera");
    QTest::newRow("none yet") << QList<qint64>{} << qint64(0) << qint64(0);
    QTest::newRow("under the limit") << QList<qint64>{0, 10} << qint64(20) << qint64(0);
    // The wait lasts until the oldest of the last three answers is 1000 ms old: given at 0 and
    // asked at 30, that leaves 970.
    QTest::newRow("at the limit: until the oldest is a window old")
        << QList<qint64>{0, 10, 20} << qint64(30) << qint64(970);
    // An answer exactly 1000 ms old no longer counts.
    QTest::newRow("the oldest just out of the window")
        << QList<qint64>{0, 10, 20} << qint64(1000) << qint64(0);
    // The last three are 1000, 1100 and 1200. The first of them leaves the window at 2000, and
    // 2000 - 1250 gives 750.
    QTest::newRow("a fight: only the last three count")
        << QList<qint64>{0, 100, 200, 1000, 1100, 1200} << qint64(1250) << qint64(750);
}

void TestPrograma::limitador() {
    QFETCH(QList<qint64>, dadas);
    QFETCH(qint64, ahora);
    QFETCH(qint64, espera);
    Limitador l(3, 1000);
    for (const qint64 t : dadas)
        l.anotar(t);
    QCOMPARE(l.espera(ahora), espera);
}

// A restack the system reports puts the covers back at once, not at the next turn of the timer,
// only when one of them is under another window, and at most RESPUESTAS_POR_SEGUNDO times a
// second however often it comes.
void TestPrograma::encima_al_cambiar_la_pila() {
    Entorno e;
    int llamadas = 0;
    bool tapada = false;
    Sustitucion encima(gancho_poner_encima, [&](VentanaTapadora*) { ++llamadas; });
    Sustitucion debajo(gancho_tapada, [&](VentanaTapadora*) { return tapada; });
    // The watcher is found among the root's children so that the test can emit its signal itself,
    // without a real change in the window stack.
    auto* vigia = e.programa->root->findChild<VigiaPila*>();
    QVERIFY(vigia);

    // No cover is under another window yet, so the report must be ignored.
    emit vigia->cambiada();
    QTest::qWait(50);
    QCOMPARE(llamadas, 0);

    tapada = true;
    QElapsedTimer reloj;
    reloj.start();
    emit vigia->cambiada();
    // The limit of 100 ms is far below the two-second period, so a pass means that the signal was
    // answered and not that the timer came round.
    QTRY_COMPARE_WITH_TIMEOUT(llamadas, 2, 100);

    // A window that puts itself back on top every 20 ms for 1.5 s.
    llamadas = 0;
    reloj.restart();
    while (reloj.elapsed() < 1500) {
        emit vigia->cambiada();
        QTest::qWait(20);
    }
    // An answer raises both covers, hence the half. The 1.5 s of about 75 reports reach into a
    // second one-second window: at least one full quota must have been used, and no more than two.
    const int respuestas = llamadas / 2;
    QVERIFY2(respuestas >= RESPUESTAS_POR_SEGUNDO && respuestas <= 2 * RESPUESTAS_POR_SEGUNDO,
             qPrintable(QString::number(respuestas)));
}

void TestPrograma::nada_se_escribe_al_arrancar_data() {
    QTest::addColumn<QByteArray>("archivo");
    QTest::newRow("no file") << QByteArray();
    QTest::newRow("invalid file") << QByteArray("{no es JSON");
    QTest::newRow("defaults filled in") << QByteArray(R"({"idioma": "en"})");
    // The path stays in the file although the image cannot be loaded: a failed load must not clear
    // the setting.
    QTest::newRow("logo that fails to load") << QByteArray(R"({"v1": {"logo": "/no/existe.png"}})");
}

void TestPrograma::nada_se_escribe_al_arrancar() {
    QFETCH(QByteArray, archivo);
    Entorno e(archivo);
    // Lets the event loop turn, so that a write put off until after construction would show.
    QTest::qWait(50);
    // A null byte array stands for no file at all, which must still not exist after start-up;
    // otherwise the bytes must be exactly those given, even when they are not valid JSON.
    QCOMPARE(e.hay_archivo(), !archivo.isNull());
    QCOMPARE(e.archivo(), archivo.isNull() ? QByteArray() : archivo);
}

void TestPrograma::cerrar_data() {
    QTest::addColumn<QString>("como");
    QTest::newRow("double-click") << "double-click";
    QTest::newRow("menu") << "menu";
    QTest::newRow("window system") << "window system";
}

namespace {

// Closes `v` one of the ways a user can. The first click of a double-click is an ordinary click
// and saves the geometry; the file is removed before the last release, so that only what closing
// itself writes remains.
void cerrar_por(const QString& como, Entorno& e, VentanaTapadora* v) {
    if (como == u"menu") {
        accion(v, "menu_close")->trigger();
    } else if (como == u"window system") {
        // Sends the window a Close event, which the cover's event filter takes and turns into
        // cerrar_ventana.
        vista(v).win->close();
    } else {
        doble_clic(v, {75, 20}, [&] {
            // The first click has just saved, so the file must match the settings in memory.
            // Closing takes the cover's event filters off, so the last release finds no handler
            // that could write the file again.
            QCOMPARE(e.archivo(), e.programa->config.escribir());
            QFile::remove(e.ruta);
        });
    }
}

} // namespace

void TestPrograma::cerrar() {
    QFETCH(QString, como);
    Entorno e;
    VentanaTapadora* v2 = e.v2();
    cerrar_por(como, e, e.v1());
    // The cover is closed but not yet deleted, as the event loop has not run since; that is why it
    // can still be asked.
    QVERIFY(!e.v1()->abierta());
    QVERIFY(!vista(e.v1()).win->isVisible());
    QCOMPARE(VENTANAS_ACTIVAS, QList<VentanaTapadora*>{v2});
    QVERIFY(!e.hay_archivo());

    // The other one keeps working; its corner timers and the closed window's are harmless.
    arrastrar(v2, {75, 20}, {10, 10});
    QCOMPARE(vista(v2).win->pos(), QPoint(1010, 70));
    // Longer than the 500 ms of the later corner timer, so both timers of each cover have come
    // due, and the closed window has been deleted, before the next check.
    QTest::qWait(600);
    QVERIFY(!e.v1());

    // Closing the last one ends the program, still writing nothing.
    QFile::remove(e.ruta);
    // The close is queued to run inside the event loop, because QCoreApplication::quit does
    // nothing when no loop is running. The file is removed first, since the drag above saved it.
    QTimer::singleShot(0, v2, [&] { cerrar_por(como, e, v2); });
    QVERIFY(termina_el_bucle());
    QVERIFY(VENTANAS_ACTIVAS.isEmpty());
    QVERIFY(!e.hay_archivo());
}

void TestPrograma::salir_termina_sin_escribir() {
    Entorno e(R"({"idioma": "en"})");
    // Moves the cover from its default x of 800 to 805 and saves it on release. That gives the
    // file a known content to compare with after leaving.
    arrastrar(e.v1(), {75, 20}, {5, 0});
    const QByteArray guardado = e.archivo();
    QVERIFY(guardado.contains(R"("x": 805)"));
    vista(e.v1()).win->move(0, 0); // not saved: no release
    QTimer::singleShot(0, e.v2(), [&] { e.v2()->salir_del_programa(); });
    QVERIFY(termina_el_bucle());
    QVERIFY(VENTANAS_ACTIVAS.isEmpty());
    QCOMPARE(e.archivo(), guardado);
}

void TestPrograma::config_sin_registros() {
    // A Config that did not come through cargar_config: each window adds its record when it
    // first writes it, and the other window's record must survive that.
    QTemporaryDir dir;
    // Set before the program is built, so that its saves go to the temporary folder.
    const RutaConfig ruta_config(dir.filePath("cubretempo_config.json"));
    Programa p(Json::objeto());
    QCOMPARE(vista(p.tapas.tapa("v1")).win->geometry(), QRect(800, 60, 150, 40));
    QCOMPARE(vista(p.tapas.tapa("v2")).win->geometry(), QRect(1000, 60, 150, 40));
    QCOMPARE(p.idioma_var.valor(), "es");
    QCOMPARE(p.color_var.valor(), "black");
    // The two covers save in turn, and the last save is by the first one: 800 + 10 + 10 gives x
    // 820, while the second's y of 60 + 10 must still be there afterwards.
    arrastrar(p.tapas.tapa("v1"), {75, 20}, {10, 0});
    arrastrar(p.tapas.tapa("v2"), {75, 20}, {0, 10});
    arrastrar(p.tapas.tapa("v1"), {75, 20}, {10, 0});
    QCOMPARE(DatosVentana(p.config, "v1").geometria(), QRect(820, 60, 150, 40));
    QCOMPARE(DatosVentana(p.config, "v2").geometria(), QRect(1000, 70, 150, 40));
    QFile archivo(CONFIG_PATH());
    QVERIFY(archivo.open(QIODevice::ReadOnly));
    QCOMPARE(archivo.readAll(), p.config.escribir());
}

void TestPrograma::texto_componente_faltante_data() {
    QTest::addColumn<QByteArray>("comando");
    QTest::addColumn<QString>("ultima");
    QTest::addColumn<QString>("nombrada");
    QTest::newRow("install command") << QByteArray("sudo apt-get install --reinstall libqt6gui6")
                                     << "    sudo apt-get install --reinstall libqt6gui6"
                                     << "biblioteca";
    // With no command the message names the folder beside the executable. The path has a space and
    // a letter outside ASCII, both of which must come through unchanged, and the expected text
    // uses the platform's own separators.
    QTest::newRow("plugins beside the executable")
        << QByteArray() << "    " + QDir::toNativeSeparators("/opt/c\u00fabre tempo/imageformats")
        << "carpeta imageformats";
}

// Spanish, English, an empty line, then the indented one.
void TestPrograma::texto_componente_faltante() {
    QFETCH(QByteArray, comando);
    QFETCH(QString, ultima);
    QFETCH(QString, nombrada);
    // The leading :: reaches the program's function; without it the name would mean this test
    // method. A null command is passed on as a null pointer, which selects the message about the
    // folder.
    const QStringList lineas =
        ::texto_componente_faltante(comando.isNull() ? nullptr : comando.constData(),
                                    "/opt/c\u00fabre tempo/cubretempo.exe")
            .split('\n');
    // The count is checked first, as the lines below are read by index.
    QCOMPARE(lineas.size(), 4);
    QVERIFY(lineas[0].startsWith("cubretempo necesita"));
    QVERIFY(lineas[0].contains(nombrada));
    QVERIFY(lineas[1].startsWith("cubretempo needs"));
    QCOMPARE(lineas[2], QString());
    QCOMPARE(lineas[3], ultima);
}

QTEST_MAIN(TestPrograma)
#include "test_programa.moc"
