#include "settings/config.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QByteArray POR_DEFECTO =
    R"({"v1": {"w": 150, "h": 40, "x": 800, "y": 60, "logo": null, "resize": false}, )"
    R"("v2": {"w": 150, "h": 40, "x": 1000, "y": 60, "logo": null, "resize": false}, )"
    R"("idioma": "es", "color": "black"})";

const QByteArray V1 =
    R"("v1": {"w": 150, "h": 40, "x": 800, "y": 60, "logo": null, "resize": false})";
const QByteArray V2 =
    R"("v2": {"w": 150, "h": 40, "x": 1000, "y": 60, "logo": null, "resize": false})";

void escribir(const QString& ruta, const QByteArray& datos) {
    QFile f(ruta);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(datos), datos.size());
}

QByteArray leer(const QString& ruta) {
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

bool ejecutar(const QString& programa, const QStringList& args) {
    QProcess p;
    p.start(programa, args);
    return p.waitForFinished() && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A small tmpfs of its own, for the faults only a real file system shows. Needs root.
class Montaje {
public:
    explicit Montaje(const QString& dir, const QString& tamano)
        : dir_(dir) {
        montado_ = ejecutar("mount", {"-t", "tmpfs", "-o", "size=" + tamano, "tmpfs", dir_});
    }
    ~Montaje() {
        if (montado_)
            ejecutar("umount", {dir_});
    }
    bool montado() const { return montado_; }

private:
    QString dir_;
    bool montado_ = false;
};

} // namespace

class TestConfig : public QObject {
    Q_OBJECT
private slots:
    void defaults_without_file();
    void ida_y_vuelta_data();
    void ida_y_vuelta();
    void los_registros_son_copias();
    void campos_del_registro_data();
    void campos_del_registro();
    void registro_que_falta_data();
    void registro_que_falta();
    void idioma_y_color_data();
    void idioma_y_color();
    void no_hay_archivo_legible_data();
    void no_hay_archivo_legible();
    void carpeta_en_la_ruta();
    void carpeta_de_solo_lectura();
    void disco_lleno();
};

void TestConfig::defaults_without_file() {
    QTemporaryDir dir;
    const QString ruta = dir.filePath("cubretempo_config.json");
    const Config config = cargar_config(ruta);
    QVERIFY(!QFile::exists(ruta));
    QCOMPARE(config, config_por_defecto());
    guardar_config(config, ruta);
    QCOMPARE(leer(ruta), POR_DEFECTO);
}

void TestConfig::ida_y_vuelta_data() {
    QTest::addColumn<QByteArray>("archivo");
    QTest::addColumn<QByteArray>("guardado");

    QTest::newRow("defaults as written") << POR_DEFECTO << POR_DEFECTO;
    QTest::newRow("only the language: added keys follow, in default order")
        << QByteArray(R"({"idioma": "en"})")
        << QByteArray(R"({"idioma": "en", )" + V1 + ", " + V2 + R"(, "color": "black"})");
    QTest::newRow("missing fields appended, present ones kept whatever they hold")
        << QByteArray(R"({"v2": {"x": 5, "logo": null, "w": "ancho"}, "v1": {"resize": null}})")
        << QByteArray(R"({"v2": {"x": 5, "logo": null, "w": "ancho", "h": 40, "y": 60, )"
                      R"("resize": false}, "v1": {"resize": null, "w": 150, "h": 40, "x": 800, )"
                      R"("y": 60, "logo": null}, "idioma": "es", "color": "black"})");
    QTest::newRow("non-ASCII logo path escaped")
        << QByteArray("{\"v1\": {\"logo\": \"C:/M\xc3\xbasica/\xf0\x9f\x8e\xa7.png\"}}")
        << QByteArray(R"({"v1": {"logo": "C:/M\u00fasica/\ud83c\udfa7.png", "w": 150, "h": 40, )"
                      R"("x": 800, "y": 60, "resize": false}, )" +
                      V2 + R"(, "idioma": "es", "color": "black"})");
    QTest::newRow("unknown records and values kept in place")
        << QByteArray(R"({"v3": {"w": 1.50, "z": [NaN, -Infinity]}, )" + V1 + ", " + V2 +
                      R"(, "extra": Infinity, "idioma": "en", "color": "azul"})")
        << QByteArray(R"({"v3": {"w": 1.50, "z": [NaN, -Infinity]}, )" + V1 + ", " + V2 +
                      R"(, "extra": Infinity, "idioma": "en", "color": "azul"})");
    QTest::newRow("duplicate key: first place, last value")
        << QByteArray(R"({"color": "white", "idioma": "en", "color": "black", "v1": {"x": 1, )"
                      R"("x": 2}})")
        << QByteArray(R"({"color": "black", "idioma": "en", "v1": {"x": 2, "w": 150, "h": 40, )"
                      R"("y": 60, "logo": null, "resize": false}, )" +
                      V2 + "}");
    QTest::newRow("lone surrogate kept") << QByteArray(R"({"nota": "\udc00"})")
                                         << QByteArray(R"({"nota": "\udc00", )" + V1 + ", " + V2 +
                                                       R"(, "idioma": "es", "color": "black"})");

    // Each of these gives the defaults, and the first save overwrites the file in full.
    const std::pair<const char*, QByteArray> invalidos[] = {
        {"not JSON", "esto no es JSON"},
        {"empty file", ""},
        {"truncated", QByteArray(POR_DEFECTO).chopped(1)},
        {"byte-order mark", "\xef\xbb\xbf" + POR_DEFECTO},
        {"invalid UTF-8", "{\"v1\": {\"logo\": \"\xff\"}}"},
        {"top level an array", "[]"},
        {"top level a string", "\"v1\""},
        {"v1 not an object", R"({"v1": [], "idioma": "en"})"},
        {"v2 null", R"({"v2": null})"},
        {"100000 nested brackets", QByteArray(100000, '[')},
        {"deep nesting in an unused key",
         "{\"x\": " + QByteArray(5000, '[') + QByteArray(5000, ']') + "}"},
    };
    for (const auto& [nombre, archivo] : invalidos)
        QTest::newRow(nombre) << archivo << POR_DEFECTO;
}

void TestConfig::ida_y_vuelta() {
    QFETCH(QByteArray, archivo);
    QFETCH(QByteArray, guardado);
    QTemporaryDir dir;
    const QString ruta = dir.filePath("cubretempo_config.json");
    escribir(ruta, archivo);
    const Config config = cargar_config(ruta);
    QCOMPARE(leer(ruta), archivo); // loading never writes
    guardar_config(config, ruta);
    QCOMPARE(leer(ruta), guardado);
    QCOMPARE(cargar_config(ruta), config);
}

void TestConfig::los_registros_son_copias() {
    Config config = config_por_defecto();
    DatosVentana(config, "v1").set_geometria({1, 2, 3, 4});
    QCOMPARE(DatosVentana(config, "v1").geometria(), QRect(1, 2, 3, 4));
    QCOMPARE(config_por_defecto().escribir(), POR_DEFECTO);
}

void TestConfig::campos_del_registro_data() {
    QTest::addColumn<QByteArray>("registro");
    QTest::addColumn<QRect>("geometria");
    QTest::addColumn<bool>("resize");
    QTest::addColumn<QString>("logo");
    QTest::newRow("as stored") << QByteArray(R"({"w": 20, "h": 15, "x": -300, "y": 5000, )"
                                             R"("logo": "/a/b.png", "resize": true})")
                               << QRect(-300, 5000, 20, 15) << true << "/a/b.png";
    QTest::newRow("wrong types give the defaults")
        << QByteArray(R"({"w": "150", "h": null, "x": [], "y": true, "logo": 3, "resize": 1})")
        << QRect(1000, 60, 150, 40) << false << QString();
    QTest::newRow("out of range gives the defaults")
        << QByteArray(R"({"w": 0, "h": -5, "x": 1e9, "y": 40000, "logo": null, "resize": false})")
        << QRect(1000, 60, 150, 40) << false << QString();
    QTest::newRow("fractions and words give the defaults")
        << QByteArray(R"({"w": 150.5, "h": NaN, "x": Infinity, "y": 60, "resize": false})")
        << QRect(1000, 60, 150, 40) << false << QString();
}

void TestConfig::campos_del_registro() {
    QFETCH(QByteArray, registro);
    QFETCH(QRect, geometria);
    QFETCH(bool, resize);
    QFETCH(QString, logo);
    Config config = Json::objeto({{"v2", *Json::leer(registro)}});
    const QByteArray antes = config.escribir();
    const DatosVentana datos(config, "v2");
    QCOMPARE(datos.geometria(), geometria);
    QCOMPARE(datos.resize(), resize);
    QCOMPARE(datos.logo().value_or(QString()), logo);
    QCOMPARE(config.escribir(), antes);
}

void TestConfig::registro_que_falta_data() {
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QByteArray>("escrito");
    QTest::newRow("missing") << QByteArray("{}") << QByteArray(R"({"v2": {"resize": true}})");
    QTest::newRow("not an object") << QByteArray(R"({"v2": 7, "v1": {}})")
                                   << QByteArray(R"({"v2": {"resize": true}, "v1": {}})");
}

void TestConfig::registro_que_falta() {
    QFETCH(QByteArray, config);
    QFETCH(QByteArray, escrito);
    Config c = *Json::leer(config);
    DatosVentana datos(c, "v2");
    QCOMPARE(datos.geometria(), QRect(1000, 60, 150, 40));
    QCOMPARE(datos.logo(), std::nullopt);
    QCOMPARE(c.escribir(), config);
    datos.set_resize(true);
    QCOMPARE(c.escribir(), escrito);
    QVERIFY(datos.resize());
}

void TestConfig::idioma_y_color_data() {
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QString>("idioma");
    QTest::addColumn<QString>("color");
    QTest::newRow("missing") << QByteArray("{}") << "es"
                             << "black";
    QTest::newRow("not strings") << QByteArray(R"({"idioma": 1, "color": null})") << "es"
                                 << "black";
    QTest::newRow("kept as written, known or not")
        << QByteArray(R"({"idioma": "fr", "color": "azul"})") << "fr"
        << "azul";
}

void TestConfig::idioma_y_color() {
    QFETCH(QByteArray, config);
    QFETCH(QString, idioma);
    QFETCH(QString, color);
    Config c = *Json::leer(config);
    DatosCompartidos compartidos(c);
    QCOMPARE(compartidos.idioma(), idioma);
    QCOMPARE(compartidos.color(), color);
    QCOMPARE(c.escribir(), config);
    compartidos.set_idioma("en");
    compartidos.set_color("white");
    QCOMPARE(compartidos.idioma(), "en");
    QCOMPARE(compartidos.color(), "white");
}

void TestConfig::no_hay_archivo_legible_data() {
    QTest::addColumn<bool>("carpeta");
    QTest::newRow("unreadable file") << false;
    QTest::newRow("folder at the path") << true;
}

void TestConfig::no_hay_archivo_legible() {
    QFETCH(bool, carpeta);
    QTemporaryDir dir;
    const QString ruta = dir.filePath("cubretempo_config.json");
    if (carpeta) {
        QVERIFY(QDir(dir.path()).mkdir("cubretempo_config.json"));
    } else {
        escribir(ruta, R"({"idioma": "en"})");
        QFile::setPermissions(ruta, {});
        if (QFile f(ruta); f.open(QIODevice::ReadOnly))
            QSKIP("permissions do not apply to this user");
    }
    QCOMPARE(cargar_config(ruta), config_por_defecto());
}

void TestConfig::carpeta_en_la_ruta() {
    QTemporaryDir dir;
    const QString ruta = dir.filePath("cubretempo_config.json");
    QVERIFY(QDir(dir.path()).mkdir("cubretempo_config.json"));
    guardar_config(config_por_defecto(), ruta);
    QVERIFY(QFileInfo(ruta).isDir());
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList{"cubretempo_config.json"});
}

