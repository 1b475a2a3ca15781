/*
 * Runs the settings code against real files in temporary folders and compares what it leaves on
 * disk byte by byte. The tests go from loading and saving one file, through the views that read
 * single values out of a loaded document, to the choice of where settings and lock are kept when
 * the program's folder cannot take them. Faults such as a read-only or full disk come from a small
 * tmpfs mounted for one test; where it, a FIFO or a link cannot be made, the test skips. The place
 * chosen for saving is state of the whole process, so a test that chooses one must reset it at its
 * end. Much of the setup depends on order: files are written and dated before the folder is
 * remounted read-only or filled.
 */
#include "platform/bloqueo.h"
#include "settings/config.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <optional>
#include <vector>

namespace {

// The exact bytes a first save must write: key order, spaces and number form all count, because
// the tests compare bytes and not parsed values. The two records differ only in x, 800 against
// 1000, which shows whose defaults were used.
const QByteArray POR_DEFECTO =
    R"({"v1": {"w": 150, "h": 40, "x": 800, "y": 60, "logo": null, "resize": false}, )"
    R"("v2": {"w": 150, "h": 40, "x": 1000, "y": 60, "logo": null, "resize": false}, )"
    R"("idioma": "es", "color": "black"})";

// One member without the outer braces, so that expected documents can be joined from parts with ",
// " between them. V1 and V2 must stay equal to their stretch of POR_DEFECTO, or the rows built
// from them fail.
const QByteArray V1 =
    R"("v1": {"w": 150, "h": 40, "x": 800, "y": 60, "logo": null, "resize": false})";
const QByteArray V2 =
    R"("v2": {"w": 150, "h": 40, "x": 1000, "y": 60, "logo": null, "resize": false})";

// Replaces the file's whole content, since WriteOnly alone truncates. A failed check here returns
// from this helper and not from the test that called it: the failure is recorded, but the caller
// runs on. The file is closed, and so flushed, on return.
void escribir(const QString& ruta, const QByteArray& datos) {
    QFile f(ruta);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(datos), datos.size());
}

