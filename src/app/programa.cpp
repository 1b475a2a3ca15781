#include "app/programa.h"

#include "platform/pila.h"
#include "platform/ventana_nativa.h"
#include "window/dialogos.h"
#include "window/ventana_tapadora.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>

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

std::function<bool(VentanaTapadora*)> gancho_tapada = [](VentanaTapadora* v) {
    return v->tapada();
};

bool mantener_encima() {
    if (QApplication::activePopupWidget() || QApplication::activeModalWidget() ||
        hay_dialogo_abierto())
        return false;
    // Nor between the two presses of a double-click: under wine a cover restacked there gets
    // its second press as a plain one, and stays open.
    const QList<VentanaTapadora*> ventanas = VENTANAS_ACTIVAS;
    for (VentanaTapadora* v : ventanas)
        if (v->abierta() && v->pulsada_hace_poco())
            return false;
    for (VentanaTapadora* v : ventanas)
        if (v->abierta() && !v->escondida())
            gancho_poner_encima(v);
    return true;
}

Programa::Programa(Config config_)
    : config(std::move(config_))
    , idioma_var(DatosCompartidos(config).idioma())
    , color_var(DatosCompartidos(config).color())
    , vistazo(config)
    , root(new QWidget)
    , tapas(config, &idioma_var, &color_var, root) {
    VENTANAS_ACTIVAS.clear();
    tapas.crear_todas();

    mantener_encima();
    auto* temporizador = new QTimer(root);
    QObject::connect(temporizador, &QTimer::timeout, root, [] { mantener_encima(); });
    temporizador->start(INTERVALO_ENCIMA_MS);

    reloj.start();
    respuesta = new QTimer(root);
    respuesta->setSingleShot(true);
    QObject::connect(respuesta, &QTimer::timeout, root, [this] { responder_a_la_pila(); });
    auto* vigia = new VigiaPila(root);
    QObject::connect(vigia, &VigiaPila::cambiada, root, [this] { al_cambiar_la_pila(); });
}

void Programa::al_cambiar_la_pila() {
    // A burst of events (a window mapped, framed, raised, focused) gets one answer, after them.
    if (!respuesta->isActive())
        respuesta->start(static_cast<int>(limite.espera(reloj.elapsed())));
}

void Programa::responder_a_la_pila() {
    const bool tapada =
        std::any_of(VENTANAS_ACTIVAS.cbegin(), VENTANAS_ACTIVAS.cend(), gancho_tapada);
    if (tapada && mantener_encima())
        limite.anotar(reloj.elapsed());
}

Programa::~Programa() {
    VENTANAS_ACTIVAS.clear();
    delete root;
}
