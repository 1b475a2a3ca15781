#include "app/programa.h"

#include "platform/ventana_nativa.h"
#include "window/dialogos.h"
#include "window/ventana_tapadora.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QMessageBox>
#include <QTimer>

namespace {

constexpr int INTERVALO_ENCIMA_MS = 2000;

} // namespace

bool componente_imagen_disponible() {
    return QImageReader::supportedImageFormats().contains("jpeg");
}

QString texto_componente_faltante(const char* comando, const QString& ejecutable) {
    if (comando) {
        return QStringLiteral("cubretempo necesita su biblioteca de im\u00e1genes para funcionar.\n"
                              "cubretempo needs its image library to run.\n\n    ") +
               QString::fromUtf8(comando);
    }
    return texto_carpeta_faltante(QFileInfo(ejecutable).path() + QStringLiteral("/imageformats"));
}

QString texto_carpeta_faltante(const QString& carpeta) {
    // The plugins came in the download, in a folder beside the executable: only unzipping it
    // again brings back a folder that was lost or left out. Each line is short enough for the box
    // not to wrap it; the path shows where the folder belongs.
    const QString nombre = QFileInfo(QDir::fromNativeSeparators(carpeta)).fileName();
    return QStringLiteral("cubretempo necesita la carpeta %1: vuelva a descomprimir la descarga.\n"
                          "cubretempo needs the folder %1: unzip the download again.\n\n    ")
               .arg(nombre) +
           QDir::toNativeSeparators(carpeta);
}

QString titulo_componente_faltante() {
    return QStringLiteral("Falta un componente / Missing component");
}

void avisar_componente_faltante() {
    QWidget root;
    QMessageBox::critical(&root, titulo_componente_faltante(),
                          texto_componente_faltante(comando_instalar_imagenes(),
                                                    QCoreApplication::applicationFilePath()));
}

std::function<void(VentanaTapadora*)> gancho_poner_encima = [](VentanaTapadora* v) {
    v->poner_encima();
};

void mantener_encima(VentanaTapadora* v1, VentanaTapadora* v2) {
    if (QApplication::activePopupWidget() || QApplication::activeModalWidget() ||
        hay_dialogo_abierto())
        return;
    // Nor between the two presses of a double-click: under wine a cover restacked there gets
    // its second press as a plain one, and stays open.
    for (VentanaTapadora* v : {v1, v2})
        if (v && v->abierta() && v->pulsada_hace_poco())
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
    v1 = new VentanaTapadora(new QWidget(root), config, QStringLiteral("v1"), &idioma_var,
                             &color_var, root);
    v2 = new VentanaTapadora(new QWidget(root), config, QStringLiteral("v2"), &idioma_var,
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
