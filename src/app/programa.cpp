#include "app/programa.h"

#include "platform/ventana_nativa.h"
#include "window/dialogos.h"
#include "window/ventana_tapadora.h"

#include <QApplication>
#include <QImageReader>
#include <QMessageBox>
#include <QTimer>

namespace {

constexpr int INTERVALO_ENCIMA_MS = 2000;

} // namespace

bool componente_imagen_disponible() {
    return QImageReader::supportedImageFormats().contains("jpeg");
}

void avisar_componente_faltante() {
    QWidget root;
    QMessageBox::critical(
        &root, QStringLiteral("Falta un componente / Missing component"),
        QStringLiteral("cubretempo necesita su biblioteca de im\u00e1genes para funcionar.\n"
                       "cubretempo needs its image library to run.\n\n    ") +
            QString::fromUtf8(comando_instalar_imagenes()));
}

std::function<void(VentanaTapadora*)> gancho_poner_encima = [](VentanaTapadora* v) {
    v->poner_encima();
};

void mantener_encima(VentanaTapadora* v1, VentanaTapadora* v2) {
    if (QApplication::activePopupWidget() || QApplication::activeModalWidget() ||
        hay_dialogo_abierto())
        return;
    for (VentanaTapadora* v : {v1, v2})
        if (v && v->abierta() && !v->escondida())
            gancho_poner_encima(v);
}

Programa::Programa(Config config_)
    : config(std::move(config_))
    , idioma_var(DatosCompartidos(config).idioma())
    , color_var(DatosCompartidos(config).color())
    , root(new QWidget) {
    const QString c1 = QStringLiteral("v1"), c2 = QStringLiteral("v2");
    v1 = new VentanaTapadora(new QWidget(root), DatosVentana(config, c1), c1, config, &idioma_var,
                             &color_var, root);
    v2 = new VentanaTapadora(new QWidget(root), DatosVentana(config, c2), c2, config, &idioma_var,
                             &color_var, root);
    VENTANAS_ACTIVAS = {v1, v2};

    mantener_encima(v1, v2);
    auto* temporizador = new QTimer(root);
    QObject::connect(temporizador, &QTimer::timeout, root, [this] { mantener_encima(v1, v2); });
    temporizador->start(INTERVALO_ENCIMA_MS);
}

Programa::~Programa() {
    VENTANAS_ACTIVAS.clear();
    delete root;
}
