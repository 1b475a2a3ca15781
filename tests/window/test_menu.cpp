/*
 * Drives the cover windows' context menu and the peeks that hide the covers for a while, and
 * checks what the user would see and what the settings file holds. A test builds an Entorno, often
 * from JSON text for that file, triggers menu actions or emits key signals, then reads widgets
 * through vista() and the bytes through archivo(). Language and color changes made from one cover
 * must show up in the others. Menus and covers may be destroyed through deferred deletion, so
 * several tests flush those events before they look. Peek tests run in real time and wait for
 * ESPERA_VER_BPM_MS.
 */
#include "entorno.h"

#include "platform/tecla_peek.h"
#include "window/vistazo.h"

#include <QCloseEvent>
#include <QMenu>
#include <QWindow>

#include <algorithm>

namespace {

// One menu entry reduced to what the order test compares, so that expected and real menus can be
// written as plain lists.
struct Entrada {
    QString nombre; // object name, empty for a separator
    QString tipo;   // "command", "check", "separator", "submenu"
};

QList<Entrada> entradas(QMenu* menu) {
    QList<Entrada> lista;
    for (QAction* a : menu->actions()) {
        // The separator test comes first so that separators get an empty name. For a submenu the
        // name is taken from the QMenu, not from the action that opens it, because submenu() looks
        // menus up by that same name.
        if (a->isSeparator())
            lista.append({QString(), "separator"});
        else if (a->menu())
            lista.append({a->menu()->objectName(), "submenu"});
        else
            lista.append({a->objectName(), a->isCheckable() ? "check" : "command"});
    }
    return lista;
}

// Texts in display order without separators, so a label's index here can be lower than its
// action's index in the menu.
QStringList etiquetas(QMenu* menu) {
    QStringList lista;
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            lista.append(a->text());
    return lista;
}

// Gives null when no menu below the main one has that object name; the callers use the result
// without a check, so a renamed submenu crashes the test rather than failing it.
QMenu* submenu(VentanaTapadora* v, const QString& nombre) {
    return vista(v).menu->findChild<QMenu*>(nombre);
}

// Text of the first canvas element labelled "cartel", or an empty string if there is none, which
// then fails the comparison with the expected text.
QString cartel(VentanaTapadora* v) {
    for (const ElementoLienzo& e : vista(v).canvas->elementos())
        if (e.etiqueta == u"cartel")
            return e.texto;
    return {};
}

} // namespace

// Slots share no fixture object: each test builds its own Entorno, so the settings text it starts
// from is visible at its top.
class TestMenu : public QObject {
    Q_OBJECT
private slots:
    void entradas_en_orden();
    void etiquetas_data();
    void etiquetas();
    void idioma_desde_la_ventana_2();
    void mismo_color_guarda_otra_vez();
    void color_otro_no_marca_ninguno();
    void idioma_conserva_el_modo_resize();
    void tras_cerrar_la_1_solo_cambia_la_2();
    void resize_desde_el_menu();
    void salir_desde_el_menu();
    void clic_derecho_abre_el_menu_en_el_puntero();
    void ver_los_bpm_y_vuelven_como_estaban();
    void cerrar_durante_ver_los_bpm();
    void salir_durante_ver_los_bpm();
    void tecla_peek_elegida_data();
    void tecla_peek_elegida();
    void tecla_retenida_esconde_y_devuelve();
    void vistazos_seguidos();
    void vistazo_durante_un_arrastre_data();
    void vistazo_durante_un_arrastre();
};

