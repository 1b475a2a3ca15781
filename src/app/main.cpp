#include "settings/config.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const Config config = cargar_config();
    Q_UNUSED(config);
    return 0;
}