// The marker keeps a file that is missing, forbidden or really a folder apart from an empty one,
// which gives an empty array. Tests rely on it to show that no file has appeared at a path.
QByteArray leer(const QString& ruta) {
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// False when the program is not installed, does not end within QProcess's default wait, crashes or
// returns anything but 0. Callers that need the tool turn false into a skip; those that fill a
// disk with dd ignore it, because dd ends in an error there.
bool ejecutar(const QString& programa, const QStringList& args) {
    QProcess p;
    p.start(programa, args);
    return p.waitForFinished() && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A small tmpfs of its own, for the faults only a real file system shows. Needs root.
class Montaje {
public:
    // `dir` must exist already. A mount that fails is no error here: montado() stays false and the
    // test decides to skip. Declare the object after the QTemporaryDir that holds the folder, so
    // that it is destroyed first and the folder is unmounted before it is removed.
    explicit Montaje(const QString& dir, const QString& tamano)
        : dir_(dir) {
        montado_ = ejecutar("mount", {"-t", "tmpfs", "-o", "size=" + tamano, "tmpfs", dir_});
    }
    // Unmounts only what this object mounted; otherwise a failed mount would end in an umount of a
    // plain folder.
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
    void ajustes_por_carpeta();
    void un_bloqueo_por_carpeta_data();
    void un_bloqueo_por_carpeta();
    void lugar_de_los_ajustes_data();
    void lugar_de_los_ajustes();
    void un_guardado_que_falla_data();
    void un_guardado_que_falla();
    void carpeta_de_solo_lectura();
    void disco_lleno();
};

// Loading where there is no file gives the defaults without creating one; the file first appears
// with the save, and holds the defaults in full.
void TestConfig::defaults_without_file() {
    QTemporaryDir dir;
    const QString ruta = dir.filePath("cubretempo_config.json");
    const Config config = cargar_config(ruta);
    QVERIFY(!QFile::exists(ruta));
    QCOMPARE(config, config_por_defecto());
    guardar_config(config, ruta);
    QCOMPARE(leer(ruta), POR_DEFECTO);
}

// Each row gives the bytes found on disk and the bytes expected after loading and saving them
// unchanged. The order of keys is part of the expectation: keys already present keep their places,
// and missing ones are added after them.
void TestConfig::ida_y_vuelta_data() {
    QTest::addColumn<QByteArray>("archivo");
    QTest::addColumn<QByteArray>("guardado");
    // Whether the first save keeps the file's bytes beside it, in place of an older copy.
    QTest::addColumn<bool>("roto");

    QTest::newRow("defaults as written") << POR_DEFECTO << POR_DEFECTO << false;
    // Only "idioma" is there, so v1, v2 and color follow it in that order. "idioma" itself stays
    // in front, although the default document has it third.
    QTest::newRow("only the language: added keys follow, in default order")
        << QByteArray(R"({"idioma": "en"})")
        << QByteArray(R"({"idioma": "en", )" + V1 + ", " + V2 + R"(, "color": "black"})") << false;
    // v2 has x, logo and w, so h, y and resize are appended, in default order. The string "ancho"
    // stays as the width: saving fills gaps and does not correct values, which is left to whoever
    // reads the field.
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
    // Numbers keep their spelling: 1.50 does not come back as 1.5, and NaN and the infinities,
    // which standard JSON lacks, pass through. Unknown keys and an unknown colour stay too, so
    // this file must come out identical.
    QTest::newRow("records and values kept in place, whatever they hold")
        << QByteArray(R"({"v3": {"w": 1.50, "z": [NaN, -Infinity]}, )" + V1 + ", " + V2 +
                      R"(, "extra": Infinity, "idioma": "en", "color": "azul"})")
        << QByteArray(R"({"v3": {"w": 1.50, "z": [NaN, -Infinity]}, )" + V1 + ", " + V2 +
                      R"(, "extra": Infinity, "idioma": "en", "color": "azul"})")
        << false;
    // "color" comes first as white and last as black: it is written once, in first place, as
    // black. The same holds inside a record, where x is 1 and then 2 and ends as 2.
    QTest::newRow("duplicate key: first place, last value")
        << QByteArray(R"({"color": "white", "idioma": "en", "color": "black", "v1": {"x": 1, )"
                      R"("x": 2}})")
        << QByteArray(R"({"color": "black", "idioma": "en", "v1": {"x": 2, "w": 150, "h": 40, )"
                      R"("y": 60, "logo": null, "resize": false}, )" +
                      V2 + "}")
        << false;
    // Half of a surrogate pair is no character and has no valid UTF-8 form, so it can only survive
    // as the escape it was read from.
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
    // The filler is sized as the limit less both ends, so the document lands exactly on
    // TAMANO_MAXIMO_CONFIG. It already has every key, hence saving adds nothing to it.
    const QByteArray relleno = R"({"nota": ")";
    const QByteArray al_limite =
        relleno + QByteArray(TAMANO_MAXIMO_CONFIG - relleno.size() - resto.size(), 'a') + resto;
    QTest::newRow("16 MiB exactly") << al_limite << al_limite << false;
    // The next start would count a larger file as broken, so it is never written.
    QByteArray sin_color = al_limite;
    // Taking out the colour member shortens the document by 18 bytes, 19 replaced by one brace,
    // and 18 more letters bring it back to the limit. It can still be read, but a save would put
    // the colour back and reach 18 bytes over, so the file must stay as it is.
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
    // The row one byte too long swaps the closing brace of the largest valid file for a space and
    // a brace, so it is sound JSON and fails on size alone. The rows of nested brackets must end
    // in the defaults too, and not in an exhausted stack.
    for (const auto& [nombre, archivo] : invalidos)
        QTest::newRow(nombre) << archivo << POR_DEFECTO << true;
}

// Loads, saves, saves again and reloads. Checking the file and its copy after each step tells
// which of them changed something.
void TestConfig::ida_y_vuelta() {
    QFETCH(QByteArray, archivo);
    QFETCH(QByteArray, guardado);
    QFETCH(bool, roto);
    QTemporaryDir dir;
    const QString ruta = dir.filePath("cubretempo_config.json");
    escribir(ruta, archivo);
    // An older copy is put there first, so that both outcomes show: a readable file must leave
    // "anterior" alone, and a broken one must replace it with its own bytes.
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
    // What was saved must load as the same document. In the row whose save is refused, this holds
    // because the untouched file gives the same configuration once more, with the colour added on
    // loading.
    QCOMPARE(cargar_config(ruta), config);
    // Exactly two files may remain, so a temporary file left behind by a save would show here.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files),
             (QStringList{"cubretempo_config.json", "cubretempo_config.json.broken"}));
}

// Changing a record in one configuration must not reach the defaults handed out later, which a
// shared record would allow.
void TestConfig::los_registros_son_copias() {
    Config config = config_por_defecto();
    // The view writes into `config` itself: this one is gone at the end of the statement, and a
    // second view still finds the new geometry.
    DatosVentana(config, "v1").set_geometria({1, 2, 3, 4});
    QCOMPARE(DatosVentana(config, "v1").geometria(), QRect(1, 2, 3, 4));
    QCOMPARE(config_por_defecto().escribir(), POR_DEFECTO);
}