void TestMenu::entradas_en_orden() {
    // The v3 member gives the test a third cover, needed below because its menu has one entry more
    // than the first two.
    Entorno e(R"({"v3": {"x": 10, "y": 500}})");
    QMenu* menu = vista(e.v1()).menu;
    QVERIFY(!menu->isTearOffEnabled());
    QList<Entrada> esperadas = {
        {"menu_resize", "check"},
        {"", "separator"},
        {"menu_insert_logo", "command"},
        {"menu_remove_logo", "command"},
        {"", "separator"},
        {"menu_color", "submenu"},
        {"menu_language", "submenu"},
        {"menu_peek_key", "submenu"},
        {"", "separator"},
        {"menu_show_closed", "command"},
        {"menu_lock", "check"},
        {"menu_add", "command"},
        {"", "separator"},
        {"menu_peek", "command"},
        {"menu_close", "command"},
        {"menu_quit", "command"},
    };
    const QList<Entrada> reales = entradas(menu);
    // Sizes are compared first because QCOMPARE leaves the slot on failure, which keeps the loop
    // from indexing past the shorter list.
    QCOMPARE(reales.size(), esperadas.size());
    for (qsizetype i = 0; i < reales.size(); ++i) {
        QCOMPARE(reales[i].nombre, esperadas[i].nombre);
        QCOMPARE(reales[i].tipo, esperadas[i].tipo);
    }
    // Beyond the first two covers, delete follows add.
    esperadas.insert(12, {"menu_delete", "command"});
    const QList<Entrada> de_la_3 = entradas(vista(e.tapa("v3")).menu);
    QCOMPARE(de_la_3.size(), esperadas.size());
    for (qsizetype i = 0; i < de_la_3.size(); ++i)
        QCOMPARE(de_la_3[i].nombre, esperadas[i].nombre);
    // Each submenu must hold exactly these choices in this order, and each choice must sit in an
    // exclusive group so that checking one unchecks the others.
    for (const auto& [nombre, hijos] :
         {std::pair{"menu_color", QStringList{"color_blanco", "color_negro"}},
          std::pair{"menu_language", QStringList{"lang_es", "lang_en"}},
          std::pair{"menu_peek_key", QStringList{"tecla_ralt", "tecla_rctrl", "tecla_scrolllock",
                                                 "tecla_pause", "tecla_none"}}}) {
        QMenu* sub = submenu(e.v1(), nombre);
        QVERIFY(!sub->isTearOffEnabled());
        QStringList nombres;
        for (QAction* a : sub->actions()) {
            // Where no key can be watched, the submenu says so first.
            if (!a->isCheckable()) {
                // An entry that can't be checked is allowed in the key submenu alone: either a
                // separator or the disabled notice, and the notice only when hay_tecla() is false.
                QCOMPARE(nombre, "menu_peek_key");
                if (a->isSeparator())
                    continue;
                QVERIFY(!Vistazo::del_programa()->hay_tecla());
                QVERIFY(!a->isEnabled());
                continue;
            }
            QVERIFY(a->isEnabled());
            nombres.append(a->objectName());
            QVERIFY(a->isCheckable());
            QVERIFY(a->actionGroup() && a->actionGroup()->isExclusive());
        }
        QCOMPARE(nombres, hijos);
    }
}

void TestMenu::etiquetas_data() {
    QTest::addColumn<QString>("idioma");
    QTest::addColumn<QStringList>("principal");
    QTest::addColumn<QStringList>("colores");
    // Holds the five key names followed by the notice as sixth text; etiquetas() splits them, as
    // the notice is shown only on some systems.
    QTest::addColumn<QStringList>("teclas");
    QTest::newRow("es") << "es"
                        << QStringList{"Redimensionar bordes",
                                       "Insertar logo...",
                                       "Quitar logo",
                                       "Color de la ventana",
                                       "Idioma / Language",
                                       "Tecla para ver los BPM",
                                       "Mostrar las tapas cerradas",
                                       "Fijar en su sitio",
                                       "A\u00f1adir una tapa",
                                       "Ver los BPM 3 s",
                                       "Cerrar esta ventana",
                                       "Salir del programa"}
                        << QStringList{"Blanco", "Negro"}
                        << QStringList{"Alt derecha", "Ctrl derecha",
                                       "Bloq Despl",  "Pausa",
                                       "Ninguna",     "Este sistema no deja vigilar teclas"};
    QTest::newRow("en") << "en" << QStringList{"Resize borders",     "Insert logo...",
                                               "Remove logo",        "Window color",
                                               "Idioma / Language",  "Peek key",
                                               "Show closed covers", "Lock in place",
                                               "Add a cover",        "Peek at the BPM (3 s)",
                                               "Close this window",  "Quit the program"}
                        << QStringList{"White", "Black"}
                        << QStringList{"Right Alt",   "Right Ctrl",
                                       "Scroll Lock", "Pause",
                                       "None",        "This system lets no key be watched"};
}

