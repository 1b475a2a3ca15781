#include "app/programa.h"
#include "platform/ventana_nativa.h"

#include <QApplication>
#include <QLockFile>

int main(int, char** argv) {
    // The program takes no command-line arguments: Qt sees only its name.
    int argc = 1;
    elegir_plataforma_qt();
    QApplication app(argc, argv);
    if (!componente_imagen_disponible()) {
        avisar_componente_faltante();
        return 1;
    }
    // A second copy on the same settings would show its covers over the first one's and undo
    // its saves: it leaves at once, touching nothing.
    QLockFile bloqueo(ruta_bloqueo());
    if (otra_copia_en_marcha(bloqueo))
        return 0;
    Programa programa(cargar_config());
    QApplication::exec();
    return 0;
}
