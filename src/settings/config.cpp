#include "settings/config.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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

namespace {
QString& ruta_config() {
    static QString ruta = QDir(BASE_DIR()).filePath(QStringLiteral("cubretempo_config.json"));
    return ruta;
}
} // namespace

const QString& CONFIG_PATH() {
    return ruta_config();
}

void set_config_path(const QString& ruta) {
    ruta_config() = ruta;
}

Config config_por_defecto() {
    return Json::objeto({{"v1", VENTANA_1_INICIAL},
                         {"v2", VENTANA_2_INICIAL},
                         {"idioma", "es"},
                         {"color", "black"}});
}

Config cargar_config(const QString& ruta) {
    if (!QFileInfo::exists(ruta))
        return config_por_defecto();
    QFile archivo(ruta);
    if (!archivo.open(QIODevice::ReadOnly))
        return config_por_defecto();
    std::optional<Json> data = Json::leer(archivo.readAll());
    if (!data || !data->es_objeto() || archivo.error() != QFileDevice::NoError)
        return config_por_defecto();

    const std::pair<QString, const Json*> registros[] = {{"v1", &VENTANA_1_INICIAL},
                                                         {"v2", &VENTANA_2_INICIAL}};
    for (const auto& [clave, inicial] : registros) {
        Json* registro = data->buscar(clave);
        if (!registro) {
            (*data)[clave] = *inicial;
            continue;
        }
        if (!registro->es_objeto())
            return config_por_defecto();
        for (const auto& [campo, valor] : inicial->miembros())
            if (!registro->buscar(campo))
                (*registro)[campo] = valor;
    }
    if (!data->buscar(u"idioma"))
        (*data)["idioma"] = "es";
    if (!data->buscar(u"color"))
        (*data)["color"] = "black";
    return std::move(*data);
}

void guardar_config(const Config& config, const QString& ruta) {
    // The old file stays whole until the new one is complete. flush() before commit(): Qt 6.4
    // commits a file whose buffered write failed (no space left) as if it were whole.
    QSaveFile archivo(ruta);
    if (!archivo.open(QIODevice::WriteOnly))
        return;
    const QByteArray texto = config.escribir();
    if (archivo.write(texto) != texto.size() || !archivo.flush()) {
        archivo.cancelWriting();
        return;
    }
    archivo.commit();
}

int DatosVentana::entero(const QString& clave, int minimo, int maximo) const {
    if (const Json* v = registro_.buscar(clave))
        if (auto n = v->entero(); n && *n >= minimo && *n <= maximo)
            return *n;
    return *inicial_.buscar(clave)->entero();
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
    if (const Json* v = registro_.buscar(u"logo"); v && v->es_cadena())
        return v->texto();
    return std::nullopt;
}

bool DatosVentana::resize() const {
    const Json* v = registro_.buscar(u"resize");
    return v && v->es_booleano() ? v->booleano() : false;
}

void DatosVentana::set_geometria(const QRect& r) {
    registro_["x"] = r.x();
    registro_["y"] = r.y();
    registro_["w"] = r.width();
    registro_["h"] = r.height();
}

void DatosVentana::set_logo(const std::optional<QString>& ruta) {
    registro_["logo"] = ruta ? Json(*ruta) : Json();
}

void DatosVentana::set_resize(bool activo) {
    registro_["resize"] = activo;
}
