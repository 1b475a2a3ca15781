#include "platform/bloqueo.h"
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
    void no_es_un_archivo_data();
    void no_es_un_archivo();
    void enlace_a_un_archivo();
    void sin_copia_no_se_reemplaza();
    void una_copia_por_archivo_data();
    void una_copia_por_archivo();
    void lugar_de_los_ajustes_data();
    void lugar_de_los_ajustes();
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
    // Whether the first save keeps the file's bytes beside it, in place of an older copy.
    QTest::addColumn<bool>("roto");

    QTest::newRow("defaults as written") << POR_DEFECTO << POR_DEFECTO << false;
    QTest::newRow("only the language: added keys follow, in default order")
        << QByteArray(R"({"idioma": "en"})")
        << QByteArray(R"({"idioma": "en", )" + V1 + ", " + V2 + R"(, "color": "black"})") << false;
    QTest::newRow("missing fields appended, present ones kept whatever they hold")
        << QByteArray(R"({"v2": {"x": 5, "logo": null, "w": "ancho"}, "v1": {"resize": null}})")
        << QByteArray(R"({"v2": {"x": 5, "logo": null, "w": "ancho", "h": 40, "y": 60, )"
                      R"("resize": false}, "v1": {"resize": null, "w": 150, "h": 40, "x": 800, )"
                      R"("y": 60, "logo": null}, "idioma": "es", "color": "black"})")
        << false;
    QTest::newRow("non-ASCII logo path escaped")
        << QByteArray("{\"v1\": {\"logo\": \"C:/M\xc3\xbasica/\xf0\x9f\x8e\xa7.png\"}}")
        << QByteArray(R"({"v1": {"logo": "C:/M\u00fasica/\ud83c\udfa7.png", "w": 150, "h": 40, )"
                      R"("x": 800, "y": 60, "resize": false}, )" +
                      V2 + R"(, "idioma": "es", "color": "black"})")
        << false;
    QTest::newRow("records and values kept in place, whatever they hold")
        << QByteArray(R"({"v3": {"w": 1.50, "z": [NaN, -Infinity]}, )" + V1 + ", " + V2 +
                      R"(, "extra": Infinity, "idioma": "en", "color": "azul"})")
        << QByteArray(R"({"v3": {"w": 1.50, "z": [NaN, -Infinity]}, )" + V1 + ", " + V2 +
                      R"(, "extra": Infinity, "idioma": "en", "color": "azul"})")
        << false;
    QTest::newRow("duplicate key: first place, last value")
        << QByteArray(R"({"color": "white", "idioma": "en", "color": "black", "v1": {"x": 1, )"
                      R"("x": 2}})")
        << QByteArray(R"({"color": "black", "idioma": "en", "v1": {"x": 2, "w": 150, "h": 40, )"
                      R"("y": 60, "logo": null, "resize": false}, )" +
                      V2 + "}")
        << false;
    QTest::newRow("lone surrogate kept") << QByteArray(R"({"nota": "\udc00"})")
                                         << QByteArray(R"({"nota": "\udc00", )" + V1 + ", " + V2 +
                                                       R"(, "idioma": "es", "color": "black"})")
                                         << false;
    QTest::newRow("byte-order mark: read, not written back")
        << QByteArray("\xef\xbb\xbf"
                      R"({"color": "white"})")
        << QByteArray(R"({"color": "white", )" + V1 + ", " + V2 + R"(, "idioma": "es"})") << false;
    // The largest file that is read: 16 MiB with every key already there.
    const QByteArray resto = "\", " + V1 + ", " + V2 + R"(, "idioma": "es", "color": "black"})";
    const QByteArray relleno = R"({"nota": ")";
    const QByteArray al_limite =
        relleno + QByteArray(TAMANO_MAXIMO_CONFIG - relleno.size() - resto.size(), 'a') + resto;
    QTest::newRow("16 MiB exactly") << al_limite << al_limite << false;
    // The next start would count a larger file as broken, so it is never written.
    QByteArray sin_color = al_limite;
    sin_color.replace(R"(, "color": "black"})", "}").insert(relleno.size(), QByteArray(18, 'a'));
    QTest::newRow("a save that would pass 16 MiB") << sin_color << sin_color << false;

    // Each of these gives the defaults, and the first save keeps the file's bytes beside it and
    // then overwrites it in full.
    const std::pair<const char*, QByteArray> invalidos[] = {
        {"not JSON", "esto no es JSON"},
        {"empty file", ""},
        {"truncated", QByteArray(POR_DEFECTO).chopped(1)},
        {"trailing comma", QByteArray(POR_DEFECTO).insert(POR_DEFECTO.size() - 1, ',')},
        {"byte-order mark alone", "\xef\xbb\xbf"},
        {"two byte-order marks", "\xef\xbb\xbf\xef\xbb\xbf" + POR_DEFECTO},
        {"16 MiB and one byte", al_limite.chopped(1) + " }"},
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
        QTest::newRow(nombre) << archivo << POR_DEFECTO << true;
}