// Rows use the v2 record, whose default geometry is x 1000, y 60, 150 by 40. Expected rectangles
// are in QRect order, x, y, width, height, while the record lists w and h first.
void TestConfig::campos_del_registro_data() {
    QTest::addColumn<QByteArray>("registro");
    QTest::addColumn<QRect>("geometria");
    QTest::addColumn<bool>("resize");
    QTest::addColumn<QString>("logo");
    QTest::newRow("as stored") << QByteArray(R"({"w": 20, "h": 15, "x": -300, "y": 5000, )"
                                             R"("logo": "/a/b.png", "resize": true})")
                               << QRect(-300, 5000, 20, 15) << true << "/a/b.png";
    // No type is converted: the string "150" is no width, true is no number and 1 is no true. Each
    // field falls back by itself to its default, and a logo that is not a string counts as none.
    QTest::newRow("wrong types give the defaults")
        << QByteArray(R"({"w": "150", "h": null, "x": [], "y": true, "logo": 3, "resize": 1})")
        << QRect(1000, 60, 150, 40) << false << QString();
    // A size must be above zero, so 0 and -5 fall back, and so do the positions 1e9 and 40000. The
    // first row shows that positions off a usual screen, -300 and 5000, are still accepted.
    QTest::newRow("out of range gives the defaults")
        << QByteArray(R"({"w": 0, "h": -5, "x": 1e9, "y": 40000, "logo": null, "resize": false})")
        << QRect(1000, 60, 150, 40) << false << QString();
    // 150.5 is refused and not rounded. NaN and Infinity are accepted by the parser, so it is the
    // reading of the field that must turn them down. The missing logo counts as none.
    QTest::newRow("fractions and words give the defaults")
        << QByteArray(R"({"w": 150.5, "h": NaN, "x": Infinity, "y": 60, "resize": false})")
        << QRect(1000, 60, 150, 40) << false << QString();
}

void TestConfig::campos_del_registro() {
    QFETCH(QByteArray, registro);
    QFETCH(QRect, geometria);
    QFETCH(bool, resize);
    QFETCH(QString, logo);
    // The parse result is dereferenced unchecked, so each row must be valid JSON. Only v2 is
    // there: the defaults come from the view, and not from a document completed on loading.
    Config config = Json::objeto({{"v2", *Json::leer(registro)}});
    const QByteArray antes = config.escribir();
    const DatosVentana datos(config, "v2");
    QCOMPARE(datos.geometria(), geometria);
    QCOMPARE(datos.resize(), resize);
    QCOMPARE(datos.logo().value_or(QString()), logo);
    // Reading a field that holds a bad value must not repair it in the document; otherwise the
    // next save would overwrite what the user had written.
    QCOMPARE(config.escribir(), antes);
}

void TestConfig::registro_que_falta_data() {
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QByteArray>("escrito");
    QTest::newRow("missing") << QByteArray("{}") << QByteArray(R"({"v2": {"resize": true}})");
    // The 7 is replaced by a record in its own place, so v2 stays ahead of v1 and does not move to
    // the end.
    QTest::newRow("not an object") << QByteArray(R"({"v2": 7, "v1": {}})")
                                   << QByteArray(R"({"v2": {"resize": true}, "v1": {}})");
}

// A view of a record that is not there reads as the defaults and leaves the document alone. The
// first set makes the record, with just the field that was set; the other defaults are not
// written.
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
    // The view was made before the record existed and must find it now, so it may not hold on to
    // what it found when it was built.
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

// A missing value or one of another type reads as "es" or "black", but any string is handed on as
// it is: "fr" and "azul" come back unchanged, so callers must cope with names they do not know.
void TestConfig::idioma_y_color() {
    QFETCH(QByteArray, config);
    QFETCH(QString, idioma);
    QFETCH(QString, color);
    Config c = *Json::leer(config);
    DatosCompartidos compartidos(c);
    QCOMPARE(compartidos.idioma(), idioma);
    QCOMPARE(compartidos.color(), color);
    // As with the records, asking for a default does not add it to the document.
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
        // Root can open a file that has no permissions at all. The row would then test an ordinary
        // readable file, so it is skipped.
        if (QFile f(ruta); f.open(QIODevice::ReadOnly))
            QSKIP("permissions do not apply to this user");
    }
    QCOMPARE(cargar_config(ruta), config_por_defecto());
}

// A save must not remove or fill a folder that stands where the file should be. The listing must
// hold that folder alone, so no temporary file is left either.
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
        // With a link, the FIFO gets a name of its own and the settings path will point to it;
        // without one, the settings path is the FIFO itself.
        destino = enlace ? dir.filePath("tuberia") : ruta;
        if (!ejecutar("mkfifo", {destino}))
            QSKIP("no mkfifo here");
    } else if (!QFileInfo::exists(destino)) {
        QSKIP("no such device here");
    }
    // On Windows QFile::link makes a shortcut, which is a file of its own.
    if (enlace && (!QFile::link(destino, ruta) || !QFileInfo(ruta).isSymbolicLink()))
        QSKIP("no symlinks here");
    // Taken once the FIFO or link is in place, so that the comparison after the save shows only
    // what the save did.
    const QStringList antes = QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);

    QCOMPARE(cargar_config(ruta), config_por_defecto());
    // Saving over a device would replace the system's own, so only the FIFO is tried.
    if (tuberia) {
        guardar_config(config_por_defecto(), ruta);
        const QFileInfo info(destino);
        // Still there and neither file nor folder, so the FIFO was not replaced by a regular file,
        // not even through the link.
        QVERIFY(info.exists() && !info.isFile() && !info.isDir());
        QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), antes);
    }
}