void TestMenu::etiquetas() {
    QFETCH(QString, idioma);
    QFETCH(QStringList, principal);
    QFETCH(QStringList, colores);
    QFETCH(QStringList, teclas);
    Entorno e(QStringLiteral(R"({"idioma": "%1"})").arg(idioma).toUtf8());
    // The leading :: picks the helper at file level; inside this class the plain name means the
    // test slot itself.
    QCOMPARE(::etiquetas(vista(e.v1()).menu), principal);
    QCOMPARE(::etiquetas(submenu(e.v1(), "menu_color")), colores);
    // The notice where no key can be watched comes first.
    QStringList en_el_submenu = teclas.mid(0, 5);
    // With no key to watch, the expected list is the notice plus five names, otherwise the five
    // names alone. The separator in that submenu plays no part, since the helper skips it.
    if (!Vistazo::del_programa()->hay_tecla())
        en_el_submenu.prepend(teclas.last());
    QCOMPARE(::etiquetas(submenu(e.v1(), "menu_peek_key")), en_el_submenu);
    // Language names are the same in both rows: each language is written in its own tongue
    // whatever the current one is.
    QCOMPARE(::etiquetas(submenu(e.v1(), "menu_language")),
             (QStringList{QString::fromUtf8("Espa\xc3\xb1ol"), "English"}));
    QVERIFY(accion(e.v1(), idioma == u"es" ? "lang_es" : "lang_en")->isChecked());
    // The file given to Entorno has no color, so black is the default being checked here.
    QVERIFY(accion(e.v1(), "color_negro")->isChecked());
    QVERIFY(!accion(e.v1(), "color_blanco")->isChecked());
}

void TestMenu::idioma_desde_la_ventana_2() {
    Entorno e;
    accion(e.v2(), "lang_en")->trigger();
    // A language change builds new menus and leaves the old ones to deferred deletion. Without
    // this flush the old menu could still be a child of the window and the count of one below
    // would fail.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (VentanaTapadora* v : {e.v1(), e.v2()}) {
        QCOMPARE(accion(v, "menu_quit")->text(), "Quit the program");
        QCOMPARE(accion(v, "menu_peek")->text(), "Peek at the BPM (3 s)");
        QVERIFY(accion(v, "lang_en")->isChecked());
        QVERIFY(!accion(v, "lang_es")->isChecked());
        QCOMPARE(cartel(v), "Cover the BPM");
        QCOMPARE(vista(v).menu->parent(), vista(v).win);
        // Direct children only: submenus hang deeper, under the main menu, and would otherwise be
        // counted too.
        QCOMPARE(vista(v).win->findChildren<QMenu*>(Qt::FindDirectChildrenOnly).size(), 1);
    }
    // The color was never chosen here, yet the save writes the default next to the language.
    QVERIFY(e.archivo().endsWith(R"("idioma": "en", "color": "black"})"));

    // Now from the other cover, to show that the change travels both ways and can be undone.
    accion(e.v1(), "lang_es")->trigger();
    QCOMPARE(cartel(e.v2()), "Tapa los BPM");
    QVERIFY(accion(e.v2(), "lang_es")->isChecked());
    QVERIFY(e.archivo().endsWith(R"("idioma": "es", "color": "black"})"));
}

void TestMenu::mismo_color_guarda_otra_vez() {
    Entorno e(R"({"color": "white"})");
    QVERIFY(accion(e.v1(), "color_blanco")->isChecked());
    // With the file gone, its return after the trigger proves that choosing the color already in
    // use still saves.
    QFile::remove(e.ruta);
    accion(e.v1(), "color_blanco")->trigger();
    QVERIFY(accion(e.v1(), "color_blanco")->isChecked());
    // The color was in the loaded text and keeps its place ahead of v1; a file started from
    // nothing has it at the end, as the language test shows.
    QVERIFY(e.archivo().startsWith(R"({"color": "white", "v1": )"));

    accion(e.v1(), "color_negro")->trigger();
    QVERIFY(accion(e.v2(), "color_negro")->isChecked());
    QVERIFY(!accion(e.v2(), "color_blanco")->isChecked());
    for (VentanaTapadora* v : {e.v1(), e.v2()}) {
        QCOMPARE(vista(v).canvas->palette().color(QPalette::Window), QColor(Qt::black));
        // The palette alone would not prove what is painted, so a pixel near the corner of the
        // grabbed window is read as well.
        QCOMPARE(vista(v).win->grab().toImage().pixelColor(1, 1), QColor(Qt::black));
    }
    QVERIFY(e.archivo().startsWith(R"({"color": "black", "v1": )"));
}

