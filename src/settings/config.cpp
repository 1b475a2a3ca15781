#include "settings/config.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <algorithm>

namespace {

Json registro_inicial(int x) {
    return Json::objeto(
        {{"w", 150}, {"h", 40}, {"x", x}, {"y", 60}, {"logo", nullptr}, {"resize", false}});
}

// Window systems keep coordinates in 16 bits; sizes beyond this are no cover anyone wants and
// would only cost memory.
constexpr int COORDENADA_MAXIMA = 32767;
constexpr int TAMANO_MAXIMO = 16384;

} // namespace

const Json VENTANA_1_INICIAL = registro_inicial(800);
const Json VENTANA_2_INICIAL = registro_inicial(1000);

const QString& BASE_DIR() {
    static const QString dir = QCoreApplication::applicationDirPath();
    return dir;
}

QString desde_el_programa(const QString& ruta) {
    return QDir(BASE_DIR()).filePath(ruta);
}

QString relativa_al_programa(const QString& ruta) {
    const QDir programa(BASE_DIR());
    const QFileInfo info(ruta);
    QStringList partes{info.fileName()};
    for (QDir carpeta = info.absoluteDir();;) {
        if (carpeta == programa)
            return partes.join(u'/');
        partes.prepend(carpeta.dirName());
        if (!carpeta.cdUp())
            return ruta;
    }
}

namespace {
const QString NOMBRE_CONFIG = QStringLiteral("cubretempo_config.json");

// Empty until the first use or choice: beside the executable unless chosen otherwise.
QString& ruta_config() {
    static QString ruta;
    return ruta;
}

// The two places of the program folder's settings, as elegir_lugar_de_ajustes found them; empty
// until then, and in tests.
struct Lugares {
    QString junto;
    QString del_usuario;
};
Lugares& lugares() {
    static Lugares l;
    return l;
}

// Whether a save of `tamano` bytes can be made in the folder, as every save makes a new file there:
// a test of the folder's attributes says nothing of Windows' access lists or of a write-protected
// stick, and a full disk still takes an empty file.
bool se_puede_escribir_en(const QString& carpeta, qint64 tamano) {
    QTemporaryFile prueba(QDir(carpeta).filePath(QStringLiteral("cubretempo_XXXXXX.tmp")));
    if (!prueba.open())
        return false;
    const QByteArray bloque(64 * 1024, ' ');
    for (qint64 falta = tamano; falta > 0; falta -= bloque.size())
        if (prueba.write(bloque.constData(), std::min<qint64>(falta, bloque.size())) < 0)
            return false;
    return prueba.flush();
}
} // namespace

const QString& CONFIG_PATH() {
    if (ruta_config().isEmpty())
        ruta_config() = desde_el_programa(NOMBRE_CONFIG);
    return ruta_config();
}

void set_config_path(const QString& ruta) {
    ruta_config() = ruta;
    lugares() = {};
}

std::optional<int> numero_de_tapa(QStringView clave) {
    // Nine digits fit an int; no settings file holds a billion covers.
    if (clave.size() < 2 || clave.size() > 10 || clave[0] != u'v' || clave[1] == u'0')
        return std::nullopt;
    int n = 0;
    for (const QChar c : clave.mid(1)) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        n = n * 10 + (c.unicode() - u'0');
    }
    return n;
}

QStringList claves_de_tapas(const Config& config) {
    std::vector<int> numeros;
    for (const auto& [clave, valor] : config.miembros())
        if (const auto n = numero_de_tapa(clave); n && *n >= 3 && valor.es_objeto())
            numeros.push_back(*n);
    std::sort(numeros.begin(), numeros.end());
    QStringList claves{QStringLiteral("v1"), QStringLiteral("v2")};
    for (const int n : numeros) {
        if (claves.size() == MAXIMO_TAPAS)
            break;
        claves.append(QStringLiteral("v%1").arg(n));
    }
    return claves;
}

std::optional<QString> clave_libre(const Config& config) {
    if (claves_de_tapas(config).size() >= MAXIMO_TAPAS)
        return std::nullopt;
    // One pass over the keys: a hand-made file may hold a great many.
    std::vector<bool> tomado(config.miembros().size() + 4, false);
    for (const auto& miembro : config.miembros())
        if (const auto n = numero_de_tapa(miembro.first); n && *n < static_cast<int>(tomado.size()))
            tomado[*n] = true;
    int n = 3;
    while (tomado[n])
        ++n;
    return QStringLiteral("v%1").arg(n);
}