// A settings file may be a link to one kept elsewhere. Saving must write the file it points to and
// keep the link; putting a new file over the path would cut the two apart.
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
    // The comma before the inner brace makes this invalid JSON, so a save has to keep these bytes
    // in the copy before it may overwrite them.
    escribir(ruta, "{\"v1\": {\"x\": 5,}}");
    // A folder where the copy goes: the bytes cannot be kept, so the file is not replaced.
    QVERIFY(QDir(dir.path()).mkdir("cubretempo_config.json.broken"));
    const Config config = cargar_config(ruta);
    guardar_config(config, ruta);
    QCOMPARE(leer(ruta), QByteArray("{\"v1\": {\"x\": 5,}}"));

    // The next save tries again.
    QVERIFY(QDir(dir.path()).rmdir("cubretempo_config.json.broken"));
    // The same configuration as before: having failed once must not make the save forget that the
    // file on disk is broken and still needs its copy.
    guardar_config(config, ruta);
    QCOMPARE(leer(ruta_copia_rota(ruta)), QByteArray("{\"v1\": {\"x\": 5,}}"));
    QCOMPARE(leer(ruta), POR_DEFECTO);
}

// Each program folder gets a settings file of its own in the user's place, named by 16 hex digits
// that depend on where the folder is. Two copies of the program therefore do not share settings.
void TestConfig::ajustes_por_carpeta() {
    QTemporaryDir dir;
    const QString usuario = dir.filePath("usuario");
    QVERIFY(QDir().mkpath(dir.filePath("a")) && QDir().mkpath(dir.filePath("b")));
    const QString de_a = ajustes_del_usuario(dir.filePath("a"), usuario);
    QCOMPARE(QFileInfo(de_a).path(), usuario);
    QVERIFY2(QRegularExpression(R"(^cubretempo_config_[0-9a-f]{16}\.json$)")
                 .match(QFileInfo(de_a).fileName())
                 .hasMatch(),
             qPrintable(de_a));
    // One folder, however its path is spelt.
    for (const QString& otra_forma :
         {dir.filePath("a/"), dir.filePath("b/../a"), dir.filePath("./a")})
        QCOMPARE(ajustes_del_usuario(otra_forma, usuario), de_a);
    if (QFile::link(dir.filePath("a"), dir.filePath("enlace")) &&
        QFileInfo(dir.filePath("enlace")).isSymLink())
        QCOMPARE(ajustes_del_usuario(dir.filePath("enlace"), usuario), de_a);
    // Another folder, or this one at another place (another mount point or drive letter).
    QVERIFY(ajustes_del_usuario(dir.filePath("b"), usuario) != de_a);
    // The same folder under a new name counts as another one, so it is the path that decides and
    // not the folder's content.
    QVERIFY(QDir(dir.path()).rename("a", "c"));
    QVERIFY(ajustes_del_usuario(dir.filePath("c"), usuario) != de_a);
    // Without a per-user place the answer is an empty path, not a file name relative to the
    // current folder.
    QCOMPARE(ajustes_del_usuario(dir.filePath("c"), QString()), QString());
}

void TestConfig::un_bloqueo_por_carpeta_data() {
    // What lies at the lock's place beside the settings before the program starts: left there by
    // a folder that travels, a sync tool, another user.
    QTest::addColumn<QString>("dejado");
    // Where the lock is then had: beside the settings, in the folder's per-user place, nowhere.
    QTest::addColumn<QString>("lugar");
    QTest::newRow("nothing") << ""
                             << "junto";
    QTest::newRow("empty file") << "vacio"
                                << "junto";
    QTest::newRow("garbled") << "basura"
                             << "junto";
    QTest::newRow("another machine's lock") << "otra_maquina"
                                            << "junto";
    QTest::newRow("a folder") << "carpeta"
                              << "usuario";
    QTest::newRow("a dangling link, never followed") << "enlace_colgante"
                                                     << "usuario";
    QTest::newRow("a FIFO the user may not write, without waiting") << "fifo"
                                                                    << "usuario";
    QTest::newRow("a lock file the user may not open") << "sin_permiso"
                                                       << "usuario";
    QTest::newRow("a lock file on a read-only file system") << "solo_lectura"
                                                            << "junto";
    QTest::newRow("a read-only file system without one") << "solo_lectura_sin_archivo"
                                                         << "usuario";
    QTest::newRow("neither place can be locked") << "ninguno"
                                                 << "ninguno";
}