// A color that matches neither entry leaves both unchecked; an exclusive group allows that as long
// as nothing in it has been checked.
void TestMenu::color_otro_no_marca_ninguno() {
    Entorno e(R"({"color": "red"})");
    for (VentanaTapadora* v : {e.v1(), e.v2()}) {
        QVERIFY(!accion(v, "color_blanco")->isChecked());
        QVERIFY(!accion(v, "color_negro")->isChecked());
    }
}

void TestMenu::idioma_conserva_el_modo_resize() {
    // Only the second cover starts in resize mode, so a rebuild that reset the mode, or copied it
    // between covers, would be noticed.
    Entorno e(R"({"v2": {"resize": true}})");
    QVERIFY(accion(e.v2(), "menu_resize")->isChecked());
    QVERIFY(!accion(e.v1(), "menu_resize")->isChecked());
    accion(e.v1(), "lang_en")->trigger();
    QVERIFY(!vista(e.v1()).resize_mode);
    QVERIFY(vista(e.v2()).resize_mode);
    // The check marks belong to the new menus, so they must be set again from each cover's
    // resize_mode.
    QVERIFY(!accion(e.v1(), "menu_resize")->isChecked());
    QVERIFY(accion(e.v2(), "menu_resize")->isChecked());
}

void TestMenu::tras_cerrar_la_1_solo_cambia_la_2() {
    Entorno e;
    // Taken before the close, so the rest of the test works on the survivor without asking Entorno
    // for it again.
    VentanaTapadora* v2 = e.v2();
    accion(e.v1(), "menu_close")->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!e.v1());
    accion(v2, "lang_en")->trigger();
    accion(v2, "color_blanco")->trigger();
    // Flushes what the language change left pending, so a leftover reference to the closed cover
    // or to an old menu would have its chance to do harm before the checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(cartel(v2), "Cover the BPM");
    QCOMPARE(vista(v2).canvas->palette().color(QPalette::Window), QColor(Qt::white));
    QVERIFY(e.archivo().endsWith(R"("idioma": "en", "color": "white"})"));
}

void TestMenu::resize_desde_el_menu() {
    Entorno e;
    accion(e.v1(), "menu_resize")->trigger();
    QVERIFY(vista(e.v1()).resize_mode);
    QVERIFY(e.archivo().contains(R"("x": 800, "y": 60, "logo": null, "resize": true})"));
    // The grab point is 3 pixels inside the right edge of a 150 wide cover, so pulling it 50 to
    // the right gives 200. In normal mode a drag moves the cover instead.
    arrastrar(e.v1(), {147, 20}, {50, 0});
    QCOMPARE(vista(e.v1()).win->width(), 200);
    accion(e.v1(), "menu_resize")->trigger();
    QVERIFY(!vista(e.v1()).resize_mode);
    // The move cursor must come back with normal mode, even though the pointer was last used on an
    // edge.
    QCOMPARE(vista(e.v1()).canvas->cursor().shape(), Qt::SizeAllCursor);
}

void TestMenu::salir_desde_el_menu() {
    Entorno e;
    accion(e.v2(), "lang_en")->trigger();
    const QByteArray guardado = e.archivo();
    // A zero timer fires once the event loop runs, so the quit happens inside the loop that
    // termina_el_bucle() waits on.
    QTimer::singleShot(0, e.v1(), [&] {
        // Quit from a menu rebuilt by a language change: the old menus are still pending.
        accion(e.v1(), "lang_es")->trigger();
        // The change to Spanish has just saved the file, so the English text is put back. If
        // quitting saved anything, the language would differ and the last comparison would fail.
        e.escribir(guardado);
        accion(e.v1(), "menu_quit")->trigger();
    });
    QVERIFY(termina_el_bucle());
    QVERIFY(VENTANAS_ACTIVAS.isEmpty());
    QCOMPARE(e.archivo(), guardado);
}