Json registro_de_tapa(const QRect& r) {
    return Json::objeto({{"w", r.width()},
                         {"h", r.height()},
                         {"x", r.x()},
                         {"y", r.y()},
                         {"logo", nullptr},
                         {"resize", false}});
}

Config config_por_defecto() {
    return Json::objeto({{"v1", VENTANA_1_INICIAL},
                         {"v2", VENTANA_2_INICIAL},
                         {"idioma", IDIOMA_INICIAL},
                         {"color", COLOR_INICIAL}});
}

namespace {

// The file that the last load found broken, or empty. Its bytes are kept beside it once, before
// the first save replaces them.
QString& pendiente_de_copia() {
    static QString ruta;
    return ruta;
}

// Only a regular file, or nothing, is read or replaced: opening a FIFO blocks, a device such as
// /dev/zero never ends, and a save would put a regular file in place of either.
bool es_archivo_o_nada(const QFileInfo& info) {
    return !info.exists() || info.isFile();
}

// The parsed document, or nothing when the file is not valid settings.
std::optional<Config> leer_config(const QString& ruta) {
    QFile archivo(ruta);
    if (archivo.size() > TAMANO_MAXIMO_CONFIG || !archivo.open(QIODevice::ReadOnly))
        return std::nullopt;
    // One byte more than allowed tells a file that grew since its size was read.
    QByteArray texto = archivo.read(TAMANO_MAXIMO_CONFIG + 1);
    if (texto.size() > TAMANO_MAXIMO_CONFIG || archivo.error() != QFileDevice::NoError)
        return std::nullopt;
    // Notepad has long begun UTF-8 files with a byte-order mark; it is never written back.
    if (texto.startsWith("\xef\xbb\xbf"))
        texto.remove(0, 3);
    std::optional<Json> data = Json::leer(texto);
    if (!data || !data->es_objeto())
        return std::nullopt;

    const std::pair<QString, const Json*> registros[] = {{"v1", &VENTANA_1_INICIAL},
                                                         {"v2", &VENTANA_2_INICIAL}};
    for (const auto& [clave, inicial] : registros) {
        Json* registro = data->buscar(clave);
        if (!registro) {
            (*data)[clave] = *inicial;
            continue;
        }
        if (!registro->es_objeto())
            return std::nullopt;
        for (const auto& [campo, valor] : inicial->miembros())
            if (!registro->buscar(campo))
                (*registro)[campo] = valor;
    }

    // A value of the wrong type stays as it is: the readers below give the default for it.
    if (!data->buscar(u"idioma"))
        (*data)["idioma"] = IDIOMA_INICIAL;
    if (!data->buscar(u"color"))
        (*data)["color"] = COLOR_INICIAL;
    return data;
}

// Writes `escribir` into a file that replaces `ruta` only once it is whole. flush() before
// commit(): Qt 6.4 commits a file whose buffered write failed (no space left) as if it were whole.
template <typename Escribir> bool reemplazar(const QString& ruta, Escribir escribir) {
    if (!es_archivo_o_nada(QFileInfo(ruta)))
        return false;
    QSaveFile archivo(ruta);
    if (!archivo.open(QIODevice::WriteOnly))
        return false;
    if (!escribir(archivo) || !archivo.flush()) {
        archivo.cancelWriting();
        return false;
    }
    return archivo.commit();
}

bool copiar(const QString& origen, const QString& destino) {
    QFile entrada(origen);
    if (!entrada.open(QIODevice::ReadOnly))
        return false;
    return reemplazar(destino, [&entrada](QSaveFile& salida) {
        QByteArray bloque;
        while (!(bloque = entrada.read(1 << 16)).isEmpty())
            if (salida.write(bloque) != bloque.size())
                return false;
        return entrada.error() == QFileDevice::NoError;
    });
}

} // namespace

Config cargar_config(const QString& ruta) {
    if (pendiente_de_copia() == ruta)
        pendiente_de_copia().clear();
    const QFileInfo info(ruta);
    if (!info.exists() || !info.isFile())
        return config_por_defecto();
    std::optional<Config> config = leer_config(ruta);
    if (!config) {
        pendiente_de_copia() = ruta;
        return config_por_defecto();
    }
    return std::move(*config);
}

QString ruta_copia_rota(const QString& ruta) {
    return ruta + QStringLiteral(".broken");
}

