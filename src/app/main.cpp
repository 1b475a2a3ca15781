#include "app/programa.h"
#include "platform/bloqueo.h"
#include "platform/ventana_nativa.h"

#include <QApplication>

#include <filesystem>
#include <vector>

int main(int, char** argv) {
    // The program takes no command-line arguments: Qt sees only its name.
    int argc = 1;
    elegir_plataforma_qt();
    if (const std::u16string carpeta = carpeta_de_plataforma_faltante(); !carpeta.empty()) {
        avisar_sin_qt(titulo_componente_faltante().toStdU16String(),
                      texto_carpeta_faltante(QString::fromStdU16String(carpeta)).toStdU16String());
        return 1;
    }
    QApplication app(argc, argv);
    if (!componente_imagen_disponible()) {
        avisar_componente_faltante();
        return 1;
    }
    const QString lectura = elegir_lugar_de_ajustes();
    // A second copy of the same folder would show its covers over the first one's and undo its
    // saves: it leaves at once, touching nothing. Where no lock can be had it runs all the same;
    // bare readouts are worse than two copies.
    std::vector<std::filesystem::path> lugares;
    for (const QString& lugar : lugares_del_bloqueo())
        lugares.emplace_back(lugar.toStdU16String());
    const BloqueoEnLugares bloqueo(lugares);
    if (bloqueo.estado() == BloqueoUnico::Estado::otra_copia)
        return 0;
    Programa programa(cargar_config_de_inicio(lectura));
    QApplication::exec();
    return 0;
}