void TestConfig::un_bloqueo_por_carpeta() {
    using Estado = BloqueoUnico::Estado;
    QFETCH(QString, dejado);
    QFETCH(QString, lugar);
    QTemporaryDir dir;
    const QString programa = dir.filePath("programa"), usuario = dir.filePath("usuario/cubretempo");
    QVERIFY(QDir().mkpath(programa));
    // Matches both rows that begin so, with and without a lock file; only the plain "solo_lectura"
    // gets one written below.
    const bool solo_lectura = dejado.startsWith(u"solo_lectura");
    std::optional<Montaje> montaje;
    if (solo_lectura && !montaje.emplace(programa, "64k").montado())
        QSKIP("needs root to mount a tmpfs");
    // The two candidate places: beside the settings, and beside the folder's per-user settings.
    // Each row puts an obstacle at the first, and "ninguno" at the second too.
    const QString junto = ruta_bloqueo(QDir(programa).filePath("cubretempo_config.json"));
    const QString propio = ruta_bloqueo(ajustes_del_usuario(programa, usuario));
    const QString fuera = dir.filePath("fuera.lock");

    if (dejado == u"vacio" || dejado == u"sin_permiso" || dejado == u"solo_lectura") {
        escribir(junto, "");
    } else if (dejado == u"basura") {
        // The length is given because the data begins with a zero byte, where a plain C string
        // would end. Twelve is the eleven bytes written out and the literal's closing zero.
        escribir(junto, QByteArray("\0\xff\x13 no lock", 12));
    } else if (dejado == u"otra_maquina") {
        escribir(junto, "4242\ncubretempo\nportatil-del-club\n");
    } else if (dejado == u"carpeta" || dejado == u"ninguno") {
        QVERIFY(QDir().mkpath(junto));
    } else if (dejado == u"enlace_colgante") {
        // On Windows QFile::link makes a shortcut, which is a file of its own.
        if (!QFile::link(fuera, junto) || !QFileInfo(junto).isSymLink())
            QSKIP("no symlinks here");
    } else if (dejado == u"fifo") {
        if (!ejecutar("mkfifo", {"-m", "0444", junto}))
            QSKIP("no mkfifo here");
    }
    // A folder at each of the two lock paths leaves no place where a lock file could be opened.
    if (dejado == u"ninguno")
        QVERIFY(QDir().mkpath(propio));
    if (dejado == u"sin_permiso") {
        QFile::setPermissions(junto, {});
        if (QFile f(junto); f.open(QIODevice::ReadOnly))
            QSKIP("permissions do not apply to this user");
    }
    // Only now, because the lock file could not have been written once the file system was
    // read-only.
    if (solo_lectura)
        QVERIFY(ejecutar("mount", {"-o", "remount,ro", programa}));

    // The order matters: the place beside the settings comes first, and the per-user one serves
    // where that cannot be had. Two starts must be given the same list to meet at the same lock.
    const auto lugares = [](const QString& carpeta, const QString& del_usuario) {
        return std::vector<std::filesystem::path>{
            ruta_bloqueo(QDir(carpeta).filePath("cubretempo_config.json")).toStdU16String(),
            ruta_bloqueo(ajustes_del_usuario(carpeta, del_usuario)).toStdU16String()};
    };
    const QString esperado = lugar == u"junto" ? junto : lugar == u"usuario" ? propio : QString();
    const Estado tomado = esperado.isEmpty() ? Estado::imposible : Estado::tomado;
    {
        // Held until the end of this block, so that the second start meets a lock in use; the
        // check after the block needs it released.
        const BloqueoEnLugares primera(lugares(programa, usuario));
        QCOMPARE(primera.estado(), tomado);
        QCOMPARE(QString::fromStdU16String(primera.lugar().u16string()), esperado);
        // A second start of the same folder leaves.
        const BloqueoEnLugares segunda(lugares(programa, usuario));
        // Where no place can be locked, the second start cannot tell that another copy runs, and
        // must report that it is impossible rather than claim to have found one.
        QCOMPARE(segunda.estado(), esperado.isEmpty() ? Estado::imposible : Estado::otra_copia);
        QCOMPARE(QString::fromStdU16String(segunda.lugar().u16string()), esperado);
        // A copy in another folder runs beside it.
        QVERIFY(QDir().mkpath(dir.filePath("otra")));
        // Another folder has other paths for both places, so this lock is had in every row, even
        // in the one where neither place of the first folder works.
        QCOMPARE(BloqueoEnLugares(lugares(dir.filePath("otra"), usuario)).estado(), Estado::tomado);
    }
    // Gone with the copy that held it, whatever its file still holds.
    QCOMPARE(BloqueoEnLugares(lugares(programa, usuario)).estado(), tomado);
    // Opening the dangling link to create a lock would have made its target, outside the program's
    // folder.
    QVERIFY(!QFileInfo::exists(fuera));
    if (lugar == u"usuario")
        QVERIFY(!QFileInfo(junto).isFile() || !QFile(junto).open(QIODevice::ReadOnly));
}