void TestConfig::carpeta_de_solo_lectura() {
    QTemporaryDir dir;
    Montaje montaje(dir.path(), "64k");
    if (!montaje.montado())
        QSKIP("needs root to mount a tmpfs");
    const QString ruta = dir.filePath("cubretempo_config.json");
    escribir(ruta, R"({"idioma": "en"})");
    QVERIFY(ejecutar("mount", {"-o", "remount,ro", dir.path()}));
    Config config = cargar_config(ruta);
    const Config antes = config;
    config["idioma"] = "es";
    guardar_config(config, ruta);
    QCOMPARE(leer(ruta), QByteArray(R"({"idioma": "en"})"));
    config["idioma"] = "en";
    QCOMPARE(config, antes);
}

void TestConfig::disco_lleno() {
    QTemporaryDir dir;
    Montaje montaje(dir.path(), "64k");
    if (!montaje.montado())
        QSKIP("needs root to mount a tmpfs");
    const QString ruta = dir.filePath("cubretempo_config.json");

    // The old file fills one 4 KiB page, the new one needs two; then the disk is filled.
    Config config = config_por_defecto();
    config["nota"] = QString(3000, u'a');
    guardar_config(config, ruta);
    const QByteArray antes = leer(ruta);
    QVERIFY(antes.size() > 3000 && antes.size() < 4096);
    ejecutar("dd", {"if=/dev/zero", "of=" + dir.filePath("relleno"), "bs=4096"});

    config["nota"] = QString(6000, u'b');
    guardar_config(config, ruta);
    QCOMPARE(leer(ruta), antes);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files),
             (QStringList{"cubretempo_config.json", "relleno"}));

    // With room again, the next save writes the whole document.
    QFile::remove(dir.filePath("relleno"));
    guardar_config(config, ruta);
    QCOMPARE(leer(ruta), config.escribir());
}

QTEST_APPLESS_MAIN(TestConfig)
#include "test_config.moc"