void TestMenu::clic_derecho_abre_el_menu_en_el_puntero() {
    const QByteArray archivo = R"({"v1": {"x": 100, "y": 50}})";
    Entorno e(archivo);
    // The cover is at (100, 50) and the click at (30, 10) inside it, so the menu must open at
    // (130, 60) on the screen.
    QTest::mouseClick(vista(e.v1()).canvas, Qt::RightButton, {}, {30, 10});
    QTRY_COMPARE(QApplication::activePopupWidget(), vista(e.v1()).menu);
    QCOMPARE(vista(e.v1()).menu->pos(), QPoint(130, 60));
    QVERIFY(!vista(e.v1()).dragging);
    // Opening the menu must not count as a drag, nor save anything.
    QCOMPARE(e.archivo(), archivo);
    vista(e.v1()).menu->close();
}

void TestMenu::ver_los_bpm_y_vuelven_como_estaban() {
    Entorno e(R"({"v1": {"w": 200, "h": 60, "x": 100, "y": 50, "logo": null, "resize": true}, )"
              R"("idioma": "en", "color": "white"})");
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::red);
    // Sets the path that the file dialog will answer with, before the insert action asks for it.
    e.respuesta_dialogo = e.dir.filePath("logo.png");
    QVERIFY(logo.save(e.respuesta_dialogo));
    accion(e.v2(), "menu_insert_logo")->trigger();
    // Read after the logo is inserted, so that the final comparison covers the peek alone and not
    // that change.
    const QByteArray archivo = e.archivo();

    struct Estado {
        QRect geometria;
        bool resize_mode;
        QImage imagen;
    };
    // The grabbed image catches what geometry can't: a lost logo, a wrong color or a missing
    // resize border after the covers return.
    auto estado = [](VentanaTapadora* v) {
        return Estado{vista(v).win->geometry(), vista(v).resize_mode,
                      vista(v).win->grab().toImage()};
    };
    const QList<VentanaTapadora*> ventanas = {e.v1(), e.v2()};
    QList<Estado> antes;
    for (VentanaTapadora* v : ventanas)
        antes.append(estado(v));
    QCOMPARE(antes[0].geometria, QRect(100, 50, 200, 60));

    // The two covers differ on purpose, one in resize mode and one with a logo, and the peek
    // started from the second must hide both.
    accion(e.v2(), "menu_peek")->trigger();
    auto ninguna_visible = [&] {
        return std::none_of(ventanas.begin(), ventanas.end(),
                            [](VentanaTapadora* v) { return vista(v).win->isVisible(); });
    };
    QVERIFY(ninguna_visible());
    // The keep-on-top timer runs at least once meanwhile; it must not bring them back early.
    QTest::qWait(ESPERA_VER_BPM_MS - 500);
    QVERIFY(ninguna_visible());
    int encima = 0;
    {
        // The hook is swapped for a counter and the timer's function called by hand, so the check
        // doesn't depend on when the real timer fires. The braces end the swap before the covers
        // return.
        Sustitucion s(gancho_poner_encima, [&](VentanaTapadora*) { ++encima; });
        mantener_encima();
        QCOMPARE(encima, 0);
    }

    // About 500 ms of the peek remain after the wait above; the rest of the timeout is slack for a
    // slow machine.
    QTRY_VERIFY_WITH_TIMEOUT(vista(e.v1()).win->isVisible() && vista(e.v2()).win->isVisible(),
                             2000);
    for (qsizetype i = 0; i < ventanas.size(); ++i) {
        VentanaTapadora* v = ventanas[i];
        QVERIFY(!v->escondida());
        const Estado despues = estado(v);
        QCOMPARE(despues.geometria, antes[i].geometria);
        QCOMPARE(despues.resize_mode, antes[i].resize_mode);
        QCOMPARE(despues.imagen, antes[i].imagen);
        // Equal minimum and maximum sizes are what keep the native window from being resized by
        // the system, and showing it again must not lose them.
        QCOMPARE(vista(v).win->windowHandle()->minimumSize(), antes[i].geometria.size());
        QCOMPARE(vista(v).win->windowHandle()->maximumSize(), antes[i].geometria.size());
    }
    QCOMPARE(e.archivo(), archivo);
    Sustitucion s(gancho_poner_encima, [&](VentanaTapadora*) { ++encima; });
    mantener_encima();
    // The counter was still 0, so 2 means one call for each cover now that both are back.
    QCOMPARE(encima, 2);
}