void TestConfig::ida_y_vuelta() {
    QFETCH(QByteArray, archivo);
    QFETCH(QByteArray, guardado);
    QFETCH(bool, roto);
    QTemporaryDir dir;
    const QString ruta = dir.filePath("cubretempo_config.json");
    escribir(ruta, archivo);
    escribir(ruta_copia_rota(ruta), "anterior");
    const Config config = cargar_config(ruta);
    QCOMPARE(leer(ruta), archivo); // loading never writes
    QCOMPARE(leer(ruta_copia_rota(ruta)), QByteArray("anterior"));
    guardar_config(config, ruta);
    QCOMPARE(leer(ruta), guardado);
    QCOMPARE(leer(ruta_copia_rota(ruta)), roto ? archivo : QByteArray("anterior"));
    // Kept once: later saves leave the copy alone.
    guardar_config(config, ruta);
    QCOMPARE(leer(ruta_copia_rota(ruta)), roto ? archivo : QByteArray("anterior"));
    QCOMPARE(cargar_config(ruta), config);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files),
             (QStringList{"cubretempo_config.json", "cubretempo_config.json.broken"}));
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

void TestConfig::no_es_un_archivo_data() {
    QTest::addColumn<QString>("destino");
    QTest::addColumn<bool>("enlace");
    // An empty destino is a FIFO in the test's folder.
    QTest::newRow("FIFO") << QString() << false;
    QTest::newRow("symlink to a FIFO") << QString() << true;
    QTest::newRow("symlink to /dev/zero") << "/dev/zero" << true;
    QTest::newRow("symlink to /dev/urandom") << "/dev/urandom" << true;
}

// Opening a FIFO would block the start for good, and a device would be read without end.
void TestConfig::no_es_un_archivo() {
    QFETCH(QString, destino);
    QFETCH(bool, enlace);
    QTemporaryDir dir;
    const QString ruta = dir.filePath("cubretempo_config.json");
    const bool tuberia = destino.isEmpty();
    if (tuberia) {
        destino = enlace ? dir.filePath("tuberia") : ruta;
        if (!ejecutar("mkfifo", {destino}))
            QSKIP("no mkfifo here");
    } else if (!QFileInfo::exists(destino)) {
        QSKIP("no such device here");
    }
    // On Windows QFile::link makes a shortcut, which is a file of its own.
    if (enlace && (!QFile::link(destino, ruta) || !QFileInfo(ruta).isSymbolicLink()))
        QSKIP("no symlinks here");
    const QStringList antes = QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);

    QCOMPARE(cargar_config(ruta), config_por_defecto());
    // Saving over a device would replace the system's own, so only the FIFO is tried.
    if (tuberia) {
        guardar_config(config_por_defecto(), ruta);
        const QFileInfo info(destino);
        QVERIFY(info.exists() && !info.isFile() && !info.isDir());
        QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), antes);
    }
}

void TestConfig::enlace_a_un_archivo() {
    QTemporaryDir dir;
    const QString ruta = dir.filePath("cubretempo_config.json");
    const QString real = dir.filePath("real.json");
    escribir(real, R"({"idioma": "en"})");
    if (!QFile::link(real, ruta) || !QFileInfo(ruta).isSymbolicLink())
        QSKIP("no symlinks here");
    Config config = cargar_config(ruta);
    QCOMPARE(config["idioma"], Json("en"));
    config["idioma"] = "es";
    guardar_config(config, ruta);
    QVERIFY(QFileInfo(ruta).isSymLink());
    QCOMPARE(leer(real), config.escribir());
}

void TestConfig::sin_copia_no_se_reemplaza() {
    QTemporaryDir dir;
    const QString ruta = dir.filePath("cubretempo_config.json");
    escribir(ruta, "{\"v1\": {\"x\": 5,}}");
    // A folder where the copy goes: the bytes cannot be kept, so the file is not replaced.
    QVERIFY(QDir(dir.path()).mkdir("cubretempo_config.json.broken"));
    const Config config = cargar_config(ruta);
    guardar_config(config, ruta);
    QCOMPARE(leer(ruta), QByteArray("{\"v1\": {\"x\": 5,}}"));

    // The next save tries again.
    QVERIFY(QDir(dir.path()).rmdir("cubretempo_config.json.broken"));
    guardar_config(config, ruta);
    QCOMPARE(leer(ruta_copia_rota(ruta)), QByteArray("{\"v1\": {\"x\": 5,}}"));
    QCOMPARE(leer(ruta), POR_DEFECTO);
}

