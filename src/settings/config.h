#pragma once

#include "settings/json.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <optional>

// The settings document: "v1", "v2", "idioma" and "color", the records of any further covers
// ("v3", "v4", ...), plus whatever else the file held, in the file's order.
using Config = Json;

// The default records of the two windows: "w", "h", "x", "y", "logo", "resize".
extern const Json VENTANA_1_INICIAL;
extern const Json VENTANA_2_INICIAL;

// The directory of the executable and the settings file in it; fixed at the first call, which
// must come after the application object exists.
const QString& BASE_DIR();
// A path as the settings hold it, as a file: a relative one is taken from BASE_DIR, not from
// wherever the program was started.
QString desde_el_programa(const QString& ruta);
// The path to keep for a file the user chose: relative to BASE_DIR, with '/' between its parts,
// when the file lies in the program's folder or below it, so that it travels with the folder;
// otherwise as chosen. The folders compare as the file system does (without case on Windows).
QString relativa_al_programa(const QString& ruta);
const QString& CONFIG_PATH();
// Points CONFIG_PATH elsewhere (an empty path: back beside the executable), with no per-user file
// to fall back on; for tests, which must not write beside their executable.
void set_config_path(const QString& ruta);

// A larger settings file counts as broken.
inline constexpr qint64 TAMANO_MAXIMO_CONFIG = 16 * 1024 * 1024;

// Covers in all, the first two included.
inline constexpr int MAXIMO_TAPAS = 16;
// N for a cover's key "vN" written plainly (digits, no leading zero), N >= 1; nothing otherwise.
std::optional<int> numero_de_tapa(QStringView clave);
// The keys that give covers, in order: "v1", "v2", then each "vN" (N >= 3) that holds an object,
// by number, up to MAXIMO_TAPAS in all. Further records stay in the file and give no cover.
QStringList claves_de_tapas(const Config& config);
// The key for a new cover: the lowest "vN" (N >= 3) that the settings do not hold, whatever they
// hold under it; none once MAXIMO_TAPAS covers are there.
std::optional<QString> clave_libre(const Config& config);
// The whole record of a new cover at `r`: no logo, resize mode off, no lock.
Json registro_de_tapa(const QRect& r);

Config config_por_defecto();
// Never fails: a missing, unreadable or malformed file, or anything but a regular file, gives the
// defaults. Never writes.
Config cargar_config(const QString& ruta = CONFIG_PATH());
// Replaces the file whole or not at all, and only a regular file; failures are silent towards the
// caller. When the last load found the file broken, the first save keeps its bytes in
// ruta_copia_rota first, and does not replace it while they cannot be kept. Where a save beside
// the executable fails (a full disk, a read-only file, anything), it goes to the folder's per-user
// file chosen by elegir_lugar_de_ajustes, and CONFIG_PATH with it, for the rest of the run.
void guardar_config(const Config& config, const QString& ruta = CONFIG_PATH());
QString ruta_copia_rota(const QString& ruta = CONFIG_PATH());

// %LOCALAPPDATA%/cubretempo on Windows, ~/.config/cubretempo on Linux.
QString carpeta_de_ajustes_del_usuario();
// The settings file of one program folder in the user's own folder, named after the folder's
// canonical path (cubretempo_config_<16 hex digits>.json), so that copies in different folders
// keep apart. A folder that comes up at another place (a drive letter, a mount point) is another
// folder.
QString ajustes_del_usuario(const QString& carpeta_programa = BASE_DIR(),
                            const QString& carpeta_usuario = carpeta_de_ajustes_del_usuario());
// Where this run keeps its settings, fixed at start-up: CONFIG_PATH stays beside the executable
// where a save can be made there, and otherwise (Program Files, a write-protected stick, a full
// disk, a read-only file) goes to the folder's per-user file in `carpeta_usuario`, which is made
// if need be. Returns the file that the first load reads: of the file beside the executable and
// the per-user one, the one written last (the one beside it when both have the same time). In a
// folder that cannot be written, the per-user file of older versions, one for every folder
// (`carpeta_usuario`/cubretempo_config.json), stands in for the folder's own until that is
// written.
QString elegir_lugar_de_ajustes(const QString& carpeta_programa = BASE_DIR(),
                                const QString& carpeta_usuario = carpeta_de_ajustes_del_usuario());
// The first load of the run: cargar_config(lectura), and where the file read was the per-user one
// and this run saves beside the executable, the settings read go back there at once.
Config cargar_config_de_inicio(const QString& lectura);

// The lock that keeps a second copy off the settings file: beside it, not part of it.
QString ruta_bloqueo(const QString& ruta = CONFIG_PATH());
// Where the lock of the program's folder is tried, in order: beside the file next to the
// executable, then beside the folder's per-user file.
QStringList lugares_del_bloqueo();

// One window's record inside a Config, found by its key ("v1", "v2", "v3"...) at every access: a
// reference into the Config would dangle once a key added to it moves its members. Reading a
// field that holds a value of the wrong type or out of range, or a record that is missing or not
// an object, gives that field's default; the record keeps what it holds until the program
// writes the field, and writing a field into a missing record creates it.
class DatosVentana {
public:
    DatosVentana(Config& config, QString clave);

    int w() const;
    int h() const;
    int x() const;
    int y() const;
    QRect geometria() const { return {x(), y(), w(), h()}; }
    std::optional<QString> logo() const;
    bool resize() const;
    // Locked in place: "fija", absent until first set.
    bool fija() const;
    const QString& clave() const { return clave_; }

    void set_geometria(const QRect& r);
    void set_logo(const std::optional<QString>& ruta);
    void set_resize(bool activo);
    void set_fija(bool activa);

private:
    const Json* campo(QStringView nombre) const;
    Json& campo_escrito(const QString& nombre);
    int entero(const QString& nombre, int minimo, int maximo) const;

    Config& config_;
    QString clave_;
    const Json& inicial_;
};

// The settings both windows share, with their defaults. A value that is missing or not a string
// reads as the default.
inline const QString IDIOMA_INICIAL = QStringLiteral("es");
inline const QString COLOR_INICIAL = QStringLiteral("black");
// The peek key while the file names none: absent until the user chooses one.
inline const QString TECLA_PEEK_INICIAL = QStringLiteral("ralt");

class DatosCompartidos {
public:
    explicit DatosCompartidos(Config& config)
        : config_(config) {}

    QString idioma() const;
    QString color() const;
    // The code as the file holds it, which may be one the program does not know.
    QString tecla_peek() const;
    void set_idioma(const QString& idioma);
    void set_color(const QString& color);
    void set_tecla_peek(const QString& codigo);

private:
    Config& config_;
};
