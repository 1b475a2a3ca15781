#include "image/logos_compartidos.h"

#include "image/carga_imagen.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QPointer>

#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

// The file as it is now: the same file reached by other paths shares its key, and a file written
// again since it was decoded gets another.
QString clave_de(const QString& ruta) {
    const QFileInfo info(ruta);
    QString camino = info.canonicalFilePath();
    if (camino.isEmpty())
        camino = info.absoluteFilePath();
    return camino + u'\n' + QString::number(info.size()) + u'\n' +
           QString::number(info.lastModified().toMSecsSinceEpoch());
}

// Weak, so that a logo no cover shows any more leaves memory at once.
QHash<QString, std::weak_ptr<const QImage>>& en_memoria() {
    static QHash<QString, std::weak_ptr<const QImage>> logos;
    return logos;
}

Logo en_uso(const QString& clave) {
    return en_memoria().value(clave).lock();
}

void guardar(const QString& clave, const Logo& logo) {
    auto& logos = en_memoria();
    logos.removeIf([](const auto& par) { return par.value().expired(); });
    logos.insert(clave, logo);
}

// Decodes on one worker thread, file after file, and hands each result back to the event loop's
// thread, where it lives. A thread runs while there is work and ends after it; the next request
// starts another. `trabajando` holds from the request that starts a thread until that thread
// finds nothing left to do.
class Cargador : public QObject {
public:
    explicit Cargador(QObject* padre)
        : QObject(padre) {}

    // Waits for the decode under way, if any: it still reads the file.
    ~Cargador() override {
        {
            const std::lock_guard bloqueo(mutex);
            parar = true;
            cola.clear();
        }
        if (hilo.joinable())
            hilo.join();
    }

    struct Espera {
        QPointer<QObject> contexto;
        LogoListo listo;
    };
    QHash<QString, std::vector<Espera>> pendientes;

    void encargar(const QString& clave, const QString& ruta) {
        const std::lock_guard bloqueo(mutex);
        cola.push_back({clave, ruta});
        if (trabajando)
            return;
        trabajando = true;
        // Started from the event loop, once the covers being built are built and shown: a decode
        // that starts with the first cover takes a processor from building the others and from
        // the window system that maps them (some 3 ms of 22 on two cores, bench/arranque.sh).
        QMetaObject::invokeMethod(this, &Cargador::arrancar, Qt::QueuedConnection);
    }

private:
    struct Trabajo {
        QString clave;
        QString ruta;
    };

    // On the event loop's thread, like everything that touches `hilo`.
    void arrancar() {
        // The last thread has left its loop; it takes the mutex no more.
        if (hilo.joinable())
            hilo.join();
        hilo = std::thread([this] { trabajar(); });
    }

    void trabajar() {
        for (;;) {
            Trabajo trabajo;
            {
                const std::lock_guard bloqueo(mutex);
                if (parar || cola.empty()) {
                    trabajando = false;
                    return;
                }
                trabajo = std::move(cola.front());
                cola.pop_front();
            }
            QString error;
            QImage imagen = cargar_imagen(trabajo.ruta, &error);
            const std::lock_guard bloqueo(mutex);
            if (parar) {
                trabajando = false;
                return;
            }
            QMetaObject::invokeMethod(
                this,
                [this, clave = std::move(trabajo.clave), imagen = std::move(imagen),
                 error = std::move(error)] { entregar(clave, imagen, error); },
                Qt::QueuedConnection);
        }
    }

    void entregar(const QString& clave, const QImage& imagen, const QString& error) {
        Logo logo;
        if (!imagen.isNull()) {
            logo = std::make_shared<const QImage>(imagen);
            guardar(clave, logo);
        }
        // Out of the table before any call: one may open an error box, whose event loop takes
        // new requests and delivers other decodes.
        const auto it = pendientes.find(clave);
        if (it == pendientes.end())
            return;
        const std::vector<Espera> esperas = std::move(it.value());
        pendientes.erase(it);
        bool primera = true;
        for (const Espera& espera : esperas)
            if (espera.contexto && espera.listo(logo, error, primera))
                primera = false;
    }

    std::mutex mutex;
    std::deque<Trabajo> cola;
    bool trabajando = false;
    bool parar = false;
    std::thread hilo;
};

// It goes with the application object, which waits for its thread.
Cargador* cargador() {
    static QPointer<Cargador> unico;
    if (!unico)
        unico = new Cargador(QCoreApplication::instance());
    return unico;
}

} // namespace

Logo cargar_logo(const QString& ruta, QString* error) {
    const QString clave = clave_de(ruta);
    if (Logo logo = en_uso(clave))
        return logo;
    QImage imagen = cargar_imagen(ruta, error);
    if (imagen.isNull())
        return nullptr;
    auto logo = std::make_shared<const QImage>(std::move(imagen));
    guardar(clave, logo);
    return logo;
}

Logo pedir_logo(const QString& ruta, QObject* contexto, LogoListo listo) {
    const QString clave = clave_de(ruta);
    if (Logo logo = en_uso(clave))
        return logo;
    Cargador* c = cargador();
    std::vector<Cargador::Espera>& esperas = c->pendientes[clave];
    esperas.push_back({contexto, std::move(listo)});
    if (esperas.size() == 1)
        c->encargar(clave, ruta);
    return nullptr;
}

int logos_en_memoria() {
    int n = 0;
    for (const auto& logo : std::as_const(en_memoria()))
        n += !logo.expired();
    return n;
}