void TestConfig::una_copia_por_archivo_data() {
    using Estado = BloqueoUnico::Estado;
    // What a folder that travels may hold at the lock's place before the program starts.
    QTest::addColumn<QByteArray>("dejado");
    QTest::addColumn<bool>("carpeta");
    QTest::addColumn<Estado>("esperado");
    QTest::newRow("nothing") << QByteArray() << false << Estado::tomado;
    QTest::newRow("empty file") << QByteArray("") << false << Estado::tomado;
    QTest::newRow("garbled") << QByteArray("\0\xff\x13 no lock", 12) << false << Estado::tomado;
    QTest::newRow("another machine's lock")
        << QByteArray("4242\ncubretempo\nportatil-del-club\n") << false << Estado::tomado;
    // No lock can be had there: the program runs all the same.
    QTest::newRow("a folder") << QByteArray() << true << Estado::imposible;
}

void TestConfig::una_copia_por_archivo() {
    using Estado = BloqueoUnico::Estado;
    QFETCH(QByteArray, dejado);
    QFETCH(bool, carpeta);
    QFETCH(Estado, esperado);
    QTemporaryDir dir;
    const QString ruta = ruta_bloqueo(dir.filePath("cubretempo_config.json"));
    if (carpeta)
        QVERIFY(QDir(dir.path()).mkdir(QFileInfo(ruta).fileName()));
    else if (!dejado.isNull())
        escribir(ruta, dejado);

    {
        const BloqueoUnico primera(ruta.toStdU16String());
        QCOMPARE(primera.estado(), esperado);
        const BloqueoUnico segunda(ruta.toStdU16String());
        QCOMPARE(segunda.estado(), esperado == Estado::tomado ? Estado::otra_copia : esperado);
        // A copy in another folder runs beside it.
        const BloqueoUnico otra(ruta_bloqueo(dir.filePath("otra.json")).toStdU16String());
        QCOMPARE(otra.estado(), Estado::tomado);
    }
    // Gone with the copy that held it, whatever its file still holds.
    const BloqueoUnico despues(ruta.toStdU16String());
    QCOMPARE(despues.estado(), esperado);
    QCOMPARE(BloqueoUnico(dir.filePath("no existe/x.lock").toStdU16String()).estado(),
             Estado::imposible);
}

void TestConfig::lugar_de_los_ajustes_data() {
    QTest::addColumn<bool>("solo_lectura");
    QTest::addColumn<bool>("propio");
    QTest::addColumn<QString>("config");
    QTest::addColumn<QString>("lectura");
    QTest::newRow("writable folder") << false << true << "programa"
                                     << "programa";
    QTest::newRow("read-only folder, first time") << true << false << "usuario"
                                                  << "programa";
    QTest::newRow("read-only folder, later") << true << true << "usuario"
                                             << "usuario";
}

// Where the program's folder cannot be written, the settings move to the user's own folder, made
// for them, starting from the file beside the executable.
void TestConfig::lugar_de_los_ajustes() {
    QFETCH(bool, solo_lectura);
    QFETCH(bool, propio);
    QFETCH(QString, config);
    QFETCH(QString, lectura);
    QTemporaryDir dir;
    const QString programa = dir.filePath("programa"), usuario = dir.filePath("usuario/cubretempo");
    QVERIFY(QDir().mkpath(programa));
    Montaje montaje(programa, "64k");
    if (solo_lectura && !montaje.montado())
        QSKIP("needs root to mount a tmpfs");
    escribir(QDir(programa).filePath("cubretempo_config.json"), R"({"idioma": "en"})");
    if (propio) {
        QVERIFY(QDir().mkpath(usuario));
        escribir(QDir(usuario).filePath("cubretempo_config.json"), R"({"idioma": "es"})");
    }
    if (solo_lectura)
        QVERIFY(ejecutar("mount", {"-o", "remount,ro", programa}));

    const QString leida = elegir_lugar_de_ajustes(programa, usuario);
    const QString elegida = CONFIG_PATH();
    set_config_path(QString());
    const auto carpeta = [&](const QString& cual) {
        return QDir(cual == u"programa" ? programa : usuario).filePath("cubretempo_config.json");
    };
    QCOMPARE(elegida, carpeta(config));
    QCOMPARE(leida, carpeta(lectura));
    // Nothing is left behind by the test of the folder.
    QCOMPARE(QDir(programa).entryList(QDir::Files), QStringList{"cubretempo_config.json"});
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