namespace {
// Whether the document was written, whole.
bool guardar_en(const Config& config, const QString& ruta) {
    const QFileInfo info(ruta);
    if (!es_archivo_o_nada(info))
        return false;
    if (pendiente_de_copia() == ruta) {
        // Until the broken file's bytes are kept, it is not replaced.
        if (info.exists() && !copiar(ruta, ruta_copia_rota(ruta)))
            return false;
        pendiente_de_copia().clear();
    }
    const QByteArray texto = config.escribir();
    // The next start would count a larger file as broken.
    if (texto.size() > TAMANO_MAXIMO_CONFIG)
        return false;
    return reemplazar(
        ruta, [&texto](QSaveFile& archivo) { return archivo.write(texto) == texto.size(); });
}
} // namespace

void guardar_config(const Config& config, const QString& ruta) {
    if (guardar_en(config, ruta))
        return;
    const Lugares& l = lugares();
    if (l.del_usuario.isEmpty() || ruta != l.junto || ruta != CONFIG_PATH())
        return;
    if (QDir().mkpath(QFileInfo(l.del_usuario).path()) && guardar_en(config, l.del_usuario))
        ruta_config() = l.del_usuario;
}

QString ruta_bloqueo(const QString& ruta) {
    return ruta + QStringLiteral(".lock");
}

QString carpeta_de_ajustes_del_usuario() {
    // Not AppConfigLocation: the folder keeps its name when the executable is renamed.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("cubretempo"));
}

QString ajustes_del_usuario(const QString& carpeta_programa, const QString& carpeta_usuario) {
    if (carpeta_usuario.isEmpty())
        return {};
    const QFileInfo info(carpeta_programa);
    QString ruta = info.canonicalFilePath();
    if (ruta.isEmpty())
        ruta = QDir::cleanPath(info.absoluteFilePath());
    // Where the file system ignores case (Windows), one folder has one name whatever the case it
    // was started with. QDir compares paths of folders that do not exist as the file system does.
    static const bool sin_mayusculas = QDir(QStringLiteral("/cubretempo-no-existe-Aa")) ==
                                       QDir(QStringLiteral("/cubretempo-no-existe-aA"));
    if (sin_mayusculas)
        ruta = ruta.toCaseFolded();
    const QByteArray huella =
        QCryptographicHash::hash(ruta.toUtf8(), QCryptographicHash::Sha256).left(8).toHex();
    return QDir(carpeta_usuario)
        .filePath(QStringLiteral("cubretempo_config_%1.json").arg(QString::fromLatin1(huella)));
}

namespace {
bool es_archivo(const QString& ruta) {
    return QFileInfo(ruta).isFile();
}

qint64 tamano_de(const QString& ruta) {
    return es_archivo(ruta) ? QFileInfo(ruta).size() : 0;
}
} // namespace

QString elegir_lugar_de_ajustes(const QString& carpeta_programa, const QString& carpeta_usuario) {
    const QString junto = QDir(carpeta_programa).filePath(NOMBRE_CONFIG);
    const QString propia = ajustes_del_usuario(carpeta_programa, carpeta_usuario);
    const QString antigua =
        carpeta_usuario.isEmpty() ? QString() : QDir(carpeta_usuario).filePath(NOMBRE_CONFIG);
    const qint64 tamano = std::min(
        TAMANO_MAXIMO_CONFIG, std::max({config_por_defecto().escribir().size(), tamano_de(junto),
                                        tamano_de(propia), tamano_de(antigua)}));
    const QFileInfo info_junto(junto);
    const bool escribible =
        se_puede_escribir_en(carpeta_programa, tamano) &&
        (!info_junto.exists() || (info_junto.isFile() && info_junto.isWritable()));
    ruta_config() = junto;
    lugares() = {junto, propia};
    if (propia.isEmpty())
        return junto;
    if (!escribible) {
        if (!QDir().mkpath(carpeta_usuario)) {
            lugares().del_usuario.clear();
            return junto;
        }
        ruta_config() = propia;
    }

    // Older versions kept one per-user file for every folder, and only where the folder could not
    // be written: there, until this folder's own is written, it holds the user's latest settings.
    const QString del_usuario = es_archivo(propia)                   ? propia
                                : !escribible && es_archivo(antigua) ? antigua
                                                                     : QString();
    if (del_usuario.isEmpty())
        return junto;
    if (!es_archivo(junto))
        return del_usuario;
    const QDateTime hora_junto = info_junto.fileTime(QFileDevice::FileModificationTime);
    const QDateTime hora_usuario =
        QFileInfo(del_usuario).fileTime(QFileDevice::FileModificationTime);
    return hora_usuario > hora_junto ? del_usuario : junto;
}