void TestMenu::cerrar_durante_ver_los_bpm() {
    Entorno e;
    VentanaTapadora* v2 = e.v2();
    accion(v2, "menu_peek")->trigger();
    // Sent straight to the window, since a hidden cover offers the user nothing to click. The
    // other one must stay hidden, and still return on time.
    QCloseEvent cierre;
    QApplication::sendEvent(vista(e.v1()).win, &cierre);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!e.v1());
    QCOMPARE(VENTANAS_ACTIVAS, QList<VentanaTapadora*>{v2});
    QVERIFY(!vista(v2).win->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(vista(v2).win->isVisible(), ESPERA_VER_BPM_MS + 2000);
    QCOMPARE(vista(v2).win->geometry(), QRect(1000, 60, 150, 40));
    // There was no file at the start, so this shows that neither the peek nor the close saved
    // anything.
    QVERIFY(!e.hay_archivo());
}

void TestMenu::salir_durante_ver_los_bpm() {
    Entorno e;
    accion(e.v1(), "menu_peek")->trigger();
    // Queued so that the quit arrives while the loop is running and the covers are still hidden.
    QTimer::singleShot(0, e.v2(), [&] { accion(e.v2(), "menu_quit")->trigger(); });
    QVERIFY(termina_el_bucle());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The covers, and the timers that would bring them back, are gone.
    QVERIFY(!e.v1() && !e.v2());
    QVERIFY(VENTANAS_ACTIVAS.isEmpty());
    QVERIFY(!e.hay_archivo());
}

namespace {
// True for an empty list too, as is todas_visibles(), so both prove something only while covers
// are open.
bool ninguna_visible() {
    return std::none_of(VENTANAS_ACTIVAS.begin(), VENTANAS_ACTIVAS.end(),
                        [](VentanaTapadora* v) { return vista(v).win->isVisible(); });
}
bool todas_visibles() {
    return std::all_of(VENTANAS_ACTIVAS.begin(), VENTANAS_ACTIVAS.end(), [](VentanaTapadora* v) {
        // Both conditions are needed: a window could be on screen while its cover still believes
        // it is hidden, and mantener_encima() would then be judged on the wrong state.
        return vista(v).win->isVisible() && !v->escondida();
    });
}
// Emits the key watcher's own signal, so no real keyboard is needed. Tests check the covers on the
// next line and so rely on the signal being handled before emit returns.
void pulsar(TeclaPeek tecla) {
    emit Vistazo::del_programa()->vigia()->bajada(tecla);
}
void soltar(TeclaPeek tecla) {
    emit Vistazo::del_programa()->vigia()->subida(tecla);
}
} // namespace

void TestMenu::tecla_peek_elegida_data() {
    QTest::addColumn<QByteArray>("archivo");
    QTest::addColumn<QString>("marcada");
    QTest::addColumn<QString>("elegida");
    // The key's member as the file holds it before and after the choice; none before: appended.
    QTest::addColumn<QByteArray>("antes");
    QTest::addColumn<QByteArray>("despues");
    // With no member in the file, the choice has to add one at the end.
    QTest::newRow("absent is Right Alt")
        << QByteArray(R"({"idioma": "en"})") << "tecla_ralt"
        << "tecla_rctrl" << QByteArray() << QByteArray(R"("tecla_peek": "rctrl")");
    QTest::newRow("kept") << QByteArray(R"({"tecla_peek": "pause", "idioma": "en"})")
                          << "tecla_pause"
                          << "tecla_none" << QByteArray(R"("tecla_peek": "pause")")
                          << QByteArray(R"("tecla_peek": "none")");
    QTest::newRow("unknown counts as Right Alt")
        << QByteArray(R"({"tecla_peek": "f13"})") << "tecla_ralt"
        << "tecla_scrolllock" << QByteArray(R"("tecla_peek": "f13")")
        << QByteArray(R"("tecla_peek": "scrolllock")");
    // The chosen key is the one already marked, so the check mark stays put, yet the file must
    // change from 7 to "ralt".
    QTest::newRow("not a string counts as Right Alt")
        << QByteArray(R"({"tecla_peek": 7})") << "tecla_ralt"
        << "tecla_ralt" << QByteArray(R"("tecla_peek": 7)")
        << QByteArray(R"("tecla_peek": "ralt")");
}