namespace {
// Sets when the file was last written: `hace` seconds before the test began, so that two files
// given one age have one time.
void poner_hora(const QString& ruta, int hace) {
    static const QDateTime inicio = QDateTime::currentDateTime();
    QFile f(ruta);
    // WriteOnly alone would empty the file, and its content is needed to tell which file was read.
    // The time can only be set on an open file.
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(inicio.addSecs(-hace), QFileDevice::FileModificationTime));
}

// Points CONFIG_PATH back beside the executable at the end of a test that chose a place.
struct SinLugar {
    // CONFIG_PATH outlives the test. Run from a destructor, the reset also happens when a failed
    // check or a skip returns early.
    ~SinLugar() { set_config_path(QString()); }
};
} // namespace

void TestConfig::lugar_de_los_ajustes_data() {
    // The program's folder: "escribible", "solo_lectura", "llena" (a full disk), or
    // "archivo_de_solo_lectura" (a writable folder, its settings file read-only).
    QTest::addColumn<QString>("carpeta");
    // How long ago each file was written, in seconds: beside the executable, the folder's per-user
    // file, and the one per-user file of older versions; -1 where there is none.
    QTest::addColumn<int>("junto");
    QTest::addColumn<int>("propia");
    QTest::addColumn<int>("antigua");
    // Where this run saves ("programa", "propia") and which file it reads.
    QTest::addColumn<QString>("config");
    QTest::addColumn<QString>("lectura");
    const QString e = "escribible", ro = "solo_lectura";
    QTest::newRow("writable folder") << e << 0 << -1 << -1 << "programa"
                                     << "programa";
    // Ages are in seconds, so the smaller is the newer: 10 beats 60, and the per-user file is
    // read. Saves go beside the executable again, since the folder takes them.
    QTest::newRow("writable, the per-user file newer: it comes back")
        << e << 60 << 10 << -1 << "programa"
        << "propia";
    QTest::newRow("writable, the file beside newer") << e << 10 << 60 << -1 << "programa"
                                                     << "programa";
    // On equal times the file beside the executable wins; the per-user one must be strictly newer
    // to be read.
    QTest::newRow("writable, both of one time") << e << 30 << 30 << -1 << "programa"
                                                << "programa";
    QTest::newRow("writable, only a per-user file") << e << -1 << 10 << -1 << "programa"
                                                    << "propia";
    // Although newer, the shared file of older versions is passed over: it does not say which
    // folder it belonged to, and this folder can keep its own.
    QTest::newRow("writable, an older version's per-user file is no folder's")
        << e << 60 << -1 << 10 << "programa"
        << "programa";
    QTest::newRow("read-only, first time") << ro << 0 << -1 << -1 << "propia"
                                           << "programa";
    QTest::newRow("read-only, later") << ro << 60 << 10 << -1 << "propia"
                                      << "propia";
    QTest::newRow("read-only, the file beside written since") << ro << 10 << 60 << -1 << "propia"
                                                              << "programa";
    // With nothing to read, the path beside the executable is still the one returned, and loading
    // from it gives the defaults.
    QTest::newRow("read-only, no file at all") << ro << -1 << -1 << -1 << "propia"
                                               << "programa";
    QTest::newRow("read-only, an older version's per-user file, newer")
        << ro << 60 << -1 << 10 << "propia"
        << "antigua";
    QTest::newRow("read-only, an older version's per-user file, older")
        << ro << 10 << -1 << 60 << "propia"
        << "programa";
    // The older version's file is the newest here, 10 against 20 and 60, and is still not read: it
    // counts only while the folder has no per-user file of its own.
    QTest::newRow("read-only, the folder's own file before an older version's")
        << ro << 60 << 20 << 10 << "propia"
        << "propia";
    QTest::newRow("full disk") << "llena" << 0 << -1 << -1 << "propia"
                               << "programa";
    QTest::newRow("full disk, the per-user file newer") << "llena" << 60 << 10 << -1 << "propia"
                                                        << "propia";
    QTest::newRow("read-only settings file in a writable folder")
        << "archivo_de_solo_lectura" << 0 << -1 << -1 << "propia"
        << "programa";
}