Config cargar_config_de_inicio(const QString& lectura) {
    Config config = cargar_config(lectura);
    const bool leido = es_archivo(lectura) && pendiente_de_copia() != lectura;
    const QString& junto = lugares().junto;
    if (leido && lectura != CONFIG_PATH() && CONFIG_PATH() == junto) {
        // A broken file there is kept as .broken first, as at any first save over it.
        if (es_archivo(junto) && !leer_config(junto))
            pendiente_de_copia() = junto;
        guardar_config(config);
    }
    return config;
}

QStringList lugares_del_bloqueo() {
    const Lugares& l = lugares();
    if (l.junto.isEmpty())
        return {ruta_bloqueo(CONFIG_PATH())};
    QStringList lugares{ruta_bloqueo(l.junto)};
    if (!l.del_usuario.isEmpty())
        lugares << ruta_bloqueo(l.del_usuario);
    return lugares;
}

DatosVentana::DatosVentana(Config& config, QString clave)
    : config_(config)
    , clave_(std::move(clave))
    , inicial_(clave_ == u"v1" ? VENTANA_1_INICIAL : VENTANA_2_INICIAL) {}

const Json* DatosVentana::campo(QStringView nombre) const {
    const Json* registro = std::as_const(config_).buscar(clave_);
    return registro && registro->es_objeto() ? registro->buscar(nombre) : nullptr;
}

Json& DatosVentana::campo_escrito(const QString& nombre) {
    Json& registro = config_[clave_];
    if (!registro.es_objeto())
        registro = Json::objeto();
    return registro[nombre];
}

int DatosVentana::entero(const QString& nombre, int minimo, int maximo) const {
    if (const Json* v = campo(nombre))
        if (auto n = v->entero(); n && *n >= minimo && *n <= maximo)
            return *n;
    return *inicial_.buscar(nombre)->entero();
}

int DatosVentana::w() const {
    return entero(QStringLiteral("w"), 1, TAMANO_MAXIMO);
}
int DatosVentana::h() const {
    return entero(QStringLiteral("h"), 1, TAMANO_MAXIMO);
}
int DatosVentana::x() const {
    return entero(QStringLiteral("x"), -COORDENADA_MAXIMA, COORDENADA_MAXIMA);
}
int DatosVentana::y() const {
    return entero(QStringLiteral("y"), -COORDENADA_MAXIMA, COORDENADA_MAXIMA);
}

std::optional<QString> DatosVentana::logo() const {
    if (const Json* v = campo(u"logo"); v && v->es_cadena())
        return v->texto();
    return std::nullopt;
}

bool DatosVentana::resize() const {
    const Json* v = campo(u"resize");
    return v && v->es_booleano() ? v->booleano() : false;
}

bool DatosVentana::fija() const {
    const Json* v = campo(u"fija");
    return v && v->es_booleano() ? v->booleano() : false;
}

void DatosVentana::set_geometria(const QRect& r) {
    campo_escrito(QStringLiteral("x")) = r.x();
    campo_escrito(QStringLiteral("y")) = r.y();
    campo_escrito(QStringLiteral("w")) = r.width();
    campo_escrito(QStringLiteral("h")) = r.height();
}

void DatosVentana::set_logo(const std::optional<QString>& ruta) {
    campo_escrito(QStringLiteral("logo")) = ruta ? Json(*ruta) : Json();
}

void DatosVentana::set_resize(bool activo) {
    campo_escrito(QStringLiteral("resize")) = activo;
}

void DatosVentana::set_fija(bool activa) {
    campo_escrito(QStringLiteral("fija")) = activa;
}

namespace {
QString cadena_o(const Config& config, QStringView clave, const QString& defecto) {
    const Json* v = config.buscar(clave);
    return v && v->es_cadena() ? v->texto() : defecto;
}
} // namespace

QString DatosCompartidos::idioma() const {
    return cadena_o(config_, u"idioma", IDIOMA_INICIAL);
}
QString DatosCompartidos::color() const {
    return cadena_o(config_, u"color", COLOR_INICIAL);
}
QString DatosCompartidos::tecla_peek() const {
    return cadena_o(config_, u"tecla_peek", TECLA_PEEK_INICIAL);
}
void DatosCompartidos::set_idioma(const QString& idioma) {
    config_[QStringLiteral("idioma")] = idioma;
}
void DatosCompartidos::set_color(const QString& color) {
    config_[QStringLiteral("color")] = color;
}
void DatosCompartidos::set_tecla_peek(const QString& codigo) {
    config_[QStringLiteral("tecla_peek")] = codigo;
}