void TestMenu::tecla_peek_elegida() {
    QFETCH(QByteArray, archivo);
    QFETCH(QString, marcada);
    QFETCH(QString, elegida);
    QFETCH(QByteArray, antes);
    QFETCH(QByteArray, despues);
    Entorno e(archivo);
    for (VentanaTapadora* v : {e.v1(), e.v2()}) {
        QVERIFY(accion(v, marcada)->isChecked());
        const QList<QAction*> entradas = submenu(v, "menu_peek_key")->actions();
        // Exactly one mark, so an unknown code can't leave the submenu without any or with two.
        QCOMPARE(std::count_if(entradas.begin(), entradas.end(),
                               [](QAction* a) { return a->isChecked(); }),
                 1);
    }
    // Until a key is chosen the file keeps what it had, an unknown code included, or nothing.
    accion(e.v1(), "color_blanco")->trigger();
    // The color was changed merely to force a save while no key has been chosen yet.
    QByteArray guardado = e.archivo();
    // With an empty antes the search is for the bare member name, which must be absent; otherwise
    // the old member must be there to the letter.
    QCOMPARE(guardado.contains(antes.isEmpty() ? QByteArray("tecla_peek") : antes),
             !antes.isEmpty());

    accion(e.v2(), elegida)->trigger();
    QVERIFY(accion(e.v1(), elegida)->isChecked());
    // The old mark goes away unless the same key was chosen, as in the last row.
    QCOMPARE(accion(e.v1(), marcada)->isChecked(), elegida == marcada);
    // The new member goes in just before the closing brace, the last byte of the file: {...}
    // becomes {..., "tecla_peek": "rctrl"}. In the other rows the old member is swapped where it
    // stands.
    if (antes.isEmpty())
        guardado.insert(guardado.size() - 1, ", " + despues);
    else
        guardado.replace(antes, despues);
    // Comparing the whole file shows that the choice touched nothing but its own member.
    QCOMPARE(e.archivo(), guardado);
}

void TestMenu::tecla_retenida_esconde_y_devuelve() {
    Entorno e(R"({"v1": {"w": 200, "h": 60, "x": 100, "y": 50, "logo": null, "resize": true}})");
    const QRect g1 = vista(e.v1()).win->geometry();
    const QRect g2 = vista(e.v2()).win->geometry();
    const QImage imagen = vista(e.v1()).win->grab().toImage();
    const QByteArray archivo = e.archivo();

    // Right Alt is the key in use here, so Right Ctrl must hide nothing; the short wait gives a
    // late reaction time to show.
    pulsar(TeclaPeek::ctrl_derecha);
    QTest::qWait(50);
    QVERIFY(todas_visibles());

    pulsar(TeclaPeek::alt_derecha);
    QVERIFY(ninguna_visible());
    QVERIFY(e.v1()->escondida() && e.v2()->escondida());
    // Repeats of the held key, and the keep-on-top timer meanwhile, bring nothing back.
    for (int i = 0; i < 5; ++i)
        pulsar(TeclaPeek::alt_derecha);
    int encima = 0;
    {
        Sustitucion s(gancho_poner_encima, [&](VentanaTapadora*) { ++encima; });
        mantener_encima();
    }
    QCOMPARE(encima, 0);
    // Longer than a menu peek lasts, to show that a held key isn't ended by that time.
    QTest::qWait(ESPERA_VER_BPM_MS + 200);
    QVERIFY(ninguna_visible());

    soltar(TeclaPeek::alt_derecha);
    QVERIFY(todas_visibles());
    QCOMPARE(vista(e.v1()).win->geometry(), g1);
    QCOMPARE(vista(e.v2()).win->geometry(), g2);
    QCOMPARE(vista(e.v1()).win->grab().toImage(), imagen);
    QVERIFY(vista(e.v1()).resize_mode);
    QCOMPARE(e.archivo(), archivo);

    // None: the key does nothing.
    accion(e.v1(), "tecla_none")->trigger();
    pulsar(TeclaPeek::alt_derecha);
    // With no key chosen, the value for none equals the current choice, but an event carrying it
    // must still not start a peek.
    pulsar(TeclaPeek::ninguna);
    QVERIFY(todas_visibles());
}