// Where the program's folder cannot take a save, the settings move to the folder's per-user file,
// made for them; the file written last is read, and goes back beside the executable where it can.
void TestConfig::lugar_de_los_ajustes() {
    QFETCH(QString, carpeta);
    QFETCH(int, junto);
    QFETCH(int, propia);
    QFETCH(int, antigua);
    QFETCH(QString, config);
    QFETCH(QString, lectura);
    const SinLugar sin_lugar;
    QTemporaryDir dir;
    const QString programa = dir.filePath("programa"), usuario = dir.filePath("usuario/cubretempo");
    QVERIFY(QDir().mkpath(programa));
    std::optional<Montaje> montaje;
    if (carpeta == u"solo_lectura" || carpeta == u"llena") {
        if (!montaje.emplace(programa, "64k").montado())
            QSKIP("needs root to mount a tmpfs");
    }
    // The keys are the words used in the `config` and `lectura` columns, so an expected place is
    // looked up by its name in the row.
    const QMap<QString, QString> archivos{
        {"programa", QDir(programa).filePath("cubretempo_config.json")},
        {"propia", ajustes_del_usuario(programa, usuario)},
        {"antigua", QDir(usuario).filePath("cubretempo_config.json")}};
    for (const auto& [cual, hace] :
         {std::pair{"programa", junto}, {"propia", propia}, {"antigua", antigua}}) {
        if (hace < 0)
            continue;
        QVERIFY(QDir().mkpath(QFileInfo(archivos[cual]).path()));
        // Each file carries its own key as a note, so the loaded configuration itself tells which
        // file it came from.
        escribir(archivos[cual], R"({"nota": ")" + QByteArray(cual) + "\"}");
        poner_hora(archivos[cual], hace);
    }
    // Taken before the folder is made read-only or filled. A file that does not exist is noted as
    // "<unreadable>", so the later comparison also catches one that was created.
    QMap<QString, QByteArray> antes;
    for (auto it = archivos.begin(); it != archivos.end(); ++it)
        antes[it.key()] = leer(it.value());
    if (carpeta == u"solo_lectura")
        QVERIFY(ejecutar("mount", {"-o", "remount,ro", programa}));
    // dd writes until the disk is full and then fails, which is the aim, so its result is not
    // checked.
    if (carpeta == u"llena")
        ejecutar("dd", {"if=/dev/zero", "of=" + QDir(programa).filePath("relleno"), "bs=4096"});
    if (carpeta == u"archivo_de_solo_lectura") {
        QFile::setPermissions(archivos["programa"], QFile::ReadOwner | QFile::ReadGroup);
        if (QFileInfo(archivos["programa"]).isWritable())
            QSKIP("permissions do not apply to this user");
    }

    // Two answers at once: the path returned is where to read, and CONFIG_PATH becomes where to
    // save. They differ, for example, on the first start in a read-only folder, which reads beside
    // the executable and saves to the per-user file.
    const QString leida = elegir_lugar_de_ajustes(programa, usuario);
    QCOMPARE(CONFIG_PATH(), archivos[config]);
    QCOMPARE(leida, archivos[lectura]);
    const Config cargada = cargar_config_de_inicio(leida);
    QCOMPARE(cargada.buscar(u"nota") ? *cargada.buscar(u"nota") : Json(),
             lectura == u"programa" && junto < 0 ? Json() : Json(lectura));
    // Read from the per-user file in a folder that takes saves, the settings are back in it; no
    // other file is touched.
    for (auto it = archivos.begin(); it != archivos.end(); ++it) {
        // True when the folder takes saves but a per-user file was read, as with ages 60 and 10.
        // The file beside the executable must then hold the whole loaded document, the missing
        // keys included, and not a bare copy of the file that was read.
        const bool de_vuelta =
            it.key() == u"programa" && config == u"programa" && lectura != u"programa";
        QCOMPARE(leer(it.value()), de_vuelta ? cargada.escribir() : antes[it.key()]);
    }
    // Nothing is left behind by the test of the folder.
    QStringList quedan = QDir(programa).entryList(QDir::Files);
    // The filler is the test's own; anything else besides the settings file would be a leftover
    // from trying whether the folder can be written.
    quedan.removeAll("relleno");
    QCOMPARE(quedan, QFileInfo::exists(archivos["programa"]) ? QStringList{"cubretempo_config.json"}
                                                             : QStringList());
}

void TestConfig::un_guardado_que_falla_data() {
    QTest::addColumn<QString>("falla");
    QTest::newRow("a folder in the file's place") << "carpeta";
    QTest::newRow("a broken file whose bytes cannot be kept") << "copia_rota";
    QTest::newRow("full disk") << "disco_lleno";
    QTest::newRow("read-only file") << "archivo_de_solo_lectura";
}

