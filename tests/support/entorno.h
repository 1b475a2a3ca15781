#pragma once

// A running program over a settings file in a scratch folder, with the dialogs replaced.

#include "sustitucion.h"
#include "vista.h"

#include "app/programa.h"
#include "settings/config.h"
#include "window/dialogos.h"
#include "window/lienzo.h"
#include "window/ventana_tapadora.h"

#include <QActionGroup>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

struct ErrorMostrado {
    QWidget* padre;
    QString titulo;
    QString mensaje;
};

// Points CONFIG_PATH at `ruta` for as long as it lives, then back where it was.
class RutaConfig {
public:
    explicit RutaConfig(const QString& ruta)
        : anterior_(CONFIG_PATH()) {
        set_config_path(ruta);
    }
    ~RutaConfig() { set_config_path(anterior_); }
    RutaConfig(const RutaConfig&) = delete;
    RutaConfig& operator=(const RutaConfig&) = delete;

private:
    const QString anterior_;
};

class Entorno {
public:
    // `archivo` is the settings file's content; a null array means no file.
    explicit Entorno(const QByteArray& archivo = QByteArray())
        : dialogo_(pedir_archivo,
                   [this](QWidget* padre, const QString& titulo, const QString& filtros) {
                       dialogos.push_back({padre, titulo, filtros});
                       return respuesta_dialogo;
                   })
        , error_(mostrar_error,
                 [this](QWidget* padre, const QString& titulo, const QString& mensaje) {
                     errores.push_back({padre, titulo, mensaje});
                 }) {
        if (!archivo.isNull())
            escribir(archivo);
        programa = std::make_unique<Programa>(cargar_config(ruta));
    }

    ~Entorno() {
        programa.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    VentanaTapadora* v1() const { return tapa(QStringLiteral("v1")); }
    VentanaTapadora* v2() const { return tapa(QStringLiteral("v2")); }
    // The cover of a record, open or closed; null once it is gone.
    VentanaTapadora* tapa(const QString& clave) const { return programa->tapas.tapa(clave); }

    void escribir(const QByteArray& datos) const {
        QFile f(ruta);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(datos);
    }
    QByteArray archivo() const {
        QFile f(ruta);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    bool hay_archivo() const { return QFile::exists(ruta); }

private:
    // First, so that they are put back last, after the program is gone.
    Sustitucion<decltype(pedir_archivo)> dialogo_;
    Sustitucion<decltype(mostrar_error)> error_;

public:
    QTemporaryDir dir;
    QString ruta = dir.filePath("cubretempo_config.json");

private:
    RutaConfig ruta_config_{ruta};

public:
    std::unique_ptr<Programa> programa;
    QString respuesta_dialogo;
    std::vector<ErrorMostrado> dialogos;
    std::vector<ErrorMostrado> errores;
};

// A mouse event with explicit positions, as the window system would send it, at `momento` ms on
// the clock of its events.
inline void raton(VentanaTapadora* v, QEvent::Type tipo, QPoint global, Qt::MouseButton boton,
                  Qt::MouseButtons botones, ulong momento = 0) {
    const QPoint local = global - vista(v).win->geometry().topLeft();
    QMouseEvent e(tipo, local, local, global, boton, botones, Qt::NoModifier);
    e.setTimestamp(momento);
    QApplication::sendEvent(vista(v).canvas, &e);
}

// Pointer motion without a button, at `local` on the surface.
inline void mover(VentanaTapadora* v, QPoint local) {
    raton(v, QEvent::MouseMove, vista(v).win->geometry().topLeft() + local, Qt::NoButton,
          Qt::NoButton);
}

// Press at `local`, move by `delta` in `pasos` steps, release; positions on the screen.
inline void arrastrar(VentanaTapadora* v, QPoint local, QPoint delta, int pasos = 1) {
    const QPoint inicio = vista(v).win->geometry().topLeft() + local;
    raton(v, QEvent::MouseButtonPress, inicio, Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i <= pasos; ++i)
        raton(v, QEvent::MouseMove, inicio + delta * i / pasos, Qt::NoButton, Qt::LeftButton);
    raton(v, QEvent::MouseButtonRelease, inicio + delta, Qt::LeftButton, Qt::NoButton);
}

// A double-click as the window system delivers it: press, release, double-click, release. Calls
// `entre` just before the last release.
inline void doble_clic(VentanaTapadora* v, QPoint local, const std::function<void()>& entre = {}) {
    const QPoint g = vista(v).win->geometry().topLeft() + local;
    raton(v, QEvent::MouseButtonPress, g, Qt::LeftButton, Qt::LeftButton);
    raton(v, QEvent::MouseButtonRelease, g, Qt::LeftButton, Qt::NoButton);
    raton(v, QEvent::MouseButtonDblClick, g, Qt::LeftButton, Qt::LeftButton);
    if (entre)
        entre();
    raton(v, QEvent::MouseButtonRelease, g, Qt::LeftButton, Qt::NoButton);
}

// Runs the event loop until the program ends it; fails after `limite_ms`.
inline bool termina_el_bucle(int limite_ms = 5000) {
    QTimer guardia;
    guardia.setSingleShot(true);
    QObject::connect(&guardia, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guardia.start(limite_ms);
    return QApplication::exec() == 0;
}

inline QAction* accion(VentanaTapadora* v, const QString& nombre) {
    return vista(v).menu->findChild<QAction*>(nombre);
}