// Two peeks of each kind in one run, and the key during a menu peek: each comes back.
void TestMenu::vistazos_seguidos() {
    Entorno e;
    QElapsedTimer reloj;
    // Started before the menu action, so the elapsed time can't fall short of the peek's length
    // unless the covers came back early.
    reloj.start();
    accion(e.v1(), "menu_peek")->trigger();
    QVERIFY(ninguna_visible());
    pulsar(TeclaPeek::alt_derecha);
    soltar(TeclaPeek::alt_derecha);
    // Releasing the key must not end the menu peek that began before it.
    QVERIFY(ninguna_visible());
    QTRY_VERIFY_WITH_TIMEOUT(todas_visibles(), ESPERA_VER_BPM_MS + 2000);
    QVERIFY(reloj.elapsed() >= ESPERA_VER_BPM_MS);

    // The second round would fail if the first left the key marked as held or the covers half
    // restored.
    for (int vez = 0; vez < 2; ++vez) {
        pulsar(TeclaPeek::alt_derecha);
        QVERIFY(ninguna_visible());
        soltar(TeclaPeek::alt_derecha);
        QVERIFY(todas_visibles());
    }

    accion(e.v2(), "menu_peek")->trigger();
    QVERIFY(ninguna_visible());
    pulsar(TeclaPeek::alt_derecha);
    QTest::qWait(ESPERA_VER_BPM_MS + 300);
    // Held past the menu peek's end: still hidden until the release.
    QVERIFY(ninguna_visible());
    soltar(TeclaPeek::alt_derecha);
    QVERIFY(todas_visibles());
    QVERIFY(!e.hay_archivo());
}

void TestMenu::vistazo_durante_un_arrastre_data() {
    QTest::addColumn<bool>("con_la_tecla");
    QTest::newRow("key") << true;
    QTest::newRow("menu") << false;
}

void TestMenu::vistazo_durante_un_arrastre() {
    QFETCH(bool, con_la_tecla);
    Entorno e;
    VentanaTapadora* v = e.v1();
    // Screen coordinates: the cover starts at (800, 60), so the press lands at (820, 80), and
    // moving by (40, 30) must carry it to (840, 90).
    const QPoint inicio = vista(v).win->geometry().topLeft() + QPoint(20, 20);
    // No release follows, so the drag is still open when the peek begins.
    raton(v, QEvent::MouseButtonPress, inicio, Qt::LeftButton, Qt::LeftButton);
    raton(v, QEvent::MouseMove, inicio + QPoint(40, 30), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(vista(v).win->geometry(), QRect(840, 90, 150, 40));
    // The menu row calls ver_los_bpm() directly, with the button still down, and needs no menu to
    // be opened.
    if (con_la_tecla)
        pulsar(TeclaPeek::alt_derecha);
    else
        v->ver_los_bpm();
    // Hiding ends the drag and saves the position reached so far, without waiting for a button
    // release that a hidden window might never get.
    QVERIFY(!vista(v).dragging);
    // The place on the screen is the place saved.
    QVERIFY2(e.archivo().contains(R"("v1": {"w": 150, "h": 40, "x": 840, "y": 90,)"),
             e.archivo().constData());
    const QByteArray guardado = e.archivo();
    // Motion with the button still held moves nothing once the drag has ended.
    raton(v, QEvent::MouseMove, inicio + QPoint(90, 60), Qt::NoButton, Qt::LeftButton);
    // The key peek lasts until its release, while the menu one ends by itself; the timeout below
    // is long enough for both.
    if (con_la_tecla)
        soltar(TeclaPeek::alt_derecha);
    QTRY_VERIFY_WITH_TIMEOUT(todas_visibles(), ESPERA_VER_BPM_MS + 2000);
    // Had the drag still been alive, the later motion of (90, 60) would have taken the cover to
    // (890, 120).
    QCOMPARE(vista(v).win->geometry(), QRect(840, 90, 150, 40));
    QCOMPARE(e.archivo(), guardado);
}

// These tests need widgets, timers and posted events, so this main creates a QApplication before
// running them.
QTEST_MAIN(TestMenu)
#include "test_menu.moc"
