#include "app/programa.h"
#include "platform/ventana_nativa.h"

#include <QApplication>

int main(int, char** argv) {
    // The program takes no command-line arguments: Qt sees only its name.
    int argc = 1;
    elegir_plataforma_qt();
    QApplication app(argc, argv);
    if (!componente_imagen_disponible()) {
        avisar_componente_faltante();
        return 1;
    }
    Programa programa(cargar_config());
    QApplication::exec();
    return 0;
}
