#include "entorno.h"

#include <QCloseEvent>
#include <QMenu>
#include <QWindow>

#include <algorithm>

namespace {

struct Entrada {
    QString nombre; // object name, empty for a separator
    QString tipo;   // "command", "check", "separator", "submenu"
};

QList<Entrada> entradas(QMenu* menu) {
    QList<Entrada> lista;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator())
            lista.append({QString(), "separator"});
        else if (a->menu())
            lista.append({a->menu()->objectName(), "submenu"});
        else
            lista.append({a->objectName(), a->isCheckable() ? "check" : "command"});
    }
    return lista;
}

QStringList etiquetas(QMenu* menu) {
    QStringList lista;
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            lista.append(a->text());
    return lista;
}

QMenu* submenu(VentanaTapadora* v, const QString& nombre) {
    return vista(v).menu->findChild<QMenu*>(nombre);
}

QString cartel(VentanaTapadora* v) {
    for (const ElementoLienzo& e : vista(v).canvas->elementos())
        if (e.etiqueta == u"cartel")
            return e.texto;
    return {};
}

} // namespace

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
};

void TestMenu::entradas_en_orden() {
    Entorno e;
    QMenu* menu = vista(e.v1()).menu;
    QVERIFY(!menu->isTearOffEnabled());
    const QList<Entrada> esperadas = {
        {"menu_resize", "check"},        {"", "separator"},        {"menu_insert_logo", "command"},
        {"menu_remove_logo", "command"}, {"", "separator"},        {"menu_color", "submenu"},
        {"menu_language", "submenu"},    {"", "separator"},        {"menu_peek", "command"},
        {"menu_close", "command"},       {"menu_quit", "command"},
    };
    const QList<Entrada> reales = entradas(menu);
    QCOMPARE(reales.size(), esperadas.size());
    for (qsizetype i = 0; i < reales.size(); ++i) {
        QCOMPARE(reales[i].nombre, esperadas[i].nombre);
        QCOMPARE(reales[i].tipo, esperadas[i].tipo);
    }
    for (const auto& [nombre, hijos] :
         {std::pair{"menu_color", QStringList{"color_blanco", "color_negro"}},
          std::pair{"menu_language", QStringList{"lang_es", "lang_en"}}}) {
        QMenu* sub = submenu(e.v1(), nombre);
        QVERIFY(!sub->isTearOffEnabled());
        QStringList nombres;
        for (QAction* a : sub->actions()) {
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
    QTest::newRow("es") << "es" << QStringList{"Redimensionar bordes", "Insertar logo...",
                                               "Quitar logo",          "Color de la ventana",
                                               "Idioma / Language",    "Ver los BPM 3 s",
                                               "Cerrar esta ventana",  "Salir del programa"}
                        << QStringList{"Blanco", "Negro"};
    QTest::newRow("en") << "en" << QStringList{"Resize borders",    "Insert logo...",
                                               "Remove logo",       "Window color",
                                               "Idioma / Language", "Peek at the BPM (3 s)",
                                               "Close this window", "Quit the program"}
                        << QStringList{"White", "Black"};
}

void TestMenu::etiquetas() {
    QFETCH(QString, idioma);
    QFETCH(QStringList, principal);
    QFETCH(QStringList, colores);
    Entorno e(QStringLiteral(R"({"idioma": "%1"})").arg(idioma).toUtf8());
    QCOMPARE(::etiquetas(vista(e.v1()).menu), principal);
    QCOMPARE(::etiquetas(submenu(e.v1(), "menu_color")), colores);
    QCOMPARE(::etiquetas(submenu(e.v1(), "menu_language")),
             (QStringList{QString::fromUtf8("Espa\xc3\xb1ol"), "English"}));
    QVERIFY(accion(e.v1(), idioma == u"es" ? "lang_es" : "lang_en")->isChecked());
    QVERIFY(accion(e.v1(), "color_negro")->isChecked());
    QVERIFY(!accion(e.v1(), "color_blanco")->isChecked());
}

void TestMenu::idioma_desde_la_ventana_2() {
    Entorno e;
    accion(e.v2(), "lang_en")->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (VentanaTapadora* v : {e.v1(), e.v2()}) {
        QCOMPARE(accion(v, "menu_quit")->text(), "Quit the program");
        QCOMPARE(accion(v, "menu_peek")->text(), "Peek at the BPM (3 s)");
        QVERIFY(accion(v, "lang_en")->isChecked());
        QVERIFY(!accion(v, "lang_es")->isChecked());
        QCOMPARE(cartel(v), "Cover the BPM");
        QCOMPARE(vista(v).menu->parent(), vista(v).win);
        QCOMPARE(vista(v).win->findChildren<QMenu*>(Qt::FindDirectChildrenOnly).size(), 1);
    }
    QVERIFY(e.archivo().endsWith(R"("idioma": "en", "color": "black"})"));

    accion(e.v1(), "lang_es")->trigger();
    QCOMPARE(cartel(e.v2()), "Tapa los BPM");
    QVERIFY(accion(e.v2(), "lang_es")->isChecked());
    QVERIFY(e.archivo().endsWith(R"("idioma": "es", "color": "black"})"));
}

void TestMenu::mismo_color_guarda_otra_vez() {
    Entorno e(R"({"color": "white"})");
    QVERIFY(accion(e.v1(), "color_blanco")->isChecked());
    QFile::remove(e.ruta);
    accion(e.v1(), "color_blanco")->trigger();
    QVERIFY(accion(e.v1(), "color_blanco")->isChecked());
    QVERIFY(e.archivo().startsWith(R"({"color": "white", "v1": )"));

    accion(e.v1(), "color_negro")->trigger();
    QVERIFY(accion(e.v2(), "color_negro")->isChecked());
    QVERIFY(!accion(e.v2(), "color_blanco")->isChecked());
    for (VentanaTapadora* v : {e.v1(), e.v2()}) {
        QCOMPARE(vista(v).canvas->palette().color(QPalette::Window), QColor(Qt::black));
        QCOMPARE(vista(v).win->grab().toImage().pixelColor(1, 1), QColor(Qt::black));
    }
    QVERIFY(e.archivo().startsWith(R"({"color": "black", "v1": )"));
}

void TestMenu::color_otro_no_marca_ninguno() {
    Entorno e(R"({"color": "red"})");
    for (VentanaTapadora* v : {e.v1(), e.v2()}) {
        QVERIFY(!accion(v, "color_blanco")->isChecked());
        QVERIFY(!accion(v, "color_negro")->isChecked());
    }
}

void TestMenu::idioma_conserva_el_modo_resize() {
    Entorno e(R"({"v2": {"resize": true}})");
    QVERIFY(accion(e.v2(), "menu_resize")->isChecked());
    QVERIFY(!accion(e.v1(), "menu_resize")->isChecked());
    accion(e.v1(), "lang_en")->trigger();
    QVERIFY(!vista(e.v1()).resize_mode);
    QVERIFY(vista(e.v2()).resize_mode);
    QVERIFY(!accion(e.v1(), "menu_resize")->isChecked());
    QVERIFY(accion(e.v2(), "menu_resize")->isChecked());
}

void TestMenu::tras_cerrar_la_1_solo_cambia_la_2() {
    Entorno e;
    VentanaTapadora* v2 = e.v2();
    accion(e.v1(), "menu_close")->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!e.v1());
    accion(v2, "lang_en")->trigger();
    accion(v2, "color_blanco")->trigger();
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
    arrastrar(e.v1(), {147, 20}, {50, 0});
    QCOMPARE(vista(e.v1()).win->width(), 200);
    accion(e.v1(), "menu_resize")->trigger();
    QVERIFY(!vista(e.v1()).resize_mode);
    QCOMPARE(vista(e.v1()).canvas->cursor().shape(), Qt::SizeAllCursor);
}

void TestMenu::salir_desde_el_menu() {
    Entorno e;
    accion(e.v2(), "lang_en")->trigger();
    const QByteArray guardado = e.archivo();
    QTimer::singleShot(0, e.v1(), [&] {
        // Quit from a menu rebuilt by a language change: the old menus are still pending.
        accion(e.v1(), "lang_es")->trigger();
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
    QTest::mouseClick(vista(e.v1()).canvas, Qt::RightButton, {}, {30, 10});
    QTRY_COMPARE(QApplication::activePopupWidget(), vista(e.v1()).menu);
    QCOMPARE(vista(e.v1()).menu->pos(), QPoint(130, 60));
    QVERIFY(!vista(e.v1()).dragging);
    QCOMPARE(e.archivo(), archivo);
    vista(e.v1()).menu->close();
}

void TestMenu::ver_los_bpm_y_vuelven_como_estaban() {
    Entorno e(R"({"v1": {"w": 200, "h": 60, "x": 100, "y": 50, "logo": null, "resize": true}, )"
              R"("idioma": "en", "color": "white"})");
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::red);
    e.respuesta_dialogo = e.dir.filePath("logo.png");
    QVERIFY(logo.save(e.respuesta_dialogo));
    accion(e.v2(), "menu_insert_logo")->trigger();
    const QByteArray archivo = e.archivo();

    struct Estado {
        QRect geometria;
        bool resize_mode;
        QImage imagen;
    };
    auto estado = [](VentanaTapadora* v) {
        return Estado{vista(v).win->geometry(), vista(v).resize_mode,
                      vista(v).win->grab().toImage()};
    };
    const QList<VentanaTapadora*> ventanas = {e.v1(), e.v2()};
    QList<Estado> antes;
    for (VentanaTapadora* v : ventanas)
        antes.append(estado(v));
    QCOMPARE(antes[0].geometria, QRect(100, 50, 200, 60));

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
        Sustitucion s(gancho_poner_encima, [&](VentanaTapadora*) { ++encima; });
        mantener_encima(e.v1(), e.v2());
        QCOMPARE(encima, 0);
    }

    QTRY_VERIFY_WITH_TIMEOUT(vista(e.v1()).win->isVisible() && vista(e.v2()).win->isVisible(),
                             2000);
    for (qsizetype i = 0; i < ventanas.size(); ++i) {
        VentanaTapadora* v = ventanas[i];
        QVERIFY(!v->escondida());
        const Estado despues = estado(v);
        QCOMPARE(despues.geometria, antes[i].geometria);
        QCOMPARE(despues.resize_mode, antes[i].resize_mode);
        QCOMPARE(despues.imagen, antes[i].imagen);
        QCOMPARE(vista(v).win->windowHandle()->minimumSize(), antes[i].geometria.size());
        QCOMPARE(vista(v).win->windowHandle()->maximumSize(), antes[i].geometria.size());
    }
    QCOMPARE(e.archivo(), archivo);
    Sustitucion s(gancho_poner_encima, [&](VentanaTapadora*) { ++encima; });
    mantener_encima(e.v1(), e.v2());
    QCOMPARE(encima, 2);
}

void TestMenu::cerrar_durante_ver_los_bpm() {
    Entorno e;
    VentanaTapadora* v2 = e.v2();
    accion(v2, "menu_peek")->trigger();
    QCloseEvent cierre;
    QApplication::sendEvent(vista(e.v1()).win, &cierre);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!e.v1());
    QCOMPARE(VENTANAS_ACTIVAS, QList<VentanaTapadora*>{v2});
    QVERIFY(!vista(v2).win->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(vista(v2).win->isVisible(), ESPERA_VER_BPM_MS + 2000);
    QCOMPARE(vista(v2).win->geometry(), QRect(1000, 60, 150, 40));
    QVERIFY(!e.hay_archivo());
}

void TestMenu::salir_durante_ver_los_bpm() {
    Entorno e;
    accion(e.v1(), "menu_peek")->trigger();
    QTimer::singleShot(0, e.v2(), [&] { accion(e.v2(), "menu_quit")->trigger(); });
    QVERIFY(termina_el_bucle());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The covers, and the timers that would bring them back, are gone.
    QVERIFY(!e.v1() && !e.v2());
    QVERIFY(VENTANAS_ACTIVAS.isEmpty());
    QVERIFY(!e.hay_archivo());
}

QTEST_MAIN(TestMenu)
#include "test_menu.moc"
