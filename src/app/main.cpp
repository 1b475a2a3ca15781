#include "app/programa.h"
#include "platform/bloqueo.h"
#include "platform/ventana_nativa.h"

#include <QApplication>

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
    // A second copy on the same settings would show its covers over the first one's and undo
    // its saves: it leaves at once, touching nothing. Where no lock can be had it runs all the
    // same; bare readouts are worse than two copies.
    const BloqueoUnico bloqueo(ruta_bloqueo().toStdU16String());
    if (bloqueo.estado() == BloqueoUnico::Estado::otra_copia)
        return 0;
    Programa programa(cargar_config(lectura));
    QApplication::exec();
    return 0;
}