// A save beside the executable that fails goes to the folder's per-user file at once, and the run
// goes on there; the next start reads it and brings it back.
void TestConfig::un_guardado_que_falla() {
    // The folder works when the place is chosen and breaks only afterwards, so it is the save that
    // has to discover the fault.
    QFETCH(QString, falla);
    const SinLugar sin_lugar;
    QTemporaryDir dir;
    const QString programa = dir.filePath("programa"), usuario = dir.filePath("usuario/cubretempo");
    QVERIFY(QDir().mkpath(programa));
    std::optional<Montaje> montaje;
    if (falla == u"disco_lleno" && !montaje.emplace(programa, "64k").montado())
        QSKIP("needs root to mount a tmpfs");
    const QString junto = QDir(programa).filePath("cubretempo_config.json");
    const QString propia = ajustes_del_usuario(programa, usuario);
    const QString relleno = QDir(programa).filePath("relleno");
    const QByteArray roto = "{\"v1\": {\"x\": 5,}}";
    escribir(junto, falla == u"copia_rota" ? roto : QByteArray(R"({"idioma": "en"})"));
    // A minute ago: file times may count in steps of a clock tick, or of two seconds on FAT.
    poner_hora(junto, 60);

    const QString leida = elegir_lugar_de_ajustes(programa, usuario);
    QCOMPARE(CONFIG_PATH(), junto);
    Config config = cargar_config_de_inicio(leida);
    const QByteArray antes = leer(junto);
    if (falla == u"carpeta") {
        QVERIFY(QFile::remove(junto) && QDir().mkdir(junto));
    } else if (falla == u"copia_rota") {
        QVERIFY(QDir().mkdir(ruta_copia_rota(junto)));
    } else if (falla == u"disco_lleno") {
        ejecutar("dd", {"if=/dev/zero", "of=" + relleno, "bs=4096"});
    } else {
        QFile::setPermissions(junto, QFile::ReadOwner | QFile::ReadGroup);
        if (QFileInfo(junto).isWritable())
            QSKIP("permissions do not apply to this user");
    }
    // In the "carpeta" row there is no file left to compare, so it is enough that the folder still
    // stands in its place.
    const auto sin_cambios_junto = [&] {
        return falla == u"carpeta" ? QFileInfo(junto).isDir() : leer(junto) == antes;
    };

    config["color"] = "white";
    // Called without a path, so it saves to CONFIG_PATH; on failure it must also change
    // CONFIG_PATH, which the next check reads.
    guardar_config(config);
    QCOMPARE(CONFIG_PATH(), propia);
    QCOMPARE(leer(propia), config.escribir());
    QVERIFY(sin_cambios_junto());

    // Once there, the run stays there, even where the folder could take a save again.
    if (falla == u"carpeta")
        QVERIFY(QDir().rmdir(junto));
    else if (falla == u"copia_rota")
        QVERIFY(QDir().rmdir(ruta_copia_rota(junto)));
    else if (falla == u"disco_lleno")
        QVERIFY(QFile::remove(relleno));
    else
        QFile::setPermissions(junto, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    // In the "carpeta" row the folder is gone by now and nothing took its place, so the path must
    // still read as missing after the next save.
    const QByteArray de_vuelta = falla == u"carpeta" ? QByteArray("<unreadable>") : antes;
    config["idioma"] = "es";
    guardar_config(config);
    QCOMPARE(leer(propia), config.escribir());
    QCOMPARE(leer(junto), de_vuelta);

    // The next start reads the newer file and brings it back beside the executable, keeping a
    // broken file's bytes first.
    const QString otra_vez = elegir_lugar_de_ajustes(programa, usuario);
    // The per-user file was written just now and the one beside the executable is a minute old or
    // missing, so the newer one is chosen, while saving returns to the folder.
    QCOMPARE(otra_vez, propia);
    QCOMPARE(CONFIG_PATH(), junto);
    QCOMPARE(cargar_config_de_inicio(otra_vez), config);
    QCOMPARE(leer(junto), config.escribir());
    // The broken file was still beside the executable when the settings came back, so this is the
    // moment its bytes had to be put aside.
    if (falla == u"copia_rota")
        QCOMPARE(leer(ruta_copia_rota(junto)), roto);
}

// A save to a read-only file system must fail quietly: the file keeps its bytes and the
// configuration in memory stays usable. Setting the language back has to give a document equal to
// the one loaded.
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

// A save that runs out of room must leave the old file whole. One that emptied the file before
// writing would lose the settings here.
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
    // Confirms the sizes the test rests on: the old document fits in one page of 4096 bytes, while
    // 6000 letters need a second one that the full disk cannot give.
    QVERIFY(antes.size() > 3000 && antes.size() < 4096);
    ejecutar("dd", {"if=/dev/zero", "of=" + dir.filePath("relleno"), "bs=4096"});

    config["nota"] = QString(6000, u'b');
    guardar_config(config, ruta);
    QCOMPARE(leer(ruta), antes);
    // The listing also rules out a half-written temporary file, which would hold on to space on a
    // disk that has none.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files),
             (QStringList{"cubretempo_config.json", "relleno"}));

    // With room again, the next save writes the whole document.
    QFile::remove(dir.filePath("relleno"));
    guardar_config(config, ruta);
    QCOMPARE(leer(ruta), config.escribir());
}

// No application object is made, so there is no event loop; ejecutar() waits with
// waitForFinished(), which does without one.
QTEST_APPLESS_MAIN(TestConfig)
#include "test_config.moc"
